/*
 * Lets a blocking reader on another thread consume a file that coroutines on the opening thread
 * fetch in ranges. The two sides meet in a shared core under one mutex: a read looks for its
 * block, queues a request when it is missing and waits on the condition variable, while the load
 * stores the answer and wakes all waiters. The core is held by shared pointer, so a load still
 * running can finish after the stream itself is gone. Cancelling or failing is final and ends each
 * wait with an error.
 */
#include "features/murvex/application/chat_storage_stream.h"

#include "core/network/api_exception.h"
#include "features/murvex/domain/chat_media_rules.h"

#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace vardek::murvex {

namespace {

// What one answer gave.
struct BlockOutcome {
    enum class Kind { block, whole, end, failed } kind = Kind::failed;
    QByteArray bytes;
    std::optional<qint64> total;
};

// The answer to "bytes=first-last": exactly that range (or its start, at the end of the file),
// the whole file, or the end of the file; anything else fails.
BlockOutcome readAnswer(const MurvexClient::StoredRange &answer, qint64 first, qint64 last)
{
    BlockOutcome outcome;
    if (answer.status == 200) {
        outcome.kind = BlockOutcome::Kind::whole;
        outcome.bytes = answer.bytes;
        outcome.total = answer.bytes.size();
        return outcome;
    }
    if (answer.status != 206) {
        return outcome;
    }
    const std::optional<ChatByteRange> range = parseChatContentRange(answer.contentRange);
    // The service may answer with less than was asked: for 0-99 of a 50-byte file, a range of 0-49
    // with 50 bytes passes. A different start, an end past the request or a byte count that does
    // not fit the header is refused, since the bytes would land at the wrong offsets.
    if (!range || range->first != first || range->last > last || answer.bytes.size() != range->last - range->first + 1) {
        return outcome;
    }
    outcome.kind = BlockOutcome::Kind::block;
    outcome.bytes = answer.bytes;
    outcome.total = range->total;
    return outcome;
}

} // namespace

// State shared by the reading threads and the loading coroutine. The lock guards what changes
// after opening; loaderThread and the options are set before the stream is handed out.
struct ChatStorageStream::Core {
    mutable std::mutex lock;
    std::condition_variable arrived;
    FetchRange fetch;
    Options options;
    // The object on the opening thread whose event loop runs the requests; it goes after the
    // stream (no read comes after that).
    QObject *loader = nullptr;
    QThread *loaderThread = nullptr;

    // -1 until an answer states the total or brings the whole file.
    qint64 size = -1;
    // Once set, reads are served from here alone and no more blocks are requested.
    std::optional<QByteArray> whole;
    std::map<qint64, QByteArray> blocks;
    // Blocks asked for and not yet answered, so repeated reads of one block send a single request.
    std::set<qint64> inFlight;
    // The first block index past the end (a range the service refused as past it).
    std::optional<qint64> endBlock;
    // A block index, not a byte offset; keep() measures distance from it when it evicts.
    qint64 lastRead = 0;
    bool failed = false;
    bool cancelled = false;
    int requests = 0;

    QPointer<QObject> failureContext;
    std::function<void()> failureHandler;

    qint64 firstOf(qint64 index) const { return index * options.blockSize; }
    qint64 lastOf(qint64 index) const { return firstOf(index) + options.blockSize - 1; }

    bool exists(qint64 index) const
    {
        if (endBlock && index >= *endBlock) {
            return false;
        }
        // While the size is unknown a block counts as existing until an answer sets the size or
        // endBlock.
        return size < 0 || firstOf(index) < size;
    }

    // Under the lock: asks for the block unless it is held or on its way.
    void request(const std::shared_ptr<Core> &self, qint64 index)
    {
        if (failed || cancelled || whole || !exists(index) || blocks.count(index) || inFlight.count(index) || !loader) {
            return;
        }
        inFlight.insert(index);
        ++requests;
        // Queued, so the fetch starts in the loader's thread and not in the reader's, and only
        // after the lock held here can be released.
        QMetaObject::invokeMethod(loader, [self, index] { (void)load(self, index); }, Qt::QueuedConnection);
    }

