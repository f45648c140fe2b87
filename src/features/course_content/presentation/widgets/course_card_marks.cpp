/*
 * Paints completion marks and card frames, as free functions for callers that hold a painter and
 * as widgets that wrap them. A surface needs a fixed order: shadows and fill first, then the
 * content, then the border, which BorderedSurface gets by painting the back itself and keeping a
 * separate border layer above its child. The hover area animates one opacity amount and repaints
 * its background from it, so the child is drawn on top. Both tappable widgets act on a left
 * release inside their own rectangle and otherwise pass the release on.
 */
#include "features/course_content/presentation/widgets/course_card_marks.h"

#include "core/theme/app_colors.h"
#include "core/widgets/base/motion.h"
#include "features/course_content/presentation/widgets/course_cards_style.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace vardek::course_content {

// Works in local coordinates after the translate; save and restore keep the caller's pen, brush
// and transform intact, so a list can paint many marks with one painter. The context widget
// decides between light and dark ring colours, while the done colours are the same in both.
void paintCourseStatusMark(QPainter &painter, QPointF topLeft, CourseMarkState state, const QWidget *context)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(topLeft);
    const QPointF centre(8, 8);
    switch (state) {
    case CourseMarkState::done: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(argbColor(0xFFD7E8DC));
        painter.drawEllipse(centre, 8, 8);
        QPen pen(argbColor(0xFF6A9A7C), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        QPainterPath check(QPointF(4.5, 8.2));
        check.lineTo(6.7, 10.4);
        check.lineTo(11.5, 5.4);
        painter.drawPath(check);
        break;
    }
    case CourseMarkState::partial:
    case CourseMarkState::none: {
        const bool partial = state == CourseMarkState::partial;
        const QColor ring = partial ? CourseCardsStyle::brand(context) : CourseCardsStyle::borderStrong(context);
        painter.setPen(QPen(ring, 1.7));
        painter.setBrush(Qt::NoBrush);
        // The pen straddles the path, so the ring reaches 6.2 + 0.85 = 7.05 from the centre and
        // stays inside the 16 px box.
        painter.drawEllipse(centre, 6.2, 6.2);
        if (partial) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ring);
            painter.drawEllipse(centre, 3, 3);
        }
        break;
    }
    }
    painter.restore();
}

namespace {

void paintShadow(QPainter &painter, const QRectF &rect, double radius, const SurfaceShadow &shadow)
{
    // A soft shadow drawn as layered translucent outlines growing by the blur.
    const int steps = std::max(1, int(shadow.blur / 2));
    QColor color = shadow.color;
    // The shadow's opacity is shared among the layers, which overlap towards the middle and so are
    // darkest there and fade outwards. A blur of 24 gives 12 layers, each with a twelfth of the
    // alpha, growing from 12 px for the outermost to 1 px for the innermost. A blur of 0 still
    // gives one layer, without growth, and no division by zero.
    const double alpha = color.alphaF() / steps;
    for (int i = steps; i >= 1; --i) {
        const double grow = shadow.blur * i / steps / 2;
        color.setAlphaF(alpha);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        const QRectF r = rect.translated(shadow.offset).adjusted(-grow, -grow, grow, grow);
        // The radius grows with the rectangle, which keeps the corners of all layers concentric.
        painter.drawRoundedRect(r, radius + grow, radius + grow);
    }
}

} // namespace

void paintSurfaceBehind(QPainter &painter, const QRectF &rect, const QColor &fill, double radius,
                        const QList<SurfaceShadow> &shadows)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Shadows go down in list order, and the fill then covers their inner part, so an opaque fill
    // leaves just the rim visible.
    for (const SurfaceShadow &shadow : shadows) {
        paintShadow(painter, rect, radius, shadow);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
}

void paintSurfaceBorder(QPainter &painter, const QRectF &rect, const QColor &borderColor, double radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(borderColor, 1.5));
    painter.setBrush(Qt::NoBrush);
    // Insetting by half the 1.5 px pen puts the stroke's outer edge on the rectangle's edge;
    // without it half the line would fall outside and be clipped when the rectangle is the whole
    // widget.
    painter.drawRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    painter.restore();
}

// ---------------------------------------------------------------------------------------------

