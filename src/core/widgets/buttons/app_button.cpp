/*
 * A push button that paints itself and animates its background colour, its press scale and a
 * progress ring. Hover and press flags come from one HoverReset helper; together with the enabled
 * state they give the visual state, from which the target colours and scale are derived. Setters
 * that change availability go through updateEnabled first and refreshLooks afterwards, because the
 * looks depend on whether the button is enabled. refreshLooks only picks targets and starts
 * animations; their ticks update the current values and request a repaint, and paintEvent draws
 * from those values.
 */
#include "core/widgets/buttons/app_button.h"

#include "core/theme/app_theme.h"
#include "core/widgets/buttons/hold_click_cursor.h"
#include "core/widgets/buttons/hover_reset.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/feedback/progress_ring.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QtMath>

namespace vardek {

namespace {

constexpr int spinnerCycleMs = AppProgressRing::cycleMs;

// Each animation runs over a plain 0 to 1 fraction, and the tick handlers blend between stored end
// points. A change of target therefore only needs new end points and a restart. The parent owns
// the animation.
QVariantAnimation *progressAnimation(QObject *parent, int durationMs, QEasingCurve curve)
{
    auto *animation = new QVariantAnimation(parent);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    animation->setEasingCurve(curve);
    return animation;
}

} // namespace

AppButton::AppButton(const QString &label, AppButtonVariant variant, std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent),
      variant_(variant),
      hover_(new HoverReset(this)),
      cursor_(new HoldClickCursor(this)),
      backgroundAnimation_(progressAnimation(this, AppButtonMetrics::colorDurationMs, QEasingCurve::Linear)),
      scaleAnimation_(progressAnimation(this, AppButtonMetrics::pressDurationMs, QEasingCurve::OutCubic)),
      spinnerAnimation_(progressAnimation(this, spinnerCycleMs, QEasingCurve::Linear))
{
    setText(label);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover, false);
    setIconSize(QSize(AppButtonMetrics::iconSize, AppButtonMetrics::iconSize));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // A negative loop count repeats the turn until updateSpinner stops it.
    spinnerAnimation_->setLoopCount(-1);

    connect(backgroundAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        background_ = AppColorMath::lerp(backgroundFrom_, backgroundTo_, value.toReal());
        update();
    });
    connect(scaleAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The curve is already applied to the value: going from 1.0 to a target of 0.9, an eased
        // value of 0.5 gives a scale of 0.95.
        scale_ = scaleFrom_ + (scaleTo_ - scaleFrom_) * value.toReal();
        update();
    });
    connect(spinnerAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        spinnerPhase_ = value.toReal();
        update();
    });
    connect(hover_, &HoverReset::changed, this, &AppButton::refreshLooks);
    // Press-highlight changes, including a press dragged off and back onto the button.
    connect(this, &QAbstractButton::pressed, this, [this] { hover_->setHoverResetPressed(true); });
    connect(this, &QAbstractButton::released, this, [this] { hover_->setHoverResetPressed(false); });

    // Current and target colour start out equal, so the first refresh has nothing to fade. This
    // comes before updateEnabled, since a change of the enabled state calls refreshLooks through
    // changeEvent and compares against this target.
    backgroundTo_ = background_ = targetColors().background;
    updateEnabled();
    // An empty callback is not connected, because calling an empty std::function throws.
    if (onPressed) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(onPressed)] { action(); });
        setActionEnabled(true);
    }
}

AppButton::~AppButton()
{
    // Hiding during destruction must not reach this half-destroyed button.
    delete hover_;
    delete cursor_;
}

void AppButton::setLabel(const QString &label)
{
    setText(label);
    updateGeometry();
    update();
}

void AppButton::setActionEnabled(bool enabled)
{
    actionEnabled_ = enabled;
    updateEnabled();
}

void AppButton::setVariant(AppButtonVariant variant)
{
    variant_ = variant;
    // Only the background fades to the new variant; border and text colours are looked up at paint
    // time and switch with the next repaint.
    refreshLooks();
}

