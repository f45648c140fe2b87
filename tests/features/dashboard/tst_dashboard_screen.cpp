// The student's Home tab through the real screen: greeting, card and row limits, links, the
// locked cover's dialog, the placeholder for other account types, and failures.

#include "core/widgets/buttons/app_button.h"
#include "core/widgets/buttons/app_quiet_link.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/pages/page_header.h"
#include "core/widgets/feedback/state_views.h"
#include "features/dashboard/presentation/dashboard_parts.h"
#include "features/dashboard/presentation/dashboard_screen.h"
#include "features/enrollments/enrollment_test_fixture.h"
#include "features/shell/application/shell_tab_providers.h"
#include "support/await.h"

#include "core/widgets/base/kit_label.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTest>
#include <QToolButton>

using namespace vardek;
using namespace vardek::dashboard;
using test::EnrollmentFixture;
using test::EnrollmentsModule;

namespace {

// Shows a real DashboardScreen in a window and reads the result back from its widgets, the router
// and the container. Each test prepares an EnrollmentFixture (clock, answers of the fake service,
// signed-in user) and then builds Home on the fixture's container, so the screen meets its data
// already in place. Answers arrive asynchronously, so the first check after building Home polls
// with a QTRY macro and later ones may read once. Home is declared after the fixture and so
// destroyed before it, which keeps the container alive for as long as the screen uses it.
struct Home {
    QWidget window;
    DashboardScreen *screen;

    explicit Home(EnrollmentFixture &f, QSize size = QSize(1200, 1400))
    {
        window.resize(size);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new DashboardScreen(f.container());
        // The layout gives the screen to the window as a child, so the window deletes it and the
        // raw pointer is valid as long as Home is.
        layout->addWidget(screen);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // The list is empty while there is no collection, as when the enrolments are loading, failed
    // or none, so callers can poll its size. The cast relies on the collection holding only
    // LearningCoverCard widgets.
    QList<LearningCoverCard *> covers() const
    {
        QList<LearningCoverCard *> out;
        if (auto *collection = screen->learningCollection()) {
            for (QWidget *card : collection->cards()) {
                out << static_cast<LearningCoverCard *>(card);
            }
        }
        return out;
    }
    // Looks below every top-level widget, so it does not matter which window the dialog belongs
    // to. The first frame found wins; without one the title is empty, which lets a caller poll
    // until the dialog opens.
    QString dialogTitle() const
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            for (auto *frame : top->findChildren<AppDialogFrame *>()) {
                return styledTextOf(frame->titleLabel());
            }
        }
        return {};
    }
};

// Assignment i is due i - 1 days after `now`, less one minute. With now at 17:00 on 5 March, the
// first was due at 16:59 that day and the second is due at 16:59 on 6 March. The course ids match
// the fixture's three-digit ids for counts up to 9.
QJsonArray upcoming(int count, const QDateTime &now)
{
    QJsonArray list;
    for (int i = 1; i <= count; ++i) {
        list.append(EnrollmentsModule::upcomingAssignment("course-00" + QString::number(i), "lesson-" + QString::number(i),
                                                          "Assignment " + QString::number(i), now.addDays(i - 1).addSecs(-60)));
    }
    return list;
}

// The hour is chosen in local time and then converted to UTC for the clock, so the greeting cases
// hold in whatever time zone the test runs.
QDateTime localAt(QTime time)
{
    return QDateTime(QDate(2026, 3, 5), time, Qt::LocalTime).toUTC();
}

} // namespace

class DashboardScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void greetsAndShowsAtMostSixCoversAndFiveAssignments()
    {
        EnrollmentFixture f;
        f.clock.setNow(localAt(QTime(17, 0)));
        // Nine enrolments and seven assignments both exceed what the tab shows, so the limits of
        // six and five really cut something off.
        f.seedStudent(9);
        f.app.enrollments().setUpcomingAssignments(f.app.student().id, upcoming(7, f.clock.nowUtc()));
        f.signIn(f.app.student());
        Home home(f);
        QTRY_COMPARE(home.covers().size(), 6);
        QCOMPARE(home.screen->welcome()->title(), "Good evening, Amara");
        // The fake counts active enrolments between 1 and 99 %: all nine.
        QCOMPARE(home.screen->welcome()->subtitle(), "You have 9 courses in progress.");
        // The first and last cover together show that the cut keeps the start of the list, in its
        // order.
        QCOMPARE(home.covers().first()->enrollment().courseId, "course-001");
        QCOMPARE(home.covers().last()->enrollment().courseId, "course-006");

        const auto tiles = home.screen->upcomingTiles();
        QCOMPARE(tiles.size(), 5);
        for (int i = 0; i < tiles.size(); ++i) {
            // Dividers stand between tiles: indexes 0 to 3 have one, the last shown tile has none,
            // although two more assignments exist.
            QCOMPARE(static_cast<UpcomingAssignmentTile *>(tiles.at(i))->hasDivider(), i < 4);
        }
        // Due one minute ago: overdue; the next one is due tomorrow.
        QCOMPARE(styledTextOf(static_cast<UpcomingAssignmentTile *>(tiles.at(0))->dueLabel()), "Overdue");
        // Only the start of the label is compared, so the text after the date is left open.
        QVERIFY(styledTextOf(static_cast<UpcomingAssignmentTile *>(tiles.at(1))->dueLabel()).startsWith("Due 6 Mar"));

        // Tile index 2 is the third assignment, hence course-003 and lesson-3 in the route.
        QTest::mouseClick(static_cast<UpcomingAssignmentTile *>(tiles.at(2))->pressable(), Qt::LeftButton);
        QCOMPARE(f.location(), "/courses/course-003/lessons/lesson-3");

        QTest::mouseClick(home.screen->viewAllLink(), Qt::LeftButton);
        // "View all" is checked through the shell's tab provider, because it selects another tab
        // instead of opening a location.
        QCOMPARE(f.container().read(shell::studentShellTabProvider), shell::StudentTab::learning);

        QTest::mouseClick(qobject_cast<QToolButton *>(home.screen->searchAction()), Qt::LeftButton);
        QCOMPARE(f.location(), "/search");
    }

    void coversOpenTheirCourseOrExplainTheLock()
    {
        EnrollmentFixture f;
        // Only number 2 is expired, so the locked cover at index 1 stands between two active ones.
        f.seedStudent(3, [](int n) { return n == 2 ? QStringLiteral("EXPIRED") : QStringLiteral("ACTIVE"); });
        f.signIn(f.app.student());
        Home home(f);
        QTRY_COMPARE(home.covers().size(), 3);
        QCOMPARE(styledTextOf(home.covers().at(1)->statusLabel()), "Expired");
        QVERIFY(home.covers().at(1)->graphicsEffect());

        QTest::mouseClick(home.covers().at(0), Qt::LeftButton);
        QCOMPARE(f.location(), "/courses/course-001");
        // Back to the start, so that the last check can tell that the locked cover opened no route
        // of its own.
        f.router->go("/home");
        QTest::mouseClick(home.covers().at(1), Qt::LeftButton);
        QTRY_COMPARE(home.dialogTitle(), "Course unavailable");
        QCOMPARE(f.location(), "/home");
    }

    // These rows sit on both sides of noon and on the last afternoon minute; the 17:00 edge is
    // covered by the first test, whose clock stands there.
    void greetingFollowsTheHour_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("title");
        QTest::newRow("11:59") << QTime(11, 59) << "Good morning, Amara";
        QTest::newRow("12:00") << QTime(12, 0) << "Good afternoon, Amara";
        QTest::newRow("16:59") << QTime(16, 59) << "Good afternoon, Amara";
    }
    void greetingFollowsTheHour()
    {
        QFETCH(QTime, time);
        QFETCH(QString, title);
        EnrollmentFixture f;
        f.clock.setNow(localAt(time));
        f.signIn(f.app.student());
        Home home(f);
        QTRY_COMPARE(home.screen->welcome()->title(), title);
        // No enrolments: the empty state leads to Explore; no assignments: no Upcoming block.
        QTRY_VERIFY(qobject_cast<EmptyStateView *>(home.screen->learningBlock()));
        // Read once, after the wait for the empty state.
        QVERIFY(!home.screen->upcomingBlock());
        QCOMPARE(home.screen->welcome()->subtitle(), QString::fromUtf8("Pick up a course when you\u2019re ready."));
    }

    // The account is the ordinary student and only the answer's role says ADMINISTRATOR, so it is
    // the summary that decides what the screen shows.
    void otherAccountTypesSeeOnlyANotice()
    {
        EnrollmentFixture f;
        f.app.enrollments().setDashboard(f.app.student().id,
                                         QJsonObject{{"role", "ADMINISTRATOR"}, {"totalUsers", 1}, {"totalStudents", 1},
                                                     {"usersByRole", QJsonArray{}}, {"coursesByStatus", QJsonObject{}},
                                                     {"activeEnrollmentCount", 0}, {"expiredEnrollmentCount", 0},
                                                     {"registeredDeviceCount", 0}, {"pendingQuizGradingCount", 0},
                                                     {"pendingAssignmentGradingCount", 0}, {"emailsSentCount", 0},
                                                     {"recentActivity", QJsonArray{}}});
        f.signIn(f.app.student());
        Home home(f);
        QTRY_VERIFY(home.screen->otherRoleNotice()->isVisible());
        QCOMPARE(styledTextOf(home.screen->otherRoleNotice()),
                 "A summary dashboard for this account type isn't available on mobile yet.");
        QVERIFY(!home.screen->welcome()->isVisible());
    }

    void failedSummaryOffersRetry()
    {
        EnrollmentFixture f;
        f.signIn(f.app.student());
        // Must be queued before Home is built, because its screen makes the request. The failure
        // is used up by that request, so the retry gets the normal answer.
        f.app.service.script("GET", "/dashboard", test::FakeProviderService::failure(500, "INTERNAL_ERROR", "Down"));
        Home home(f);
        QTRY_VERIFY(home.screen->body()->shownState() == AsyncViewState::error);
        QTest::mouseClick(home.screen->body()->errorView()->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(home.screen->body()->shownState() == AsyncViewState::data);
    }

    // The summary and the enrolment list are separate requests: with only the second failing, the
    // greeting stays visible and the error takes the place of the covers.
    void failedEnrolmentsFailOnlyTheLearningBlock()
    {
        EnrollmentFixture f;
        f.seedStudent(2);
        f.signIn(f.app.student());
        f.app.service.script("GET", "/enrollments", test::FakeProviderService::failure(500, "INTERNAL_ERROR", "Down"));
        Home home(f);
        QTRY_VERIFY(qobject_cast<ErrorView *>(home.screen->learningBlock()));
        QVERIFY(home.screen->welcome()->isVisible());
        // The retry button belongs to the block's own error view, so it reloads the covers without
        // the error state of the whole body.
        QTest::mouseClick(qobject_cast<ErrorView *>(home.screen->learningBlock())->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(home.covers().size(), 2);
    }
};

QTEST_MAIN(DashboardScreenTest)
#include "tst_dashboard_screen.moc"
