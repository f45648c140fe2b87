/*
 * Turns mouse drags into page navigation without taking events from the widgets underneath. An
 * application-wide event filter follows each left-button drag inside one widget, keeps its recent
 * positions and, on release, emits the start point and the horizontal velocity. Two wrapper
 * widgets each own such a watcher and run a callback when the start and velocity satisfy their
 * rule. The wrappers may be nested and then both see the same drag, so the pager gives way to the
 * edge-back around it.
 */
#include "features/course_content/presentation/widgets/course_swipe.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cmath>

namespace vardek::course_content {

namespace {

constexpr qint64 velocityWindowMs = 100;

// The application filter sees events for every object, including window objects that are not
// widgets, so the cast rejects those. isAncestorOf does not count the widget itself, hence the
// separate comparison.
bool isInside(const QObject *object, const QWidget *area)
{
    const auto *widget = qobject_cast<const QWidget *>(object);
    return widget && (widget == area || area->isAncestorOf(widget));
}

QVBoxLayout *wrap(QWidget *owner, QWidget *child)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    return layout;
}

} // namespace

// The area is also the QObject parent, so the watcher is deleted along with the widget it points
// to.
HorizontalDragWatcher::HorizontalDragWatcher(QWidget *area) : QObject(area), area_(area)
{
    qApp->installEventFilter(this);
}

HorizontalDragWatcher::~HorizontalDragWatcher()
{
    qApp->removeEventFilter(this);
}

bool HorizontalDragWatcher::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) {
        return false;
    }
    if (!isInside(watched, area_) || !area_->isVisible()) {
        return false;
    }
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // Events arrive at different child widgets, each with its own local coordinates. Going through
    // the global position puts all samples in the area's system, so they can be subtracted from
    // each other.
    const QPointF position = area_->mapFromGlobal(mouse->globalPosition());
    const qint64 time = qint64(mouse->timestamp());
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        tracking_ = true;
        start_ = position;
        samples_ = {{position, time}};
    } else if (type == QEvent::MouseMove && tracking_ && (mouse->buttons() & Qt::LeftButton)) {
        samples_.append({position, time});
        // Drops samples older than 100 ms but keeps at least two, so that a distance and a time
        // remain. With samples at 0, 50 and 120 ms and a new one at 180, those at 0 and 50 go and
        // the velocity covers the last 60 ms.
        while (samples_.size() > 2 && time - samples_.first().time > velocityWindowMs) {
            samples_.removeFirst();
        }
    } else if (type == QEvent::MouseButtonRelease && tracking_ && mouse->button() == Qt::LeftButton) {
        // Qt offers an ignored mouse event to the parent widget next, and the filter sees it
        // again. Clearing the flag at the first sight keeps one release from being reported twice.
        tracking_ = false;
        samples_.append({position, time});
        while (samples_.size() > 2 && time - samples_.first().time > velocityWindowMs) {
            samples_.removeFirst();
        }
        const QPointF moved = position - start_;
        const Sample first = samples_.first();
        const double seconds = double(time - first.time) / 1000.0;
        // Direction is judged over the whole drag but velocity only over the kept samples, so a
        // drag to the right that flicks back at the end gives a negative velocity. Equal
        // distances, as in a plain click, are not reported, and the time check prevents a division
        // by zero.
        if (std::abs(moved.x()) > std::abs(moved.y()) && seconds > 0) {
            Q_EMIT dragEnded(start_, (position.x() - first.position.x()) / seconds);
        }
        samples_.clear();
    }
    return false;
}

ModulePagerSwipe::ModulePagerSwipe(QWidget *child, std::function<void()> onPrevious, std::function<void()> onNext,
                                   QWidget *parent)
    : QWidget(parent), child_(child), onPrevious_(std::move(onPrevious)), onNext_(std::move(onNext))
{
    wrap(this, child_);
    auto *watcher = new HorizontalDragWatcher(this);
    connect(watcher, &HorizontalDragWatcher::dragEnded, this, [this](QPointF start, double velocity) {
        // A drag from the edge strip of an enclosing edge-back belongs to it.
        for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            if (auto *edge = qobject_cast<CourseEdgeBack *>(ancestor)) {
                // mapTo needs an ancestor as its target, which this loop guarantees. If the pager
                // sits 10 px inside the edge-back, a start at x 15 maps to 25 and is dropped
                // whatever its velocity, while 20 maps to 30 and goes on.
                const QPointF atEdge = mapTo(edge, start);
                if (atEdge.x() >= 0 && atEdge.x() < edgeBackStripWidth) {
                    return;
                }
                // Only the nearest edge-back counts; any further out are not consulted.
                break;
            }
        }
        handleDragEnd(velocity);
    });
}

// An empty next callback tells the rule that there is no next module. The previous callback is
// called unchecked, so it must not be empty.
ModuleSwipeAction ModulePagerSwipe::handleDragEnd(double velocity)
{
    // The previous callback is always given (back to the course on the first module).
    const ModuleSwipeAction action = moduleSwipeAction(velocity, true, static_cast<bool>(onNext_));
    if (action == ModuleSwipeAction::previousModule || action == ModuleSwipeAction::backToCourse) {
        onPrevious_();
    } else if (action == ModuleSwipeAction::nextModule) {
        onNext_();
    }
    return action;
}

CourseEdgeBack::CourseEdgeBack(QWidget *child, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), child_(child), onBack_(std::move(onBack))
{
    wrap(this, child_);
    auto *watcher = new HorizontalDragWatcher(this);
    connect(watcher, &HorizontalDragWatcher::dragEnded, this,
            [this](QPointF start, double velocity) { handleDragEnd(start, velocity); });
}

// The strip is half open: x 0 belongs to it, x equal to the strip width does not. The back
// callback runs before true is returned and must not be empty.
bool CourseEdgeBack::handleDragEnd(QPointF start, double velocity)
{
    if (start.x() < 0 || start.x() >= edgeBackStripWidth || !edgeSwipeGoesBack(velocity)) {
        return false;
    }
    onBack_();
    return true;
}

} // namespace vardek::course_content
