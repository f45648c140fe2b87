/*
 * Reports a click, or Space, Enter or Return on a valid current index, as the same itemChosen
 * signal, and paints a ring over the finished rows. The focus, key and mouse handlers write
 * keyboardFocus_, and showsFocusRing() combines it with the real focus and the current index.
 * paintEvent() asks that method after the base class has drawn, so the ring lies on top of the
 * item.
 */
#include "core/widgets/lists/keyboard_list_view.h"

#include "core/theme/app_colors.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

namespace vardek {

namespace {

constexpr qreal kRingWidth = 2.0;

} // namespace

KeyboardListView::KeyboardListView(QWidget *parent) : QListView(parent)
{
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid()) {
            emit itemChosen(index);
        }
    });
}

bool KeyboardListView::showsFocusRing() const
{
    return keyboardFocus_ && hasFocus() && currentIndex().isValid();
}

void KeyboardListView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (currentIndex().isValid()) {
            keyboardFocus_ = true;
            event->accept();
            emit itemChosen(currentIndex());
            // Returning here keeps the key from QListView; without a current item it falls through
            // to the base class instead.
            return;
        }
        break;
    default:
        // Moving with the keys brings the ring back after a click.
        keyboardFocus_ = true;
        break;
    }
    QListView::keyPressEvent(event);
    viewport()->update();
}

void KeyboardListView::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // A click arrives with Qt::MouseFocusReason, so the flag turns false and no ring appears.
    keyboardFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QListView::focusInEvent(event);
    if (keyboardFocus_ && !currentIndex().isValid() && model() && model()->rowCount(rootIndex()) > 0) {
        setCurrentIndex(model()->index(0, modelColumn(), rootIndex()));
    }
    viewport()->update();
}

void KeyboardListView::focusOutEvent(QFocusEvent *event)
{
    keyboardFocus_ = false;
    QListView::focusOutEvent(event);
    viewport()->update();
}

void KeyboardListView::mousePressEvent(QMouseEvent *event)
{
    keyboardFocus_ = false;
    QListView::mousePressEvent(event);
    viewport()->update();
}

void KeyboardListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    viewport()->update();
}

void KeyboardListView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    if (!showsFocusRing()) {
        return;
    }
    const QModelIndex current = currentIndex();
    const QRect row = visualRect(current);
    QRect target = focusRect_ ? focusRect_(current, row) : row;
    // An empty rectangle from the callback is its way to refuse a ring for that index.
    if (target.isEmpty()) {
        return;
    }
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal half = kRingWidth / 2;
    painter.setPen(QPen(AppColors::accent, kRingWidth));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the path, so insetting by half its width (1 px) keeps the 2 px stroke
    // inside the target.
    painter.drawRoundedRect(QRectF(target).adjusted(half, half, -half, -half), ringRadius_, ringRadius_);
}

} // namespace vardek
