#pragma once

// The page view of the secure document viewer: the pages of one engine document in one centred
// column on QAbstractScrollArea, with its own zoom and position (no scroll bars of its own; the
// viewer adds the edge scrollbar), page images rendered on the engine thread and cached up to
// 100 MiB, drag selection of text, page painters drawn over every page, and the operations that
// the viewer's owners (the annotation layer, the lesson player) call. It never calls QtPdf
// itself: everything goes through PdfEngineDocument.
//
// Coordinates: "document" coordinates are PDF units at zoom 1 in the column (documentPageLayout);
// "view" coordinates are the viewport's pixels; page space is PDF units with y up (see
// pdf_page_space.h). Pages are numbered from 1 in this interface.

#include "core/async/clock.h"
#include "pdf/pdf_page_space.h"
#include "pdf/pdf_text_rules.h"
#include "pdf/pdf_view_rules.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QVariantAnimation;

namespace vardek::pdf {

class PdfEngineDocument;

struct PdfPageInfo {
    int number = 0;  // from 1
    QSizeF size;     // PDF units, as displayed
    int rotation = 0;
    PdfPageFrame frame() const { return PdfPageFrame{size, rotation}; }
};

// Called for every painted page, after its image and the text selection: the painter in view
// coordinates, the page's rectangle in the view, the page.
using PagePainter = std::function<void(QPainter &, const QRectF &, const PdfPageInfo &)>;

struct PdfTextPoint {
    int page = 0;  // from 1
    int index = 0; // character index in the page's text
    friend bool operator==(const PdfTextPoint &, const PdfTextPoint &) = default;
};

// One page's part of the selection: characters start .. end − 1.
struct PdfPageTextRange {
    int page = 0;
    std::shared_ptr<const PdfPageText> text;
    int start = 0;
    int end = 0;
    QString selectedText() const;
};

struct PdfPageHit {
    int page = 0;
    QPointF pdfPoint;
};

class PdfPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr qint64 kImageCacheBytes = 100LL * 1024 * 1024;
    static constexpr double kWheelFactor = 0.55;
    static constexpr double kWheelNotchPixels = 100;
    static constexpr double kArrowStep = 25;
    static inline const QColor kBackground = QColor(0xF3, 0xF2, 0xF0);
    // One of the four layers of a page's drop shadow: black at 54 % ÷ 4.
    static inline const QColor kShadowLayer = QColor(0, 0, 0, static_cast<int>(255 * 0.54 / 4));

    // A page whose bytes could not be read shows this on its paper, with a Retry button.
    static inline const QString kPageErrorText = QStringLiteral("Could not load the document.");
    static inline const QString kRetryText = QStringLiteral("Retry");
    // Failed pages are tried again by themselves after 2 s, 4 s, 8 s and 16 s; after that only
    // the Retry button tries them.
    static constexpr std::chrono::milliseconds kFirstRetryDelay{2000};
    static constexpr int kAutomaticRetries = 4;

    explicit PdfPageView(std::shared_ptr<PdfEngineDocument> document, QWidget *parent = nullptr,
                         Clock &clock = Clock::system());
    ~PdfPageView() override;

    // --- Settings
    void setMargin(double margin);
    double margin() const { return margin_; }
    void setSelectable(bool selectable);
    bool isSelectable() const { return selectable_; }
    void setSelectionColor(QColor color);
    void setPagePainters(QList<PagePainter> painters);
    const QList<PagePainter> &pagePainters() const { return painters_; }
    // Asked first for every key press; true consumes it.
    void setKeyHook(std::function<bool(QKeyEvent *)> hook) { keyHook_ = std::move(hook); }
    // Clicks and double clicks are handled outside (multi-click selection): the view neither
    // clears the selection on a click nor selects a word on a double click.
    void setTapsHandledOutside(bool outside) { tapsOutside_ = outside; }

    // --- State
    bool isReady() const { return ready_; }
    std::shared_ptr<PdfEngineDocument> document() const { return document_; }
    int pageCount() const;
    std::optional<int> currentPage() const { return currentPage_; }
    PdfPageInfo pageInfo(int page) const;

