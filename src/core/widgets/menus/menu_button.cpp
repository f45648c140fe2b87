/*
 * Opens a popup menu from an anchor widget and turns its outcome into at most one selected()
 * signal. A left click or an opening key leads to openMenu(), which builds fresh entries,
 * configures a new popup and only then shows it. The popup answers through onEntryChosen() or
 * onDismissed(), while closeMenu() first cuts that link so that nothing is reported. The open flag
 * guards all of these paths, and press and focus state feed two painters: the button itself for
 * the icon form and an overlay widget for a child anchor.
 */
#include "core/widgets/menus/menu_button.h"

#include "core/theme/app_theme.h"
#include "core/widgets/buttons/hold_click_cursor.h"
#include "core/widgets/base/kit_glyphs.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace vardek {

// Drawn over a widget anchor: its pressed overlay and focus ring.
class AnchorLooks : public QWidget {
public:
    // The button is both parent and source of the state drawn, so the stored pointer stays valid
    // for as long as this overlay exists.
    explicit AnchorLooks(AppPopupMenuButton *button) : QWidget(button), button_(button)
    {
        // The overlay lies on top of the child, so without this it would take the clicks meant for
        // the button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // Painting is handed back to the button, which holds the pressed and focus state. Both widgets
    // share one geometry (see resizeEvent), so the button's rect() fits this painter too.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        button_->paintChildLooks(painter);
    }

private:
    AppPopupMenuButton *button_;
};

