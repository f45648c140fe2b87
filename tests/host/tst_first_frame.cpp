// The program's first frame: the opt-in "first-frame" report that the start-up benchmark reads,
// and what the running program has loaded by then (never the web engine).

#include "platform/first_frame_report.h"
#include "support/program_environment.h"
#include "support/process_probe.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using vardek::test::programEnvironment;

namespace {


} // namespace

class FirstFrameTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The first paint may reach only the content: a window whose opaque content covers it gets
    // no paint event of its own.
    void theFirstPaintIsReportedOnce_data()
    {
        QTest::addColumn<bool>("opaqueContent");
        QTest::newRow("bare window") << false;
        QTest::newRow("opaque content over the whole window") << true;
    }

    void theFirstPaintIsReportedOnce()
    {
        QFETCH(bool, opaqueContent);
        QMainWindow window;
        if (opaqueContent) {
            auto *content = new QLabel(QStringLiteral("Content"));
            content->setAutoFillBackground(true);
            content->setAttribute(Qt::WA_OpaquePaintEvent);
            window.setCentralWidget(content);
        }
        // Another window's paint is not this window's frame.
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        int reports = 0;
        onFirstFrame(window, [&reports] { ++reports; });
        other.repaint();
        QCoreApplication::processEvents();
        QCOMPARE(reports, 0);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(reports, 1);

        window.update();
        window.repaint();
        QCoreApplication::processEvents();
        QCOMPARE(reports, 1);
    }

    void theReportIsOnlyInstalledWhenAsked()
    {
        QMainWindow window;
        qunsetenv(kReportFirstFrameVariable);
        QVERIFY(!reportFirstFrameWhenAsked(window));
        qputenv(kReportFirstFrameVariable, "1");
        QVERIFY(reportFirstFrameWhenAsked(window));
        qunsetenv(kReportFirstFrameVariable);
    }

    // The real program: it reports its first frame, counted from its own start (so never more
    // than the time this test saw since starting it, give or take one 10 ms clock tick); it then
    // loads the library, but not the web engine.
    void theProgramReportsItsFirstFrameWithoutTheWebEngine()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess program;
        program.setProcessEnvironment(programEnvironment(home));
        QElapsedTimer sinceStart;
        sinceStart.start();
        const qint64 launchedAt = monotonicMicroseconds();
        program.start(QStringLiteral(VARDEK_PROGRAM), QStringList());
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));

        // The program may print other lines first.
        QByteArray line;
        QDeadlineTimer deadline(std::chrono::seconds(60));
        while (!line.startsWith("first-frame ") && program.state() == QProcess::Running && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
            while (program.canReadLine() && !line.startsWith("first-frame ")) {
                line = program.readLine().trimmed();
            }
        }
        const qint64 seen = sinceStart.elapsed();
        std::optional<bool> library;
        QTest::qWaitFor([&] { return (library = test::mapsFile(program.processId(), "libvardek_app")) == true; }, 20000);
        const auto webEngine = test::mapsFile(program.processId(), "libQt6WebEngineCore");
        program.kill();
        program.waitForFinished(5000);

        QVERIFY2(line.startsWith("first-frame "),
                 (line + '\n' + program.readAllStandardError().right(2000)).constData());
        const QList<QByteArray> fields = line.split(' ');
        QCOMPARE(fields.size(), 3);
        bool ok = false;
        const qint64 reported = fields.at(1).toLongLong(&ok);
        QVERIFY(ok);
        // The report's moment on the monotonic clock lies between the launch and now.
        const qint64 reportedAt = fields.at(2).toLongLong(&ok);
        QVERIFY(ok);
        QVERIFY(reportedAt >= launchedAt && reportedAt <= monotonicMicroseconds());
        QVERIFY2(reported >= 0 && reported <= seen + 15, qPrintable(QStringLiteral("%1 ms reported, %2 ms seen")
                                                                       .arg(reported)
                                                                       .arg(seen)));
        QCOMPARE(library, std::optional<bool>(true));
        QCOMPARE(webEngine, std::optional<bool>(false));
    }

    // The window's first frame is on screen before the program loads the library and what it
    // needs (the loader's own account of the libraries it maps, on the same stream as the report).
    void theFirstFrameComesBeforeTheLibrary()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess program;
        QProcessEnvironment environment = programEnvironment(home);
        environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(VARDEK_PROGRAM), QStringList());
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
        QByteArray output;
        const auto loaded = [&output](const char *file) {
            return output.contains(QByteArray("file=") + file);
        };
        QTest::qWaitFor([&] {
            output += program.readAll();
            return loaded("libvardek_app.so") || program.state() != QProcess::Running;
        }, 60000);
        program.kill();
        program.waitForFinished(5000);
        output += program.readAll();

        const qsizetype frame = output.indexOf("first-frame ");
        QVERIFY2(frame >= 0, output.right(2000).constData());
        QVERIFY(loaded("libQt6Widgets.so"));
        for (const char *file : {"libvardek_app.so", "libQt6Network.so", "libQt6Sql.so", "libqt6keychain.so"}) {
            QVERIFY2(output.indexOf(QByteArray("file=") + file) > frame, file);
        }
    }
};

QTEST_MAIN(FirstFrameTest)
#include "tst_first_frame.moc"
