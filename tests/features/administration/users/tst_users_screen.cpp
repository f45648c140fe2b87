// The users screen against the fake on a manual clock: one search 400 ms after the last
// keystroke (none for spaces), the status chips following the list as loaded, the count line,
// a bulk disable with a failure reported in the information tone, never as a success, a row's
// switch (asking before it switches off, keeping the row when it fails), the next page read near
// the end of the rows, and "New user" floating below 900 px.

#include "core/errors/snack_bar.h"
#include "core/router/router.h"
#include "core/router/router_provider.h"
#include "core/theme/tooltip_delay.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/fields/filter_bar.h"
#include "core/widgets/fields/filter_chip.h"
#include "core/widgets/lists/data_table.h"
#include "core/widgets/pages/page_header.h"
#include "features/administration/users/application/admin_users_providers.h"
#include "features/administration/people_fixture.h"
#include "features/administration/users/presentation/administrator_users_screen.h"
#include "features/administration/users/presentation/user_rows_model.h"
#include "support/await.h"
#include "support/open_dialogs.h"

#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QMenu>
#include <QToolButton>
#include <QLineEdit>
#include <QIcon>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_users;
using namespace std::chrono_literals;

// Runs AdministratorUsersScreen in a shown window on a fake service and drives it with clicks,
// keys, resizes and scroll positions. init() makes the fixture and the screen before each test
// function or data row and waits for the count line, so a test starts from a loaded list of five
// users. The search pause runs on clock_ and moves only when a test advances it, while the QTRY
// checks wait for replies and layout in real time. Results are read from the requests the fake
// recorded, from the rows model and from what the widgets show. The screen works on the fixture's
// container, so it must go before the fixture.
class UsersScreenTest : public QObject {
    Q_OBJECT

