/*
 * Draws an on/off switch and reports requests to change it, without changing itself. Mouse and
 * keyboard clicks all arrive at clicked(), which emits the opposite of on_. on_ changes only
 * through setOn, which repaints, so the drawing follows the owner's decision.
 */
#include "core/widgets/buttons/app_switch.h"

#include "core/theme/app_colors.h"

#include <QKeyEvent>
#include <QPainter>

namespace vardek {

AppSwitch::AppSwitch(bool on, QWidget *parent) : QAbstractButton(parent), on_(on)
{
    setCursor(Qt::PointingHandCursor);
    // Tab gives focus but a mouse click does not, so clicking alone does not bring up the focus
    // ring.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Switch"));
    // on_ is read at the moment of the click: two clicks on an off switch before the owner calls
    // setOn both ask for true.
    connect(this, &QAbstractButton::clicked, this, [this] { emit changeRequested(!on_); });
}

// Emits nothing, so an owner can call it from its changeRequested handler without a loop.
void AppSwitch::setOn(bool on)
{
    if (on_ == on) {
        return;
    }
    on_ = on;
    update();
}

// A 100 × 48 rectangle at the origin gives left 30 and top 12. One narrower than the switch gives
// a negative offset, and the switch sticks out on both sides.
QRect AppSwitch::switchRect(const QRect &rect)
{
    return QRect(rect.left() + (rect.width() - switchWidth) / 2, rect.top() + (rect.height() - switchHeight) / 2,
                 switchWidth, switchHeight);
}

void AppSwitch::paintSwitch(QPainter &painter, const QRect &rect, bool on, bool enabled)
{
    const AppColorScheme scheme = appColorScheme();
    // As a QRectF, right() is the true edge, left plus width; the thumb position relies on that.
    const QRectF track = QRectF(switchRect(rect));
    // The painter may belong to a view drawing rows, so its opacity, pen and brush are put back at
    // the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(enabled ? 1.0 : 0.38);
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? scheme.primary : scheme.outline);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal thumb = 18;
    const qreal inset = (track.height() - thumb) / 2;
    // With the track at x = 0 the inset is 3, so the thumb starts at 3 when off and at 40 - 3 - 18
    // = 19 when on.
    const qreal x = on ? track.right() - inset - thumb : track.left() + inset;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + inset, thumb, thumb));
    painter.restore();
}

QSize AppSwitch::sizeHint() const
{
    return {switchWidth, switchHeight};
}

void AppSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSwitch(painter, rect(), on_, isEnabled());
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(appColorScheme().primary, 2));
        painter.setBrush(Qt::NoBrush);
        // A 2 px pen reaches 1 px to either side of its path, so moving in by 1 keeps the ring
        // within the track.
        const QRectF ring = QRectF(switchRect(rect())).adjusted(1, 1, -1, -1);
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
}

void AppSwitch::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter click at once on key press; Space is left to the base class, which clicks
    // on its release.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace vardek
