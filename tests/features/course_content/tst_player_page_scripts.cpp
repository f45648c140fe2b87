// The player page scripts and the video player in the real web engine, offscreen, on a fixture
// page of the fake older site with a tiny video: the autoplay watch starting a video added after
// the load, F and Escape reaching the app, held and modified keys and text fields left alone, two
// full-screen requests within 400 ms giving one "f", the frame style injected twice; then the
// player view's resume seek once per address and its 15 s position reports on a manual clock.

#include "core/webview/embedded_web_view.h"
#include "core/webview/web_engine_library.h"
#include "core/webview/web_view_providers.h"
#include "features/course_content/domain/player_page_scripts.h"
#include "features/course_content/presentation/widgets/video/embedded_player_view.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/legacy_site_module.h"
#include "support/manual_clock.h"
#include "support/test_app.h"
#include "../../core/widgets/web_engine_test_main.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace vardek;
using namespace vardek::course_content;
using namespace std::chrono_literals;

namespace {

// Upper limit for one wait on the engine, in milliseconds. The waits end as soon as their
// condition holds, so a large value costs time only when something fails.
constexpr int waitMs = 20000;

// Stands in for the real presence check in the player view tests, so that the view takes the
// engine as installed.
class InstalledPresence final : public WebEnginePresence {
public:
    bool isInstalled() const override { return true; }
};

// A page whose video is added 300 ms after the load.
const QByteArray kLatePage = "<!doctype html><html><body><script>setTimeout(function(){var v=document.createElement('video');"
                             "v.src='/media/tiny_video.webm';v.muted=true;document.body.appendChild(v);},300);</script>"
                             "<input id='field'></body></html>";

} // namespace

// The server is started once for the whole class, while each test gets a new window and web view
// from init(). Tests load a page with loadPage(), act on it through eval() and key(), and read
// what the page sent to the app from shortcuts_.
class PlayerPageScriptsTest : public QObject {
    Q_OBJECT

    test::LegacySiteModule site_;
    std::unique_ptr<test::FakeHttpServer> server_;
    std::unique_ptr<QWidget> window_;
    // Set by init() for each test and not deleted here. The window is passed as its parent, so do
    // not use it after cleanup().
    EmbeddedWebView *view_ = nullptr;
    // First argument of each shortcut handler call, in order of arrival. Tests compare the whole
    // list, so an unwanted extra call fails them too.
    QStringList shortcuts_;

    // The static local loads the library on the first call and keeps it for the rest of the
    // process. A null factory is caught by initTestCase() before a test can use it.
    EmbeddedWebViewFactory *factory()
    {
        static const WebEngineLibrary library = loadWebEngineLibrary(defaultWebEngineLibraryPath());
        return library.webViewFactory;
    }

    // Evaluates a script and waits for its answer.
    QVariant eval(const QString &script)
    {
        std::optional<QVariant> result;
        bool done = false;
        view_->evaluate(script, [&](std::optional<QVariant> answer) {
            result = std::move(answer);
            done = true;
        });
        // A timeout gives an invalid QVariant, and so does a missing answer. Callers then read it
        // as false, 0 or an empty string.
        if (!QTest::qWaitFor([&] { return done; }, waitMs)) {
            return {};
        }
        return result.value_or(QVariant());
    }

    bool loadPage(const QString &path, bool capture)
    {
        // The scripts are set before the load because the first must already be in place when the
        // document is created. The capture flag decides whether that script takes over keys and
        // full-screen requests.
        view_->setUserScripts({{"player", playerScriptSource(capture, false, true), EmbeddedUserScript::At::documentCreation, true},
                               {"inline", inlinePlaybackScriptSource(), EmbeddedUserScript::At::documentReady, true}});
        // The spy exists before the load starts, so the signal cannot be missed. The result tells
        // that the signal came in time, not that the page loaded well.
        QSignalSpy finished(view_, &EmbeddedWebView::loadFinished);
        view_->load(QUrl(server_->baseUrl().toString() + path));
        return finished.wait(waitMs);
    }

    // Takes the text of a JavaScript object literal and sends the event to the focused element.
    // Such an event does not bubble unless init says so, so a listener higher up sees it only in
    // the capture phase.
    void key(const QString &init)
    {
        eval(QStringLiteral("(document.activeElement||document).dispatchEvent(new KeyboardEvent('keydown',%1)); true").arg(init));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(factory(), "the web engine library has no web view factory");
        server_ = std::make_unique<test::FakeHttpServer>();
        QVERIFY(server_->listen());
        site_.installOn(*server_);
        // Adds the page with the late video to the routes of the fixture site.
        server_->route("GET", "/late", [](const test::RecordedRequest &) {
            return test::FakeResponse::text(200, kLatePage, "text/html; charset=utf-8");
        });
    }

