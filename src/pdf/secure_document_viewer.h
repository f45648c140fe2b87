#pragma once

// SecureDocumentViewer: shows one protected PDF. It opens the document in the PDF engine from the
// authorised ranged reader (the file is never downloaded whole nor written to disk), lays the
// pages out in one centred column, loads page information only as far as the reader has come,
// reports the current page and the (debounced) reading progress, lets its owner paint over every
// page, keeps the document's text from leaving the application (DocumentClipboardGuard), pans
// with inertia on desktop input with an edge scrollbar, and selects a word or a line on double
// and triple click.
//
// The owner (the annotated viewer, the administrators' preview, the lesson player) gives the
// inputs below and reaches the page view's operations through pageView() once onViewerReady has
// been called. Each load makes one reader with its own HTTP client and block cache; the reader is
// closed when the document is replaced or the viewer goes, and handed to the engine as the
// document's disposal hook.

#include "core/async/clock.h"
#include "core/pdf/pdf_byte_range.h"
#include "pdf/pdf_page_view.h"
#include "pdf/pdf_view_rules.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;
class QLabel;

namespace vardek {
class DocumentClipboardGuard;
class CopyDeniedNotice;
class ErrorView;
} // namespace vardek

namespace vardek::pdf {

class PdfEngineDocument;
class PdfEdgeScrollbar;
class PdfPagePill;

struct DocumentProgress {
    int page = 0;
    int totalPages = 0;
    bool reachedEnd = false;
};

struct SecureDocumentViewerOptions {
    QString url;
    PdfAuthorizedRangeSession::HeadersProvider headersProvider;
    std::chrono::milliseconds timeout{45000};
    std::function<void(DocumentProgress)> onProgress;
    // (page, totalPages) on every page change and when the page view becomes ready.
    std::function<void(int, int)> onPageInfo;
    QList<PagePainter> pagePainters;
    std::function<void(PdfPageView *)> onViewerReady;
    bool showPageIndicator = false;
    bool selectable = false;
    std::optional<QColor> selectionColor;
};

class SecureDocumentViewer : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kProgressDebounce{700};
    static constexpr std::chrono::milliseconds kSingleClickDelay{280};
    static constexpr std::chrono::milliseconds kChainReset{500};
    static inline const QString kLoadErrorText = QStringLiteral("Could not load the document.");
    static inline const QString kOpenErrorText = QStringLiteral("Could not open the document.");

    explicit SecureDocumentViewer(SecureDocumentViewerOptions options, QWidget *parent = nullptr,
                                  Clock &clock = Clock::system());
    ~SecureDocumentViewer() override;

    // A new address starts a new load; a new headers provider or time-out alone does not.
    void setUrl(const QString &url);
    void setHeadersProvider(PdfAuthorizedRangeSession::HeadersProvider provider);
    void setSelectable(bool selectable);
    void setPagePainters(QList<PagePainter> painters);
    void setShowPageIndicator(bool show);

    // The page view of the shown document (its controller), or null before one is open.
    PdfPageView *pageView() const { return pageView_; }
    // Starts a new load (the retry buttons do this).
    void reload();

    // --- State, for owners and tests
    bool isLoading() const { return loading_; }
    std::optional<QString> loadError() const { return loadError_; }
    bool hasOpenError() const { return openFailed_; }
    int loadGeneration() const { return generation_; }
    QString documentId() const { return documentId_; }
    std::shared_ptr<PdfAuthorizedRangeSession> reader() const { return reader_; }
    std::shared_ptr<PdfEngineDocument> document() const { return document_; }
    std::pair<int, int> pageInfo() const { return {infoPage_, infoTotal_}; }
    int loadedThroughTarget() const { return loadedThrough_; }
    DocumentClipboardGuard &clipboardGuard() const { return *guard_; }
    bool isCoasting() const;

