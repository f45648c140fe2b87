/*
 * Turns a tab number into a new placeholder page with a translated title, with one function for
 * each role. The container is not consulted, so the number alone decides the page, and the caller
 * receives it without a parent.
 */
#include "features/shell/presentation/shell_tab_pages.h"

#include "core/widgets/placeholder_page.h"

#include <QCoreApplication>

namespace vardek::shell {

QWidget *buildStudentTabPage(int tab, state::Container &)
{
    switch (tab) {
    case 0:
        // The context "Shell" and the English text together are the lookup key, and the text
        // itself is shown when no translation is found; rewording it here cuts it off from
        // existing translations.
        return new PlaceholderPage(QCoreApplication::translate("Shell", "Home"));
    case 1:
        return new PlaceholderPage(QCoreApplication::translate("Shell", "Explore"));
    case 2:
        return new PlaceholderPage(QCoreApplication::translate("Shell", "My learning"));
    case 3:
        return new PlaceholderPage(QCoreApplication::translate("Shell", "Alerts"));
    default:
        // Serves tab 4 and also any number outside 0 to 3, such as -1, so the result is never
        // null.
        return new PlaceholderPage(QCoreApplication::translate("Shell", "Account"));
    }
}

QWidget *buildAdminTabPage(int tab, state::Container &)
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
        // Stands for tab 8 and for any other number without a case; a further tab needs its own
        // case or it shows this page.
        return new PlaceholderPage(QCoreApplication::translate("Shell", "Settings"));
    }
}

} // namespace vardek::shell
