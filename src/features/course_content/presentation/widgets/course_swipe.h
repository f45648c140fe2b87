#pragma once

// The horizontal gestures of the course pages. Both let every press, move and release through to
// the views under them and only watch how a horizontal drag ends.
//
// ModulePagerSwipe wraps the module body: a drag that ends faster than 700 logical px/s towards
// the right goes to the previous module (back to the course on the first), one faster than 700
// towards the left to the next (nothing on the last); exactly 700 does nothing.
// CourseEdgeBack lies over a page body: a drag that starts within 28 px of the left edge and
// ends faster than 250 px/s towards the right goes back; exactly 250 does nothing.
//
// The velocity is the horizontal distance over the last 100 ms of the drag divided by that time.

#include "features/course_content/domain/module_page_rules.h"

#include <QList>
#include <QPointF>
#include <QWidget>

#include <functional>

namespace vardek::course_content {

// Watches the mouse drags inside `area` (the widget and its descendants) without consuming them.
class HorizontalDragWatcher : public QObject {
    Q_OBJECT
public:
    explicit HorizontalDragWatcher(QWidget *area);
    ~HorizontalDragWatcher() override;

Q_SIGNALS:
    // A drag ended: where it started (in the area's coordinates) and its horizontal velocity in
    // logical px/s (positive towards the right). Drags that moved more vertically than
    // horizontally are not reported.
    void dragEnded(QPointF start, double velocity);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Sample {
        QPointF position;
        qint64 time;
    };
    QWidget *area_;
    bool tracking_ = false;
    QPointF start_;
    QList<Sample> samples_;
};

class ModulePagerSwipe : public QWidget {
    Q_OBJECT
public:
    ModulePagerSwipe(QWidget *child, std::function<void()> onPrevious, std::function<void()> onNext,
                     QWidget *parent = nullptr);

    QWidget *child() const { return child_; }
    // What a drag ending with this velocity does (and does it).
    ModuleSwipeAction handleDragEnd(double velocity);

private:
    QWidget *child_;
    std::function<void()> onPrevious_;
    std::function<void()> onNext_;
};

class CourseEdgeBack : public QWidget {
    Q_OBJECT
public:
    CourseEdgeBack(QWidget *child, std::function<void()> onBack, QWidget *parent = nullptr);

    QWidget *child() const { return child_; }
    // Whether a drag from `start` ending with this velocity goes back (and goes back).
    bool handleDragEnd(QPointF start, double velocity);

private:
    QWidget *child_;
    std::function<void()> onBack_;
};

} // namespace vardek::course_content
