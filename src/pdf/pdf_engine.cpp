#include "pdf/pdf_engine.h"

#include "core/async/shared_future.h"
#include "core/pdf/pdf_byte_range.h"

#include <QCoreApplication>
#include <QHash>
#include <QIODevice>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPdfSelection>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

namespace vardek::pdf {

namespace {

// Characters whose boxes are asked per slice of a page-text job.
constexpr int kTextSlice = 48;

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
struct PdfEngineDocument::State {
    std::mutex mutex;
    std::condition_variable wake;
    bool closed = false;
    std::shared_ptr<PdfRangeBlockCache> cache;

    // Engine thread.
    std::unique_ptr<QIODevice> device;
    std::unique_ptr<QPdfDocument> document;
    struct TextBuild {
        QString text;
        QList<PdfRect> rects;
        QSizeF pageSize;
    };
    QHash<int, TextBuild> textBuilds;
    QHash<int, std::shared_ptr<const PdfStructuredText>> texts;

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
    slot->blocks = std::move(blocks);
    slot->result = result;
    slot->done = true;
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
        {
            std::lock_guard lock(state_->mutex);
            closed = state_->closed;
        }
        if (!closed) {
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
        // Zeros instead make the page unreadable (an error), so the engine moves on; the block
        // cache itself still reports the failure (−1) to its callers.
        std::memset(data, 0, static_cast<size_t>(count));
        return count;
    }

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

} // namespace

struct PdfEngine::Impl {
    QThread thread;
    QObject *worker = nullptr;
    mutable std::mutex mutex;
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

    void post(std::function<void()> job, bool background)
    {
        {
            std::lock_guard lock(mutex);
            (background ? low : high).push_back(std::move(job));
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
            if (!high.empty()) {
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
    SharedFuture<T> run(std::function<T()> fn, bool background = false)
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
            background);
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
};

QSizeF pageSizeOn(QPdfDocument &document, int index)
{
    return document.pagePointSize(index);
}

} // namespace

QCoro::Task<std::shared_ptr<PdfEngineDocument>> PdfEngine::open(std::shared_ptr<PdfRangeBlockCache> cache,
                                                                QString documentId, std::function<void()> onDispose)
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

    const SharedFuture<OpenResult> opened = impl_->run<OpenResult>([state, length]() -> OpenResult {
        if (state->isClosed()) {
            throw PdfEngineError("The document was closed.");
        }
        state->device = std::make_unique<RangeReaderDevice>(state, length);
        state->device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        state->document = std::make_unique<QPdfDocument>();
        state->document->load(state->device.get());
        if (state->document->status() != QPdfDocument::Status::Ready || state->document->pageCount() <= 0) {
            throw PdfEngineError("The engine could not open the document.");
        }
        return OpenResult{state->document->pageCount(), pageSizeOn(*state->document, 0)};
    });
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
        return pageSizeOn(*state->document, index);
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
    const SharedFuture<QImage> rendered = PdfEngine::instance().impl_->run<QImage>([state, index, pixelSize]() -> QImage {
        if (state->isClosed() || !state->document) {
            throw PdfEngineError("The document was closed.");
        }
        const QImage page = state->document->render(index, pixelSize, QPdfDocumentRenderOptions());
        QImage paper(pixelSize, QImage::Format_RGB32);
        paper.fill(Qt::white);
        QPainter painter(&paper);
        painter.drawImage(0, 0, page);
        return paper;
    });
    co_return co_await rendered;
}

namespace {

// One slice of a page-text job; re-queues itself until every character has its box.
void textSlice(PdfEngine::Impl *impl, std::shared_ptr<PdfEngineDocument::State> state, int index,
               SharedPromise<std::shared_ptr<const PdfStructuredText>> promise)
{
    auto fail = [&](const char *message) {
        onMainThread([promise, message]() mutable {
            promise.trySetException(std::make_exception_ptr(PdfEngineError(message)));
        });
    };
    if (state->isClosed() || !state->document) {
        fail("The document was closed.");
        return;
    }
    if (auto done = state->texts.value(index)) {
        onMainThread([promise, done]() mutable { promise.trySetValue(done); });
        return;
    }
    QPdfDocument &document = *state->document;
    if (!state->textBuilds.contains(index)) {
        PdfEngineDocument::State::TextBuild build;
        build.text = document.getAllText(index).text();
        build.pageSize = document.pagePointSize(index);
        state->textBuilds.insert(index, build);
    }
    PdfEngineDocument::State::TextBuild &build = state->textBuilds[index];
    const PdfPageFrame frame{build.pageSize, 0};
    const int count = static_cast<int>(build.text.size());
    const int end = std::min(count, static_cast<int>(build.rects.size()) + kTextSlice);
    for (int k = static_cast<int>(build.rects.size()); k < end; ++k) {
        const QPdfSelection one = document.getSelectionAtIndex(index, k, 1);
        build.rects.append(fromEngineRect(one.boundingRectangle(), frame));
    }
    if (build.rects.size() < count) {
        impl->post([impl, state, index, promise] { textSlice(impl, state, index, promise); }, true);
        return;
    }
    auto text = std::make_shared<PdfStructuredText>();
    text->fullText = build.text;
    text->charRects = build.rects;
    text->fragments = fragmentsFromCharacters(text->fullText, text->charRects);
    std::shared_ptr<const PdfStructuredText> finished = text;
    state->texts.insert(index, finished);
    state->textBuilds.remove(index);
    onMainThread([promise, finished]() mutable { promise.trySetValue(finished); });
}

} // namespace

QCoro::Task<std::shared_ptr<const PdfStructuredText>> PdfEngineDocument::structuredText(int index)
{
    if (auto cached = texts_.value(index)) {
        co_return cached;
    }
    if (closed_ || index < 0 || index >= pageCount_) {
        throw PdfEngineError("No such page.");
    }
    std::weak_ptr<PdfEngineDocument> weak = weak_from_this();
    SharedPromise<std::shared_ptr<const PdfStructuredText>> promise;
    PdfEngine::Impl *impl = PdfEngine::instance().impl_.get();
    const auto state = state_;
    impl->post([impl, state, index, promise] { textSlice(impl, state, index, promise); }, true);
    const auto future = promise.future();
    std::shared_ptr<const PdfStructuredText> text = co_await future;
    if (auto self = weak.lock()) {
        self->texts_.insert(index, text);
    }
    co_return text;
}

std::shared_ptr<const PdfStructuredText> PdfEngineDocument::cachedStructuredText(int index) const
{
    return texts_.value(index);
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
                state->texts.clear();
                state->textBuilds.clear();
            },
            false);
    }
    if (onDispose_) {
        auto dispose = std::move(onDispose_);
        onDispose_ = nullptr;
        dispose();
    }
}

} // namespace vardek::pdf
