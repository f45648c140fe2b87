// The course roster and the enrol-user dialog against the fake on a manual clock: status segments
// and their toggling, the footer text, enrolling a picked user with an expiry, cancelling an
// active enrolment, overlapping user searches where only the latest text fills the list, and the
// picked user surviving a search that no longer lists it.

#include "core/async/clock_provider.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/lists/pick_list.h"
#include "core/widgets/fields/filter_chip.h"
#include "features/administration/enrollments/presentation/course_enrollments_screen.h"
#include "features/administration/enrollments/presentation/enroll_user_dialog.h"
#include "features/administration/people_fixture.h"
#include "support/await.h"
#include "support/enrollments_module.h"
#include "support/open_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_enrollments;
using namespace std::chrono_literals;

// Runs the roster screen and the enrol-user dialog as real widgets over a container whose requests
// go to a fake service. The tests click controls or call the widgets' methods, then poll until the
// loaded rows appear. They check the requests recorded by the fake as well as what is shown.
// Delayed answers and the typing pause both depend on the manual clock, so they move only when a
// test advances it. Each test starts from the same four seeded enrolments, on which the expected
// row counts rest.
class RosterScreenTest : public QObject {
    Q_OBJECT

    test::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC)};
    // Built with a pointer to clock_, so it is declared after it and is destroyed before it.
    std::unique_ptr<test::PeopleFixture> f_;

    // Adds four users, R0 to R3, all in course-1. Only the last is expired, and progress runs from
    // 0 to 30. The tests rely on these numbers: four rows in all, one of them expired.
    void seed()
    {
        auto &store = f_->app->enrollments();
        for (int i = 0; i < 4; ++i) {
            const QString id = f_->service()
                                   .addUser(test::FakeUser{.email = QString("r%1@x.io").arg(i), .firstName = QString("R%1").arg(i),
                                                           .lastName = "Roe", .roles = {"Student"}})
                                   .id;
            QJsonObject record = test::EnrollmentsModule::record(
                {.id = QString("e%1").arg(i), .userId = id, .courseId = "course-1", .status = i == 3 ? "EXPIRED" : "ACTIVE",
                 .progressPercent = i * 10});
            store.addEnrollment(id, record);
        }
    }

