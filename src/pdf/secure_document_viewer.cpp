/*
 * Loads a PDF over authorized range requests and shows it, with text selection, copy blocking and
 * inertial panning around the page view. load() drops the previous document and starts runLoad(),
 * which opens the network session; openInEngine() then parses the document and
 * onPdfDocumentChanged() builds and wires the page view. These steps are coroutines that can
 * outlive both the load and the viewer, so after waiting they check a weak pointer and the
 * generation number or current document before touching state. Page information is then fetched in
 * a window of three pages that follows the current page.
 */
#include "pdf/secure_document_viewer.h"

#include "core/pdf/pdf_errors.h"
#include "core/widgets/documents/document_clipboard_guard.h"
#include "core/widgets/feedback/state_views.h"
#include "pdf/pdf_engine.h"
#include "pdf/pdf_viewer_overlays.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>
#include <random>
#include <utility>

namespace vardek::pdf {

namespace {

// A centred indeterminate progress indicator.
class BusyIndicator : public QWidget {
public:
    explicit BusyIndicator(QWidget *parent = nullptr) : QWidget(parent)
    {
        animation_.setStartValue(0.0);
        animation_.setEndValue(360.0);
        animation_.setDuration(1000);
        animation_.setLoopCount(-1);
        QObject::connect(&animation_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    // The animation loops without end, so it is tied to visibility: a hidden indicator must not
    // keep a timer running and asking for repaints.
    void showEvent(QShowEvent *) override { animation_.start(); }
    void hideEvent(QHideEvent *) override { animation_.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(palette().color(QPalette::Highlight), 4);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const QRectF box(width() / 2.0 - 18, height() / 2.0 - 18, 36, 36);
        // QPainter counts arc angles in sixteenths of a degree, counter-clockwise; the minus sign
        // makes the arc turn clockwise. The span of 270 * 16 leaves a quarter of the circle open.
        const int start = static_cast<int>(-animation_.currentValue().toDouble() * 16);
        painter.drawArc(box, start, 270 * 16);
    }

private:
    QVariantAnimation animation_;
};

// Starts fetching the blocks every engine open reads, as soon as the size is known: the first
// (the document's header) and the last (the trailer that points to the cross-reference table),
// then the second. The engine's open checks that the first two pages are there, and writers put
// a document's objects in page order after its header, so a first page of more than a block
// (a scan, a photograph) leaves the second page's objects in the second block; it is fetched
// while the engine parses the cross-reference table, when the connection would stand idle.
// They go through the cache's read chain like any read, so the reader still has one request in
// flight and serves reads in call order; the engine's own first reads then wait behind these
// instead of starting them, and the engine thread's start overlaps the first block's transfer.
// A failed warm-up read is dropped: the engine's read of the same bytes fetches them again.
QCoro::Task<> warmUpOpeningBlocks(std::shared_ptr<PdfRangeBlockCache> cache)
{
    const qint64 length = cache->length();
    if (length <= 0) {
        co_return;
    }
    // The three reads share this buffer and run one after the other; the byte that lands in it is
    // not looked at.
    auto buffer = std::make_shared<QByteArray>(1, '\0');
    try {
        co_await cache->read(buffer, 0, 1);
    } catch (...) {
    }
    // Rounds the last byte's position down to a block start. Using length - 1 matters when the
    // length is an exact multiple: two full blocks give the start of the second, not a position
    // past the end.
    const qint64 lastBlockStart = ((length - 1) / PdfRangeBlockCache::kBlockSize) * PdfRangeBlockCache::kBlockSize;
    if (lastBlockStart == 0) {
        co_return;
    }
    try {
        co_await cache->read(buffer, lastBlockStart, 1);
    } catch (...) {
    }
    // In a document of two blocks the last block is the second one, so it has been asked for
    // already.
    if (lastBlockStart == PdfRangeBlockCache::kBlockSize) {
        co_return;
    }
    try {
        co_await cache->read(buffer, PdfRangeBlockCache::kBlockSize, 1);
    } catch (...) {
    }
}

// One generator for every viewer's document ids (not a cryptographic one).
std::mt19937 &idGenerator()
{
    static std::mt19937 generator(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
    return generator;
}

// Two loads of the same address within one millisecond share the first two parts of the id; the
// random part then tells them apart.
QString makeDocumentId(const QString &url)
{
    std::uniform_int_distribution<int> pick(0, (1 << 30) - 1);
    return QStringLiteral("vardek-%1-%2-%3")
        .arg(qHash(url))
        .arg(QDateTime::currentMSecsSinceEpoch() * 1000)
        .arg(pick(idGenerator()));
}

} // namespace

SecureDocumentViewer::SecureDocumentViewer(SecureDocumentViewerOptions options, QWidget *parent, Clock &clock)
    : QWidget(parent), options_(std::move(options)), clock_(clock)
{
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    loadingView_ = new BusyIndicator;
    documentHost_ = new QWidget;
    auto *hostLayout = new QVBoxLayout(documentHost_);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(loadingView_);
    stack_->addWidget(documentHost_);

    pill_ = new PdfPagePill(this);
    pill_->hide();
    scrollbar_ = new PdfEdgeScrollbar(this);
    scrollbar_->hide();

    // The document is asked for first: the rest is built while the request is on its way.
    load();

    // load() above has already called stopInertia() before this timer exists, which is why that
    // method tests the pointer first.
    coastTicker_ = new QTimer(this);
    coastTicker_->setInterval(16);
    connect(coastTicker_, &QTimer::timeout, this, &SecureDocumentViewer::onCoastTick);
    stopwatch_.start();

    syncClipboardGuard();
}

void SecureDocumentViewer::syncClipboardGuard()
{
    // The callback looks up notice_ when a copy is denied, not now, so the guard can be built
    // before the notice it leads to.
    guard_ = std::make_unique<DocumentClipboardGuard>([this] { showCopyDeniedNotice(); }, clock_);
    notice_ = std::make_unique<CopyDeniedNotice>(this, clock_);
    guard_->registerApplicationWide();
    if (options_.selectable) {
        guard_->primeRestore();
    }
}

SecureDocumentViewer::~SecureDocumentViewer()
{
    // The guard goes first because its callback reaches back into this viewer. The timers follow
    // for the same reason: their callbacks capture this.
    guard_->unregister();
    guard_->dispose();
    progressTimer_.reset();
    chainResetTimer_.reset();
    singleClickTimer_.reset();
    stopInertia();
    dropDocument();
    // A suspended load holds its own shared pointer to the session, so dropping the member alone
    // would leave the session open; it is closed explicitly. The session sits in probingReader_
    // while it opens and in reader_ afterwards.
    if (reader_) {
        reader_->close();
        reader_.reset();
    }
    if (probingReader_) {
        probingReader_->close();
        probingReader_.reset();
    }
}

// An unchanged address does not load again; reload() is the way to fetch the same document anew.
void SecureDocumentViewer::setUrl(const QString &url)
{
    if (url == options_.url) {
        return;
    }
    options_.url = url;
    load();
}

void SecureDocumentViewer::setHeadersProvider(PdfAuthorizedRangeSession::HeadersProvider provider)
{
    // Used from the next load on. A load already running was given its own copy of the earlier
    // provider.
    options_.headersProvider = std::move(provider);
}

void SecureDocumentViewer::setSelectable(bool selectable)
{
    if (selectable == options_.selectable) {
        return;
    }
    options_.selectable = selectable;
    if (selectable) {
        guard_->primeRestore();
    }
    // Without a page view the stored option is enough: onPdfDocumentChanged() applies it to the
    // view it creates.
    if (pageView_) {
        pageView_->setSelectable(selectable);
        pageView_->setTapsHandledOutside(selectable);
    }
}

void SecureDocumentViewer::setPagePainters(QList<PagePainter> painters)
{
    options_.pagePainters = std::move(painters);
    if (pageView_) {
        pageView_->setPagePainters(options_.pagePainters);
    }
}

void SecureDocumentViewer::setShowPageIndicator(bool show)
{
    options_.showPageIndicator = show;
    // The pill stays hidden while no document is shown, whatever the option says;
    // onPdfDocumentChanged() shows it later if wanted.
    pill_->setVisible(show && pageView_);
}

void SecureDocumentViewer::reload()
{
    load();
}

// Puts the viewer back to its loading state and starts a fresh load. Whatever the earlier load
// owned is closed before runLoad() is called, since that coroutine may run its first steps, or
// even fail on a bad address, before the call returns.
void SecureDocumentViewer::load()
{
    // Makes every earlier load stale: a coroutine that resumes with an older number closes what it
    // opened and leaves without changing the viewer.
    const int generation = ++generation_;
    if (auto reader = std::move(reader_)) {
        reader->close();
    }
    // A load still probing is dropped now: its connections end at once.
    if (auto probing = std::move(probingReader_)) {
        probing->close();
    }
    stopInertia();
    dropDocument();
    loading_ = true;
    loadError_.reset();
    openFailed_ = false;
    loadedThrough_ = 0;
    documentId_ = makeDocumentId(options_.url);
    showLoading();
    emit stateChanged();
    runLoad(QPointer<SecureDocumentViewer>(this), generation, options_.url, options_.headersProvider, options_.timeout,
            documentId_);
}

// Works through self because the viewer may be destroyed while the session opens. The other
// parameters are copies kept by the coroutine, so a later setUrl() or setHeadersProvider() does
// not change a load under way.
QCoro::Task<> SecureDocumentViewer::runLoad(QPointer<SecureDocumentViewer> self, int generation, QString url,
                                            PdfAuthorizedRangeSession::HeadersProvider provider,
                                            std::chrono::milliseconds timeout, QString documentId)
{
    std::shared_ptr<PdfAuthorizedRangeSession> reader;
    std::optional<QString> failure;
    try {
        const QUrl uri(url, QUrl::StrictMode);
        // A relative or malformed address throws into the handlers below, so it ends in the same
        // error view as a failed connection.
        if (!uri.isValid() || uri.isRelative()) {
            throw PdfAddressError(QStringLiteral("The document address is not valid."));
        }
        reader = PdfAuthorizedRangeSession::create(uri, std::move(provider), timeout, self->clock_);
        // Stored before the wait so that load() and the destructor can close a session that is
        // still opening.
        self->probingReader_ = reader;
        co_await reader->open();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    // This test must come before the failure is looked at. When a newer load closes this session,
    // the resulting error belongs to the old load and must not replace the new load's progress
    // indicator.
    if (!self || self->generation_ != generation) {
        if (reader) {
            reader->close();
        }
        co_return;
    }
    self->probingReader_.reset();
    if (failure) {
        if (reader) {
            reader->close();
        }
        self->loadError_ = failure;
        self->loading_ = false;
        self->showLoadError();
        emit self->stateChanged();
        co_return;
    }
    self->reader_ = reader;
    // Not awaited: the engine is opened below while these reads are under way. The coroutine keeps
    // the cache alive through its own shared pointer.
    warmUpOpeningBlocks(reader->sharedCache());
    self->lastReportedPage_.reset();
    self->infoPage_ = 1;
    self->infoTotal_ = 0;
    self->loading_ = false;
    // The page view's stage: a progress indicator until the engine has opened the document.
    self->showLoading();
    emit self->stateChanged();
    openInEngine(self, generation, reader, documentId);
}

// Hands the session's cache to the engine and waits for a parsed document. Any exception becomes a
// null document, so every engine failure leads to the same open error, kept apart from loadError_,
// which records failures to reach the document.
QCoro::Task<> SecureDocumentViewer::openInEngine(QPointer<SecureDocumentViewer> self, int generation,
                                                 std::shared_ptr<PdfAuthorizedRangeSession> reader, QString documentId)
{
    std::shared_ptr<PdfEngineDocument> document;
    const auto opening = self ? self->openingImageSize() : nullptr;
    try {
        // The document's dispose callback holds the session weakly, so the callback does not
        // prolong its life; if the session is already gone there is nothing to close.
        std::weak_ptr<PdfAuthorizedRangeSession> weakReader = reader;
        auto dispose = [weakReader] {
            if (auto r = weakReader.lock()) {
                r->close();
            }
        };
        document = co_await PdfEngine::instance().open(reader->sharedCache(), documentId, dispose, opening);
    } catch (...) {
        document.reset();
    }
    // A document that arrives for a stale load has not been given to the viewer, so it has to be
    // closed here.
    if (!self || self->generation_ != generation) {
        if (document) {
            document->close();
        }
        co_return;
    }
    if (!document) {
        self->openFailed_ = true;
        self->showOpenError();
        emit self->stateChanged();
        co_return;
    }
    self->onPdfDocumentChanged(document);
}

std::function<QSize(int, QSizeF)> SecureDocumentViewer::openingImageSize() const
{
    // The page view fills the viewer; its first zoom and margin are those of a view that size.
    const QSizeF view = contentsRect().size();
    // A hidden or empty viewer has no meaningful size yet; the empty function tells the engine
    // that no opening image size is known.
    if (!isVisible() || view.isEmpty()) {
        return {};
    }
    const double margin = documentMargin(window()->width());
    const double dpr = devicePixelRatioF();
    // Captures plain numbers and no widget, so it stays usable if the viewer is resized or
    // destroyed while the engine is opening.
    return [view, margin, dpr](int pageCount, QSizeF firstPage) {
        return openingImagePixels(pageCount, firstPage, margin, view, dpr);
    };
}

// Builds the page view for a newly opened document, applies the stored options and connects its
// signals. Options set while no view existed take effect here. The overlays are raised last so
// that they lie above the document.
void SecureDocumentViewer::onPdfDocumentChanged(std::shared_ptr<PdfEngineDocument> document)
{
    document_ = document;
    loadedThrough_ = 0;
    // A last index below the first makes an empty window: progressiveLoad() finds nothing to do
    // until loadThroughPage() sets real bounds.
    wantedFirst_ = 0;
    wantedLast_ = -1;
    deferredThrough_ = 0;
    auto *view = new PdfPageView(document, documentHost_, clock_);
    view->setObjectName(documentId_);
    pageView_ = view;
    view->setPagePainters(options_.pagePainters);
    view->setSelectable(options_.selectable);
    view->setTapsHandledOutside(options_.selectable);
    if (options_.selectionColor) {
        view->setSelectionColor(*options_.selectionColor);
    } else {
        QColor colour = palette().color(QPalette::Highlight);
        colour.setAlphaF(0.4f);
        view->setSelectionColor(colour);
    }
    view->setKeyHook([this](QKeyEvent *event) { return blockPdfCopyKey(event); });
    updateMargin();
    documentHost_->layout()->addWidget(view);
    // Lets eventFilter() see the mouse and wheel events of the viewport; dropDocument() takes the
    // filter off again.
    view->viewport()->installEventFilter(this);
    connect(view, &PdfPageView::ready, this, &SecureDocumentViewer::onViewReady);
    connect(view, &PdfPageView::firstFrame, this, [this] {
        // Takes the postponed target and clears it in one step, so a later firstFrame signal does
        // not ask for the same pages again.
        const int wanted = std::exchange(deferredThrough_, 0);
        if (wanted > 0) {
            loadThroughPage(QPointer<SecureDocumentViewer>(this), wanted);
        }
    });
    connect(view, &PdfPageView::currentPageChanged, this, &SecureDocumentViewer::handlePageChanged);
    // Pages whose information failed to load with the bytes are loaded again after a retry.
    connect(view, &PdfPageView::retried, this, [this] {
        // Asks for the current page and the next two: on page 5 the target is 7, which covers
        // pages 5, 6 and 7.
        if (pageView_) {
            loadThroughPage(QPointer<SecureDocumentViewer>(this), pageView_->currentPage().value_or(1) + 2);
        }
    });
    connect(view, &PdfPageView::selectionChanged, this, &SecureDocumentViewer::onPdfTextSelectionChange);
    connect(view, &PdfPageView::interactionStarted, this, &SecureDocumentViewer::onInteractionStart);
    connect(view, &PdfPageView::interactionUpdated, this, &SecureDocumentViewer::onInteractionUpdate);
    connect(view, &PdfPageView::interactionEnded, this, &SecureDocumentViewer::onInteractionEnd);
    scrollbar_->setPageView(view);
    stack_->setCurrentWidget(documentHost_);
    scrollbar_->show();
    scrollbar_->raise();
    pill_->setVisible(options_.showPageIndicator);
    pill_->raise();
    // Nothing was resized, but the overlays need their places; the null event makes the handler
    // skip the base class and only do the layout.
    resizeEvent(nullptr);
    emit stateChanged();
    // Pages 1 to 3 once the document is there (and again when the view is ready).
    loadThroughPage(QPointer<SecureDocumentViewer>(this), 3);
    // The view may have become ready before its ready signal was connected above, in which case
    // that signal would be missed.
    if (view->isReady()) {
        onViewReady();
    }
}

void SecureDocumentViewer::onPdfTextSelectionChange(bool bothEnds)
{
    // A selection with only one end placed has no text to watch yet.
    if (bothEnds) {
        watchSelectedText(QPointer<SecureDocumentViewer>(this));
    }
}

void SecureDocumentViewer::onInteractionStart(int pointers)
{
    // A new touch ends any coasting, so the page stops under the pointer. Sampling for a new coast
    // begins only with two or more pointers.
    stopInertia();
    gesturePointers_ = pointers;
    if (pointers > 1) {
        tracker_.start(nowUs());
    }
}

void SecureDocumentViewer::onInteractionUpdate(int pointers, double scale, QPointF delta)
{
    // Changes of scale are left out: a scale of 1.02 returns here, while 1.0005 still counts as a
    // plain pan. The tolerance absorbs small jitter between the pointers.
    if (std::abs(scale - 1) > 0.001 || pointers <= 1) {
        return;
    }
    applyDesktopPan(delta);
    tracker_.record(delta, nowUs());
}

void SecureDocumentViewer::onInteractionEnd(int pointers)
{
    // More than one sample is required before a speed is worked out, so a touch without enough
    // movement ends without a coast.
    if (pointers > 1 && tracker_.count() > 1) {
        startCoastFromSamples();
    }
}

// Takes the viewer back to having no document; does nothing harmful when there is none. Coroutines
// still holding the old document notice that document_ has changed and stop.
void SecureDocumentViewer::dropDocument()
{
    pageLoadInFlight_.reset();
    if (pageView_) {
        pageView_->viewport()->removeEventFilter(this);
        // Deletion waits for the event loop, so pageView_ is cleared at once to keep other methods
        // from using a view that is on its way out.
        pageView_->deleteLater();
        pageView_ = nullptr;
    }
    scrollbar_->setPageView(nullptr);
    scrollbar_->hide();
    pill_->hide();
    // Moving the pointer out empties document_ before close() runs, so code reached from close()
    // already sees no document.
    if (auto document = std::move(document_)) {
        document->close();
    }
}

void SecureDocumentViewer::showLoading()
{
    stack_->setCurrentWidget(loadingView_);
}

void SecureDocumentViewer::showLoadError()
{
    showError(kLoadErrorText);
}

void SecureDocumentViewer::showOpenError()
{
    showError(kOpenErrorText);
}

void SecureDocumentViewer::showError(const QString &text)
{
    // Made when first needed: most documents open, and building it costs a large part of a
    // millisecond before the document is asked for.
    if (!errorView_) {
        // The view's button action starts a complete new load, for load errors and open errors
        // alike.
        errorView_ = new ErrorView(text, [this] { reload(); });
        stack_->addWidget(errorView_);
    } else {
        errorView_->setMessage(text);
    }
    stack_->setCurrentWidget(errorView_);
}

void SecureDocumentViewer::onViewReady()
{
    if (!pageView_) {
        return;
    }
    // Page information is published before the callback, so a client that asks from onViewerReady
    // finds the current page and total in place.
    publishPageInfo(pageView_->currentPage().value_or(1));
    if (options_.onViewerReady) {
        options_.onViewerReady(pageView_);
    }
    ensureFirstPages();
}

void SecureDocumentViewer::ensureFirstPages()
{
    loadThroughPage(QPointer<SecureDocumentViewer>(this), 3);
}

// Until the view is ready the last known total is kept. The pill, the layout and stateChanged
// follow only real changes, while the onPageInfo callback runs on each call, even with the same
// numbers.
void SecureDocumentViewer::publishPageInfo(int page)
{
    const int total = pageView_ && pageView_->isReady() ? pageView_->pageCount() : infoTotal_;
    if (page != infoPage_ || total != infoTotal_) {
        infoPage_ = page;
        infoTotal_ = total;
        pill_->setPage(page, total);
        // The pill's width follows its text, so going from page 9 to 10 needs a new size and a new
        // centred position.
        resizeEvent(nullptr);
        emit stateChanged();
    }
    if (options_.onPageInfo) {
        options_.onPageInfo(page, total);
    }
}

void SecureDocumentViewer::handlePageChanged(int page)
{
    if (page < 1) {
        return;
    }
    // Asks for two pages ahead of the current one, so that they are loaded before the reader
    // scrolls to them.
    loadThroughPage(QPointer<SecureDocumentViewer>(this), page + 2);
    const int total = pageView_ && pageView_->isReady() ? pageView_->pageCount() : infoTotal_;
    publishPageInfo(page);
    if (!options_.onProgress) {
        return;
    }
    // Progress is reported after a delay so that quick scrolling does not report each page passed.
    // The page and total are those at the time of the change.
    progressTimer_ = clock_.schedule(kProgressDebounce, [this, page, total] {
        progressTimer_.reset();
        // Going from page 4 to 5 and quickly back to 4 would otherwise report page 4 twice.
        if (lastReportedPage_ == page) {
            return;
        }
        lastReportedPage_ = page;
        if (options_.onProgress) {
            // The last field is true only with a known total: page 12 of 12 sets it, page 1 with a
            // total of 0 does not.
            options_.onProgress(DocumentProgress{page, total, total >= 1 && page >= total});
        }
    });
}

// Makes sure that the page, counted from 1, and the two before it have their information. Calls
// may overlap freely: they move the shared window, and a single progressiveLoad() serves them.
// Failures are swallowed here, and the pages stay unloaded until a later call asks again.
QCoro::Task<> SecureDocumentViewer::loadThroughPage(QPointer<SecureDocumentViewer> self, int page)
{
    if (!self || !self->document_ || self->document_->pageCount() == 0) {
        co_return;
    }
    const std::shared_ptr<PdfEngineDocument> document = self->document_;
    // Callers may pass a page past the end. On page 9 of 10 the request is 11, which becomes 10
    // and covers the zero-based pages 7 to 9.
    const int target = std::min(std::max(page, 1), document->pageCount());
    const auto windowLoaded = [document, target] {
        for (int i = std::max(0, target - 3); i < target; ++i) {
            if (!document->isPageLoaded(i)) {
                return false;
            }
        }
        return true;
    };
    if (windowLoaded()) {
        co_return;
    }
    // Page loading waits until the first frame is shown, so that it does not compete with it. Only
    // the highest target is remembered; the firstFrame handler starts from there.
    if (self->pageView_ && !self->pageView_->firstFrameShown()) {
        self->deferredThrough_ = std::max(self->deferredThrough_, target);
        co_return;
    }
    self->loadedThrough_ = std::max(self->loadedThrough_, target);
    // The pages shown now: the target and the two before it (the current page and its next
    // two). Pages before them are not loaded on the way, so a jump to a late page reads only
    // that page's bytes; a window asked earlier and not loaded yet is dropped.
    self->wantedFirst_ = std::max(0, target - 3);
    self->wantedLast_ = target - 1;
    // The running load reads the window again before each page, so it may well serve the bounds
    // just set. Waiting for it keeps a second load from running beside it.
    if (self->pageLoadInFlight_) {
        const SharedFuture<void> running = *self->pageLoadInFlight_;
        try {
            co_await running;
        } catch (...) {
        }
        // During the wait the viewer may have gone, the document may have been replaced, or the
        // pages may have arrived.
        if (!self || self->document_ != document || windowLoaded()) {
            co_return;
        }
        if (self->pageLoadInFlight_) {
            co_return; // another caller started the next load; it reads the raised target
        }
    }
    const SharedFuture<void> load = share(progressiveLoad(self, document));
    self->pageLoadInFlight_ = load;
    try {
        co_await load;
    } catch (...) {
    }
    // Clears only its own entry. dropDocument() may have emptied the slot during the wait, and a
    // load for a newer document may have filled it.
    if (self && self->pageLoadInFlight_ && *self->pageLoadInFlight_ == load) {
        self->pageLoadInFlight_.reset();
    }
}

// Loads missing pages of the wanted window one at a time, lowest first. The window is read afresh
// on every round, so after a jump from page 2 to page 80 at most the page already under way is
// finished before the new pages are fetched. An exception from loadPage() ends the loop and
// reaches loadThroughPage().
QCoro::Task<> SecureDocumentViewer::progressiveLoad(QPointer<SecureDocumentViewer> self,
                                                    std::shared_ptr<PdfEngineDocument> document)
{
    for (;;) {
        if (!self || self->document_ != document || document->isClosed()) {
            co_return;
        }
        int next = -1;
        for (int i = self->wantedFirst_; i <= std::min(self->wantedLast_, document->pageCount() - 1); ++i) {
            if (!document->isPageLoaded(i)) {
                next = i;
                break;
            }
        }
        if (next < 0) {
            co_return;
        }
        co_await document->loadPage(next);
        // The document may have been replaced while the page was loading; its result must not be
        // announced for the new one.
        if (!self || self->document_ != document) {
            co_return;
        }
        if (self->pageView_) {
            self->pageView_->pageInfoLoaded();
        }
        emit self->pagesLoaded(document->loadedPageCount(), document->pageCount());
    }
}

// Fetches the selected text and gives it to the clipboard guard. If the text cannot be read, the
// guard keeps what it was watching before.
QCoro::Task<> SecureDocumentViewer::watchSelectedText(QPointer<SecureDocumentViewer> self)
{
    if (!self || !self->pageView_) {
        co_return;
    }
    QString text;
    try {
        text = co_await self->pageView_->selectedText();
    } catch (...) {
        co_return;
    }
    if (self) {
        self->guard_->watchSelection(text);
    }
}

void SecureDocumentViewer::showCopyDeniedNotice()
{
    // The guard is registered for the whole application, so it can call back while this viewer is
    // hidden; a notice would then appear for a document nobody sees.
    if (!isVisible()) {
        return;
    }
    notice_->show();
}

bool SecureDocumentViewer::blockPdfCopyKey(QKeyEvent *event) const
{
    const int key = event->key();
    // Dedicated copy and cut keys are blocked without a modifier; other keys need Control or Meta
    // together with an entry in the guard's list, so plain typing passes.
    if (key == Qt::Key_Copy || key == Qt::Key_Cut) {
        return true;
    }
    const bool held = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    return held && DocumentClipboardGuard::blockedKeys().contains(key);
}

void SecureDocumentViewer::updateMargin()
{
    if (pageView_) {
        // The margin depends on the width of the window, not of this widget. openingImageSize()
        // uses the same measure, so both must change together or the opening image would be sized
        // for another layout.
        pageView_->setMargin(documentMargin(window()->width()));
    }
}

void SecureDocumentViewer::resizeEvent(QResizeEvent *event)
{
    if (event) {
        QWidget::resizeEvent(event);
    }
    updateMargin();
    // Keeps the scrollbar flush with the right edge. The pill is centred 16 px above the bottom:
    // in an 800 by 600 viewer a pill of 80 by 30 lands at 360, 554.
    scrollbar_->setGeometry(width() - PdfEdgeScrollbar::kHitWidth, 0, PdfEdgeScrollbar::kHitWidth, height());
    const QSize pill = pill_->sizeHint();
    pill_->setGeometry((width() - pill.width()) / 2, height() - 16 - pill.height(), pill.width(), pill.height());
}

// Observes the viewport without consuming anything: for viewport events the result is false, so
// the page view still handles every press, release and wheel turn itself.
bool SecureDocumentViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (!pageView_ || watched != pageView_->viewport()) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The comparison is with the whole set of held buttons, so a left press while the right
        // button is down does not count as a selection click.
        onTextClickPointerDown(mouse->globalPosition(), mouse->buttons() == Qt::LeftButton);
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            onTextClickPointerUp(mouse->globalPosition());
        }
        break;
    }
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // Pixel deltas or a touchpad device mark trackpad scrolling. A plain wheel reports angles,
        // where 120 is one notch, so half a notch of 60 gives half of kWheelNotchPixels.
        const bool trackpad = !wheel->pixelDelta().isNull()
                              || (wheel->device() && wheel->device()->type() == QInputDevice::DeviceType::TouchPad);
        const QPointF delta = trackpad ? QPointF(wheel->pixelDelta())
                                       : QPointF(wheel->angleDelta()) / 120.0 * PdfPageView::kWheelNotchPixels;
        // The handler expects the scroll direction, opposite in sign to Qt's deltas, and turns it
        // back into a pan offset.
        onDesktopPointerSignal(-delta, trackpad, wheel->modifiers() & Qt::ControlModifier);
        break;
    }
    default:
        break;
    }
    return false;
}

