#pragma once

// The parts of the side rail: one item per destination, the collapse tab on the pane's edge and
// the brand header at its top. AppSideRail builds and updates them; they are declared here so
// that tests can look at them.

#include "core/widgets/navigation/nav_icon_kind.h"

#include <QString>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace vardek {

class AnimatedRailPieceIcon;
class CountBadge;
class HoverReset;

struct AppSideRailDestination {
    RailIconKind kind = RailIconKind::home;
    QString label;
    // 0 shows no badge.
    int badgeCount = 0;

    bool operator==(const AppSideRailDestination &) const = default;
};

// A destination of the rail: a 40 px row with the icon, its badge and the label, which fades with
// the rail's label opacity. A tap plays the icon's animation (780 ms, not under reduced motion)
// and reports the item's index.
class RailItem : public QWidget {
    Q_OBJECT
public:
    RailItem(int index, const AppSideRailDestination &destination, QWidget *parent = nullptr);

    int index() const { return index_; }
    const AppSideRailDestination &destination() const { return destination_; }
    bool isSelected() const { return selected_; }
    bool isHovered() const;
    double labelOpacity() const { return labelOpacity_; }
    // The icon animation's value: 0 until the first tap, 1 after a finished run.
    double tapProgress() const;

    void setDestination(const AppSideRailDestination &destination);
    void setSelected(bool selected);
    void setLabelOpacity(double opacity);

    AnimatedRailPieceIcon *icon() const { return icon_; }
    CountBadge *badge() const { return badge_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int itemHeight = 40;
    // The label runs from here to 10 px before the item's right edge.
    static constexpr int labelLeft = 50;
    static constexpr int labelRightInset = 10;

signals:
    void tapped(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void tap();
    void applyLook();
    void updateToolTip();

    int index_;
    AppSideRailDestination destination_;
    bool selected_ = false;
    bool pressInside_ = false;
    double labelOpacity_ = 0;
    AnimatedRailPieceIcon *icon_;
    CountBadge *badge_;
    HoverReset *hover_;
    QVariantAnimation *tapAnimation_;
};

// The small round tab on the pane's right border that expands or collapses the rail.
class EdgeCollapseTab : public QWidget {
    Q_OBJECT
public:
    explicit EdgeCollapseTab(QWidget *parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    bool isHovered() const;
    // The fill's blend from surface (0) to surface container (1, hovered).
    double hoverFill() const { return hoverFill_; }

    static constexpr int diameter = 28;
    static constexpr int fillDurationMs = 160;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void followHover();

    bool expanded_ = true;
    bool pressInside_ = false;
    double hoverFill_ = 0;
    HoverReset *hover_;
    QVariantAnimation *fillAnimation_;
};

// The rail's top: the brand mark and the brand logo on top of each other, cross-fading with the
// label opacity (the mark when collapsed, the logo when expanded).
class RailBrandHeader : public QWidget {
    Q_OBJECT
public:
    explicit RailBrandHeader(QWidget *parent = nullptr);

    void setLabelOpacity(double opacity);
    double markOpacity() const;
    double logoOpacity() const;
    QWidget *mark() const { return mark_; }
    QWidget *logo() const { return logo_; }

    static constexpr int headerHeight = 44;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *mark_;
    QWidget *logo_;
    QGraphicsOpacityEffect *markEffect_;
    QGraphicsOpacityEffect *logoEffect_;
};

} // namespace vardek
