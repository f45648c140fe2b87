// What the sign-out's confirmation says of "quiz-drafts.json": the attempts whose answers have not
// been saved to the service yet.

#include "core/state/container.h"
#include "core/state/unsent_work.h"
#include "features/quizzes/application/quiz_providers.h"

namespace vardek::quizzes {

namespace {

QCoro::Task<std::optional<QString>> describeQuizDrafts(state::Container &container)
{
    const std::shared_ptr<QuizDraftStore> store = container.read(quizDraftStoreProvider);
    co_await store->ensureLoaded();
    const qsizetype attempts = store->attemptIds().size();
    if (attempts == 0) {
        co_return std::nullopt;
    }
    co_return state::countOf(attempts, QStringLiteral("quiz with unsaved answers"),
                             QStringLiteral("quizzes with unsaved answers"));
}

} // namespace

const state::UnsentWorkSource quizDraftsUnsentWork{30, "quizDrafts", describeQuizDrafts};

} // namespace vardek::quizzes