// --- Multi-click selection

void SecureDocumentViewer::onTextClickPointerDown(QPointF global, bool primaryMouseButtonOnly)
{
    // Comes before the checks below so that a press with any button stops a coast, even when text
    // cannot be selected.
    stopInertia();
    if (!options_.selectable || !primaryMouseButtonOnly) {
        return;
    }
    // A second press cancels the pending clear from the first click, which would otherwise remove
    // the word a double click is about to select.
    singleClickTimer_.reset();
    pressPosition_ = global;
}

void SecureDocumentViewer::onTextClickPointerCancel()
{
    pressPosition_.reset();
}

void SecureDocumentViewer::onTextClickPointerUp(QPointF global)
{
    // Without a recorded press, as after one with another button, the release is not a click.
    if (!options_.selectable || !pressPosition_) {
        return;
    }
    const QPointF press = *pressPosition_;
    pressPosition_.reset();
    if (!pageView_ || !pageView_->isReady()) {
        return;
    }
    // A press that moved too far was a drag: it must neither count as a click nor let the next
    // click continue the earlier chain.
    if (QLineF(press, global).length() > ClickChain::kDragDistance) {
        singleClickTimer_.reset();
        chain_.reset();
        return;
    }
    const auto position = pageView_->globalToDocument(global.toPoint());
    if (!position) {
        return;
    }
    const int count = chain_.click(global, clock_.nowUtc().toMSecsSinceEpoch());
    // Clicks further apart than this delay begin a new chain at one instead of growing into a
    // double or triple click.
    chainResetTimer_ = clock_.schedule(kChainReset, [this] { chain_.reset(); });
    const int sequence = ++clickSequence_;
    singleClickTimer_.reset();
    if (count == 2) {
        selectWordAt(*position);
    } else if (count >= 3) {
        // Further clicks in the same chain keep selecting the line instead of starting over.
        selectLineAt(*position);
    } else {
        // A single click clears the selection only after a delay, because a second click may still
        // follow. The sequence number makes the callback do nothing if another click was counted
        // in the meantime.
        singleClickTimer_ = clock_.schedule(kSingleClickDelay, [this, sequence] {
            if (isVisible() && sequence == clickSequence_ && pageView_) {
                pageView_->clearTextSelection();
            }
        });
    }
}