    // --- The viewer's steps, reachable for tests
    // A current-page change as the page view reports it.
    void handlePageChanged(int page);
    // Pointer input of the click chain (global positions).
    void onTextClickPointerDown(QPointF global, bool primaryMouseButtonOnly);
    void onTextClickPointerUp(QPointF global);
    void onTextClickPointerCancel();
    // Trackpad/wheel scroll signal: the scroll delta in pixels.
    void onDesktopPointerSignal(QPointF scrollDelta, bool trackpad, bool controlHeld);
    void stopInertia();
    // Coasts from a velocity (pixels per second), as a fling's end does.
    void startCoast(QPointF velocity);
    // Pans the content by a screen offset (positive y moves it down).
    void applyDesktopPan(QPointF offset);

signals:
    // Loading, error, document or page information changed.
    void stateChanged();
    // Pages loaded by the progressive page loading so far.
    void pagesLoaded(int loaded, int total);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QCoro::Task<> runLoad(QPointer<SecureDocumentViewer> self, int generation, QString url,
                                 PdfAuthorizedRangeSession::HeadersProvider provider, std::chrono::milliseconds timeout,
                                 QString documentId);
    static QCoro::Task<> openInEngine(QPointer<SecureDocumentViewer> self, int generation,
                                      std::shared_ptr<PdfAuthorizedRangeSession> reader, QString documentId);
    static QCoro::Task<> loadThroughPage(QPointer<SecureDocumentViewer> self, int page);
    static QCoro::Task<> progressiveLoad(QPointer<SecureDocumentViewer> self, std::shared_ptr<PdfEngineDocument> document);
    static QCoro::Task<> watchSelectedText(QPointer<SecureDocumentViewer> self);
    void load();
    void showLoading();
    void showLoadError();
    void showOpenError();
    void showError(const QString &text);
    // The first page's image size for the engine to render at the open (none while hidden).
    std::function<QSize(int pageCount, QSizeF firstPage)> openingImageSize() const;
    // The page view for a newly opened document: stored, the loaded pages reset, pages 1 to 3.
    void onPdfDocumentChanged(std::shared_ptr<PdfEngineDocument> document);
    void dropDocument();
    void onViewReady();
    void ensureFirstPages();
    // Creates the clipboard guard and its notice and registers it application-wide (once).
    void syncClipboardGuard();
    void onPdfTextSelectionChange(bool bothEnds);
    // The page view's gestures: pans with more than one pointer, then coasts.
    void onInteractionStart(int pointers);
    void onInteractionUpdate(int pointers, double scale, QPointF delta);
    void onInteractionEnd(int pointers);
    void publishPageInfo(int page);
    void showCopyDeniedNotice();
    bool blockPdfCopyKey(QKeyEvent *event) const;
    void startCoastFromSamples();
    void onCoastTick();
    void selectWordAt(QPointF documentPosition);
    void selectLineAt(QPointF documentPosition);
    std::int64_t nowUs() const;
    void updateMargin();

    SecureDocumentViewerOptions options_;
    Clock &clock_;
    int generation_ = 0;
    bool loading_ = true;
    std::optional<QString> loadError_;
    bool openFailed_ = false;
    QString documentId_;
    std::shared_ptr<PdfAuthorizedRangeSession> reader_;
    // The reader of the load that is still probing; closed when a newer load starts or the viewer
    // goes, so that its connections end at once.
    std::shared_ptr<PdfAuthorizedRangeSession> probingReader_;
    std::shared_ptr<PdfEngineDocument> document_;
    QPointer<PdfPageView> pageView_;
    std::optional<SharedFuture<void>> pageLoadInFlight_;
    int loadedThrough_ = 0;
    // The pages (from 0) whose information the progressive load reads now.
    int wantedFirst_ = 0;
    int wantedLast_ = -1;
    // Pages wanted before the page view's first frame: their loads wait for it, so the first
    // page's image is rendered (and its bytes read) before any other page's.
    int deferredThrough_ = 0;
    std::unique_ptr<TimerHandle> progressTimer_;
    std::optional<int> lastReportedPage_;
    int infoPage_ = 1;
    int infoTotal_ = 0;

    std::unique_ptr<DocumentClipboardGuard> guard_;
    std::unique_ptr<CopyDeniedNotice> notice_;

    QStackedLayout *stack_ = nullptr;
    QWidget *loadingView_ = nullptr;
    ErrorView *errorView_ = nullptr;
    QWidget *documentHost_ = nullptr;
    PdfPagePill *pill_ = nullptr;
    PdfEdgeScrollbar *scrollbar_ = nullptr;

    // Click chain (multi-click selection).
    std::optional<QPointF> pressPosition_;
    ClickChain chain_;
    int clickSequence_ = 0;
    std::unique_ptr<TimerHandle> chainResetTimer_;
    std::unique_ptr<TimerHandle> singleClickTimer_;

    // Panning and inertia.
    DesktopPanTracker tracker_;
    std::optional<FlingSimulation> flingX_;
    std::optional<FlingSimulation> flingY_;
    QPointF previousFling_;
    int gesturePointers_ = 1;
    QTimer *coastTicker_ = nullptr;
    QElapsedTimer coastClock_;
    QElapsedTimer stopwatch_;
};

} // namespace vardek::pdf