    test::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC)};
    // Members are destroyed in reverse order, so the declaration order clock, fixture, screen
    // keeps each one alive for those that use it.
    std::unique_ptr<test::PeopleFixture> f_;
    std::unique_ptr<AdministratorUsersScreen> screen_;

    // The tests also use this text as a sign that a read has ended, since it follows the loaded
    // list.
    QString countLine() const { return screen_->findChild<AppFilterBar *>("users-filters")->summary(); }

    // Gives null while no chip has the label, so a test can wait for a chip that arrives late. If
    // two chips share a label, the first one found counts.
    AppChoiceChip *chipLabelled(const QString &label) const
    {
        for (AppChoiceChip *chip : screen_->findChildren<AppChoiceChip *>()) {
            if (chip->label() == label) {
                return chip;
            }
        }
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        f_ = std::make_unique<test::PeopleFixture>(test::PeopleFixture::Options{.clock = &clock_, .platform = true});
        // These three and the fixture's own two make five. They share a first name, so a search
        // for "ann" finds exactly three.
        for (int i = 0; i < 3; ++i) {
            f_->service().addUser(test::FakeUser{.email = QString("ann%1@x.io").arg(i), .firstName = "Ann",
                                                 .lastName = QString("L%1").arg(i), .roles = {"Student"}});
        }
        screen_ = std::make_unique<AdministratorUsersScreen>(f_->container());
        screen_->resize(1280, 800);
        screen_->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen_.get()));
        // Lets the first read end, so that it does not fall into the request counts a test takes.
        QTRY_COMPARE(countLine(), QString("5 users"));
    }
    void cleanup()
    {
        screen_.reset();
        f_.reset();
    }

    // Built before it is shown (as a shell tab is) in a narrow window, the page has its floating
    // "New user" at the bottom right, clear of the app bar, and keeps it there as it is resized.
    void theFloatingNewUserSitsAtTheBottomRight()
    {
        // A second screen is needed, since the one from init() was already shown wide. It is
        // resized before show(), so the narrow layout is its first.
        auto narrow = std::make_unique<AdministratorUsersScreen>(f_->container());
        narrow->resize(700, 900);
        narrow->show();
        QVERIFY(QTest::qWaitForWindowExposed(narrow.get()));
        auto *floating = narrow->findChild<AppButton *>("users-new-floating");
        QTRY_VERIFY(floating && floating->isVisible());
        QVERIFY(!narrow->findChild<AppButton *>("users-new")->isVisible());
        // QRect::right() is x + width - 1, hence the extra 1. With a margin of 24 px the right
        // edge is at 700 - 24 - 1 = 675 and the bottom at 900 - 24 - 1 = 875.
        QCOMPARE(floating->geometry().right(), 700 - 24 - 1);
        QCOMPARE(floating->geometry().bottom(), 900 - 24 - 1);
        narrow->resize(640, 820);
        // The button moves after the resize has been handled, so the check waits for the new
        // corner, 615 and 795.
        QTRY_COMPARE(floating->geometry().bottomRight(), QPoint(640 - 24 - 1, 820 - 24 - 1));
    }

    void searchWaitsForThePause()
    {
        const int before = f_->service().count("GET", "/users");
        auto *edit = screen_->findChild<QLineEdit *>();
        edit->setText("a");
        clock_.advance(100ms);
        edit->setText("ann");
        // The second text at 100 ms starts the pause again. At 499 ms in all, only 399 ms have
        // passed since it, so nothing is sent; a pause counted from the first text would have
        // ended at 400 ms.
        clock_.advance(399ms);
        QCOMPARE(f_->service().count("GET", "/users"), before);
        clock_.advance(1ms);
        QTRY_COMPARE(f_->service().count("GET", "/users"), before + 1);
        QCOMPARE(f_->service().last("GET", "/users")->queryValue("search"), QString("ann"));
        QTRY_COMPARE(countLine(), QString("3 users"));
        edit->setText("   ");
        clock_.advance(400ms);
        // The search changed from "ann" to nothing, so the list is read once more, but spaces
        // alone are left out of the query.
        QTRY_COMPARE(f_->service().count("GET", "/users"), before + 2);
        QVERIFY(!f_->service().last("GET", "/users")->hasQuery("search"));
    }

    void aFailedListShowsNoCount()
    {
        // Answers the next read only, which the chip click starts; the F5 read further down gets
        // the fake's normal answer.
        f_->service().script("GET", "/users", test::FakeProviderService::failure(503, "UNAVAILABLE", "Users are away"));
        QTest::mouseClick(chipLabelled("Disabled"), Qt::LeftButton);
        QTRY_VERIFY(screen_->findChild<QWidget *>("users-error")->isVisible());
        // The text is empty, so the "5 users" of the earlier list does not stand beside the error.
        QCOMPARE(countLine(), QString());
        // F5 reads the list again.
        screen_->activateWindow();
        // A key press reaches the screen's shortcut only in an active window, so activation is
        // awaited first.
        QVERIFY(QTest::qWaitForWindowActive(screen_.get()));
        QTest::keyClick(screen_.get(), Qt::Key_F5);
        QTRY_VERIFY(!screen_->findChild<QWidget *>("users-error")->isVisible());
        // The chosen status outlives the error: the list is read again for disabled users, and
        // none of the five is disabled.
        QTRY_COMPARE(countLine(), QString("0 users"));
    }

    void chipsFollowTheLoadedList()
    {
        AppChoiceChip *disabled = chipLabelled("Disabled");
        QTest::mouseClick(disabled, Qt::LeftButton);
        // The chip turns selected with the loaded list, not with the click, so the check waits.
        // After that the last request is surely the filtered one.
        QTRY_VERIFY(disabled->isSelected());
        QCOMPARE(f_->service().last("GET", "/users")->queryValue("status"), QString("DISABLED"));
        QTRY_VERIFY(screen_->findChild<EmptyStateView *>("users-empty")->isVisible());
        QCOMPARE(screen_->findChild<EmptyStateView *>("users-empty")->title(), QString("No users found"));
    }

    void aRoleChipFiltersAndATapOnTheChosenOneClearsIt()
    {
        // The count line can be ready before the role chips are, so the chip is awaited before it
        // is clicked.
        QTRY_VERIFY(chipLabelled("Student"));
        const QString studentId = test::PeopleModule::roleIdOf("Student");
        QTest::mouseClick(chipLabelled("Student"), Qt::LeftButton);
        QTRY_VERIFY(chipLabelled("Student")->isSelected());
        QCOMPARE(f_->service().last("GET", "/users")->queryValue("roleId"), studentId);
        // The status filter is separate from the role filter: its "All" stays chosen while a role
        // is set.
        QVERIFY(chipLabelled("All")->isSelected());
        QVERIFY(!chipLabelled("Administrator")->isSelected());
        const int before = f_->service().count("GET", "/users");
        QTest::mouseClick(chipLabelled("Student"), Qt::LeftButton);
        // The second tap reads the list again without a role instead of asking for the same one.
        QTRY_COMPARE(f_->service().count("GET", "/users"), before + 1);
        QVERIFY(!f_->service().last("GET", "/users")->hasQuery("roleId"));
        QTRY_VERIFY(!chipLabelled("Student")->isSelected());
    }

    // A long e-mail and a long role list are cut (300 and 160 px), so the table still fits
    // the body; the e-mail's tooltip holds all of it and comes after half a second.
    void longEmailsAndRolesAreCut()
    {
        // Seventy wide letters alone go past the 300 px limit, so the column has to cut the text.
        const QString email = QString(70, QLatin1Char('m')) + "@a-very-long-domain-name.example";
        f_->service().addUser(test::FakeUser{.email = email, .firstName = "Long", .lastName = "Mail",
                                             .roles = {"Student", "Administrator", "Student", "Administrator"}});
        // The screen does not hear of a user added straight to the fake, so the list is reloaded
        // through its notifier. Five users and this one make the six rows awaited below.
        test::await(state::notifierOf(f_->container(), adminUserListControllerProvider).reloadFirstPage());
        auto *table = screen_->findChild<AppDataTable *>("users-table");
        QTRY_COMPARE(table->model()->rowCount(), 6);
        QCOMPARE(table->columnTextMaxWidth(UserRowsModel::emailColumn), 300);
        QCOMPARE(table->columnTextMaxWidth(UserRowsModel::rolesColumn), 160);
        // The header's length is the sum of its column widths; no more than the viewport means no
        // sideways scrolling.
        QVERIFY(table->horizontalHeader()->length() <= table->viewport()->width());
        int row = -1;
        // The row is found by its text, so the sort order does not matter. It also shows that the
        // model keeps the whole e-mail and only the display is cut.
        for (int r = 0; r < table->model()->rowCount(); ++r) {
            if (table->model()->index(r, UserRowsModel::emailColumn).data().toString() == email) {
                row = r;
            }
        }
        QVERIFY(row >= 0);
        QCOMPARE(table->model()->index(row, UserRowsModel::emailColumn).data(Qt::ToolTipRole).toString(), email);
        // The roles cell gives an invalid value, not an empty text, so no tooltip is offered for
        // it.
        QVERIFY(!table->model()->index(row, UserRowsModel::rolesColumn).data(Qt::ToolTipRole).isValid());
        QCOMPARE(tooltipDelayFor(table->viewport()), 500);
    }

    // Each row lists the headings clicked in turn and the sort they leave, starting from createdAt
    // descending. A click on the sorted column flips it; a click on another starts with that
    // column's own order. So {4, 0} goes to createdAt ascending, then to firstName ascending, and
    // {1, 1} to email ascending, then descending.
    void headerTapsSort_data()
    {
        QTest::addColumn<QList<int>>("sections");
        QTest::addColumn<QString>("sortBy");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("arrowHeading");
        // Columns: Name, Email, Status, Roles, Created, Last login.
        QTest::newRow("created again flips to ascending") << QList<int>{4} << "createdAt" << "asc" << "Created, sorted ascending";
        QTest::newRow("then name starts ascending") << QList<int>{4, 0} << "firstName" << "asc" << "Name, sorted ascending";
        QTest::newRow("email twice is descending") << QList<int>{1, 1} << "email" << "desc" << "Email, sorted descending";
        QTest::newRow("last login starts descending") << QList<int>{5} << "lastLoginAt" << "desc" << "Last login, sorted descending";
        QTest::newRow("status and roles do not sort") << QList<int>{2, 3} << "createdAt" << "desc" << "Created, sorted descending";
    }
    void headerTapsSort()
    {
        QFETCH(QList<int>, sections);
        auto *table = screen_->findChild<AppDataTable *>("users-table");
        QHeaderView *header = table->horizontalHeader();
        for (int section : sections) {
            // The point is 8 px inside the column, clear of its border, where a header can take a
            // press as the start of a resize.
            const QPoint at(header->sectionViewportPosition(section) + 8, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        }
        QFETCH(QString, sortBy);
        QFETCH(QString, order);
        // The screen's own sort changes with the click, so it is compared without waiting for the
        // request.
        QCOMPARE(screen_->sort().order, order);
        // A row that ends on the starting sort sends no new request, so there is none to wait for.
        if (sortBy != "createdAt" || order != "desc") {
            // Field and order are joined so that both must match in one check. With two clicks the
            // first request may be the last one seen for a moment, and "createdAt:asc" does not
            // pass for "firstName:asc".
            QTRY_COMPARE(f_->service().last("GET", "/users")->queryValue("sortBy") + ':'
                             + f_->service().last("GET", "/users")->queryValue("sortOrder"),
                         sortBy + ':' + order);
        }
        QFETCH(QString, arrowHeading);
        // One heading carries the arrow (an icon, not a glyph in its text) and says which way.
        QStringList sorted;
        // Goes through every column and collects the headings with an icon, so a second arrow left
        // by an earlier sort would fail the comparison at the end.
        for (int column = 0; column < table->model()->columnCount(); ++column) {
            const QAbstractItemModel *model = table->model();
            QVERIFY(!model->headerData(column, Qt::Horizontal).toString().contains(QRegularExpression("[↑↓]")));
            if (!qvariant_cast<QIcon>(model->headerData(column, Qt::Horizontal, Qt::DecorationRole)).isNull()) {
                sorted << model->headerData(column, Qt::Horizontal, Qt::AccessibleTextRole).toString();
            }
        }
        QCOMPARE(sorted, QStringList{arrowHeading});
    }

    void theSortMenuServesNarrowLayouts()
    {
        // From 900 px the table's headings sort: no menu.
        QVERIFY(!screen_->findChild<QToolButton *>("users-sort"));
        screen_->resize(700, 900);
        QToolButton *menu = nullptr;
        // The button does not exist until the layout is narrow, so each try looks it up again and
        // tests for null before asking whether it is visible.
        QTRY_VERIFY((menu = screen_->findChild<QToolButton *>("users-sort")) && menu->isVisible());
        QCOMPARE(menu->text(), QString("Newest first"));
        // The kit's sort icon before the order (the desktop's icon theme may have none).
        QVERIFY(!menu->icon().pixmap(QSize(18, 18)).isNull());
        QStringList entries;
        for (QAction *action : menu->menu()->actions()) {
            entries << action->text();
        }
        QCOMPARE(entries, (QStringList{"Name A–Z", "Name Z–A", "Email A–Z", "Email Z–A", "Oldest first",
                                       "Newest first", "Last login (oldest)", "Last login (newest)"}));
        // Entry 6, counted from 0, is "Last login (oldest)" in the list just compared. The button
        // takes the new name at once, while the request has to be awaited.
        menu->menu()->actions().at(6)->trigger();
        QCOMPARE(menu->text(), QString("Last login (oldest)"));
        QTRY_COMPARE(f_->service().last("GET", "/users")->queryValue("sortBy"), QString("lastLoginAt"));
        QCOMPARE(f_->service().last("GET", "/users")->queryValue("sortOrder"), QString("asc"));
    }

    // The widths lie on both sides of the two limits, 900 and 720. Both flags false means the list
    // of cards, so 899 gives the grid and 719 the list.
    void rowsByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("table");
        QTest::addColumn<bool>("grid");
        QTest::newRow("1280: the table") << 1280 << true << false;
        QTest::newRow("900: still the table") << 900 << true << false;
        QTest::newRow("899: a grid of cards") << 899 << false << true;
        QTest::newRow("720: a grid of cards") << 720 << false << true;
        QTest::newRow("719: a list of cards") << 719 << false << false;
    }
    void rowsByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, table);
        QFETCH(bool, grid);
        screen_->resize(width, 900);
        auto *cards = screen_->findChild<QListView *>("users-cards");
        // Only this check waits for the layout to change; the table's visibility is its opposite
        // and is compared directly afterwards.
        QTRY_COMPARE(cards->isVisible(), !table);
        QCOMPARE(screen_->findChild<AppDataTable *>("users-table")->isVisible(), table);
        if (!table) {
            QCOMPARE(cards->viewMode(), grid ? QListView::IconMode : QListView::ListMode);
            QCOMPARE(cards->model()->rowCount(), 5);
            const QRect first = cards->visualRect(cards->model()->index(0, 0));
            // A grid card is at most 360 px wide, while a list card may take the window's width:
            // at 899 the bound is 360, at 719 it is 719.
            QVERIFY(first.width() <= (grid ? 360 : width));
            if (grid) {
                QCOMPARE(first.height(), 132);
            }
        }
    }

    void aCardTapOpensTheUserOrInSelectionModeSelectsIt()
    {
        // The pages can be blank, since only the router's location is checked: it tells whether a
        // tap opened a user. The last argument never redirects.
        auto page = [](const RouteMatch &) { return new QWidget; };
        auto router = std::make_shared<Router>(
            QList<RouteDefinition>{{.path = "/admin/users", .build = page}, {.path = "/admin/users/:userId", .build = page}},
            "/admin/users", [](const RouteLocation &) { return std::optional<QString>(); });
        router->start();
        // Set after the screen was built, so the test relies on the screen looking up the router
        // when a card is tapped.
        f_->container().overrideWithValue(routerProvider, router);
        screen_->resize(700, 900);
        auto *cards = screen_->findChild<QListView *>("users-cards");
        QTRY_VERIFY(cards->isVisible());
        // The cards' model is a UserRowsModel too, so row 1 of the view is users().at(1), and its
        // id is the one a tap must select or open.
        auto *rows = qobject_cast<UserRowsModel *>(cards->model());
        const QModelIndex second = rows->index(1, 0);
        const QString secondId = rows->users().at(1).id;

        // In selection mode a tap toggles: the first one selects the user, the second clears it,
        // and the location stays on the list.
        screen_->setSelecting(true);
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->visualRect(second).center());
        QCOMPARE(screen_->selectedIds(), QStringList{secondId});
        QCOMPARE(router->currentLocation().path, QString("/admin/users"));
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->visualRect(second).center());
        QVERIFY(screen_->selectedIds().isEmpty());

        screen_->setSelecting(false);
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->visualRect(second).center());
        QTRY_COMPARE(router->currentLocation().path, "/admin/users/" + secondId);
    }

    void aBulkDisableWithAFailureIsNoSuccess()
    {
        screen_->setSelecting(true);
        screen_->setSelected(f_->service().userByEmail("ann0@x.io")->id, true);
        // The fake knows no user with this id, so its change fails while the other succeeds,
        // giving "Disabled 1, 1 failed."
        screen_->setSelected("missing-user", true);
        auto task = screen_->bulkSetEnabled(false);
        auto *route = screen_->window()->findChild<AppModalRoute *>();
        QVERIFY(route);
        test::buttonLabelled(route, "Disable")->click();
        test::await(std::move(task));
        QVERIFY(f_->service().userByEmail("ann0@x.io")->disabled);
        AppSnackBar *bar = SnackBarHost::of(*screen_).current();
        QVERIFY(bar);
        QCOMPARE(bar->text(), QString("Disabled 1, 1 failed."));
        QVERIFY(bar->content().tone != vardek::FeedbackTone::success);
        // Selection mode ends after a partly failed run as well, not only after a full success.
        QVERIFY(!screen_->isSelecting());
    }

    void theSwitchAsksBeforeItSwitchesOff()
    {
        auto *table = screen_->findChild<AppDataTable *>("users-table");
        auto *rows = qobject_cast<UserRowsModel *>(table->model());
        QTRY_VERIFY(rows->rowCount() > 0);
        const int row = 0;
        const QString id = rows->users().at(row).id;
        QCOMPARE(rows->users().at(row).status, AdminUserStatus::active);
        // The switch is reached through its table cell: the centre of the cell is worked out anew
        // for each click, in the viewport's coordinates.
        auto clickSwitch = [&] {
            const QRect cell = table->visualRect(rows->index(row, UserRowsModel::switchColumn));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        };
        clickSwitch();
        auto *route = screen_->window()->findChild<AppModalRoute *>();
        // The lookup is repeated inside the wait, because a click hands back no task to say when
        // the dialog is there. The assignment keeps the found dialog for the next step.
        QTRY_VERIFY((route = screen_->window()->findChild<AppModalRoute *>()));
        test::buttonLabelled(route, "Cancel")->click();
        // A cancelled dialog may stay in the window while it closes, so gone or closing both
        // count. When none is found, the first test is true and the old pointer is not used.
        QTRY_VERIFY(!screen_->window()->findChild<AppModalRoute *>() || route->isClosing());
        QCOMPARE(f_->service().count("PATCH", "/users/:id/disable"), 0);
        QCOMPARE(rows->users().at(row).status, AdminUserStatus::active);

        clickSwitch();
        // The cancelled dialog can still be found here; isClosing() makes the wait go on until the
        // new one is there.
        QTRY_VERIFY((route = screen_->window()->findChild<AppModalRoute *>()) && !route->isClosing());
        test::buttonLabelled(route, "Disable")->click();
        QTRY_COMPARE(rows->users().at(row).status, AdminUserStatus::disabled);
        QCOMPARE(f_->service().count("PATCH", "/users/:id/disable"), 1);
        QCOMPARE(f_->service().last("PATCH", "/users/:id/disable")->params.value("id"), id);
    }

    // Calls the confirming method itself instead of clicking the cell, because its task tells when
    // the failure has been handled.
    void aFailedSwitchIsShownAndTheRowStays()
    {
        auto *table = screen_->findChild<AppDataTable *>("users-table");
        auto *rows = qobject_cast<UserRowsModel *>(table->model());
        QTRY_VERIFY(rows->rowCount() > 0);
        // A copy, so the argument stays the same even if the model takes new rows while the task
        // runs.
        const AdminUser user = rows->users().first();
        f_->service().script("PATCH", "/users/:id/disable",
                             test::FakeResponse::json(500, QJsonObject{{"errorCode", "INTERNAL_ERROR"},
                                                                       {"message", "The service is down."}}));
        auto task = screen_->confirmThenSetEnabled(user, false);
        auto *route = screen_->window()->findChild<AppModalRoute *>();
        QVERIFY(route);
        test::buttonLabelled(route, "Disable")->click();
        test::await(std::move(task));
        AppSnackBar *bar = SnackBarHost::of(*screen_).current();
        QVERIFY(bar);
        QVERIFY(bar->content().tone != vardek::FeedbackTone::success);
        QCOMPARE(rows->users().first().status, AdminUserStatus::active);
    }

    // The two widths choose between the table and the cards, which scroll with different bars but
    // must both read on.
    void scrollingNearTheEndReadsTheNextPage_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("table") << 1280;
        QTest::newRow("cards") << 700;
    }

    void scrollingNearTheEndReadsTheNextPage()
    {
        QFETCH(int, width);
        // Forty more make 45 users. At 20 to a page the rows go from 20 to 40, and a third page is
        // left, so 40 shows that one page was read and no more.
        for (int i = 0; i < 40; ++i) {
            f_->service().addUser(test::FakeUser{.email = QString("bulk%1@x.io").arg(i), .firstName = "Bo",
                                                 .lastName = QString("B%1").arg(i), .roles = {"Student"}});
        }
        screen_->resize(width, 800);
        test::await(state::notifierOf(f_->container(), adminUserListControllerProvider).reloadFirstPage());
        auto *rows = qobject_cast<UserRowsModel *>(screen_->findChild<AppDataTable *>("users-table")->model());
        QTRY_COMPARE(rows->rowCount(), 20);
        QScrollBar *bar = width >= 900 ? screen_->findChild<QScrollArea *>("users-table-scroll")->verticalScrollBar()
                                       : screen_->findChild<QListView *>("users-cards")->verticalScrollBar();
        // The content must be longer than the distance at which reading starts, or the second page
        // would be read without any scrolling.
        QTRY_VERIFY(bar->maximum() > 240);
        QCOMPARE(f_->service().requests("GET", "/users").last().queryValue("page"), QString("1"));
        // At 300 px from the end nothing may be read, at 200 px the next page must be, so the
        // limit lies between them. Events are processed in between to let a read that started too
        // early show itself.
        bar->setValue(bar->maximum() - 300);
        QCoreApplication::processEvents();
        QCOMPARE(rows->rowCount(), 20);
        bar->setValue(bar->maximum() - 200);
        QTRY_COMPARE(rows->rowCount(), 40);
        QCOMPARE(f_->service().requests("GET", "/users").last().queryValue("page"), QString("2"));
    }

    void newUserFloatsBelow900Px()
    {
        auto *header = screen_->findChild<AppButton *>("users-new");
        auto *floating = screen_->findChild<AppButton *>("users-new-floating");
        QVERIFY(header->isVisible());
        QVERIFY(!floating->isVisible());
        screen_->resize(899, 800);
        QTRY_VERIFY(floating->isVisible());
        QVERIFY(!header->isVisible());
        screen_->setSelecting(true);
        // Entering selection mode hides the button at once, so there is no wait here, unlike after
        // a resize.
        QVERIFY(!floating->isVisible());
        QVERIFY(!screen_->findChild<AppPageHeader *>()->isVisible());
        screen_->setSelecting(false);
        screen_->resize(599, 800);
        // At 599 px the file actions are behind a menu, so no button labelled "Bulk import" is
        // left.
        QTRY_VERIFY(screen_->findChild<QWidget *>("users-file-menu")->isVisible());
        QVERIFY(!test::buttonLabelled(screen_.get(), "Bulk import"));
    }

    void theChipRowGrowsWithChipsThatArriveLater()
    {
        // The role chips come after the first layout of the bar (the roles are read separately).
        auto *bar = screen_->findChild<AppFilterBar *>("users-filters");
        QTRY_VERIFY(chipLabelled("Instructor"));
        // A row height kept from the first layout, before the role chips were there, could be too
        // small for them.
        QTRY_VERIFY(bar->filterRow()->height() >= chipLabelled("Instructor")->height());
        // Gives the comparison above its meaning, since a chip of height 0 would fit into a row of
        // any height.
        QVERIFY(chipLabelled("Instructor")->height() > 0);
    }
};

QTEST_MAIN(UsersScreenTest)
#include "tst_users_screen.moc"
