/*
 * Gives a widget that paints its own items a keyboard cursor, a focus ring and an accessible name.
 * An event filter on the view passes key presses to handleKey, which moves the current item or
 * emits a signal for it. The owner supplies each item's rectangle and name through callbacks,
 * reports the number of items with setCount or reset, and calls paintRing while painting. current_
 * is -1 when there are no items and a valid index otherwise, while keyboardFocus_ records whether
 * the keyboard or the mouse was used last.
 */
#include "core/widgets/lists/drawn_list_keys.h"

#include "core/theme/app_colors.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QWidget>

namespace vardek {

namespace {

constexpr qreal kRingWidth = 2.0;
// Room kept around the current item when it is scrolled into view.
constexpr int kScrollMargin = 16;

} // namespace

DrawnListKeys *DrawnListKeys::install(QWidget *view, ItemRect itemRect, ItemName itemName)
{
    return new DrawnListKeys(view, std::move(itemRect), std::move(itemName));
}

DrawnListKeys::DrawnListKeys(QWidget *view, ItemRect itemRect, ItemName itemName)
    : QObject(view), view_(view), itemRect_(std::move(itemRect)), itemName_(std::move(itemName))
{
    view_->installEventFilter(this);
    updateFocusPolicy();
}

// Keeps the current item where it can: going from 5 items to 3 with item 4 current moves to 2, and
// a first non-empty count starts at 0. The name callback runs at once, so the owner's data must
// already match the new count. The signal comes last, when the state is complete.
void DrawnListKeys::setCount(int count)
{
    count_ = count < 0 ? 0 : count;
    const int current = count_ == 0 ? -1 : (current_ < 0 ? 0 : qMin(current_, count_ - 1));
    const bool changed = current != current_;
    current_ = current;
    updateFocusPolicy();
    refreshName();
    view_->update();
    if (changed) {
        emit currentChanged(current_);
    }
}

void DrawnListKeys::reset(int count)
{
    // Forgetting the position first makes setCount start at item 0, and currentChanged is emitted
    // for any non-empty list, even if item 0 was current before.
    current_ = -1;
    setCount(count);
}

void DrawnListKeys::setCurrent(int index)
{
    if (count_ == 0) {
        return;
    }
    // Callers may pass an index outside the list, as the arrow keys do. The item is scrolled into
    // view even when it was already current.
    index = qBound(0, index, count_ - 1);
    if (index != current_) {
        current_ = index;
        refreshName();
        emit currentChanged(current_);
    }
    scrollIntoView();
    view_->update();
}

void DrawnListKeys::setActive(bool active)
{
    active_ = active;
    updateFocusPolicy();
    view_->update();
}

bool DrawnListKeys::showsFocusRing() const
{
    return active_ && keyboardFocus_ && view_->hasFocus() && current_ >= 0;
}

void DrawnListKeys::paintRing(QPainter &painter) const
{
    if (!showsFocusRing()) {
        return;
    }
    const QRect item = itemRect_(current_);
    if (item.isEmpty()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1);
    const qreal half = kRingWidth / 2;
    painter.setPen(QPen(AppColors::accent, kRingWidth));
    painter.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so moving the path in by half the 2 px width keeps the ring
    // inside the item's rectangle.
    painter.drawRoundedRect(QRectF(item).adjusted(half, half, -half, -half), ringRadius_, ringRadius_);
    painter.restore();
}

void DrawnListKeys::refreshName()
{
    view_->setAccessibleName(current_ >= 0 ? itemName_(current_) : QString());
}

void DrawnListKeys::updateFocusPolicy()
{
    // One stop in the Tab chain while there is something to use; a click never takes the focus.
    view_->setFocusPolicy(active_ && count_ > 0 ? Qt::TabFocus : Qt::NoFocus);
}

void DrawnListKeys::scrollIntoView()
{
    if (current_ < 0) {
        return;
    }
    const QRect item = itemRect_(current_);
    if (item.isEmpty()) {
        return;
    }
    for (QWidget *ancestor = view_->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(ancestor);
        // Looks for the nearest scroll area that has the view inside its content; without one,
        // nothing scrolls.
        if (!area || !area->widget() || !area->widget()->isAncestorOf(view_)) {
            continue;
        }
        const QPoint center = view_->mapTo(area->widget(), item.center());
        // The margins reach from the item's centre past its edges: a 200 by 40 item asks for 116
        // and 36 px, leaving 16 px around it.
        area->ensureVisible(center.x(), center.y(), item.width() / 2 + kScrollMargin, item.height() / 2 + kScrollMargin);
        return;
    }
}

// Returns true when the key was used, and false to let the view handle it. Keypad keys count as
// their plain versions.
bool DrawnListKeys::handleKey(QKeyEvent *event)
{
    if (!active_ || current_ < 0) {
        return false;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        keyboardFocus_ = true;
        view_->update();
        emit menuRequested(current_);
        return true;
    }
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier) {
            return false;
        }
        keyboardFocus_ = true;
        view_->update();
        if (modifiers == Qt::ControlModifier) {
            emit alternateActivated(current_);
        } else {
            emit activated(current_);
        }
        return true;
    }
    if (modifiers != Qt::NoModifier) {
        return false;
    }
    int target = current_;
    switch (key) {
    case Qt::Key_Left:
        target = current_ - 1;
        break;
    case Qt::Key_Right:
        target = current_ + 1;
        break;
    case Qt::Key_Up:
        // setCurrent limits the result: Up from item 1 with a row step of 4 gives -3, which
        // becomes 0.
        target = current_ - rowStep_;
        break;
    case Qt::Key_Down:
        target = current_ + rowStep_;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = count_ - 1;
        break;
    default:
        return false;
    }
    // Moving with the keys brings the ring back after a click.
    keyboardFocus_ = true;
    setCurrent(target);
    return true;
}

bool DrawnListKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != view_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus gained in other ways, such as from code, shows no ring until a key is used.
        keyboardFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                         reason == Qt::ShortcutFocusReason;
        if (keyboardFocus_ && current_ >= 0) {
            scrollIntoView();
        }
        view_->update();
        break;
    }
    case QEvent::FocusOut:
        keyboardFocus_ = false;
        view_->update();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A click hides the ring but leaves the current item as it is.
        if (keyboardFocus_) {
            keyboardFocus_ = false;
            view_->update();
        }
        break;
    case QEvent::KeyPress:
        if (handleKey(static_cast<QKeyEvent *>(event))) {
            event->accept();
            // Stops a used key from reaching the view as well; other events pass through.
            return true;
        }
        break;
    case QEvent::ShortcutOverride: {
        // Claim the list's keys before a window shortcut takes them.
        auto *key = static_cast<QKeyEvent *>(event);
        const int k = key->key();
        if (active_ && current_ >= 0 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Home || k == Qt::Key_End)) {
            // Accepting the override makes Qt deliver the key as an ordinary press, which then
            // arrives in handleKey.
            event->accept();
        }
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace vardek
