/*
 * Keeps a hovered and a pressed look for each view and clears them when the pointer or the page
 * moves away. Each view's event filter feeds noteHoverPointer, while one application-wide router
 * checks pointer moves against the engaged views and reacts to covering windows. All changes pass
 * through setLooks, which updates the flags and the router and then emits changed(). After
 * suppressHover, a view stays unhovered until the pointer has really moved, so a page that appears
 * under a resting pointer does not light up.
 */
#include "core/widgets/buttons/hover_reset.h"

#include "core/widgets/buttons/hover_scope.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QSet>

namespace vardek {

// The app-wide pointer check: one event filter on the application for every HoverReset. A
// pointer move costs one emptiness test unless some view is hovered or pressed.
class HoverResetRouter final : public QObject {
public:
    // The router, created with the first view.
    static HoverResetRouter *instance()
    {
        // The router is a child of the application, so this QPointer becomes null when the
        // application goes, and views destroyed later find no router.
        QPointer<HoverResetRouter> &router = current();
        if (!router && QCoreApplication::instance()) {
            router = new HoverResetRouter(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(router);
        }
        return router;
    }

    // The router if there is one (none before the first view or after the application).
    static HoverResetRouter *existing() { return current(); }

    void add(HoverReset *reset) { all_.insert(reset); }
    // Must clear both sets, since they hold plain pointers and the view's HoverReset is being
    // destroyed.
    void remove(HoverReset *reset)
    {
        all_.remove(reset);
        engaged_.remove(reset);
    }
    void setEngaged(HoverReset *reset, bool engaged)
    {
        if (engaged) {
            engaged_.insert(reset);
        } else {
            engaged_.remove(reset);
        }
    }
    QList<HoverReset *> all() const { return QList<HoverReset *>(all_.cbegin(), all_.cend()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove:
            if (!engaged_.isEmpty()) {
                const QPointF global = static_cast<QMouseEvent *>(event)->globalPosition();
                // Clearing a look emits changed(), and receivers may alter engaged_; the loop
                // therefore walks a copy and checks that each entry is still in the set.
                const QList<HoverReset *> engaged(engaged_.cbegin(), engaged_.cend());
                for (HoverReset *reset : engaged) {
                    if (engaged_.contains(reset)) {
                        reset->checkPointerOutside(global);
                    }
                }
            }
            break;
        case QEvent::Show:
            // A popup, a dialog or a sheet opening covers the pages of every other window.
            if (watched->isWidgetType()) {
                auto *widget = static_cast<QWidget *>(watched);
                if (widget->isWindow() && covers(widget)) {
                    // The new window counts as the current page, so views inside it keep their
                    // looks.
                    HoverReset::pageChanged(widget);
                }
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    using QObject::QObject;

    static QPointer<HoverResetRouter> &current()
    {
        static QPointer<HoverResetRouter> router;
        return router;
    }

    static bool covers(const QWidget *window)
    {
        // Compared as whole values, not as bits: Qt::Tool and Qt::ToolTip share bits with Popup,
        // Dialog and Sheet, yet do not count as covering unless modal.
        const Qt::WindowType type = window->windowType();
        return type == Qt::Popup || type == Qt::Dialog || type == Qt::Sheet || window->isModal();
    }

    QSet<HoverReset *> all_;
    // The views with a hovered or pressed look, kept up to date by setLooks.
    QSet<HoverReset *> engaged_;
};

HoverReset::HoverReset(QWidget *view) : QObject(view), view_(view)
{
    // Without tracking, moves with no button down would not arrive, and a suppressed view could
    // not notice the pointer moving inside it.
    view->setMouseTracking(true);
    view->installEventFilter(this);
    if (auto *router = HoverResetRouter::instance()) {
        router->add(this);
    }
}

HoverReset::~HoverReset()
{
    if (auto *router = HoverResetRouter::existing()) {
        router->remove(this);
    }
}

void HoverReset::setHoverResetHovered(bool value)
{
    // Hover is refused while disarmed; noteHoverPointer arms it again. Clearing is accepted at any
    // time.
    if (value && !hoverArmed_) {
        return;
    }
    if (value == hovered_) {
        return;
    }
    setLooks(value, pressed_);
}

void HoverReset::setHoverResetPressed(bool value)
{
    if (value != pressed_) {
        setLooks(hovered_, value);
    }
}

void HoverReset::noteHoverPointer(QPointF globalPosition)
{
    if (hoverSuppressed_) {
        // The first position after suppression becomes the anchor and gives distance 0, so an
        // Enter event alone does not hover. A move by (3, 4) from there gives 25, which is
        // compared with the squared limit, avoiding a root.
        if (!suppressAnchor_) {
            suppressAnchor_ = globalPosition;
        }
        const QPointF moved = globalPosition - *suppressAnchor_;
        const qreal distanceSquared = moved.x() * moved.x() + moved.y() * moved.y();
        // A distance that cannot be measured counts as moved.
        if (!(distanceSquared <= rearmDistanceSquared)) {
            hoverSuppressed_ = false;
            suppressAnchor_.reset();
        } else {
            return;
        }
    }
    // Below an inactive scope (a hidden tab) nothing hovers.
    if (!HoverScope::of(view_)) {
        return;
    }
    // Arming comes first, or the setter would refuse the value.
    hoverArmed_ = true;
    setHoverResetHovered(true);
}

void HoverReset::clearHoverReset()
{
    if (hovered_ || pressed_) {
        setLooks(false, false);
    }
}

// The flags are set before the looks are cleared, so receivers of changed() already find hover
// suppressed. Dropping the old anchor makes the next pointer position the new one.
void HoverReset::suppressHover()
{
    hoverArmed_ = false;
    suppressAnchor_.reset();
    hoverSuppressed_ = true;
    clearHoverReset();
}

void HoverReset::pageChanged(const QWidget *currentPage)
{
    auto *router = HoverResetRouter::existing();
    if (!router) {
        return;
    }
    for (HoverReset *reset : router->all()) {
        QWidget *view = reset->view_;
        // With no current page, all views are suppressed. isAncestorOf stops at window borders, so
        // a view in a dialog opened from the page counts as outside it.
        if (view && (!currentPage || (view != currentPage && !currentPage->isAncestorOf(view)))) {
            reset->suppressHover();
        }
    }
}

// The reverse of pageChanged: it affects root and the views below it, and a null root does
// nothing.
void HoverReset::suppressWithin(const QWidget *root)
{
    auto *router = HoverResetRouter::existing();
    if (!router || !root) {
        return;
    }
    for (HoverReset *reset : router->all()) {
        QWidget *view = reset->view_;
        if (view && (view == root || root->isAncestorOf(view))) {
            reset->suppressHover();
        }
    }
}

bool HoverReset::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != view_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Enter:
        if (interactive_) {
            noteHoverPointer(static_cast<QEnterEvent *>(event)->globalPosition());
        }
        break;
    case QEvent::MouseMove: {
        const auto *move = static_cast<QMouseEvent *>(event);
        // Moves with a button down are dragging and do not start a hover.
        if (interactive_ && move->buttons() == Qt::NoButton) {
            noteHoverPointer(move->globalPosition());
        }
        break;
    }
    case QEvent::Leave:
        // Clearing does not depend on interactive_. If both looks were on, changed() is emitted
        // twice.
        setHoverResetHovered(false);
        setHoverResetPressed(false);
        break;
    case QEvent::Hide:
    // A modal dialog blocks the window; like hiding, this may come without a Leave event.
    case QEvent::WindowBlocked:
        suppressHover();
        break;
    default:
        break;
    }
    return false;
}

// Both flags and the router are updated before the signal, so receivers read a consistent pair.
// existing() is used so that a late change creates no router.
void HoverReset::setLooks(bool hovered, bool pressed)
{
    hovered_ = hovered;
    pressed_ = pressed;
    if (auto *router = HoverResetRouter::existing()) {
        router->setEngaged(this, hovered_ || pressed_);
    }
    if (view_) {
        emit changed();
    }
}

// Covers drags: while a button is held the view keeps the mouse and gets no Leave, so the looks
// are cleared here once the pointer is outside.
void HoverReset::checkPointerOutside(QPointF globalPosition)
{
    if (!hovered_ && !pressed_) {
        return;
    }
    if (!view_ || !view_->isVisible()) {
        return;
    }
    const QPointF local = view_->mapFromGlobal(globalPosition);
    // The far edges are excluded: in a view 100 wide, x = 99.9 is inside and x = 100 is outside.
    const bool inside = local.x() >= 0 && local.y() >= 0 && local.x() < view_->width() && local.y() < view_->height();
    if (!inside) {
        hoverArmed_ = false;
        suppressAnchor_ = globalPosition;
        clearHoverReset();
    }
}

} // namespace vardek
