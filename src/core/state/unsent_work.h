#pragma once

// Work on this computer that has not reached the service yet (marks waiting to be saved, chat
// messages in the outbox, quiz answers and assignment texts in their draft files): the sign-out's
// confirmation names it, so that nobody signs out unaware of it. Each store's feature says what it
// holds through a source, a top-level constant beside its providers or in one of its sources (as
// it joins the session reset with a SessionHook); core never reaches into a feature for it.
//
//   inline const state::UnsentWorkSource unsentQuizAnswers{
//       10, "quizDrafts", [](state::Container &container) -> QCoro::Task<std::optional<QString>> { … }};

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::state {

class Container;

class UnsentWorkSource {
public:
    // `describe` answers a short phrase for what the store holds for the signed-in user ("2 chat
    // messages waiting to be sent"), or none when it holds nothing. A failure counts as nothing.
    using Describe = std::function<QCoro::Task<std::optional<QString>>(Container &)>;

    UnsentWorkSource(int rank, const char *name, Describe describe);
    ~UnsentWorkSource();
    UnsentWorkSource(const UnsentWorkSource &) = delete;
    UnsentWorkSource &operator=(const UnsentWorkSource &) = delete;

    int rank() const { return rank_; }
    const char *name() const { return name_; }
    const Describe &describe() const { return describe_; }

private:
    int rank_;
    const char *name_;
    Describe describe_;
};

// The phrases of every source that holds something, in ascending rank (equal ranks by name).
QCoro::Task<QStringList> describeUnsentWork(Container &container);

// The sign-out confirmation's sentence for them: empty for none, else "Not sent yet: " and the
// phrases, then that it stays on this computer.
QString unsentWorkSentence(const QStringList &phrases);

// "1 chat message" / "2 chat messages".
QString countOf(qsizetype count, const QString &one, const QString &many);

} // namespace vardek::state
