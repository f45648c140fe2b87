/*
 * Maps each shell tab to a newly built screen and hands that mapping to the shells. Two builder
 * functions, one for students and one for administrators, sit as plain function pointers in one
 * shared table. That table goes into a container by overriding a provider, so building a page is
 * left until a builder is called with a tab and a container.
 */
#include "app/shell_tab_pages.h"

#include "features/administration/assessments/presentation/question_bank_screen.h"
#include "features/administration/audit/presentation/administrator_audit_screen.h"
#include "features/administration/categories/presentation/administrator_categories_screen.h"
#include "features/administration/courses/presentation/administrator_courses_screen.h"
#include "features/administration/dashboard/presentation/administrator_dashboard_screen.h"
#include "features/administration/devices/presentation/administrator_devices_screen.h"
#include "features/administration/reports/presentation/administrator_reports_screen.h"
#include "features/administration/users/presentation/administrator_users_screen.h"
#include "features/catalog/presentation/catalog_screen.h"
#include "features/dashboard/presentation/dashboard_screen.h"
#include "features/enrollments/presentation/my_courses_screen.h"
#include "features/notifications/presentation/notifications_screen.h"
#include "features/profile/presentation/profile_screen.h"
#include "features/shell/presentation/shell_pages.h"

#include <QCoreApplication>

namespace vardek::app {

namespace {

// Every call makes a new page and passes it no parent, so the caller has to place it in a widget
// tree or delete it.
QWidget *buildStudentTabPage(shell::StudentTab tab, state::Container &container)
{
    switch (tab) {
    case shell::StudentTab::home:
        return new dashboard::DashboardScreen(container);
    case shell::StudentTab::explore:
        return new catalog::CatalogScreen(container);
    case shell::StudentTab::learning:
        return new enrollments::MyCoursesScreen(container);
    case shell::StudentTab::alerts:
        return new notifications::NotificationsScreen(container);
    // Leaves the switch for the return below it, which also catches a value outside the
    // enumerators, so there is a page for any input.
    case shell::StudentTab::account:
        break;
    }
    return new profile::ProfileScreen(container, QCoreApplication::translate("Shell", "Account"));
}

// Works like the student builder: settings, or an unlisted value, ends at the profile screen, here
// titled "Settings" instead of "Account".
QWidget *buildAdminTabPage(shell::AdminTab tab, state::Container &container)
{
    switch (tab) {
    case shell::AdminTab::overview:
        return new admin_dashboard::AdministratorDashboardScreen(container);
    case shell::AdminTab::courses:
        return new admin_courses::AdministratorCoursesScreen(container);
    case shell::AdminTab::questionLibrary:
        return new assessments::QuestionBankScreen(container, true);
    case shell::AdminTab::users:
        return new admin_users::AdministratorUsersScreen(container);
    case shell::AdminTab::devices:
        return new admin_devices::AdministratorDevicesScreen(container);
    case shell::AdminTab::categories:
        return new admin_categories::AdministratorCategoriesScreen(container);
    case shell::AdminTab::reports:
        return new admin_reports::AdministratorReportsScreen(container);
    case shell::AdminTab::auditLog:
        return new admin_audit::AdministratorAuditScreen(container, true);
    case shell::AdminTab::settings:
        break;
    }
    return new profile::ProfileScreen(container, QCoreApplication::translate("Shell", "Settings"));
}

} // namespace

std::shared_ptr<const shell::ShellPages> shellTabPages()
{
    // Built on the first call and shared from then on. The table stores no container, since each
    // builder receives one per call, so several containers can use the same table.
    static const auto pages =
        std::make_shared<const shell::ShellPages>(shell::ShellPages{&buildStudentTabPage, &buildAdminTabPage});
    return pages;
}

void useShellTabPages(state::Container &container)
{
    container.overrideWithValue(shell::shellPagesProvider, shellTabPages());
}

} // namespace vardek::app
