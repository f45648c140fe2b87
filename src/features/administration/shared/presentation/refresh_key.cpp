/*
 * Runs a page's refresh callback on the platform's refresh key by one of two means. attach() looks
 * up the route around the page: with one, an event filter on the route catches the key; without
 * one, a QShortcut on the page does. A change of the page's parent runs attach() again, so the
 * means follows the page when it moves.
 */
#include "features/administration/shared/presentation/refresh_key.h"

#include "features/quizzes/presentation/quiz_page_route.h"

#include <QEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>

namespace vardek::admin_shared {

RefreshKey *RefreshKey::install(QWidget *page, std::function<void()> refresh)
{
    return new RefreshKey(page, std::move(refresh));
}

RefreshKey::RefreshKey(QWidget *page, std::function<void()> refresh)
    : QObject(page), page_(page), refresh_(std::move(refresh))
{
    page_->installEventFilter(this);
    attach();
}

void RefreshKey::attach()
{
    QWidget *route = quizzes::QuizPageRoute::of(page_);
    if (route == route_) {
        // Both are null on the first call for a page without a route, and the shortcut still has
        // to be made then.
        if (!route && !shortcut_) {
            shortcut_ = new QShortcut(QKeySequence::Refresh, page_);
            connect(shortcut_, &QShortcut::activated, this, [this] { refresh_(); });
        }
        return;
    }
    if (route_) {
        route_->removeEventFilter(this);
    }
    route_ = route;
    if (route_) {
        // Every key of the page, and of the page itself while it holds the focus, passes its page.
        route_->installEventFilter(this);
        // The filter answers the key from here on, so the shortcut goes.
        delete shortcut_;
        shortcut_ = nullptr;
    } else if (!shortcut_) {
        shortcut_ = new QShortcut(QKeySequence::Refresh, page_);
        connect(shortcut_, &QShortcut::activated, this, [this] { refresh_(); });
    }
}

bool RefreshKey::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed; returning false lets the page handle it as usual.
    if (watched == page_ && event->type() == QEvent::ParentChange) {
        attach();
        return false;
    }
    if (watched != route_ || !route_) {
        return false;
    }
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) {
        return false;
    }
    auto *key = static_cast<QKeyEvent *>(event);
    // A hidden page leaves the key to others.
    if (!key->matches(QKeySequence::Refresh) || !page_->isVisible()) {
        return false;
    }
    // Taking the override keeps the window's shortcuts from seeing the key; the key press
    // that follows refreshes.
    key->accept();
    // One press can arrive as an override and then as a key press; refreshing only on the second
    // runs the callback once.
    if (event->type() == QEvent::KeyPress) {
        refresh_();
    }
    return true;
}

} // namespace vardek::admin_shared
