#pragma once

// The machinery of a local draft file ("quiz-drafts.json", "assignment-text-drafts.json"): the
// store's memory is the truth while the program runs, and one JSON object file in the
// application-support directory is its copy for the next run.
//
// - The file is loaded once, lazily, by the first ensureLoaded(); later calls wait on the same
//   load. What memory already holds wins over the file: entries a store changed (or removed)
//   before the load finished are not taken from the file (see noteTouched).
// - A change marks the store dirty and schedules a flush 200 ms after the last change, and at the
//   latest 1 s after the first change still unwritten, so that steady typing is written at least
//   once a second (scheduleFlush, a Debouncer on the store's Clock).
// - A flush waits for the load first (so that entries of other keys in the file are not dropped),
//   then writes the whole memory as it stands when the write begins; flushes run one at a time,
//   never overlapping. A failed write leaves the store dirty for the next flush.
// - flushNow writes synchronously (the application's aboutToQuit, the store's end): it waits for
//   a file operation under way and for the load, then writes when dirty.
// - Reading and writing run on a worker thread; a file larger than maxFileBytes, unreadable, not
//   JSON or not an object reads as no drafts and is kept beside it as "<name>.bad" (the next
//   write replaces the file). Such a file and a failed write are told to the user, once per run
//   and kind (core/storage/local_file_notices.h).
//
// Subclasses give the file name, merge what the file holds and write their memory. Stores are
// held by shared_ptr (the asynchronous work keeps them alive while it runs).

#include "core/async/serial_queue.h"
#include "core/async/shared_future.h"
#include "core/storage/json_key_order.h"

#include <QByteArray>
#include <QFuture>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QObject;

namespace vardek {

class Clock;
class Debouncer;

class DraftFileStore : public std::enable_shared_from_this<DraftFileStore> {
public:
    // Gives the directory of the file at each use; an empty text (or a throw) means there is none,
    // and the store works in memory only.
    using DirectoryFinder = std::function<QString()>;

    static constexpr std::chrono::milliseconds flushDelay{200};
    // The longest a change waits for its write while changes keep coming.
    static constexpr std::chrono::milliseconds maxFlushWait{1000};
    // Larger files are not read (they cannot be a store's drafts).
    static constexpr qint64 defaultMaxFileBytes = 16 * 1024 * 1024;

    struct Options {
        QString fileName;
        DirectoryFinder directory;
        Clock *clock = nullptr; // the system clock when null
        qint64 maxFileBytes = defaultMaxFileBytes;
        // Flush synchronously when the application is about to quit.
        bool flushOnQuit = true;
    };

    struct FileContent {
        QJsonObject object;
        JsonKeyOrder order;
    };
    // What a read of the file gave: its content, or none; damaged when a file was there that did
    // not read (it was kept aside).
    struct LoadedFile {
        std::optional<FileContent> content;
        bool damaged = false;
    };

    explicit DraftFileStore(Options options);
    virtual ~DraftFileStore();
    DraftFileStore(const DraftFileStore &) = delete;
    DraftFileStore &operator=(const DraftFileStore &) = delete;

    // Completes when the file has been loaded (starting the load on the first call).
    QCoro::Task<> ensureLoaded();
    bool isLoaded() const { return loaded_; }
    // Writes what is waiting; completes when the write has ended or failed.
    QCoro::Task<> flush();
    // Writes what is waiting now, on this thread.
    void flushNow();
    // Cancels the pending timer and flushes synchronously (the store's end).
    void dispose();

    bool isDirty() const { return dirty_; }
    // A flush is under way (waiting for the load, its turn or its write).
    bool isFlushing() const { return flushing_ > 0; }
    // Writes that reached the file so far.
    int writeCount() const { return writes_; }
    // The file's path, or none without a directory.
    std::optional<QString> filePath() const;

protected:
    // Adds what the file holds to memory, skipping keys memory owns (isTouched).
    virtual void mergeLoaded(const FileContent &content) = 0;
    // The whole memory as the file's text.
    virtual QByteArray serialize() const = 0;

    // Marks the store dirty and (re)starts the 200 ms flush timer (1 s at most since the first
    // unwritten change).
    void scheduleFlush();
    void markDirty() { dirty_ = true; }
    // Records that memory owns the key (changed or removed before the load ended).
    void noteTouched(const QString &key);
    bool isTouched(const QString &key) const { return touched_.contains(key); }

private:
    enum class WriteResult { written, noFile, failed };

    static QCoro::Task<> load(std::shared_ptr<DraftFileStore> self);
    static QCoro::Task<> writeIfDirty(std::shared_ptr<DraftFileStore> self);
    static WriteResult writeFile(const QString &path, const QByteArray &bytes);
    void applyLoaded(const LoadedFile &loaded);
    void cancelTimer();

    Options options_;
    Clock *clock_;
    bool dirty_ = false;
    bool loaded_ = false;
    int writes_ = 0;
    int flushing_ = 0;
    QSet<QString> touched_;
    std::optional<SharedFuture<void>> load_;
    // The worker's operation under way, for flushNow to wait on.
    QFuture<LoadedFile> reading_;
    QFuture<WriteResult> writing_;
    bool readStarted_ = false;
    bool writeStarted_ = false;
    SerialQueue writeQueue_;
    std::unique_ptr<Debouncer> flushTimer_;
    std::unique_ptr<QObject> quitContext_;
};

} // namespace vardek
