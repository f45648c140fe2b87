/*
 * Serves lesson PDFs from two separate stores: one keyed by course and lesson, the other by an
 * object key that a lesson's content names. Both hold finished bytes beside makers that run on the
 * first read, so large demo files cost nothing until asked for. An upload puts its bytes in the
 * second store and answers with the key; the file can be read through a lesson once that lesson's
 * content carries the key. Seeding registers makers only, and finds the slide lessons through the
 * content and catalog modules.
 */
#include "support/documents_module.h"

#include "support/catalog_module.h"
#include "support/course_content_module.h"
#include "support/demo_pdfs.h"

#include <QRegularExpression>

namespace vardek::test {

namespace {

// The separator keeps pairs apart that would otherwise join to the same text, such as "a1" with
// "2" and "a" with "12".
QString keyOf(const QString &courseId, const QString &lessonId)
{
    return courseId + QLatin1Char('/') + lessonId;
}

// A document by ranges, as the service serves protected PDFs.
FakeResponse serveDocument(const RecordedRequest &request, const QByteArray &document)
{
    // Only a single range with both ends counts. "bytes=100-", "bytes=-100" and lists of ranges
    // don't match and get the whole document with status 200, as does a HEAD request with a range.
    static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d+)-(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(request.header("range")));
    FakeResponse response;
    response.headers.set("Content-Type", "application/pdf");
    response.headers.set("Accept-Ranges", "bytes");
    if (request.method == "GET" && match.hasMatch()) {
        const qint64 total = document.size();
        const qint64 first = match.captured(1).toLongLong();
        // An end past the document is cut back: for 1000 bytes, "bytes=900-1999" answers 100 bytes
        // as "bytes 900-999/1000".
        const qint64 last = std::min(match.captured(2).toLongLong(), total - 1);
        // A start at or past the end gives 416 with the total size, which tells the client the
        // real length. An empty document ends here for any range.
        if (first >= total || first > last) {
            response.status = 416;
            response.headers.set("Content-Range", "bytes */" + QByteArray::number(total));
            return response;
        }
        response.status = 206;
        response.headers.set("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last)
                                                  + '/' + QByteArray::number(total));
        // Both ends of a range are inclusive, hence the one added.
        response.body = document.mid(first, last - first + 1);
        return response;
    }
    response.status = 200;
    response.body = document;
    return response;
}

// The part named "file" of a multipart/form-data body: its file name and bytes.
std::optional<std::pair<QString, QByteArray>> filePart(const RecordedRequest &request)
{
    static const QRegularExpression boundaryPattern(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const QRegularExpressionMatch boundaryMatch =
        boundaryPattern.match(QString::fromLatin1(request.header("content-type")));
    if (!boundaryMatch.hasMatch()) {
        return std::nullopt;
    }
    const QByteArray delimiter = "--" + boundaryMatch.captured(1).toLatin1();
    const QByteArray &body = request.body;
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        // Skips the line break after the delimiter. After the closing delimiter no blank line
        // follows, so the search below fails and the result is empty.
        const qsizetype headersStart = at + delimiter.size() + 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", headersStart);
        // The line break before the next delimiter belongs to the delimiter; searching for both
        // together keeps it out of the file's bytes.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd);
        if (headersEnd < 0 || next < 0) {
            return std::nullopt;
        }
        const QByteArray headers = body.mid(headersStart, headersEnd - headersStart);
        static const QRegularExpression filePattern(QStringLiteral("name=\"file\"; filename=\"([^\"]*)\""));
        const QRegularExpressionMatch file = filePattern.match(QString::fromUtf8(headers));
        if (file.hasMatch()) {
            // The four skipped bytes are the blank line after the headers. With headersEnd at 100
            // and next at 160, the file is the 56 bytes from 104 to 159.
            return std::pair{file.captured(1), body.mid(headersEnd + 4, next - headersEnd - 4)};
        }
        // Steps over the line break to land on the delimiter itself, where the next round expects
        // to start.
        at = next + 2;
    }
    return std::nullopt;
}

} // namespace

