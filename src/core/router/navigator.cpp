#include "core/router/navigator.h"

#include "core/widgets/pages/page_app_bar.h"
#include "core/widgets/pages/page_overlays.h"

#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcut>

namespace vardek {

Navigator::Navigator(Router &router, QWidget *parent)
    : QStackedWidget(parent), router_(router), switcher_(new PageSwitcher(this))
{
    // Pages above the first show a back button in their app bar.
    markAsPageNavigator(this);
    auto *back = new QShortcut(QKeySequence::Back, this);
    back->setContext(Qt::WidgetWithChildrenShortcut);
    connect(back, &QShortcut::activated, this, &Navigator::pop);
    connect(&router_, &Router::pagesChanged, this, &Navigator::sync);
    sync();
}

QWidget *Navigator::currentPage() const
{
    return pages_.isEmpty() ? nullptr : pages_.last().widget.data();
}

void Navigator::pop()
{
    if (!router_.canPop()) {
        return;
    }
    if (auto *aware = dynamic_cast<RouteAware *>(currentPage()); aware && !aware->willPop()) {
        return;
    }
    router_.pop();
}

void Navigator::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        event->accept();
        pop();
        return;
    }
    QStackedWidget::mousePressEvent(event);
}

void Navigator::sync()
{
    const QList<RouteMatch> &matches = router_.pages();
    QWidget *previousTop = currentPage();
    const std::optional<PageTransition> previousTransition =
        pages_.isEmpty() ? std::nullopt : pages_.last().transition;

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
        next.append(Page{match.pageKey, widget, router_.transitionOf(match)});
    }
    const QList<Page> old = pages_;
    pages_ = next;

    QWidget *top = currentPage();
    const bool topIsNew = std::none_of(old.begin(), old.end(), [top](const Page &p) { return p.widget == top; });
    if (top && top != previousTop) {
        if (topIsNew && pages_.last().transition && previousTop) {
            switcher_->push(top, *pages_.last().transition);
        } else if (!topIsNew && previousTransition) {
            switcher_->pop(top, *previousTransition);
        } else {
            switcher_->finish();
            setCurrentWidget(top);
        }
    }
    // Widgets of pages that left the stack go (a running transition shows a picture of them). At
    // once, before anything else happens: their overlays close, and neither they nor their
    // overlays listen to providers any more (a session that ends takes the shell's panel and
    // dialogs with it, and the reset that follows rebuilds nothing for them).
    for (const Page &page : old) {
        const bool kept = std::any_of(pages_.begin(), pages_.end(), [&](const Page &p) { return p.widget == page.widget; });
        if (!kept && page.widget) {
            closeOverlaysOf(page.widget);
            closeSubscriptionsWithin(page.widget);
            removeWidget(page.widget);
            page.widget->deleteLater();
        }
    }
}

} // namespace vardek
