// The demo administrator's first session, on the demo service's data as `scripts/run` serves it,
// through the app's own window: the overview's figures agree with the Users and Reports tabs,
// "Pending grading" opens the reports, a report is filtered by dates and course, grows by "Load
// more" and is exported to a workbook that opens, the audit log filtered to end today shows the
// administrator's own sign-in, and a sub-category is added and its description cleared.
//
// The functions run in order on one signed-in window, each going on from where the last stopped.

#include "app/vardek_app.h"
#include "core/widgets/base/kit_label.h"
#include "core/device/device_providers.h"
#include "core/errors/snack_bar.h"
#include "core/network/network_providers.h"
#include "core/router/router.h"
#include "core/storage/storage_providers.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/fields/filter_chip.h"
#include "core/widgets/lists/data_table.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/menus/menu_popup.h"
#include "features/administration/audit/presentation/administrator_audit_screen.h"
#include "features/administration/audit/presentation/audit_rows.h"
#include "features/administration/audit/presentation/audit_sheets.h"
#include "features/administration/categories/presentation/administrator_categories_screen.h"
#include "features/administration/categories/presentation/category_form_dialog.h"
#include "features/administration/categories/presentation/category_tree_tile.h"
#include "features/administration/dashboard/presentation/administrator_dashboard_screen.h"
#include "features/administration/reports/application/reports_page_controller.h"
#include "features/administration/reports/presentation/administrator_reports_screen.h"
#include "features/administration/reports/presentation/report_composition.h"
#include "features/administration/reports/presentation/report_views.h"
#include "features/administration/shared/presentation/admin_text_field.h"
#include "features/administration/users/presentation/administrator_users_screen.h"
#include "features/auth/application/auth_controller.h"
#include "features/shell/application/shell_tab_providers.h"
#include "support/demo_client.h"
#include "support/await.h"
#include "support/demo_data.h"
#include "support/fake_device_info_source.h"
#include "support/fake_platform_services.h"
#include "support/memory_keychain.h"
#include "support/user_workbook.h"
#include "support/open_dialogs.h"
#include "support/silent_pressables.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace std::chrono_literals;

namespace {

template <typename T>
T *shown(QWidget &root)
{
    return vardek::test::firstShown<T>(root);
}

// A route that is closing is left out even while it is still visible, so waits for a dialog to go
// need not sit out its closing.
QList<AppModalRoute *> openRoutes()
{
    QList<AppModalRoute *> routes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *route = qobject_cast<AppModalRoute *>(widget);
        if (route && route->isVisible() && !route->isClosing()) {
            routes.append(route);
        }
    }
    return routes;
}

// The open route that holds a T (a dialog or sheet of that kind), or null.
template <typename T>
AppModalRoute *routeWith()
{
    // The order of top-level widgets is not a stacking order. With two open routes that both hold
    // a T, either may be returned, so callers need a T that tells the routes apart or just one
    // open route.
    for (AppModalRoute *route : openRoutes()) {
        if (route->findChild<T *>()) {
            return route;
        }
    }
    return nullptr;
}

// Matches the exact label and passes over hidden buttons, so a control that exists but is not on
// show counts as missing (null).
AppButton *button(QWidget *root, const QString &label)
{
    for (AppButton *candidate : root->findChildren<AppButton *>()) {
        if (candidate->label() == label && candidate->isVisible()) {
            return candidate;
        }
    }
    return nullptr;
}

// Answers the date picker that is open now with `day`.
bool pickDate(QDate day)
{
    // The picker may open a moment after the click that asks for it. On a timeout the result is
    // false, which the caller's QVERIFY turns into a failure.
    if (!QTest::qWaitFor([] { return routeWith<QCalendarWidget>() != nullptr; })) {
        return false;
    }
    AppModalRoute *route = routeWith<QCalendarWidget>();
    // The day is set on the calendar directly, which spares the test from finding its cell in the
    // month grid; OK then confirms it as a user would.
    route->findChild<QCalendarWidget *>()->setSelectedDate(day);
    AppButton *ok = button(route, QStringLiteral("OK"));
    if (!ok) {
        return false;
    }
    ok->click();
    // Waits for the picker to go, so the next pickDate() cannot take this one for its own.
    return QTest::qWaitFor([] { return routeWith<QCalendarWidget>() == nullptr; });
}