    // --- Transformation (setting keeps it within the allowed range)
    double zoom() const { return zoom_; }
    QPointF offset() const { return offset_; }
    void setTransform(double zoom, QPointF offset);
    double minimumZoom() const { return limits().min; }
    double maximumZoom() const { return limits().max; }
    QSize viewSize() const;
    QRectF visibleRect() const;
    QSizeF documentSize() const { return layout_.documentSize; }
    // Page rectangles in document coordinates (zoom 1), page 1 first.
    const QList<QRectF> &pageRects() const { return layout_.pageRects; }
    QPointF centerPosition() const;
    std::optional<double> fitWidthZoom(int page) const;
    // Whether the view still fits the page's width as it opened: until a zoom is asked for, a
    // change of the view's width (or of the margin) fits the page again.
    bool fitsWidth() const { return fittingWidth_; }

    // --- Moves
    void animateTo(QPointF documentPosition, double zoom);
    void goToPage(int page);
    void setZoomAround(double zoom, QPointF documentPosition);
    void zoomIn();
    void zoomOut();

    // --- Conversions and hit test
    std::optional<QPointF> globalToDocument(QPoint global) const;
    QPointF documentToView(QPointF documentPosition) const;
    QPointF viewToDocument(QPointF viewPosition) const;
    // The page under a document position and the point in its page space; none between pages.
    std::optional<PdfPageHit> hitTest(QPointF documentPosition) const;

    // --- Text and selection
    // The page's text (asked of the engine once; per-character boxes are asked only for what an
    // interaction needs).
    QCoro::Task<std::shared_ptr<const PdfPageText>> pageText(int page);
    std::shared_ptr<const PdfPageText> cachedPageText(int page) const;
    void setTextSelection(int page, int start, int end);
    // A selection from one text point to another (pages may differ; the end character included).
    void setTextSelection(PdfTextPoint start, PdfTextPoint end);
    void clearTextSelection();
    std::optional<PdfTextPoint> selectionStart() const { return selStart_; }
    std::optional<PdfTextPoint> selectionEnd() const { return selEnd_; }
    // The selection in text order, one range per page (page texts are loaded as needed).
    QCoro::Task<QList<PdfPageTextRange>> selectedTextRanges();
    QCoro::Task<QString> selectedText();

    // Paints the visible pages again, page painters included.
    void invalidate();

    // --- Document changes from the viewer's progressive page loading
    void pageInfoLoaded();

    // --- Pages whose bytes could not be read
    // Pages (from 1) that show the read error.
    QList<int> failedPages() const;
    // Asks the failed pages' bytes again (the Retry button; also the automatic retries).
    void retryFailedPages();
    // The Retry button of a failed page in view coordinates (empty when the page has not failed).
    QRectF retryButtonRect(int page) const;
    // Automatic retries made since the last page that rendered (for tests).
    int automaticRetries() const { return automaticRetries_; }

    // Images in the cache and their bytes (for tests and benchmarks).
    int cachedImageCount() const { return images_.count(); }
    qint64 cachedImageBytes() const { return static_cast<qint64>(images_.totalCost()) * 1024; }
    // Renders finished so far.
    int renderCount() const { return renderCount_; }
    // Whether the first frame has been shown: the first page image painted, or the first render
    // over (a failed one leaves its page blank).
    bool firstFrameShown() const { return firstFrameShown_; }

signals:
    void ready();
    // Zoom, position, layout or current page changed.
    void changed();
    void currentPageChanged(int page);
    // The selection changed; bothEnds when it has a start and an end.
    void selectionChanged(bool bothEnds);
    // Two-finger gestures (touch): pointer count, scale since the start, focal movement.
    void interactionStarted(int pointers);
    void interactionUpdated(int pointers, double scale, QPointF focalDelta);
    void interactionEnded(int pointers);
    // A page image was painted for the first time.
    void pagePainted(int page);
    // Once, when firstFrameShown() becomes true.
    void firstFrame();
    // A page's bytes could not be read: it shows the read error (page from 1).
    void pageFailed(int page);
    // A retry of the failed pages has let their bytes be asked again.
    void retried();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int, int) override {}

