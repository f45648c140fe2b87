#pragma once

// Room for a reader's blocks, made ahead on a worker thread. Blocks are never evicted, so every
// block lands in memory the process has not used before, and the first write to each of its pages
// costs a page fault (on the virtual machines this runs on, about 0.6 ms per MiB: as much as the
// transfer of the block itself). A room is an empty array whose capacity has been touched page by
// page on a worker, while the main loop waits for the network; the block's bytes are then copied
// into memory that is ready. At most `ahead` rooms are ready or in the making at a time, and they
// are dropped with this object.

#include <QByteArray>

#include <memory>

namespace vardek {

class PdfBlockRoom {
public:
    PdfBlockRoom(qint64 size, int ahead);
    ~PdfBlockRoom();

    PdfBlockRoom(const PdfBlockRoom &) = delete;
    PdfBlockRoom &operator=(const PdfBlockRoom &) = delete;

    qint64 size() const { return size_; }

    // Starts making rooms until `ahead` are ready or in the making.
    void fill();
    // A ready room (empty, with a capacity of at least size() bytes), and the making of the next
    // one; a null array when none is ready yet.
    QByteArray take();
    // Rooms ready to be taken (for tests).
    int readyCount() const;

private:
    struct Shared;
    qint64 size_;
    int ahead_;
    std::shared_ptr<Shared> shared_;
};

} // namespace vardek