AppPopupMenuButton::AppPopupMenuButton(ItemBuilder itemBuilder, OnSelected onSelected, QWidget *parent)
    : QWidget(parent),
      itemBuilder_(std::move(itemBuilder)),
      padding_(AppMenuMetrics::anchorPadding, AppMenuMetrics::anchorPadding, AppMenuMetrics::anchorPadding,
               AppMenuMetrics::anchorPadding),
      icon_(kitGlyph(KitGlyph::moreVertical)),
      cursor_(new HoldClickCursor(this, true)),
      looks_(new AnchorLooks(this))
{
    // The overlay is needed only with a child anchor; setChild() shows it.
    looks_->hide();
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("Show menu"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // An empty std::function would throw when called, so it is not connected. Connecting here
    // makes it the first slot of selected(), run before those connected later.
    if (onSelected) {
        connect(this, &AppPopupMenuButton::selected, this,
                [action = std::move(onSelected)](const QVariant &value) { action(value); });
    }
}

AppPopupMenuButton::~AppPopupMenuButton()
{
    // The popup is cut off from the button while the button's members still exist, so closing it
    // cannot call back into a half-destroyed object.
    closeMenu();
}

void AppPopupMenuButton::setTooltip(const QString &tooltip)
{
    setToolTip(tooltip.isEmpty() ? QStringLiteral("Show menu") : tooltip);
}

void AppPopupMenuButton::setPadding(const QMargins &padding)
{
    padding_ = padding;
    updateGeometry();
    update();
}

void AppPopupMenuButton::setChild(QWidget *child)
{
    // The button owns its child, so the previous one is deleted; null returns to the icon-button
    // form.
    delete child_;
    child_ = child;
    if (child_) {
        child_->setParent(this);
        // Presses fall through to the button, which handles the tap for the whole anchor.
        child_->setAttribute(Qt::WA_TransparentForMouseEvents);
        child_->show();
        // A newly parented child is stacked above its siblings, so the overlay has to be raised
        // over it again.
        looks_->raise();
        looks_->show();
        setSizePolicy(child_->sizePolicy());
    } else {
        looks_->hide();
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    updateGeometry();
    // Places the child at once, even if the button's size does not change. The handler never reads
    // its event, so null is fine here.
    resizeEvent(nullptr);
    update();
}

void AppPopupMenuButton::setMenuEnabled(bool enabled)
{
    menuEnabled_ = enabled;
    cursor_->setEnabled(enabled);
    if (!enabled) {
        setCursor(Qt::ArrowCursor);
    }
    update();
}

void AppPopupMenuButton::setBorderRadius(qreal radius)
{
    borderRadius_ = radius;
    update();
}

void AppPopupMenuButton::setIcon(const QIcon &icon)
{
    icon_ = icon.isNull() ? kitGlyph(KitGlyph::moreVertical) : icon;
    update();
}

// In global coordinates, because the menu is a window of its own and is not placed relative to the
// button.
QRect AppPopupMenuButton::menuAnchorRect() const
{
    const QRect anchor(mapToGlobal(QPoint(0, 0)), size());
    return appMenuAnchorRect(anchor, offset_, position_, isIconButtonForm(), padding_);
}

AppMenuConstraints AppPopupMenuButton::menuConstraints() const
{
    AppMenuConstraints limits = appMenuConstraints(constraints_, matchAnchorWidth_, width());
    // Never taller than the window leaves room for.
    const int room = window()->height() - 2 * AppMenuMetrics::windowMargin;
    // The minimum wins over the room. With limits of 100 to 900, a room of 480 gives a maximum of
    // 480, while a room of 60 gives 100, which keeps the maximum from falling below the minimum.
    limits.maxHeight = std::max(limits.minHeight, std::min(limits.maxHeight, room));
    return limits;
}

void AppPopupMenuButton::openMenu(bool focusFirstEntry)
{
    if (!menuEnabled_ || menuOpen_ || !itemBuilder_) {
        return;
    }
    const QList<AppMenuEntry *> entries = itemBuilder_();
    if (entries.isEmpty()) {
        return;
    }
    auto *menu = new AppPopupMenu(entries, this);
    // Limits, initial value and focus choice have to be set before popupAt(): it takes the size
    // from the limits, and showing the menu settles the focus.
    menu->setConstraints(menuConstraints());
    menu->setInitialValue(initialValue_);
    menu->setFocusFirstOnOpen(focusFirstEntry);
    connect(menu, &AppPopupMenu::entryChosen, this, &AppPopupMenuButton::onEntryChosen);
    connect(menu, &AppPopupMenu::dismissed, this, &AppPopupMenuButton::onDismissed);
    menu_ = menu;
    // Set before the menu is shown, so a call to openMenu() made meanwhile returns early.
    menuOpen_ = true;
    const QRect window = this->window()->geometry();
    menu->popupAt(appMenuTopLeft(menuAnchorRect(), menu->surfaceSize(), window));
}

void AppPopupMenuButton::closeMenu()
{
    if (!menuOpen_) {
        return;
    }
    menuOpen_ = false;
    if (menu_) {
        // Closing hides the menu, and hiding emits dismissed(). Disconnecting first keeps that
        // from reaching onDismissed().
        menu_->disconnect(this);
        menu_->close();
        menu_->deleteLater();
    }
}

void AppPopupMenuButton::onEntryChosen(AppMenuEntry *entry)
{
    const bool wasOpen = menuOpen_;
    // Cleared before tapped() goes out, so a handler that hides the button finds closeMenu() with
    // nothing to do and the choice is still reported.
    menuOpen_ = false;
    bool itemTapped = false;
    if (auto *item = qobject_cast<AppPopupMenuItem *>(entry)) {
        itemTapped = true;
        emit item->tapped();
    }
    // Copied while the entry is still alive; the menu and its entries are gone by the time the
    // value is reported.
    const QVariant value = entry->value();
    if (menu_) {
        // The menu is still emitting its signal and closes itself afterwards, so it must not be
        // deleted on the spot.
        menu_->deleteLater();
    }
    // An item with an invalid value passes, since itemTapped is true; another kind of entry with
    // an invalid value stops here.
    if (!wasOpen || (!itemTapped && !value.isValid())) {
        return;
    }
    // Reported from the event loop, after the menu has gone; a button destroyed meanwhile reports
    // nothing.
    QTimer::singleShot(0, this, [this, value] {
        emit selected(value);
    });
}

void AppPopupMenuButton::onDismissed()
{
    menuOpen_ = false;
    if (menu_) {
        menu_->deleteLater();
    }
}

QSize AppPopupMenuButton::sizeHint() const
{
    if (child_) {
        // A child without a layout (a painted widget of fixed size) has only its minimum size.
        return child_->sizeHint().expandedTo(child_->minimumSize());
    }
    const int icon = AppMenuMetrics::anchorIconSize;
    return QSize(padding_.left() + icon + padding_.right(), padding_.top() + icon + padding_.bottom());
}

QSize AppPopupMenuButton::minimumSizeHint() const
{
    return child_ ? child_->minimumSizeHint().expandedTo(child_->minimumSize()) : sizeHint();
}

void AppPopupMenuButton::paintEvent(QPaintEvent *)
{
    const AppColorScheme scheme = AppTheme::colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const bool active = menuEnabled_ && isEnabled();
    if (child_) {
        // A widget anchor draws its looks over the child (see paintChildLooks).
        return;
    }
    WidgetStates states;
    if (pressed_) {
        states |= WidgetState::pressed;
    }
    if (keyboardFocus_) {
        states |= WidgetState::focused;
    }
    if (!active) {
        states |= WidgetState::disabled;
    }
    // Inset by one pixel so that the ring's stroke is not cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = AppMenuMetrics::anchorRadius;
    painter.setBrush(accentInkOverlay(states));
    painter.drawRoundedRect(box, radius, radius);
    const AppBorder ring = focusRing(states);
    if (!ring.isNone()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring.color, ring.width));
        painter.drawRoundedRect(box, radius, radius);
    }
    const int size = AppMenuMetrics::anchorIconSize;
    const QRect iconRect = rect().marginsRemoved(padding_);
    const QColor color = active ? scheme.onSurfaceVariant : disabledInk();
    // The icon is centred in what the padding leaves, so uneven padding shifts it.
    painter.drawPixmap(iconRect.left() + (iconRect.width() - size) / 2, iconRect.top() + (iconRect.height() - size) / 2,
                       tintedPixmap(icon_, size, color, devicePixelRatioF()));
}

