#pragma once

// The two overlays of the secure document viewer: the page-number pill and the edge scrollbar.
// Neither takes part in anything but its own drawing (and the scrollbar in its own drags).

#include "pdf/pdf_view_rules.h"

#include <QPointer>
#include <QWidget>

namespace vardek::pdf {

class PdfPageView;

// "n" or "n / total" in white 13-point semi-bold text on a pill of black at 70 %; ignores the
// pointer. The viewer keeps it centred 16 px above its bottom edge.
class PdfPagePill : public QWidget {
    Q_OBJECT
public:
    explicit PdfPagePill(QWidget *parent = nullptr);
    void setPage(int page, int total);
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int page_ = 1;
    int total_ = 0;
};

// An 8 px thumb at the right edge (on-surface at 28 %, radius 8) in a 10 px hit area; a press
// jumps so that the thumb centres on it, a drag keeps its hold.
class PdfEdgeScrollbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHitWidth = 10;
    static constexpr int kThumbWidth = 8;

    explicit PdfEdgeScrollbar(QWidget *parent = nullptr);
    void setPageView(PdfPageView *view);
    std::optional<EdgeScrollbarGeometry> geometryNow() const;
    // A jump to p (px from the top) with grab offset g.
    void jump(double p, double g);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<PdfPageView> view_;
    double grab_ = 0;
    bool dragging_ = false;
};

} // namespace vardek::pdf
