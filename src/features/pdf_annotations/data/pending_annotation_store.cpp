/*
 * Keeps unsent annotation records in a map in memory and mirrors that map to one JSON file. Every
 * read, save and count first awaits ensureLoaded, which starts a single load and shares its
 * future. A save then changes the map and awaits a write, which writeToWaitFor either joins or
 * queues. Reading and writing the file happen on worker threads, which get copies of the path and
 * bytes and never the map. Failures of the file are reported as notices and do not fail the
 * operation.
 */
#include "features/pdf_annotations/data/pending_annotation_store.h"

#include "core/async/serial_queue.h"
#include "core/async/shared_future.h"
#include "core/network/json_write.h"
#include "core/storage/local_file_notices.h"
#include "features/pdf_annotations/domain/annotation_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <map>
#include <optional>

#include <qcoro/qcorofuture.h>

namespace vardek::pdf_annotations {

// Held by shared_ptr and passed by value to each coroutine, so a load or write still under way
// keeps this state alive after the store itself is destroyed.
struct PendingAnnotationStore::Private {
    std::function<QString()> directory;
    // Unset means the directory was not asked for yet; an empty string means it was asked for and
    // there is none, so it is not asked again.
    mutable std::optional<QString> path;
    std::map<QString, QList<QJsonObject>> entries;
    // Set by the first operation and never cleared, which is what limits the file to one read.
    std::optional<SharedFuture<void>> load;
    SerialQueue writes;
    // A write queued and not yet begun: later saves share it.
    std::optional<SharedFuture<void>> waitingWrite;