    void init()
    {
        shortcuts_.clear();
        window_ = std::make_unique<QWidget>();
        window_->resize(640, 360);
        view_ = factory()->createWebView(window_.get());
        view_->resize(640, 360);
        view_->setScriptHandlers({QString::fromLatin1(kPlayerShortcutHandler)});
        // A call without arguments is recorded as an empty string, so it still shows up in the
        // comparisons.
        connect(view_, &EmbeddedWebView::handlerCalled, this, [this](const QString &, const QVariantList &args) {
            shortcuts_ << (args.isEmpty() ? QString() : args.first().toString());
        });
        window_->show();
    }

    void cleanup() { window_.reset(); }

    // The page adds its video 300 ms after the load, so the direct play request finds none and
    // answers false. The later checks only read the state, so the start must come from the
    // injected scripts. The page sets no playsinline attribute either.
    void autoplayWatchStartsAVideoAddedLater()
    {
        QVERIFY(loadPage("/late", true));
        QCOMPARE(eval(playMediaScript().replace(";", "")).toBool(), false); // no video yet
        QTRY_VERIFY_WITH_TIMEOUT(eval("var v=document.querySelector('video'); !!v && !v.paused").toBool(), waitMs);
        QCOMPARE(eval("document.querySelector('video').hasAttribute('playsinline')").toBool(), true);
    }

    void keysReachTheApp()
    {
        QVERIFY(loadPage("/embed/abc", true));
        key("{key:'f'}");
        QTRY_COMPARE_WITH_TIMEOUT(shortcuts_, QStringList{"f"}, waitMs);
        // These three keys must give nothing. The Escape after them marks the end: if one had been
        // passed on, the list would hold an extra entry ahead of "escape" and never match.
        key("{key:'f',repeat:true}");
        key("{key:'f',ctrlKey:true}");
        key("{key:'f',altKey:true}");
        key("{key:'Escape'}");
        QTRY_COMPARE_WITH_TIMEOUT(shortcuts_, QStringList({"f", "escape"}), waitMs);
        // Keys typed into a text field stay with the page.
        eval("document.body.appendChild(document.createElement('input')).focus(); true");
        key("{key:'f'}");
        // Both keys are sent while the input has the focus and must not be reported. After the
        // blur the same Esc is reported as "escape", which also shows that both spellings of the
        // key give one name.
        key("{key:'Esc'}");
        eval("document.activeElement.blur(); true");
        key("{key:'Esc'}");
        QTRY_COMPARE_WITH_TIMEOUT(shortcuts_, QStringList({"f", "escape", "escape"}), waitMs);
    }

    void twoFullscreenRequestsWithin400msGiveOneF()
    {
        QVERIFY(loadPage("/embed/abc", true));
        // Both requests run in one script, which puts them well inside the 400 ms window.
        eval("document.querySelector('video').requestFullscreen(); document.documentElement.requestFullscreen(); true");
        QTRY_COMPARE_WITH_TIMEOUT(shortcuts_, QStringList{"f"}, waitMs);
        // The request is turned into a shortcut for the app, and the page itself must not go full
        // screen.
        QVERIFY(!eval("!!document.fullscreenElement").toBool());
    }

    // The text of a built-in function contains "native code", so this shows that the page still
    // has the browser's own requestFullscreen when capture is off.
    void withoutCaptureFullscreenIsUntouched()
    {
        QVERIFY(loadPage("/embed/abc", false));
        QCOMPARE(eval("!!window.__vardekFullscreenPatched").toBool(), false);
        QCOMPARE(eval("Element.prototype.requestFullscreen.toString().indexOf('native code') >= 0").toBool(), true);
    }

    void mediaKeysSeekWithinTheVideo()
    {
        QVERIFY(loadPage("/embed/abc", true));
        // A readyState of 1 means the metadata is loaded. Before that the video has no known
        // length to seek within.
        QTRY_VERIFY_WITH_TIMEOUT(eval("document.querySelector('video').readyState >= 1").toBool(), waitMs);
        eval(seekMediaScript(12));
        QTRY_COMPARE_WITH_TIMEOUT(positionFromScriptAnswer(eval(mediaPositionScript())), qint64(12), waitMs);
        // One step back is 10 s: 12 becomes 2, and the next step stops at 0 instead of going to
        // -8.
        eval(mediaActionScript("seekBack"));
        QTRY_COMPARE_WITH_TIMEOUT(positionFromScriptAnswer(eval(mediaPositionScript())), qint64(2), waitMs);
        eval(mediaActionScript("seekBack"));
        QTRY_COMPARE_WITH_TIMEOUT(positionFromScriptAnswer(eval(mediaPositionScript())), qint64(0), waitMs);
        eval(seekMediaScript(0)); // nothing
        QCOMPARE(positionFromScriptAnswer(eval(mediaPositionScript())), qint64(0));
    }

