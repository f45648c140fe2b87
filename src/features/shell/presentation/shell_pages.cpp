#include "features/shell/presentation/shell_pages.h"

#include "core/widgets/pages/placeholder_page.h"

#include <QCoreApplication>

namespace vardek::shell {

namespace {

constexpr const char *kStudentTitles[studentTabCount] = {
    QT_TRANSLATE_NOOP("Shell", "Home"),  QT_TRANSLATE_NOOP("Shell", "Explore"), QT_TRANSLATE_NOOP("Shell", "My learning"),
    QT_TRANSLATE_NOOP("Shell", "Alerts"), QT_TRANSLATE_NOOP("Shell", "Account"),
};

constexpr const char *kAdminTitles[adminTabCount] = {
    QT_TRANSLATE_NOOP("Shell", "Overview"),   QT_TRANSLATE_NOOP("Shell", "Courses"),
    QT_TRANSLATE_NOOP("Shell", "Question library"), QT_TRANSLATE_NOOP("Shell", "Users"),
    QT_TRANSLATE_NOOP("Shell", "Devices"),    QT_TRANSLATE_NOOP("Shell", "Categories"),
    QT_TRANSLATE_NOOP("Shell", "Reports"),    QT_TRANSLATE_NOOP("Shell", "Audit log"),
    QT_TRANSLATE_NOOP("Shell", "Settings"),
};

} // namespace

std::shared_ptr<const ShellPages> placeholderShellPages()
{
    static const auto pages = std::make_shared<const ShellPages>(ShellPages{
        [](StudentTab tab, state::Container &) -> QWidget * {
            return new PlaceholderPage(QCoreApplication::translate("Shell", kStudentTitles[int(tab)]));
        },
        [](AdminTab tab, state::Container &) -> QWidget * {
            return new PlaceholderPage(QCoreApplication::translate("Shell", kAdminTitles[int(tab)]));
        },
    });
    return pages;
}

} // namespace vardek::shell
