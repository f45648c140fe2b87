/*
 * Awaits one attach request per id before sending the next, and sorts the ids into added and
 * failed by whether the request threw.
 */
#include "features/administration/assessments/application/bank_attach.h"

#include "features/administration/assessments/application/question_providers.h"

namespace vardek::assessments {

// The strings and the callback are copied into the coroutine, but the container is a reference and
// must outlive the task.
QCoro::Task<BulkAttachOutcome> attachQuestionsInTurn(state::Container &container, QString quizId, QStringList ids,
                                                     std::function<bool(const QString &, bool)> afterEach)
{
    const auto repository = container.read(adminQuestionsRepositoryProvider);
    BulkAttachOutcome outcome;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const QString id = ids.at(i);
        bool added = true;
        try {
            co_await repository->attachQuestion(quizId, id);
        } catch (...) {
            added = false;
        }
        (added ? outcome.added : outcome.failed).append(id);
        const bool goOn = !afterEach || afterEach(id, added);
        // A false after the last id is no stop: of three ids, only a false after the first or
        // second sets the flag.
        if (!goOn && i + 1 < ids.size()) {
            outcome.stopped = true;
            break;
        }
    }
    if (!outcome.stopped || !outcome.added.isEmpty()) {
        container.invalidate(quizQuestionsProvider(quizId));
    }
    co_return outcome;
}

} // namespace vardek::assessments