// Queues failures that uploads take from the front, one each. Two of tooLarge and then one of drop
// make two 413 answers and a dropped connection, after which uploads succeed again.
void DocumentsModule::failUploads(UploadFailure failure, int times)
{
    for (int i = 0; i < times; ++i) {
        failures_.append(failure);
    }
}

void DocumentsModule::addStoredDocument(const QString &objectKey, std::function<QByteArray()> make)
{
    storedPending_.insert(objectKey, std::move(make));
}

// Taking the maker out of the pending map means it runs once; later reads find the stored bytes. A
// maker added for a key that already has bytes replaces them on the next read. The pointer leads
// into the map, so use it before anything else is inserted. Null means that the key is unknown.
const QByteArray *DocumentsModule::storedDocument(const QString &objectKey)
{
    if (const auto make = storedPending_.take(objectKey)) {
        stored_.insert(objectKey, make());
    }
    const auto found = stored_.constFind(objectKey);
    return found == stored_.constEnd() ? nullptr : &*found;
}

// Encoding keeps an id with a slash within one path segment. Both ids go into a single arg call
// because an encoded one can look like a place marker: "a/b" becomes "a%2Fb", and a second call
// would put the lesson's id at that "%2".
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

// Counts documents that are still to be made, without making them.
bool DocumentsModule::hasDocument(const QString &courseId, const QString &lessonId) const
{
    const QString key = keyOf(courseId, lessonId);
    return documents_.contains(key) || pending_.contains(key);
}

// Works as storedDocument does, for the store keyed by course and lesson: the maker runs once, and
// the pointer holds until the map changes.
const QByteArray *DocumentsModule::document(const QString &key)
{
    if (const auto make = pending_.take(key)) {
        documents_.insert(key, make());
    }
    const auto found = documents_.constFind(key);
    return found == documents_.constEnd() ? nullptr : &*found;
}

// Makes the document if need be. An empty result can mean that there is none.
QByteArray DocumentsModule::documentBytes(const QString &courseId, const QString &lessonId)
{
    const QByteArray *found = document(keyOf(courseId, lessonId));
    return found ? *found : QByteArray();
}

