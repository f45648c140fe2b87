// The administrator's overview: counts with thousands separators, the published count in any
// letter case, runs of equal neighbouring activity, and the tab against the fake: the figures match
// the service's data, the board's columns follow the width, figures and duties open their tabs,
// only five runs and four courses show, and a student's summary shows no overview.

#include "core/async/clock_provider.h"
#include "core/router/router.h"
#include "core/router/router_provider.h"
#include "core/widgets/buttons/app_quiet_link.h"
#include "core/widgets/feedback/state_views_async.h"
#include "features/administration/dashboard/domain/overview_rules.h"
#include "features/administration/dashboard/presentation/administrator_dashboard_screen.h"
#include "features/auth/domain/auth_state.h"
#include "features/shell/application/shell_tab_providers.h"
#include "support/audit_categories_module.h"
#include "support/catalog_module.h"
#include "support/enrollments_module.h"
#include "support/manual_clock.h"
#include "support/silent_pressables.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_dashboard;

namespace {

// The minute supplies both the id and the time, so minute 4 gives the id "a4" and 08:04 UTC.
// Entries stay distinguishable as long as a test uses a different minute for each, and the minute
// must stay within 0 to 59 for QTime to be valid.
dashboard::RecentActivityEntry activity(const QString &action, const QString &entityType, int minute)
{
    return {QString("a%1").arg(minute), action, entityType, std::nullopt, std::nullopt,
            QDateTime(QDate(2026, 1, 15), QTime(8, minute), Qt::UTC)};
}

// Clicks at a fixed point near the top left corner, where QTest would otherwise take the centre.
// The widget has to be at least five pixels wide and high for the point to lie inside it.
void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, 4));
}

} // namespace