void AppButton::setIcon(const QIcon &icon)
{
    QAbstractButton::setIcon(icon);
    updateGeometry();
}

void AppButton::setLoading(bool loading)
{
    // Repeating the current value must not trigger another layout pass or repaint.
    if (loading_ == loading) {
        return;
    }
    loading_ = loading;
    updateEnabled();
    updateSpinner();
    updateGeometry();
    // updateEnabled refreshes the looks only if the enabled state really flips. This call covers a
    // button that was already disabled, where the content still has to be repainted as a ring or
    // back as a label.
    refreshLooks();
}

void AppButton::setBusy(bool busy)
{
    if (busy_ == busy) {
        return;
    }
    // Busy puts the ring in the icon's slot and keeps the label, while loading replaces the whole
    // content. If both are set, loading decides the size and the painting.
    busy_ = busy;
    updateEnabled();
    updateSpinner();
    updateGeometry();
    refreshLooks();
}

bool AppButton::isProgressRingTurning() const
{
    return spinnerAnimation_->state() == QAbstractAnimation::Running;
}

void AppButton::setExpand(bool expand)
{
    expand_ = expand;
    setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
    updateGeometry();
}

void AppButton::setMinHeight(int minHeight)
{
    minHeight_ = minHeight;
    updateGeometry();
}

void AppButton::setBorderRadius(qreal radius)
{
    radius_ = radius;
    update();
}

AppButtonState AppButton::visualState() const
{
    // The pressed flag is taken from the hover helper rather than isDown(), so colours and scale
    // follow the same source.
    return appButtonState(isEnabled(), hover_->pressed(), hover_->hovered());
}

AppButtonColors AppButton::targetColors() const
{
    return appButtonColors(variant_, visualState());
}

QFont AppButton::labelFont() const
{
    return AppTheme::textStyle(AppTextRole::labelLarge).withWeight(AppButtonMetrics::labelWeight).font;
}

QSize AppButton::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    // While loading, the width covers just the ring and the padding, so the button asks for less
    // room than with its label. The height below ignores the loading state, which keeps a row of
    // buttons from jumping vertically.
    qreal content = AppButtonMetrics::spinnerSize;
    if (!loading_) {
        content = metrics.horizontalAdvance(text());
        if (!icon().isNull() || busy_) {
            // An icon alone (no label) needs no gap after it.
            content += AppButtonMetrics::iconSize + (text().isEmpty() ? 0 : AppButtonMetrics::iconGap);
        }
    }
    const int lineHeight = qMax(AppButtonMetrics::iconSize, qCeil(metrics.height()));
    return QSize(qCeil(content) + 2 * AppButtonMetrics::paddingHorizontal,
                 qMax(minHeight_, lineHeight + 2 * AppButtonMetrics::paddingVertical));
}

QSize AppButton::minimumSizeHint() const
{
    if (loading_) {
        return sizeHint();
    }
    const QFontMetricsF metrics(labelFont());
    // The label may shrink to a lone ellipsis because paintContent elides it; icon, gap and
    // padding stay reserved. The loading case above returns the full hint, as a ring cannot be
    // elided.
    qreal content = text().isEmpty() ? 0 : metrics.horizontalAdvance(QStringLiteral("…"));
    if (!icon().isNull() || busy_) {
        content += AppButtonMetrics::iconSize + (text().isEmpty() ? 0 : AppButtonMetrics::iconGap);
    }
    return QSize(qCeil(content) + 2 * AppButtonMetrics::paddingHorizontal, sizeHint().height());
}

void AppButton::updateEnabled()
{
    setEnabled(actionEnabled_ && !loading_ && !busy_);
    // Passes on isEnabled() rather than the condition above, since a disabled parent keeps the
    // button disabled even when it asks to be enabled. It is called here as well as in changeEvent
    // because no event arrives when the state stays the same.
    hover_->setInteractive(isEnabled());
}

