/*
 * Turns pointer events from a PDF viewport into ink strokes, erase points and note taps, and draws
 * the tool cursor over the document. eventFilter passes mouse events to pointerDown, pointerMove
 * and pointerUp, which claim a pointer in tracked_ and hand its positions to the stroke or erase
 * code. tracked_ and live_ are separate: a press that misses a page is still claimed but starts no
 * stroke. A stroke grows in live_ until release commits it or a tool change, a second pointer or a
 * cancellation drops it. Events arrive once setController has put the filter on a viewport.
 */
#include "pdf/annotation_ink_layer.h"

#include "pdf/secure_document_viewer.h"

#include "features/pdf_annotations/presentation/painting/annotation_painter.h"
#include "features/pdf_annotations/presentation/painting/page_mapping.h"
#include "pdf/viewer_glyphs.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTabletEvent>
#include <QTouchEvent>

#include <qcoro/qcorotask.h>

namespace vardek::pdf {

namespace {

constexpr QColor kCursorInk = QColor(0x1C, 0x1D, 0x1F);

// The drawn tool cursor; takes no pointer.
class ToolCursorView : public QWidget {
public:
    explicit ToolCursorView(AnnotationInkLayer *layer) : QWidget(layer), layer_(layer)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The position is in the layer's coordinates. It can be used here unconverted because
        // resizeEvent gives this view the same rectangle as the layer.
        const auto position = layer_->cursorPosition();
        const AnnotationTool tool = layer_->inputs().tool;
        // Over text the highlighter shows the system I-beam set in applyCursor, so the drawn
        // cursor must stay away there or both would appear.
        if (!position || tool == AnnotationTool::none
            || (tool == AnnotationTool::highlight && layer_->cursorOverText())) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF p = *position;
        if (tool == AnnotationTool::eraser || tool == AnnotationTool::highlight) {
            const QRectF circle(p.x() - 5.5, p.y() - 5.5, 11, 11);
            painter.setPen(QPen(Qt::white, 0.6));
            painter.setBrush(Qt::NoBrush);
            // The white ring starts where the coloured border ends. The border of 1.3 on radius
            // 5.5 reaches 6.15; this ring has radius 6.45 and a pen of 0.6, so it covers 6.15 to
            // 6.75 and keeps the cursor visible on dark pages.
            painter.drawEllipse(circle.adjusted(-0.95, -0.95, 0.95, 0.95));
            QColor fill = Qt::white;
            QColor border = kCursorInk;
            if (tool == AnnotationTool::highlight) {
                fill = layer_->inputs().highlightColor;
                border = fill;
                fill.setAlphaF(0.55);
                border.setAlpha(255);
            } else {
                fill.setAlphaF(0.4);
            }
            painter.setPen(QPen(border, 1.3));
            painter.setBrush(fill);
            painter.drawEllipse(circle);
            return;
        }
        // A white icon of 24 under a dark one of 22, with (2, 20) — (3, 20) for the note — on the
        // pointer.
        const QPointF hotspot = tool == AnnotationTool::note ? QPointF(3, 20) : QPointF(2, 20);
        // With the pointer at (100, 100) the draw icon starts at (98, 80), which puts its lower
        // left part on the pointer. The dark icon is 2 px smaller and moved by 1, which leaves a
        // white rim around it.
        const QPointF topLeft = p - hotspot;
        const ViewerGlyph glyph = tool == AnnotationTool::note ? ViewerGlyph::editNote : ViewerGlyph::draw;
        paintViewerGlyph(painter, glyph, QRectF(topLeft, QSizeF(24, 24)), Qt::white);
        paintViewerGlyph(painter, glyph, QRectF(topLeft + QPointF(1, 1), QSizeF(22, 22)), kCursorInk);
    }

private:
    AnnotationInkLayer *layer_;
};

// Returns the square to spare a root, so callers must compare it with a squared limit.
double distanceSquared(QPointF a, QPointF b)
{
    const QPointF d = a - b;
    return d.x() * d.x() + d.y() * d.y();
}

} // namespace

