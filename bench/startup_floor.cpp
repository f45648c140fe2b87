// startup_floor: the floor of the start-up benchmark. A bare Qt Widgets program (an application
// object and an empty main window of the program's size) with the same first-frame report as the
// program; once the frame is on screen it waits as long as it is told (the benchmark gives the
// time the program takes to settle after signing in), prints "rss-kb <resident kilobytes>" and
// quits. It links Qt Widgets alone: what any Qt Widgets program pays.
//
// Usage: VARDEK_REPORT_FIRST_FRAME=1 startup_floor [SETTLE_MS]

#include "platform/first_frame_report.h"
#include "support/process_probe.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const int settleMs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.resize(1280, 800);
    vardek::reportFirstFrameWhenAsked(window);
    vardek::onFirstFrame(window, [settleMs] {
        QTimer::singleShot(settleMs, [] {
            std::printf("rss-kb %lld\n", static_cast<long long>(vardek::test::residentKilobytes().value_or(-1)));
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    });
    window.show();
    return application.exec();
}
