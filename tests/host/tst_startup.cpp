// The program's start-up around the library's entry: the application's identity, the main window
// (title, minimum content size), and a media engine that cannot start.

#include "app/vardek_app.h"
#include "core/system/first_frame_gate.h"
#include "platform/first_frame_hold.h"
#include "platform/host_startup.h"
#include "platform/media_engine.h"
#include "support/await.h"
#include "support/fake_platform_services.h"
#include "support/test_app.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <QThreadPool>

using namespace vardek;
using namespace vardek::test;

namespace {

MediaEngine::Handle failingStart()
{
    throw MediaEngineError(QStringLiteral("no audio output (test)"));
}

// The main window as the program builds it, with the root view over the fake service (where the
// library's entry would use the real one), and a menu bar so that the content and the window
// differ in size.
struct HostWindow {
    TestApp app;
    QMainWindow window;

    HostWindow()
    {
        setUpMainWindow(window);
        window.setMenuBar(new QMenuBar);
        window.menuBar()->addMenu(QStringLiteral("File"));
        window.setCentralWidget(new app::VardekApp(*app.container, &window));
        enforceMinimumContentSize(window);
        window.show();
    }

    QWidget *content() const { return window.centralWidget(); }
};

} // namespace

class StartupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theApplicationIsNamed()
    {
        setUpApplication(*qApp);

        QCOMPARE(QApplication::applicationName(), QStringLiteral("Halvora Vardek"));
        QCOMPARE(QApplication::organizationName(), QStringLiteral("Halvora"));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("halvora-vardek"));
        QVERIFY(QApplication::quitOnLastWindowClosed());
    }

    void theWindowIsTitled()
    {
        FakePlatformServices platform;
        HostWindow host;

        QCOMPARE(host.window.windowTitle(), QStringLiteral("Halvora Vardek"));
        QCOMPARE(host.content()->objectName(), QStringLiteral("VardekApp"));
    }

    void theContentKeepsItsMinimumSize_data()
    {
        QTest::addColumn<QSize>("requested");
        QTest::newRow("both too small") << QSize(100, 100);
        QTest::newRow("too narrow") << QSize(250, 900);
        QTest::newRow("too low") << QSize(900, 300);
        QTest::newRow("large enough") << QSize(900, 800);
    }

    void theContentKeepsItsMinimumSize()
    {
        QFETCH(QSize, requested);
        FakePlatformServices platform;
        HostWindow host;
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));

        host.window.resize(requested);
        QCoreApplication::processEvents();

        const QSize content = host.content()->size();
        const int bars = host.window.height() - content.height();
        QVERIFY(bars > 0);
        QCOMPARE(content.width(), qMax(requested.width(), kMinimumContentSize.width()));
        QCOMPARE(content.height(), qMax(requested.height() - bars, kMinimumContentSize.height()));
    }

    void aMediaEngineThatCannotStartLeavesTheAppUsable()
    {
        FakePlatformServices platform(&failingStart);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("media engine unavailable")));

        initializePlatform(platform.services);
        HostWindow host;

        const auto engine = platformServices().get<ServiceRole::mediaEngine>();
        QCOMPARE(await(engine->whenStarted()), false);
        QVERIFY(!engine->isAvailable());
        QCOMPARE(engine->unavailableReason(), QStringLiteral("no audio output (test)"));
        QVERIFY(!platformServices().get<ServiceRole::mediaVideoOutput>()->isAvailable());
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        QVERIFY(host.content()->isVisible());
    }

    void theMediaEngineOpensItsLibraryOnlyAfterTheFirstFrame()
    {
        std::atomic<int> starts = 0;
        static int player = 0;
        FakePlatformServices platform([&]() -> MediaEngine::Handle {
            ++starts;
            return MediaEngine::Handle(reinterpret_cast<mpv_handle *>(&player), [](mpv_handle *) {});
        });
        QMainWindow window;
        setUpMainWindow(window);
        holdUntilPainted(window, std::chrono::minutes(1));

        initializePlatform(platform.services);

        QCOMPARE(platform.mediaEngine->unavailableReason(), QStringLiteral("The media engine is starting."));
        QCoreApplication::processEvents();
        // Any work already handed to a worker would be done after this.
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(starts.load(), 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(await(platform.mediaEngine->whenStarted()));
        QCOMPARE(starts.load(), 1);
        QVERIFY(!FirstFrameGate::isHeld());
    }

    void theMediaEngineStartsWithThePlatform()
    {
        FakePlatformServices platform;

        initializePlatform(platform.services);

        QVERIFY(await(platform.mediaEngine->whenStarted()));
        QVERIFY2(platform.mediaEngine->isAvailable(), qPrintable(platform.mediaEngine->unavailableReason()));
        QVERIFY(platform.mediaEngine->handle());
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
