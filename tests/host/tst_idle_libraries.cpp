// What a started program that nobody uses keeps out of its memory: with the host's steps, the
// real media engine and the root view (over the fake service), once the first frame is on screen
// and the work queued behind it has run, libmpv is not mapped; it opens when asked.

#include "app/vardek_app.h"
#include "core/system/first_frame_gate.h"
#include "platform/first_frame_hold.h"
#include "platform/host_startup.h"
#include "support/await.h"
#include "support/fake_platform_services.h"
#include "support/process_probe.h"
#include "support/test_app.h"

#include <QMainWindow>
#include <QTest>
#include <QThreadPool>

using namespace vardek;
using namespace vardek::test;

class IdleLibrariesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void anIdleProgramMapsNoMediaLibrary()
    {
        QCOMPARE(mapsFile(0, "libmpv"), std::optional<bool>(false));
        FakePlatformServices platform;
        TestApp app;
        QMainWindow window;
        launch::frameMainWindow(window);
        holdUntilPainted(window, std::chrono::minutes(1));
        initializePlatform(platform.services);
        window.setCentralWidget(new app::VardekApp(*app.container, &window));

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!FirstFrameGate::isHeld());
        // What waited for the first frame has run, on this thread and on the workers.
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();

        QCOMPARE(mapsFile(0, "libmpv"), std::optional<bool>(false));
        QVERIFY(await(platform.mediaEngine->whenStarted()));
        QCOMPARE(mapsFile(0, "libmpv"), std::optional<bool>(true));
    }
};

QTEST_MAIN(IdleLibrariesTest)
#include "tst_idle_libraries.moc"
