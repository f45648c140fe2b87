/*
 * Shows the pointing hand on a widget and keeps it during a press by pushing an application
 * override cursor. The event filter starts and ends the hold, and holding_ pairs each push with
 * exactly one pop. Disabling, hiding and destruction all go through release(), which does nothing
 * when no hold is on.
 */
#include "core/widgets/buttons/hold_click_cursor.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>

namespace vardek {

HoldClickCursor::HoldClickCursor(QWidget *target, bool enabled) : QObject(target), target_(target)
{
    // Tells the theme's pointer chrome that this widget's cursor is taken care of.
    target->setProperty("vardekHoldClickCursor", true);
    target->installEventFilter(this);
    setEnabled(enabled);
}

HoldClickCursor::~HoldClickCursor()
{
    release();
}

void HoldClickCursor::setEnabled(bool enabled)
{
    enabled_ = enabled;
    if (!target_) {
        return;
    }
    // Both the flag and the widget's own state count; losing either during a press ends the hold.
    const bool active = enabled_ && target_->isEnabled();
    target_->setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!active) {
        release();
    }
}

bool HoldClickCursor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != target_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // The second press of a double click arrives as this event instead of a press.
    case QEvent::MouseButtonDblClick:
        if (enabled_ && target_->isEnabled()) {
            holdClickCursor();
        }
        break;
    case QEvent::MouseButtonRelease:
        // buttons() lists those still down, so letting go of one of two buttons keeps the hold.
        if (static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton) {
            release();
        }
        break;
    case QEvent::EnabledChange:
        // Passes the same flag again just to apply the widget's new enabled state.
        setEnabled(enabled_);
        break;
    case QEvent::Hide:
        release();
        break;
    default:
        break;
    }
    return false;
}

// Override cursors stack: a second button pressed during a hold must not push again, as release()
// pops only once.
void HoldClickCursor::holdClickCursor()
{
    if (holding_) {
        return;
    }
    holding_ = true;
    QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
}

void HoldClickCursor::release()
{
    if (!holding_) {
        return;
    }
    holding_ = false;
    QGuiApplication::restoreOverrideCursor();
}

} // namespace vardek
