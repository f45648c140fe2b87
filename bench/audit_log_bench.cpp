// audit_log_bench: the audit log with 10,000 entries from the fake service, appended 20 at a time
// as the administrator scrolls.
//
//   cmake --build build --target audit_log_bench && ./build/bench/audit_log_bench [--runs N]
//
// Goals (pass or FAIL; exit status 1 when one is missed):
// - the last ten pages append no slower than 1.2 times the first ten (medians; a page is the
//   request, the answer's reading and the list taking the rows). The log is loaded from its
//   first page N times (3 by default) and each page counts with its fastest run, so that a
//   moment of load on a shared machine does not pass for a page that grew slower;
// - scrolling through the list: the 95th percentile of a frame at most 8 ms;
// - resizing the window across 900 px (wide to narrow and back): each at most 150 ms;
// - the detail sheet of an entry with a megabyte of metadata: built, laid out and painted within
//   150 ms, and scrolling through its metadata at most 16 ms a frame (95th percentile).

#include "core/widgets/lists/paginated_list_view.h"
#include "features/administration/audit/application/admin_audit_providers.h"
#include "features/administration/audit/presentation/administrator_audit_screen.h"
#include "features/administration/audit/presentation/audit_rows.h"
#include "features/administration/audit/presentation/audit_sheets.h"
#include "features/auth/domain/auth_state.h"
#include "support/audit_categories_module.h"
#include "support/await.h"
#include "support/fake_platform_services.h"
#include "support/test_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace vardek;
using namespace vardek::admin_audit;

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    if (values.empty()) {
        return 0;
    }
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

bool report(const QString &name, double value, double goal, const QString &unit)
{
    const bool pass = value <= goal;
    out() << QStringLiteral("%1: %2 %3 (goal at most %4) %5\n")
                 .arg(name)
                 .arg(value, 0, 'f', 2)
                 .arg(unit)
                 .arg(goal, 0, 'f', 2)
                 .arg(pass ? QStringLiteral("pass") : QStringLiteral("FAIL"));
    out().flush();
    return pass;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    int runs = 3;
    const QStringList args = application.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < args.size()) {
        runs = std::max(1, args.at(at + 1).toInt());
    }
    test::FakePlatformServices platform;
    test::TestApp app;
    auto &audit = app.service.addModule<test::AuditLogModule>();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const char *actions[] = {"course.update", "auth.login", "lesson.access", "report.export_started", "user.create"};
    for (int i = 0; i < 10000; ++i) {
        QJsonObject metadata{{QStringLiteral("outcome"), i % 9 ? QStringLiteral("success") : QStringLiteral("FAILURE")}};
        audit.addEntry(test::AuditLogModule::entry(QStringLiteral("bench-%1").arg(i), QString::fromLatin1(actions[i % 5]),
                                                   QStringLiteral("Course"), now.addSecs(-60 * (10000 - i)),
                                                   i % 7 ? std::optional<QString>(QStringLiteral("user-1")) : std::nullopt,
                                                   metadata));
    }
    app.storeSession(app.admin());
    app.authState();

    AdministratorAuditScreen screen(*app.container, true);
    screen.resize(1280, 800);
    screen.show();
    (void)QTest::qWaitForWindowExposed(&screen);
    auto &list = state::notifierOf(*app.container, adminAuditListControllerProvider);
    AuditEntriesModel *model = screen.model();
    QElapsedTimer wait;
    wait.start();
    while (model->rowCount() == 0 && wait.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // The fastest time of each page over the runs.
    std::vector<double> pages;
    for (int run = 0; run < runs; ++run) {
        if (run > 0) {
            test::await(list.reloadFirstPage());
            QCoreApplication::processEvents();
        }
        size_t page = 0;
        while (model->rowCount() < 10000) {
            const int before = model->rowCount();
            QElapsedTimer timer;
            timer.start();
            test::await(list.loadMore());
            QCoreApplication::processEvents();
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            if (model->rowCount() == before) {
                break;
            }
            if (page < pages.size()) {
                pages[page] = std::min(pages[page], ms);
            } else {
                pages.push_back(ms);
            }
            ++page;
        }
    }
    const std::vector<double> first(pages.begin(), pages.begin() + std::min<size_t>(10, pages.size()));
    const std::vector<double> last(pages.end() - std::min<size_t>(10, pages.size()), pages.end());
    out() << QStringLiteral("pages appended: %1 (fastest of %2 runs), rows: %3; first ten median %4 ms, last ten median %5 ms\n")
                 .arg(pages.size())
                 .arg(runs)
                 .arg(model->rowCount())
                 .arg(median(first), 0, 'f', 2)
                 .arg(median(last), 0, 'f', 2);
    bool ok = report(QStringLiteral("last pages / first pages"), median(last) / std::max(0.01, median(first)), 1.2,
                     QStringLiteral("×"));

    QScrollBar *bar = screen.list()->listView()->verticalScrollBar();
    std::vector<double> frames;
    for (int step = 0; step < 300; ++step) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(bar->minimum() + (bar->maximum() - bar->minimum()) * step / 300);
        screen.repaint();
        frames.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    ok = report(QStringLiteral("scroll frame p95"), percentile(frames, 0.95), 8.0, QStringLiteral("ms")) && ok;

    for (int width : {700, 1280}) {
        QElapsedTimer timer;
        timer.start();
        screen.resize(width, 800);
        QCoreApplication::processEvents();
        screen.repaint();
        ok = report(QStringLiteral("resize across 900 px to %1 px").arg(width), double(timer.nsecsElapsed()) / 1e6, 150.0,
                    QStringLiteral("ms"))
             && ok;
    }

    // One entry with a megabyte of metadata, as the detail sheet shows it.
    QJsonObject metadata;
    for (int i = 0; i < 20000; ++i) {
        metadata.insert(QStringLiteral("key-%1").arg(i, 5, 10, QLatin1Char('0')), QString(40, QLatin1Char('x')));
    }
    const AuditLogEntry heavy = AuditLogEntry::fromJson(
        test::AuditLogModule::entry(QStringLiteral("heavy"), QStringLiteral("report.export_started"), QStringLiteral("Report"),
                                    now, app.admin().id, metadata));
    QElapsedTimer opening;
    opening.start();
    AuditDetailSheet sheet(heavy);
    sheet.resize(1280, 680);
    sheet.show();
    QCoreApplication::processEvents();
    sheet.repaint();
    const double openMs = double(opening.nsecsElapsed()) / 1e6;
    out() << QStringLiteral("metadata shown: %1 characters\n").arg(sheet.metadataView()->document()->characterCount());
    ok = report(QStringLiteral("detail sheet with 1 MB of metadata"), openMs, 150.0, QStringLiteral("ms")) && ok;
    QScrollBar *metadataBar = sheet.metadataView()->verticalScrollBar();
    std::vector<double> metadataFrames;
    for (int step = 0; step < 200; ++step) {
        QElapsedTimer timer;
        timer.start();
        metadataBar->setValue(metadataBar->minimum() + (metadataBar->maximum() - metadataBar->minimum()) * step / 200);
        sheet.repaint();
        metadataFrames.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    ok = report(QStringLiteral("metadata scroll frame p95"), percentile(metadataFrames, 0.95), 16.0, QStringLiteral("ms")) && ok;
    return ok ? 0 : 1;
}
