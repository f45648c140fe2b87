/*
 * Fills the shared enrolment list page by page from the repository. build has to run first, since
 * it sets the repository that refresh, loadMore and retry reuse; those supply only the fetch,
 * while the base class runs it and places its answer.
 */
#include "features/enrollments/application/enrollment_list_controller.h"

#include "features/enrollments/application/course_enrollment_lookup.h"
#include "features/enrollments/application/enrollment_providers.h"
#include "features/enrollments/data/enrollments_repository.h"

namespace vardek::enrollments {

namespace {

QCoro::Task<EnrollmentListState> fetchFirstPage(std::shared_ptr<EnrollmentsRepository> repository)
{
    co_return EnrollmentListState::fromPage(co_await repository->getMyEnrollments(1, EnrollmentListController::pageSize));
}

} // namespace

QCoro::Task<EnrollmentListState> EnrollmentListController::build()
{
    repository_ = ref().watch(enrollmentsRepositoryProvider);
    announceEnrollmentListCreated(ref());
    return fetchFirstPage(repository_);
}

QCoro::Task<> EnrollmentListController::refresh()
{
    // The lambda holds its own shared_ptr, so a read under way keeps its repository even if a
    // later build replaces repository_.
    auto fetch = [repository = repository_] { return fetchFirstPage(repository); };
    return readFirstPage(std::move(fetch));
}

QCoro::Task<> EnrollmentListController::loadMore()
{
    auto fetch = [repository = repository_](int page) { return repository->getMyEnrollments(page, pageSize); };
    return readNextPage(std::move(fetch));
}

QCoro::Task<> EnrollmentListController::retry()
{
    // Starting the next page clears the failure.
    return loadMore();
}

} // namespace vardek::enrollments