pdf_annotations::PdfPageInfo annotationPageInfo(const PdfPageInfo &page)
{
    return pdf_annotations::PdfPageInfo{page.number, page.size.width(), page.size.height(), page.rotation};
}

// The cursor view is created after the document has become a child and is raised, so it paints on
// top of the document.
AnnotationInkLayer::AnnotationInkLayer(QWidget *document, QWidget *parent) : QWidget(parent), document_(document)
{
    setObjectName(QStringLiteral("annotation-ink-layer"));
    document_->setParent(this);
    cursorView_ = new ToolCursorView(this);
    cursorView_->raise();
    setMouseTracking(true);
}

AnnotationInkLayer::~AnnotationInkLayer() = default;

// There is no layout: both children are sized by hand here, and the cursor view is raised again to
// stay above the document.
void AnnotationInkLayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    document_->setGeometry(rect());
    cursorView_->setGeometry(rect());
    cursorView_->raise();
}

void AnnotationInkLayer::setInputs(InkLayerInputs inputs)
{
    // Compared before the move below overwrites inputs_. New inputs with the same tool leave a
    // stroke in progress alone; it keeps the colour and width it copied at its start.
    const bool toolChanged = inputs.tool != inputs_.tool;
    inputs_ = std::move(inputs);
    if (toolChanged) {
        // A different tool ends the stroke in progress and forgets the erase position.
        cancelStroke();
        tracked_.reset();
        lastErase_.reset();
        tapPress_.reset();
        cursorView_->update();
    }
    applyCursor();
}

void AnnotationInkLayer::setController(PdfPageView *controller)
{
    if (controller == controllerListenable_) {
        return;
    }
    if (filtered_) {
        filtered_->removeEventFilter(this);
    }
    controllerListenable_ = controller;
    filtered_ = controller ? controller->viewport() : nullptr;
    if (filtered_) {
        // Qt calls the filter installed last first, which lets this layer take a press before
        // filters already on the viewport see it.
        filtered_->installEventFilter(this);
        // Without tracking, moves with no button held would not arrive and the drawn cursor would
        // stand still between strokes. Touch events are accepted so that eventFilter can see a
        // second finger.
        filtered_->setMouseTracking(true);
        filtered_->setAttribute(Qt::WA_AcceptTouchEvents);
    }
    applyCursor();
}

bool AnnotationInkLayer::isInkTool() const
{
    return inputs_.tool == AnnotationTool::draw || inputs_.tool == AnnotationTool::highlight;
}

bool AnnotationInkLayer::isEraserTool() const
{
    return inputs_.tool == AnnotationTool::eraser;
}

bool AnnotationInkLayer::listensForTaps() const
{
    return inputs_.tool == AnnotationTool::note || inputs_.notesTappable;
}

bool AnnotationInkLayer::takesPointers() const
{
    return isInkTool() || isEraserTool() || listensForTaps();
}

// Empty when there is no view, the view is not ready, or the position does not map to the document
// or a page. Callers use controllerListenable_ without a further check after a hit, since a hit
// implies it was set.
std::optional<PdfPageHit> AnnotationInkLayer::hitTest(QPointF global) const
{
    PdfPageView *view = controllerListenable_;
    if (!view || !view->isReady()) {
        return std::nullopt;
    }
    const auto document = view->globalToDocument(global.toPoint());
    if (!document) {
        return std::nullopt;
    }
    return view->hitTest(*document);
}

void AnnotationInkLayer::invalidate()
{
    if (controllerListenable_) {
        controllerListenable_->invalidate();
    }
}

