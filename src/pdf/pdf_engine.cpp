#include "pdf/pdf_engine.h"

#include "core/async/shared_future.h"
#include "core/pdf/pdf_byte_range.h"
#include "pdf/page_paper.h"

#include <QCoreApplication>
#include <QHash>
#include <QIODevice>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPdfSelection>
#include <QPolygonF>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <deque>
#include <map>
#include <set>
#include <mutex>

namespace vardek::pdf {

namespace {

// The engine's hit test looks this far (points) around a point for a character.
constexpr double kEngineHitTolerance = 16;

// Runs fn on the main thread from its event loop.
template <typename F>
void onMainThread(F fn)
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
    }
}

} // namespace

// Shared between the main thread and the engine thread. The mutex guards `closed` and the read
// slots; everything under "engine thread" is touched on that thread only.
struct PdfEngineDocument::State : std::enable_shared_from_this<PdfEngineDocument::State> {
    std::mutex mutex;
    std::condition_variable wake;
    bool closed = false;
    std::shared_ptr<PdfRangeBlockCache> cache;
    // Blocks whose last fetch failed: a read that needs one is answered at once, without a fetch,
    // until retryFailedReads() clears them. So a fault costs one request per block, not one per
    // read the engine makes while it lasts.
    std::set<qint64> failedBlocks;
    // Reads answered without their bytes (engine thread counts; read anywhere).
    std::atomic<int> failedReads{0};

    // Engine thread.
    // The engine was handed missing bytes (zeros) since the document was opened: the next job
    // opens it anew first.
    bool needsReopen = false;
    std::unique_ptr<QIODevice> device;
    std::unique_ptr<QPdfDocument> document;
    // What was asked of a page's text so far (engine thread): its text and runs, single
    // character boxes, and the anchor of hit tests (see hitCharacter).
    struct PageTextCache {
        std::shared_ptr<const PdfPageText> text;
        QHash<int, PdfRect> boxes;
        int anchor = -1; // −1: not looked for yet; −2: the page has no character with a box
        PdfRect anchorBox;
        QHash<int, PdfRect> fragmentBounds;              // by the fragment's first character
        QHash<std::pair<double, double>, int> hits;      // the engine's hit by point (−1: none)
    };
    QHash<int, PageTextCache> pages;
    // QtPdf text calls made for this document (each loads the page and its text).
    std::atomic<int> textCalls{0};
    // Page images rendered for this document.
    std::atomic<int> renders{0};
    // The first page's image size asked at the open (engine thread), and whether its render is
    // still wanted (a render of another size drops it before it starts).
    QSize openingPixels;
    std::atomic<bool> openingDropped{false};

    bool isClosed()
    {
        std::lock_guard lock(mutex);
        return closed;
    }
};

