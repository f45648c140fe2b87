/*
 * Shows the pages of a PDF as a scrolling, zoomable column and handles text selection on them.
 * Document positions map to the viewport through offset_ and zoom_, which setTransform clamps and
 * announces. Painting pulls what it needs: a missing page image or selection rectangle is
 * requested from the engine by a coroutine, whose result lands in a cache and leads to another
 * paint. The view may be deleted while a coroutine waits, so those that go on using it hold a
 * QPointer and check it afterwards. Moves and zooms are ignored until the view has been shown and
 * is ready.
 */
#include "pdf/pdf_page_view.h"

#include "pdf/pdf_engine.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

namespace vardek::pdf {

namespace {

// The page index comes first and ends with a colon, as in "0:800x1131"; standInImage finds all
// sizes of one page by that prefix.
QString imageKey(int index, QSize pixels)
{
    return QStringLiteral("%1:%2x%3").arg(index).arg(pixels.width()).arg(pixels.height());
}

bool textPointLess(const PdfTextPoint &a, const PdfTextPoint &b)
{
    return a.page != b.page ? a.page < b.page : a.index < b.index;
}

// The background under k of the drop shadow's layers (black at 54 % ÷ 4 each), k = 1 .. 4.
QColor shadowColour(int layers)
{
    static const std::array<QColor, 4> colours = [] {
        std::array<QColor, 4> result;
        const double keep = 1 - PdfPageView::kShadowLayer.alphaF();
        const QColor &under = PdfPageView::kBackground;
        for (int k = 1; k <= 4; ++k) {
            // Black laid k times over a colour multiplies each channel by keep to the power k.
            // With layers of 13.5 % a channel of 200 becomes 173, 150, 129 and 112.
            const double f = std::pow(keep, k);
            result[k - 1] = QColor(static_cast<int>(std::lround(under.red() * f)),
                                   static_cast<int>(std::lround(under.green() * f)),
                                   static_cast<int>(std::lround(under.blue() * f)));
        }
        return result;
    }();
    return colours[std::clamp(layers, 1, 4) - 1];
}

} // namespace

QString PdfPageTextRange::selectedText() const
{
    // end is exclusive here, unlike the end of the view's selection, which names the last selected
    // character.
    if (!text || end <= start) {
        return QString();
    }
    return text->fullText.mid(start, end - start);
}

PdfPageView::PdfPageView(std::shared_ptr<PdfEngineDocument> document, QWidget *parent, Clock &clock)
    : QAbstractScrollArea(parent), document_(std::move(document)), clock_(clock)
{
    // Costs are counted in KiB, as renderPage does on insertion, which keeps them within the
    // cache's int range.
    images_.setMaxCost(static_cast<int>(kImageCacheBytes / 1024));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    viewport()->setAutoFillBackground(false);
    // Every pixel of the viewport is painted (paintEvent): nothing behind it is painted first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(false);
    selectionColor_ = QColor(0x1F, 0x5E, 0xFF, 102);
    // The widget is not visible yet, so this only computes the layout; the first zoom waits for
    // showEvent.
    relayout();
}

PdfPageView::~PdfPageView() = default;

void PdfPageView::setMargin(double margin)
{
    if (qFuzzyCompare(margin, margin_)) {
        return;
    }
    margin_ = margin;
    relayout();
}

void PdfPageView::setSelectable(bool selectable)
{
    selectable_ = selectable;
    if (!selectable) {
        clearTextSelection();
    }
    viewport()->setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void PdfPageView::setSelectionColor(QColor color)
{
    selectionColor_ = color;
    viewport()->update();
}

void PdfPageView::setPagePainters(QList<PagePainter> painters)
{
    painters_ = std::move(painters);
    viewport()->update();
}

int PdfPageView::pageCount() const
{
    return document_ ? document_->pageCount() : 0;
}

PdfPageInfo PdfPageView::pageInfo(int page) const
{
    PdfPageInfo info;
    info.number = page;
    if (document_) {
        info.size = document_->pageSize(page - 1);
    }
    return info;
}

void PdfPageView::relayout()
{
    QList<QSizeF> sizes;
    for (int i = 0; i < pageCount(); ++i) {
        sizes.append(document_->pageSize(i));
    }
    layout_ = documentPageLayout(sizes, margin_);
    if (ready_) {
        // The refit comes first, so that setTransform only has to clamp the result against the new
        // layout and does not take it for a zoom asked for by the user.
        refitWidthIfFitting();
        setTransform(zoom_, offset_);
    } else {
        becomeReadyIfPossible();
    }
}

void PdfPageView::pageInfoLoaded()
{
    relayout();
    // Page rectangles may have moved although zoom and offset stayed the same, in which case
    // setTransform asks for no repaint.
    viewport()->update();
}

ZoomLimits PdfPageView::limits() const
{
    // The limits depend on the current page, with page 1 standing in before one is known, and on
    // the viewport size. They can therefore change with scrolling and resizing and are computed
    // anew at each use.
    const int index = std::max(0, currentPage_.value_or(1) - 1);
    const QSizeF page = document_ ? document_->pageSize(index) : QSizeF();
    return zoomLimits(QSizeF(viewSize()), layout_.documentSize, page, margin_);
}

QSize PdfPageView::viewSize() const
{
    return viewport()->size();
}

void PdfPageView::becomeReadyIfPossible()
{
    // Only once shown: a view made hidden still has its provisional size, and its first zoom
    // fits the page into the view it is shown in.
    if (ready_ || !document_ || pageCount() == 0 || !isVisible() || viewSize().isEmpty() || layout_.pageRects.isEmpty()) {
        return;
    }
    // The zoom of the first page's image the engine renders as it opens the document.
    zoom_ = fitWidthInitialZoom(QSizeF(viewSize()), margin_, layout_);
    // The column centred: at the fit-width zoom the page stands the margin in from both edges.
    offset_ = clampOffset(QPointF((layout_.documentSize.width() - viewSize().width() / zoom_) / 2, 0), QSizeF(viewSize()),
                          layout_.documentSize, zoom_);
    // Set before any signal goes out: a slot of currentPageChanged or ready may then already move
    // the view, which setTransform refuses while ready_ is false.
    ready_ = true;
    fittingWidth_ = true;
    updateCurrentPage();
    // The visible pages' images are asked for now rather than at the first paint, so the engine
    // renders while the widgets are laid out and painted.
    const QRectF visible = visibleRect();
    for (int i = 0; i < layout_.pageRects.size(); ++i) {
        if (layout_.pageRects.at(i).intersects(visible)) {
            requestRender(i, renderPixels(pageViewRect(i)));
        }
    }
    viewport()->update();
    emit ready();
    emit changed();
}

// Pixel size of a page's image for its rectangle in the view, device pixel ratio included.
// Requests, the cache lookup in paintEvent and the check in renderPage all take the size from
// here; if they differed, a finished image would not be found and would be asked for again.
QSize PdfPageView::renderPixels(const QRectF &viewRect) const
{
    return pageImagePixels(viewRect.size(), devicePixelRatioF());
}

// Emits firstFrame once at most. Besides the first painted image, a failed page and a render
// without a result also lead here, so whoever waits for the first frame is released in those cases
// too.
void PdfPageView::markFirstFrame()
{
    if (!firstFrameShown_) {
        firstFrameShown_ = true;
        emit firstFrame();
    }
}

std::optional<double> PdfPageView::fitWidthZoom(int page) const
{
    if (page < 1 || page > layout_.pageRects.size()) {
        return std::nullopt;
    }
    // The qualification is needed: the member of the same name would otherwise hide the free
    // function.
    return pdf::fitWidthZoom(viewSize().width(), margin_, layout_.pageRects.at(page - 1).width());
}

void PdfPageView::setTransform(double zoom, QPointF offset)
{
    if (!ready_) {
        return;
    }
    // A zoom asked for (by the user or the owner) ends the fit to the view's width.
    if (!qFuzzyCompare(zoom, zoom_)) {
        fittingWidth_ = false;
    }
    // The zoom is clamped before the offset, because the part of the document that is visible, and
    // with it the range of offsets, depends on the final zoom.
    const double z = limits().clamp(zoom);
    const QPointF o = clampOffset(offset, QSizeF(viewSize()), layout_.documentSize, z);
    const bool moved = !qFuzzyCompare(z, zoom_) || o != offset_;
    zoom_ = z;
    offset_ = o;
    updateCurrentPage();
    if (moved) {
        viewport()->update();
        emit changed();
    }
}

QRectF PdfPageView::visibleRect() const
{
    if (zoom_ <= 0) {
        return {};
    }
    // In document units: the offset is the document point at the viewport's top-left corner, and a
    // view of 800 pixels at zoom 2 covers 400 units.
    return QRectF(offset_, QSizeF(viewSize()) / zoom_);
}

QPointF PdfPageView::centerPosition() const
{
    return visibleRect().center();
}

QPointF PdfPageView::documentToView(QPointF p) const
{
    // With offset (0, 100) and zoom 2, document point (50, 150) lands at (100, 100) in the view;
    // viewToDocument leads back to (50, 150).
    return (p - offset_) * zoom_;
}

QPointF PdfPageView::viewToDocument(QPointF p) const
{
    return p / zoom_ + offset_;
}

std::optional<QPointF> PdfPageView::globalToDocument(QPoint global) const
{
    if (!ready_) {
        return std::nullopt;
    }
    const QPoint local = viewport()->mapFromGlobal(global);
    if (!viewport()->rect().contains(local)) {
        return std::nullopt;
    }
    return viewToDocument(QPointF(local));
}

std::optional<PdfPageHit> PdfPageView::hitTest(QPointF documentPosition) const
{
    for (int i = 0; i < layout_.pageRects.size(); ++i) {
        const QRectF &r = layout_.pageRects.at(i);
        // The right and bottom edges are excluded, so an edge shared by two pages belongs to just
        // one of them. Points in the margins or gaps hit no page.
        if (r.left() <= documentPosition.x() && documentPosition.x() < r.right() && r.top() <= documentPosition.y()
            && documentPosition.y() < r.bottom()) {
            const PdfPageInfo info = pageInfo(i + 1);
            // The page's rectangle in document units takes the place of a screen rectangle, so the
            // view's zoom plays no part in the result.
            return PdfPageHit{i + 1, fromScreen(documentPosition, info.frame(), r)};
        }
    }
    return std::nullopt;
}

// Makes the page with the largest visible area the current one. The strict comparison gives a tie
// to the earlier page, and when no page is visible the previous one stays current.
void PdfPageView::updateCurrentPage()
{
    const QRectF visible = visibleRect();
    std::optional<int> best;
    double bestArea = 0;
    for (int i = 0; i < layout_.pageRects.size(); ++i) {
        const QRectF overlap = layout_.pageRects.at(i).intersected(visible);
        const double area = overlap.width() * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = i + 1;
        }
    }
    if (best && best != currentPage_) {
        currentPage_ = best;
        emit currentPageChanged(*best);
    }
}

void PdfPageView::animateTo(QPointF documentPosition, double zoom)
{
    if (!ready_) {
        return;
    }
    if (animation_) {
        animation_->stop();
        animation_->deleteLater();
    }
    const double fromZoom = zoom_;
    const QPointF fromCentre = centerPosition();
    // Clamped up front so that zoom and position reach their targets together; clamping only in
    // setTransform would stop the zoom early while the pan goes on.
    const double toZoom = limits().clamp(zoom);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(200);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    // The start values are captured by copy and each step is computed from them, so rounding does
    // not add up over the steps. The offset is the centre minus half the visible size: at zoom 2 a
    // view 800 pixels wide reaches 200 units to either side.
    connect(animation_, &QVariantAnimation::valueChanged, this, [=, this](const QVariant &value) {
        const double t = value.toDouble();
        const double z = fromZoom + (toZoom - fromZoom) * t;
        const QPointF centre = fromCentre + (documentPosition - fromCentre) * t;
        setTransform(z, centre - QPointF(viewSize().width(), viewSize().height()) / (2 * z));
    });
    animation_->start();
}

void PdfPageView::goToPage(int page)
{
    if (!ready_ || page < 1 || page > layout_.pageRects.size()) {
        return;
    }
    setTransform(zoom_, QPointF(offset_.x(), layout_.pageRects.at(page - 1).top()));
}

void PdfPageView::setZoomAround(double zoom, QPointF documentPosition)
{
    if (!ready_) {
        return;
    }
    // The offset must be worked out for the zoom that will really apply, or the fixed point would
    // slide at the limits. For example, position 300 with offset 100 at zoom 1 stands at view x
    // 200; at zoom 2 the new offset is 300 - 200 / 2 = 200, which again gives 200.
    const double z = limits().clamp(zoom);
    // Keep the document position under the same view point.
    const QPointF view = documentToView(documentPosition);
    setTransform(z, documentPosition - view / z);
}

void PdfPageView::zoomIn()
{
    setZoomAround(zoom_ * 1.25, centerPosition());
}

void PdfPageView::zoomOut()
{
    setZoomAround(zoom_ / 1.25, centerPosition());
}

void PdfPageView::invalidate()
{
    viewport()->update();
}

// The page's rectangle in viewport pixels, unrounded. The index counts from 0 and must be within
// the layout, while pages in the public calls and signals count from 1.
QRectF PdfPageView::pageViewRect(int index) const
{
    const QRectF &r = layout_.pageRects.at(index);
    return QRectF(documentToView(r.topLeft()), r.size() * zoom_);
}

void PdfPageView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    becomeReadyIfPossible();
}

void PdfPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (!ready_) {
        becomeReadyIfPossible();
    } else {
        refitWidthIfFitting();
        setTransform(zoom_, offset_);
        // Emitted whether or not setTransform did so: the refit writes zoom and offset directly,
        // so setTransform may see no move, and the visible area has changed with the size anyway.
        emit changed();
    }
}

// Fits the current page to the width again as long as no other zoom has been asked for. It writes
// the members directly, since handing the new zoom to setTransform would end the fit; callers run
// setTransform afterwards to clamp.
void PdfPageView::refitWidthIfFitting()
{
    if (!ready_ || !fittingWidth_) {
        return;
    }
    const std::optional<double> fit = fitWidthZoom(currentPage_.value_or(1));
    if (!fit) {
        return;
    }
    // The document y at the view's top stays; the column is centred again.
    zoom_ = limits().clamp(*fit);
    // A document 632 units wide at zoom 1.25 in a view of 800 pixels: 640 units are visible, so x
    // becomes -4, leaving 4 units on either side.
    offset_.setX((layout_.documentSize.width() - viewSize().width() / zoom_) / 2);
}

void PdfPageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    // The viewport is declared opaque, so it must be filled even when there is nothing to show.
    if (!ready_) {
        painter.fillRect(area, kBackground);
        return;
    }
    const double dpr = devicePixelRatioF();
    const QRectF visible = visibleRect();
    // The pages this paint reaches (their shadows reach a few pixels beyond them).
    const QRect reached = event->rect().adjusted(-8, -8, 8, 8);
    QList<int> shown;
    for (int i = 0; i < layout_.pageRects.size(); ++i) {
        if (layout_.pageRects.at(i).intersects(visible) && pageViewRect(i).intersects(reached)) {
            shown.append(i);
        }
    }
    // Every pixel is painted once where it can be: the background only around the pages, the
    // shadow only beside and below its page, the paper only under a page without an image. Large
    // fills are what a frame costs most (each is spread over the raster engine's threads).
    QRegion background(area);
    for (const int i : shown) {
        const QRectF rect = pageViewRect(i);
        // Only pixels the page covers completely are taken out of the background. For a page from
        // 10.4 to 100.6 these are columns 11 to 99 (this QRect constructor includes its last
        // point), so the partly covered columns 10 and 100 still get background beneath them.
        background -= QRect(QPoint(static_cast<int>(std::ceil(rect.left())), static_cast<int>(std::ceil(rect.top()))),
                            QPoint(static_cast<int>(std::floor(rect.right())) - 1,
                                   static_cast<int>(std::floor(rect.bottom())) - 1));
    }
    for (const QRect &r : background) {
        painter.fillRect(r, kBackground);
    }
    for (const int i : shown) {
        const QRectF rect = pageViewRect(i);
        // Drop shadow: black at 54 %, offset (2, 2), blur 4, spread 2, in four steps, each step's
        // rectangle inside the one before; the page covers all of it but the strips right of and
        // below it, which lie on the background. Each step is filled with its colour over the
        // background laid on already, opaque: a solid fill is one pass, a translucent one is
        // spread over the raster engine's threads and waits for them.
        for (int step = 0; step < 4; ++step) {
            // grow runs 6, 5, 4, 3. Together with the shift, the shadow reaches 6, 5, 4 and 3
            // pixels past the page's right and bottom edges and starts 0, 1, 2 and 3 pixels in
            // from its left and top. The 8 pixels added to the event's rectangle above cover this
            // reach.
            const double grow = 2 + 4 - step;
            const QRectF shadow = rect.translated(2, 2).adjusted(-grow + 4, -grow + 4, grow - 4 + 2, grow - 4 + 2);
            const QColor colour = shadowColour(step + 1);
            const double under = 1; // reaching a pixel under the page, which is painted over it
            // The right strip takes the corner, and the bottom strip ends where it begins, so the
            // two do not paint the same area twice.
            painter.fillRect(QRectF(QPointF(rect.right() - under, shadow.top()), QPointF(shadow.right(), shadow.bottom())),
                             colour);
            painter.fillRect(QRectF(QPointF(shadow.left(), rect.bottom() - under),
                                    QPointF(rect.right() - under, shadow.bottom())),
                             colour);
        }
        const QSize pixels = renderPixels(rect);
        // The cache keeps ownership of the image; the pointer is good only until an insertion
        // evicts it.
        const QImage *image = images_.object(imageKey(i, pixels));
        if (failedPages_.contains(i)) {
            // Its bytes could not be read: the error and Retry, never a blank page nor a request
            // at every paint.
            paintFailedPage(painter, i, rect);
            // Cleared so that a failed page is not reported below as painted.
            image = nullptr;
        } else if (image) {
            // The image made for this size: copied pixel for pixel, at the page's nearest pixel.
            const QPointF corner(std::round(rect.left() * dpr) / dpr, std::round(rect.top() * dpr) / dpr);
            painter.drawImage(QRectF(corner, QSizeF(image->size()) / dpr), *image);
        } else {
            // Reached at each paint until the image arrives; requestRender lets only one render
            // per page run, so repeated paints add no work for the engine.
            requestRender(i, pixels);
            // Meanwhile the page's image at the nearest other size, scaled.
            image = standInImage(i, pixels);
            if (image) {
                painter.save();
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(rect, *image);
                painter.restore();
            } else {
                painter.fillRect(rect, Qt::white);
            }
        }
        if (image && !painted_.contains(i)) {
            painted_.insert(i);
            emit pagePainted(i + 1);
            // After this paint has ended (a slot may delete the view).
            if (!firstFrameShown_) {
                QMetaObject::invokeMethod(this, &PdfPageView::markFirstFrame, Qt::QueuedConnection);
            }
        }
        // The selection and the painters go on after the page image, in list order, so later ones
        // cover earlier ones. Saving and restoring around each keeps its pen, transform or
        // clipping from reaching the next.
        paintSelection(painter, i, rect);
        const PdfPageInfo info = pageInfo(i + 1);
        for (const PagePainter &paintPage : painters_) {
            painter.save();
            paintPage(painter, rect, info);
            painter.restore();
        }
    }
}