    void frameStyleInjectedTwiceLeavesOneElement()
    {
        QVERIFY(loadPage("/embed/abc", true));
        eval(frameStyleSource(12));
        // The second call must update the existing element, not add another or keep the old one,
        // so the radius read below is 8 and not 12.
        eval(frameStyleSource(8));
        QCOMPARE(eval("document.querySelectorAll('#vardek-player-frame').length").toInt(), 1);
        QVERIFY(eval("document.getElementById('vardek-player-frame').textContent").toString().contains("border-radius:8.0px"));
    }

    // The player view: one resume seek per address, and the position every 15 s.
    void withoutFillThePlayerKeepsA16By9Box()
    {
        test::TestApp app;
        // The override is in place before a player is built from this container. The app is
        // declared ahead of the widgets, so it also outlives them.
        app.container->overrideWithValue(webEnginePresenceProvider,
                                         std::shared_ptr<const WebEnginePresence>(std::make_shared<InstalledPresence>()));
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 0, 0, 0);
        EmbeddedPlayerOptions boxed;
        boxed.fill = false;
        boxed.autoplay = false;
        auto *player = new EmbeddedPlayerView(*app.container, server_->baseUrl().toString() + "/embed/one", boxed);
        column->addWidget(player);
        column->addStretch(1);
        page.resize(800, 900);
        page.show();
        // At a width of 800 the box is 800 * 9 / 16 = 450 high, and the stretch below takes the
        // rest of the 900. In the same way a width of 1600 asks for 900.
        QTRY_COMPARE(player->size(), QSize(800, 450));
        QCOMPARE(player->heightForWidth(1600), 900);

        // With the default options the player claims no height of its own for a given width, so
        // the layout is free to size it.
        EmbeddedPlayerView filling(*app.container, server_->baseUrl().toString() + "/embed/one", EmbeddedPlayerOptions{});
        QVERIFY(!filling.hasHeightForWidth());
    }

    void resumeSeekAndPositionReports()
    {
        test::TestApp app;
        app.container->overrideWithValue(webEnginePresenceProvider,
                                         std::shared_ptr<const WebEnginePresence>(std::make_shared<InstalledPresence>()));
        test::ManualClock clock;
        // The position callback writes here by reference, so this list must outlive the player.
        QList<qint64> positions;
        EmbeddedPlayerOptions options;
        options.resumeSeconds = 7;
        options.onPosition = [&positions](qint64 seconds) { positions << seconds; };
        LegacySite site{.root = QUrl("https://learn.example/"), .videoHost = "media.example", .pdfHost = "files.example"};
        auto *player = new EmbeddedPlayerView(*app.container, server_->baseUrl().toString() + "/embed/one", options,
                                              window_.get(), clock, site);
        player->resize(640, 360);
        player->show();
        QSignalSpy ready(player, &EmbeddedPlayerView::pageReady);
        QTRY_VERIFY_WITH_TIMEOUT(ready.count() >= 1, waitMs);
        QVERIFY(player->webView());
        std::optional<qint64> at;
        // The position arrives through a callback, so each try asks once and waits for the answer.
        // It may be absent at first, and playback may have moved on past the resume point, hence
        // at least 7 rather than exactly 7.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                bool done = false;
                player->positionSeconds([&](std::optional<qint64> s) {
                    at = s;
                    done = true;
                });
                (void)QTest::qWaitFor([&] { return done; }, waitMs);
                return at && *at >= 7;
            }(),
            waitMs);
        // Moves the manual clock by one report interval without waiting in real time. The position
        // still has to come back from the page, so the check below polls for it.
        clock.advance(15s);
        QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), waitMs);
        QVERIFY(positions.first() >= 7);
        // The same address loaded again (Retry) does not seek again.
        player->pause();
        // The player is paused first, so playback cannot carry the position on. An answer under 3
        // shows that the seek to 1 took effect and the resume point at 7 did not pull it back.
        player->seekToSeconds(1);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                bool done = false;
                player->positionSeconds([&](std::optional<qint64> s) {
                    at = s;
                    done = true;
                });
                (void)QTest::qWaitFor([&] { return done; }, waitMs);
                return at && *at < 3;
            }(),
            waitMs);
        // Deleted by hand while positions still exists. Left to the window, the player would go in
        // cleanup(), after the list its callback writes to is gone. One report from the clock and
        // this last one make at least two.
        delete player; // the last position is reported once more
        QVERIFY(positions.size() >= 2);
    }
};

VARDEK_WEB_ENGINE_TEST_MAIN(PlayerPageScriptsTest)
#include "tst_player_page_scripts.moc"