    // Under the lock: the block just arrived stays, the farthest from the reader go.
    void keep(qint64 index, QByteArray bytes)
    {
        blocks[index] = std::move(bytes);
        // With 8 kept, the reader at block 10 and blocks 4 to 11 held, the arrival of block 12
        // drops block 4, the farthest away. The floor of 2 leaves room for the current block and
        // the next.
        while (int(blocks.size()) > std::max(2, options.keptBlocks)) {
            auto farthest = blocks.end();
            qint64 distance = -1;
            for (auto it = blocks.begin(); it != blocks.end(); ++it) {
                if (it->first == lastRead || it->first == lastRead + 1 || it->first == index) {
                    continue;
                }
                const qint64 d = std::abs(it->first - lastRead);
                if (d > distance) {
                    distance = d;
                    farthest = it;
                }
            }
            // Only protected blocks are left. With a limit of 2, the reader's block, the one after
            // it and the new arrival may all stay, which makes 3.
            if (farthest == blocks.end()) {
                break;
            }
            blocks.erase(farthest);
        }
    }

    // Under the lock: takes what an answer gave; false when the stream failed with it.
    bool apply(qint64 index, const BlockOutcome &outcome)
    {
        switch (outcome.kind) {
        case BlockOutcome::Kind::whole:
            whole = outcome.bytes;
            size = outcome.bytes.size();
            blocks.clear();
            return true;
        case BlockOutcome::Kind::block:
            if (outcome.total) {
                size = *outcome.total;
            } else if (outcome.bytes.size() < options.blockSize) {
                // A short block without a total ends the file.
                endBlock = endBlock ? std::min(*endBlock, index + 1) : index + 1;
            }
            keep(index, outcome.bytes);
            return true;
        case BlockOutcome::Kind::end:
            // The refused block itself does not exist, so the end is index here and index + 1
            // after a short block. Taking the minimum keeps the earliest end found when answers
            // arrive out of order.
            endBlock = endBlock ? std::min(*endBlock, index) : index;
            return true;
        case BlockOutcome::Kind::failed:
            break;
        }
        failed = true;
        return false;
    }

    // Runs one request from start to finish. The lock is held before and after the fetch but never
    // across the co_await, so readers and cancel() are not blocked by the network.
    static QCoro::Task<> load(std::shared_ptr<Core> self, qint64 index)
    {
        FetchRange fetch;
        qint64 first = 0;
        qint64 last = 0;
        {
            std::lock_guard guard(self->lock);
            // The stream may have been cancelled or have failed while this call sat in the event
            // queue.
            if (self->cancelled || self->failed) {
                self->inFlight.erase(index);
                self->arrived.notify_all();
                co_return;
            }
            fetch = self->fetch;
            first = self->firstOf(index);
            last = self->lastOf(index);
        }
        BlockOutcome outcome;
        try {
            const MurvexClient::StoredRange answer = co_await fetch(first, last);
            outcome = readAnswer(answer, first, last);
        } catch (const ApiException &error) {
            // A 416 says the range starts past the end, which is a normal way to find the end of a
            // file of unknown size. Other exceptions leave the outcome at its default, failed.
            if (error.statusCode() == 416) {
                outcome.kind = BlockOutcome::Kind::end;
            }
        } catch (...) {
        }
        QPointer<QObject> context;
        std::function<void()> handler;
        {
            std::lock_guard guard(self->lock);
            // Cleared whatever the outcome, so a block that is evicted later can be requested
            // again.
            self->inFlight.erase(index);
            if (!self->cancelled && !self->failed && !self->apply(index, outcome)) {
                // Moving the handler out under the lock makes it fire at most once; it is posted
                // after the lock is released.
                context = std::exchange(self->failureContext, nullptr);
                handler = std::exchange(self->failureHandler, nullptr);
            }
            self->arrived.notify_all();
        }
        if (context && handler) {
            QMetaObject::invokeMethod(context.data(), std::move(handler), Qt::QueuedConnection);
        }
    }
};

ChatStorageStream::ChatStorageStream(std::shared_ptr<Core> core) : core_(std::move(core)) {}

