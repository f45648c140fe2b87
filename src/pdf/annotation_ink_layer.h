#pragma once

// AnnotationInkLayer: lies over the secure viewer (which it holds as its child, made by the
// viewer's builder) and turns pointer input into annotation actions by the current tool:
//   draw, highlight  freehand strokes, shown live and handed over on release (a click without
//                    movement makes nothing; a highlighter press over text is left to the page
//                    view's text selection);
//   eraser           erase points on the press and after every 6 px of movement;
//   note             taps on a page (also with no tool while the document has notes);
//   any tool         a drawn tool cursor instead of the system cursor (mouse and stylus).
// It stores nothing: positions become PDF page points through the page view's hit test, and the
// callbacks carry them to the viewer. It sees the viewport's events through an event filter
// installed ahead of the viewer's own handling: a press it takes never reaches the page view, so
// the page neither pans nor selects while a stroke is drawn.
//
// paintLiveAnnotationStroke draws the stroke in progress; the viewer's page painter calls it.

#include "features/pdf_annotations/application/pdf_annotations_session.h"
#include "features/pdf_annotations/domain/pdf_annotation_record.h"
#include "features/pdf_annotations/presentation/painting/page_mapping.h"
#include "pdf/pdf_page_view.h"

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace vardek::pdf {

using pdf_annotations::AnnotationTool;
using pdf_annotations::PdfAnnotationType;

struct LiveAnnotationStroke {
    int pageNumber = 1;
    PdfPageInfo page;
    QList<QPointF> points;
    QColor color;
    double width = 2.2;
    double opacity = 1.0;
    bool highlight = false;
};

struct CommittedStroke {
    PdfAnnotationType type = PdfAnnotationType::drawing;
    int pageNumber = 1;
    QList<QPointF> pdfPoints;
    double pageWidth = 1;
    double pageHeight = 1;
    QColor color;
    double width = 2.2;
    double opacity = 1.0;
};

struct InkLayerInputs {
    AnnotationTool tool = AnnotationTool::none;
    QColor drawColor = QColor::fromRgba(pdf_annotations::kDefaultDrawColor);
    QColor highlightColor = QColor::fromRgba(pdf_annotations::kDefaultHighlightColor);
    bool notesTappable = false;
    // Highlighter only: whether a stroke may begin at a press (global position).
    std::function<bool(QPointF)> canStartInk;
    // Highlighter only: whether a global position lies over text.
    std::function<bool(QPointF)> overTextAt;
    std::function<void(CommittedStroke)> onStrokeCommitted;
    std::function<void(int pageNumber, QPointF pdfPoint, double pageWidth, double pageHeight)> onPageTap;
    // Eraser only; the returned task's end repaints.
    std::function<QCoro::Task<>(int pageNumber, QPointF pdfPoint, double pageWidth, double pageHeight)> onEraseAt;
};

enum class InkPointerKind { mouse, touch, stylus };

class AnnotationInkLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinPointDistanceSquared = 0.04;
    static constexpr double kEraseStepPixels = 6;
    static constexpr double kHighlightWidth = 14;
    static constexpr double kDrawWidth = 2.2;
    static constexpr double kHighlightOpacity = 0.45;
    // A press and release closer than this count as a tap.
    static constexpr double kTapSlop = 18;

    // `document` is the document view the layer lies over (made by the viewer's builder); the
    // layer takes it as its child.
    explicit AnnotationInkLayer(QWidget *document, QWidget *parent = nullptr);
    ~AnnotationInkLayer() override;

    void setInputs(InkLayerInputs inputs);
    const InkLayerInputs &inputs() const { return inputs_; }
    // The page view once it is ready (none before); read afresh at each use.
    void setController(PdfPageView *controller);
    PdfPageView *controller() const { return controllerListenable_; }

    const std::optional<LiveAnnotationStroke> &liveStroke() const { return live_; }
    std::optional<QPointF> cursorPosition() const { return cursor_; }
    bool cursorOverText() const { return overText_; }
    // Whether the layer takes pointers at all (an ink tool, the eraser, or taps).
    bool takesPointers() const;

    // Pointer input in global coordinates (the event filter calls these; tests may too). Each
    // returns whether the layer took the event from the page view.
    bool pointerDown(int pointerId, QPointF global, InkPointerKind kind = InkPointerKind::mouse);
    bool pointerMove(int pointerId, QPointF global, InkPointerKind kind = InkPointerKind::mouse);
    bool pointerUp(int pointerId, QPointF global);
    void pointerCancel(int pointerId);
    void pointerHover(QPointF global, InkPointerKind kind = InkPointerKind::mouse);
    void pointerLeft();

    // Observers of every press, release and cancellation over the layer, taken or not (the
    // viewer's highlight timing).
    std::function<void(QPointF global)> observePress;
    std::function<void(QPointF global)> observeRelease;
    std::function<void()> observeCancel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool isInkTool() const;
    bool isEraserTool() const;
    // Taps go to onPageTap: the note tool, or notes that may be tapped.
    bool listensForTaps() const;
    std::optional<PdfPageHit> hitTest(QPointF global) const;
    void onInkStart(QPointF global);
    void onInkUpdate(QPointF global);
    void onInkEnd();
    void finishStroke();
    void cancelStroke();
    void onErasePointer(QPointF global);
    void onTapUp(QPointF global);
    void trackCursor(QPointF global, InkPointerKind kind);
    void invalidate();
    void applyCursor();

    QWidget *document_;
    QWidget *cursorView_ = nullptr;
    InkLayerInputs inputs_;
    // The page view controller once it is ready, else none; read afresh at each use.
    QPointer<PdfPageView> controllerListenable_;
    QPointer<QWidget> filtered_;
    std::optional<LiveAnnotationStroke> live_;
    std::optional<int> tracked_;
    // Whether the tracked pointer belongs to the eraser.
    bool trackingEraser_ = false;
    std::optional<QPointF> lastErase_;
    std::optional<QPointF> tapPress_;
    std::optional<QPointF> cursor_;
    bool overText_ = false;
};

// Draws the stroke in progress on its own page: a path through its points, round caps and
// joins, its width in PDF units; a drawing in its colour at its opacity, a highlight stroke with
// the marker paint.
void paintLiveAnnotationStroke(QPainter &painter, const QRectF &pageRect, const PdfPageInfo &page,
                               const LiveAnnotationStroke *stroke);

// The page as the annotation painter sees it.
pdf_annotations::PdfPageInfo annotationPageInfo(const PdfPageInfo &page);

} // namespace vardek::pdf
