#pragma once

// The avatar menu of the app bars: AppAccountMenuButton opens, under the user's letter avatar, a
// menu 240 to 280 wide of the entries the caller builds, in this order: an AppAccountMenuHeader,
// an AppAccountMenuDivider, the actions (for example "Account", "Change password"), another
// divider and the destructive "Log out" action.
//
//   auto *account = new AppAccountMenuButton(tr("Account"), user.firstName,
//       [user] { return QList<AppMenuEntry *>{
//           new AppAccountMenuHeader(user.fullName(), user.email, user.firstName),
//           new AppAccountMenuDivider,
//           new AppAccountMenuAction(u"account"_s, personIcon, tr("Account")),
//           new AppAccountMenuDivider,
//           new AppAccountMenuAction(u"logout"_s, logoutIcon, tr("Log out"), true)}; },
//       [this](const QVariant &value) { onAccountAction(value.toString()); });
//
// Choosing an action reports its value. The header and the dividers never report anything.
// Actions are reachable with the arrow keys and chosen with Enter, Return or Space.

#include "core/widgets/menus/menu_button.h"

namespace vardek {

class AppUserAvatar;

// The user's avatar (40), full name and e-mail address on a white band.
class AppAccountMenuHeader : public AppMenuEntry {
    Q_OBJECT
public:
    AppAccountMenuHeader(const QString &fullName, const QString &secondary, const QString &avatarName,
                         QWidget *parent = nullptr);

    QString fullName() const { return fullName_; }
    QString secondary() const { return secondary_; }
    AppUserAvatar *avatar() const { return avatar_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString fullName_;
    QString secondary_;
    AppUserAvatar *avatar_;
};

// A full-width line 1 px high in the border colour.
class AppAccountMenuDivider : public AppMenuEntry {
    Q_OBJECT
public:
    explicit AppAccountMenuDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A row 44 px high: the icon (20) and the label (14 px, weight 600), in the error colour when
// destructive and in ink otherwise; a tinted background while hovered or focused.
class AppAccountMenuAction : public AppMenuEntry {
    Q_OBJECT
public:
    AppAccountMenuAction(const QVariant &value, const QIcon &icon, const QString &label, bool destructive = false,
                         QWidget *parent = nullptr);

    QString label() const { return label_; }
    bool isDestructive() const { return destructive_; }
    // The colour of the icon and the label, and the background drawn now.
    QColor foreground() const;
    QColor background() const;

    bool isChoosable() const override { return true; }
    bool represents(const QVariant &value) const override { return value.isValid() && value == value_; }
    QVariant value() const override { return value_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QVariant value_;
    QIcon icon_;
    QString label_;
    bool destructive_;
    bool hovered_ = false;
    bool pressed_ = false;
};

// A popup menu button whose anchor is the letter avatar (38, round), opening its menu 8 px under
// the avatar, 240 to 280 wide.
class AppAccountMenuButton : public AppPopupMenuButton {
    Q_OBJECT
public:
    AppAccountMenuButton(const QString &tooltip, const QString &avatarName, ItemBuilder itemBuilder,
                         OnSelected onSelected, QWidget *parent = nullptr);

    AppUserAvatar *avatar() const { return avatar_; }

private:
    AppUserAvatar *avatar_;
};

} // namespace vardek
