/*
 * Reads the paged grading lists of quiz attempts and assignment submissions through one controller
 * template, with a specialisation of readGradingPage() per row type choosing the repository call.
 * build() reads page 1, and loadMore() hands the base class a function that reads whichever page
 * it asks for.
 */
#include "features/administration/assessments/application/grading_providers.h"

#include "core/state/container.h"

namespace vardek::assessments {

// The general template has no definition, so each row type needs a specialisation like this,
// placed ahead of the code that uses it.
template <>
QCoro::Task<PaginatedResult<AdminQuizAttemptSummary>>
readGradingPage<AdminQuizAttemptSummary>(std::shared_ptr<AdminGradingRepository> repository, GradingListKey key,
                                         int page)
{
    co_return co_await repository->listQuizAttempts(key.id, page, kGradingPageSize, key.pendingOnly);
}

template <>
QCoro::Task<PaginatedResult<AdminAssignmentSubmission>>
readGradingPage<AdminAssignmentSubmission>(std::shared_ptr<AdminGradingRepository> repository, GradingListKey key,
                                           int page)
{
    co_return co_await repository->listAssignmentSubmissions(key.id, page, kGradingPageSize, key.pendingOnly);
}

namespace {

template <typename T>
QCoro::Task<GradingPageState<T>> readFirst(std::shared_ptr<AdminGradingRepository> repository, GradingListKey key)
{
    PaginatedResult<T> page = co_await readGradingPage<T>(repository, key, 1);
    co_return GradingPageState<T>{std::move(page.items), page.meta, false, false};
}

} // namespace

template <typename T>
QCoro::Task<GradingPageState<T>> GradingListController<T>::build()
{
    // Watching makes the list rebuild when the repository changes; the stored pointer is what
    // loadMore() reads with later.
    repository_ = this->ref().watch(adminGradingRepositoryProvider);
    return readFirst<T>(repository_, key_);
}

template <typename T>
QCoro::Task<> GradingListController<T>::loadMore()
{
    // Captures copies instead of this, so the read does not depend on the controller.
    auto fetch = [repository = repository_, key = key_](int page) { return readGradingPage<T>(repository, key, page); };
    return this->readNextPage(std::move(fetch));
}

// Counterparts of the extern declarations in the header; the member definitions above are visible
// only here, so another row type needs its own line.
template class GradingListController<AdminQuizAttemptSummary>;
template class GradingListController<AdminAssignmentSubmission>;

void refreshQuizAttemptLists(state::Container &container, const QString &quizId)
{
    // The pending list and the full list are separate entries under separate keys, so invalidating
    // one would leave the other with old rows.
    container.invalidate(quizAttemptsProvider(GradingListKey{quizId, true}));
    container.invalidate(quizAttemptsProvider(GradingListKey{quizId, false}));
}

void refreshAssignmentSubmissionLists(state::Container &container, const QString &assignmentId)
{
    container.invalidate(assignmentSubmissionsProvider(GradingListKey{assignmentId, true}));
    container.invalidate(assignmentSubmissionsProvider(GradingListKey{assignmentId, false}));
}

} // namespace vardek::assessments
