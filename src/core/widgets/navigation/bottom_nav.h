#pragma once

// AppBottomNav: the bottom navigation bar that the role shells show instead of the side rail in
// windows narrower than 900 px. One item per destination, each an equal share of the width: the
// animated icon (22 px) with its count badge, and the label below it. The owner keeps the
// selection, the badge counts and the play counters and passes them in on every change:
//
//   nav->setDestinations({{RailIconKind::home, "Home", 0, homePresses}, …});
//   nav->setSelectedIndex(current);
//   connect(nav, &AppBottomNav::destinationSelected, shell, &Shell::select);
//
// An icon plays its animation once each time its destination's playCount changes to a value above
// 0, and once after it first comes into view selected with a playCount above 0.

#include "core/widgets/navigation/nav_icon_kind.h"

#include <QList>
#include <QString>
#include <QWidget>

class QVariantAnimation;

namespace vardek {

class AnimatedRailPieceIcon;
class CountBadge;

struct AppBottomNavDestination {
    RailIconKind kind = RailIconKind::home;
    QString label;
    // 0 shows no badge.
    int badgeCount = 0;
    // Each change to a positive value plays the icon's animation once.
    int playCount = 0;

    bool operator==(const AppBottomNavDestination &) const = default;
};

// The bar's icon: the animated navigation icon in its content colour, with the count badge over
// the top right corner of its 28 × 24 box. The widget reaches beyond the box on every side but
// the bottom, so that the badge, which overhangs the box, is not cut off; the box stays centred.
// Plays over 720 ms and then keeps the end pose until the next play.
class PressAnimatedRailIcon : public QWidget {
    Q_OBJECT
public:
    PressAnimatedRailIcon(RailIconKind kind, double size, QWidget *parent = nullptr);

    RailIconKind kind() const { return kind_; }
    bool isSelected() const { return selected_; }
    int playCount() const { return playCount_; }
    int badgeCount() const;
    // The animation's value: 0 before the first play, 1 after a finished one.
    double progress() const;
    bool isPlaying() const;

    void setKind(RailIconKind kind);
    void setSelected(bool selected);
    // Plays when the count changes to a value above 0.
    void setPlayCount(int playCount);
    void setBadgeCount(int badgeCount);

    // The 28 × 24 box that holds the icon, in this widget's coordinates.
    QRect iconBox() const;
    AnimatedRailPieceIcon *icon() const { return icon_; }
    CountBadge *badge() const { return badge_; }

    QSize sizeHint() const override;

    // How far the widget reaches beyond the icon box for the badge: above, and left and right.
    static constexpr int badgeRoomTop = 5;
    static constexpr int badgeRoomSide = 16;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void play();
    void placeBadge();

    RailIconKind kind_;
    bool selected_ = false;
    int playCount_ = 0;
    bool firstFrameSeen_ = false;
    AnimatedRailPieceIcon *icon_;
    CountBadge *badge_;
    QVariantAnimation *animation_;
};

// One destination of the bar: the icon over the label, one tap target with the label as tooltip.
// While pressed it is overlaid with the primary colour at 6 %; no hover highlight.
class BottomNavItem : public QWidget {
    Q_OBJECT
public:
    BottomNavItem(int index, const AppBottomNavDestination &destination, bool selected, QWidget *parent = nullptr);

    int index() const { return index_; }
    const AppBottomNavDestination &destination() const { return destination_; }
    bool isSelected() const { return selected_; }
    bool isPressed() const { return pressed_; }
    PressAnimatedRailIcon *icon() const { return icon_; }
    // The label as drawn: one line, cut with an ellipsis.
    QString shownLabel() const;

    void setDestination(const AppBottomNavDestination &destination, bool selected);

signals:
    void tapped(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRectF labelRect() const;
    void setPressed(bool pressed);

    int index_;
    AppBottomNavDestination destination_;
    bool selected_;
    bool pressed_ = false;
    PressAnimatedRailIcon *icon_;
};

class AppBottomNav : public QWidget {
    Q_OBJECT
public:
    explicit AppBottomNav(QWidget *parent = nullptr);

    // In display order. Items at the same positions keep their state (a running icon animation).
    void setDestinations(const QList<AppBottomNavDestination> &destinations);
    const QList<AppBottomNavDestination> &destinations() const { return destinations_; }
    void setSelectedIndex(int index);
    int selectedIndex() const { return selectedIndex_; }

    QList<BottomNavItem *> items() const { return items_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void destinationSelected(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void syncItems();
    void placeItems();

    QList<AppBottomNavDestination> destinations_;
    int selectedIndex_ = 0;
    QList<BottomNavItem *> items_;
};

} // namespace vardek