const QImage *PdfPageView::standInImage(int index, QSize pixels)
{
    // The colon keeps page 1 from matching the keys of page 12.
    const QString prefix = QString::number(index) + QLatin1Char(':');
    const QImage *best = nullptr;
    for (const QString &key : images_.keys()) {
        if (!key.startsWith(prefix)) {
            continue;
        }
        const QImage *image = images_.object(key);
        // The nearest width, a larger image before a smaller one as near.
        const auto distance = [pixels](const QImage *candidate) {
            // Missing pixels weigh 3, surplus ones 2. For a wanted width of 800, an image of 900
            // scores 200 and one of 700 scores 300, so the larger wins; one of 740 scores 180 and
            // beats both.
            const int d = candidate->width() - pixels.width();
            return d >= 0 ? 2 * d : -3 * d;
        };
        if (image && (!best || distance(image) < distance(best))) {
            best = image;
        }
    }
    return best;
}

// Runs at most one render per page and remembers only the latest size wanted. If a zoom passes
// through widths 800, 900 and 1000 while 800 is being rendered, renderPage asks for 1000 when it
// finishes and 900 is skipped.
void PdfPageView::requestRender(int index, QSize pixels)
{
    if (!document_ || pixels.isEmpty()) {
        return;
    }
    wanted_.insert(index, pixels);
    if (inFlight_.contains(index)) {
        return;
    }
    inFlight_.insert(index, pixels);
    renderPage(QPointer<PdfPageView>(this), document_, index, pixels);
}