// Opens the menu of `anchor` and clicks the entry that shows `label`.
bool chooseMenuEntry(AppPopupMenuButton *anchor, const QString &label)
{
    anchor->openMenu();
    if (!anchor->menu()) {
        return false;
    }
    for (AppMenuEntry *entry : anchor->menu()->entries()) {
        // An entry shows its text either in a check row or in a plain label, so both are looked
        // at.
        const auto *row = entry->findChild<AppPopupMenuCheckRow *>();
        bool matches = row && row->label() == label;
        for (const QLabel *text : entry->findChildren<QLabel *>()) {
            matches = matches || text->text() == label;
        }
        if (matches) {
            QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
            // Returns straight after the click, because the click may close the menu whose entries
            // the loop is walking.
            return true;
        }
    }
    return false;
}

// Drops the thousands separators, so "1,234" becomes 1234. Text that is not a number gives 0,
// which is why some tests also check that a figure is above zero.
qint64 figure(const QString &text)
{
    return QString(text).remove(QLatin1Char(',')).toLongLong();
}

// Reads the model's text rather than what is painted, so rows scrolled out of view count too.
QString cell(AppDataTable *table, int row, int column)
{
    return table->model()->index(row, column).data().toString();
}

} // namespace

// The functions share more than the window: initTestCase() picks admin_, whose id the audit check
// needs, and overviewMatchesTheUsersTab() fills figures_, against which the reports are compared.
// Running a later function alone leaves figures_ empty.
class AdminWalkthroughTest : public QObject {
    Q_OBJECT

    test::FakePlatformServices platform_;
    // Members are destroyed in reverse order, so the service and the temporary folder outlive the
    // container and the window that use them.
    test::FakeProviderService service_;
    QTemporaryDir appData_;
    std::unique_ptr<state::Container> container_;
    std::unique_ptr<app::VardekApp> view_;
    demo::DemoAccount admin_;
    // The overview's figures by label.
    QMap<QString, qint64> figures_;

    state::Container &container() { return *container_; }
    admin_dashboard::AdministratorDashboardScreen *overview()
    {
        return shown<admin_dashboard::AdministratorDashboardScreen>(*view_);
    }
    // Sets the provider that holds the current tab instead of clicking in the navigation.
    void selectTab(shell::AdminTab tab) { state::setState(container(), shell::adminShellTabProvider, tab); }
    // Gives an empty string while no bar is shown, so the waiting comparisons can poll it.
    QString snackBarText(QWidget &page)
    {
        const AppSnackBar *bar = SnackBarHost::of(page).current();
        return bar ? bar->text() : QString();
    }
    admin_reports::AdministratorReportsScreen *reports()
    {
        return shown<admin_reports::AdministratorReportsScreen>(*view_);
    }
    // True once a report is there and neither a first load nor a further page is under way. It
    // copes with a missing screen, so it can be polled while the tab is being built.
    bool reportSettled()
    {
        auto *page = reports();
        return page && !page->controller().isLoading() && !page->controller().isLoadingMore()
               && page->controller().report();
    }
    void loadEveryPage()
    {
        while (reports()->controller().hasMore()) {
            AppButton *more = button(reports(), QStringLiteral("Load more"));
            QVERIFY(more);
            // The page number is noted before the click, since the load may change it at once.
            // From page 1, the wait ends when page 2 has settled; without the number, the state
            // from before the click could pass as the result.
            const int page = reports()->controller().page();
            more->click();
            QTRY_VERIFY(reportSettled() && reports()->controller().page() == page + 1);
        }
    }

private Q_SLOTS:
    // The order matters: the service listens and has its data before the client is pointed at it,
    // and the container's overrides are in place before the window is built on that container.
    void initTestCase()
    {
        QVERIFY(service_.listen());
        demo::installDemoData(service_);
        for (const demo::DemoAccount &account : demo::demoAccounts()) {
            // If several accounts had the role, the last one listed would be used.
            if (account.user.roles.contains(QStringLiteral("Administrator"))) {
                admin_ = account;
            }
        }
        container_ = std::make_unique<state::Container>();
        test::overrideDemoClient(*container_, service_, std::make_shared<test::MemoryKeychainBackend>(), appData_.path());
        view_ = std::make_unique<app::VardekApp>(*container_);
        view_->resize(1280, 800);
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
        // Signing in waits until the router has settled on the login page, so that the later move
        // to /home is the result of this login.
        QTRY_COMPARE_WITH_TIMEOUT(view_->router().currentLocation().path, QStringLiteral("/login"), 10000);
        test::await(state::notifierOf(container(), auth::authControllerProvider).login(admin_.user.email, admin_.user.password));
        QTRY_COMPARE_WITH_TIMEOUT(view_->router().currentLocation().path, QStringLiteral("/home"), 10000);
    }