namespace {

// Finds the word or line under a point and selects it. The view is held weakly because it can be
// deleted while the engine looks up the characters; a point off the pages or a failed lookup
// leaves the selection as it was.
QCoro::Task<> selectAt(QPointer<PdfPageView> view, QPointF documentPosition, bool line)
{
    if (!view || !view->isReady()) {
        co_return;
    }
    const auto hit = view->hitTest(documentPosition);
    if (!hit) {
        co_return;
    }
    // The engine looks at the characters around the point only (a dense page's boxes are never
    // all asked for).
    const auto document = view->document();
    // Pages count from 1 in the view and from 0 in the engine: a hit on page 3 asks for index 2,
    // but the selection is set on page 3 again.
    const int page = hit->page;
    std::optional<std::pair<int, int>> range;
    try {
        if (line) {
            range = co_await document->lineAt(page - 1, hit->pdfPoint);
        } else {
            range = co_await document->wordAt(page - 1, hit->pdfPoint);
        }
    } catch (...) {
        co_return;
    }
    if (view && range) {
        view->setTextSelection(page, range->first, range->second);
    }
}

} // namespace

void SecureDocumentViewer::selectWordAt(QPointF documentPosition)
{
    selectAt(QPointer<PdfPageView>(pageView_), documentPosition, false);
}