// Waits for one page image, stores it and gets it painted. It holds the document itself, so the
// render can finish after the view has gone or has changed.
QCoro::Task<> PdfPageView::renderPage(QPointer<PdfPageView> self, std::shared_ptr<PdfEngineDocument> document,
                                      int index, QSize pixels)
{
    QImage image;
    bool readFailed = false;
    try {
        image = co_await document->render(index, pixels);
    } catch (const PdfEngineReadError &) {
        readFailed = true;
    } catch (...) {
        // The document was closed: nothing more comes of it.
    }
    if (!self) {
        co_return;
    }
    // Must come before the requestRender at the end, which would otherwise see a render still
    // running and only note the size.
    self->inFlight_.remove(index);
    if (readFailed && self->document_ == document) {
        self->onPageFailed(index);
        co_return;
    }
    if (image.isNull()) {
        self->markFirstFrame();
    } else {
        // A success with no failed page left starts the backoff afresh; while other pages are
        // still failing, the count is kept.
        if (self->failedPages_.isEmpty()) {
            self->automaticRetries_ = 0;
        }
        ++self->renderCount_;
        // Computed before the image is moved away. The added 1 keeps small images from costing
        // nothing: 1000 by 1414 pixels at 4 bytes are 5,656,000 bytes, giving 5523 + 1.
        const int costKb = static_cast<int>(image.sizeInBytes() / 1024) + 1;
        self->images_.insert(imageKey(index, pixels), new QImage(std::move(image)), costKb);
        // The image a shown page waits for is painted at once rather than at the event loop's
        // next turn; any other is painted with the next update.
        const bool waitedFor = self->ready_ && self->isVisible() && index < self->layout_.pageRects.size() &&
                               self->layout_.pageRects.at(index).intersects(self->visibleRect()) &&
                               pixels == self->renderPixels(self->pageViewRect(index));
        if (waitedFor) {
            // Only the page's rectangle (with whatever else is waiting to be painted): the
            // background and shadow around it stand as painted. The image lands on the page's
            // nearest device pixel and is rounded up, so it may reach a pixel past the rectangle.
            self->viewport()->repaint(self->pageViewRect(index).toAlignedRect().adjusted(-1, -1, 2, 2));
            // repaint runs paintEvent at once, and a slot of pagePainted may have deleted the view
            // in it.
            if (!self) {
                co_return;
            }
        } else {
            self->viewport()->update();
        }
    }
    const QSize wanted = self->wanted_.value(index);
    if (wanted.isValid() && wanted != pixels && !self->images_.contains(imageKey(index, wanted))) {
        self->requestRender(index, wanted);
    }
}