private Q_SLOTS:
    void init()
    {
        // The fixture must exist before seed(), which writes into its service and its enrolment
        // store.
        f_ = std::make_unique<test::PeopleFixture>(test::PeopleFixture::Options{.clock = &clock_, .platform = true});
        seed();
    }
    void cleanup()
    {
        // Screens and dialogs are local to the tests, so they are gone before the container they
        // use is destroyed here.
        f_.reset();
    }

    void footers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("progress");
        QTest::addColumn<bool>("expires");
        QTest::addColumn<QString>("footer");
        // An active enrolment at zero progress gets words in place of a percentage.
        QTest::newRow("active, not started") << int(EnrollmentStatus::active) << 0 << false << "No expiry · Not started";
        QTest::newRow("active, 40 %") << int(EnrollmentStatus::active) << 40 << true << "Expires 30 Jun 2026 · 40% complete";
        // A completed enrolment shows its expiry alone, without "100% complete".
        QTest::newRow("completed") << int(EnrollmentStatus::completed) << 100 << false << "No expiry";
        QTest::newRow("expired, none") << int(EnrollmentStatus::expired) << 0 << true << "Expires 30 Jun 2026";
    }

    void footers()
    {
        QFETCH(int, status);
        QFETCH(int, progress);
        QFETCH(bool, expires);
        QFETCH(QString, footer);
        // The status travels through the data table as a number and is cast back here.
        const AdminEnrollment enrollment{.status = EnrollmentStatus(status),
                                         .progressPercent = progress,
                                         .expiresAt = expires ? std::optional<QDateTime>(endOfDay(QDate(2026, 6, 30)))
                                                              : std::nullopt};
        QCOMPARE(rosterFooter(enrollment), footer);
    }

    void segmentsFilterAndToggle()
    {
        CourseEnrollmentsScreen screen(f_->container(), "course-1", "Anatomy", false);
        screen.resize(1000, 700);
        screen.show();
        // The rows arrive after the screen is shown, so the count is polled. Clicking earlier
        // would mix the first load with the filtered one.
        QTRY_COMPARE(screen.rows().size(), 4);
        auto *expired = screen.findChild<AppChoiceChip *>("roster-status-Expired");
        QTest::mouseClick(expired, Qt::LeftButton);
        QTRY_COMPARE(screen.rows().size(), 1);
        QVERIFY(expired->isSelected());
        // A second click on the chosen segment clears the filter, so all four rows return and
        // "All" is marked.
        QTest::mouseClick(expired, Qt::LeftButton);
        QTRY_COMPARE(screen.rows().size(), 4);
        QVERIFY(screen.findChild<AppChoiceChip *>("roster-status-All")->isSelected());
    }

    void enrolAPickedUserWithAnExpiryAndCancel()
    {
        CourseEnrollmentsScreen screen(f_->container(), "course-1", "Anatomy", true);
        screen.resize(1000, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_COMPARE(screen.rows().size(), 4);
        // Opens the dialog and returns a task that ends after it closes, so it is awaited only
        // after "Enroll" has been clicked.
        auto task = screen.enroll();
        auto *route = test::openDialogRouteIn(screen.window());
        QVERIFY(route);
        auto *dialog = route->findChild<EnrollUserDialog *>();
        // The dialog loads its first users by itself; the search for the student below needs them
        // to be there.
        QTRY_VERIFY(!dialog->found().isEmpty());
        // Nobody is picked yet, so there is no one to enrol and the button must be off.
        QVERIFY(!test::buttonLabelled(route, "Enroll")->isEnabled());
        const auto student = std::find_if(dialog->found().begin(), dialog->found().end(),
                                          [&](const auto &u) { return u.id == f_->app->student().id; });
        dialog->pick(*student);
        dialog->setExpiry(endOfDay(QDate(2026, 6, 30)));
        test::buttonLabelled(route, "Enroll")->click();
        test::await(std::move(task));
        // This program does not set a time zone, so the expected text is computed with the same
        // function and not written out as a fixed UTC time.
        QCOMPARE(f_->service().last("POST", "/enrollments")->jsonObject().value("expiresAt").toString(),
                 expiryWireText(endOfDay(QDate(2026, 6, 30))));
        // The screen reloads after enrolling: the four seeded rows and the new one.
        QTRY_COMPARE(screen.rows().size(), 5);

        const AdminEnrollment active = screen.rows().last();
        auto cancel = screen.cancel(screen.rows().first());
        // The enrol dialog has closed by now, so the route has to be looked up again to find the
        // confirmation.
        route = test::openDialogRouteIn(screen.window());
        test::buttonLabelled(route, "Cancel enrollment")->click();
        test::await(std::move(cancel));
        // Exactly one request: confirming must not send the cancellation twice.
        QCOMPARE(f_->service().count("POST", "/enrollments/:id/cancel"), 1);
        Q_UNUSED(active);
    }

    void onlyTheLatestSearchFillsTheList()
    {
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        EnrollUserDialog dialog(f_->container(), &window);
        // Waits for the dialog's own first load, so that there is a user to pick and no earlier
        // request mixes with the two searches.
        QTRY_VERIFY(!dialog.isLoading());
        dialog.pick(dialog.found().first());
        const QString picked = dialog.picked()->id;
        // "r" answers late, "r2" at once: the late answer must not replace the list.
        f_->people.setAnswerDelay([](const test::RecordedRequest &r) {
            return r.queryValue("search") == "r" ? 500ms : 0ms;
        });
        auto slow = dialog.search(QString("r"));
        // Started while the first is still waiting, so two searches are open and their answers
        // come back in the reverse order.
        auto fast = dialog.search(QString("r2"));
        test::await(std::move(fast));
        QCOMPARE(dialog.found().size(), 1);
        // Releases the answer for "r", which matches more users than "r2". A list of more than one
        // afterwards would mean it had replaced the newer result.
        clock_.advance(600ms);
        test::await(std::move(slow));
        QCOMPARE(dialog.found().size(), 1);
        QCOMPARE(dialog.found().first().email, QString("r2@x.io"));
        // The pick survives a search that no longer lists it.
        QCOMPARE(dialog.picked()->id, picked);
        // The result is built from the picked user, not from the rows shown, so a search made
        // after picking cannot change who is enrolled.
        QCOMPARE(dialog.result()->userId, picked);
    }

    void typingSearchesOnceAfterThePause()
    {
        QWidget window;
        window.resize(900, 700);
        window.show();
        EnrollUserDialog dialog(f_->container(), &window);
        QTRY_VERIFY(!dialog.isLoading());
        // The dialog's first load is already counted, so the test compares against this number and
        // not against zero.
        const int before = f_->service().count("GET", "/users");
        auto *edit = dialog.findChild<QLineEdit *>();
        edit->setText("r");
        // After 300 ms the pause is not over yet, so no search for "r" may have gone out when the
        // text changes.
        clock_.advance(300ms);
        edit->setText("r1");
        // 400 ms after the last change the pause is over, and one request must follow, carrying
        // "r1".
        clock_.advance(400ms);
        QTRY_COMPARE(f_->service().count("GET", "/users"), before + 1);
        QCOMPARE(f_->service().last("GET", "/users")->queryValue("search"), QString("r1"));
    }
    void usersAreSingleChoiceRows()
    {
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        EnrollUserDialog dialog(f_->container(), &window);
        dialog.show();
        QTRY_VERIFY(!dialog.isLoading());
        // The taps below use the first two rows, so at least two users must be shown.
        QTRY_VERIFY(dialog.shownUsers().size() >= 2);
        const QList<AppPickListTile *> tiles = dialog.results()->child()->findChildren<AppPickListTile *>();
        QCOMPARE(tiles.size(), dialog.found().size());
        for (AppPickListTile *tile : tiles) {
            QVERIFY(!tile->isMultiple());
            QVERIFY(!tile->isSelected());
        }
        QCOMPARE(tiles.first()->subtitle(), dialog.found().first().email);
        // Dividers stand between rows, so each list ends without one.
        QVERIFY(tiles.first()->showsDivider());
        QVERIFY(!tiles.last()->showsDivider());
        // A tap picks the row and unmarks the one picked before; a tap on the picked row keeps it.
        QTest::mouseClick(tiles.at(0)->pressable(), Qt::LeftButton, {}, QPoint(30, 10));
        QTRY_VERIFY(tiles.at(0)->isSelected());
        QTest::mouseClick(tiles.at(1)->pressable(), Qt::LeftButton, {}, QPoint(30, 10));
        QTRY_VERIFY(tiles.at(1)->isSelected());
        QVERIFY(!tiles.at(0)->isSelected());
        // Single choice works like a radio button here: a tap on the marked row does not clear it,
        // so a pick can be changed but not undone by tapping.
        QTest::mouseClick(tiles.at(1)->pressable(), Qt::LeftButton, {}, QPoint(30, 10));
        QVERIFY(tiles.at(1)->isSelected());
        // Tiles and found users are in the same order, so the second tile stands for the second
        // user.
        QCOMPARE(dialog.result()->userId, dialog.found().at(1).id);
    }

    void noMatchShowsTheEmptyLine()
    {
        QWidget window;
        window.resize(900, 700);
        window.show();
        EnrollUserDialog dialog(f_->container(), &window);
        // isVisible() is true only when the parents are shown too, so the label check below needs
        // both the window and the dialog on screen.
        dialog.show();
        QTRY_VERIFY(!dialog.isLoading());
        // Calls the search directly and so skips the typing pause; the clock need not be moved.
        test::await(dialog.search(QString("nobody-by-this-name")));
        QVERIFY(dialog.shownUsers().isEmpty());
        QVERIFY(dialog.findChild<QLabel *>("enroll-user-empty")->isVisible());
    }
};

QTEST_MAIN(RosterScreenTest)
#include "tst_roster_screen.moc"
