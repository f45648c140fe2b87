#pragma once

// The administrators' course providers: the repository, the course list, the category choices,
// one course by id and the six courses of the administrator's overview.

#include "core/network/network_providers.h"
#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "features/administration/courses/application/admin_course_list_state.h"
#include "features/administration/courses/data/admin_courses_repository_impl.h"

#include <QList>
#include <QString>

#include <memory>

namespace vardek::admin_courses {

// Kept for the whole run (not reset by a change of user); watches the API client.
inline const state::Provider<std::shared_ptr<AdminCoursesRepository>> adminCoursesRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<AdminCoursesRepository> {
        return std::make_shared<AdminCoursesRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "adminCoursesRepositoryProvider"}};

inline const state::AsyncNotifierProvider<AdminCourseListController> adminCourseListControllerProvider{
    {.name = "adminCourseListControllerProvider", .sessionRank = state::session_rank::administration + 2}};

// One choice of the category select and menu: the name without indentation, and its depth.
struct CourseCategoryOption {
    QString id{};
    QString name{};
    int depth = 0;

    friend bool operator==(const CourseCategoryOption &, const CourseCategoryOption &) = default;
};

// The category tree flattened depth-first (parents before children, siblings in order), as an
// asynchronous value that follows the tree's.
extern const state::Provider<state::AsyncValue<QList<CourseCategoryOption>>> courseCategoryOptionsProvider;

// One course by id, kept for the run per id until invalidated.
inline const state::FutureProviderFamily<QString, AdminCourse> adminCourseByIdProvider{
    [](state::Ref ref, QString courseId) -> QCoro::Task<AdminCourse> {
        auto repository = ref.watch(adminCoursesRepositoryProvider);
        co_return co_await repository->getById(courseId);
    },
    {.name = "adminCourseByIdProvider", .sessionRank = state::session_rank::administration + 7}};

// At most the first six courses of the unfiltered first page; released when unwatched.
inline const state::FutureProvider<QList<AdminCourse>> overviewCoursesProvider{
    [](state::Ref ref) -> QCoro::Task<QList<AdminCourse>> {
        auto repository = ref.watch(adminCoursesRepositoryProvider);
        const PaginatedResult<AdminCourse> page = co_await repository->search(1);
        co_return page.items.mid(0, 6);
    },
    {.autoDispose = true, .name = "overviewCoursesProvider"}};

// Drops the held record of each course, so the next reader fetches it again.
void invalidateAdminCourses(state::Container &container, const QStringList &courseIds);

} // namespace vardek::admin_courses