// Marks a page as failed, which stops paintEvent from requesting it, and arranges an automatic
// retry while attempts remain. One timer serves all pages, because a retry clears the whole set of
// failures.
void PdfPageView::onPageFailed(int index)
{
    // pageFailed goes out once per round: further failures of a marked page are silent, but one
    // after a retry is reported again, as the retry emptied the set.
    const bool first = !failedPages_.contains(index);
    failedPages_.insert(index);
    wanted_.remove(index);
    markFirstFrame();
    viewport()->update();
    if (!retryTimer_ && !retrying_ && automaticRetries_ < kAutomaticRetries) {
        // Backing off: 2 s, 4 s, 8 s, 16 s.
        const auto delay = kFirstRetryDelay * (1 << automaticRetries_);
        ++automaticRetries_;
        QPointer<PdfPageView> self(this);
        retryTimer_ = clock_.schedule(delay, [self] {
            if (self) {
                // The handle is dropped before the retry, since onPageFailed schedules the next
                // attempt only when none is held.
                self->retryTimer_.reset();
                self->retryFailedPages();
            }
        });
    }
    if (first) {
        emit pageFailed(index + 1);
    }
}

QList<int> PdfPageView::failedPages() const
{
    QList<int> pages;
    for (const int index : failedPages_) {
        pages.append(index + 1);
    }
    // The set has no fixed order, so the page numbers are sorted for the caller.
    std::sort(pages.begin(), pages.end());
    return pages;
}

// Serves both the timer and the Retry button. retrying_ lets one retry run at a time, and a second
// call meanwhile does nothing.
void PdfPageView::retryFailedPages()
{
    retryTimer_.reset();
    if (!document_ || retrying_) {
        return;
    }
    retrying_ = true;
    retryPages(QPointer<PdfPageView>(this), document_);
}

QCoro::Task<> PdfPageView::retryPages(QPointer<PdfPageView> self, std::shared_ptr<PdfEngineDocument> document)
{
    co_await document->retryFailedReads();
    if (!self) {
        co_return;
    }
    // Reset before the document is compared, so that a view showing another document by now can
    // retry again.
    self->retrying_ = false;
    if (self->document_ != document) {
        co_return;
    }
    // Each failed page's image is asked again when it is painted; the others' as they were.
    self->failedPages_.clear();
    self->viewport()->update();
    emit self->retried();
}

// The button's place in viewport pixels, or an empty rectangle, which contains no point, when the
// page has not failed. Painting and mouse presses both use it, so the clickable area matches the
// drawn one.
QRectF PdfPageView::retryButtonRect(int page) const
{
    const int index = page - 1;
    if (!failedPages_.contains(index) || index >= layout_.pageRects.size()) {
        return {};
    }
    const QRectF rect = pageViewRect(index);
    const QSizeF button(96, 36);
    return QRectF(QPointF(rect.center().x() - button.width() / 2, rect.center().y() + 12), button);
}

void PdfPageView::paintFailedPage(QPainter &painter, int index, const QRectF &rect)
{
    painter.fillRect(rect, Qt::white);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(QColor(0x44, 0x44, 0x44));
    // The text is aligned to the bottom of a box ending 4 pixels below the page's centre; the
    // button starts 12 below it, which leaves a gap of 8.
    const QRectF text(rect.left() + 16, rect.center().y() - 36, rect.width() - 32, 40);
    painter.drawText(text, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, kPageErrorText);
    const QRectF button = retryButtonRect(index + 1);
    painter.setPen(QPen(QColor(0x1F, 0x5E, 0xFF), 1.5));
    painter.setBrush(Qt::NoBrush);
    // The inset is half the pen's width, keeping the outline inside the button; the radius of 18
    // is half its height and rounds the ends fully.
    painter.drawRoundedRect(button.adjusted(0.75, 0.75, -0.75, -0.75), 18, 18);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(QColor(0x1F, 0x5E, 0xFF));
    painter.drawText(button, Qt::AlignCenter, kRetryText);
    painter.restore();
}

