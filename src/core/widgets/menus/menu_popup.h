#pragma once

// The entries of the kit's popup menus and the menu window itself. AppPopupMenuButton (in
// menu_button.h) builds the entries each time it opens and shows them in an AppPopupMenu.
//
// Entries are widgets: AppPopupMenuItem (a row with any content and a value), the account menu's
// header, divider and actions (menu_account.h). A menu is operated by mouse (click an entry) and
// keyboard (Up/Down/Home/End move between the entries that take focus, Enter/Return/Space choose,
// Escape closes); a click outside closes it without a choice.

#include "core/widgets/menus/menu_rules.h"

#include <QIcon>
#include <QVariant>
#include <QWidget>

#include <functional>

class QLabel;

namespace vardek {

class FitScrollArea;

// One entry of a popup menu.
class AppMenuEntry : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Whether the entry closes the menu with a value when chosen (items and account actions).
    virtual bool isChoosable() const { return false; }
    // Whether the entry stands for `value` (the menu marks it as current).
    virtual bool represents(const QVariant &value) const { return false; }
    // The value the menu closes with when the entry is chosen.
    virtual QVariant value() const { return {}; }

signals:
    // The user chose the entry (click, Enter, Return or Space).
    void chosen();
};

// A menu item: `child` in a row at least `height` high, padded by `padding` (14 left and right),
// aligned to the start and centred vertically. Disabled items draw their text at 38 %, show the
// basic cursor, take no focus and cannot be chosen. Hovered or focused items show the accent-soft
// overlay at 35 %, pressed ones at 55 %.
class AppPopupMenuItem : public AppMenuEntry {
    Q_OBJECT
public:
    AppPopupMenuItem(const QVariant &value, QWidget *child, QWidget *parent = nullptr);
    // A text item in the label-large style.
    AppPopupMenuItem(const QVariant &value, const QString &text, QWidget *parent = nullptr);

    QWidget *child() const { return child_; }

    void setItemHeight(int height);
    int itemHeight() const { return height_; }
    void setPadding(const QMargins &padding);
    QMargins padding() const { return padding_; }

    bool isChoosable() const override { return isEnabled(); }
    bool represents(const QVariant &value) const override { return value.isValid() && value == value_; }
    QVariant value() const override { return value_; }

    // The overlay drawn now.
    QColor overlay() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;


signals:
    // The item was chosen: emitted by its menu button after the menu has closed and before the
    // button reports the value.
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyState();

    QVariant value_;
    QWidget *child_;
    int height_ = AppMenuMetrics::itemHeight;
    QMargins padding_{AppMenuMetrics::itemHorizontalPadding, 0, AppMenuMetrics::itemHorizontalPadding, 0};
    bool hovered_ = false;
    bool pressed_ = false;
};

// The content of a selectable menu row (used inside an item 41 px high, 58 with a subtitle, and
// without padding): the accent-soft background when selected, an indent of 12 px per depth
// level, an optional icon, the label (weight 600 when selected), an optional subtitle, and a
// check mark when selected.
class AppPopupMenuCheckRow : public QWidget {
    Q_OBJECT
public:
    explicit AppPopupMenuCheckRow(const QString &label, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return label_; }
    void setSubtitle(const QString &subtitle);
    QString subtitle() const { return subtitle_; }
    void setIcon(const QIcon &icon);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // The label in the secondary text colour.
    void setMuted(bool muted);
    void setDepth(int depth);
    int depth() const { return depth_; }
    // A line under the row.
    void setShowDivider(bool show);

    // Where the label starts (after the indent and the icon), for tests and alignment.
    int labelLeft() const;

    QSize sizeHint() const override;

    // An item for the row: height 41 (58 with a subtitle), no padding.
    static AppPopupMenuItem *item(const QVariant &value, AppPopupMenuCheckRow *row);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString label_;
    QString subtitle_;
    QIcon icon_;
    bool selected_ = false;
    bool muted_ = false;
    int depth_ = 0;
    bool showDivider_ = false;
};

// The menu's window: a popup with the entries in a column on a white surface (radius 8, 1 px
// border, elevation shadow), scrolling when taller than its limits. It closes when an entry is
// chosen, on Escape and on a click outside.
class AppPopupMenu : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of the entries.
    AppPopupMenu(const QList<AppMenuEntry *> &entries, QWidget *parent = nullptr);

    QList<AppMenuEntry *> entries() const { return entries_; }

    void setConstraints(const AppMenuConstraints &constraints);
    // Marks the entry that represents `value` as current: it takes the focus when the menu opens.
    void setInitialValue(const QVariant &value);
    // Gives the first entry that takes focus the focus when the menu opens (opened by keyboard).
    void setFocusFirstOnOpen(bool focusFirst) { focusFirst_ = focusFirst; }

    // The surface size for the entries within the limits.
    QSize surfaceSize() const;
    // Shows the menu with its surface's top-left at `topLeft` (global coordinates).
    void popupAt(QPoint topLeft);
    // The surface's rectangle in global coordinates.
    QRect surfaceGeometry() const;

    // Moves the focus to the next (+1) or previous (-1) entry that takes focus, wrapping around.
    void moveFocus(int step);

signals:
    // An entry was chosen; the menu is closing.
    void entryChosen(AppMenuEntry *entry);
    // The menu closed without a choice (click outside, Escape, closed by its owner).
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<AppMenuEntry *> focusable() const;

    QList<AppMenuEntry *> entries_;
    QWidget *column_;
    FitScrollArea *scroll_;
    AppMenuConstraints constraints_;
    QVariant initialValue_;
    bool focusFirst_ = false;
    bool finished_ = false;
};

} // namespace vardek
