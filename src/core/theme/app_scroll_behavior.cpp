/*
 * Turns the scroll bars of scroll areas on or off by window width and by whether the area sits in
 * a popup. install() puts one filter on the application, which passes each scroll area being
 * polished to apply(); that gives the area a ScrollbarTracker as a child. The tracker's follow()
 * finds the area's window and update() applies the decision. Dynamic properties on the widgets
 * carry the popup and unmanaged marks, so they can be set before a tracker exists.
 */
#include "core/theme/app_scroll_behavior.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPointer>

#include <optional>

namespace vardek {

namespace {

constexpr char popupProperty[] = "vardekScrollPopup";
constexpr char unmanagedProperty[] = "vardekScrollUnmanaged";
// Helpers are found by name: they have no meta-object of their own.
constexpr char trackerName[] = "vardekScrollbarTracker";
constexpr char installerName[] = "vardekScrollBehavior";

// Keeps one scroll area's policies in step with the decision: watches the area (shown, moved to
// another window) and its current window (resized).
class ScrollbarTracker final : public QObject {
public:
    // The area is the parent, so the tracker dies with it and area_ can be a plain pointer. The
    // parent link and the name are also how trackerOf() finds it.
    explicit ScrollbarTracker(QAbstractScrollArea *area) : QObject(area), area_(area)
    {
        setObjectName(QLatin1String(trackerName));
        area->installEventFilter(this);
        follow();
    }

    void follow()
    {
        QWidget *window = area_->window();
        if (window != window_) {
            if (window_) {
                window_->removeEventFilter(this);
            }
            window_ = window;
            if (window_ != area_) {
                window_->installEventFilter(this);
            }
        }
        update();
    }

    void update()
    {
        // An unmanaged area keeps its tracker, but its policies are left to whoever set them.
        if (area_->property(unmanagedProperty).toBool()) {
            return;
        }
        const bool show =
            !AppScrollBehavior::hideScrollbar(window_->width(), AppScrollBehavior::isInsidePopup(area_));
        // Sets the policies only when the decision changes. shown_ starts empty, which equals
        // neither answer, so the first pass always applies one.
        if (shown_ == show) {
            return;
        }
        shown_ = show;
        const Qt::ScrollBarPolicy policy = show ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
        area_->setVerticalScrollBarPolicy(policy);
        area_->setHorizontalScrollBarPolicy(policy);
    }

    // Makes the next update() set the policies even if its decision matches the last one, as they
    // may have been changed by hand while the area was unmanaged.
    void forget() { shown_.reset(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A resize of the area also re-checks its window: when a tree is assembled bottom-up the
        // area moves into another window without a parent change of its own.
        if (watched == area_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show ||
                                 event->type() == QEvent::Resize)) {
            follow();
        } else if (watched == window_ && event->type() == QEvent::Resize) {
            update();
        }
        // Only observes: the event still reaches the widget.
        return false;
    }

private:
    QAbstractScrollArea *area_;
    QPointer<QWidget> window_;
    std::optional<bool> shown_;
};

// Null when the area has no tracker yet. The cast relies on no other direct child bearing this
// name.
ScrollbarTracker *trackerOf(const QAbstractScrollArea *area)
{
    return static_cast<ScrollbarTracker *>(
        area->findChild<QObject *>(QLatin1String(trackerName), Qt::FindDirectChildrenOnly));
}

class ScrollBehaviorInstaller final : public QObject {
public:
    explicit ScrollBehaviorInstaller(QObject *parent) : QObject(parent) { setObjectName(QLatin1String(installerName)); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto *area = qobject_cast<QAbstractScrollArea *>(watched)) {
                AppScrollBehavior::apply(area);
            }
        }
        return false;
    }
};

} // namespace

bool AppScrollBehavior::hideScrollbar(int windowWidth, bool insidePopup)
{
    if (insidePopup) {
        return true;
    }
    // A window exactly at the minimum width shows its scroll bars.
    return windowWidth < minWidthForScrollbars;
}

bool AppScrollBehavior::isInsidePopup(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // The mark is tested before the window type, so an embedded widget or a plain window can
        // count as a popup too.
        if (w->property(popupProperty).toBool()) {
            return true;
        }
        // The walk ends at the nearest window: a plain window opened from a dialog is not inside a
        // popup on that account.
        if (w->isWindow()) {
            const Qt::WindowType type = w->windowType();
            return type == Qt::Popup || type == Qt::Dialog || type == Qt::Sheet;
        }
    }
    return false;
}

void AppScrollBehavior::markAsPopup(QWidget *widget, bool popup)
{
    // Must come before the updates below, which read the property again through isInsidePopup().
    // Clearing it does not free an area that has another marked ancestor or a dialog as its
    // window.
    widget->setProperty(popupProperty, popup);
    QList<QAbstractScrollArea *> areas = widget->findChildren<QAbstractScrollArea *>();
    // findChildren() leaves out the widget itself, which may be a scroll area too.
    if (auto *self = qobject_cast<QAbstractScrollArea *>(widget)) {
        areas.append(self);
    }
    for (auto *area : areas) {
        if (auto *tracker = trackerOf(area)) {
            tracker->update();
        }
    }
}

void AppScrollBehavior::apply(QAbstractScrollArea *area)
{
    // Repeated calls reuse the tracker, so an area does not get two of them; the call then serves
    // as a re-check of its window.
    if (auto *tracker = trackerOf(area)) {
        tracker->follow();
        return;
    }
    new ScrollbarTracker(area);
}

void AppScrollBehavior::setManaged(QAbstractScrollArea *area, bool managed)
{
    area->setProperty(unmanagedProperty, !managed);
    if (auto *tracker = trackerOf(area)) {
        // Comes before update(), which would otherwise return early when the decision is the same
        // as before.
        tracker->forget();
        if (managed) {
            tracker->update();
        }
    }
}

void AppScrollBehavior::install(QApplication &application)
{
    // The named child marks the application as done, so a second call adds no second filter.
    if (!application.findChild<QObject *>(QLatin1String(installerName), Qt::FindDirectChildrenOnly)) {
        application.installEventFilter(new ScrollBehaviorInstaller(&application));
    }
}

} // namespace vardek
