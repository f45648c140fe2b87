#pragma once

// The published courses offered in the enrolment dialogs: the first page of up to 100 published
// courses. Released when no view watches it; the Courses tab and the course builder invalidate it
// after they publish or archive courses.

#include "core/state/providers.h"
#include "features/administration/courses/application/admin_courses_providers.h"

#include <QList>

namespace vardek::admin_enrollments {

inline const state::FutureProvider<QList<admin_courses::AdminCourse>> publishedCoursesForEnrollmentProvider{
    [](state::Ref ref) -> QCoro::Task<QList<admin_courses::AdminCourse>> {
        auto repository = ref.watch(admin_courses::adminCoursesRepositoryProvider);
        const admin_courses::CourseSearch query{.limit = 100, .status = admin_courses::CourseStatus::published};
        co_return (co_await repository->search(1, query)).items;
    },
    {.autoDispose = true, .name = "publishedCoursesForEnrollmentProvider"}};

} // namespace vardek::admin_enrollments
