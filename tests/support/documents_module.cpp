#include "support/documents_module.h"

#include "support/demo_pdfs.h"

#include <QRegularExpression>

namespace vardek::test {

namespace {

QString keyOf(const QString &courseId, const QString &lessonId)
{
    return courseId + QLatin1Char('/') + lessonId;
}

} // namespace

QString DocumentsModule::documentPath(const QString &courseId, const QString &lessonId)
{
    return QStringLiteral("/courses/%1/lessons/%2/document")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(courseId)), QString::fromLatin1(QUrl::toPercentEncoding(lessonId)));
}

void DocumentsModule::addDocument(const QString &courseId, const QString &lessonId, QByteArray bytes)
{
    documents_.insert(keyOf(courseId, lessonId), std::move(bytes));
}

void DocumentsModule::addDocument(const QString &courseId, const QString &lessonId, std::function<QByteArray()> make)
{
    pending_.insert(keyOf(courseId, lessonId), std::move(make));
}

bool DocumentsModule::hasDocument(const QString &courseId, const QString &lessonId) const
{
    const QString key = keyOf(courseId, lessonId);
    return documents_.contains(key) || pending_.contains(key);
}

const QByteArray *DocumentsModule::document(const QString &key)
{
    if (const auto make = pending_.take(key)) {
        documents_.insert(key, make());
    }
    const auto found = documents_.constFind(key);
    return found == documents_.constEnd() ? nullptr : &*found;
}

QByteArray DocumentsModule::documentBytes(const QString &courseId, const QString &lessonId)
{
    const QByteArray *found = document(keyOf(courseId, lessonId));
    return found ? *found : QByteArray();
}

void DocumentsModule::install(FakeProviderService &service)
{
    const QString path = QStringLiteral("/courses/:courseId/lessons/:lessonId/document");
    auto serve = [this](const RecordedRequest &request, AuthContext &) {
        const QByteArray *found =
            document(keyOf(request.param(QStringLiteral("courseId")), request.param(QStringLiteral("lessonId"))));
        if (!found) {
            return FakeProviderService::notFound(QStringLiteral("Document not found."));
        }
        const QByteArray &document = *found;
        static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d+)-(\\d+)$"));
        const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(request.header("range")));
        FakeResponse response;
        response.headers.set("Content-Type", "application/pdf");
        response.headers.set("Accept-Ranges", "bytes");
        if (request.method == "GET" && match.hasMatch()) {
            const qint64 total = document.size();
            const qint64 first = match.captured(1).toLongLong();
            const qint64 last = std::min(match.captured(2).toLongLong(), total - 1);
            if (first >= total || first > last) {
                response.status = 416;
                response.headers.set("Content-Range", "bytes */" + QByteArray::number(total));
                return response;
            }
            response.status = 206;
            response.headers.set("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last)
                                                      + '/' + QByteArray::number(total));
            response.body = document.mid(first, last - first + 1);
            return response;
        }
        response.status = 200;
        response.body = document;
        return response;
    };
    service.protectedRoute("HEAD", path, serve);
    service.protectedRoute("GET", path, serve);
    // The whole file, for sharing and saving a copy.
    service.protectedRoute("GET", path + QStringLiteral("/download"), [this](const RecordedRequest &request, AuthContext &) {
        const QByteArray *found =
            document(keyOf(request.param(QStringLiteral("courseId")), request.param(QStringLiteral("lessonId"))));
        if (!found) {
            return FakeProviderService::notFound(QStringLiteral("Document not found."));
        }
        return FakeResponse::text(200, *found, "application/pdf");
    });
}

void DocumentsModule::seedDemoData(FakeProviderService &)
{
    addDocument(kDemoCourseId, kReadingLessonId, std::function<QByteArray()>([] {
                    return makeDemoPdf(DemoPdfRecipe{QStringLiteral("Medication safety basics: reading"), 6, 36, 0});
                }));
    addDocument(kDemoCourseId, kHandbookLessonId, std::function<QByteArray()>([] {
                    return makeDemoPdf(DemoPdfRecipe{QStringLiteral("Medication safety handbook"), 120, 30, 0});
                }));
}

} // namespace vardek::test