void AppButton::refreshLooks()
{
    const QColor target = targetColors().background;
    // Comparing with the target, not the current colour, lets a running fade continue when a
    // refresh brings no new goal.
    if (target != backgroundTo_) {
        backgroundAnimation_->stop();
        // The fade starts from the colour on screen, so reversing halfway, as when the pointer
        // leaves early, does not jump.
        backgroundFrom_ = background_;
        backgroundTo_ = target;
        if (isVisible() && !shouldReduceMotion()) {
            backgroundAnimation_->start();
        } else {
            // A hidden button or reduced motion takes the end value at once, so nothing is left to
            // animate when it is next shown.
            background_ = target;
        }
    }

    // The scale follows the same pattern as the colour but has its own target and duration, so a
    // press can restart one without disturbing the other.
    const qreal scale = appButtonScale(isEnabled(), hover_->pressed(), shouldReduceMotion());
    if (scale != scaleTo_) {
        scaleAnimation_->stop();
        scaleFrom_ = scale_;
        scaleTo_ = scale;
        if (isVisible() && !shouldReduceMotion()) {
            scaleAnimation_->start();
        } else {
            scale_ = scale;
        }
    }
    // Needed even if neither target moved, because border, text colour and content are not
    // animated and may have changed.
    update();
}

void AppButton::updateSpinner()
{
    // The ring loops endlessly, so it runs only while it can be seen; otherwise its ticks would
    // keep requesting repaints of a hidden button. Show and hide events call this again to resume
    // or stop it.
    if (showsProgressRing() && isVisible() && !shouldReduceMotion()) {
        if (spinnerAnimation_->state() != QAbstractAnimation::Running) {
            spinnerAnimation_->start();
        }
    } else {
        spinnerAnimation_->stop();
    }
}

bool AppButton::showsFocusRing() const
{
    // A focused button shows the ring only if the keyboard was used last; focus alone is not
    // enough.
    return hasFocus() && keyboardFocus_ && isEnabled();
}

void AppButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppButtonColors colors = targetColors();
    const QRectF box = rect();
    // Scaling about the centre happens before any drawing, so background, outlines and content
    // shrink together. The widget's geometry, and with it the clickable area, stays unchanged.
    if (scale_ != 1.0) {
        painter.translate(box.center());
        painter.scale(scale_, scale_);
        painter.translate(-box.center());
    }

    QPainterPath shape;
    shape.addRoundedRect(box, radius_, radius_);
    painter.fillPath(shape, background_);

    painter.setBrush(Qt::NoBrush);
    if (!colors.border.isNone()) {
        // A pen is centred on its path, so the path moves in by half the width to keep the line
        // inside the box. With width 2 and radius 8 it is inset by 1 and uses radius 7, which
        // makes the outer edge match the background's corner.
        const qreal half = colors.border.width / 2;
        painter.setPen(QPen(colors.border.color, colors.border.width));
        painter.drawRoundedRect(box.adjusted(half, half, -half, -half), radius_ - half, radius_ - half);
    }
    // Drawn after the border and inset by its own width, so it lies over the border at the box
    // edge and takes no layout space.
    if (showsFocusRing()) {
        const AppBorder ring = focusRing(WidgetState::focused);
        const qreal half = ring.width / 2;
        painter.setPen(QPen(ring.color, ring.width));
        painter.drawRoundedRect(box.adjusted(half, half, -half, -half), radius_ - half, radius_ - half);
    }

    const QRectF content = box.adjusted(AppButtonMetrics::paddingHorizontal, AppButtonMetrics::paddingVertical,
                                        -AppButtonMetrics::paddingHorizontal, -AppButtonMetrics::paddingVertical);
    if (loading_) {
        const qreal size = AppButtonMetrics::spinnerSize;
        paintSpinner(painter, QRectF(content.center().x() - size / 2, content.center().y() - size / 2, size, size),
                     colors.foreground);
    } else {
        paintContent(painter, content, colors.foreground);
    }
}

