#pragma once

// Placeholders that pulse while a first answer is awaited: boxes in the surface-container colour
// inside a SkeletonPulse, which breathes their opacity between 45 % and 100 %, 900 ms each way on
// an ease-in-out curve. Under reduced motion the pulse holds still at its midpoint (72.5 %).

#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace vardek {

namespace SkeletonMetrics {
inline constexpr int pulseMs = 900;
inline constexpr qreal minOpacity = 0.45;
inline constexpr qreal maxOpacity = 1.0;
// The value held under reduced motion.
inline constexpr qreal heldValue = 0.5;
inline constexpr int defaultRadius = 6;
} // namespace SkeletonMetrics

// The opacity of a pulse at animation value `value` (0..1, before the curve).
qreal skeletonPulseOpacity(qreal value);

// A box of `height` filled with the surface-container colour, corners `radius` (6 by default);
// without a width it takes the width it is given.
class SkeletonBox : public QWidget {
    Q_OBJECT
public:
    SkeletonBox(std::optional<int> width, int height, qreal radius = SkeletonMetrics::defaultRadius,
                QWidget *parent = nullptr);

    qreal radius() const { return radius_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<int> width_;
    int height_;
    qreal radius_;
};

// Shows `child` with a pulsing opacity. The animation runs while the pulse is shown and motion is
// allowed; it stops while hidden.
class SkeletonPulse : public QWidget {
    Q_OBJECT
public:
    explicit SkeletonPulse(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return child_; }
    bool isAnimating() const;
    // The animation value (0..1 before the curve) and the opacity drawn now.
    qreal value() const { return value_; }
    qreal currentOpacity() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setValue(qreal value);

    QWidget *child_;
    QGraphicsOpacityEffect *effect_;
    QVariantAnimation *animation_;
    qreal value_ = SkeletonMetrics::heldValue;
};

// `count` rows inside a pulse, padded 16 and 12 apart; each row a box 88 wide and
// `itemHeight` − 16 high, then two bars (full width × 14, and 55 % × 12, 8 px apart).
class SkeletonList : public QWidget {
    Q_OBJECT
public:
    SkeletonList(int count, int itemHeight, QWidget *parent = nullptr);

    int count() const { return count_; }
    int itemHeight() const { return itemHeight_; }
    SkeletonPulse *pulse() const { return pulse_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int count_;
    int itemHeight_;
    SkeletonPulse *pulse_;
};

// Fixed placeholder layouts of whole pages: a pulsing column padded 16 in a scroll area.
class SkeletonCatalog : public QWidget {
    Q_OBJECT
public:
    explicit SkeletonCatalog(QWidget *parent = nullptr);
};

class SkeletonHome : public QWidget {
    Q_OBJECT
public:
    explicit SkeletonHome(QWidget *parent = nullptr);
};

class SkeletonPage : public QWidget {
    Q_OBJECT
public:
    explicit SkeletonPage(QWidget *parent = nullptr);
};

} // namespace vardek
