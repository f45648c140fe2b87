// My learning: what each enrolment card reads, where its clicks lead, the lock explanation, the
// empty state and the failed first load, through the real screen against the fake service.

#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/lists/paginated_list_view.h"
#include "core/widgets/feedback/state_views.h"
#include "features/enrollments/enrollment_test_fixture.h"
#include "features/enrollments/presentation/enrollment_card_delegate.h"
#include "features/enrollments/presentation/enrollment_card_rules.h"
#include "features/enrollments/presentation/my_courses_screen.h"
#include "features/shell/application/shell_tab_providers.h"
#include "support/await.h"

#include "core/widgets/base/kit_label.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QListView>
#include <QTest>

using namespace vardek;
using namespace vardek::enrollments;
using test::EnrollmentFixture;
using test::EnrollmentsModule;
using test::EnrollmentSeed;

// Checks the enrolment cards at two levels. The table rows turn one enrolment into card content
// and compare it field by field, with no window. The other tests seed the fixture's service, sign
// in, build the real screen in a window and click at points computed by the same layout function.
// They then look at the router's location, a dialog title, the selected tab or the request count.
// Seeding has to come before the screen is built, because the screen's first load reads whatever
// the service holds then. The metatype declarations let the two enums be test columns.
Q_DECLARE_METATYPE(vardek::PillTone)
Q_DECLARE_METATYPE(vardek::AppButtonVariant)

namespace {

// Holds the window and the screen under test. The layout makes the screen a child of the window,
// so it dies with this object. Declare it after the fixture: locals are destroyed in reverse
// order, and the screen must go before the container it was given.
struct Screen {
    QWidget window;
    MyCoursesScreen *screen;

    Screen(EnrollmentFixture &f, QSize size = QSize(1100, 900))
    {
        window.resize(size);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new MyCoursesScreen(f.container());
        layout->addWidget(screen);
        window.show();
        // The clicks need real item rectangles, which exist once the window is shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    QWidget *viewport() const { return screen->list()->listView()->viewport(); }
    // Recomputes the layout for a row from its model item and its rectangle in the list. The
    // resulting button and title rectangles are used directly as viewport coordinates by click().
    // The row must already be loaded, so tests wait for the row count first.
    EnrollmentCardLayout card(int row) const
    {
        return layOutEnrollmentCard(enrollmentCardContent(screen->model().item(row)), screen->list()->itemRect(row));
    }
    void click(QPoint at) { QTest::mouseClick(viewport(), Qt::LeftButton, {}, at); }
    // Gives the title of the first dialog frame found, looking inside the test window and then
    // through the application's other top-level widgets. With no dialog it returns a null string,
    // which lets QTRY_COMPARE keep polling until the dialog appears.
    QString dialogTitle() const
    {
        const auto frames = window.window()->findChildren<AppDialogFrame *>();
        for (auto *frame : frames) {
            return styledTextOf(frame->titleLabel());
        }
        for (QWidget *top : QApplication::topLevelWidgets()) {
            for (auto *frame : top->findChildren<AppDialogFrame *>()) {
                return styledTextOf(frame->titleLabel());
            }
        }
        return {};
    }
};

// Builds the JSON list the service would answer with, from rows of course id, status, progress and
// chat group. An empty group becomes nullopt, which stands for a course without a chat.
QJsonArray enrolments(const QString &userId, const QList<std::tuple<QString, QString, int, QString>> &rows)
{
    QJsonArray list;
    for (const auto &[courseId, status, progress, group] : rows) {
        // The expiry is fixed at noon UTC, so it stays on 30 June in zones from UTC-12 to just
        // short of UTC+12 and the expected label holds there.
        list.append(EnrollmentsModule::record(EnrollmentSeed{
            .userId = userId,
            .courseId = courseId,
            .status = status,
            .progressPercent = progress,
            .expiresAt = QDateTime(QDate(2026, 6, 30), QTime(12, 0), Qt::UTC),
            .courseTitle = "Title of " + courseId,
            .murvexGroupId = group.isEmpty() ? std::nullopt : std::optional<QString>(group),
        }));
    }
    return list;
}

} // namespace

class MyCoursesScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cardContent_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("progress");
        QTest::addColumn<QString>("pill"); // empty: none
        QTest::addColumn<PillTone>("tone");
        QTest::addColumn<QString>("cta");
        QTest::addColumn<AppButtonVariant>("variant");
        QTest::addColumn<int>("shownProgress"); // -1: no progress row
        QTest::addColumn<QString>("secondary");
        QTest::addColumn<bool>("muted");

