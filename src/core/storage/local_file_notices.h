#pragma once

// What the user is told about the app's own files on this computer (drafts, queues, the chat's
// local state): a file found torn or unreadable at start (its copy kept beside it as
// "<name>.bad", the store going on without it) or one that could not be written. Each kind is told
// once per run, whatever the file and however often it happens.
//
// Stores report from any thread; the root view takes what is new and shows it:
//
//   LocalFileNotices::instance().report(LocalFileProblem::unwritable, "quiz-drafts.json");
//   for (LocalFileProblem problem : LocalFileNotices::instance().takeUnannounced()) { … }

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

namespace vardek {

enum class LocalFileProblem {
    // The file could not be read (torn, not what the store writes, too large); a copy was kept.
    unreadable,
    // The file could not be written; what it holds stays in memory while the program runs.
    unwritable,
};

class LocalFileNotices : public QObject {
    Q_OBJECT
public:
    static LocalFileNotices &instance();

    // Any thread. Only the first report of each kind in the run counts.
    void report(LocalFileProblem problem, const QString &fileName);
    // The problems reported and not yet taken, each kind once per run, in the order reported.
    QList<LocalFileProblem> takeUnannounced();
    // The sentence that tells the user of a problem.
    static QString messageFor(LocalFileProblem problem);

    // For tests: every kind may be told again.
    void resetForTests();

Q_SIGNALS:
    // Something is waiting in takeUnannounced (emitted on the instance's thread).
    void problemReported();

private:
    LocalFileNotices() = default;

    QMutex mutex_;
    QList<LocalFileProblem> told_;
    QList<LocalFileProblem> waiting_;
};

} // namespace vardek
