#pragma once

// Shows the router's pages: the top page is visible, the pages below keep their widgets (and so
// their state) until they leave the stack. A page whose key stays at the same depth keeps its
// widget across navigation and hears the new location through RouteAware.

#include "core/router/router.h"

#include <QPointer>
#include <QStackedWidget>

namespace vardek {

class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(Router &router, QWidget *parent = nullptr);

    // The widget of the top page.
    QWidget *currentPage() const;

private:
    void sync();

    Router &router_;
    struct Page {
        QString key;
        QPointer<QWidget> widget;
    };
    QList<Page> pages_;
};

} // namespace vardek
