#include "app/shell_tab_pages.h"

#include "core/widgets/pages/placeholder_page.h"
#include "features/catalog/presentation/catalog_screen.h"
#include "features/dashboard/presentation/dashboard_screen.h"
#include "features/enrollments/presentation/my_courses_screen.h"
#include "features/notifications/presentation/notifications_screen.h"
#include "features/profile/presentation/profile_screen.h"

#include <QCoreApplication>

namespace vardek::shell {

QWidget *buildStudentTabPage(int tab, state::Container &container)
{
    switch (tab) {
    case 0:
        return new dashboard::DashboardScreen(container);
    case 1:
        return new catalog::CatalogScreen(container);
    case 2:
        return new enrollments::MyCoursesScreen(container);
    case 3:
        return new notifications::NotificationsScreen(container);
    default:
        return new profile::ProfileScreen(container, QCoreApplication::translate("Shell", "Account"));
    }
}

QWidget *buildAdminTabPage(int tab, state::Container &container)
{
    switch (tab) {
    case 0:
        return new PlaceholderPage(QCoreApplication::translate("Shell", "Overview"));
    case 1:
        return new PlaceholderPage(QCoreApplication::translate("Shell", "Courses"));
    case 2:
        return new PlaceholderPage(QCoreApplication::translate("Shell", "Question library"));
    case 3:
        return new PlaceholderPage(QCoreApplication::translate("Shell", "Users"));
    case 4:
        return new PlaceholderPage(QCoreApplication::translate("Shell", "Devices"));
    case 5:
        return new PlaceholderPage(QCoreApplication::translate("Shell", "Categories"));
    case 6:
        return new PlaceholderPage(QCoreApplication::translate("Shell", "Reports"));
    case 7:
        return new PlaceholderPage(QCoreApplication::translate("Shell", "Audit log"));
    default:
        return new profile::ProfileScreen(container, QCoreApplication::translate("Shell", "Settings"));
    }
}

} // namespace vardek::shell
