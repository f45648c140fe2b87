#pragma once

// DrawnListKeys: keyboard access for a view that paints its items itself (no widget per item).
// Installed on the view, it makes the view one stop in the Tab chain (Tab focus only, so a click
// never takes the focus) while there is an item and the view is active, and keeps a current item:
//
//   - Tab (or Backtab) into the view: the current item stays, or the first becomes current;
//   - Left/Up and Right/Down move one item (Up and Down move by the row step, for a grid),
//     Home and End go to the first and the last; moving never wraps;
//   - Space, Enter and Return emit activated(); with Ctrl held, alternateActivated() (a row's
//     second action, such as marking a lesson complete);
//   - the Menu key and Shift+F10 emit menuRequested() (a row's menu);
//   - the current item is scrolled into view in the scroll area that holds the view, and its name
//     is the view's accessible name;
//   - while the focus came from the keyboard, paintRing() draws a 2 px ring in the accent colour
//     around the current item (the view calls it last in its paintEvent); a click hides it.
//
//   keys_ = DrawnListKeys::install(this, [this](int i) { return rowRect(i); },
//                                  [this](int i) { return rows_.at(i).title; });
//   keys_->setCount(rows_.size());
//   connect(keys_, &DrawnListKeys::activated, this, [this](int i) { open(i); });

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QKeyEvent;
class QPainter;
class QWidget;

namespace vardek {

class DrawnListKeys : public QObject {
    Q_OBJECT
public:
    using ItemRect = std::function<QRect(int index)>;
    using ItemName = std::function<QString(int index)>;

    // Owned by view.
    static DrawnListKeys *install(QWidget *view, ItemRect itemRect, ItemName itemName);

    // The number of items. The current item stays while it is still there, else the last one
    // becomes current; none (−1) without items.
    void setCount(int count);
    // A new list: the first item becomes current.
    void reset(int count);
    int count() const { return count_; }
    int current() const { return current_; }
    // Makes an item current (clamped), scrolls it into view and names the view after it.
    void setCurrent(int index);
    // How far Up and Down move (the columns of a grid; 1 for a column).
    void setRowStep(int step) { rowStep_ = step < 1 ? 1 : step; }
    void setRingRadius(qreal radius) { ringRadius_ = radius; }
    // Whether the items can be used now (an action is set); an inactive view leaves the Tab chain.
    void setActive(bool active);
    bool isActive() const { return active_; }
    // Whether the ring shows now: the view has the focus, from the keyboard, on an item.
    bool showsFocusRing() const;
    // Draws the ring around the current item while it shows.
    void paintRing(QPainter &painter) const;
    // Reads the current item's name again (after its text changed).
    void refreshName();

signals:
    void activated(int index);
    void alternateActivated(int index);
    void menuRequested(int index);
    void currentChanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DrawnListKeys(QWidget *view, ItemRect itemRect, ItemName itemName);
    bool handleKey(QKeyEvent *event);
    void updateFocusPolicy();
    void scrollIntoView();

    QWidget *view_;
    ItemRect itemRect_;
    ItemName itemName_;
    int count_ = 0;
    int current_ = -1;
    int rowStep_ = 1;
    qreal ringRadius_ = 12;
    bool active_ = true;
    bool keyboardFocus_ = false;
};

} // namespace vardek