void SecureDocumentViewer::selectLineAt(QPointF documentPosition)
{
    selectAt(QPointer<PdfPageView>(pageView_), documentPosition, true);
}

// --- Panning and inertia

std::int64_t SecureDocumentViewer::nowUs() const
{
    return stopwatch_.nsecsElapsed() / 1000;
}

// Moves the content by an offset in screen pixels. The view's own offset is in document units,
// hence the division: at zoom 2 a drag of 30 px to the right lowers the offset by 15. A zoom of
// zero or less is refused before that division.
void SecureDocumentViewer::applyDesktopPan(QPointF offset)
{
    if (offset.isNull() || !pageView_ || !pageView_->isReady() || pageView_->zoom() <= 0) {
        return;
    }
    const double zoom = pageView_->zoom();
    pageView_->setTransform(zoom, pageView_->offset() - offset / zoom);
}

void SecureDocumentViewer::onDesktopPointerSignal(QPointF scrollDelta, bool trackpad, bool controlHeld)
{
    // Scrolling with Control held is left to the view and must not feed the speed samples, or it
    // would set off a coast.
    if (controlHeld) {
        return;
    }
    const QPointF offset = -scrollDelta;
    // Only trackpad movement pans here; a mouse wheel gives nothing but a sample for the tracker.
    if (trackpad) {
        applyDesktopPan(offset);
    }
    tracker_.start(nowUs());
    tracker_.record(offset, nowUs());
    if (tracker_.count() > 1) {
        startCoastFromSamples();
    }
}

