/*
 * Declares the course repository that reaches the service through one shared ApiClient; the caller
 * awaits each operation, and the ones that change a course, except remove, answer with the
 * resulting record.
 */
#pragma once

#include "features/administration/courses/data/admin_courses_repository.h"

#include <memory>

namespace vardek {
class ApiClient;
}

namespace vardek::admin_courses {

class AdminCoursesRepositoryImpl final : public AdminCoursesRepository {
public:
    explicit AdminCoursesRepositoryImpl(std::shared_ptr<ApiClient> api);

    // Arguments are taken by value throughout, so a suspended coroutine owns its copies and never
    // refers to the caller's.
    QCoro::Task<PaginatedResult<AdminCourse>> search(int page, CourseSearch query) override;
    QCoro::Task<AdminCourse> create(CourseInput input) override;
    QCoro::Task<AdminCourse> update(QString id, CourseInput input) override;
    QCoro::Task<AdminCourse> getById(QString id) override;
    QCoro::Task<AdminCourse> publish(QString id) override;
    QCoro::Task<AdminCourse> archive(QString id) override;
    QCoro::Task<> remove(QString id) override;
    QCoro::Task<AdminCourse> uploadCoverImage(QString id, QString filePath) override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::admin_courses
