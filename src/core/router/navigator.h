#pragma once

// Shows the router's pages: the top page is visible, the pages below keep their widgets (and so
// their state) until they leave the stack. A page whose key stays at the same depth keeps its
// widget across navigation and hears the new location through RouteAware.

#include "core/router/router.h"

#include <QPointer>
#include <QStackedWidget>

namespace vardek {

// A top page whose route has a transition comes in with it when it is pushed and leaves with it
// when it is popped; other changes are shown at once.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(Router &router, QWidget *parent = nullptr);

    // The widget of the top page.
    QWidget *currentPage() const;
    // A back request: pops the router's top page unless the page keeps itself (RouteAware::willPop).
    // The back button of a page's app bar, the mouse's back button and Alt+Left call it.
    Q_INVOKABLE void pop();
    PageSwitcher &switcher() { return *switcher_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void sync();

    Router &router_;
    PageSwitcher *switcher_;
    struct Page {
        QString key;
        QPointer<QWidget> widget;
        std::optional<PageTransition> transition;
    };
    QList<Page> pages_;
};

} // namespace vardek
