/*
 * Paints a flat track with either a fill for a known share or a moving segment for work of unknown
 * length. The setters store a value and request a repaint. In the indeterminate mode a looping
 * animation drives phase_, which paintEvent() turns into the segment's position; updateRunning()
 * alone starts and stops it, whenever the mode or the visibility changes.
 */
#include "core/widgets/feedback/progress_bar.h"

#include "core/theme/app_theme.h"
#include "core/widgets/base/motion.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace vardek {

// A value of 0.25 in a width of 200 gives 50, and 1.4 gives 200. The clamp belongs here because
// setValue() stores its argument unchanged.
double progressFillWidth(double value, double width)
{
    return std::clamp(value, 0.0, 1.0) * width;
}

AppProgressBar::AppProgressBar(double value, int height, QWidget *parent)
    : QWidget(parent), value_(value), height_(height)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(height_);
}

void AppProgressBar::setValue(double value)
{
    value_ = value;
    update();
}

void AppProgressBar::setBarHeight(int height)
{
    height_ = height;
    setFixedHeight(height_);
}

void AppProgressBar::setColor(std::optional<QColor> color)
{
    color_ = std::move(color);
    update();
}

void AppProgressBar::setTrackColor(std::optional<QColor> color)
{
    trackColor_ = std::move(color);
    update();
}

QColor AppProgressBar::color() const
{
    return color_.value_or(AppTheme::colorScheme().primary);
}

QColor AppProgressBar::trackColor() const
{
    return trackColor_.value_or(AppColorMath::withOpacity(AppTheme::colorScheme().onSurface, 0.1));
}

void AppProgressBar::setIndeterminate(bool indeterminate)
{
    if (indeterminate_ == indeterminate) {
        return;
    }
    indeterminate_ = indeterminate;
    // Created on first use and then kept, so a bar that only shows a share never has an animation.
    // The bar is its parent and deletes it.
    if (indeterminate_ && !cycle_) {
        cycle_ = new QVariantAnimation(this);
        cycle_->setStartValue(0.0);
        cycle_->setEndValue(1.0);
        cycle_->setDuration(cycleMs);
        cycle_->setLoopCount(-1);
        connect(cycle_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            phase_ = value.toReal();
            update();
        });
    }
    updateRunning();
    update();
}

bool AppProgressBar::isRunning() const
{
    return cycle_ && cycle_->state() == QAbstractAnimation::Running;
}

// Safe to call at any time, as it derives the state afresh. Stopping also returns phase_ to 0, so
// the next run does not begin with a stale position.
void AppProgressBar::updateRunning()
{
    if (!cycle_) {
        return;
    }
    if (indeterminate_ && isVisible() && !shouldReduceMotion()) {
        if (cycle_->state() != QAbstractAnimation::Running) {
            cycle_->start();
        }
    } else {
        cycle_->stop();
        phase_ = 0;
    }
}

void AppProgressBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateRunning();
}

void AppProgressBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateRunning();
}

QSize AppProgressBar::sizeHint() const
{
    return {100, height_};
}

void AppProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), trackColor());
    if (indeterminate_) {
        // A third of the width, entering at the left and leaving at the right.
        const qreal segment = width() / 3.0;
        // Still (hidden, or motion reduced): the segment rests at the start.
        const qreal left = isRunning() ? -segment + phase_ * (width() + segment) : 0.0;
        // At a width of 300 the segment is 100 wide: phase 0 puts it at -100, phase 0.5 at 100 and
        // phase 1 at 300. Both ends lie outside the bar, so the loop restarts unseen; the
        // intersection trims what sticks out.
        painter.fillRect(QRectF(left, 0, segment, height()).intersected(QRectF(rect())), color());
        return;
    }
    painter.fillRect(QRectF(0, 0, progressFillWidth(value_, width()), height()), color());
}

} // namespace vardek
