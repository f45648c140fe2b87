#include "core/router/navigator.h"

namespace vardek {

Navigator::Navigator(Router &router, QWidget *parent) : QStackedWidget(parent), router_(router)
{
    connect(&router_, &Router::pagesChanged, this, &Navigator::sync);
    sync();
}

QWidget *Navigator::currentPage() const
{
    return pages_.isEmpty() ? nullptr : pages_.last().widget.data();
}

void Navigator::sync()
{
    const QList<RouteMatch> &matches = router_.pages();
    QList<Page> next;
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const RouteMatch &match = matches[i];
        if (i < pages_.size() && pages_[i].key == match.pageKey && pages_[i].widget) {
            if (auto *aware = dynamic_cast<RouteAware *>(pages_[i].widget.data())) {
                aware->routeChanged(match);
            }
            next.append(pages_[i]);
            continue;
        }
        QWidget *widget = router_.buildPage(match);
        addWidget(widget);
        next.append(Page{match.pageKey, widget});
    }
    // Widgets of pages that left the stack go.
    for (const Page &old : pages_) {
        const bool kept = std::any_of(next.begin(), next.end(), [&](const Page &p) { return p.widget == old.widget; });
        if (!kept && old.widget) {
            removeWidget(old.widget);
            old.widget->deleteLater();
        }
    }
    pages_ = next;
    if (QWidget *top = currentPage()) {
        setCurrentWidget(top);
    }
}

} // namespace vardek