private:
    void relayout();
    void becomeReadyIfPossible();
    ZoomLimits limits() const;
    void updateCurrentPage();
    QRectF pageViewRect(int index) const;
    void requestRender(int index, QSize pixels);
    // An image of the page at another size to show scaled while the right one is rendered.
    const QImage *standInImage(int index, QSize pixels);
    // The pixel size a page is rendered at for the present zoom (bounded by kMaxImagePixels).
    QSize renderPixels(const QRectF &viewRect) const;
    void markFirstFrame();
    void refitWidthIfFitting();
    void onPageFailed(int index);
    void paintFailedPage(QPainter &painter, int index, const QRectF &rect);
    static QCoro::Task<> retryPages(QPointer<PdfPageView> self, std::shared_ptr<PdfEngineDocument> document);
    struct SelectionRectsKey {
        int page = 0;
        int first = 0;
        int end = 0;
        friend bool operator==(const SelectionRectsKey &, const SelectionRectsKey &) = default;
        friend size_t qHash(const SelectionRectsKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.page, key.first, key.end);
        }
    };
    void paintSelection(QPainter &painter, int index, const QRectF &pageRect);
    static QCoro::Task<> fetchSelectionRects(QPointer<PdfPageView> self, SelectionRectsKey key);
    void requestText(int page);
    QCoro::Task<std::optional<PdfTextPoint>> textPointAt(QPointF viewPosition);
    void trackDragPoint(QPointF viewPosition);
    static QCoro::Task<> followDrag(QPointer<PdfPageView> self);
    static QCoro::Task<> renderPage(QPointer<PdfPageView> self, std::shared_ptr<PdfEngineDocument> document, int index,
                                    QSize pixels);
    static QCoro::Task<> fetchText(QPointer<PdfPageView> self, int page);
    static QCoro::Task<> selectWordAtViewPosition(QPointer<PdfPageView> self, QPointF viewPosition);

    std::shared_ptr<PdfEngineDocument> document_;
    Clock &clock_;
    // Pages (from 0) whose render failed on missing bytes; none is asked again by a paint.
    QSet<int> failedPages_;
    int automaticRetries_ = 0;
    std::unique_ptr<TimerHandle> retryTimer_;
    bool retrying_ = false;
    double margin_ = 180;
    bool selectable_ = false;
    QColor selectionColor_;
    QList<PagePainter> painters_;
    std::function<bool(QKeyEvent *)> keyHook_;
    bool tapsOutside_ = false;

    PdfDocumentLayout layout_;
    bool ready_ = false;
    double zoom_ = 1;
    QPointF offset_;
    std::optional<int> currentPage_;

    QCache<QString, QImage> images_;
    QHash<int, QSize> inFlight_;
    QHash<int, QSize> wanted_;
    QSet<int> painted_;
    int renderCount_ = 0;
    bool firstFrameShown_ = false;
    bool fittingWidth_ = false;

    QHash<int, std::shared_ptr<const PdfPageText>> texts_;
    QSet<int> textsRequested_;
    // The run rectangles of selected ranges, as painted.
    QHash<SelectionRectsKey, QList<PdfRect>> selectionRects_;
    QSet<SelectionRectsKey> selectionRectsRequested_;
    std::optional<PdfTextPoint> selStart_;
    std::optional<PdfTextPoint> selEnd_;

    // Drag selection.
    std::optional<QPointF> pressPosition_;
    bool dragging_ = false;
    bool doubleClicked_ = false;
    std::optional<PdfTextPoint> dragAnchor_;
    // The latest pointer position of a drag whose character is not looked up yet.
    std::optional<QPointF> dragTarget_;
    bool dragLookupRunning_ = false;
    int dragGeneration_ = 0;

    // Touch gestures.
    int touchPointers_ = 0;
    QPointF touchFocal_;
    double touchStartDistance_ = 0;
    double touchStartZoom_ = 1;

    QVariantAnimation *animation_ = nullptr;
};

} // namespace vardek::pdf