ChatStorageStream::~ChatStorageStream()
{
    // cancel() takes the same non-recursive mutex, so it has to finish before the guard below is
    // created.
    cancel();
    std::lock_guard guard(core_->lock);
    if (core_->loader) {
        // deleteLater() leaves the deletion to the loader's own thread, whichever thread destroys
        // the stream.
        std::exchange(core_->loader, nullptr)->deleteLater();
    }
}

QCoro::Task<std::shared_ptr<ChatStorageStream>> ChatStorageStream::open(FetchRange fetch, Options options)
{
    auto core = std::make_shared<Core>();
    // read() divides by the block size, so it must not be 0.
    options.blockSize = std::max<qint64>(1, options.blockSize);
    core->fetch = fetch;
    core->options = options;
    const qint64 last = options.blockSize - 1;
    BlockOutcome outcome;
    try {
        const MurvexClient::StoredRange answer = co_await fetch(0, last);
        outcome = readAnswer(answer, 0, last);
    } catch (...) {
        co_return std::shared_ptr<ChatStorageStream>();
    }
    if (outcome.kind != BlockOutcome::Kind::block && outcome.kind != BlockOutcome::Kind::whole) {
        co_return std::shared_ptr<ChatStorageStream>();
    }
    core->requests = 1;
    // No lock is needed yet, as no other thread has the core.
    core->apply(0, outcome);
    core->loader = new QObject;
    core->loaderThread = QThread::currentThread();
    co_return std::make_shared<ChatStorageStream>(core);
}

qint64 ChatStorageStream::size()
{
    std::lock_guard guard(core_->lock);
    return core_->size;
}

qint64 ChatStorageStream::read(qint64 offset, char *buffer, qint64 max)
{
    if (offset < 0 || max < 0) {
        return -1;
    }
    std::unique_lock guard(core_->lock);
    Core &core = *core_;
    // The requests run on the opening thread: waiting there would wait for ever.
    if (QThread::currentThread() == core.loaderThread) {
        return -1;
    }
    // A wake-up may be for another block, a cancel, a failure or a newly found end, so each pass
    // checks everything again from the top.
    for (;;) {
        if (core.cancelled || core.failed) {
            return -1;
        }
        if (core.whole) {
            const qint64 count = std::clamp<qint64>(core.whole->size() - offset, 0, max);
            if (count > 0) {
                std::memcpy(buffer, core.whole->constData() + offset, size_t(count));
            }
            return count;
        }
        if (max == 0 || (core.size >= 0 && offset >= core.size)) {
            return 0;
        }
        // With 524288-byte blocks, offset 1000000 falls in block 1 at 475712 within it. A read
        // never crosses a block, so asking for 100000 bytes there returns the 48576 left and the
        // caller reads on from there.
        const qint64 index = offset / core.options.blockSize;
        if (!core.exists(index)) {
            return 0;
        }
        // Set before any request, so that a block arriving meanwhile cannot push out the one being
        // waited for.
        core.lastRead = index;
        if (const auto found = core.blocks.find(index); found != core.blocks.end()) {
            const QByteArray &block = found->second;
            const qint64 within = offset - core.firstOf(index);
            const qint64 count = std::clamp<qint64>(block.size() - within, 0, max);
            if (count > 0) {
                std::memcpy(buffer, block.constData() + within, size_t(count));
            }
            core.request(core_, index + 1);
            return count;
        }
        core.request(core_, index);
        core.request(core_, index + 1);
        // Waiting releases the lock, which load() needs to deliver the block.
        core.arrived.wait(guard);
    }
}

void ChatStorageStream::cancel()
{
    std::lock_guard guard(core_->lock);
    core_->cancelled = true;
    core_->arrived.notify_all();
}

void ChatStorageStream::setFailureHandler(QObject *context, std::function<void()> handler)
{
    std::lock_guard guard(core_->lock);
    // Context and handler are stored together or not at all, so passing null for either one clears
    // both.
    core_->failureContext = handler ? context : nullptr;
    core_->failureHandler = context ? std::move(handler) : nullptr;
}

bool ChatStorageStream::failed() const
{
    std::lock_guard guard(core_->lock);
    return core_->failed;
}

int ChatStorageStream::requestCount() const
{
    std::lock_guard guard(core_->lock);
    return core_->requests;
}

} // namespace vardek::murvex