// The observer runs first, so it also hears presses that are then left to the page view. With an
// ink tool or the eraser the press is claimed even where no page is hit; the one exception is a
// highlighter press that canStartInk refuses. An unset canStartInk means a stroke may begin
// anywhere.
bool AnnotationInkLayer::pointerDown(int pointerId, QPointF global, InkPointerKind)
{
    if (observePress) {
        observePress(global);
    }
    if (isInkTool() || isEraserTool()) {
        if (isInkTool() && inputs_.tool == AnnotationTool::highlight && inputs_.canStartInk &&
            !inputs_.canStartInk(global)) {
            return false;
        }
        // The page must not move under the pen: a coasting scroll stops (the press never reaches
        // the viewer's own handling, which would stop it).
        if (auto *viewer = qobject_cast<SecureDocumentViewer *>(document_)) {
            viewer->stopInertia();
        }
    }
    if (isInkTool()) {
        if (tracked_) {
            // A second pointer: the stroke is cancelled and neither pointer draws.
            tracked_.reset();
            cancelStroke();
            return true;
        }
        tracked_ = pointerId;
        trackingEraser_ = false;
        onInkStart(global);
        return true;
    }
    if (isEraserTool()) {
        if (tracked_) {
            tracked_.reset();
            lastErase_.reset();
            return true;
        }
        tracked_ = pointerId;
        trackingEraser_ = true;
        lastErase_.reset();
        onErasePointer(global);
        return true;
    }
    if (listensForTaps()) {
        // The press is noted but not taken, so the page view can still use it to scroll. pointerUp
        // decides by distance whether it was a tap.
        tapPress_ = global;
    }
    return false;
}

bool AnnotationInkLayer::pointerMove(int pointerId, QPointF global, InkPointerKind kind)
{
    // Runs before the tracking check so that plain hovering moves the drawn cursor too.
    trackCursor(global, kind);
    if (!tracked_ || *tracked_ != pointerId) {
        return false;
    }
    if (trackingEraser_) {
        onErasePointer(global);
    } else {
        onInkUpdate(global);
    }
    return true;
}

bool AnnotationInkLayer::pointerUp(int pointerId, QPointF global)
{
    if (observeRelease) {
        observeRelease(global);
    }
    if (tracked_ && *tracked_ == pointerId) {
        tracked_.reset();
        if (trackingEraser_) {
            lastErase_.reset();
        } else {
            onInkEnd();
        }
        return true;
    }
    if (tapPress_) {
        const QPointF press = *tapPress_;
        tapPress_.reset();
        // Squared limit 324: a release 10 px right and 10 px down gives 200 and is a tap, 15 and
        // 12 give 369 and is not. The press was cleared above in either case, so it cannot count
        // twice.
        if (listensForTaps() && distanceSquared(press, global) < kTapSlop * kTapSlop) {
            onTapUp(global);
        }
    }
    return false;
}

void AnnotationInkLayer::onTapUp(QPointF global)
{
    if (const auto hit = hitTest(global); hit && inputs_.onPageTap && controllerListenable_) {
        const QSizeF size = controllerListenable_->pageInfo(hit->page).size;
        inputs_.onPageTap(hit->page, hit->pdfPoint, size.width(), size.height());
    }
}

// A pending tap is dropped whatever the pointer id, while a stroke or erase ends just for the
// pointer that owns it.
void AnnotationInkLayer::pointerCancel(int pointerId)
{
    if (observeCancel) {
        observeCancel();
    }
    tapPress_.reset();
    if (tracked_ && *tracked_ == pointerId) {
        tracked_.reset();
        if (trackingEraser_) {
            lastErase_.reset();
        } else {
            cancelStroke();
        }
    }
}

void AnnotationInkLayer::pointerHover(QPointF global, InkPointerKind kind)
{
    trackCursor(global, kind);
}

void AnnotationInkLayer::pointerLeft()
{
    if (cursor_ || overText_) {
        cursor_.reset();
        overText_ = false;
        cursorView_->update();
        applyCursor();
    }
}

void AnnotationInkLayer::onInkEnd()
{
    finishStroke();
}

