/*
 * Finds the window width that applies to a widget and tells watchers when it changes. Live
 * watchers stand in one shared set, which an override change walks; resizes, reparenting and
 * showing reach them through event filters. Both ways end in refresh(), which compares with the
 * last width.
 */
#include "core/widgets/navigation/side_rail_window_width.h"

#include <QEvent>
#include <QSet>
#include <QWidget>

namespace vardek {

namespace {

const char *const overrideProperty = "vardekWindowWidthOverride";

QSet<WindowWidthWatcher *> &watchers()
{
    static QSet<WindowWidthWatcher *> all;
    return all;
}

bool isInside(const QWidget *widget, const QWidget *root)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == root) {
            return true;
        }
    }
    return false;
}

} // namespace

double windowWidthOf(const QWidget *widget)
{
    if (!widget) {
        return 0;
    }
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // The override is tested before the window check, so one set on the window itself also
        // wins. A 500 px override inside a 1200 px window yields 500.
        const QVariant value = w->property(overrideProperty);
        if (value.isValid()) {
            return value.toDouble();
        }
        if (w->isWindow()) {
            return w->width();
        }
    }
    return 0;
}

void setWindowWidthOverride(QWidget *root, std::optional<double> width)
{
    // Setting an invalid QVariant removes a dynamic property, which makes the lookup continue to
    // the ancestors.
    root->setProperty(overrideProperty, width ? QVariant(*width) : QVariant());
    // Copy first: a watcher's callback may create or destroy other watchers.
    const auto all = watchers().values();
    for (WindowWidthWatcher *watcher : all) {
        // The copied pointer may be stale by now, so it is looked up before it is dereferenced.
        if (!watchers().contains(watcher)) {
            continue;
        }
        auto *watched = qobject_cast<QWidget *>(watcher->parent());
        if (watched && isInside(watched, root)) {
            watcher->refresh();
        }
    }
}

WindowWidthWatcher::WindowWidthWatcher(QWidget *widget, std::function<void(double)> onChange)
    : QObject(widget), widget_(widget), onChange_(std::move(onChange))
{
    watchers().insert(this);
    widget->installEventFilter(this);
    watchWindow();
    // The first width is stored without a callback; the creator reads it for itself.
    width_ = windowWidthOf(widget);
}

WindowWidthWatcher::~WindowWidthWatcher()
{
    watchers().remove(this);
}

void WindowWidthWatcher::refresh()
{
    if (!widget_) {
        return;
    }
    const double width = windowWidthOf(widget_);
    if (width != width_) {
        // Stored before the callback, so a nested refresh() does not report the same width twice.
        width_ = width;
        onChange_(width);
    }
}

void WindowWidthWatcher::watchWindow()
{
    QWidget *window = widget_ ? widget_->window() : nullptr;
    if (window == window_) {
        return;
    }
    // When the widget is its own window, the constructor's filter already serves both roles and
    // must not be removed here.
    if (window_ && window_ != widget_) {
        window_->removeEventFilter(this);
    }
    window_ = window;
    if (window_ && window_ != widget_) {
        window_->installEventFilter(this);
    }
}

bool WindowWidthWatcher::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == window_) {
            refresh();
        }
        break;
    case QEvent::ParentChange:
    // A moved ancestor sends the widget no ParentChange, so its next Show also checks for a new
    // window.
    case QEvent::Show:
        if (watched == widget_) {
            watchWindow();
            refresh();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vardek