void AppButton::paintContent(QPainter &painter, const QRectF &content, const QColor &foreground)
{
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const bool hasIcon = !icon().isNull() || busy_;
    const qreal iconWidth =
        hasIcon ? AppButtonMetrics::iconSize + (text().isEmpty() ? 0 : AppButtonMetrics::iconGap) : 0;
    const QString label = metrics.elidedText(text(), Qt::ElideRight, qMax<qreal>(0, content.width() - iconWidth));
    // Measured after eliding, so that a shortened label is still centred by the width it really
    // takes.
    const qreal labelWidth = metrics.horizontalAdvance(label);
    // Icon, gap and label are centred as one group: in a content box from 0 to 200, an icon part
    // of 24 and a label of 76 start at 100 - 50 = 50.
    qreal x = content.center().x() - (iconWidth + labelWidth) / 2;

    if (busy_) {
        paintSpinner(painter,
                     QRectF(x, content.center().y() - AppButtonMetrics::iconSize / 2.0, AppButtonMetrics::iconSize,
                            AppButtonMetrics::iconSize),
                     foreground);
        x += iconWidth;
    } else if (hasIcon) {
        const qreal ratio = devicePixelRatioF();
        QPixmap pixmap = icon().pixmap(QSize(AppButtonMetrics::iconSize, AppButtonMetrics::iconSize), ratio);
        {
            // Source-in keeps the icon's alpha and replaces its colour, so the icon matches the
            // label in each state. The inner scope ends this painter before the pixmap is drawn.
            QPainter tint(&pixmap);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(pixmap.rect(), foreground);
        }
        const QRectF target(x, content.center().y() - AppButtonMetrics::iconSize / 2.0, AppButtonMetrics::iconSize,
                            AppButtonMetrics::iconSize);
        // The source rectangle is in the pixmap's own pixels and the target in logical units, so a
        // high-resolution pixmap still fills exactly the icon's slot.
        painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
        x += iconWidth;
    }
    painter.setFont(font);
    painter.setPen(foreground);
    // The extra unit of width leaves room for rounding, so the last glyph is not cut off.
    painter.drawText(QRectF(x, content.top(), labelWidth + 1, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     label);
}

void AppButton::paintSpinner(QPainter &painter, const QRectF &box, const QColor &foreground)
{
    AppProgressRing::paint(painter, box, AppButtonMetrics::spinnerStroke, foreground, std::nullopt, spinnerPhase_,
                           shouldReduceMotion());
}

void AppButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // This event also arrives when a parent is enabled or disabled, a change that does not pass
    // through updateEnabled.
    if (event->type() == QEvent::EnabledChange) {
        hover_->setInteractive(isEnabled());
        refreshLooks();
    }
}

void AppButton::keyPressEvent(QKeyEvent *event)
{
    // Any key handled here counts as keyboard use, so a button that was last clicked can show its
    // focus ring again.
    keyboardFocus_ = true;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) {
        // Auto-repeats are accepted but do not click: holding Enter triggers the action once, and
        // the repeats do not travel on to the parent widget.
        event->accept();
        if (!event->isAutoRepeat()) {
            click();
        }
        return;
    }
    update();
    // Other keys, including Space with its press and release handling, are left to the base class.
    QAbstractButton::keyPressEvent(event);
}

void AppButton::focusInEvent(QFocusEvent *event)
{
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        keyboardFocus_ = true;
        break;
    case Qt::MouseFocusReason:
        keyboardFocus_ = false;
        break;
    // Other reasons, such as the window becoming active again, keep the earlier value, so the ring
    // comes back only if it was showing before.
    default:
        break;
    }
    QAbstractButton::focusInEvent(event);
}

void AppButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    // The keyboard flag is kept on purpose for the next focus-in; only the ring has to be
    // repainted away.
    update();
}

void AppButton::mousePressEvent(QMouseEvent *event)
{
    keyboardFocus_ = false;
    QAbstractButton::mousePressEvent(event);
}

void AppButton::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    updateSpinner();
}

void AppButton::hideEvent(QHideEvent *event)
{
    QAbstractButton::hideEvent(event);
    // The widget already counts as invisible here, so this call stops the ring.
    updateSpinner();
}

} // namespace vardek