void AnnotationInkLayer::onInkStart(QPointF global)
{
    const auto hit = hitTest(global);
    if (!hit) {
        // The pointer stays claimed; the rest of the sequence does nothing.
        return;
    }
    const bool highlight = inputs_.tool == AnnotationTool::highlight;
    LiveAnnotationStroke stroke;
    // Page, colour, width and opacity are copied into the stroke, so later inputs cannot change it
    // halfway.
    stroke.pageNumber = hit->page;
    stroke.page = controllerListenable_->pageInfo(hit->page);
    stroke.points = {hit->pdfPoint};
    stroke.color = highlight ? inputs_.highlightColor : inputs_.drawColor;
    stroke.width = highlight ? kHighlightWidth : kDrawWidth;
    stroke.opacity = highlight ? kHighlightOpacity : 1.0;
    stroke.highlight = highlight;
    live_ = stroke;
    invalidate();
}

void AnnotationInkLayer::onInkUpdate(QPointF global)
{
    if (!live_) {
        return;
    }
    const auto hit = hitTest(global);
    // Points on other pages or outside the document are skipped, not clipped. A pen that leaves
    // the page and comes back continues the same stroke, joined by a straight line.
    if (!hit || hit->page != live_->pageNumber) {
        return;
    }
    // The limit of 0.04 is a distance of 0.2 in page units, squared: a step of 0.1 gives 0.01 and
    // is dropped, a step of 0.3 gives 0.09 and is kept.
    if (distanceSquared(hit->pdfPoint, live_->points.last()) >= kMinPointDistanceSquared) {
        live_->points.append(hit->pdfPoint);
        invalidate();
    }
}

void AnnotationInkLayer::finishStroke()
{
    if (!live_ || live_->points.size() < 2) {
        cancelStroke();
        return;
    }
    CommittedStroke stroke;
    stroke.type = live_->highlight ? PdfAnnotationType::highlight : PdfAnnotationType::drawing;
    stroke.pageNumber = live_->pageNumber;
    stroke.pdfPoints = live_->points;
    stroke.pageWidth = live_->page.size.width();
    stroke.pageHeight = live_->page.size.height();
    stroke.color = live_->color;
    stroke.width = live_->width;
    stroke.opacity = live_->opacity;
    // Cleared before the callback, so whatever the callback triggers finds no live stroke beside
    // the committed one.
    live_.reset();
    if (inputs_.onStrokeCommitted) {
        inputs_.onStrokeCommitted(stroke);
    }
    invalidate();
}

void AnnotationInkLayer::cancelStroke()
{
    if (live_) {
        live_.reset();
        invalidate();
    }
}

void AnnotationInkLayer::onErasePointer(QPointF global)
{
    if (!inputs_.onEraseAt) {
        return;
    }
    // Measured in screen pixels from the last accepted point, against 36: a move of (4, 4) gives
    // 32 and is skipped, (5, 4) gives 41 and erases.
    if (lastErase_ && distanceSquared(*lastErase_, global) < kEraseStepPixels * kEraseStepPixels) {
        return;
    }
    lastErase_ = global;
    const auto hit = hitTest(global);
    if (!hit) {
        return;
    }
    const QSizeF size = controllerListenable_->pageInfo(hit->page).size;
    // The callback, hit and size go into the coroutine as parameters, which live in its frame.
    // Captures would die with the lambda at the end of the statement, while the erase may still be
    // suspended.
    auto erase = inputs_.onEraseAt;
    QPointer<AnnotationInkLayer> guard(this);
    // Not awaited: the next move is handled at once; the session runs erases in order.
    [](QPointer<AnnotationInkLayer> guard, decltype(erase) erase, PdfPageHit hit, QSizeF size) -> QCoro::Task<> {
        try {
            co_await erase(hit.page, hit.pdfPoint, size.width(), size.height());
        } catch (...) {
            // A failed erase shows nothing.
        }
        // The layer may have been destroyed while the erase ran.
        if (guard) {
            guard->invalidate();
        }
    }(guard, erase, *hit, size);
}