namespace {

struct ReadSlot {
    bool done = false;
    qint64 result = -1;
    std::shared_ptr<QByteArray> buffer;
    // The stored blocks the read touched, handed to the engine thread (shared, never changed).
    std::vector<std::pair<qint64, QByteArray>> blocks;
};

QCoro::Task<> serveRead(std::shared_ptr<PdfRangeBlockCache> cache, std::shared_ptr<ReadSlot> slot,
                        std::shared_ptr<PdfEngineDocument::State> state, qint64 position, qint64 size)
{
    qint64 result = -1;
    try {
        result = co_await cache->read(slot->buffer, position, size);
    } catch (...) {
        result = -1;
    }
    std::vector<std::pair<qint64, QByteArray>> blocks;
    if (result > 0) {
        for (qint64 i = position / PdfRangeBlockCache::kBlockSize;
             i <= (position + result - 1) / PdfRangeBlockCache::kBlockSize; ++i) {
            if (auto block = cache->storedBlock(i)) {
                blocks.emplace_back(i, std::move(*block));
            }
        }
    }
    std::lock_guard lock(state->mutex);
    if (result != std::min(size, cache->length() - position) && !cache->isClosed() && position >= 0 && size > 0) {
        // The read failed: its blocks that the cache does not hold are not asked for again until
        // a retry.
        const qint64 last = std::min(position + size, cache->length()) - 1;
        for (qint64 i = position / PdfRangeBlockCache::kBlockSize; i <= last / PdfRangeBlockCache::kBlockSize; ++i) {
            if (!cache->storedBlock(i)) {
                state->failedBlocks.insert(i);
            }
        }
    }
    slot->blocks = std::move(blocks);
    slot->result = result;
    slot->done = true;
    // The reader is gone (the viewer dropped the load, or the document's disposal): no later read
    // can succeed, so the device answers them at once instead of a round trip each. An engine
    // still opening the document (PDFium reads it piece by piece) then fails within moments.
    if (result < 0 && cache->isClosed()) {
        state->closed = true;
    }
    state->wake.notify_all();
}

// The engine's view of the document's bytes: reads block the engine thread until the main loop's
// block cache has them: exactly the count asked (up to the end), or −1 past the end.
class RangeReaderDevice final : public QIODevice {
public:
    RangeReaderDevice(std::shared_ptr<PdfEngineDocument::State> state, qint64 length)
        : state_(std::move(state)), length_(length)
    {
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return length_; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 position = pos();
        if (maxSize <= 0) {
            return 0;
        }
        const qint64 count = std::min(maxSize, length_ - position);
        if (count <= 0) {
            return -1;
        }
        if (copyKnown(data, position, count)) {
            return count;
        }
        auto slot = std::make_shared<ReadSlot>();
        slot->buffer = std::make_shared<QByteArray>(maxSize, Qt::Uninitialized);
        bool closed = false;
        bool failedBefore = false;
        {
            std::lock_guard lock(state_->mutex);
            closed = state_->closed;
            const qint64 block = PdfRangeBlockCache::kBlockSize;
            for (qint64 i = position / block; i <= (position + count - 1) / block && !failedBefore; ++i) {
                failedBefore = state_->failedBlocks.count(i) > 0 && !known_.count(i);
            }
        }
        if (!closed && !failedBefore) {
            onMainThread([cache = state_->cache, slot, state = state_, position, maxSize] {
                serveRead(cache, slot, state, position, maxSize);
            });
            std::unique_lock lock(state_->mutex);
            state_->wake.wait(lock, [&] { return slot->done || state_->closed; });
            if (slot->done && slot->result == count) {
                for (auto &[index, block] : slot->blocks) {
                    known_.emplace(index, block);
                }
                std::memcpy(data, slot->buffer->constData(), static_cast<size_t>(count));
                return count;
            }
        }
        // A failed read, or one released by close(). QtPdf 6.4 asks PDFium whether a page is
        // available in a loop that only ends on "available" or "error", and PDFium answers "not
        // available" for as long as a read fails: −1 here would spin the engine thread for ever.
        // Zeros instead make the page unreadable, so the engine moves on; the job that asked is
        // failed with PdfEngineReadError (its answer would be made of the zeros), and a retry
        // opens the document anew.
        if (!closed) {
            ++state_->failedReads;
        }
        std::memset(data, 0, static_cast<size_t>(count));
        return count;
    }

public:
    // The stored blocks this device has copied, for the device of the document opened anew.
    std::map<qint64, QByteArray> takeKnown() { return std::move(known_); }
    void setKnown(std::map<qint64, QByteArray> known) { known_ = std::move(known); }

protected:

    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // Bytes of blocks that the cache already holds are copied here on the engine thread, without
    // a round trip to the main loop: a stored block never changes.
    bool copyKnown(char *data, qint64 position, qint64 count) const
    {
        const qint64 block = PdfRangeBlockCache::kBlockSize;
        for (qint64 i = position / block; i <= (position + count - 1) / block; ++i) {
            if (!known_.count(i)) {
                return false;
            }
        }
        qint64 copied = 0;
        while (copied < count) {
            const qint64 offset = position + copied;
            const QByteArray &bytes = known_.at(offset / block);
            const qint64 start = offset % block;
            const qint64 n = std::min<qint64>(bytes.size() - start, count - copied);
            if (n <= 0) {
                return false;
            }
            std::memcpy(data + copied, bytes.constData() + start, static_cast<size_t>(n));
            copied += n;
        }
        return true;
    }

    std::shared_ptr<PdfEngineDocument::State> state_;
    qint64 length_;
    std::map<qint64, QByteArray> known_;
};

bool reopenOnEngine(PdfEngineDocument::State &state)
{
    auto *old = static_cast<RangeReaderDevice *>(state.device.get());
    if (!old || !state.document || state.isClosed()) {
        return false;
    }
    auto device = std::make_unique<RangeReaderDevice>(state.shared_from_this(), old->size());
    device->setKnown(old->takeKnown());
    device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    auto document = std::make_unique<QPdfDocument>();
    const int failedBefore = state.failedReads;
    document->load(device.get());
    const bool opened = state.failedReads == failedBefore && document->status() == QPdfDocument::Status::Ready &&
                        document->pageCount() == state.document->pageCount();
    if (!opened) {
        old->setKnown(device->takeKnown());
        return false;
    }
    // The old document goes before its device.
    state.document = std::move(document);
    state.device = std::move(device);
    state.pages.clear();
    state.needsReopen = false;
    return true;
}

} // namespace

struct PdfEngine::Impl {
    QThread thread;
    QObject *worker = nullptr;
    mutable std::mutex mutex;
    std::deque<std::function<void()>> urgent;
    std::deque<std::function<void()>> high;
    std::deque<std::function<void()>> low;
    std::atomic<int> pending{0};
    std::vector<std::weak_ptr<PdfEngineDocument::State>> documents;

