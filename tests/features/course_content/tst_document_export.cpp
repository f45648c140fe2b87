// Sharing and saving a PDF lesson: where the whole file is downloaded from (the older site with its
// headers, else the service's "/download" with the bearer), the failures, the bearer never
// following a redirect to another origin, the temporary copy handed to the share layer, and a
// saved copy replacing the chosen file.

#include "features/course_content/application/document_export.h"

#include "support/await.h"
#include "support/fake_file_picker.h"
#include "support/fake_http_server.h"
#include "support/fake_share_sheet.h"
#include "support/manual_clock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::course_content;
using namespace std::chrono_literals;

// Each test runs the real HTTP client against a local fake server. Time comes from a manual clock,
// so timeouts happen only when a test advances it. Failures arrive as two types:
// DocumentExportError for an unusable answer or a failed write, PlainHttpError for a refused,
// redirected or timed-out request.
class DocumentExportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test and every data row, so scripted answers and recorded requests never
    // leak from one to the next. The two routes answer with different bodies, which tells a test
    // which source was used.
    void init()
    {
        server = std::make_unique<test::FakeHttpServer>(&clock);
        QVERIFY(server->listen());
        server->route("GET", "/api/v1/courses/:c/lessons/:l/document/download",
                      [](const test::RecordedRequest &) { return test::FakeResponse::text(200, "%PDF-service", "application/pdf"); });
        server->route("GET", "/files/:name",
                      [](const test::RecordedRequest &) { return test::FakeResponse::text(200, "%PDF-legacy", "application/pdf"); });
        // pdfHost is the loopback address so that a viewer link to the fake server counts as the
        // older site's; root supplies the expected Referer.
        site = LegacySite{.root = QUrl("https://learn.example/"), .videoHost = "media.example", .pdfHost = "127.0.0.1"};
        http = std::make_shared<NetworkPlainHttpGet>(clock, site);
    }
    void cleanup()
    {
        // The client goes before the server it talks to.
        http.reset();
        server.reset();
    }

    void downloadsFromTheServiceWithTheBearer()
    {
        // With no legacy address given, the download falls to the service document, whose URL gets
        // "/download" appended.
        const auto bytes = test::await(downloadLessonPdf(*http, bearer(), serviceDocument(), std::nullopt, site));
        QCOMPARE(bytes, QByteArray("%PDF-service"));
        const auto request = server->last("GET", "/api/v1/courses/:c/lessons/:l/document/download");
        QCOMPARE(request->bearerToken(), QString("tok"));
    }

    void downloadsALegacyFileWithTheSitesHeaders()
    {
        // The file parameter is percent-encoded: %2Ffiles%2Fa.pdf decodes to /files/a.pdf, which
        // is resolved against the viewer's host and so reaches the /files/:name route. The service
        // document is passed as well, but the legacy address wins.
        const QString viewer = server->baseUrl().toString() + "/pdfjs/web/viewer.html?file=%2Ffiles%2Fa.pdf";
        const auto bytes = test::await(downloadLessonPdf(*http, bearer(), serviceDocument(), viewer, site));
        QCOMPARE(bytes, QByteArray("%PDF-legacy"));
        const auto request = server->last("GET", "/files/:name");
        QCOMPARE(request->header("Referer"), QByteArray("https://learn.example/"));
        QCOMPARE(request->header("Accept"), QByteArray("application/pdf,*/*"));
        // The bearer source is handed over here too, yet its token must not reach the older site.
        QVERIFY(!request->hasHeader("Authorization"));
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty body") << 200 << QByteArray() << "Document response was empty.";
        // A success status is not enough: an empty body must also be reported as a failure.
        QTest::newRow("403") << 403 << QByteArray("no") << "Document request failed (403)";
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // The scripted answer takes the place of the route set up in init().
        server->script("GET", "/api/v1/courses/:c/lessons/:l/document/download", test::FakeResponse::text(status, body));
        try {
            test::await(downloadLessonPdf(*http, bearer(), serviceDocument(), std::nullopt, site));
            QFAIL("no failure");
        } catch (const DocumentExportError &error) {
            // Only the start of the message is compared, so further detail may follow it.
            QVERIFY2(QString::fromUtf8(error.what()).startsWith(message), error.what());
        }
    }

    void wholeAnswerTimesOutAfter120Seconds()
    {
        server->script("GET", "/api/v1/courses/:c/lessons/:l/document/download", test::FakeResponse::hang());
        // The download is started without being awaited, so the test can move the clock while it
        // is pending.
        auto pending = share(downloadLessonPdf(*http, bearer(), serviceDocument(), std::nullopt, site));
        // The clock may move only once the request has reached the server; otherwise the time
        // could pass before the deadline is running.
        QTRY_COMPARE(server->count("GET", "/api/v1/courses/:c/lessons/:l/document/download"), 1);
        // 119 seconds leave the download pending and one more makes 120, so the limit is pinned
        // from both sides.
        clock.advance(119s);
        QVERIFY(!pending.isReady());
        clock.advance(1s);
        QVERIFY_THROWS_EXCEPTION(PlainHttpError, test::awaitFuture(pending));
    }

    // The bearer token never follows a redirect to another origin.
    void bearerNeverFollowsARedirectToAnotherOrigin()
    {
        // Same host but another port, which already makes it a different origin.
        test::FakeHttpServer other(&clock);
        QVERIFY(other.listen());
        const QByteArray elsewhere = other.baseUrl().toString().toUtf8() + "/steal";
        server->script("GET", "/api/v1/courses/:c/lessons/:l/document/download",
                       test::FakeResponse::empty(302).withHeader("Location", elsewhere));
        QVERIFY_THROWS_EXCEPTION(PlainHttpError,
                                 test::await(downloadLessonPdf(*http, bearer(), serviceDocument(), std::nullopt, site)));
        // A request that was wrongly sent could still be on its way, so events run for a short
        // real time before the count of zero means anything.
        test::processEventsFor(50ms);
        QCOMPARE(other.requests().size(), 0);
    }

    void refusedAddressesAreNeverRequested_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("javascript") << "javascript:alert(1)";
        QTest::newRow("plain http elsewhere") << "http://example.com/a.pdf";
    }
    void refusedAddressesAreNeverRequested()
    {
        QFETCH(QString, address);
        // Calls the client directly, so the refusal has to come from the client and not from
        // downloadLessonPdf. The 5 seconds cannot run out because nobody advances the clock, so a
        // timeout is not what raises the error.
        QVERIFY_THROWS_EXCEPTION(PlainHttpError, test::await(http->get(QUrl(address), {}, 5s)));
    }

    void shareWritesTheTemporaryCopyAnew()
    {
        QTemporaryDir temp;
        test::FakeShareSheet sheet;
        // The same name in the same folder gives the same path both times, so the second call must
        // replace the first content.
        const QString path = shareLessonPdf("first", "Notes.pdf", temp.path(), sheet);
        shareLessonPdf("second", "Notes.pdf", temp.path(), sheet);
        QCOMPARE(sheet.shared(), QStringList({path, path}));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("second"));
        // A missing folder is not created; the call throws instead.
        QVERIFY_THROWS_EXCEPTION(DocumentExportError, shareLessonPdf("x", "a.pdf", temp.path() + "/missing", sheet));
    }

    // The save dialog has confirmed the overwrite: a non-empty file there is replaced.
    void savedCopyReplacesTheChosenFile()
    {
        QTemporaryDir temp;
        const QString target = temp.filePath("existing.pdf");
        {
            // The inner scope closes the file, so the old content is on disk before the copy is
            // saved. It is longer than the new one on purpose: 11 bytes against 8, so writing
            // without truncation would leave "%PDF-newent".
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old content");
        }
        auto picker = std::make_shared<test::FakeFilePicker>();
        picker->answerSaveLocation(target);
        QCOMPARE(test::await(saveLessonPdfCopy("%PDF-new", "a.pdf", picker)), target);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("%PDF-new"));
    }

    void cancelledSaveWritesNothing()
    {
        auto picker = std::make_shared<test::FakeFilePicker>();
        // A null path stands for a cancelled dialog. Cancelling is not an error: the task finishes
        // normally and returns an empty path.
        picker->answerSaveLocation(QString());
        QCOMPARE(test::await(saveLessonPdfCopy("%PDF", "a.pdf", picker)), QString());
    }

    void failedWriteFails()
    {
        QTemporaryDir temp;
        // Parent folders are not created on the way, so the write fails with an exception.
        QVERIFY_THROWS_EXCEPTION(DocumentExportError, writePdfCopy(temp.filePath("no/such/folder/a.pdf"), "x"));
    }

private:
    // Built on each call because the server, and with it the base URL, is new for every test;
    // valid only between init() and cleanup().
    QUrl serviceDocument() const { return QUrl(server->baseUrl().toString() + "/api/v1/courses/c/lessons/l/document"); }
    static DocumentHeadersSource bearer()
    {
        // The lambda is a coroutine and captures nothing. Captures would live in the lambda object
        // and could be gone by the time the coroutine resumes.
        return []() -> QCoro::Task<DocumentHeaders> { co_return DocumentHeaders{{"Authorization", "Bearer tok"}}; };
    }

    // Declared first and so destroyed last, because the server holds its address.
    test::ManualClock clock;
    std::unique_ptr<test::FakeHttpServer> server;
    LegacySite site;
    std::shared_ptr<NetworkPlainHttpGet> http;
};

// No widgets are used, so a core application is enough; it still provides the event loop that
// networking needs.
QTEST_GUILESS_MAIN(DocumentExportTest)
#include "tst_document_export.moc"
