// users_screen_bench: the users screen with 10,000 users from the fake service, appended 20 at a
// time as the administrator scrolls.
//
//   cmake --build build --target users_screen_bench && ./build/bench/users_screen_bench
//
// Goals (pass or FAIL; exit status 1 when one is missed):
// - the last ten pages append no slower than 1.2 times the first ten (medians; a page is the
//   request, the answer's reading and the table taking the rows);
// - scrolling through the table: the 95th percentile of a frame at most 8 ms;
// - resizing the window across 900, 720 and 600 px wide: each at most 100 ms.

#include "core/widgets/lists/data_table.h"
#include "features/administration/users/application/admin_users_providers.h"
#include "features/administration/users/presentation/administrator_users_screen.h"
#include "features/auth/domain/auth_state.h"
#include "bench_goals.h"
#include "support/await.h"
#include "support/fake_platform_services.h"
#include "support/people_module.h"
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
using namespace vardek::admin_users;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    test::FakePlatformServices platform;
    test::TestApp app;
    app.service.addModule<test::PeopleModule>();
    for (int i = 0; i < 10000; ++i) {
        app.service.addUser(test::FakeUser{.email = QStringLiteral("user%1@bench.example").arg(i),
                                           .firstName = QStringLiteral("User"),
                                           .lastName = QString::number(i),
                                           .roles = {QStringLiteral("Student")}});
    }
    app.storeSession(app.admin());
    app.authState();

    AdministratorUsersScreen screen(*app.container);
    screen.resize(1280, 800);
    screen.show();
    (void)QTest::qWaitForWindowExposed(&screen);
    auto &list = state::notifierOf(*app.container, adminUserListControllerProvider);
    auto *table = screen.findChild<AppDataTable *>(QStringLiteral("users-table"));
    QElapsedTimer wait;
    wait.start();
    while (table->model()->rowCount() == 0 && wait.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    std::vector<double> pages;
    while (table->model()->rowCount() < 10000 + 2) {
        const int before = table->model()->rowCount();
        QElapsedTimer timer;
        timer.start();
        test::await(list.loadMore());
        QCoreApplication::processEvents();
        pages.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (table->model()->rowCount() == before) {
            break;
        }
    }
    const std::vector<double> first(pages.begin(), pages.begin() + std::min<size_t>(10, pages.size()));
    const std::vector<double> last(pages.end() - std::min<size_t>(10, pages.size()), pages.end());
    out() << QStringLiteral("pages appended: %1, rows: %2; first ten median %3 ms, last ten median %4 ms\n")
                 .arg(pages.size())
                 .arg(table->model()->rowCount())
                 .arg(median(first), 0, 'f', 2)
                 .arg(median(last), 0, 'f', 2);
    bool ok = report(QStringLiteral("last pages / first pages"), median(last) / std::max(0.01, median(first)), 1.2,
                     QStringLiteral("×"));

    auto *scroll = screen.findChild<QScrollArea *>();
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

    for (int width : {900, 720, 600}) {
        QElapsedTimer timer;
        timer.start();
        screen.resize(width, 800);
        QCoreApplication::processEvents();
        screen.repaint();
        ok = report(QStringLiteral("resize to %1 px").arg(width), double(timer.nsecsElapsed()) / 1e6, 100.0,
                    QStringLiteral("ms"))
             && ok;
    }
    return ok ? 0 : 1;
}