CourseStatusMark::CourseStatusMark(CourseMarkState state, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), state_(state), onTap_(std::move(onTap))
{
    setFixedSize(16, 16);
    if (onTap_) {
        setCursor(Qt::PointingHandCursor);
    }
}

void CourseStatusMark::setState(CourseMarkState state)
{
    if (state_ != state) {
        state_ = state;
        update();
    }
}

void CourseStatusMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCourseStatusMark(painter, QPointF(0, 0), state_, this);
}

// A release after dragging off the mark is not a tap. Without a callback the base class ignores
// the event, so it travels to the parent and a mark inside a tappable row still lets the row
// react; with one, the return keeps the row from reacting too.
void CourseStatusMark::mouseReleaseEvent(QMouseEvent *event)
{
    if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        onTap_();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------

CourseCardHover::CourseCardHover(QWidget *child, double radius, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), child_(child), radius_(radius), onTap_(std::move(onTap)), fade_(new QVariantAnimation(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout reparents the child to this widget, which from then on owns it.
    layout->addWidget(child_);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    fade_->setDuration(200);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        amount_ = value.toDouble();
        update();
    });
}

CourseCardHover::~CourseCardHover() = default;

// Scales the colour's own alpha by the fade amount, so a half-transparent hover colour at amount
// 0.5 is painted at about a quarter opacity.
QColor CourseCardHover::currentFill() const
{
    QColor fill = hoverColor_.value_or(CourseCardsStyle::hoverFill(this));
    fill.setAlphaF(fill.alphaF() * amount_);
    return fill;
}

void CourseCardHover::fadeTo(double target)
{
    // Stopping first and starting from the current amount lets a fade reverse midway without a
    // jump: leaving at 0.4 runs from 0.4 to 0, still over the full duration. With reduced motion
    // the target is applied at once.
    fade_->stop();
    if (shouldReduceMotion()) {
        amount_ = target;
        update();
        return;
    }
    fade_->setStartValue(amount_);
    fade_->setEndValue(target);
    fade_->start();
}

void CourseCardHover::paintEvent(QPaintEvent *)
{
    if (amount_ <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(currentFill());
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

void CourseCardHover::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    fadeTo(1);
    QWidget::enterEvent(event);
}

// The flag changes immediately while the painted background lags behind, so isHovered() can be
// false while currentFill() is still visible. Moving onto the child is not a leave.
void CourseCardHover::leaveEvent(QEvent *event)
{
    hovered_ = false;
    fadeTo(0);
    QWidget::leaveEvent(event);
}

void CourseCardHover::mouseReleaseEvent(QMouseEvent *event)
{
    if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        onTap_();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------

// Paints the border above the child.
class BorderedSurface::Border : public QWidget {
public:
    explicit Border(BorderedSurface *owner) : QWidget(owner), owner_(owner)
    {
        // The layer covers the whole child, so without this attribute it would take the clicks
        // meant for the content.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintSurfaceBorder(painter, QRectF(rect()), owner_->borderColor(), owner_->radius());
    }

private:
    BorderedSurface *owner_;
};

BorderedSurface::BorderedSurface(QWidget *child, QColor fill, QColor borderColor, std::optional<double> radius,
                                 QList<SurfaceShadow> shadows, QWidget *parent)
    : QWidget(parent), child_(child), fill_(fill), border_(borderColor), radius_(radius.value_or(16)),
      shadows_(std::move(shadows))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child_);
    // The layer stays out of the layout, since a layout item would be placed below the child
    // instead of over it; its geometry is therefore set by hand in event().
    borderLayer_ = new Border(this);
    borderLayer_->raise();
}

// The fill is painted by this widget and the border by the layer, so both are asked to repaint.
void BorderedSurface::setColors(const QColor &fill, const QColor &borderColor)
{
    fill_ = fill;
    border_ = borderColor;
    update();
    borderLayer_->update();
}

void BorderedSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSurfaceBehind(painter, QRectF(rect()), fill_, radius_, shadows_);
}

// Keeps the border layer the size of the surface and on top of its siblings whenever the size or
// the layout changes. The event still goes to the base class, which handles it as usual.
bool BorderedSurface::event(QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
        borderLayer_->setGeometry(rect());
        borderLayer_->raise();
    }
    return QWidget::event(event);
}

} // namespace vardek::course_content
