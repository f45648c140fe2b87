#pragma once

// RoleShell: the frame both role shells share. The tab pages sit in one stack (only the selected
// page shown, only its hover active, every built page kept); a tab's page is built the first time
// the tab is selected. From 900 px of width the stack is the body of the side rail, below it the
// stack stands above the bottom bar. Crossing 900 px builds the frame and the visited pages anew
// in the other form; the selection and the visited set carry over.

#include "core/widgets/navigation/bottom_nav.h"
#include "core/widgets/navigation/side_rail_item.h"
#include "features/shell/application/shell_navigation.h"

#include <QList>
#include <QSet>
#include <QWidget>

class QStackedWidget;

namespace vardek {
class AppSideRail;
class AppBottomNav;
namespace state {
class Container;
}
} // namespace vardek

namespace vardek::shell {

class RoleShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int railMinWidth = 900;

    bool showsRail() const { return rail_ != nullptr; }
    // The frame's navigation: the rail from 900 px, the bar below (null otherwise).
    AppSideRail *rail() const { return rail_; }
    AppBottomNav *bottomNav() const { return bottomNav_; }
    QStackedWidget *pages() const { return stack_; }
    // The tab's page once the tab has been visited; null before.
    QWidget *page(int tab) const;
    const ShellNavigation &navigation() const { return navigation_; }

protected:
    RoleShell(state::Container &container, int tabCount, QWidget *parent);

    // Builds the first frame; derived shells call it at the end of their constructor.
    void start();
    // Brings the frame up to date with the navigation state and the badges.
    void refresh();

    virtual QWidget *buildPage(int tab) = 0;
    virtual QList<AppSideRailDestination> railDestinations() const = 0;
    virtual QList<AppBottomNavDestination> barDestinations() const = 0;
    virtual int phoneSelectedIndex() const = 0;
    virtual void onRailSelected(int index) = 0;
    virtual void onBarSelected(int index) = 0;
    virtual QWidget *buildRailFooter() { return nullptr; }
    virtual QSet<int> railGroupStarts() const { return {}; }

    void resizeEvent(QResizeEvent *event) override;

    state::Container &container_;
    ShellNavigation navigation_;

private:
    void buildFrame(bool wide);

    bool railExpanded_ = true;
    QWidget *frame_ = nullptr;
    AppSideRail *rail_ = nullptr;
    AppBottomNav *bottomNav_ = nullptr;
    QStackedWidget *stack_ = nullptr;
    // The built page of each tab, null while the tab shows its empty placeholder.
    QList<QWidget *> built_;
};

} // namespace vardek::shell