    const QString &filePath() const
    {
        if (!path) {
            // An empty directory must not reach QDir: the file name alone would then be a path
            // relative to the working directory.
            const QString dir = directory ? directory() : QString();
            path = dir.isEmpty() ? QString() : QDir(dir).filePath(QString::fromLatin1(kFileName));
        }
        return *path;
    }
};

namespace {

using Private = PendingAnnotationStore::Private;

struct LoadedFile {
    std::map<QString, QList<QJsonObject>> entries;
    // The file is there but does not read; a copy of it was kept beside it.
    bool damaged = false;
};

// Runs on a worker thread. A file that is there but cannot be read, or whose text is not the
// file's form (torn by a crash), is copied beside it as "<name>.bad" before anything is written
// over it.
LoadedFile readFileAt(const QString &path)
{
    QFile file(path);
    // A missing file is not damage: it gives an empty result with no copy and no notice.
    if (!file.exists()) {
        return {};
    }
    std::optional<QByteArray> text;
    if (file.open(QIODevice::ReadOnly)) {
        text = file.readAll();
        // readAll can return part of the file when reading fails, so the error is checked and the
        // partial text dropped before it is parsed.
        if (file.error() != QFileDevice::NoError) {
            text.reset();
        }
        file.close();
    }
    LoadedFile loaded;
    QJsonParseError error;
    // The parse fills `error` before it is compared. A file holding valid JSON such as [] still
    // counts as damaged, because its top level is not an object.
    if (text && QJsonDocument::fromJson(*text, &error).isObject() && error.error == QJsonParseError::NoError) {
        loaded.entries = decodePendingFile(*text);
        return loaded;
    }
    const QString aside = path + QStringLiteral(".bad");
    // QFile::copy does not overwrite, so an older copy has to go first; only the latest damaged
    // file is kept.
    QFile::remove(aside);
    QFile::copy(path, aside);
    loaded.damaged = true;
    return loaded;
}

QCoro::Task<> runLoad(std::shared_ptr<Private> d, SharedPromise<void> done)
{
    const QString path = d->filePath();
    if (!path.isEmpty()) {
        auto reading = [path] { return readFileAt(path); };
        const QFuture<LoadedFile> future = QtConcurrent::run(reading);
        LoadedFile loaded = co_await future;
        for (auto &[lessonId, objects] : loaded.entries) {
            // try_emplace leaves a lesson that is already in the map as it is, so the file cannot
            // replace newer content.
            d->entries.try_emplace(lessonId, std::move(objects));
        }
        if (loaded.damaged) {
            LocalFileNotices::instance().report(LocalFileProblem::unreadable, QString::fromLatin1(PendingAnnotationStore::kFileName));
        }
    }
    // Reached with no directory, a missing file or a damaged one as well, so the operations
    // waiting for the load go on in those cases too.
    done.trySetValue();
}

QCoro::Task<> ensureLoaded(std::shared_ptr<Private> d)
{
    if (!d->load) {
        SharedPromise<void> done;
        // The future is stored before the load starts. An operation that arrives while the worker
        // reads finds it here and waits, instead of starting a second read.
        d->load = done.future();
        runLoad(d, done);
    }
    const SharedFuture<void> load = *d->load;
    co_await load;
}

QCoro::Task<> writeNow(std::shared_ptr<Private> d, SharedPromise<void> done)
{
    // From here on, a save needs a write of its own: this one may already miss its change.
    d->waitingWrite.reset();
    const QString path = d->filePath();
    if (!path.isEmpty()) {
        // Encoded before the worker starts, so saves made during the write change the map and not
        // the bytes being written.
        const QByteArray bytes = encodePendingFile(d->entries);
        auto writing = [path, bytes] { return writeFileAtomically(path, bytes); };
        const QFuture<bool> future = QtConcurrent::run(writing);
        if (!co_await future) {
            // What the map holds stays in memory; the next save writes it whole again.
            LocalFileNotices::instance().report(LocalFileProblem::unwritable, QString::fromLatin1(PendingAnnotationStore::kFileName));
        }
    }
    done.trySetValue();
}

// The write this save waits for: the one queued and not started yet, or a new one.
SharedFuture<void> writeToWaitFor(const std::shared_ptr<Private> &d)
{
    // Joining is right because a queued write encodes the map only when it begins. If save A is
    // being written and B and then C arrive, B queues a write and C shares it: three saves, two
    // writes, and the second holds both changes.
    if (d->waitingWrite) {
        return *d->waitingWrite;
    }
    SharedPromise<void> done;
    SharedFuture<void> written = done.future();
    d->waitingWrite = written;
    // A write that finds the queue idle starts at once and clears `waitingWrite` before run()
    // returns, so the future is taken first.
    auto write = [d, done] { return writeNow(d, done); };
    d->writes.run(write);
    return written;
}

QCoro::Task<> flush(std::shared_ptr<Private> d)
{
    const SharedFuture<void> written = writeToWaitFor(d);
    co_await written;
}

QCoro::Task<QList<PdfAnnotationRecord>> readLesson(std::shared_ptr<Private> d, QString lessonId)
{
    co_await ensureLoaded(d);
    QList<PdfAnnotationRecord> records;
    // find() rather than operator[], which would add an empty entry for an unknown lesson, and the
    // next write would put that key in the file.
    const auto it = d->entries.find(lessonId);
    if (it == d->entries.end()) {
        co_return records;
    }
    for (const QJsonObject &object : it->second) {
        // The catch is inside the loop, so one bad record does not hide the others. It stays in
        // the map, and is written back with it, until the lesson's entry is replaced.
        try {
            PdfAnnotationRecord record = PdfAnnotationRecord::fromJson(object);
            if (record.pending) {
                records.append(std::move(record));
            }
        } catch (const std::exception &) {
            // A record that does not read is skipped.
        }
    }
    co_return records;
}

QCoro::Task<> saveLesson(std::shared_ptr<Private> d, QString lessonId, QList<PdfAnnotationRecord> records)
{
    // The load must come first: an empty list saved before it would erase nothing, and the load
    // would then bring the lesson's old entry back.
    co_await ensureLoaded(d);
    if (records.isEmpty()) {
        d->entries.erase(lessonId);
    } else {
        QList<QJsonObject> objects;
        objects.reserve(records.size());
        for (const PdfAnnotationRecord &record : records) {
            objects.append(record.toJson());
        }
        d->entries[lessonId] = std::move(objects);
    }
    // Nothing suspends between the change to the map and the choice of a write, so a write that is
    // joined here has not begun and will include the change.
    co_await flush(d);
}

QCoro::Task<> drain(std::shared_ptr<Private> d)
{
    co_await d->writes.drain();
}

// Applies the same test as readLesson, so the total equals the number of records that read() would
// give over all lessons.
QCoro::Task<int> countPending(std::shared_ptr<Private> d)
{
    co_await ensureLoaded(d);
    int count = 0;
    for (const auto &[lessonId, objects] : d->entries) {
        for (const QJsonObject &object : objects) {
            try {
                count += PdfAnnotationRecord::fromJson(object).pending ? 1 : 0;
            } catch (const std::exception &) {
                // A record that does not read is not sent either.
            }
        }
    }
    co_return count;
}

} // namespace

PendingAnnotationStore::PendingAnnotationStore(std::function<QString()> directory) : d(std::make_shared<Private>())
{
    d->directory = std::move(directory);
}

PendingAnnotationStore::~PendingAnnotationStore() = default;

QCoro::Task<QList<PdfAnnotationRecord>> PendingAnnotationStore::read(QString lessonId)
{
    return readLesson(d, std::move(lessonId));
}

QCoro::Task<> PendingAnnotationStore::save(QString lessonId, QList<PdfAnnotationRecord> records)
{
    return saveLesson(d, std::move(lessonId), std::move(records));
}

QCoro::Task<> PendingAnnotationStore::whenWritten()
{
    return drain(d);
}

QCoro::Task<int> PendingAnnotationStore::pendingCount()
{
    return countPending(d);
}

QString PendingAnnotationStore::filePath() const
{
    return d->filePath();
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    // mkpath also succeeds when the directory already exists.
    if (!QDir().mkpath(info.absolutePath())) {
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // A short write, as on a full disk, is cancelled so that the incomplete temporary file does
    // not replace the previous one.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// An empty map gives "{}", which loads again as a valid file with no entries. With lessons "a" and
// "b" the text is {"a":[…],"b":[…]}, and the map's ordering makes equal content give equal bytes.
QByteArray encodePendingFile(const std::map<QString, QList<QJsonObject>> &entries)
{
    QByteArray out;
    out.append('{');
    bool firstLesson = true;
    for (const auto &[lessonId, objects] : entries) {
        if (!firstLesson) {
            out.append(',');
        }
        firstLesson = false;
        json::writeString(out, lessonId);
        out.append(":[");
        for (qsizetype i = 0; i < objects.size(); ++i) {
            if (i > 0) {
                out.append(',');
            }
            writeAnnotationRecord(out, objects.at(i));
        }
        out.append(']');
    }
    out.append('}');
    return out;
}

std::map<QString, QList<QJsonObject>> decodePendingFile(const QByteArray &text)
{
    std::map<QString, QList<QJsonObject>> entries;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return entries;
    }
    const QJsonObject top = document.object();
    for (auto it = top.constBegin(); it != top.constEnd(); ++it) {
        if (!it.value().isArray()) {
            continue;
        }
        QList<QJsonObject> objects;
        for (const QJsonValue &element : it.value().toArray()) {
            // Elements that are not objects are dropped singly: [1, {"id":"a"}] keeps one object.
            if (element.isObject()) {
                objects.append(element.toObject());
            }
        }
        entries.try_emplace(it.key(), std::move(objects));
    }
    return entries;
}

} // namespace vardek::pdf_annotations