// Paints the part of the selection on one page, or nothing while the page's text or rectangles are
// still missing; their arrival triggers a new paint.
void PdfPageView::paintSelection(QPainter &painter, int index, const QRectF &pageRect)
{
    if (!selStart_ || !selEnd_) {
        return;
    }
    const int page = index + 1;
    PdfTextPoint a = *selStart_;
    PdfTextPoint b = *selEnd_;
    if (textPointLess(b, a)) {
        std::swap(a, b);
    }
    if (page < a.page || page > b.page) {
        return;
    }
    const auto text = texts_.value(page);
    if (!text) {
        return;
    }
    const int first = std::max(0, page == a.page ? a.index : 0);
    // The selection's last character is included, hence the + 1. A selection from page 2, index
    // 50, to page 4, index 9, covers page 2 from 50 on, all of page 3 and [0, 10) of page 4.
    const int end = std::min(page == b.page ? b.index + 1 : text->characterCount(), text->characterCount());
    if (end <= first) {
        return;
    }
    const SelectionRectsKey key{page, first, end};
    const auto known = selectionRects_.constFind(key);
    if (known == selectionRects_.constEnd()) {
        // Paints repeat while the answer is on its way; the set of requested keys keeps them from
        // asking again.
        if (!selectionRectsRequested_.contains(key)) {
            selectionRectsRequested_.insert(key);
            fetchSelectionRects(QPointer<PdfPageView>(this), key);
        }
        return;
    }
    const PdfPageFrame frame = pageInfo(page).frame();
    QPainterPath path;
    for (const PdfRect &r : *known) {
        if (!r.isDegenerate()) {
            path.addRect(toScreen(r, frame, pageRect));
        }
    }
    // A single fill blends the translucent colour into each pixel once; filling rectangle by
    // rectangle would darken the places where they overlap.
    painter.fillPath(path.simplified(), selectionColor_);
}

QCoro::Task<> PdfPageView::fetchSelectionRects(QPointer<PdfPageView> self, SelectionRectsKey key)
{
    const auto document = self->document_;
    QList<PdfRect> rects;
    try {
        rects = co_await document->rangeRectangles(key.page - 1, key.first, key.end);
    } catch (...) {
        co_return;
    }
    if (!self) {
        co_return;
    }
    // Once the cache below is cleared, the same key may be needed again; if it stayed marked as
    // requested, paintSelection would never ask for it.
    self->selectionRectsRequested_.remove(key);
    // The rectangles of the last few selections are kept (a drag asks for many).
    if (self->selectionRects_.size() >= 64) {
        self->selectionRects_.clear();
    }
    self->selectionRects_.insert(key, rects);
    self->viewport()->update();
}

// Gives the text from the view's own cache or waits for the engine. Failures pass to the caller as
// exceptions, and an answer arriving after the view has gone is still returned, just not stored.
QCoro::Task<std::shared_ptr<const PdfPageText>> PdfPageView::pageText(int page)
{
    if (auto cached = texts_.value(page)) {
        co_return cached;
    }
    const auto document = document_;
    QPointer<PdfPageView> self(this);
    std::shared_ptr<const PdfPageText> text = co_await document->pageText(page - 1);
    if (self) {
        self->texts_.insert(page, text);
    }
    co_return text;
}

std::shared_ptr<const PdfPageText> PdfPageView::cachedPageText(int page) const
{
    return texts_.value(page);
}

QCoro::Task<> PdfPageView::fetchText(QPointer<PdfPageView> self, int page)
{
    try {
        co_await self->pageText(page);
    } catch (...) {
    }
    if (self) {
        self->textsRequested_.remove(page);
        self->viewport()->update();
    }
}

void PdfPageView::requestText(int page)
{
    if (!texts_.contains(page) && !textsRequested_.contains(page)) {
        // Marked before the call: the coroutine starts running at once and could finish within it,
        // and its unmarking must come last.
        textsRequested_.insert(page);
        fetchText(QPointer<PdfPageView>(this), page);
    }
}

// Both indices are inclusive, so equal ones select a single character.
void PdfPageView::setTextSelection(int page, int start, int end)
{
    selStart_ = PdfTextPoint{page, start};
    selEnd_ = PdfTextPoint{page, end};
    requestText(page);
    viewport()->update();
    emit selectionChanged(true);
}

void PdfPageView::setTextSelection(PdfTextPoint start, PdfTextPoint end)
{
    selStart_ = start;
    selEnd_ = end;
    requestText(start.page);
    requestText(end.page);
    viewport()->update();
    emit selectionChanged(true);
}

void PdfPageView::clearTextSelection()
{
    if (!selStart_ && !selEnd_) {
        return;
    }
    selStart_.reset();
    selEnd_.reset();
    viewport()->update();
    emit selectionChanged(false);
}

// Works on a copy of the selection's ends, so a change during the waits does not mix two
// selections. The ends may be in either order; the ranges come in page order with an exclusive
// end, and pages contributing no characters are left out.
QCoro::Task<QList<PdfPageTextRange>> PdfPageView::selectedTextRanges()
{
    QList<PdfPageTextRange> ranges;
    if (!selStart_ || !selEnd_) {
        co_return ranges;
    }
    PdfTextPoint a = *selStart_;
    PdfTextPoint b = *selEnd_;
    if (textPointLess(b, a)) {
        std::swap(a, b);
    }
    QPointer<PdfPageView> self(this);
    for (int page = a.page; page <= b.page; ++page) {
        std::shared_ptr<const PdfPageText> text = co_await pageText(page);
        if (!self) {
            co_return QList<PdfPageTextRange>();
        }
        const int start = page == a.page ? a.index : 0;
        const int end = page == b.page ? b.index + 1 : text->characterCount();
        if (end > start) {
            ranges.append(PdfPageTextRange{page, text, start, std::min(end, text->characterCount())});
        }
    }
    co_return ranges;
}