void AnnotationInkLayer::trackCursor(QPointF global, InkPointerKind kind)
{
    if (inputs_.tool == AnnotationTool::none || kind == InkPointerKind::touch) {
        return;
    }
    const bool over = inputs_.tool == AnnotationTool::highlight && inputs_.overTextAt ? inputs_.overTextAt(global) : false;
    const QPointF local = mapFromGlobal(global);
    // Moves under half a pixel (0.25 squared) cause no repaint, unless the pointer has crossed
    // onto or off text, which changes the cursor's shape.
    if (cursor_ && distanceSquared(*cursor_, local) < 0.25 && over == overText_) {
        return;
    }
    const bool overChanged = over != overText_;
    cursor_ = local;
    overText_ = over;
    cursorView_->update();
    if (overChanged) {
        applyCursor();
    }
}

void AnnotationInkLayer::applyCursor()
{
    // The cursor belongs on the viewport, the widget that receives the pointer; the layer itself
    // stands in while there is none.
    QWidget *target = filtered_ ? filtered_.data() : this;
    if (inputs_.tool == AnnotationTool::none) {
        target->unsetCursor();
    } else if (inputs_.tool == AnnotationTool::highlight && overText_) {
        target->setCursor(Qt::IBeamCursor);
    } else {
        target->setCursor(Qt::BlankCursor);
    }
}

bool AnnotationInkLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != filtered_) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const InkPointerKind kind =
            mouse->pointerType() == QPointingDevice::PointerType::Finger ? InkPointerKind::touch : InkPointerKind::mouse;
        // Qt sends a double click in place of the second press. Ink and eraser treat it as a press
        // so that quick strokes are not lost. For taps it is skipped: the second release then
        // finds no stored press, and a double click gives one tap.
        if (event->type() == QEvent::MouseButtonDblClick && !tracked_ && !isInkTool()
            && inputs_.tool != AnnotationTool::eraser) {
            return false;
        }
        return pointerDown(0, mouse->globalPosition(), kind);
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const InkPointerKind kind =
            mouse->pointerType() == QPointingDevice::PointerType::Finger ? InkPointerKind::touch : InkPointerKind::mouse;
        return pointerMove(0, mouse->globalPosition(), kind);
    }
    case QEvent::MouseButtonRelease:
        return pointerUp(0, static_cast<QMouseEvent *>(event)->globalPosition());
    case QEvent::TouchUpdate:
    case QEvent::TouchBegin: {
        // A second finger during a stroke cancels it.
        auto *touch = static_cast<QTouchEvent *>(event);
        // The event is not consumed, so after the stroke is cancelled the viewer can still use
        // both fingers for its own gesture.
        if (touch->points().size() > 1 && tracked_) {
            pointerCancel(*tracked_);
        }
        return false;
    }
    case QEvent::TouchCancel:
        if (tracked_) {
            pointerCancel(*tracked_);
        }
        return false;
    case QEvent::Leave:
        pointerLeft();
        return false;
    default:
        return false;
    }
}

// Draws nothing for an absent stroke, a stroke on another page, or a single point. The points stay
// in PDF units and PageMapping places them in pageRect, so the stroke follows the zoom the page is
// painted at.
void paintLiveAnnotationStroke(QPainter &painter, const QRectF &pageRect, const PdfPageInfo &page,
                               const LiveAnnotationStroke *stroke)
{
    if (!stroke || stroke->pageNumber != page.number || stroke->points.size() < 2) {
        return;
    }
    pdf_annotations::PdfStrokePayload payload;
    payload.argb = stroke->color.rgba();
    payload.width = stroke->width;
    payload.opacity = stroke->opacity;
    payload.points = stroke->points;
    payload.pageWidth = page.size.width();
    payload.pageHeight = page.size.height();
    const pdf_annotations::PageMapping mapping(pageRect, annotationPageInfo(page));
    pdf_annotations::paintStroke(painter, mapping, payload, stroke->highlight);
}

} // namespace vardek::pdf