    void cleanupTestCase()
    {
        // The window was built on a reference to the container, so it has to go first.
        view_.reset();
        container_.reset();
    }

    // The landing tab is the overview; its users figures are the Users tab's counts.
    void overviewMatchesTheUsersTab()
    {
        QTRY_VERIFY(overview());
        // The cells are read only when the view shows data; earlier there may be no figures to
        // collect.
        QTRY_COMPARE_WITH_TIMEOUT(overview()->body()->shownState(), AsyncViewState::data, 10000);
        for (QWidget *cellWidget : overview()->metricCells()) {
            figures_.insert(cellWidget->accessibleName(), figure(cellWidget->findChild<QLabel *>("metric-value")->text()));
        }
        // The map is keyed by label, so two cells with the same name would also make this count
        // fall short.
        QCOMPARE(figures_.size(), 8);

        selectTab(shell::AdminTab::users);
        QTRY_VERIFY(shown<admin_users::AdministratorUsersScreen>(*view_));
        auto *users = shown<admin_users::AdministratorUsersScreen>(*view_);
        auto *count = users->findChild<QLabel *>("users-count");
        // The label is compared as a whole: a figure of 42 must read "42 users".
        QTRY_COMPARE_WITH_TIMEOUT(styledTextOf(count), QString("%1 users").arg(figures_.value("Total users")), 10000);
        AppChoiceChip *studentChip = nullptr;
        // The search runs again on each poll, as the chips may appear after the screen does, and
        // the assignment keeps the chip that was found.
        QTRY_VERIFY((studentChip = [&]() -> AppChoiceChip * {
            for (AppChoiceChip *chip : users->findChildren<AppChoiceChip *>()) {
                if (chip->label() == "Student" && chip->isVisible()) {
                    return chip;
                }
            }
            return nullptr;
        }()));
        QTest::mouseClick(studentChip, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(styledTextOf(count), QString("%1 users").arg(figures_.value("Total students")), 10000);
        // A label missing from figures_ would read as 0 and could agree with an empty list; this
        // rules that out.
        QVERIFY(figures_.value("Total students") > 0);
    }

    // "Pending grading" opens the Reports tab, whose grades and enrolment reports hold the same
    // figures as the overview.
    void pendingGradingOpensTheMatchingReports()
    {
        selectTab(shell::AdminTab::overview);
        QTRY_VERIFY(overview());
        QWidget *pending = nullptr;
        for (QWidget *cellWidget : overview()->metricCells()) {
            if (cellWidget->accessibleName() == "Pending grading") {
                pending = cellWidget;
            }
        }
        QVERIFY(pending);
        // The click is aimed at the cell's centre, so the cell must have been laid out to a real
        // size first.
        QTRY_VERIFY(pending->isVisible() && pending->width() > 16 && pending->height() > 16);
        QTest::mouseClick(pending, Qt::LeftButton, {}, pending->rect().center());
        // Checked without waiting: the click itself has to switch the tab.
        QCOMPARE(container().read(shell::adminShellTabProvider), shell::AdminTab::reports);
        QTRY_VERIFY(reports());
        QTRY_VERIFY_WITH_TIMEOUT(reportSettled(), 10000);

        QTest::mouseClick(reports()->findChild<AppChoiceChip *>("report-kind-grades"), Qt::LeftButton);
        // The kind is checked along with the settled state, because the previous report still
        // counts as settled until the new load starts.
        QTRY_VERIFY(reportSettled() && reports()->controller().kind() == admin_reports::ReportType::grades);
        // The sum below runs over the rows in the tables, so rows not yet loaded would make it too
        // small.
        loadEveryPage();
        qint64 waiting = 0;
        AppDataTable *quizzes = reports()->composition()->table("Quizzes");
        AppDataTable *assignments = reports()->composition()->table("Assignments");
        QVERIFY(quizzes && assignments);
        for (int row = 0; row < quizzes->model()->rowCount(); ++row) {
            // Each row adds column 2 minus column 3. Rows of 10 and 7, then 4 and 4, add 3 and 0,
            // so 3 in all.
            waiting += cell(quizzes, row, 2).toLongLong() - cell(quizzes, row, 3).toLongLong();
        }
        for (int row = 0; row < assignments->model()->rowCount(); ++row) {
            waiting += cell(assignments, row, 2).toLongLong() - cell(assignments, row, 3).toLongLong();
        }
        QCOMPARE(waiting, figures_.value("Pending grading"));
        // Keeps the comparison above from passing on two zeros.
        QVERIFY(waiting > 0);

        QTest::mouseClick(reports()->findChild<AppChoiceChip *>("report-kind-enrollment"), Qt::LeftButton);
        QTRY_VERIFY(reportSettled() && reports()->controller().kind() == admin_reports::ReportType::enrollment);
        const QList<admin_reports::SummaryItem> totals = reports()->composition()->summary()->items();
        // The items are taken by position, so their labels are checked first; a changed order then
        // fails here rather than as a puzzling wrong figure.
        QCOMPARE(totals.at(0).label, QString("Active"));
        QCOMPARE(figure(totals.at(0).value), figures_.value("Active enrollments"));
        QCOMPARE(totals.at(2).label, QString("Expired"));
        QCOMPARE(figure(totals.at(2).value), figures_.value("Expired enrollments"));
    }

    // Dates and a course narrow the progress report; "Load more" grows it; its export is a
    // workbook of the rows shown.
    void filterLoadMoreAndExport()
    {
        // No tab is selected here: the Reports tab is still open from the function before.
        auto *page = reports();
        QVERIFY(page);
        QTest::mouseClick(page->findChild<AppChoiceChip *>("report-kind-course_progress"), Qt::LeftButton);
        QTRY_VERIFY(reportSettled() && page->controller().kind() == admin_reports::ReportType::courseProgress);

        // Taken once, so the picked days and the expected ones stay the same even if midnight
        // passes during the test.
        const QDate today = QDate::currentDate();
        page->findChild<QAbstractButton *>("report-filter-start")->click();
        QVERIFY(pickDate(today.addMonths(-18)));
        // Each date waits for its own reload before the next picker opens, so the two requests
        // cannot overlap.
        QTRY_VERIFY(reportSettled() && page->controller().filters().startDate == today.addMonths(-18));
        page->findChild<QAbstractButton *>("report-filter-end")->click();
        QVERIFY(pickDate(today));
        QTRY_VERIFY(reportSettled() && page->controller().filters().endDate == today);
        // The last request must carry both dates, which shows that choosing the end did not drop
        // the start.
        const auto sent = service_.last("GET", "/reports/course_progress");
        QCOMPARE(sent->queryValue("startDate"), today.addMonths(-18).toString(Qt::ISODate));
        QCOMPARE(sent->queryValue("endDate"), today.toString(Qt::ISODate));
        QVERIFY(button(page, "Clear"));

        // Every demo course has enrolments in these 18 months: more than a page.
        AppDataTable *byCourse = page->composition()->table("By course");
        // The first page holds 20 rows, and hasMore() confirms that they are not the whole report.
        QCOMPARE(byCourse->model()->rowCount(), 20);
        QVERIFY(page->controller().hasMore());
        loadEveryPage();
        // The table is looked up again after each reload instead of trusting the old pointer, as
        // the composition may have rebuilt it.
        byCourse = page->composition()->table("By course");
        QVERIFY(byCourse->model()->rowCount() > 20);
        // The course comes from the report's own rows, so filtering by it is sure to leave a row.
        const QString title = cell(byCourse, 3, 0);

        auto *courseMenu = page->findChild<AppPopupMenuButton *>("report-course-menu");
        QTRY_VERIFY(courseMenu->isVisible());
        QVERIFY(chooseMenuEntry(courseMenu, title));
        QTRY_VERIFY(reportSettled() && page->controller().filters().courseId.has_value());
        byCourse = page->composition()->table("By course");
        QCOMPARE(byCourse->model()->rowCount(), 1);
        QCOMPARE(cell(byCourse, 0, 0), title);
        QVERIFY(page->composition()->section("Lessons")); // one course: its lessons too

        button(page, "Export .xlsx")->click();
        // Nearly any dialog holds a QLabel, so the named state label is what identifies the export
        // dialog.
        QTRY_VERIFY(routeWith<QLabel>() && routeWith<QLabel>()->findChild<QLabel *>("report-export-state"));
        AppModalRoute *dialog = routeWith<QLabel>();
        // One row, because the course filter is still on and the export follows it.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->findChild<QLabel *>("report-export-state")->text(),
                                  QString("1 row(s) ready to download."), 10000);
        QTRY_VERIFY(test::isShownWhole(button(dialog, "Download .xlsx")));
        button(dialog, "Download .xlsx")->click();
        // The fake launcher records the address instead of opening a browser. A count of one also
        // shows that nothing earlier in the session opened a link.
        QCOMPARE(platform_.urlLauncher->opened.size(), 1);

        // What the browser would fetch: the workbook with the course's row.
        QNetworkAccessManager network;
        // A plain manager sends none of the app's own headers, so the address must work by itself,
        // as it would in a browser.
        QNetworkReply *reply = network.get(QNetworkRequest(platform_.urlLauncher->opened.first()));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        const test::WorkbookSheet sheet = test::readWorkbook(reply->readAll());
        reply->deleteLater();
        // One heading row and one row for the course.
        QCOMPARE(sheet.rows.size(), 2);
        // The first cell is compared with the id the filter holds and the second with the title
        // picked from the menu, so the row is tied to the same course in both ways.
        QCOMPARE(sheet.rows.at(1).cells.at(0), *page->controller().filters().courseId);
        QCOMPARE(sheet.rows.at(1).cells.at(1), title);

        button(dialog, "Close")->click();
        // The route may already be deleted by now; only its address is compared, and it is never
        // dereferenced.
        QTRY_VERIFY(!openRoutes().contains(dialog));
    }

