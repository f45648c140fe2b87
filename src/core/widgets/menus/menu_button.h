#pragma once

// AppPopupMenuButton: anchors a popup menu to an icon button (the vertical three-dot icon by
// default) or to any widget, and reports the value of the entry the user chose.
//
//   auto *sort = new AppPopupMenuButton(
//       [] { return QList<AppMenuEntry *>{new AppPopupMenuItem(u"new"_s, tr("Newest")),
//                                          new AppPopupMenuItem(u"old"_s, tr("Oldest"))}; },
//       [this](const QVariant &value) { setSort(value.toString()); });
//
// Each opening builds the entries afresh; an empty list opens nothing. The menu opens under the
// anchor (in the icon-button form its top touches the icon, half the padding above the button's
// bottom edge), kept inside the window. Choosing an item emits selected() with its value (after
// the menu has closed and the item's own onTap has run), an empty value included; choosing an
// entry that is not an item (an account action) reports only a non-empty value. Dismissing the
// menu (a click outside, Escape) reports nothing, and so does a menu that the button closed
// itself because it was hidden or destroyed.
//
// Keyboard: the anchor takes focus; Enter, Return, Space or Down open the menu with the focus on
// its first entry.

#include "core/widgets/menus/menu_popup.h"
#include "core/widgets/menus/menu_rules.h"

#include <QIcon>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace vardek {

class AnchorLooks;
class HoldClickCursor;

class AppPopupMenuButton : public QWidget {
    Q_OBJECT
public:
    using ItemBuilder = std::function<QList<AppMenuEntry *>()>;
    using OnSelected = std::function<void(const QVariant &value)>;

    // A non-empty onSelected is connected to selected() (the button as context).
    AppPopupMenuButton(ItemBuilder itemBuilder, OnSelected onSelected = {}, QWidget *parent = nullptr);
    ~AppPopupMenuButton() override;

    void setItemBuilder(ItemBuilder itemBuilder) { itemBuilder_ = std::move(itemBuilder); }

    // The anchor's tooltip ("Show menu" by default).
    void setTooltip(const QString &tooltip);
    // Padding of the icon-button form (8 on all sides).
    void setPadding(const QMargins &padding);
    QMargins padding() const { return padding_; }
    // Makes `child` the anchor instead of the icon button (owned by the button).
    void setChild(QWidget *child);
    QWidget *child() const { return child_; }
    bool isIconButtonForm() const { return !child_; }
    // Shift of the menu from its computed place.
    void setOffset(QPoint offset) { offset_ = offset; }
    // When false the anchor does not open the menu (and shows the basic cursor). The anchor's
    // content is not greyed out.
    void setMenuEnabled(bool enabled);
    bool isMenuEnabled() const { return menuEnabled_; }
    void setConstraints(std::optional<AppMenuConstraints> constraints) { constraints_ = constraints; }
    // Corner radius of the pressed overlay of a child anchor.
    void setBorderRadius(qreal radius);
    // The value whose entry the menu marks as current (it takes the focus when the menu opens).
    void setInitialValue(const QVariant &value) { initialValue_ = value; }
    // Icon of the icon-button form (the vertical three-dot icon by default).
    void setIcon(const QIcon &icon);
    void setPosition(AppMenuPosition position) { position_ = position; }
    // The menu is at least as wide as the anchor.
    void setMatchAnchorWidth(bool match) { matchAnchorWidth_ = match; }

    // Opens the menu as a click on the anchor does (nothing when disabled or without entries).
    void openMenu(bool focusFirstEntry = false);
    // Closes an open menu without reporting anything.
    void closeMenu();
    bool isMenuOpen() const { return menuOpen_; }
    // The open menu, or null.
    AppPopupMenu *menu() const { return menu_; }

    // Where the menu opens and its limits, for this anchor in its window (global coordinates).
    QRect menuAnchorRect() const;
    AppMenuConstraints menuConstraints() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The reported value (after onSelected).
    void selected(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class AnchorLooks;
    void paintChildLooks(QPainter &painter);
    void onEntryChosen(AppMenuEntry *entry);
    void onDismissed();

    ItemBuilder itemBuilder_;
    QMargins padding_;
    QWidget *child_ = nullptr;
    QPoint offset_;
    bool menuEnabled_ = true;
    std::optional<AppMenuConstraints> constraints_;
    qreal borderRadius_ = 0;
    QVariant initialValue_;
    QIcon icon_;
    AppMenuPosition position_ = AppMenuPosition::under;
    bool matchAnchorWidth_ = false;

    bool menuOpen_ = false;
    bool pressed_ = false;
    bool keyboardFocus_ = false;
    QPointer<AppPopupMenu> menu_;
    HoldClickCursor *cursor_;
    AnchorLooks *looks_;
};

} // namespace vardek
