#pragma once

// The e-mail templates: the repository, one template by key (course id or empty, kind wire
// value) kept for the run until invalidated, and the courses offered by the templates page.

#include "core/network/network_providers.h"
#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "features/administration/courses/application/admin_courses_providers.h"
#include "features/administration/courses/data/course_email_templates_repository.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <tuple>

namespace vardek::admin_courses {

inline const state::Provider<std::shared_ptr<CourseEmailTemplatesRepository>> courseEmailTemplatesRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<CourseEmailTemplatesRepository> {
        return std::make_shared<CourseEmailTemplatesRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "courseEmailTemplatesRepositoryProvider"}};

// (course id, or empty for none; the kind's wire value).
using CourseEmailTemplateKey = std::tuple<QString, QString>;

inline CourseEmailTemplateKey courseEmailTemplateKey(const std::optional<QString> &courseId, CourseEmailKind kind)
{
    return {courseId.value_or(QString()), kind.wireValue()};
}

inline const state::FutureProviderFamily<CourseEmailTemplateKey, CourseEmailTemplate> courseEmailTemplateProvider{
    [](state::Ref ref, CourseEmailTemplateKey key) -> QCoro::Task<CourseEmailTemplate> {
        auto repository = ref.watch(courseEmailTemplatesRepositoryProvider);
        const QString courseId = std::get<0>(key);
        const CourseEmailKind kind = CourseEmailKind::fromWireValue(std::get<1>(key));
        const std::optional<QString> course = courseId.isEmpty() ? std::nullopt : std::optional<QString>(courseId);
        co_return co_await repository->getOne(course, kind);
    },
    {.name = "courseEmailTemplateProvider", .sessionRank = state::session_rank::administration + 40}};

// The first 100 courses of the administrators' search, by title ignoring case.
inline const state::FutureProvider<QList<AdminCourse>> courseEmailCourseOptionsProvider{
    [](state::Ref ref) -> QCoro::Task<QList<AdminCourse>> {
        auto repository = ref.watch(adminCoursesRepositoryProvider);
        const CourseSearch query{.limit = 100};
        const PaginatedResult<AdminCourse> page = co_await repository->search(1, query);
        QList<AdminCourse> courses = page.items;
        std::stable_sort(courses.begin(), courses.end(), [](const AdminCourse &a, const AdminCourse &b) {
            return a.title.toLower() < b.title.toLower();
        });
        co_return courses;
    },
    {.name = "courseEmailCourseOptionsProvider", .sessionRank = state::session_rank::administration + 41}};

} // namespace vardek::admin_courses
