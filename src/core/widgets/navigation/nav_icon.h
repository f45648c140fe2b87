#pragma once

// The animated navigation icons of the side rail and the bottom bar. The icon keeps no time: its
// owner runs the animation (the rail item's 780 ms run, the bar icon's 720 ms run) and passes the
// progress on each frame. Selected icons use the filled style, the others the outlined one.

#include "core/widgets/navigation/nav_icon_kind.h"

#include <QColor>
#include <QWidget>

class QPainter;

namespace vardek {

// Draws `kind` in a square of `size` × `size` at `topLeft` with the pose of `progress` (clamped to
// 0..1; 0 is the rest pose, drawn without any transform).
void paintRailPieceIcon(QPainter &painter, QPointF topLeft, double size, RailIconKind kind, double progress,
                        const QColor &color, bool selected);

class AnimatedRailPieceIcon : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress)

public:
    explicit AnimatedRailPieceIcon(RailIconKind kind, double size = 20.0, QWidget *parent = nullptr);

    RailIconKind kind() const { return kind_; }
    double progress() const { return progress_; }
    QColor color() const { return color_; }
    bool selected() const { return selected_; }
    double iconSize() const { return size_; }

    // The colour starts as the unselected navigation colour. Each setter repaints only when the
    // value changes.
    void setKind(RailIconKind kind);
    void setProgress(double progress);
    void setColor(const QColor &color);
    void setSelected(bool selected);
    void setIconSize(double size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RailIconKind kind_;
    double progress_ = 0.0;
    QColor color_;
    bool selected_ = false;
    double size_;
};

} // namespace vardek