    // The audit log up to today holds this session's own sign-in.
    void auditUpToTodayShowsTheOwnSignIn()
    {
        selectTab(shell::AdminTab::auditLog);
        QTRY_VERIFY(shown<admin_audit::AdministratorAuditScreen>(*view_));
        auto *audit = shown<admin_audit::AdministratorAuditScreen>(*view_);
        QTRY_COMPARE_WITH_TIMEOUT(audit->body()->shownState(), AsyncViewState::data, 10000);
        audit->findChild<QAbstractButton *>("audit-filter")->click();
        QTRY_VERIFY(routeWith<admin_audit::AuditFilterSheet>());
        auto *sheet = routeWith<admin_audit::AuditFilterSheet>()->findChild<admin_audit::AuditFilterSheet *>();
        sheet->toButton()->click();
        QVERIFY(pickDate(QDate::currentDate()));
        // The sheet's own choice is checked before it is applied, so a fault in the picker shows
        // up apart from one in the request.
        QCOMPARE(sheet->chosenFilters().to->date(), QDate::currentDate());
        sheet->applyButton()->click();
        // The badge shows that the screen took the filter, and the query that it reached the
        // service. Both are awaited before the rows are read, since the unfiltered rows were there
        // already.
        QTRY_VERIFY_WITH_TIMEOUT(audit->showsFilterBadge() && service_.last("GET", "/audit-logs")->hasQuery("to"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(audit->model()->rowCount() > 0, 10000);
        bool ownSignIn = false;
        for (int row = 0; row < audit->model()->rowCount(); ++row) {
            const admin_audit::AuditLogEntry &entry = audit->model()->entry(row);
            // The picked day is a local one, so the entry's time is made local before its date is
            // taken: 23:30 UTC is already the next day at UTC+2.
            QVERIFY(entry.createdAt.toLocalTime().date() <= QDate::currentDate());
            // Action, user and day must all match within one entry, so another user's sign-in or
            // an older one by the administrator does not count.
            ownSignIn = ownSignIn
                        || (entry.action == "auth.login" && entry.userId == admin_.user.id
                            && entry.createdAt.toLocalTime().date() == QDate::currentDate());
        }
        QVERIFY(ownSignIn);
    }

    // "Add sub-category" under a root, then "Edit" that empties its description.
    void addSubCategoryAndClearItsDescription()
    {
        selectTab(shell::AdminTab::categories);
        QTRY_VERIFY(shown<admin_categories::AdministratorCategoriesScreen>(*view_));
        auto *categories = shown<admin_categories::AdministratorCategoriesScreen>(*view_);
        QTRY_VERIFY_WITH_TIMEOUT(!categories->rootTiles().isEmpty(), 10000);
        const QString before = categories->countLabel()->text();
        // The id is kept instead of the tile, because the tiles may be rebuilt when the list
        // reloads after a save.
        const QString parentId = categories->rootTiles().first()->node().id;

        QVERIFY(chooseMenuEntry(categories->rootTiles().first()->actionsMenu(), "Add sub-category"));
        QTRY_VERIFY(routeWith<admin_categories::CategoryFormDialog>());
        auto *form = routeWith<admin_categories::CategoryFormDialog>()->findChild<admin_categories::CategoryFormDialog *>();
        form->nameField()->setText("Night shifts");
        form->descriptionField()->setText("Rotas and handovers");
        form->saveButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(snackBarText(*categories), QString("Category created."), 10000);
        // The count may change later than the message appears, so it gets a wait of its own.
        QTRY_VERIFY(categories->countLabel()->text() != before);

        // Searches from the current root tiles on each call, so it can be polled across reloads
        // and returns null until the child is there.
        const auto findChild = [&]() -> admin_categories::CategoryTreeTile * {
            for (admin_categories::CategoryTreeTile *root : categories->rootTiles()) {
                if (root->node().id != parentId) {
                    continue;
                }
                // Toggles only a closed root; otherwise every second poll would fold it up again
                // and hide the child tiles.
                if (!root->isExpanded()) {
                    root->toggle();
                }
                for (admin_categories::CategoryTreeTile *child : root->childTiles()) {
                    if (child->node().name == "Night shifts") {
                        return child;
                    }
                }
            }
            return nullptr;
        };
        QTRY_VERIFY(findChild());
        // Confirms that the description was stored, so that its absence after the edit means it
        // was cleared.
        QCOMPARE(findChild()->node().description, std::optional<QString>("Rotas and handovers"));

        QVERIFY(chooseMenuEntry(findChild()->actionsMenu(), "Edit"));
        QTRY_VERIFY(routeWith<admin_categories::CategoryFormDialog>());
        // Editing opens a new dialog, so the form pointer from the creation must not be used
        // again.
        form = routeWith<admin_categories::CategoryFormDialog>()->findChild<admin_categories::CategoryFormDialog *>();
        QCOMPARE(form->descriptionField()->text(), QString("Rotas and handovers"));
        form->descriptionField()->setText("");
        form->saveButton()->click();
        // The text differs from the creation message, so a bar left over from that step cannot
        // satisfy this wait.
        QTRY_COMPARE_WITH_TIMEOUT(snackBarText(*categories), QString("Category updated."), 10000);
        // An emptied field must come back as no description at all; an optional holding an empty
        // string would fail here.
        QTRY_VERIFY(findChild() && !findChild()->node().description);
        QCOMPARE(findChild()->node().name, QString("Night shifts"));
    }

    // Every tab of the shell, once shown with its data: nothing listens to a pressable that takes
    // no taps (a link or chip that would look clickable and do nothing).
    void everyTabTakesTheTapsItListensTo()
    {
        // The cast relies on the tabs being numbered from 0 without gaps. Each tab gets 200 ms of
        // event processing to build its screen and start loading.
        for (int tab = 0; tab < shell::adminTabCount; ++tab) {
            selectTab(shell::AdminTab(tab));
            test::processEventsFor(200ms);
        }
        // The scan below covers the whole window, so it waits until the overview has its figures
        // and course rows; widgets not yet made could not be examined.
        selectTab(shell::AdminTab::overview);
        QTRY_COMPARE_WITH_TIMEOUT(overview()->body()->shownState(), AsyncViewState::data, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!overview()->courseRows().isEmpty(), 10000);
        const QList<AppPressable *> silent = test::silentPressables(view_.get());
        // The failure message describes the pressables found, which points straight to the widgets
        // concerned.
        QVERIFY2(silent.isEmpty(), qPrintable(test::describe(silent)));
    }
};

// Supplies main() with a QApplication. The .moc include that follows is needed because a Q_OBJECT
// class defined in a source file has its meta-object code generated there.
QTEST_MAIN(AdminWalkthroughTest)
#include "tst_admin_walkthrough.moc"
