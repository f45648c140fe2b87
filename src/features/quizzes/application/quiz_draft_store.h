#pragma once

// The unsaved answers of quiz attempts on this computer, so that they survive a closed page, a
// crash or a restart and come back when the student returns to the same attempt. Memory is the
// truth while the program runs; "quiz-drafts.json" in the application-support directory is its
// copy: one object whose keys are attempt ids (in the order first stored), each value an object
// from question id to answer body ({"selectedOptionIds": […]}, {"answerText": …} or
// {"matchedPairs": […]}). An attempt without drafts has no key.
//
// The attempt page reads an attempt's drafts when it first shows it, stages after every change of
// its unsaved answers, flushes when the program is paused or the page goes and forgets the
// attempt's drafts once the attempt has ended (submitted, closed at its deadline); the quiz intro
// forgets those of every attempt its history shows ended. The store, its memory and its
// file outlive sign-out (see DraftFileStore for the file rules).

#include "core/storage/draft_file_store.h"
#include "features/quizzes/domain/quiz_answer_map.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <utility>

namespace vardek::quizzes {

class QuizDraftStore final : public DraftFileStore {
public:
    static constexpr const char *fileName = "quiz-drafts.json";

    QuizDraftStore(DirectoryFinder directory, Clock *clock, bool flushOnQuit = true);
    ~QuizDraftStore() override;

    // The attempt's drafts, once the file is loaded: every stored body that is an object and
    // rebuilds (QuizAnswerInput::fromJson), in stored order; others are left out.
    QCoro::Task<QuizAnswerMap> read(QString attemptId);
    // Replaces the attempt's drafts (an empty map drops the attempt) and schedules the write.
    // Does not wait for the load.
    void stage(const QString &attemptId, const QuizAnswerMap &answers);
    // Forgets the attempt's drafts and writes at once.
    QCoro::Task<> remove(QString attemptId);
    // The drafts of an attempt that has ended: once the file is loaded, removes them and writes
    // at once when the attempt holds any; nothing is written otherwise.
    QCoro::Task<> forget(QString attemptId);

    // The attempt ids held, in stored order (for tests and diagnostics).
    QStringList attemptIds() const;

protected:
    void mergeLoaded(const FileContent &content) override;
    QByteArray serialize() const override;

private:
    using Bodies = QList<std::pair<QString, QJsonValue>>;
    qsizetype indexOf(const QString &attemptId) const;
    void drop(const QString &attemptId);

    QList<std::pair<QString, Bodies>> memory_;
};

} // namespace vardek::quizzes