    Impl()
    {
        thread.setObjectName(QStringLiteral("pdf-engine"));
        worker = new QObject;
        worker->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
        thread.start();
    }

    void post(std::function<void()> job, PdfJobPriority priority)
    {
        {
            std::lock_guard lock(mutex);
            (priority == PdfJobPriority::interaction ? urgent : priority == PdfJobPriority::page ? high : low)
                .push_back(std::move(job));
        }
        ++pending;
        QMetaObject::invokeMethod(worker, [this] { pump(); }, Qt::QueuedConnection);
    }

    // One job per pump, the most urgent first.
    void pump()
    {
        std::function<void()> job;
        {
            std::lock_guard lock(mutex);
            if (!urgent.empty()) {
                job = std::move(urgent.front());
                urgent.pop_front();
            } else if (!high.empty()) {
                job = std::move(high.front());
                high.pop_front();
            } else if (!low.empty()) {
                job = std::move(low.front());
                low.pop_front();
            } else {
                return;
            }
        }
        job();
        --pending;
    }

    // Runs fn on the engine thread and completes with its value (or its exception) on the main
    // thread.
    template <typename T>
    SharedFuture<T> run(std::function<T()> fn, PdfJobPriority priority = PdfJobPriority::page)
    {
        SharedPromise<T> promise;
        post(
            [fn = std::move(fn), promise]() mutable {
                try {
                    T value = fn();
                    onMainThread([promise, value = std::move(value)]() mutable { promise.trySetValue(std::move(value)); });
                } catch (...) {
                    onMainThread([promise, error = std::current_exception()]() mutable { promise.trySetException(error); });
                }
            },
            priority);
        return promise.future();
    }

    void shutDown()
    {
        for (const auto &weak : documents) {
            if (auto state = weak.lock()) {
                std::lock_guard lock(state->mutex);
                state->closed = true;
                state->wake.notify_all();
            }
        }
        {
            std::lock_guard lock(mutex);
            urgent.clear();
            high.clear();
            low.clear();
        }
        thread.quit();
        thread.wait();
    }
};

PdfEngine &PdfEngine::instance()
{
    static PdfEngine *engine = [] {
        auto *created = new PdfEngine;
        qAddPostRoutine([] { PdfEngine::instance().impl_->shutDown(); });
        return created;
    }();
    return *engine;
}

PdfEngine::PdfEngine() : impl_(std::make_unique<Impl>()) {}

PdfEngine::~PdfEngine()
{
    impl_->shutDown();
}

int PdfEngine::pendingJobs() const
{
    return impl_->pending.load();
}

namespace {

struct OpenResult {
    int pageCount = 0;
    QSizeF firstPage;
    QSize openingPixels;
};

QSizeF pageSizeOn(QPdfDocument &document, int index)
{
    return document.pagePointSize(index);
}

// Opens the document anew over the same device's bytes (those read already are copied, not
// fetched): the engine keeps what it parsed, and it parsed zeros where bytes were missing, so a
// new document forgets them. When the new one cannot be opened (its bytes fail again), the old
// one stays and a later job tries again. Engine thread.
bool reopenOnEngine(PdfEngineDocument::State &state);

// Runs a job on the engine thread. A document that was handed missing bytes is opened anew first;
// when a read fails while the job runs, its answer is dropped (PdfEngineReadError) and the next
// job opens the document anew.
template <typename F>
auto readingBytes(PdfEngineDocument::State &state, F fn) -> decltype(fn())
{
    if (state.needsReopen && !reopenOnEngine(state)) {
        throw PdfEngineReadError("The document's bytes could not be read.");
    }
    const int before = state.failedReads;
    auto value = fn();
    if (state.failedReads != before) {
        state.needsReopen = true;
        throw PdfEngineReadError("The document's bytes could not be read.");
    }
    return value;
}

// On the engine thread, with the document open.
QImage renderOnPaper(PdfEngineDocument::State &state, int index, QSize pixelSize)
{
    ++state.renders;
    return onWhitePaper(state.document->render(index, pixelSize, QPdfDocumentRenderOptions()), pixelSize);
}

} // namespace

