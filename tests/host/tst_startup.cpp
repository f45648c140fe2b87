// The program's start-up around the library's entry: the application's identity, the main window
// (title, minimum content size), a media engine that opens only when asked (and one that cannot
// open), and the theme's style sheet after the first frame.

#include "app/vardek_app.h"
#include "core/system/first_frame_gate.h"
#include "core/theme/app_theme.h"
#include "platform/first_frame_hold.h"
#include "platform/host_startup.h"
#include "platform/media_engine.h"
#include "support/await.h"
#include "support/fake_platform_services.h"
#include "support/process_probe.h"
#include "support/test_app.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace vardek;
using namespace vardek::test;

namespace {

// Writes every page of a block, in a way the compiler cannot leave out.
void touch(void *block, size_t size)
{
    std::memset(block, 1, size);
    asm volatile("" : : "r"(block) : "memory");
}

void failingOpen()
{
    throw MediaEngineError(QStringLiteral("libmpv could not be loaded (test)"));
}

// The main window as the program builds it, with the root view over the fake service (where the
// library's entry would use the real one), and a menu bar so that the content and the window
// differ in size.
struct HostWindow {
    TestApp app;
    QMainWindow window;

    HostWindow()
    {
        launch::frameMainWindow(window);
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
        launch::nameApplication(*qApp);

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

    void aMediaEngineThatCannotOpenLeavesTheAppUsable()
    {
        FakePlatformServices platform(&failingOpen);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("media engine unavailable")));

        initializePlatform(platform.services);
        HostWindow host;

        const auto engine = platformServices().get<ServiceRole::mediaEngine>();
        QCOMPARE(await(engine->whenStarted()), false);
        QVERIFY(!engine->isAvailable());
        QCOMPARE(engine->unavailableReason(), QStringLiteral("libmpv could not be loaded (test)"));
        QVERIFY(!platformServices().get<ServiceRole::mediaVideoOutput>()->isAvailable());
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        QVERIFY(host.content()->isVisible());
    }

    // Starting the platform opens no media library; a warm-up asked for before the window's
    // first frame opens it once the frame is on screen.
    void theMediaEngineOpensOnlyWhenAskedAndAfterTheFirstFrame()
    {
        std::atomic<int> opens = 0;
        FakePlatformServices platform([&] { ++opens; });
        QMainWindow window;
        launch::frameMainWindow(window);
        holdUntilPainted(window, std::chrono::minutes(1));

        initializePlatform(platform.services);
        platform.mediaEngine->warmUp();

        QCOMPARE(platform.mediaEngine->unavailableReason(), QStringLiteral("The media engine is starting."));
        QCoreApplication::processEvents();
        // Any work already handed to a worker would be done after this.
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(opens.load(), 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(await(platform.mediaEngine->whenStarted()));
        QCOMPARE(opens.load(), 1);
        QVERIFY(!FirstFrameGate::isHeld());
    }

    // The theme's style sheet styles none of what the first frame shows; it is applied once the
    // frame is on screen.
    void theStyleSheetIsAppliedOnceTheFirstFrameIsOnScreen()
    {
        qApp->setStyleSheet(QString());
        QMainWindow window;
        launch::frameMainWindow(window);
        holdUntilPainted(window, std::chrono::minutes(1));

        AppTheme::install(*qApp);

        QCoreApplication::processEvents();
        QVERIFY(qApp->styleSheet().isEmpty());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(qApp->styleSheet(), AppTheme::styleSheet());
    }

    // Page images of a closed document are large blocks freed after a larger one was: they go
    // back to the system when freed instead of staying in the heap as free space.
    void largeBlocksGoBackToTheSystemWhenFreed()
    {
        launch::prepareAllocator();
        constexpr size_t kBlock = 1024 * 1024;
        constexpr int kBlocks = 24;
        qint64 before = 0, used = 0, after = 0;
        // On a worker, as page images are drawn: a larger block freed first (glibc would raise its
        // threshold for blocks of their own to it), then the blocks, each followed by a small one
        // that keeps it from joining the free end of the worker's heap.
        std::thread worker([&] {
            void *larger = std::malloc(8 * kBlock);
            touch(larger, 8 * kBlock);
            std::free(larger);
            before = residentKilobytes().value_or(-1);
            std::vector<void *> blocks;
            for (int i = 0; i < kBlocks; ++i) {
                blocks.push_back(std::malloc(kBlock));
                touch(blocks.back(), kBlock);
                // Too large for the thread's cache of small blocks: it comes from the heap's end.
                void *small = std::malloc(4096);
                touch(small, 4096);
                blocks.push_back(small);
            }
            used = residentKilobytes().value_or(-1);
            for (size_t i = 0; i < blocks.size(); i += 2) {
                std::free(blocks[i]);
            }
            after = residentKilobytes().value_or(-1);
            for (size_t i = 1; i < blocks.size(); i += 2) {
                std::free(blocks[i]);
            }
        });
        worker.join();

        QVERIFY2(used - before >= qint64(kBlocks) * 1000, qPrintable(QString::number(used - before)));
        QVERIFY2(after - before < qint64(kBlocks) * 1024 / 4, qPrintable(QStringLiteral("%1 kB kept").arg(after - before)));
    }

    void theMediaEngineOpensLibmpv()
    {
        FakePlatformServices platform;

        initializePlatform(platform.services);

        QVERIFY(await(platform.mediaEngine->whenStarted()));
        QVERIFY2(platform.mediaEngine->isAvailable(), qPrintable(platform.mediaEngine->unavailableReason()));
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
