#pragma once

// AppProgressBar: a thin bar as wide as its space, `height` high, with square ends: a track and,
// from the left, a fill for the completed share. Indeterminate (work of unknown length: a page
// that is busy, a panel that loads), a segment of a third of the width runs across it every
// 1.6 s while shown; under reduced motion it stands still at the start.

#include <QColor>
#include <QWidget>

class QVariantAnimation;

#include <optional>

namespace vardek {

// The fill's width: `value` clamped to 0 … 1 times the bar's width.
double progressFillWidth(double value, double width);

class AppProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit AppProgressBar(double value = 0, int height = 4, QWidget *parent = nullptr);

    double value() const { return value_; }
    void setValue(double value);
    int barHeight() const { return height_; }
    void setBarHeight(int height);
    // The fill: the primary colour when none.
    void setColor(std::optional<QColor> color);
    // The track: on-surface at alpha 0.1 when none.
    void setTrackColor(std::optional<QColor> color);
    QColor color() const;
    QColor trackColor() const;

    bool isIndeterminate() const { return indeterminate_; }
    void setIndeterminate(bool indeterminate);
    // Whether the segment runs now (indeterminate, shown, and motion not reduced).
    bool isRunning() const;
    static constexpr int cycleMs = 1600;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateRunning();

    double value_;
    bool indeterminate_ = false;
    qreal phase_ = 0;
    QVariantAnimation *cycle_ = nullptr;
    int height_;
    std::optional<QColor> color_;
    std::optional<QColor> trackColor_;
};

} // namespace vardek
