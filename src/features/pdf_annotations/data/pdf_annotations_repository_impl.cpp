/*
 * Turns the four annotation calls into requests on the shared client and the answers back into
 * records. Each call starts from basePath and awaits the client; the reading calls then go through
 * PdfAnnotationRecord::fromJson, while a removal reads nothing. The mark's data enters a body as
 * finished text from encodeAnnotationPayload, the encoder that the pending file also relies on, so
 * both hold a mark in the same form.
 */
#include "features/pdf_annotations/data/pdf_annotations_repository_impl.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"
#include "core/network/json_write.h"
#include "features/pdf_annotations/domain/annotation_json.h"

#include <QUrl>

namespace vardek::pdf_annotations {

namespace {

// Percent-encoding yields plain ASCII, so fromLatin1 loses nothing. A slash in an id is encoded
// too: "a/b" becomes "a%2Fb" and stays one segment instead of adding a level to the path.
QString segment(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace

PdfAnnotationsRepositoryImpl::PdfAnnotationsRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QString PdfAnnotationsRepositoryImpl::basePath(const QString &courseId, const QString &lessonId)
{
    return QStringLiteral("/courses/") + segment(courseId) + QStringLiteral("/lessons/") + segment(lessonId)
           + QStringLiteral("/annotations");
}

QCoro::Task<QList<PdfAnnotationRecord>> PdfAnnotationsRepositoryImpl::sync(QString courseId, QString lessonId)
{
    const QJsonValue data = co_await api_->get(basePath(courseId, lessonId));
    co_return json::objectList(data, &PdfAnnotationRecord::fromJson);
}

QCoro::Task<PdfAnnotationRecord> PdfAnnotationsRepositoryImpl::create(QString courseId, QJsonObject data,
                                                                      QString lessonId, int pageNumber,
                                                                      PdfAnnotationType type)
{
    json::OrderedJsonObject body;
    // The data is added as encoded text because a QJsonObject sorts its keys and would lose the
    // key order and the real-number form.
    body.add(u"type", wireValue(type)).add(u"pageNumber", pageNumber).addEncoded(u"data", encodeAnnotationPayload(data));
    const QJsonValue answer = co_await api_->post(basePath(courseId, lessonId), body);
    co_return PdfAnnotationRecord::fromJson(json::expectObject(answer));
}

QCoro::Task<PdfAnnotationRecord> PdfAnnotationsRepositoryImpl::update(QString courseId, QJsonObject data, QString id,
                                                                      QString lessonId, int pageNumber)
{
    json::OrderedJsonObject body;
    body.add(u"pageNumber", pageNumber).addEncoded(u"data", encodeAnnotationPayload(data));
    // The joining slash is added outside segment(), which would otherwise encode it.
    const QJsonValue answer = co_await api_->patch(basePath(courseId, lessonId) + QLatin1Char('/') + segment(id), body);
    co_return PdfAnnotationRecord::fromJson(json::expectObject(answer));
}

QCoro::Task<> PdfAnnotationsRepositoryImpl::remove(QString courseId, QString id, QString lessonId)
{
    co_await api_->del(basePath(courseId, lessonId) + QLatin1Char('/') + segment(id));
}

} // namespace vardek::pdf_annotations
