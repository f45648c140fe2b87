#include "features/shell/presentation/shell_pages.h"

#include <QLoggingCategory>
#include <QWidget>

namespace vardek::shell {

namespace {

Q_LOGGING_CATEGORY(lcShell, "vardek.shell")

QWidget *unwiredPage(const char *role, int tab)
{
    qCCritical(lcShell) << "no page for" << role << "tab" << tab << "(the app's shell pages are not installed)";
    // Made without a parent, so the receiver has to take ownership.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("unwired-tab-page"));
    return page;
}

} // namespace

std::shared_ptr<const ShellPages> unwiredShellPages()
{
    // Created on the first call and shared by later ones.
    static const auto pages = std::make_shared<const ShellPages>(ShellPages{
        [](StudentTab tab, state::Container &) { return unwiredPage("student", int(tab)); },
        [](AdminTab tab, state::Container &) { return unwiredPage("administrator", int(tab)); },
    });
    return pages;
}

} // namespace vardek::shell
