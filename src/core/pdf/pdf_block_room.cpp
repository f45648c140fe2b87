/*
 * Keeps a small stock of pre-touched buffers: fill starts pool jobs for the shortfall, the jobs
 * add their buffers to the stock, and take removes one and refills. The jobs share ownership of
 * the state, so they may finish after the room is destroyed.
 */
#include "core/pdf/pdf_block_room.h"

#include <QThreadPool>

#include <deque>
#include <mutex>

namespace vardek {

struct PdfBlockRoom::Shared {
    std::mutex mutex;
    std::deque<QByteArray> ready;
    int making = 0;
    bool dropped = false;
};

PdfBlockRoom::PdfBlockRoom(qint64 size, int ahead) : size_(size), ahead_(ahead), shared_(std::make_shared<Shared>()) {}

PdfBlockRoom::~PdfBlockRoom()
{
    // Does not wait for running jobs; they see dropped and discard their buffers.
    std::lock_guard lock(shared_->mutex);
    shared_->dropped = true;
    shared_->ready.clear();
}

void PdfBlockRoom::fill()
{
    int wanted = 0;
    {
        std::lock_guard lock(shared_->mutex);
        // With two ahead, one ready and none in the making, one is wanted. It is counted as making
        // under the same lock, so an overlapping fill does not start it again.
        wanted = ahead_ - static_cast<int>(shared_->ready.size()) - shared_->making;
        shared_->making += std::max(wanted, 0);
    }
    for (int i = 0; i < wanted; ++i) {
        QThreadPool::globalInstance()->start([shared = shared_, size = size_] {
            QByteArray room(size, Qt::Uninitialized);
            char *bytes = room.data();
            // One write per page is what makes the page; the bytes themselves are overwritten.
            for (qint64 at = 0; at < size; at += 4096) {
                bytes[at] = 0;
            }
            // Empty again, with the touched memory as its capacity.
            room.resize(0);
            std::lock_guard lock(shared->mutex);
            --shared->making;
            if (!shared->dropped) {
                shared->ready.push_back(std::move(room));
            }
        });
    }
}

int PdfBlockRoom::readyCount() const
{
    std::lock_guard lock(shared_->mutex);
    return static_cast<int>(shared_->ready.size());
}

QByteArray PdfBlockRoom::take()
{
    QByteArray room;
    {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->ready.empty()) {
            room = std::move(shared_->ready.front());
            shared_->ready.pop_front();
        }
    }
    // Called after the lock is released, because fill locks the same non-recursive mutex.
    fill();
    return room;
}

} // namespace vardek
