/*
 * Draws a circular busy indicator whose arc turns while its length swells and shrinks. One looping
 * animation, created with the ring, writes phase_ and requests a repaint; showing and hiding the
 * widget start and stop it. The drawing itself is in paint(), which works from its arguments
 * alone, so it needs no ring widget. A second widget centres a ring inside padding.
 */
#include "core/widgets/feedback/progress_ring.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/motion.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>

namespace vardek {

AppProgressRingMetrics AppProgressRing::metricsOf(Size size)
{
    switch (size) {
    case Size::tiny: return {12, 1.6};
    case Size::button: return {16, 2};
    case Size::small: return {20, 2};
    case Size::centred: return {36, 4};
    }
    // Reached only by a value outside the enumerators; it gives the same measures as the small
    // size.
    return {20, 2};
}

AppProgressRing::AppProgressRing(Size size, QWidget *parent)
    : AppProgressRing(metricsOf(size).diameter, metricsOf(size).stroke, parent)
{
}

AppProgressRing::AppProgressRing(int diameter, qreal stroke, QWidget *parent)
    : QWidget(parent), metrics_{diameter, stroke}, track_(AppColors::surfaceSoft), cycle_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("AppProgressRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Loading"));
    cycle_->setStartValue(0.0);
    cycle_->setEndValue(1.0);
    cycle_->setDuration(cycleMs);
    cycle_->setLoopCount(-1);
    connect(cycle_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        phase_ = value.toReal();
        update();
    });
}

AppProgressRing::~AppProgressRing() = default;

void AppProgressRing::setMetrics(AppProgressRingMetrics metrics)
{
    metrics_ = metrics;
    // The size hint follows the diameter and the size policy is fixed, so the layout must be told
    // to ask again.
    updateGeometry();
    update();
}

QColor AppProgressRing::color() const
{
    return color_.value_or(AppTheme::colorScheme().primary);
}

void AppProgressRing::setColor(std::optional<QColor> color)
{
    color_ = std::move(color);
    update();
}

// None means that no track is drawn at all, whereas a missing arc colour falls back to the primary
// colour.
void AppProgressRing::setTrackColor(std::optional<QColor> color)
{
    track_ = std::move(color);
    update();
}

bool AppProgressRing::isTurning() const
{
    return cycle_->state() == QAbstractAnimation::Running;
}

QSize AppProgressRing::sizeHint() const
{
    return QSize(metrics_.diameter, metrics_.diameter);
}

// phase_ keeps its last value when the animation stops. Under reduced motion that does not show,
// because paint() then ignores the phase.
void AppProgressRing::updateTurning()
{
    if (isVisible() && !shouldReduceMotion()) {
        if (cycle_->state() != QAbstractAnimation::Running) {
            cycle_->start();
        }
    } else {
        cycle_->stop();
    }
}

void AppProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTurning();
}

void AppProgressRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTurning();
}

void AppProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    // The largest centred square: a widget 40 wide and 20 high gives a side of 20 starting at x =
    // 10.
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    paint(painter, box, metrics_.stroke, color(), track_, phase_, shouldReduceMotion());
}

void AppProgressRing::paint(QPainter &painter, const QRectF &box, qreal stroke, const QColor &color,
                            const std::optional<QColor> &track, qreal phase, bool still)
{
    // A pen is centred on its path, so the circle is inset by half the stroke to keep the outer
    // edge inside the box. A box of 36 with a stroke of 4 gives a circle 32 across. A box no
    // larger than the stroke leaves nothing to draw.
    const QRectF circle = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    if (circle.isEmpty()) {
        return;
    }
    painter.save();
    painter.setBrush(Qt::NoBrush);
    if (track) {
        painter.setPen(QPen(*track, stroke));
        painter.drawEllipse(circle);
    }
    // The arc turns twice per cycle while it grows and shrinks; standing still, it is 270°.
    const qreal rotation = still ? 0.0 : phase * 720.0;
    // The sweep is 60° at phase 0, 165° at 0.25, 270° at 0.5 and 60° again at 1. With the rotation
    // ending on two full turns, the last frame meets the first without a jump.
    const qreal sweep = still ? 270.0 : 60.0 + 210.0 * (0.5 - 0.5 * qCos(2 * M_PI * phase));
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt takes sixteenths of a degree, counted anticlockwise from three o'clock, so 90 starts at
    // the top and the negative span runs clockwise. At phase 0.25 the start is -90° (-1440) and
    // the span -165° (-2640).
    painter.drawArc(circle, qRound((90.0 - rotation) * 16), qRound(-sweep * 16));
    painter.restore();
}

// ---------------------------------------------------------------------------------------------

AppLoadingIndicator::AppLoadingIndicator(AppProgressRing::Size size, int padding, QWidget *parent)
    : QWidget(parent), ring_(new AppProgressRing(size, this))
{
    setObjectName(QStringLiteral("AppLoadingIndicator"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    // The alignment keeps the ring at its own size when the indicator is stretched. A 36 ring with
    // padding 16 asks for 68 by 68.
    layout->addWidget(ring_, 0, Qt::AlignCenter);
}

} // namespace vardek