        const QString expiry = "Expires 30 Jun 2026";
        // Completion comes from either the progress or the status: 100 and 140 percent count while
        // still ACTIVE, and COMPLETED counts at 20 percent. All three drop the progress row and
        // mute the title.
        QTest::newRow("active at 100") << "ACTIVE" << 100 << "Completed" << PillTone::success << "Review"
                                       << AppButtonVariant::secondary << -1 << expiry << true;
        QTest::newRow("active above 100") << "ACTIVE" << 140 << "Completed" << PillTone::success << "Review"
                                          << AppButtonVariant::secondary << -1 << expiry << true;
        QTest::newRow("completed at 20") << "COMPLETED" << 20 << "Completed" << PillTone::success << "Review"
                                         << AppButtonVariant::secondary << -1 << expiry << true;
        QTest::newRow("active at 37") << "ACTIVE" << 37 << "" << PillTone::neutral << "Continue"
                                      << AppButtonVariant::primary << 37 << expiry << false;
        // Zero and negative progress both mean not started, so the button says Start and no
        // progress row is shown, whereas 37 gives Continue with a row.
        QTest::newRow("active at 0") << "ACTIVE" << 0 << "" << PillTone::neutral << "Start" << AppButtonVariant::primary
                                     << -1 << expiry << false;
        QTest::newRow("active below 0") << "ACTIVE" << -3 << "" << PillTone::neutral << "Start"
                                        << AppButtonVariant::primary << -1 << expiry << false;
        // A locked card replaces the expiry line with its reason and hides the progress, although
        // 50 percent is recorded.
        QTest::newRow("expired") << "EXPIRED" << 50 << "Expired" << PillTone::critical << "Details"
                                 << AppButtonVariant::secondary << -1
                                 << "Access ended. Ask an administrator to renew it." << false;
        QTest::newRow("cancelled") << "CANCELLED" << 50 << "Cancelled" << PillTone::neutral << "Details"
                                   << AppButtonVariant::secondary << -1 << "This enrollment was cancelled." << false;
    }
    void cardContent()
    {
        QFETCH(QString, status);
        QFETCH(int, progress);
        QFETCH(QString, pill);
        QFETCH(PillTone, tone);
        QFETCH(QString, cta);
        QFETCH(AppButtonVariant, variant);
        QFETCH(int, shownProgress);
        QFETCH(QString, secondary);
        QFETCH(bool, muted);
        // The row goes through JSON and back, so the decoding of status and progress is covered
        // along with the card rules.
        const auto e = Enrollment::fromJson(enrolments("u", {{"course-001", status, progress, ""}}).first().toObject());
        const EnrollmentCardContent c = enrollmentCardContent(e);
        QCOMPARE(c.pill ? c.pill->label : QString(), pill);
        // Rows without a pill still fill the tone column, because each column needs a value. That
        // value is not compared.
        if (c.pill) {
            QCOMPARE(c.pill->tone, tone);
        }
        QCOMPARE(c.ctaLabel, cta);
        QCOMPARE(c.ctaVariant, variant);
        // A missing progress is read as -1, the table's mark for no progress row. This keeps it
        // apart from a row that shows 0.
        QCOMPARE(c.progress.value_or(-1), shownProgress);
        // One column serves two fields: the reason when the card is locked, the expiry text
        // otherwise.
        QCOMPARE(c.state == LearningState::locked ? c.lockedReason : c.expiry, secondary);
        QCOMPARE(c.mutedTitle, muted);
        QCOMPARE(c.opacity, c.state == LearningState::locked ? 0.55 : 1.0);
    }

    void cardBodyFollowsItsWidth()
    {
        const auto e = Enrollment::fromJson(enrolments("u", {{"course-001", "ACTIVE", 10, "g"}}).first().toObject());
        const EnrollmentCardContent c = enrollmentCardContent(e);
        // The switch lies exactly at 600 px. At 599 the cover spans the full width above the text,
        // and at 600 it shrinks to a 120 by 68 thumbnail. The height of the given rectangle is 0
        // because the cover size does not depend on it.
        QCOMPARE(layOutEnrollmentCard(c, QRect(0, 0, 599, 0)).cover.size(), QSize(599, 168));
        QCOMPARE(layOutEnrollmentCard(c, QRect(0, 0, 600, 0)).cover.size(), QSize(120, 68));
    }

    void cardsOpenTheirCourseChatOrExplanation()
    {
        EnrollmentFixture f;
        const QString me = f.app.student().id;
        // The four rows cover an open course with a chat, a locked one with a chat, an open one
        // without and a locked one without. Their order matters, since the clicks below address
        // cards by row number.
        f.app.enrollments().setEnrollments(me, enrolments(me, {
                                                               {"course-001", "ACTIVE", 37, "group-1"},
                                                               {"course-002", "EXPIRED", 80, "group-2"},
                                                               {"course-003", "ACTIVE", 0, ""},
                                                               {"course-004", "CANCELLED", 0, ""},
                                                           }));
        f.signIn(f.app.student());
        Screen s(f);
        QTRY_COMPARE(s.screen->model().rowCount(), 4);
        QCOMPARE(s.screen->model().item(0).course.title, "Title of course-001");
        QVERIFY(!s.screen->list()->isShowingEmptyState());

        // The button and the title both open the course. Different cards are used so that the
        // location has to change with each click.
        s.click(s.card(0).cta.center());
        QCOMPARE(f.location(), "/courses/course-001");
        s.click(s.card(2).title.center());
        QCOMPARE(f.location(), "/courses/course-003");
        s.click(s.card(0).chat.center());
        QCOMPARE(f.location(), "/courses/course-001/chat");
        // Only a course with a chat has the button; a locked card keeps it.
        QVERIFY(s.card(1).chat.isValid());
        QVERIFY(!s.card(2).chat.isValid());
        s.click(s.card(1).chat.center());
        QCOMPARE(f.location(), "/courses/course-002/chat");

        // A locked card explains itself instead of opening the course.
        f.router->go("/home");
        // Starting from /home makes the later location check meaningful: had the click opened the
        // course, the location would have changed.
        s.click(s.card(1).title.center());
        QTRY_COMPARE(s.dialogTitle(), "Enrollment expired");
        QCOMPARE(f.location(), "/home");
    }

    void cancelledCardExplainsItsCancellation()
    {
        EnrollmentFixture f;
        const QString me = f.app.student().id;
        f.app.enrollments().setEnrollments(me, enrolments(me, {{"course-004", "CANCELLED", 0, ""}}));
        f.signIn(f.app.student());
        Screen s(f, QSize(500, 900));
        QTRY_COMPARE(s.screen->model().rowCount(), 1);
        // 500 px wide: the stacked body.
        QCOMPARE(s.card(0).cover.width(), s.screen->list()->itemRect(0).width());
        // On a locked card the button leads to the explanation just as the title does, and the
        // location stays at /home.
        s.click(s.card(0).cta.center());
        QTRY_COMPARE(s.dialogTitle(), "Enrollment cancelled");
        QCOMPARE(f.location(), "/home");
    }

    void withoutEnrolmentsOffersTheCatalog()
    {
        EnrollmentFixture f;
        f.signIn(f.app.student());
        Screen s(f);
        QTRY_VERIFY(s.screen->body()->shownState() == AsyncViewState::data);
        QVERIFY(s.screen->list()->isShowingEmptyState());
        QCOMPARE(s.screen->list()->emptyView()->title(), "Your learning starts here");
        // The button switches the shell's tab, so the result is read from the tab provider and not
        // from the router.
        QTest::mouseClick(s.screen->exploreButton(), Qt::LeftButton);
        QCOMPARE(f.container().read(shell::studentShellTabProvider), shell::StudentTab::explore);
    }

    void failedFirstLoadOffersRetry()
    {
        EnrollmentFixture f;
        f.seedStudent(3);
        f.signIn(f.app.student());
        // Scripted after sign-in and just before the screen is built, so the failure meets the
        // screen's first load. The retry is then answered from the three seeded enrolments.
        f.app.service.script("GET", "/enrollments", test::FakeProviderService::failure(500, "INTERNAL_ERROR", "Down"));
        Screen s(f);
        QTRY_VERIFY(s.screen->body()->shownState() == AsyncViewState::error);
        QTest::mouseClick(s.screen->body()->errorView()->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(s.screen->body()->shownState() == AsyncViewState::data);
        QCOMPARE(s.screen->model().rowCount(), 3);
    }

    void scrollingToTheEndReadsTheNextPage()
    {
        EnrollmentFixture f;
        f.seedStudent(25);
        f.signIn(f.app.student());
        Screen s(f, QSize(1100, 700));
        // The first page holds 20 of the 25 enrolments. Moving the scroll bar to its end brings
        // the remaining five with one more request, making two in all.
        QTRY_COMPARE(s.screen->model().rowCount(), 20);
        auto *bar = s.screen->list()->listView()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTRY_COMPARE(s.screen->model().rowCount(), 25);
        QCOMPARE(f.enrollmentRequests(), 2);
    }
};

// The screen is made of widgets, so the test needs the QApplication that this macro creates.
QTEST_MAIN(MyCoursesScreenTest)
#include "tst_my_courses_screen.moc"