QCoro::Task<std::shared_ptr<PdfEngineDocument>> PdfEngine::open(std::shared_ptr<PdfRangeBlockCache> cache,
                                                                QString documentId, std::function<void()> onDispose,
                                                                OpeningImageSize openingImage)
{
    auto state = std::make_shared<PdfEngineDocument::State>();
    state->cache = cache;
    const qint64 length = cache->length();
    impl_->documents.erase(std::remove_if(impl_->documents.begin(), impl_->documents.end(),
                                          [](const auto &weak) { return weak.expired(); }),
                           impl_->documents.end());
    impl_->documents.push_back(state);

    std::shared_ptr<PdfEngineDocument> handle(new PdfEngineDocument);
    handle->id_ = documentId;
    handle->state_ = state;
    handle->onDispose_ = std::move(onDispose);

    const SharedFuture<OpenResult> opened = impl_->run<OpenResult>([state, length, openingImage]() -> OpenResult {
        if (state->isClosed()) {
            throw PdfEngineError("The document was closed.");
        }
        state->device = std::make_unique<RangeReaderDevice>(state, length);
        state->device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        state->document = std::make_unique<QPdfDocument>();
        const int failedBefore = state->failedReads;
        state->document->load(state->device.get());
        if (state->failedReads != failedBefore) {
            throw PdfEngineReadError("The document's bytes could not be read.");
        }
        if (state->document->status() != QPdfDocument::Status::Ready || state->document->pageCount() <= 0) {
            throw PdfEngineError("The engine could not open the document.");
        }
        OpenResult result{state->document->pageCount(), pageSizeOn(*state->document, 0), {}};
        if (state->failedReads != failedBefore) {
            throw PdfEngineReadError("The document's bytes could not be read.");
        }
        if (openingImage && !result.firstPage.isEmpty()) {
            result.openingPixels = openingImage(result.pageCount, result.firstPage);
            state->openingPixels = result.openingPixels;
        }
        return result;
    });
    // Queued behind the open, so the engine goes on to it at once, and done only when the open
    // has asked for it and nobody has asked for another size since.
    SharedFuture<QImage> opening;
    if (openingImage) {
        opening = impl_->run<QImage>([state]() -> QImage {
            if (state->isClosed() || !state->document || state->openingPixels.isEmpty() || state->openingDropped) {
                return QImage();
            }
            try {
                return readingBytes(*state, [&] { return renderOnPaper(*state, 0, state->openingPixels); });
            } catch (const PdfEngineReadError &) {
                // The first render of its own reads again and fails in turn.
                return QImage();
            }
        });
    }
    OpenResult result;
    try {
        result = co_await opened;
    } catch (...) {
        handle->close();
        throw;
    }
    handle->pageCount_ = result.pageCount;
    const QSizeF first = result.firstPage.isEmpty() ? QSizeF(612, 792) : result.firstPage;
    handle->sizes_ = QList<QSizeF>(result.pageCount, first);
    handle->loaded_ = QList<bool>(result.pageCount, false);
    handle->loaded_[0] = true;
    if (!result.openingPixels.isEmpty()) {
        handle->openingPixels_ = result.openingPixels;
        handle->openingImage_ = opening;
    }
    co_return handle;
}

PdfEngineDocument::~PdfEngineDocument()
{
    close();
}

QSizeF PdfEngineDocument::pageSize(int index) const
{
    return index >= 0 && index < sizes_.size() ? sizes_.at(index) : QSizeF();
}

bool PdfEngineDocument::isPageLoaded(int index) const
{
    return index >= 0 && index < loaded_.size() && loaded_.at(index);
}

int PdfEngineDocument::loadedPageCount() const
{
    int count = 0;
    for (bool loaded : loaded_) {
        count += loaded ? 1 : 0;
    }
    return count;
}

bool PdfEngineDocument::isClosed() const
{
    return closed_;
}

QCoro::Task<QSizeF> PdfEngineDocument::loadPage(int index)
{
    if (closed_ || index < 0 || index >= pageCount_) {
        throw PdfEngineError("No such page.");
    }
    std::weak_ptr<PdfEngineDocument> weak = weak_from_this();
    const auto state = state_;
    const SharedFuture<QSizeF> loaded = PdfEngine::instance().impl_->run<QSizeF>([state, index]() -> QSizeF {
        if (state->isClosed() || !state->document) {
            throw PdfEngineError("The document was closed.");
        }
        return readingBytes(*state, [&] { return pageSizeOn(*state->document, index); });
    });
    const QSizeF size = co_await loaded;
    auto self = weak.lock();
    if (!self || self->closed_) {
        throw PdfEngineError("The document was closed.");
    }
    if (!size.isEmpty()) {
        self->sizes_[index] = size;
    }
    self->loaded_[index] = true;
    co_return self->sizes_.at(index);
}

QCoro::Task<QImage> PdfEngineDocument::render(int index, QSize pixelSize)
{
    if (closed_ || index < 0 || index >= pageCount_ || pixelSize.isEmpty()) {
        throw PdfEngineError("No such page.");
    }
    const auto state = state_;
    if (openingImage_.isValid() && index == 0) {
        const SharedFuture<QImage> opening = std::exchange(openingImage_, {});
        if (pixelSize == openingPixels_) {
            const QImage image = co_await opening;
            if (!image.isNull()) {
                co_return image;
            }
        } else {
            state->openingDropped = true;
        }
    }
    const SharedFuture<QImage> rendered = PdfEngine::instance().impl_->run<QImage>([state, index, pixelSize]() -> QImage {
        if (state->isClosed() || !state->document) {
            throw PdfEngineError("The document was closed.");
        }
        return readingBytes(*state, [&] { return renderOnPaper(*state, index, pixelSize); });
    });
    co_return co_await rendered;
}