void AppPopupMenuButton::paintChildLooks(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The only look of a widget anchor: on-surface at 6 % while pressed.
    if (pressed_ && menuEnabled_ && isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColorMath::withOpacity(AppTheme::colorScheme().onSurface, AppMenuMetrics::anchorPressedAlpha));
        painter.drawRoundedRect(rect(), borderRadius_, borderRadius_);
    }
    // Keyboard focus shows the accent ring, so the anchor can be found without a mouse.
    if (keyboardFocus_) {
        const AppBorder ring = focusRing(WidgetState::focused);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring.color, ring.width));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), borderRadius_, borderRadius_);
    }
}

void AppPopupMenuButton::resizeEvent(QResizeEvent *)
{
    if (child_) {
        child_->setGeometry(rect());
        looks_->setGeometry(rect());
    }
}

void AppPopupMenuButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && menuEnabled_) {
        pressed_ = true;
        update();
        looks_->update();
    }
    event->accept();
}

void AppPopupMenuButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Read before pressed_ is cleared. A press that is dragged off the button and released outside
    // is no tap.
    const bool tap = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    update();
    looks_->update();
    event->accept();
    if (tap) {
        // Comes last, when the pressed look is already cleared and will not linger behind the open
        // menu.
        openMenu();
    }
}

void AppPopupMenuButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Down:
        openMenu(true);
        // Accepted even if no menu opened, so the key does not travel on to the parent.
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void AppPopupMenuButton::focusInEvent(QFocusEvent *event)
{
    // Focus gained by a mouse click leaves this false, so clicking the anchor draws no ring.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
                     || event->reason() == Qt::ShortcutFocusReason;
    update();
    looks_->update();
    QWidget::focusInEvent(event);
}

void AppPopupMenuButton::focusOutEvent(QFocusEvent *event)
{
    // The menu taking the focus keeps the ring; anything else clears it.
    if (event->reason() != Qt::PopupFocusReason) {
        keyboardFocus_ = false;
    }
    update();
    looks_->update();
    QWidget::focusOutEvent(event);
}

void AppPopupMenuButton::hideEvent(QHideEvent *event)
{
    // Its page was hidden or covered: an open menu closes without a report.
    closeMenu();
    QWidget::hideEvent(event);
}

} // namespace vardek