QCoro::Task<QString> PdfPageView::selectedText()
{
    const QList<PdfPageTextRange> ranges = co_await selectedTextRanges();
    QStringList parts;
    for (const PdfPageTextRange &range : ranges) {
        parts.append(range.selectedText());
    }
    co_return parts.join(QLatin1Char('\n'));
}

// Only the latest position is kept. The flag ensures one followDrag loop at a time, which picks up
// the new target by itself if it is already running.
void PdfPageView::trackDragPoint(QPointF viewPosition)
{
    dragTarget_ = viewPosition;
    if (!dragLookupRunning_) {
        dragLookupRunning_ = true;
        followDrag(QPointer<PdfPageView>(this));
    }
}

// Gives the page and character at a view position, or none in the margins and on a page without
// text. After the wait it touches only locals, so it may finish once the view has gone.
QCoro::Task<std::optional<PdfTextPoint>> PdfPageView::textPointAt(QPointF viewPosition)
{
    const auto hit = hitTest(viewToDocument(viewPosition));
    if (!hit) {
        co_return std::nullopt;
    }
    const auto document = document_;
    const int page = hit->page;
    const std::optional<int> index = co_await document->characterNear(page - 1, hit->pdfPoint);
    if (!index) {
        co_return std::nullopt;
    }
    co_return PdfTextPoint{page, *index};
}

// The drag's character lookups, one at a time: the anchor under the press first, then the
// character under the latest pointer position (moves made while a lookup runs are merged).
QCoro::Task<> PdfPageView::followDrag(QPointer<PdfPageView> self)
{
    while (self && (self->dragTarget_ || (self->pressPosition_ && !self->dragAnchor_))) {
        // Each press raises the generation. A different value after a wait means the answer
        // belongs to an earlier press and must be dropped.
        const int generation = self->dragGeneration_;
        if (!self->dragAnchor_) {
            const QPointF press = *self->pressPosition_;
            std::optional<PdfTextPoint> anchor;
            try {
                anchor = co_await self->textPointAt(press);
            } catch (...) {
                break;
            }
            if (!self) {
                co_return;
            }
            if (generation != self->dragGeneration_) {
                continue; // a new press: its own anchor is looked up next
            }
            if (!anchor) {
                break;
            }
            self->dragAnchor_ = anchor;
            // Back to the loop's condition: after a plain click there is no target, so the loop
            // ends without selecting anything.
            continue;
        }
        const QPointF target = *self->dragTarget_;
        // Taken out before the wait, so that a move arriving meanwhile sets a new target; clearing
        // it afterwards would lose the latest position.
        self->dragTarget_.reset();
        std::optional<PdfTextPoint> end;
        try {
            end = co_await self->textPointAt(target);
        } catch (...) {
            break;
        }
        if (!self) {
            co_return;
        }
        if (generation != self->dragGeneration_) {
            continue;
        }
        // With the pointer between pages there is no end, and the selection stays as it was.
        if (end && self->dragAnchor_) {
            self->selStart_ = self->dragAnchor_;
            self->selEnd_ = end;
            // Pages between the two ends need their text too, since paintSelection skips a page
            // without it.
            for (int page = std::min(self->dragAnchor_->page, end->page);
                 page <= std::max(self->dragAnchor_->page, end->page); ++page) {
                self->requestText(page);
            }
            self->viewport()->update();
            emit self->selectionChanged(true);
        }
    }
    if (self) {
        self->dragLookupRunning_ = false;
    }
}

QCoro::Task<> PdfPageView::selectWordAtViewPosition(QPointer<PdfPageView> self, QPointF viewPosition)
{
    const auto hit = self->hitTest(self->viewToDocument(viewPosition));
    if (!hit) {
        co_return;
    }
    const auto document = self->document_;
    const int page = hit->page;
    std::optional<std::pair<int, int>> word;
    try {
        word = co_await document->wordAt(page - 1, hit->pdfPoint);
    } catch (...) {
        co_return;
    }
    if (self && word) {
        self->setTextSelection(page, word->first, word->second);
    }
}

void PdfPageView::wheelEvent(QWheelEvent *event)
{
    if (!ready_) {
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        // 120 units make one notch, and each notch multiplies the zoom by 1.1; a finer wheel
        // reporting 60 gives about 1.049. The point under the pointer stays in place.
        const double notches = event->angleDelta().y() / 120.0;
        setZoomAround(zoom_ * std::pow(1.1, notches), viewToDocument(event->position()));
        event->accept();
        return;
    }
    const bool trackpad = !event->pixelDelta().isNull()
                          || (event->device() && event->device()->type() == QInputDevice::DeviceType::TouchPad);
    if (trackpad) {
        // The viewer pans trackpad scrolling itself.
        event->accept();
        return;
    }
    // The distance is in screen pixels and is divided by the zoom below, so a notch moves the view
    // equally far at any zoom. Turning the wheel away from the user gives a positive delta, which
    // lowers the offset.
    QPointF delta = QPointF(event->angleDelta()) / 120.0 * kWheelNotchPixels * kWheelFactor;
    if (event->modifiers() & Qt::ShiftModifier) {
        delta = QPointF(delta.y(), delta.x());
    }
    setTransform(zoom_, offset_ - delta / zoom_);
    event->accept();
}

