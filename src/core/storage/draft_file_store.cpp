#include "core/storage/draft_file_store.h"

#include "core/async/clock.h"
#include "core/async/debouncer.h"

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

// Runs on a worker thread.
std::optional<DraftFileStore::FileContent> readFileAt(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.exists() || file.size() > maxBytes || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes || file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return DraftFileStore::FileContent{document.object(), jsonKeyOrder(bytes).value_or(JsonKeyOrder{})};
}

} // namespace

DraftFileStore::DraftFileStore(Options options)
    : options_(std::move(options)), clock_(options_.clock ? options_.clock : &Clock::system())
{
    // The store is held by a shared_ptr once constructed; the timer finds it through weak_from_this.
    flushTimer_ = std::make_unique<Debouncer>(*clock_, flushDelay, maxFlushWait, [this] {
        if (const auto self = weak_from_this().lock()) {
            self->flush();
        }
    });
    if (options_.flushOnQuit && QCoreApplication::instance()) {
        quitContext_ = std::make_unique<QObject>();
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, quitContext_.get(),
                         [this] { flushNow(); });
    }
}

DraftFileStore::~DraftFileStore()
{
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
        self->applyLoaded(std::nullopt);
        co_return;
    }
    auto read = [path = *path, maxBytes = self->options_.maxFileBytes] { return readFileAt(path, maxBytes); };
    self->reading_ = QtConcurrent::run(read);
    self->readStarted_ = true;
    const QFuture<std::optional<FileContent>> reading = self->reading_;
    const std::optional<FileContent> content = co_await reading;
    // flushNow may have taken the result meanwhile.
    self->applyLoaded(content);
}

void DraftFileStore::applyLoaded(const std::optional<FileContent> &content)
{
    if (loaded_) {
        return;
    }
    loaded_ = true;
    if (content) {
        mergeLoaded(*content);
    }
    touched_.clear();
}

void DraftFileStore::noteTouched(const QString &key)
{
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
    if (!self->dirty_) {
        co_return;
    }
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
        self->dirty_ = true;
    } else if (result == WriteResult::written) {
        ++self->writes_;
    }
}

DraftFileStore::WriteResult DraftFileStore::writeFile(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return WriteResult::failed;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return WriteResult::failed;
    }
    return WriteResult::written;
}

void DraftFileStore::flushNow()
{
    cancelTimer();
    if (writeStarted_) {
        writing_.waitForFinished();
    }
    if (!loaded_) {
        if (readStarted_) {
            reading_.waitForFinished();
            applyLoaded(reading_.result());
        } else {
            const std::optional<QString> path = filePath();
            applyLoaded(path ? readFileAt(*path, options_.maxFileBytes) : std::nullopt);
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
