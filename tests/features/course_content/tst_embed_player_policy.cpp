// The older site's embed policy: address tests, autoplay, the PDF file address, which load errors
// the player shows, the address check, and the embed cache (freshness on a manual clock, shared
// downloads, clears, the fetch time-out) over the real plain HTTP client against a fake host.

#include "features/course_content/application/course_content_providers.h"
#include "features/course_content/application/embed_document_cache.h"
#include "features/course_content/application/plain_http_get.h"
#include "features/course_content/domain/embed_player_policy.h"

#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/manual_clock.h"

#include <QTest>

using namespace vardek;
using namespace vardek::course_content;
using namespace std::chrono_literals;

namespace {

// Checks the address rules as tables of plain function calls, then drives a real cache through
// fetch scenarios on loopback. QTest calls init and cleanup around each test and each table row,
// so every scenario starts with a new server and an empty cache. The manual clock is not renewed:
// it only moves forward, and the tests rely on differences in time. A fetch passes from the cache
// through the HTTP client to the fake server, and all three are given that clock. Outcomes are
// read from both ends, as the answer or error the caller gets and as the number of requests the
// server counted.
LegacySite site()
{
    // The three hosts differ, so a row that changes only the host shows which field of the site a
    // rule looks at.
    return LegacySite{.root = QUrl("https://learn.example/"), .videoHost = "media.example", .pdfHost = "files.example"};
}

} // namespace

class EmbedPlayerPolicyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parkedAndHotlinked_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("parked");
        QTest::addColumn<bool>("hotlinked");
        // No row is both parked and hotlinked: a parked player has no page that would need the
        // older site's headers.
        QTest::newRow("about:blank") << "about:blank" << true << false;
        // The parked test compares the text as given. One space in front is enough to make it an
        // ordinary address.
        QTest::newRow("about:blank with a leading space") << " about:blank" << false << false;
        QTest::newRow("embed") << "https://media.example/embed/abc" << false << true;
        QTest::newRow("embed with query") << "https://media.example/embed/abc?t=3" << false << true;
        // Host names ignore letter case, and QUrl lowercases the host when it parses, so this must
        // still match the video host.
        QTest::newRow("host in capitals") << "https://MEDIA.example/embed/abc" << false << true;
        // The path has to go on after "/embed/"; the bare folder name is not an embed.
        QTest::newRow("/embed without slash") << "https://media.example/embed" << false << false;
        QTest::newRow("/watch/1") << "https://media.example/watch/1" << false << false;
        QTest::newRow("other host") << "https://other.example/embed/abc" << false << false;
        // Hotlink tests do not trim, unlike the PDF tests below, which accept spaces around the
        // address.
        QTest::newRow("leading space is not parsed away") << " https://media.example/embed/abc" << false << false;
    }
    void parkedAndHotlinked()
    {
        QFETCH(QString, url);
        QFETCH(bool, parked);
        QFETCH(bool, hotlinked);
        QCOMPARE(isParkedPlayerUrl(url), parked);
        QCOMPARE(playerUrlNeedsMoodleReferrer(url, site()), hotlinked);
        // The two hotlink functions share one expected column, so a change that makes them
        // disagree on any row fails here.
        QCOMPARE(loadsHotlinkedEmbedAsDocument(url, site()), hotlinked);
    }

    // Results are compared as text, so the order of the parameters and their encoding are part of
    // the rule, not only their meaning.
    void autoplay_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("about:blank") << "about:blank" << "about:blank";
        // Without a scheme the text is no full address, so it comes back untouched instead of
        // gaining a query.
        QTest::newRow("no scheme") << "player/1" << "player/1";
        QTest::newRow("no query") << "https://v.example/e/1" << "https://v.example/e/1?autoplay=1";
        // An existing autoplay is overwritten where it stands, between a and b, and is not added a
        // second time at the end.
        QTest::newRow("autoplay=0 in place") << "https://v.example/e/1?a=1&autoplay=0&b=2"
                                             << "https://v.example/e/1?a=1&autoplay=1&b=2";
        // The parameter has to go in before the "#"; text added after it would belong to the
        // fragment and never reach the host.
        QTest::newRow("fragment kept") << "https://v.example/e/1?a=1#t=30" << "https://v.example/e/1?a=1&autoplay=1#t=30";
        // A repeated name is written once: x keeps its first position but takes its last value, 3,
        // then y follows, then the added autoplay.
        QTest::newRow("last value wins, first place kept") << "https://v.example/e?x=1&y=2&x=3"
                                                           << "https://v.example/e?x=3&y=2&autoplay=1";
        // The query is decoded and written again, so %20 turns into a space and comes out in form
        // encoding as "+".
        QTest::newRow("space becomes +") << "https://v.example/e?t=a%20b" << "https://v.example/e?t=a+b&autoplay=1";
        QTest::newRow("port and user kept") << "https://u@v.example:8443/e" << "https://u@v.example:8443/e?autoplay=1";
    }
    void autoplay()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(playerUrlWithAutoplay(url), expected);
    }

    void pdfFileUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected"); // null: none
        // The parameter decodes to /files/a.pdf. Its leading slash replaces the viewer's whole
        // path, while the scheme and host stay.
        QTest::newRow("viewer with encoded file path")
            << "https://files.example/pdfjs/web/viewer.html?file=%2Ffiles%2Fa.pdf" << "https://files.example/files/a.pdf";
        QTest::newRow("file only in the fragment")
            << "https://files.example/pdfjs/web/viewer.html#file=%2Ffiles%2Fa.pdf" << "https://files.example/files/a.pdf";
        // A relative name replaces only the last segment, viewer.html, so the result stays under
        // /pdfjs/web/.
        QTest::newRow("bare file name lands in the viewer's folder")
            << "https://files.example/pdfjs/web/viewer.html?file=a.pdf" << "https://files.example/pdfjs/web/a.pdf";
        // An absolute value replaces the viewer's address completely, so the result can be on a
        // host other than the PDF host.
        QTest::newRow("absolute file on another host kept")
            << "https://files.example/pdfjs/web/viewer.html?file=https%3A%2F%2Fcdn.example%2Fx.pdf"
            << "https://cdn.example/x.pdf";
        QTest::newRow("viewer naming no file") << "https://files.example/pdfjs/web/viewer.html" << QString();
        QTest::newRow("empty file parameter") << "https://files.example/pdfjs/web/viewer.html?file=" << QString();
        // The spaces around the link are trimmed off, and a link that is no viewer page is itself
        // the file address.
        QTest::newRow("plain link on the PDF host") << "  https://files.example/docs/b.pdf " << "https://files.example/docs/b.pdf";
        QTest::newRow("other host") << "https://other.example/pdfjs/web/viewer.html?file=a.pdf" << QString();
        QTest::newRow("empty") << "" << QString();
    }
    void pdfFileUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        const auto file = moodlePdfFileUrl(url, site());
        // Null marks "no address" in the table, so isNull is tested and not isEmpty. This also
        // settles that the value may be read below.
        QCOMPARE(file.has_value(), !expected.isNull());
        if (file) {
            QCOMPARE(*file, expected);
        }
    }

    void pdfHostTests()
    {
        QVERIFY(isMoodlePdfJsPlayerUrl(" https://files.example/pdfjs/web/viewer.html?file=a.pdf", site()));
        QVERIFY(!isMoodlePdfJsPlayerUrl("https://media.example/embed/a", site()));
        // This test takes no site: it goes by the path alone and accepts any host and a folder
        // such as /lib in front. The name must end in viewer.html, so .htm fails.
        QVERIFY(isPdfJsViewerUrl("https://x.example/lib/pdfjs/web/viewer.html"));
        QVERIFY(!isPdfJsViewerUrl("https://x.example/pdfjs/web/viewer.htm"));
    }

    // An error is shown only when four things hold together: it was not cancelled, it concerns the
    // main frame, the player is not parked, and the request is the player's own document. Each
    // false row breaks at least one of them.
    void loadErrors_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<QString>("player");
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("shown");
        const QString player = "https://v.example/e/1?autoplay=1";
        QTest::newRow("refused connection for the player page") << false << true << player << player << true;
        // Scheme, port and fragment are left out of the comparison, so http on port 80 with "#x"
        // still counts as the https player page.
        QTest::newRow("other scheme and fragment still the same document")
            << false << true << player << "http://v.example:80/e/1?autoplay=1#x" << true;
        QTest::newRow("sub-frame") << false << false << player << player << false;
        QTest::newRow("about:blank request") << false << true << player << "about:blank" << false;
        QTest::newRow("empty request") << false << true << player << "" << false;
        QTest::newRow("cancelled") << true << true << player << player << false;
        // Both addresses are equal here, yet nothing is shown: equality alone is not enough when
        // the player is parked.
        QTest::newRow("parked player") << false << true << "about:blank" << "about:blank" << false;
        QTest::newRow("another address") << false << true << player << "https://v.example/img.png" << false;
        // Unlike the fragment, the query counts. The request lacks autoplay=1, so it is taken for
        // another document.
        QTest::newRow("query differs") << false << true << player << "https://v.example/e/1" << false;
    }
    void loadErrors()
    {
        QFETCH(bool, cancelled);
        QFETCH(bool, mainFrame);
        QFETCH(QString, player);
        QFETCH(QString, request);
        QFETCH(bool, shown);
        QCOMPARE(shouldSurfaceLoadError(cancelled, mainFrame, player, request), shown);
    }

    void allowedAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://any.example/a.pdf" << true;
        // Loopback may use http although the site's root is https. The cache tests depend on a
        // loopback address too, as their video host is 127.0.0.1.
        QTest::newRow("http to loopback") << "http://127.0.0.1:9/a" << true;
        QTest::newRow("http to the older site") << "http://learn.example/a" << false; // root is https
        QTest::newRow("http elsewhere") << "http://any.example/a" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
    }
    void allowedAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(isAllowedContentAddress(QUrl(url), site()), allowed);
    }

    void headers()
    {
        const auto embed = moodleEmbedRequestHeaders(site());
        // The size is checked first because the lines below index into the list, and a failed
        // QCOMPARE leaves the test.
        QCOMPARE(embed.size(), 3);
        QCOMPARE(embed[0], qMakePair(QString("Referer"), QString("https://learn.example/")));
        QCOMPARE(embed[1].first, QString("User-Agent"));
        // Only the start of the browser name is fixed, so the version after it can change without
        // touching this test.
        QVERIFY(embed[1].second.startsWith("Mozilla/5.0 (Windows NT 10.0; Win64; x64)"));
        QCOMPARE(embed[2], qMakePair(QString("Accept"), QString("text/html,application/xhtml+xml")));
        QCOMPARE(moodlePdfRequestHeaders(site())[2], qMakePair(QString("Accept"), QString("application/pdf,*/*")));
    }

    // --- the cache, against a fake video host on 127.0.0.1 ---

    void init()
    {
        server = std::make_unique<test::FakeHttpServer>(&clock);
        QVERIFY(server->listen());
        // This is the standing answer for every embed id. Scripted answers set by a test take its
        // place, and a count of 1 limits them to the next request.
        server->route("GET", "/embed/:id", [](const test::RecordedRequest &) {
            return test::FakeResponse::text(200, "<html><video></video></html>", "text/html; charset=utf-8");
        });
        cacheSite = site();
        // Only the video host changes, so the fake server's /embed/ addresses count as hotlinked
        // embeds. The root stays learn.example, which is why the Referer check expects that
        // address and not the server's.
        cacheSite.videoHost = "127.0.0.1";
        cache = std::make_unique<EmbedDocumentCache>(clock, std::make_shared<NetworkPlainHttpGet>(clock, cacheSite),
                                                     cacheSite);
    }
    void cleanup()
    {
        // The cache goes first, the reverse of init, so the server outlives the object that sends
        // requests to it.
        cache.reset();
        server.reset();
    }

    void fetchSendsLegacyHeadersAndCaches()
    {
        const QUrl address = embed("a");
        const auto first = test::await(cache->fetch(address));
        QVERIFY(first);
        QCOMPARE(first->statusCode, 200);
        // The server sent "text/html; charset=utf-8". The answer splits this into type and
        // encoding, and the stored Content-Type header below holds the bare type as well.
        QCOMPARE(first->contentType, QString("text/html"));
        QCOMPARE(first->contentEncoding, QString("utf-8"));
        QCOMPARE(first->headers.value("Content-Type"), QString("text/html"));
        QCOMPARE(first->body, QByteArray("<html><video></video></html>"));
        const auto request = server->last("GET", "/embed/:id");
        QCOMPARE(request->header("Referer"), QByteArray("https://learn.example/"));
        QCOMPARE(request->header("Accept"), QByteArray("text/html,application/xhtml+xml"));
        // The request goes to a video host, so it must not carry a sign-in header.
        QVERIFY(!request->hasHeader("Authorization"));

        // 1199 s and then 1201 s after the answer put the end of freshness between the two. The
        // clock stands still during a fetch, so the age is exact.
        clock.advance(1199s);
        QCOMPARE(test::await(cache->fetch(address)), first);
        QCOMPARE(server->count("GET", "/embed/:id"), 1);
        clock.advance(2s); // 1201 s after the answer
        // cached() only looks and does not download, so the server's count is still 1 until the
        // fetch below raises it to 2.
        QVERIFY(!cache->cached(address.toString()));
        test::await(cache->fetch(address));
        QCOMPARE(server->count("GET", "/embed/:id"), 2);
    }

    void overlappingFetchesShareOneDownload()
    {
        const QUrl address = embed("b");
        auto one = share(cache->fetch(address));
        auto two = share(cache->fetch(address));
        // All three calls start before any is awaited. A prefetch joins the running download just
        // as a fetch does.
        auto warm = share(cache->prefetch(address.toString()));
        QCOMPARE(cache->inflightCount(), 1);
        QCOMPARE(test::awaitFuture(one)->body, test::awaitFuture(two)->body);
        test::awaitFuture(warm);
        QCOMPARE(server->count("GET", "/embed/:id"), 1);
        QCOMPARE(cache->inflightCount(), 0);
    }

    void otherAddressesAreNotFetched()
    {
        // An address that is no embed gives an empty result, not an error, and no request leaves.
        // A prefetch of unusable text ends just as quietly.
        QVERIFY(!test::await(cache->fetch(QUrl(server->baseUrl().toString() + "/watch/1"))));
        test::await(cache->prefetch("not an address"));
        QCOMPARE(server->requests().size(), 0);
    }

    void notFoundIsReturnedAndNeverCached()
    {
        // The script covers one request only, so the second fetch falls through to the route and
        // gets 200. An HTTP error status arrives as an ordinary answer and does not throw.
        server->script("GET", "/embed/:id", test::FakeResponse::text(404, "gone", "text/plain"), 1);
        const QUrl address = embed("c");
        const auto first = test::await(cache->fetch(address));
        QCOMPARE(first->statusCode, 404);
        QCOMPARE(first->headers.value("Content-Type"), QString("text/plain"));
        QVERIFY(!cache->cached(address.toString()));
        QCOMPARE(test::await(cache->fetch(address))->statusCode, 200);
        QCOMPARE(server->count("GET", "/embed/:id"), 2);
    }

    void answerAfterAClearReachesItsWaiterButIsNotCached()
    {
        server->script("GET", "/embed/:id", test::FakeResponse::fromRoute().withDelay(100ms), 1);
        const QUrl address = embed("d");
        auto pending = share(cache->fetch(address));
        // The request must have arrived before the clear and the clock step; otherwise the delay
        // might start after the clock has moved, and the answer would never be due.
        QTRY_COMPARE(server->count("GET", "/embed/:id"), 1);
        // Clearing empties the in-flight table at once but does not cancel the download: the
        // waiter still gets its 200, and the late answer must not refill the cache.
        cache->clear();
        QCOMPARE(cache->inflightCount(), 0);
        clock.advance(100ms);
        QCOMPARE(test::awaitFuture(pending)->statusCode, 200);
        QVERIFY(!cache->cached(address.toString()));
    }

    // A stalled host no longer holds the player for ever: after 30 s the fetch fails, every waiter
    // sees the failure, and the next fetch starts a new download.
    void stalledFetchTimesOutAndLeavesTheInflightTable()
    {
        server->script("GET", "/embed/:id", test::FakeResponse::hang(), 1);
        const QUrl address = embed("e");
        auto one = share(cache->fetch(address));
        auto two = share(cache->fetch(address));
        QTRY_COMPARE(server->count("GET", "/embed/:id"), 1);
        // At 29 s the fetch must still wait, and one second later, at exactly 30 s, it must fail.
        clock.advance(29s);
        QVERIFY(!one.isReady());
        clock.advance(1s);
        QVERIFY_THROWS_EXCEPTION(PlainHttpError, test::awaitFuture(one));
        QVERIFY_THROWS_EXCEPTION(PlainHttpError, test::awaitFuture(two));
        // The entry has to be gone after a failure, or the next fetch would join the dead download
        // instead of making the second request.
        QCOMPARE(cache->inflightCount(), 0);
        QCOMPARE(test::await(cache->fetch(address))->statusCode, 200);
        QCOMPARE(server->count("GET", "/embed/:id"), 2);
    }

    void failedFetchLeavesTheInflightTable()
    {
        // Every request is dropped until clearScripts, so the failure holds even if the client
        // sends the request again.
        server->scriptForever("GET", "/embed/:id", test::FakeResponse::drop());
        const QUrl address = embed("f");
        QVERIFY_THROWS_EXCEPTION(PlainHttpError, test::await(cache->fetch(address)));
        QCOMPARE(cache->inflightCount(), 0);
        server->clearScripts();
        QCOMPARE(test::await(cache->fetch(address))->statusCode, 200);
    }

    void processWideClearRaisesTheGeneration()
    {
        // The counter belongs to the whole process, so the test compares with the value read
        // before and not with a fixed number.
        const int before = hotlinkedEmbedCacheGeneration();
        clearHotlinkedEmbedDocumentCache();
        QCOMPARE(hotlinkedEmbedCacheGeneration(), before + 1);
    }

private:
    // The base address is read on each call because init creates a new server for each test.
    QUrl embed(const QString &id) const { return QUrl(server->baseUrl().toString() + "/embed/" + id); }

    // Declared before the server and the cache, which are both given it: members are destroyed in
    // reverse order, so the clock lasts longest.
    test::ManualClock clock;
    std::unique_ptr<test::FakeHttpServer> server;
    LegacySite cacheSite;
    std::unique_ptr<EmbedDocumentCache> cache;
};

// No GUI is needed, but the network client needs an event loop, which the core application made
// here provides.
QTEST_GUILESS_MAIN(EmbedPlayerPolicyTest)
#include "tst_embed_player_policy.moc"
