/*
 * Wraps a content widget and turns pointer and keyboard input into one tapped() signal, with
 * dimming as feedback. A left press sets the pressed look in hover_, whose changed signal leads to
 * refreshOpacity; that picks the target and animates, and each animation step goes through
 * applyOpacity. updateActive hands the active state on to the hover, cursor and keyboard helpers,
 * so it must run after each change of tapEnabled_ or of the enabled state.
 */
#include "core/widgets/buttons/app_pressable.h"

#include "core/widgets/buttons/app_button_style.h"
#include "core/widgets/buttons/hold_click_cursor.h"
#include "core/widgets/buttons/hover_reset.h"
#include "core/widgets/base/keyboard_access.h"
#include "core/widgets/base/motion.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace vardek {

AppPressable::AppPressable(QWidget *content, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent),
      content_(content),
      hover_(new HoverReset(this)),
      cursor_(new HoldClickCursor(this)),
      animation_(new QVariantAnimation(this)),
      access_(KeyboardAccess::install(this, {.role = QAccessible::Button, .ringRadius = 12}))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes this widget the parent of the content, which is then destroyed with it.
    layout->addWidget(content_);
    // The whole area takes the pointer; the content never does.
    content_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Copied once: a later change of the content's policy is not followed.
    setSizePolicy(content_->sizePolicy());

    animation_->setDuration(AppPressableMetrics::opacityDurationMs);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyOpacity(value.toReal()); });
    connect(hover_, &HoverReset::changed, this, &AppPressable::refreshOpacity);
    connect(access_, &KeyboardAccess::activated, this, &AppPressable::tap);
    updateActive();
    if (onTap) {
        connect(this, &AppPressable::tapped, this, [action = std::move(onTap)] { action(); });
        setTapEnabled(true);
    }
}

AppPressable::~AppPressable()
{
    // Hiding during destruction must not reach this half-destroyed widget.
    delete hover_;
    // Its destructor also gives back an override cursor that is still held.
    delete cursor_;
}

void AppPressable::setTapEnabled(bool enabled)
{
    tapEnabled_ = enabled;
    updateActive();
}

bool AppPressable::isActive() const
{
    // isEnabled() is also false while an ancestor is disabled.
    return tapEnabled_ && isEnabled();
}

qreal AppPressable::targetOpacity() const
{
    return appPressableOpacity(isActive(), hover_->pressed(), hover_->hovered());
}

void AppPressable::updateActive()
{
    hover_->setInteractive(isActive());
    // Only the tap switch is passed, because HoldClickCursor checks the widget's enabled state
    // itself.
    cursor_->setEnabled(tapEnabled_);
    access_->setActive(isActive());
    if (!isActive()) {
        // Forgets a press in progress, so the release that follows cannot tap even if the
        // pressable is active again by then.
        pressInside_ = false;
    }
    refreshOpacity();
}

void AppPressable::refreshOpacity()
{
    const qreal target = targetOpacity();
    // Already on the way to this target: a restart would begin the 120 ms again.
    if (animation_->state() == QAbstractAnimation::Running && animation_->endValue().toReal() == target) {
        return;
    }
    animation_->stop();
    if (target == opacity_) {
        return;
    }
    if (!isVisible() || shouldReduceMotion()) {
        applyOpacity(target);
        return;
    }
    // Starts from the opacity shown now, so a press at 0.97 on the way to 0.94 continues from 0.97
    // to 0.88 without a jump.
    animation_->setStartValue(opacity_);
    animation_->setEndValue(target);
    animation_->start();
}

void AppPressable::applyOpacity(qreal opacity)
{
    opacity_ = opacity;
    if (opacity_ >= 1.0) {
        // Fully opaque: draw the content plainly.
        if (effect_) {
            // Removing the effect from the widget also deletes it, so the pointer must be cleared
            // with it.
            content_->setGraphicsEffect(nullptr);
            effect_ = nullptr;
        }
        return;
    }
    if (!effect_) {
        effect_ = new QGraphicsOpacityEffect(content_);
        content_->setGraphicsEffect(effect_);
    }
    effect_->setOpacity(opacity_);
}

void AppPressable::mousePressEvent(QMouseEvent *event)
{
    if (!isActive() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Kept apart from the pressed look: dragging out clears the look, but coming back and
    // releasing inside still taps.
    pressInside_ = true;
    hover_->setHoverResetPressed(true);
    event->accept();
}

void AppPressable::mouseReleaseEvent(QMouseEvent *event)
{
    if (!pressInside_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressInside_ = false;
    hover_->setHoverResetPressed(false);
    event->accept();
    // The press is already cleared here, so receivers of tapped() find the pressable released. The
    // position is rounded first: at a width of 100, a release at x = 99.4 counts as 99 and taps,
    // one at 99.6 counts as 100 and does not.
    if (isActive() && rect().contains(event->position().toPoint())) {
        tap();
    }
}

// Mouse and keyboard both end here; the keyboard path has made no check of its own in this class,
// hence the test.
void AppPressable::tap()
{
    if (!isActive()) {
        return;
    }
    emit tapped();
}

void AppPressable::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        updateActive();
    }
}

} // namespace vardek
