/*
 * Keeps a subclass's drafts in memory and one JSON file in step. A change sets the dirty flag and
 * starts a debounced timer; the flush it triggers waits for the one-time load, then a serial queue
 * has the serialized memory written on a worker thread. flushNow does the same on the calling
 * thread, first waiting for worker operations through their stored futures. Workers get copies of
 * the path, size limit or bytes and do not touch the store's members.
 */
#include "core/storage/draft_file_store.h"

#include "core/async/clock.h"
#include "core/async/debouncer.h"
#include "core/storage/local_file_notices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QObject>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace vardek {

namespace {

// Keeps the file that could not be read beside it, as "<name>.bad" (replacing an older copy), so
// that what it held is not lost when the store writes its memory over it.
void keepAside(const QString &path)
{
    const QString aside = path + QStringLiteral(".bad");
    // QFile::copy does not overwrite, so an older copy has to go first.
    QFile::remove(aside);
    QFile::copy(path, aside);
}

// Runs on a worker thread. A file that is there but does not read is kept aside.
DraftFileStore::LoadedFile readFileAt(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.exists()) {
        // A missing file, as on a first run, is not damage: nothing is kept aside and no notice is
        // given.
        return {};
    }
    const auto damaged = [&path] {
        keepAside(path);
        return DraftFileStore::LoadedFile{std::nullopt, true};
    };
    if (file.size() > maxBytes || !file.open(QIODevice::ReadOnly)) {
        return damaged();
    }
    // Asks for one byte over the limit to catch a file that grew after the size check: with a
    // limit of 100, getting 101 bytes means too large.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes || file.error() != QFileDevice::NoError) {
        return damaged();
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        file.close();
        return damaged();
    }
    // The key order is taken from the raw bytes because QJsonObject does not keep the order of the
    // file.
    return {DraftFileStore::FileContent{document.object(), jsonKeyOrder(bytes).value_or(JsonKeyOrder{})}, false};
}

} // namespace

DraftFileStore::DraftFileStore(Options options)
    : options_(std::move(options)), clock_(options_.clock ? options_.clock : &Clock::system())
{
    // The store is held by a shared_ptr once constructed; the timer finds it through weak_from_this.
    flushTimer_ = std::make_unique<Debouncer>(*clock_, flushDelay, maxFlushWait, [this] {
        // The lock fails once the last shared_ptr is gone, so a late timer starts no flush on a
        // store that is being destroyed.
        if (const auto self = weak_from_this().lock()) {
            self->flush();
        }
    });
    if (options_.flushOnQuit && QCoreApplication::instance()) {
        // The connection's context object: destroying it with the store disconnects the lambda,
        // which holds a bare this.
        quitContext_ = std::make_unique<QObject>();
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, quitContext_.get(),
                         [this] { flushNow(); });
    }
}

DraftFileStore::~DraftFileStore()
{
    // Waiting changes are not written here, because the subclass and its serialize are already
    // gone. To keep them, call dispose or flushNow before the last shared_ptr goes.
    cancelTimer();
}

std::optional<QString> DraftFileStore::filePath() const
{
    QString directory;
    try {
        directory = options_.directory ? options_.directory() : QString();
    } catch (...) {
        return std::nullopt;
    }
    if (directory.isEmpty()) {
        return std::nullopt;
    }
    return QDir(directory).filePath(options_.fileName);
}

QCoro::Task<> DraftFileStore::ensureLoaded()
{
    const auto self = shared_from_this();
    if (self->loaded_) {
        co_return;
    }
    // Callers that arrive during the load find load_ set and wait on the same one.
    if (!self->load_) {
        self->load_ = share(load(self));
    }
    const SharedFuture<void> loading = *self->load_;
    co_await loading;
}

QCoro::Task<> DraftFileStore::load(std::shared_ptr<DraftFileStore> self)
{
    const std::optional<QString> path = self->filePath();
    if (!path) {
        self->applyLoaded({});
        co_return;
    }
    auto read = [path = *path, maxBytes = self->options_.maxFileBytes] { return readFileAt(path, maxBytes); };
    self->reading_ = QtConcurrent::run(read);
    // Tells flushNow that reading_ holds a real operation to wait on; without it flushNow reads
    // the file itself.
    self->readStarted_ = true;
    const QFuture<LoadedFile> reading = self->reading_;
    const LoadedFile loaded = co_await reading;
    // flushNow may have taken the result meanwhile.
    self->applyLoaded(loaded);
}