void DocumentsModule::install(FakeProviderService &service)
{
    service_ = &service;
    service.protectedRoute("POST", QStringLiteral("/lessons/content-uploads"), [this](const RecordedRequest &request,
                                                                                      AuthContext &context) {
        if (!context.user.isAdministrator()) {
            return FakeProviderService::failure(403, QStringLiteral("FORBIDDEN"), QStringLiteral("Administrators only."));
        }
        // Taken after the administrator check, so a refused caller doesn't use up a queued
        // failure.
        const UploadFailure failure = failures_.isEmpty() ? UploadFailure::none : failures_.takeFirst();
        FakeResponse response;
        switch (failure) {
        case UploadFailure::tooLarge:
            response = FakeProviderService::failure(413, QStringLiteral("PAYLOAD_TOO_LARGE"),
                                                    QStringLiteral("The file is too large."));
            break;
        case UploadFailure::serverError:
            response = FakeProviderService::failure(500, QStringLiteral("INTERNAL_ERROR"),
                                                    QStringLiteral("The upload failed."));
            break;
        case UploadFailure::drop:
            response = FakeResponse::drop();
            break;
        // An upload that reports success but names no key; nothing is stored for it.
        case UploadFailure::noObjectKey:
            response = FakeProviderService::ok(QJsonObject{{"fileName", QStringLiteral("x")}}, 201);
            break;
        case UploadFailure::none: {
            const auto part = filePart(request);
            if (!part) {
                response = FakeProviderService::failure(400, QStringLiteral("VALIDATION_ERROR"),
                                                        QStringLiteral("A file is required."));
                break;
            }
            // The running number keeps files of the same name apart: a third upload named
            // "dose.pdf" gets "lesson-documents/3/dose.pdf".
            const QString key = QStringLiteral("lesson-documents/%1/%2").arg(uploads_.size() + 1).arg(part->first);
            uploads_.append(Upload{key, part->first, part->second});
            stored_.insert(key, part->second);
            response = FakeProviderService::ok(QJsonObject{{"objectKey", key}}, 201);
            break;
        }
        }
        // The delay applies to the queued failures as well, but not to the 403 above, which has
        // already returned.
        return uploadDelay_.count() > 0 ? response.withDelay(uploadDelay_) : response;
    });
    const auto serveLessonDocument = [this](const RecordedRequest &request, AuthContext &) {
        // The lesson is looked up on each request, so a lesson whose content now names another key
        // serves the new file at once. No content module, no such lesson and no key all end in the
        // same 404.
        const auto *content = service_->module<CourseContentModule>();
        const auto lesson = content ? content->lesson(request.param(QStringLiteral("lessonId"))) : std::nullopt;
        const QString key = lesson ? lesson->content.value(u"documentObjectKey").toString() : QString();
        const QByteArray *found = key.isEmpty() ? nullptr : storedDocument(key);
        if (!found) {
            return FakeProviderService::notFound(QStringLiteral("Document not found."));
        }
        return serveDocument(request, *found);
    };
    service.protectedRoute("HEAD", QStringLiteral("/lessons/:lessonId/document"), serveLessonDocument);
    service.protectedRoute("GET", QStringLiteral("/lessons/:lessonId/document"), serveLessonDocument);

    const QString path = QStringLiteral("/courses/:courseId/lessons/:lessonId/document");
    auto serve = [this](const RecordedRequest &request, AuthContext &) {
        const QByteArray *found =
            document(keyOf(request.param(QStringLiteral("courseId")), request.param(QStringLiteral("lessonId"))));
        if (!found) {
            return FakeProviderService::notFound(QStringLiteral("Document not found."));
        }
        return serveDocument(request, *found);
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
        // Ranges are not looked at here: the answer is the full document with status 200.
        return FakeResponse::text(200, *found, "application/pdf");
    });
}

void DocumentsModule::seedDemoData(FakeProviderService &service)
{
    // Every slide lesson of the catalog's courses has its deck (made on its first read).
    const auto *content = service.module<CourseContentModule>();
    const auto *catalog = service.module<CatalogModule>();
    if (content && catalog) {
        for (const QJsonValue &course : catalog->courses()) {
            const QString courseId = course[u"id"].toString();
            for (const QString &lessonId : content->lessonIdsOf(courseId)) {
                const auto lesson = content->lesson(lessonId);
                // A document registered before the seeding is kept, so a test can supply its own
                // deck.
                if (!lesson || lesson->type != QLatin1String("POWERPOINT") || hasDocument(courseId, lessonId)) {
                    continue;
                }
                const QString title = lesson->title;
                const int slides = int(lesson->content.value(u"slideCount").toInt(12));
                // The title and the count are captured by value because the deck is made long
                // after this loop's lesson is gone. A lesson without a slide count gets 12 slides.
                addDocument(courseId, lessonId,
                            std::function<QByteArray()>([title, slides] { return makeDemoSlideDeck(title, slides); }));
            }
        }
    }
    // These two don't depend on the modules above and replace whatever was registered for their
    // lessons. The 36 lines a page stay under the 39 that makeDemoPdf can fit.
    addDocument(kDemoCourseId, kReadingLessonId, std::function<QByteArray()>([] {
                    return makeDemoPdf(DemoPdfRecipe{QStringLiteral("Medication safety basics: reading"), 6, 36, 0});
                }));
    addDocument(kDemoCourseId, kHandbookLessonId, std::function<QByteArray()>([] {
                    return makeDemoPdf(DemoPdfRecipe{QStringLiteral("Medication safety handbook"), 120, 30, 0});
                }));
}

} // namespace vardek::test
