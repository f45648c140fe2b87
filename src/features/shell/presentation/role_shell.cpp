/*
 * Builds a tabbed frame in one of two forms and keeps it in step with the navigation state. The
 * constructor makes only the outer layout, because the frame's content comes from virtual methods
 * of the derived class; start must follow before anything shows. buildFrame lays out empty
 * placeholders and wires the signals, then refresh swaps in the real pages and pushes selection
 * and destinations to the rail or the bar.
 */
#include "features/shell/presentation/role_shell.h"

#include "core/state/bind.h"
#include "core/widgets/navigation/bottom_nav.h"
#include "core/widgets/buttons/hover_scope.h"
#include "core/widgets/navigation/side_rail.h"
#include "core/widgets/pages/workspace_views.h"
#include "features/shell/application/rail_expanded_notifier.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace vardek::shell {

RoleShell::RoleShell(state::Container &container, int tabCount, QWidget *parent)
    : QWidget(parent), container_(container), navigation_(tabCount)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

// Gives null for a tab number out of range too, and for any tab before start, when the list is
// still empty.
QWidget *RoleShell::page(int tab) const
{
    return built_.value(tab, nullptr);
}

void RoleShell::start()
{
    state::bind(this, container_, railExpandedProvider, [this](bool expanded) {
        railExpanded_ = expanded;
        refresh();
    });
    buildFrame(width() >= railMinWidth);
}

void RoleShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= railMinWidth;
    // Only a change of form rebuilds: from 950 to 880 wide turns false while the rail still
    // stands, but from 950 to 920 nothing happens. Before start there is no frame to replace.
    if (frame_ && wide != showsRail()) {
        buildFrame(wide);
    }
}

void RoleShell::buildFrame(bool wide)
{
    // The pages of the old frame go with it: only state held in providers carries over.
    if (frame_) {
        // deleteLater acts only once control is back in the event loop, so without hiding, the old
        // frame would share the layout with the new one until then.
        frame_->hide();
        frame_->deleteLater();
    }
    // These pointed into the old frame. refresh tells the form by which one is set, and the nulls
    // in built_ make it build the visited pages again.
    rail_ = nullptr;
    bottomNav_ = nullptr;
    built_ = QList<QWidget *>(navigation_.tabCount(), nullptr);

    stack_ = new AppWorkspacePane;
    for (int tab = 0; tab < navigation_.tabCount(); ++tab) {
        // One placeholder per tab keeps stack index and tab number equal from the start.
        stack_->addWidget(new QWidget);
    }
    hoverScopedChildren(stack_);

    if (wide) {
        rail_ = new AppSideRail;
        rail_->setBody(stack_);
        rail_->setGroupStarts(railGroupStarts());
        rail_->setFooter(buildRailFooter());
        connect(rail_, &AppSideRail::destinationSelected, this, [this](int index) { onRailSelected(index); });
        connect(rail_, &AppSideRail::toggleExpandedRequested, this,
                [this] { state::notifierOf(container_, railExpandedProvider).toggle(); });
        frame_ = rail_;
    } else {
        frame_ = new QWidget;
        auto *column = new QVBoxLayout(frame_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        bottomNav_ = new AppBottomNav;
        column->addWidget(stack_, 1);
        column->addWidget(bottomNav_);
        connect(bottomNav_, &AppBottomNav::destinationSelected, this, [this](int index) { onBarSelected(index); });
    }
    layout()->addWidget(frame_);
    refresh();
}

void RoleShell::refresh()
{
    // The binding in start is made before the first frame; a value arriving then is only stored,
    // and the refresh that ends buildFrame applies it.
    if (!frame_) {
        return;
    }
    for (int tab = 0; tab < navigation_.tabCount(); ++tab) {
        if (navigation_.isVisited(tab) && !built_[tab]) {
            QWidget *page = buildPage(tab);
            QWidget *placeholder = stack_->widget(tab);
            // Inserting first pushes the placeholder from tab to tab + 1, and removing it brings
            // the later tabs back to their own index. removeWidget does not delete, hence the
            // deleteLater.
            stack_->insertWidget(tab, page);
            stack_->removeWidget(placeholder);
            placeholder->deleteLater();
            built_[tab] = page;
        }
    }
    stack_->setCurrentIndex(navigation_.selected());
    if (rail_) {
        rail_->setDestinations(railDestinations());
        rail_->setSelectedIndex(navigation_.selected());
        rail_->setExpanded(railExpanded_);
    }
    if (bottomNav_) {
        bottomNav_->setDestinations(barDestinations());
        // The bar takes its index from the derived shell, whereas the rail uses the tab number
        // itself.
        bottomNav_->setSelectedIndex(phoneSelectedIndex());
    }
}

} // namespace vardek::shell
