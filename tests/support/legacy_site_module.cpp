/*
 * Serves embed pages, a tiny video, a stub PDF viewer and stored PDFs, and points the demo lessons
 * at them. installOn registers the routes, with video and PDF bytes going through one range-aware
 * helper, while seedDemoData stores a PDF and rewrites existing lessons with addresses built from
 * the hosts. The courses and lessons must therefore be in place before seeding.
 */
#include "support/legacy_site_module.h"

#include "support/catalog_module.h"
#include "support/course_content_module.h"
#include "support/demo_pdfs.h"
#include "support/documents_module.h"

#include "core/config/build_config.h"

#include <QFile>
#include <QRegularExpression>

namespace vardek::test {

namespace {

// Answers a single byte range whose ends are both inclusive. For 1000 bytes, "bytes=900-" gives
// status 206, a body of 100 bytes and the header "bytes 900-999/1000".
FakeResponse ranged(const QByteArray &bytes, const QByteArray &contentType, const RecordedRequest &request)
{
    static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
    FakeResponse response;
    response.headers.set("Content-Type", contentType);
    response.headers.set("Accept-Ranges", "bytes");
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(request.header("range")));
    // A missing header, a suffix range such as "bytes=-500" and a list of ranges do not match the
    // pattern, so they get the whole content with 200.
    if (!match.hasMatch()) {
        response.status = 200;
        response.body = bytes;
        return response;
    }
    const qint64 total = bytes.size();
    const qint64 first = match.captured(1).toLongLong();
    // An open or too large end stops at the last byte: with 1000 bytes, "bytes=0-4999" ends at
    // 999.
    const qint64 last = match.captured(2).isEmpty() ? total - 1 : std::min(match.captured(2).toLongLong(), total - 1);
    // A start at or past the end, or a reversed range, gets 416 with the total size. Empty content
    // has no valid start, so a matching range ends here too.
    if (first >= total || first > last) {
        response.status = 416;
        response.headers.set("Content-Range", "bytes */" + QByteArray::number(total));
        return response;
    }
    response.status = 206;
    response.headers.set("Content-Range",
                         "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' + QByteArray::number(total));
    response.body = bytes.mid(first, last - first + 1);
    return response;
}

} // namespace

QByteArray LegacySiteModule::tinyVideo()
{
    // Read once on first use and kept; a resource that cannot be opened leaves the array empty.
    static const QByteArray bytes = [] {
        QFile file(QStringLiteral(":/support/tiny_video.webm"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return bytes;
}

QByteArray LegacySiteModule::embedPage(const QString &videoId)
{
    // The id comes from the request path, so it is escaped before it lands in the HTML. arg()
    // fills %1 and leaves the percent signs of the styles alone.
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Video %1</title>"
                          "<style>html,body{margin:0;height:100%;overflow:hidden;background:#000}"
                          "video{display:block;width:100%;height:100%}</style>"
                          "</head><body><video id=\"player\" src=\"/media/tiny_video.webm\" controls preload=\"auto\">"
                          "</video></body></html>")
        .arg(videoId.toHtmlEscaped())
        .toUtf8();
}

void LegacySiteModule::installOn(FakeHttpServer &server)
{
    server.route("GET", QStringLiteral("/embed/:id"), [](const RecordedRequest &request) {
        return FakeResponse::text(200, embedPage(request.param(QStringLiteral("id"))), "text/html; charset=utf-8");
    });
    server.route("GET", QStringLiteral("/media/tiny_video.webm"),
                 [](const RecordedRequest &request) { return ranged(tinyVideo(), "video/webm", request); });
    server.route("GET", QStringLiteral("/pdfjs/web/viewer.html"), [](const RecordedRequest &) {
        return FakeResponse::text(200, "<!doctype html><title>PDF viewer</title><p>PDF viewer</p>", "text/html; charset=utf-8");
    });
    // The lambda holds this module, which must outlive the server's use of the route. Files are
    // looked up per request, so those added after installOn are served too.
    server.route("GET", QStringLiteral("/files/:name"), [this](const RecordedRequest &request) {
        const auto found = files_.constFind(request.param(QStringLiteral("name")));
        if (found == files_.constEnd()) {
            return FakeResponse::text(404, "Not found");
        }
        return ranged(*found, "application/pdf", request);
    });
}

LegacySiteHosts LegacySiteHosts::configured()
{
    return LegacySiteHosts{.origin = QUrl(QString::fromLatin1(config::kLegacySiteOrigin)),
                           .videoHost = QString::fromLatin1(config::kLegacyVideoHost),
                           .pdfHost = QString::fromLatin1(config::kLegacyPdfHost)};
}

LegacySiteHosts LegacySiteHosts::loopback(const QUrl &serverBase)
{
    // Keeps the scheme and port but drops the path, since route paths are appended to the origin's
    // text when seeding.
    QUrl origin = serverBase;
    origin.setPath(QString());
    return LegacySiteHosts{.origin = origin, .videoHost = QStringLiteral("localhost"), .pdfHost = QStringLiteral("127.0.0.1")};
}

void LegacySiteModule::install(FakeProviderService &service)
{
    installOn(service.server());
}

void LegacySiteModule::seedDemoData(FakeProviderService &service)
{
    // Stored before the module checks, so the handout is there even without courses. Its name must
    // match the one in the viewer address below.
    addFile(QStringLiteral("infection-control.pdf"),
            makeDemoPdf(DemoPdfRecipe{QStringLiteral("Infection control: the older handout"), 4, 30, 0}));
    // The demo's video lessons play from the older site's video host, and its PDF lessons that
    // the documents module does not serve open the older site's viewer address: both hosts are
    // this server under the names the build gives them.
    auto *content = service.module<CourseContentModule>();
    const CatalogModule *catalog = service.module<CatalogModule>();
    const DocumentsModule *documents = service.module<DocumentsModule>();
    if (!content || !catalog) {
        return;
    }
    // Changing just the host keeps the origin's scheme and port.
    QUrl videoHost = hosts_.origin;
    videoHost.setHost(hosts_.videoHost);
    QUrl pdfHost = hosts_.origin;
    pdfHost.setHost(hosts_.pdfHost);
    for (const QJsonValue &course : catalog->courses()) {
        const QString courseId = course[u"id"].toString();
        for (const QString &id : content->lessonIdsOf(courseId)) {
            auto lesson = content->lesson(id);
            if (!lesson) {
                continue;
            }
            if (lesson->type == QLatin1String("VIDEO")) {
                lesson->content.insert(QStringLiteral("playerUrl"), videoHost.toString() + QStringLiteral("/embed/") + id);
                content->addLesson(*lesson);
            } else if (lesson->type == QLatin1String("PDF") && !(documents && documents->hasDocument(courseId, id))) {
                // The documents module serves the named documents; the other PDFs are the older site's.
                lesson->content.insert(QStringLiteral("sourceUrl"),
                                       pdfHost.toString() + QStringLiteral("/pdfjs/web/viewer.html?file=%2Ffiles%2Finfection-control.pdf"));
                // The "%2F" in the address decodes to a slash, so the viewer's "file" parameter
                // names the handout under "/files/".
                content->addLesson(*lesson);
            }
        }
    }
}

} // namespace vardek::test