// Pure rules are tested with literal values. The screen tests seed the fake service first, then
// build the tab with openTab() and poll until the body shows data, because loading finishes only
// while the event loop runs.
class AdminOverviewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ManualClock> clock_;
    // Keeps a raw pointer to the clock through its options, so it is declared after clock_ and is
    // destroyed before it.
    std::unique_ptr<test::TestApp> app_;
    // Borrowed from the service inside app_, so it may be used only between init() and cleanup().
    test::AuditLogModule *audit_ = nullptr;

    // Needs app_, so it can be called only once init() has created it.
    state::Container &container() { return *app_->container; }

    // Only the width varies, since the number of board columns depends on it. The screen is
    // returned while it may still be loading. The caller owns it and drops it at the end of the
    // test function, before cleanup() destroys the container it was built on.
    std::unique_ptr<AdministratorDashboardScreen> openTab(int width)
    {
        auto screen = std::make_unique<AdministratorDashboardScreen>(container());
        screen->resize(width, 900);
        screen->show();
        return screen;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so courses, audit entries and
    // the selected tab do not carry over.
    void init()
    {
        // Audit entries are dated relative to this fixed 09:00, so their order does not depend on
        // when the test runs.
        clock_ = std::make_unique<test::ManualClock>(QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC));
        app_ = std::make_unique<test::TestApp>(test::TestApp::Options{.clock = clock_.get()});
        // The cast makes the override hold a Clock pointer, where the bare get() would pass a
        // pointer to the derived ManualClock.
        container().overrideWithValue(clockProvider, static_cast<Clock *>(clock_.get()));
        audit_ = &app_->service.addModule<test::AuditLogModule>();
        // Six is more than the four course rows the tab shows, so the same data checks both the
        // published total and the row limit.
        app_->service.module<test::CatalogModule>()->addCourses(6);
        // The session has to be stored before authState() is called, so that the administrator is
        // already there when the state is asked for.
        app_->storeSession(app_->admin());
        app_->authState();
    }
    void cleanup()
    {
        // The app goes first because it was given a raw pointer to the clock.
        app_.reset();
        clock_.reset();
    }

    // The rows cover the border at which the first separator appears (999 and 1,000), leading
    // groups of one and two digits, and the sign, which must not count as a digit: -1234 becomes
    // "-1,234" and not "-,123,4".
    void formatsCounts_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("999") << qint64(999) << "999";
        QTest::newRow("1000") << qint64(1000) << "1,000";
        QTest::newRow("1234567") << qint64(1234567) << "1,234,567";
        QTest::newRow("12345678") << qint64(12345678) << "12,345,678";
        QTest::newRow("negative") << qint64(-1234) << "-1,234";
        // The magnitude is one more than the largest qint64, so a formatter that simply negated
        // the value would overflow here.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-9,223,372,036,854,775,808";
    }
    void formatsCounts()
    {
        QFETCH(qint64, value);
        QFETCH(QString, text);
        QCOMPARE(formatCount(value), text);
    }

    void statusCounts()
    {
        const QMap<QString, int> byStatus{{"published", 1234}, {"Draft", 3}};
        // Neither key is stored in upper case, so a match here means letter case is ignored. A
        // status missing from the map counts as zero.
        QCOMPARE(statusCount(byStatus, "PUBLISHED"), 1234);
        QCOMPARE(statusCount(byStatus, "ARCHIVED"), 0);
        // The line names the three statuses in a fixed order even when one is missing, and it
        // formats the counts with separators.
        QCOMPARE(statusLine(byStatus), QString("1,234 published · 3 draft · 0 archived"));
    }

    void clustersNeighboursOnly()
    {
        const QList<ActivityCluster> clusters = clusterActivity({
            activity("course.update", "Course", 1),
            activity("course.update", "Course", 2),
            activity("course.update", "Course", 3),
            activity("auth.login", "User", 4),
            activity("course.update", "Course", 5),
            activity("course.update", "Lesson", 6),
        });
        // The six entries give runs of 3, 1, 1 and 1. The sign-in at minute 4 ends the first run,
        // so the course update at minute 5 starts a new one and does not raise the first count to
        // 4.
        QCOMPARE(clusters.size(), 4);
        QCOMPARE(clusters.at(0).count, 3);
        // A run keeps the time of its first entry.
        QCOMPARE(clusters.at(0).createdAt, QDateTime(QDate(2026, 1, 15), QTime(8, 1), Qt::UTC));
        QCOMPARE(clusters.at(1).count, 1);
        QCOMPARE(clusters.at(2).count, 1);
        // The action is the same as at minute 5, but the entity type differs, and both must match
        // for entries to join a run.
        QCOMPARE(clusters.at(3).entityType, QString("Lesson"));
        QVERIFY(clusterActivity({}).isEmpty());
    }

    void metricItems()
    {
        dashboard::AdministratorDashboard d;
        d.expiredEnrollmentCount = 0;
        d.pendingQuizGradingCount = 2;
        d.pendingAssignmentGradingCount = 1;
        // The namespace is needed because this slot has the same name and would hide the free
        // function inside the class.
        const QList<MetricItem> items = admin_dashboard::metricItems(d);
        QCOMPARE(items.size(), 8);
        QCOMPARE(items.at(3).highlighted, false);
        // The two grading counts share one figure, 2 + 1 = 3, and a figure above zero is
        // highlighted. The item at index 3 stays plain with a count of zero.
        QCOMPARE(items.at(5).value, QString("3"));
        QCOMPARE(items.at(5).highlighted, true);
        QCOMPARE(items.at(5).opens, std::optional<OverviewTab>(OverviewTab::reports));
        QCOMPARE(items.at(7).label, QString("Emails sent"));
        // No value means the figure opens no tab; figuresAndDutiesOpenTheirTabs() clicks the same
        // index on the screen.
        QCOMPARE(items.at(7).opens, std::nullopt);
    }

    // The figures come from the service's own data; the activity shows its runs.
    void showsTheServicesFigures()
    {
        for (int i = 0; i < 3; ++i) {
            audit_->addEntry(test::AuditLogModule::entry(QString("u%1").arg(i), "course.update", "Course", clock_->nowUtc().addSecs(-600)));
        }
        // This entry is at 08:55 and the three updates are at 08:50, which puts it in the first
        // row.
        audit_->addEntry(test::AuditLogModule::entry("login", "auth.login", "User", clock_->nowUtc().addSecs(-300)));
        auto screen = openTab(1280);
        QTRY_COMPARE(screen->body()->shownState(), AsyncViewState::data);
        QCOMPARE(screen->summaryLine()->text(), QString("1 students · 6 published courses"));
        QCOMPARE(screen->boardColumns(), 4);
        QCOMPARE(screen->metricCells().size(), 8);
        QCOMPARE(screen->metricCells().at(4)->findChild<QLabel *>("metric-value")->text(), QString("2"));
        // Newest first: the sign-in, then the three updates as one run.
        QCOMPARE(screen->activityRows().size(), 2);
        QCOMPARE(screen->activityRows().at(0)->findChild<QLabel *>("activity-label")->text(), QString("User signed in"));
        QCOMPARE(screen->activityRows().at(1)->findChild<QLabel *>("activity-count")->text(), QString("×3"));
        // The courses are polled for separately, because their rows may arrive after the body has
        // reached its data state.
        QTRY_COMPARE(screen->courseRows().size(), 4);
    }

    void narrowBoardHasTwoColumns()
    {
        auto screen = openTab(600);
        QTRY_COMPARE(screen->body()->shownState(), AsyncViewState::data);
        QCOMPARE(screen->boardColumns(), 2);
        // The column count is compared without waiting, so the board has to lay itself out again
        // during the resize itself.
        screen->resize(1280, 900);
        QCOMPARE(screen->boardColumns(), 4);
    }

    void figuresAndDutiesOpenTheirTabs()
    {
        auto screen = openTab(1280);
        QTRY_COMPARE(screen->body()->shownState(), AsyncViewState::data);
        // Cells are addressed by position, so reordering the figures in metricItems() also changes
        // what this test clicks.
        click(screen->metricCells().at(6));
        QCOMPARE(container().read(shell::adminShellTabProvider), shell::AdminTab::devices);
        click(screen->dutyRows().at(1));
        QCOMPARE(container().read(shell::adminShellTabProvider), shell::AdminTab::reports);
        // "Emails sent" does not react.
        state::setState(container(), shell::adminShellTabProvider, shell::AdminTab::overview);
        click(screen->metricCells().at(7));
        QCOMPARE(container().read(shell::adminShellTabProvider), shell::AdminTab::overview);
    }

    void theLinksOpenWhatTheyName()
    {
        auto page = [](const RouteMatch &) { return new QWidget; };
        // Both routes build an empty page, since only the resulting path is checked. The audit
        // path has to be registered for the second link to have somewhere to go.
        auto router = std::make_shared<Router>(
            QList<RouteDefinition>{{.path = "/home", .build = page}, {.path = "/admin/audit", .build = page}}, "/home",
            [](const RouteLocation &) { return std::optional<QString>(); });
        router->start();
        // The override is set before the tab is built, so its links find this router.
        container().overrideWithValue(routerProvider, router);
        auto screen = openTab(1280);
        QTRY_COMPARE(screen->body()->shownState(), AsyncViewState::data);
        // Nothing on the page listens to a pressable that takes no taps.
        const QList<AppPressable *> silent = test::silentPressables(screen.get());
        QVERIFY2(silent.isEmpty(), qPrintable(test::describe(silent)));

        auto *viewCourses = screen->findChild<AppQuietLink *>("overview-view-courses");
        QVERIFY(viewCourses && viewCourses->isActive());
        click(viewCourses);
        // This link only switches the shell's tab through the provider, while "overview-view-all"
        // below leaves the tab and changes the router's location.
        QCOMPARE(container().read(shell::adminShellTabProvider), shell::AdminTab::courses);
        auto *viewAll = screen->findChild<AppQuietLink *>("overview-view-all");
        QVERIFY(viewAll && viewAll->isActive());
        click(viewAll);
        QCOMPARE(router->currentLocation().path, QString("/admin/audit"));
    }

    void atMostFiveRuns()
    {
        for (int i = 0; i < 7; ++i) {
            // Alternating actions keep neighbours from merging, so seven entries make seven runs,
            // from 08:50 for the first to 08:56 for the last. The five rows are therefore the
            // result of the limit and not of clustering.
            audit_->addEntry(test::AuditLogModule::entry(QString("e%1").arg(i), i % 2 ? "auth.login" : "course.update", "X",
                                                         clock_->nowUtc().addSecs(-60 * (10 - i))));
        }
        auto screen = openTab(1280);
        QTRY_COMPARE(screen->body()->shownState(), AsyncViewState::data);
        QCOMPARE(screen->activityRows().size(), 5);
    }

    void studentSummaryIsUnavailable()
    {
        // The signed-in user is still the administrator; only the summary served for that id has
        // the student's shape. It has to be set before the tab opens and reads it.
        app_->enrollments().setDashboard(app_->admin().id, QJsonObject{{"role", "STUDENT"},
                                                                       {"enrolledCourseCount", 0},
                                                                       {"coursesInProgress", 0},
                                                                       {"coursesCompleted", 0},
                                                                       {"unreadNotificationCount", 0},
                                                                       {"upcomingAssignments", QJsonArray{}}});
        auto screen = openTab(1280);
        // A summary of the wrong role counts as loaded data and not as an error, so the label
        // appears inside the data view.
        QTRY_COMPARE(screen->body()->shownState(), AsyncViewState::data);
        QVERIFY(screen->unavailableLabel()->isVisible());
    }
};

QTEST_MAIN(AdminOverviewTest)
#include "tst_admin_overview.moc"
