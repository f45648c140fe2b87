/*
 * Loads the filtered course list page by page, and publishes or archives many courses one request
 * at a time. The controller's three filter members feed every load: build(), reloadFirstPage() and
 * loadMore() copy them at the start, so a filter changed during a request does not alter that
 * request. Both bulk methods go through walk(), which gathers the outcome per course, drops the
 * courses' held records and then reloads the first page.
 */
#include "features/administration/courses/application/admin_course_list_state.h"

#include "features/administration/courses/application/admin_courses_providers.h"

#include "core/errors/error_presenter.h"

#include <QHash>

namespace vardek::admin_courses {

namespace {

// The parameters are taken by value because a coroutine keeps its own copies across the await;
// references could outlive what they point to.
QCoro::Task<AdminCourseListState> fetchFirstPage(std::shared_ptr<AdminCoursesRepository> repository,
                                                 std::optional<QString> search, std::optional<CourseStatus> status,
                                                 std::optional<QString> categoryId)
{
    // Named values, no braced temporaries around the await (GCC 12).
    CourseSearch query;
    query.search = search;
    query.status = status;
    query.categoryId = categoryId;
    PaginatedResult<AdminCourse> page = co_await repository->search(1, query);
    AdminCourseListState list;
    list.items = std::move(page.items);
    list.meta = page.meta;
    list.search = search;
    list.status = status;
    list.categoryId = categoryId;
    co_return list;
}

} // namespace

QCoro::Task<AdminCourseListState> AdminCourseListController::build()
{
    return fetchFirstPage(ref().read(adminCoursesRepositoryProvider), search_, status_, categoryId_);
}

QCoro::Task<> AdminCourseListController::setSearch(std::optional<QString> search)
{
    // Stored before the reload, which copies the filters as soon as it is called; the other way
    // round the old filter would be sent.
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
    // Sets the same three filters as fetchFirstPage(), so that the next page continues the same
    // list.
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
    // Repository and container are taken before the first await, so the loops below do not need
    // ref().
    auto repository = ref().read(adminCoursesRepositoryProvider);
    state::Container &container = ref().container();
    // The titles as the list shows them now, to name the courses that fail.
    QHash<QString, QString> titles;
    if (const AdminCourseListState *list = state().valueOrNull()) {
        for (const AdminCourse &course : list->items) {
            titles.insert(course.id, course.title);
        }
    }
    BulkResult result;
    QList<std::pair<QString, QString>> failed; // id, reason
    // An id given twice is sent and counted twice. With three ids of which the second fails,
    // succeeded ends at 2 and failed at 1.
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
            // The message is made here because the current exception exists only inside the
            // handler. Reading a missing title has to wait for the next loop, since C++ does not
            // allow co_await in a handler.
            failed.append({id, ErrorPresenter::messageFor(std::current_exception())});
        }
    }
    // A course the list does not hold (selected before a filter hid it, or further down) is named
    // by its record; by its id when that cannot be read either.
    for (const auto &[id, reason] : std::as_const(failed)) {
        QString title = titles.value(id);
        if (title.isEmpty()) {
            // Set before the read, so the id stands as the name when getById() throws and the
            // empty handler swallows the error.
            title = id;
            try {
                const AdminCourse course = co_await repository->getById(id);
                title = course.title;
            } catch (...) {
            }
        }
        result.failures.append(BulkFailure{title, reason});
    }
    // Asked again because the controller may have gone during the requests; the caller still gets
    // the counts and failures.
    if (!mounted()) {
        co_return result;
    }
    // A course page or chat opened later must not show the old status.
    invalidateAdminCourses(container, ids);
    co_await reloadFirstPage();
    co_return result;
}

} // namespace vardek::admin_courses
