// Two launches of the real program on one application-data folder: the second hands over to the
// first (which raises its window) and exits without writing anything, so the app's files have one
// writer. A program killed outright leaves its lock behind; the next launch takes it over.

#include "core/system/first_frame_gate.h"
#include "platform/first_frame_report.h"
#include "platform/single_instance.h"
#include "support/program_environment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace vardek;

namespace {

// The program's test environment, with the single instance's messages shown.
QProcessEnvironment programEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment environment = test::programEnvironment(home);
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vardek.host.instance.info=true"));
    return environment;
}

// Starts the program and waits for its first frame; false when it exits or never paints.
bool startAndPaint(QProcess &program, const QTemporaryDir &home)
{
    program.setProcessEnvironment(programEnvironment(home));
    program.start(QStringLiteral(VARDEK_PROGRAM), QStringList());
    if (!program.waitForStarted(10000)) {
        return false;
    }
    QByteArray seen;
    QDeadlineTimer deadline(std::chrono::seconds(60));
    while (!seen.contains("first-frame ") && program.state() == QProcess::Running && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        seen += program.readAllStandardOutput();
    }
    return seen.contains("first-frame ");
}

// Every file under the folder.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << it.next();
    }
    files.sort();
    return files;
}

bool waitForText(QProcess &program, QByteArray &log, const QByteArray &text)
{
    QDeadlineTimer deadline(std::chrono::seconds(20));
    while (!log.contains(text) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        log += program.readAllStandardError();
    }
    return log.contains(text);
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aSecondLaunchHandsOverAndExits()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess first;
        QVERIFY2(startAndPaint(first, home), first.readAllStandardError().right(2000).constData());
        const QStringList filesBefore = filesUnder(home.filePath(QStringLiteral("data")));
        QVERIFY(std::any_of(filesBefore.cbegin(), filesBefore.cend(),
                            [](const QString &f) { return f.endsWith(QLatin1String("/instance.lock")); }));

        QProcess second;
        second.setProcessEnvironment(programEnvironment(home));
        second.start(QStringLiteral(VARDEK_PROGRAM), QStringList());
        QVERIFY(second.waitForStarted(10000));
        QVERIFY2(second.waitForFinished(30000), "the second launch kept running");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // It never showed a window of its own, and the first one came forward.
        QVERIFY(!second.readAllStandardOutput().contains("first-frame "));
        QByteArray firstLog;
        QVERIFY2(waitForText(first, firstLog, "a second launch handed over"), firstLog.right(2000).constData());
        QCOMPARE(first.state(), QProcess::Running);

        first.kill();
        first.waitForFinished(5000);
    }

    // Killed outright, the program leaves its lock file (and socket) behind; the next launch
    // sees that their process is gone and becomes the running program.
    void aKilledProgramsLockIsTakenOver()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess killed;
        QVERIFY(startAndPaint(killed, home));
        killed.kill();
        QVERIFY(killed.waitForFinished(5000));

        QProcess next;
        QVERIFY2(startAndPaint(next, home), next.readAllStandardError().right(2000).constData());
        QCOMPARE(next.state(), QProcess::Running);
        next.kill();
        next.waitForFinished(5000);
    }

    // In one process: the folder's first claim holds it; a second claim hands over, and the first
    // hears the request to raise its window. Without a folder nothing is claimed.
    void claimsOfOneFolder()
    {
        QTemporaryDir folder;
        const auto first = SingleInstance::claim(folder.path());
        QCOMPARE(first->role(), SingleInstance::Role::primary);
        int raised = 0;
        connect(first.get(), &SingleInstance::raiseRequested, this, [&raised] { ++raised; });
        const auto second = SingleInstance::claim(folder.path());
        QCOMPARE(second->role(), SingleInstance::Role::handedOver);
        QTRY_COMPARE(raised, 1);
        QCOMPARE(SingleInstance::claim(QString())->role(), SingleInstance::Role::alone);
    }

    // The running program listens once its first frame is on screen; a launch in the moment
    // before keeps trying and is heard then.
    void aLaunchBeforeTheFirstFrameIsHeardOnceItIsOnScreen()
    {
        QTemporaryDir folder;
        FirstFrameGate::hold(std::chrono::seconds(20));
        const auto first = SingleInstance::claim(folder.path());
        QCOMPARE(first->role(), SingleInstance::Role::primary);
        int raised = 0;
        connect(first.get(), &SingleInstance::raiseRequested, this, [&raised] { ++raised; });
        // Nobody listens before the first frame.
        QLocalSocket early;
        early.connectToServer(SingleInstance::socketNameFor(folder.path()));
        QVERIFY(!early.waitForConnected(1000));
        std::atomic<int> secondRole{-1};
        std::thread second([&] { secondRole = int(SingleInstance::claim(folder.path())->role()); });
        QCOMPARE(raised, 0);

        FirstFrameGate::open();
        QTRY_COMPARE(raised, 1);
        second.join();
        QCOMPARE(secondRole.load(), int(SingleInstance::Role::handedOver));
    }

    // A lock file left by an earlier version (whose lock wrote the holder's details) or by a
    // crash is only a file: nobody holds its lock, so the next claim holds the folder.
    void aLeftoverLockFileIsTakenOver()
    {
        QTemporaryDir folder;
        QFile leftover(QDir(folder.path()).filePath(QString::fromLatin1(launch::kInstanceLockName)));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("4242\nhalvora-vardek\nsomehost\n");
        leftover.close();
        const auto claimed = SingleInstance::claim(folder.path());
        QCOMPARE(claimed->role(), SingleInstance::Role::primary);
        QCOMPARE(SingleInstance::claim(folder.path())->role(), SingleInstance::Role::handedOver);
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
