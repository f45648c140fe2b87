// The library's entry as the program calls it once its window is on screen: a run that ends when
// its window is closed takes its root view down while the platform it uses is still installed,
// and a folder held by a running program ends the launch without starting anything.

#include "app/program.h"
#include "platform/single_instance.h"

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using namespace vardek;

class ProgramTest : public QObject {
    Q_OBJECT

    QTemporaryDir home;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // Its own folders, and a session bus that leads nowhere (nothing reaches a keychain).
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(home.filePath(QStringLiteral("no-bus"))));
        launch::nameApplication(*qApp);
    }

    void aFolderHeldByARunningProgramStartsNothing()
    {
        const QString folder = launch::applicationSupportFolder();
        const auto running = SingleInstance::claim(folder);
        QCOMPARE(running->role(), SingleInstance::Role::primary);
        int fd = -1;
        const launch::InstanceLock lock = launch::takeInstanceLock(folder, fd);
        QCOMPARE(lock, launch::InstanceLock::heldElsewhere);
        QMainWindow window;
        const ProgramLaunch launch{qApp, &window, &folder, lock, fd};
        QCOMPARE(runProgram(launch), 0);
        QVERIFY(!window.centralWidget());
        QVERIFY(!window.isVisible());
    }

    void closingTheWindowEndsTheRun()
    {
        const QString folder = launch::applicationSupportFolder();
        int fd = -1;
        const launch::InstanceLock lock = launch::takeInstanceLock(folder, fd);
        QCOMPARE(lock, launch::InstanceLock::held);
        QMainWindow window;
        launch::frameMainWindow(window);
        window.show();
        bool hadRootView = false;
        QTimer::singleShot(1500, &window, [&] {
            hadRootView = window.centralWidget() != nullptr;
            window.close();
        });
        const ProgramLaunch launch{qApp, &window, &folder, lock, fd};
        QCOMPARE(runProgram(launch), 0);
        QVERIFY(hadRootView);
        // The root view went with the run; the lock too, with the single instance.
        QVERIFY(!window.centralWidget());
        int again = -1;
        QCOMPARE(launch::takeInstanceLock(folder, again), launch::InstanceLock::held);
        ::close(again);
    }
};

QTEST_MAIN(ProgramTest)
#include "tst_program.moc"
