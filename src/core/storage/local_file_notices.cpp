/*
 * Collects file problems from any thread and hands each kind over once. report() logs, records the
 * kind under the mutex and queues problemReported; the receiver then empties the waiting list with
 * takeUnannounced().
 */
#include "core/storage/local_file_notices.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMutexLocker>

namespace vardek {

Q_LOGGING_CATEGORY(lcLocalFiles, "vardek.storage.files", QtInfoMsg)

LocalFileNotices &LocalFileNotices::instance()
{
    static LocalFileNotices *notices = [] {
        auto *created = new LocalFileNotices;
        // The first call may come from a worker thread, whose event loop need not last; the queued
        // signal needs the application's thread.
        if (QCoreApplication::instance()) {
            created->moveToThread(QCoreApplication::instance()->thread());
        }
        return created;
    }();
    return *notices;
}

void LocalFileNotices::report(LocalFileProblem problem, const QString &fileName)
{
    qCWarning(lcLocalFiles).noquote() << (problem == LocalFileProblem::unreadable ? "could not read" : "could not write")
                                      << fileName;
    {
        const QMutexLocker locked(&mutex_);
        if (told_.contains(problem)) {
            return;
        }
        // The told list outlives takeUnannounced(), which empties only the waiting one, so a kind
        // already taken is not announced again.
        told_.append(problem);
        waiting_.append(problem);
    }
    // Queued even on the instance's own thread, so slots run after report() has returned and the
    // mutex is free.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT problemReported(); }, Qt::QueuedConnection);
}

QList<LocalFileProblem> LocalFileNotices::takeUnannounced()
{
    const QMutexLocker locked(&mutex_);
    return std::exchange(waiting_, {});
}

QString LocalFileNotices::messageFor(LocalFileProblem problem)
{
    switch (problem) {
    case LocalFileProblem::unreadable:
        return QStringLiteral("Some work saved on this computer could not be read. A copy of the file was kept beside it.");
    case LocalFileProblem::unwritable:
        return QStringLiteral("Your work could not be saved on this computer. Keep the app open until it has been sent.");
    }
    return {};
}

void LocalFileNotices::resetForTests()
{
    const QMutexLocker locked(&mutex_);
    told_.clear();
    waiting_.clear();
}

} // namespace vardek
