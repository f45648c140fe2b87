#pragma once

// The annotation records that exist only on this device, per lesson, kept in the file
// "pending-annotations.json" in the application-support directory so that marks made while the
// service is unreachable survive a restart and are sent later.
//
// The file holds one compact JSON object: each key a lesson id, each value a non-empty array of
// records (the exact form of PdfAnnotationRecord::toJsonText). A lesson with no pending record
// has no key. The file belongs to no user or course and stays after sign-out.
//
// - The file is read once per run, on a worker thread, by the first operation; every operation
//   waits for that one load.
// - Saves change the map in the order they are called and rewrite the whole file through one
//   ordered queue of writes. Each write encodes the map as it is when the write begins and
//   replaces the file atomically (QSaveFile): a crash mid-write leaves the previous whole file.
//   A save made while an earlier write is still waiting to begin shares that write.
// - A missing file reads as empty. A file that is there but does not read (torn by a crash, not
//   an object) is copied beside it as "pending-annotations.json.bad" before anything is written
//   over it, and the store goes on without it; a bad record is skipped. A failed write leaves the
//   map in memory (the next save writes it whole again). Both are told to the user through
//   LocalFileNotices (core/storage), once per run.

#include "features/pdf_annotations/domain/pdf_annotation_record.h"

#include <QList>
#include <QString>

#include <QJsonObject>

#include <functional>
#include <map>
#include <memory>

#include <qcoro/qcorotask.h>

namespace vardek::pdf_annotations {

class PendingAnnotationStore {
public:
    static constexpr char kFileName[] = "pending-annotations.json";

    // directory: asked once, at the first operation; an empty text means there is no
    // application-support directory and the store works in memory only.
    explicit PendingAnnotationStore(std::function<QString()> directory);
    ~PendingAnnotationStore();
    PendingAnnotationStore(const PendingAnnotationStore &) = delete;
    PendingAnnotationStore &operator=(const PendingAnnotationStore &) = delete;

    // The lesson's records that read and are pending, in file order.
    QCoro::Task<QList<PdfAnnotationRecord>> read(QString lessonId);
    // Replaces the lesson's entry (an empty list removes its key) and rewrites the file;
    // completes when that write has finished or failed.
    QCoro::Task<> save(QString lessonId, QList<PdfAnnotationRecord> records);
    // Completes when every write started so far has finished.
    QCoro::Task<> whenWritten();
    // How many pending records the store holds, over every lesson.
    QCoro::Task<int> pendingCount();

    // The file's path; empty when there is no directory. Asks for the directory if not yet done.
    QString filePath() const;

    // The whole map in the file's form (compact, keys in ascending order).
    struct Private;

private:
    std::shared_ptr<Private> d;
};

// Writes bytes over the file atomically (through a temporary file in the same directory),
// creating the directory with its parents when missing. False when anything failed.
bool writeFileAtomically(const QString &path, const QByteArray &bytes);

// The file's text for a map of lesson id to encoded record objects (encodeAnnotationRecord).
QByteArray encodePendingFile(const std::map<QString, QList<QJsonObject>> &entries);
// The entries of a file's text: members whose value is an array, their object elements; an
// unreadable text or a top level that is not an object gives nothing.
std::map<QString, QList<QJsonObject>> decodePendingFile(const QByteArray &text);

} // namespace vardek::pdf_annotations