void SecureDocumentViewer::startCoastFromSamples()
{
    if (!isVisible()) {
        return;
    }
    // coastVelocity() may give no value, and then the page simply stays where the gesture left it.
    const auto velocity = coastVelocity(tracker_.velocity());
    if (!velocity) {
        return;
    }
    startCoast(*velocity);
}

void SecureDocumentViewer::startCoast(QPointF velocity)
{
    if (!isVisible()) {
        return;
    }
    // Ends a running coast first, so two never add up. The position already applied starts at zero
    // because the new curves measure from the moment of release.
    stopInertia();
    flingX_.emplace(velocity.x());
    flingY_.emplace(velocity.y());
    previousFling_ = QPointF();
    coastClock_.start();
    coastTicker_->start();
}

void SecureDocumentViewer::onCoastTick()
{
    if (!flingX_ || !flingY_) {
        return;
    }
    // Positions come from elapsed time, not from counting ticks, so a late tick catches up by
    // itself. If the curve stood at 10 and is now at 16, the page moves by 6.
    const double t = coastClock_.nsecsElapsed() / 1e9;
    const QPointF now(flingX_->position(t), flingY_->position(t));
    const QPointF delta = now - previousFling_;
    applyDesktopPan(delta);
    previousFling_ = now;
    // Tested after the pan, so the check sees the position just reached; a coast into the
    // document's edge ends there instead of pushing on unseen.
    const bool edge = !pageView_ || !pageView_->isReady()
                      || hitDocumentEdge(delta, pageView_->visibleRect(), pageView_->documentSize());
    // Both axes must have finished, since the faster one may run longer than the other.
    if (edge || (t >= flingX_->duration() && t >= flingY_->duration())) {
        stopInertia();
    }
}

void SecureDocumentViewer::stopInertia()
{
    flingX_.reset();
    flingY_.reset();
    if (coastTicker_) {
        coastTicker_->stop();
    }
}

bool SecureDocumentViewer::isCoasting() const
{
    return coastTicker_ && coastTicker_->isActive();
}

} // namespace vardek::pdf