namespace {

using PageTextCache = PdfEngineDocument::State::PageTextCache;

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

PdfPageFrame frameOf(const PdfPageText &text)
{
    return PdfPageFrame{text.pageSize, 0};
}

PdfRect hullOf(const QList<PdfRect> &rects)
{
    PdfRect hull;
    bool any = false;
    for (const PdfRect &r : rects) {
        if (!r.isDegenerate()) {
            hull = any ? hull.united(r) : r;
            any = true;
        }
    }
    return hull;
}

double squaredDistance(const PdfRect &r, QPointF p)
{
    const double dx = p.x() < r.left ? r.left - p.x() : (p.x() > r.right ? p.x() - r.right : 0);
    const double dy = p.y() < r.bottom ? r.bottom - p.y() : (p.y() > r.top ? p.y() - r.top : 0);
    return dx * dx + dy * dy;
}

// Everything below runs on the engine thread with the document open. Each QPdfDocument text call
// loads the page and its text again (tens of milliseconds on a dense page), so a job asks only
// for what its answer needs and keeps what it learnt in the page's cache.

// The page's text and run rectangles: one engine call, once.
PageTextCache &textOn(PdfEngineDocument::State &state, int index)
{
    PageTextCache &cache = state.pages[index];
    if (!cache.text) {
        QPdfDocument &document = *state.document;
        ++state.textCalls;
        const QPdfSelection all = document.getAllText(index);
        auto text = std::make_shared<PdfPageText>();
        text->fullText = all.text();
        text->pageSize = document.pagePointSize(index);
        const PdfPageFrame frame{text->pageSize, 0};
        for (const QPolygonF &run : all.bounds()) {
            text->runs.append(fromEngineRect(run.boundingRect(), frame));
        }
        cache.text = std::move(text);
    }
    return cache;
}

// The box of character k: one engine call the first time.
PdfRect characterBoxOn(PdfEngineDocument::State &state, int index, int k)
{
    PageTextCache &cache = textOn(state, index);
    if (const auto known = cache.boxes.constFind(k); known != cache.boxes.constEnd()) {
        return *known;
    }
    PdfRect box;
    // (QtPdf must not be asked past the last character: it returns without closing the page.)
    if (k >= 0 && k < cache.text->characterCount()) {
        ++state.textCalls;
        const QPdfSelection one = state.document->getSelectionAtIndex(index, k, 1);
        box = fromEngineRect(one.boundingRectangle(), frameOf(*cache.text));
    }
    cache.boxes.insert(k, box);
    return box;
}

// The run rectangles of characters [first, end): one engine call.
QList<PdfRect> runsOn(PdfEngineDocument::State &state, int index, int first, int end)
{
    PageTextCache &cache = textOn(state, index);
    const int count = cache.text->characterCount();
    first = std::clamp(first, 0, count);
    end = std::clamp(end, first, count);
    QList<PdfRect> runs;
    if (end <= first) {
        return runs;
    }
    ++state.textCalls;
    const QPdfSelection range = state.document->getSelectionAtIndex(index, first, end - first);
    for (const QPolygonF &run : range.bounds()) {
        runs.append(fromEngineRect(run.boundingRect(), frameOf(*cache.text)));
    }
    return runs;
}

// The engine's own hit test: the character whose box holds the point, else the nearest within
// kEngineHitTolerance. QtPdf gives it only as the start of a selection between two points that
// hit different characters, so the second point is the centre of an anchor (the last character
// with a box, looked for once per page): a hit before the anchor starts the selection exactly; a
// hit after it (rare) is the nearer of the selection's last two characters; no selection means
// the anchor itself was hit, or nothing. Hits are kept per point (a triple click asks again
// where the double click asked).
std::optional<int> engineHit(PdfEngineDocument::State &state, int index, QPointF point);

std::optional<int> hitCharacterOn(PdfEngineDocument::State &state, int index, QPointF point)
{
    PageTextCache &cache = textOn(state, index);
    const QString &text = cache.text->fullText;
    const int count = static_cast<int>(text.size());
    if (cache.anchor == -1) {
        cache.anchor = -2;
        for (int k = count - 1, tries = 0; k >= 0 && tries < 64; --k) {
            if (text.at(k).isSpace()) {
                continue;
            }
            ++tries;
            const PdfRect box = characterBoxOn(state, index, k);
            if (!box.isDegenerate()) {
                cache.anchor = k;
                cache.anchorBox = box;
                break;
            }
        }
    }
    if (cache.anchor < 0) {
        return std::nullopt;
    }
    const std::pair<double, double> key(point.x(), point.y());
    if (const auto known = cache.hits.constFind(key); known != cache.hits.constEnd()) {
        return *known >= 0 ? std::optional<int>(*known) : std::nullopt;
    }
    const std::optional<int> hit = engineHit(state, index, point);
    PageTextCache &again = textOn(state, index);
    if (again.hits.size() >= 512) {
        again.hits.clear();
    }
    again.hits.insert(key, hit.value_or(-1));
    return hit;
}

std::optional<int> engineHit(PdfEngineDocument::State &state, int index, QPointF point)
{
    PageTextCache &cache = textOn(state, index);
    const int count = cache.text->characterCount();
    const PdfPageFrame frame = frameOf(*cache.text);
    ++state.textCalls;
    const QPdfSelection between = state.document->getSelection(index, toEnginePoint(point, frame),
                                                                toEnginePoint(cache.anchorBox.center(), frame));
    if (between.text().isEmpty() && between.bounds().isEmpty()) {
        if (cache.anchorBox.contains(point, kEngineHitTolerance)) {
            return cache.anchor;
        }
        return std::nullopt;
    }
    const int start = between.startIndex();
    if (start >= 0 && start < cache.anchor) {
        return start;
    }
    const int anchor = cache.anchor;
    std::optional<int> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int k = between.endIndex() - 1; k <= between.endIndex(); ++k) {
        if (k <= anchor || k >= count) {
            continue;
        }
        const double d = squaredDistance(characterBoxOn(state, index, k), point);
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

// The rule's choice near the engine's hit h: a character with a box, the nearest to the point
// (ties: the earlier). The engine also hits the spaces it inserts between words, which have no
// box of their own: then the nearest boxed character a few places around wins.
int settleOnBox(PdfEngineDocument::State &state, int index, int h, QPointF point)
{
    const int count = textOn(state, index).text->characterCount();
    PdfRect box = characterBoxOn(state, index, h);
    if (box.isDegenerate()) {
        std::optional<int> best;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (int k = std::max(0, h - 4); k <= std::min(count - 1, h + 4); ++k) {
            const PdfRect candidate = characterBoxOn(state, index, k);
            const double d = squaredDistance(candidate, point);
            if (!candidate.isDegenerate() && d < bestDistance) {
                bestDistance = d;
                best = k;
            }
        }
        if (!best) {
            return h;
        }
        h = *best;
        box = characterBoxOn(state, index, h);
    }
    while (h > 0) {
        const PdfRect previous = characterBoxOn(state, index, h - 1);
        if (previous.isDegenerate() || squaredDistance(previous, point) > squaredDistance(box, point)) {
            break;
        }
        --h;
        box = previous;
    }
    return h;
}

// The character under or nearest to the point (by the distance to its box; ties: the earlier):
// the nearest run of the page (runs are in text order, and known from its text), then the
// engine's hit at the run's point nearest to the point, settled on a character with a box.
std::optional<int> nearestCharacterOn(PdfEngineDocument::State &state, int index, QPointF point)
{
    const PageTextCache &cache = textOn(state, index);
    const PdfRect *nearest = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (const PdfRect &run : cache.text->runs) {
        const double d = squaredDistance(run, point);
        if (!run.isDegenerate() && d < best) {
            best = d;
            nearest = &run;
        }
    }
    if (!nearest) {
        return std::nullopt;
    }
    const double inset = 0.01;
    const QPointF inside(std::clamp(point.x(), nearest->left + inset, std::max(nearest->left + inset, nearest->right - inset)),
                         std::clamp(point.y(), nearest->bottom + inset, std::max(nearest->bottom + inset, nearest->top - inset)));
    if (const auto hit = hitCharacterOn(state, index, inside)) {
        return settleOnBox(state, index, *hit, point);
    }
    return std::nullopt;
}

// The fragments a word or line rule can pick at a point: those near it. The page's runs (known
// from its text) tell which lines pass within kCandidateReach of the point; a line counts when a
// word on it can satisfy the rules (its band within 3 points of the point, with 2 of slack for
// taller glyphs, or its middle within 6). On each, the engine's hit inside the nearest run gives a
// character, and its fragment and the fragments on either side are the candidates (in text
// order, with their bounds: one engine call each the first time).
constexpr double kCandidateReach = 8;

bool lineCanHold(const PdfRect &run, QPointF point)
{
    const double dy = point.y() < run.bottom ? run.bottom - point.y() : (point.y() > run.top ? point.y() - run.top : 0);
    return dy <= 5 || std::abs(point.y() - (run.top + run.bottom) / 2) < 6.5;
}

QList<PdfTextFragment> candidateFragments(PdfEngineDocument::State &state, int index, QPointF point)
{
    struct Row {
        PdfRect run;
        double distance = 0;
    };
    QList<Row> rows;
    for (const PdfRect &run : textOn(state, index).text->runs) {
        const double d = squaredDistance(run, point);
        if (run.isDegenerate() || d > kCandidateReach * kCandidateReach) {
            continue;
        }
        auto row = std::find_if(rows.begin(), rows.end(), [&](const Row &r) {
            return run.bottom < r.run.top && run.top > r.run.bottom;
        });
        if (row == rows.end()) {
            rows.append(Row{run, d});
        } else if (d < row->distance) {
            *row = Row{run, d};
        }
    }
    QList<PdfTextFragment> found;
    for (const Row &row : rows) {
        const PdfRect &r = row.run;
        if (!lineCanHold(r, point)) {
            continue;
        }
        const QPointF inside(std::clamp(point.x(), r.left + 0.01, std::max(r.left + 0.01, r.right - 0.01)),
                             std::clamp(point.y(), r.bottom + 0.01, std::max(r.bottom + 0.01, r.top - 0.01)));
        const auto hit = hitCharacterOn(state, index, inside);
        if (!hit) {
            continue;
        }
        for (const PdfTextFragment &fragment : fragmentsAround(textOn(state, index).text->fullText, *hit)) {
            const bool known = std::any_of(found.begin(), found.end(),
                                           [&](const PdfTextFragment &f) { return f.index == fragment.index; });
            if (!known) {
                found.append(fragment);
            }
        }
    }
    std::sort(found.begin(), found.end(), [](const PdfTextFragment &x, const PdfTextFragment &y) { return x.index < y.index; });
    for (PdfTextFragment &fragment : found) {
        PageTextCache &cache = textOn(state, index);
        if (const auto known = cache.fragmentBounds.constFind(fragment.index); known != cache.fragmentBounds.constEnd()) {
            fragment.bounds = *known;
            continue;
        }
        const PdfRect hull = hullOf(runsOn(state, index, fragment.index, fragment.index + fragment.length));
        fragment.bounds = hull.isDegenerate() ? characterBoxOn(state, index, fragment.index) : hull;
        textOn(state, index).fragmentBounds.insert(fragment.index, fragment.bounds);
    }
    return found;
}

// wordRangeAt among the fragments near the point (the rule looks 3 points around a word and 6
// from its centre, well within their reach).
std::optional<std::pair<int, int>> wordOn(PdfEngineDocument::State &state, int index, QPointF point)
{
    const int count = textOn(state, index).text->characterCount();
    return wordRangeAmong(candidateFragments(state, index, point), count, point);
}

// lineRangeAt: the anchor is the first of the fragments near the point whose bounds
// (widened by 2) hold the point, else the nearest character; the line runs from the anchor to the
// line breaks of the text around it, narrowed by binary search over run rectangles to the
// characters on the anchor's visual line.
std::optional<std::pair<int, int>> lineOn(PdfEngineDocument::State &state, int index, QPointF point)
{
    std::optional<int> anchor;
    for (const PdfTextFragment &fragment : candidateFragments(state, index, point)) {
        if (fragment.bounds.contains(point, 2)) {
            anchor = fragment.index;
            break;
        }
    }
    if (!anchor) {
        anchor = nearestCharacterOn(state, index, point);
    }
    const QString text = textOn(state, index).text->fullText;
    const int count = static_cast<int>(text.size());
    if (!anchor || *anchor < 0 || *anchor >= count) {
        return std::nullopt;
    }
    const int a = *anchor;
    const PdfRect anchorBox = characterBoxOn(state, index, a);
    int first = a;
    while (first > 0 && !isLineBreak(text.at(first - 1))) {
        --first;
    }
    int end = a + 1;
    while (end < count && !isLineBreak(text.at(end))) {
        ++end;
    }
    auto onLine = [&](int from, int to) {
        const QList<PdfRect> runs = runsOn(state, index, from, to);
        return std::all_of(runs.begin(), runs.end(), [&](const PdfRect &r) { return onVisualLineOf(r, anchorBox); });
    };
    if (!onLine(first, end)) {
        int lo = a + 1;
        int hi = end;
        while (lo < hi) {
            const int mid = (lo + hi + 1) / 2;
            if (onLine(a, mid)) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
        const int lineEnd = lo;
        lo = first;
        hi = a;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (onLine(mid, a + 1)) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        first = lo;
        end = lineEnd;
    }
    return std::make_pair(first, std::max(first, std::min(end - 1, count - 1)));
}

} // namespace

template <typename T>
QCoro::Task<T> PdfEngineDocument::askEngine(int index, std::function<T(State &)> job)
{
    if (closed_ || index < 0 || index >= pageCount_) {
        throw PdfEngineError("No such page.");
    }
    const auto state = state_;
    std::function<T()> onEngine = [state, index, job = std::move(job)]() -> T {
        if (state->isClosed() || !state->document) {
            throw PdfEngineError("The document was closed.");
        }
        try {
            return readingBytes(*state, [&] { return job(*state); });
        } catch (const PdfEngineReadError &) {
            // What was learnt of the page's text came partly from missing bytes.
            state->pages.remove(index);
            throw;
        }
    };
    const SharedFuture<T> answer = PdfEngine::instance().impl_->run<T>(std::move(onEngine), PdfJobPriority::interaction);
    co_return co_await answer;
}

QCoro::Task<std::shared_ptr<const PdfPageText>> PdfEngineDocument::pageText(int index)
{
    if (auto cached = texts_.value(index)) {
        co_return cached;
    }
    std::weak_ptr<PdfEngineDocument> weak = weak_from_this();
    std::function<std::shared_ptr<const PdfPageText>(State &)> job = [index](State &state) {
        return textOn(state, index).text;
    };
    std::shared_ptr<const PdfPageText> text = co_await askEngine(index, std::move(job));
    if (auto self = weak.lock()) {
        self->texts_.insert(index, text);
    }
    co_return text;
}

std::shared_ptr<const PdfPageText> PdfEngineDocument::cachedPageText(int index) const
{
    return texts_.value(index);
}

int PdfEngineDocument::engineTextCalls() const
{
    return state_ ? state_->textCalls.load() : 0;
}

int PdfEngineDocument::engineRenders() const
{
    return state_ ? state_->renders.load() : 0;
}

QCoro::Task<QList<PdfRect>> PdfEngineDocument::characterBoxes(int index, int first, int end)
{
    std::function<QList<PdfRect>(State &)> job = [index, first, end](State &state) {
        const int count = textOn(state, index).text->characterCount();
        QList<PdfRect> boxes;
        for (int k = std::max(0, first); k < std::min(end, count); ++k) {
            boxes.append(characterBoxOn(state, index, k));
        }
        return boxes;
    };
    co_return co_await askEngine(index, std::move(job));
}

QCoro::Task<QList<PdfRect>> PdfEngineDocument::rangeRectangles(int index, int first, int end)
{
    std::function<QList<PdfRect>(State &)> job = [index, first, end](State &state) {
        return runsOn(state, index, first, end);
    };
    co_return co_await askEngine(index, std::move(job));
}

QCoro::Task<std::optional<int>> PdfEngineDocument::characterNear(int index, QPointF point)
{
    std::function<std::optional<int>(State &)> job = [index, point](State &state) {
        return nearestCharacterOn(state, index, point);
    };
    co_return co_await askEngine(index, std::move(job));
}

QCoro::Task<std::optional<std::pair<int, int>>> PdfEngineDocument::wordAt(int index, QPointF point)
{
    std::function<std::optional<std::pair<int, int>>(State &)> job = [index, point](State &state) {
        return wordOn(state, index, point);
    };
    co_return co_await askEngine(index, std::move(job));
}

QCoro::Task<std::optional<std::pair<int, int>>> PdfEngineDocument::lineAt(int index, QPointF point)
{
    std::function<std::optional<std::pair<int, int>>(State &)> job = [index, point](State &state) {
        return lineOn(state, index, point);
    };
    co_return co_await askEngine(index, std::move(job));
}

bool PdfEngineDocument::hasFailedReads() const
{
    if (!state_) {
        return false;
    }
    std::lock_guard lock(state_->mutex);
    return !state_->failedBlocks.empty();
}

int PdfEngineDocument::failedReadCount() const
{
    return state_ ? state_->failedReads.load() : 0;
}

QCoro::Task<> PdfEngineDocument::retryFailedReads()
{
    if (closed_ || !state_) {
        co_return;
    }
    const auto state = state_;
    {
        std::lock_guard lock(state->mutex);
        state->failedBlocks.clear();
    }
    // The next job opens the document anew when it was handed missing bytes; this one waits for
    // the jobs before it.
    const SharedFuture<bool> settled = PdfEngine::instance().impl_->run<bool>([state]() -> bool {
        return state->needsReopen && !state->isClosed() && state->document && reopenOnEngine(*state);
    });
    try {
        co_await settled;
    } catch (...) {
    }
}

void PdfEngineDocument::close()
{
    if (closed_) {
        return;
    }
    closed_ = true;
    if (state_) {
        {
            std::lock_guard lock(state_->mutex);
            state_->closed = true;
            state_->wake.notify_all();
        }
        const auto state = state_;
        PdfEngine::instance().impl_->post(
            [state] {
                state->document.reset();
                state->device.reset();
                state->pages.clear();
            },
            PdfJobPriority::page);
    }
    if (onDispose_) {
        auto dispose = std::move(onDispose_);
        onDispose_ = nullptr;
        dispose();
    }
}

} // namespace vardek::pdf