void PdfPageView::keyPressEvent(QKeyEvent *event)
{
    if (keyHook_ && keyHook_(event)) {
        event->accept();
        return;
    }
    if (!ready_) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool control = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    // Nine tenths of the view's height in document units, so a strip stays visible across a page
    // step: 900 pixels at zoom 1.5 give 540 units.
    const double page = viewSize().height() / zoom_ * 0.9;
    switch (event->key()) {
    case Qt::Key_Up: setTransform(zoom_, offset_ - QPointF(0, kArrowStep / zoom_)); break;
    case Qt::Key_Down: setTransform(zoom_, offset_ + QPointF(0, kArrowStep / zoom_)); break;
    case Qt::Key_Left: setTransform(zoom_, offset_ - QPointF(kArrowStep / zoom_, 0)); break;
    case Qt::Key_Right: setTransform(zoom_, offset_ + QPointF(kArrowStep / zoom_, 0)); break;
    case Qt::Key_PageUp: setTransform(zoom_, offset_ - QPointF(0, page)); break;
    case Qt::Key_PageDown:
    case Qt::Key_Space: setTransform(zoom_, offset_ + QPointF(0, page)); break;
    case Qt::Key_Home: setTransform(zoom_, QPointF(offset_.x(), 0)); break;
    // Aims past the last screenful and leaves it to setTransform to clamp.
    case Qt::Key_End: setTransform(zoom_, QPointF(offset_.x(), layout_.documentSize.height())); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        if (!control) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        zoomIn();
        break;
    case Qt::Key_Minus:
        if (!control) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        zoomOut();
        break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

void PdfPageView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        // Checked before selectable_, so Retry also works in a view without text selection. The
        // return straight after the call matters, since a retry empties the set this loop runs
        // over.
        for (const int index : failedPages_) {
            if (retryButtonRect(index + 1).contains(event->position())) {
                event->accept();
                retryFailedPages();
                return;
            }
        }
    }
    if (!selectable_ || event->button() != Qt::LeftButton) {
        return;
    }
    pressPosition_ = event->position();
    dragging_ = false;
    dragAnchor_.reset();
    dragTarget_.reset();
    // Makes a lookup still running for the previous press discard its answer. The anchor is looked
    // up from the press on, before it is known whether a drag will follow.
    ++dragGeneration_;
    if (!dragLookupRunning_) {
        dragLookupRunning_ = true;
        followDrag(QPointer<PdfPageView>(this));
    }
}

void PdfPageView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt delivers the second press of a double click as this event instead of a press, so the
    // press handling has to run here.
    mousePressEvent(event);
    doubleClicked_ = selectable_ && event->button() == Qt::LeftButton;
}

void PdfPageView::mouseMoveEvent(QMouseEvent *event)
{
    if (!selectable_ || !pressPosition_ || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    // Movement under 3 pixels still counts as a click; once past it, the drag continues even if
    // the pointer returns.
    if (!dragging_ && QLineF(*pressPosition_, event->position()).length() < 3) {
        return;
    }
    dragging_ = true;
    trackDragPoint(event->position());
}

void PdfPageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!selectable_ || event->button() != Qt::LeftButton || !pressPosition_) {
        return;
    }
    // The flags are copied and reset before any return, so the next press starts clean. After a
    // drag the anchor and last target remain, and followDrag can still complete the selection.
    const bool wasDrag = dragging_;
    const bool wasDoubleClick = doubleClicked_;
    pressPosition_.reset();
    dragging_ = false;
    doubleClicked_ = false;
    if (wasDrag || tapsOutside_) {
        return;
    }
    // The view's own reactions: a double click selects the word, a click clears the selection.
    if (wasDoubleClick) {
        selectWordAtViewPosition(QPointer<PdfPageView>(this), event->position());
    } else {
        clearTextSelection();
    }
}

bool PdfPageView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto *touch = static_cast<QTouchEvent *>(event);
        const auto points = touch->points();
        const int count = static_cast<int>(points.size());
        QPointF focal;
        for (const auto &point : points) {
            focal += point.position();
        }
        if (count > 0) {
            focal /= count;
        }
        const double distance =
            count >= 2 ? QLineF(points.at(0).position(), points.at(1).position()).length() : 0.0;
        // A finger added or lifted shifts the focal point and the distance abruptly. Starting a
        // new interaction with fresh reference values keeps that from showing as a jump in pan or
        // zoom.
        if (event->type() == QEvent::TouchBegin || (count != touchPointers_ && event->type() == QEvent::TouchUpdate)) {
            touchPointers_ = count;
            touchFocal_ = focal;
            touchStartDistance_ = distance;
            touchStartZoom_ = zoom_;
            emit interactionStarted(count);
        } else if (event->type() == QEvent::TouchUpdate) {
            // The scale is relative to the interaction's start, not to the last event: fingers
            // going from 100 to 150 pixels apart give 1.5, and a start zoom of 2 becomes 3. With
            // fewer than two fingers it stays 1.
            const double scale = touchStartDistance_ > 0 && distance > 0 ? distance / touchStartDistance_ : 1.0;
            const QPointF delta = focal - touchFocal_;
            touchFocal_ = focal;
            if (std::abs(scale - 1) > 0.001) {
                setZoomAround(touchStartZoom_ * scale, viewToDocument(focal));
            }
            // delta is the focal point's movement since the last update; it is only reported here
            // and not applied to the offset.
            emit interactionUpdated(count, scale, delta);
        } else {
            emit interactionEnded(touchPointers_);
            touchPointers_ = 0;
        }
        event->accept();
        return true;
    }
    case QEvent::NativeGesture: {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture's value is the change since the previous event, so it multiplies the
            // current zoom: 0.05 at zoom 2 gives 2.1.
            setZoomAround(zoom_ * (1 + gesture->value()), viewToDocument(gesture->position()));
            return true;
        }
        return QAbstractScrollArea::viewportEvent(event);
    }
    default:
        return QAbstractScrollArea::viewportEvent(event);
    }
}

} // namespace vardek::pdf
