#pragma once

// The text a student has typed into an assignment lesson's form but not yet submitted, so that it
// survives leaving the lesson, quitting the program and a crash. Memory is the truth while the
// program runs; "assignment-text-drafts.json" in the application-support directory is its copy:
// one object whose members are named "<userId>::<courseId>::<lessonId>" and hold the unsent text
// (never empty). Drafts are kept per user, so one account never sees another's text. The store
// and its file outlive sign-out (see DraftFileStore for the file rules).

#include "core/storage/draft_file_store.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vardek::assignments {

// Whose draft of which lesson.
struct TextDraftKey {
    QString userId;
    QString courseId;
    QString lessonId;

    QString name() const;
};

class AssignmentTextDraftStore final : public DraftFileStore {
public:
    static constexpr const char *fileName = "assignment-text-drafts.json";

    AssignmentTextDraftStore(DirectoryFinder directory, Clock *clock, bool flushOnQuit = true);
    ~AssignmentTextDraftStore() override;

    // Once the file is loaded: the stored text, or none when there is none.
    QCoro::Task<std::optional<QString>> read(TextDraftKey key);
    // Stores a non-empty text (an empty one removes the draft) and schedules the write. Does not
    // wait for the load.
    void stage(const TextDraftKey &key, const QString &text);
    // Removes the draft and writes at once.
    QCoro::Task<> remove(TextDraftKey key);

    // The member names held, in stored order (for tests and diagnostics).
    QStringList names() const;

protected:
    void mergeLoaded(const FileContent &content) override;
    QByteArray serialize() const override;

private:
    qsizetype indexOf(const QString &name) const;
    void drop(const QString &name);

    QList<std::pair<QString, QString>> memory_;
};

} // namespace vardek::assignments
