/*
 * Feeds two paged enrolment lists by turning stored filters into an EnrollmentSearch and handing a
 * fetch closure to the paging base: readFirstPage() for a fresh start, readNextPage() for more
 * rows. The base decides when a fetch runs and whether its page lands. build() stores the watched
 * repository in repository_, and the other calls copy that pointer, so build() has to come first.
 */
#include "features/administration/enrollments/application/admin_enrollment_list_controller.h"

#include "features/administration/enrollments/application/admin_enrollment_providers.h"
#include "features/administration/enrollments/data/admin_enrollments_repository.h"

namespace vardek::admin_enrollments {

namespace {

// Takes both arguments by value: they live in the coroutine frame, so the request needs neither
// the controller nor the closure that started it.
QCoro::Task<PagedListState<AdminEnrollment>> firstPage(std::shared_ptr<AdminEnrollmentsRepository> repository,
                                                       EnrollmentSearch filter)
{
    co_return PagedListState<AdminEnrollment>::fromPage(co_await repository->search(1, filter));
}

} // namespace

AdminEnrollmentListController::AdminEnrollmentListController(QString courseId)
    : courseId_(std::move(courseId))
{
}

QCoro::Task<AdminEnrollmentListState> AdminEnrollmentListController::build()
{
    repository_ = ref().watch(adminEnrollmentsRepositoryProvider);
    // Uses the stored status_ and search_, so a repeated build() on this object keeps the filters.
    return firstPage(repository_, EnrollmentSearch{.courseId = courseId_, .status = status_, .search = search_});
}

QCoro::Task<> AdminEnrollmentListController::setStatus(std::optional<EnrollmentStatus> status)
{
    // Stored before reload(), which copies the members into its closure.
    status_ = status;
    return reload();
}

QCoro::Task<> AdminEnrollmentListController::setSearch(std::optional<QString> search)
{
    search_ = std::move(search);
    return reload();
}

QCoro::Task<> AdminEnrollmentListController::reload()
{
    // A snapshot of the filters: a later setStatus() or setSearch() does not change this fetch.
    auto fetch = [repository = repository_,
                  filter = EnrollmentSearch{.courseId = courseId_, .status = status_, .search = search_}] {
        return firstPage(repository, filter);
    };
    return readFirstPage(std::move(fetch));
}

QCoro::Task<> AdminEnrollmentListController::loadMore()
{
    auto fetch = [repository = repository_,
                  filter = EnrollmentSearch{.courseId = courseId_, .status = status_, .search = search_}](int page) {
        return repository->search(page, filter);
    };
    return readNextPage(std::move(fetch));
}

AdminUserEnrollmentListController::AdminUserEnrollmentListController(QString userId)
    : userId_(std::move(userId))
{
}

QCoro::Task<UserEnrollmentListState> AdminUserEnrollmentListController::build()
{
    repository_ = ref().watch(adminEnrollmentsRepositoryProvider);
    // Status and search stay empty, so the user's enrolments are not narrowed.
    return firstPage(repository_, EnrollmentSearch{.userId = userId_});
}

QCoro::Task<> AdminUserEnrollmentListController::loadMore()
{
    auto fetch = [repository = repository_, filter = EnrollmentSearch{.userId = userId_}](int page) {
        return repository->search(page, filter);
    };
    return readNextPage(std::move(fetch));
}

} // namespace vardek::admin_enrollments
