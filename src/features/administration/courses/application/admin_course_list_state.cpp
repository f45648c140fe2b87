#include "features/administration/courses/application/admin_course_list_state.h"

#include "features/administration/courses/application/admin_courses_providers.h"

namespace vardek::admin_courses {

namespace {

QCoro::Task<AdminCourseListState> fetchFirstPage(std::shared_ptr<AdminCoursesRepository> repository,
                                                 std::optional<QString> search, std::optional<CourseStatus> status,
                                                 std::optional<QString> categoryId)
{
    const CourseSearch query{.search = search, .status = status, .categoryId = categoryId};
    PaginatedResult<AdminCourse> page = co_await repository->search(1, query);
    co_return AdminCourseListState{
        .items = std::move(page.items),
        .meta = page.meta,
        .search = std::move(search),
        .status = status,
        .categoryId = std::move(categoryId),
    };
}

} // namespace

QCoro::Task<AdminCourseListState> AdminCourseListController::build()
{
    return fetchFirstPage(ref().read(adminCoursesRepositoryProvider), search_, status_, categoryId_);
}

QCoro::Task<> AdminCourseListController::setSearch(std::optional<QString> search)
{
    search_ = std::move(search);
    return reloadFirstPage();
}

QCoro::Task<> AdminCourseListController::setStatus(std::optional<CourseStatus> status)
{
    status_ = status;
    return reloadFirstPage();
}

QCoro::Task<> AdminCourseListController::setCategoryId(std::optional<QString> categoryId)
{
    categoryId_ = std::move(categoryId);
    return reloadFirstPage();
}

QCoro::Task<> AdminCourseListController::reload()
{
    return reloadFirstPage();
}

QCoro::Task<> AdminCourseListController::reloadFirstPage()
{
    auto fetch = [repository = ref().read(adminCoursesRepositoryProvider), search = search_, status = status_,
                  categoryId = categoryId_] { return fetchFirstPage(repository, search, status, categoryId); };
    return readFirstPage(std::move(fetch), WhileReading::keepValue);
}

QCoro::Task<> AdminCourseListController::loadMore()
{
    auto fetch = [repository = ref().read(adminCoursesRepositoryProvider),
                  query = CourseSearch{.search = search_, .status = status_, .categoryId = categoryId_}](int page) {
        return repository->search(page, query);
    };
    return readNextPage(std::move(fetch));
}

QCoro::Task<BulkResult> AdminCourseListController::publishMany(QStringList ids)
{
    return walk(std::move(ids), true);
}

QCoro::Task<BulkResult> AdminCourseListController::archiveMany(QStringList ids)
{
    return walk(std::move(ids), false);
}

QCoro::Task<BulkResult> AdminCourseListController::walk(QStringList ids, bool publish)
{
    const auto self = keepAlive();
    if (!mounted()) {
        co_return BulkResult{};
    }
    auto repository = ref().read(adminCoursesRepositoryProvider);
    state::Container &container = ref().container();
    BulkResult result;
    for (const QString &id : ids) {
        try {
            if (publish) {
                co_await repository->publish(id);
            } else {
                co_await repository->archive(id);
            }
            ++result.succeeded;
        } catch (...) {
            ++result.failed;
        }
    }
    if (!mounted()) {
        co_return result;
    }
    // A course page or chat opened later must not show the old status.
    invalidateAdminCourses(container, ids);
    co_await reloadFirstPage();
    co_return result;
}

} // namespace vardek::admin_courses
