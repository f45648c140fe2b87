// reports_bench: the Reports tab with a course-progress report of 5,000 course rows from the fake
// service, in the card layout (a window 800 px wide), appended 20 at a time as "Load more" does.
//
//   cmake --build build --target reports_bench && ./build/bench/reports_bench
//
// Goals (pass or FAIL; exit status 1 when one is missed):
// - the last ten pages append no slower than 1.2 times the first ten (medians; a page is the
//   request, the answer's reading, the append and the cards taking the new rows);
// - scrolling through the 5,000 cards: the 95th percentile of a frame at most 8 ms;
// - crossing 900 px (cards to tables and back): each at most 150 ms.

#include "features/administration/reports/application/reports_page_controller.h"
#include "features/administration/reports/presentation/administrator_reports_screen.h"
#include "features/administration/reports/presentation/report_composition.h"
#include "features/administration/reports/presentation/report_views.h"
#include "features/auth/domain/auth_state.h"
#include "bench_goals.h"
#include "support/await.h"
#include "support/fake_platform_services.h"
#include "support/reports_module.h"
#include "support/test_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace vardek;
using namespace vardek::bench;
using namespace vardek::admin_reports;

namespace {

constexpr int kRows = 5000;

int cardsShown(AdministratorReportsScreen &screen)
{
    ReportComposition *composition = screen.composition();
    ReportCardList *cards = composition ? composition->cards(QStringLiteral("By course")) : nullptr;
    return cards ? int(cards->rowCount()) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    test::FakePlatformServices platform;
    test::TestApp app;
    auto &reports = app.service.addModule<test::ReportsModule>();
    reports.setCourseRows(test::ReportsModule::courseRows(kRows));
    app.storeSession(app.admin());
    app.authState();

    AdministratorReportsScreen screen(*app.container);
    screen.resize(800, 800);
    screen.show();
    (void)QTest::qWaitForWindowExposed(&screen);
    QElapsedTimer wait;
    wait.start();
    while (cardsShown(screen) == 0 && wait.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    std::vector<double> pages;
    while (cardsShown(screen) < kRows) {
        const int before = cardsShown(screen);
        QElapsedTimer timer;
        timer.start();
        test::await(screen.controller().loadMore());
        QCoreApplication::processEvents();
        pages.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (cardsShown(screen) == before) {
            break;
        }
    }
    const std::vector<double> first(pages.begin(), pages.begin() + std::min<size_t>(10, pages.size()));
    const std::vector<double> last(pages.end() - std::min<size_t>(10, pages.size()), pages.end());
    out() << QStringLiteral("pages appended: %1, cards: %2; first ten median %3 ms, last ten median %4 ms\n")
                 .arg(pages.size())
                 .arg(cardsShown(screen))
                 .arg(median(first), 0, 'f', 2)
                 .arg(median(last), 0, 'f', 2);
    bool ok = cardsShown(screen) == kRows;
    ok = report(QStringLiteral("last pages / first pages"), median(last) / std::max(0.01, median(first)), 1.2,
                QStringLiteral("×"))
         && ok;

    auto *scroll = screen.findChild<QScrollArea *>(QStringLiteral("report-scroll"));
    std::vector<double> frames;
    QScrollBar *bar = scroll->verticalScrollBar();
    for (int step = 0; step < 300; ++step) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(bar->minimum() + (bar->maximum() - bar->minimum()) * step / 300);
        screen.repaint();
        frames.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    ok = report(QStringLiteral("scroll frame p95"), percentile(frames, 0.95), 8.0, QStringLiteral("ms")) && ok;

    for (const int width : {1000, 800}) {
        QElapsedTimer timer;
        timer.start();
        screen.resize(width, 800);
        QCoreApplication::processEvents();
        screen.repaint();
        ok = report(QStringLiteral("crossing 900 px to %1 px (%2)")
                        .arg(width)
                        .arg(screen.showsTables() ? QStringLiteral("tables") : QStringLiteral("cards")),
                    double(timer.nsecsElapsed()) / 1e6, 150.0, QStringLiteral("ms"))
             && ok;
    }
    return ok ? 0 : 1;
}