void DraftFileStore::applyLoaded(const LoadedFile &loaded)
{
    // load and flushNow can both arrive with a result, and only the first counts. A second merge,
    // with touched_ already cleared, could bring back drafts removed since.
    if (loaded_) {
        return;
    }
    loaded_ = true;
    if (loaded.content) {
        mergeLoaded(*loaded.content);
    }
    if (loaded.damaged) {
        LocalFileNotices::instance().report(LocalFileProblem::unreadable, options_.fileName);
    }
    // Cleared only after mergeLoaded, which relies on isTouched. No later merge needs the keys.
    touched_.clear();
}

void DraftFileStore::noteTouched(const QString &key)
{
    // Removing key "a" before the load ends must be noted, or the merge would restore it from the
    // file. After the load nothing is merged any more.
    if (!loaded_) {
        touched_.insert(key);
    }
}

void DraftFileStore::scheduleFlush()
{
    dirty_ = true;
    flushTimer_->trigger();
}

void DraftFileStore::cancelTimer()
{
    flushTimer_->cancel();
}

QCoro::Task<> DraftFileStore::flush()
{
    const auto self = shared_from_this();
    self->cancelTimer();
    // A count, not a flag, since several flushes may wait at once. Both the normal and the
    // throwing exit lower it.
    ++self->flushing_;
    try {
        co_await self->ensureLoaded();
        auto write = [self] { return writeIfDirty(self); };
        co_await self->writeQueue_.run(write);
    } catch (...) {
        --self->flushing_;
        throw;
    }
    --self->flushing_;
}

QCoro::Task<> DraftFileStore::writeIfDirty(std::shared_ptr<DraftFileStore> self)
{
    // An earlier flush in the queue may have written everything: two flushes after one change give
    // one write.
    if (!self->dirty_) {
        co_return;
    }
    // Cleared before serialize takes its snapshot, with no wait in between, so a change made
    // during the write sets it again and is not lost.
    self->dirty_ = false;
    const std::optional<QString> path = self->filePath();
    if (!path) {
        co_return;
    }
    auto write = [path = *path, bytes = self->serialize()] { return writeFile(path, bytes); };
    self->writing_ = QtConcurrent::run(write);
    self->writeStarted_ = true;
    const QFuture<WriteResult> writing = self->writing_;
    const WriteResult result = co_await writing;
    if (result == WriteResult::failed) {
        // No timer is started here, so the retry comes with the next flush.
        self->dirty_ = true;
        LocalFileNotices::instance().report(LocalFileProblem::unwritable, self->options_.fileName);
    } else if (result == WriteResult::written) {
        ++self->writes_;
    }
}

DraftFileStore::WriteResult DraftFileStore::writeFile(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return WriteResult::failed;
    }
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failure partway
    // leaves the old drafts in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return WriteResult::failed;
    }
    return WriteResult::written;
}

void DraftFileStore::flushNow()
{
    cancelTimer();
    // Waits first, so that a worker cannot commit older bytes over the ones written below.
    if (writeStarted_) {
        writing_.waitForFinished();
    }
    if (!loaded_) {
        if (readStarted_) {
            reading_.waitForFinished();
            // Takes the worker's result directly, without waiting for the load coroutine to
            // resume. When that does resume, its own applyLoaded returns at once.
            applyLoaded(reading_.result());
        } else {
            const std::optional<QString> path = filePath();
            applyLoaded(path ? readFileAt(*path, options_.maxFileBytes) : LoadedFile{});
        }
    }
    if (!dirty_) {
        return;
    }
    dirty_ = false;
    const std::optional<QString> path = filePath();
    if (!path) {
        return;
    }
    if (writeFile(*path, serialize()) == WriteResult::failed) {
        dirty_ = true;
        LocalFileNotices::instance().report(LocalFileProblem::unwritable, options_.fileName);
    } else {
        ++writes_;
    }
}

void DraftFileStore::dispose()
{
    cancelTimer();
    flushNow();
}

} // namespace vardek
