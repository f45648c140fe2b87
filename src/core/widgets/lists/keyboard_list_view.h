#pragma once

// KeyboardListView: a list view whose items are chosen from the keyboard as well as with the
// pointer. Tab brings the focus to the list (its first item becomes the current one if none is),
// the arrow keys move the current item, and Space, Enter and Return emit itemChosen() for it; a
// click emits itemChosen() too. While the focus came from the keyboard the current item carries a
// 2 px ring in the accent colour; a click never shows it.
//
//   auto *list = new KeyboardListView;
//   connect(list, &KeyboardListView::itemChosen, this, [this](const QModelIndex &index) { open(index); });
//   list->setFocusRect([](const QModelIndex &index, const QRect &row) { return row.adjusted(8, 4, -8, -4); });

#include <QListView>

#include <functional>

namespace vardek {

class KeyboardListView : public QListView {
    Q_OBJECT
public:
    // Where the ring runs for an item, given its row rectangle (the whole row by default).
    using FocusRect = std::function<QRect(const QModelIndex &index, const QRect &row)>;

    explicit KeyboardListView(QWidget *parent = nullptr);

    void setFocusRect(FocusRect focusRect) { focusRect_ = std::move(focusRect); }
    void setFocusRingRadius(qreal radius) { ringRadius_ = radius; }
    // Whether the ring shows now: the list has the focus, from the keyboard.
    bool showsFocusRing() const;

signals:
    void itemChosen(const QModelIndex &index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    FocusRect focusRect_;
    qreal ringRadius_ = 12;
    bool keyboardFocus_ = false;
};

} // namespace vardek
