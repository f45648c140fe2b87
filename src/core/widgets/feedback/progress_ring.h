#pragma once

// The kit's circular progress indicator: an arc in the theme's progress colour (the accent)
// turning over a track in surface soft. It shows work of unknown length: a save, an upload, a page
// that loads. The arc turns twice in every 1.4 s cycle while it grows from 60° to 270° and back.
// Under reduced motion (shouldReduceMotion) it stands still as a 270° arc, and it turns only while
// it is shown.
//
//   auto *ring = new AppProgressRing(AppProgressRing::Size::small);   // 20 px, stroke 2
//   ring->setColor(Qt::white);                                       // on a filled button
//   ring->setTrackColor(std::nullopt);                               // the arc alone
//
//   // A loading page or list row: the ring centred in its space.
//   layout->addWidget(new AppLoadingIndicator(AppProgressRing::Size::centred, 24));
//
// Views that paint a ring themselves (AppButton) use AppProgressRing::paint with their own phase.

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <optional>

class QPainter;
class QVariantAnimation;

namespace vardek {

struct AppProgressRingMetrics {
    int diameter;
    qreal stroke;
    friend bool operator==(const AppProgressRingMetrics &, const AppProgressRingMetrics &) = default;
};

class AppProgressRing : public QWidget {
    Q_OBJECT
public:
    // The sizes the screens use.
    enum class Size {
        tiny,    // 12 px, stroke 1.6: a pill's or a status line's mark
        button,  // 16 px, stroke 2: inside a button, before its label
        small,   // 20 px, stroke 2: in place of a button's label, a dialog's busy action
        centred, // 36 px, stroke 4: a page, panel or list that loads
    };
    static AppProgressRingMetrics metricsOf(Size size);
    // One cycle of the arc.
    static constexpr int cycleMs = 1400;

    explicit AppProgressRing(Size size = Size::small, QWidget *parent = nullptr);
    AppProgressRing(int diameter, qreal stroke, QWidget *parent = nullptr);
    ~AppProgressRing() override;

    int diameter() const { return metrics_.diameter; }
    qreal stroke() const { return metrics_.stroke; }
    void setMetrics(AppProgressRingMetrics metrics);

    // The arc: the theme's accent when none was given.
    QColor color() const;
    void setColor(std::optional<QColor> color);
    // The track under the arc: surface soft by default; none draws the arc alone.
    std::optional<QColor> trackColor() const { return track_; }
    void setTrackColor(std::optional<QColor> color);

    // Whether the arc turns now (shown, and motion not reduced).
    bool isTurning() const;
    // Where the cycle is, 0 … 1.
    qreal phase() const { return phase_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Paints a ring of `stroke` into the square `box` at `phase` of its cycle; with reduced motion
    // (`still`) the steady arc.
    static void paint(QPainter &painter, const QRectF &box, qreal stroke, const QColor &color,
                      const std::optional<QColor> &track, qreal phase, bool still);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTurning();

    AppProgressRingMetrics metrics_;
    std::optional<QColor> color_;
    std::optional<QColor> track_;
    qreal phase_ = 0;
    QVariantAnimation *cycle_;
};

// A ring centred in whatever space it is given, with `padding` around it: the loading state of a
// page, a panel, a dialog's list or the last row of a list that loads more.
class AppLoadingIndicator : public QWidget {
    Q_OBJECT
public:
    explicit AppLoadingIndicator(AppProgressRing::Size size = AppProgressRing::Size::centred, int padding = 16,
                                 QWidget *parent = nullptr);
    AppProgressRing *ring() const { return ring_; }

private:
    AppProgressRing *ring_;
};

} // namespace vardek
