#pragma once

// The course-administration endpoints: paged search, create, read one, update, publish, archive,
// delete and the cover image. Ids travel as single, percent-encoded path segments. Failures reach
// the caller as ApiException; an answer of the wrong shape fails with JsonReadError.

#include "core/network/pagination.h"
#include "features/administration/courses/domain/admin_course.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::admin_courses {

struct CourseSearch {
    int limit = 20;
    // Sent unchanged (not trimmed), only when not empty.
    std::optional<QString> search{};
    std::optional<CourseStatus> status{};
    std::optional<QString> categoryId{};
};

class AdminCoursesRepository {
public:
    virtual ~AdminCoursesRepository() = default;

    // GET "/courses" with "page", "limit", "search", "status", "categoryId" in this order.
    virtual QCoro::Task<PaginatedResult<AdminCourse>> search(int page, CourseSearch query = {}) = 0;
    // POST "/courses" with the create body.
    virtual QCoro::Task<AdminCourse> create(CourseInput input) = 0;
    // PATCH "/courses/{id}" with the update body.
    virtual QCoro::Task<AdminCourse> update(QString id, CourseInput input) = 0;
    // GET "/courses/{id}".
    virtual QCoro::Task<AdminCourse> getById(QString id) = 0;
    // POST "/courses/{id}/publish" and "/courses/{id}/archive", no body.
    virtual QCoro::Task<AdminCourse> publish(QString id) = 0;
    virtual QCoro::Task<AdminCourse> archive(QString id) = 0;
    // DELETE "/courses/{id}".
    virtual QCoro::Task<> remove(QString id) = 0;
    // Multipart POST "/courses/{id}/cover-image": one part "file" with the file's bytes, named by
    // the last segment of its path.
    virtual QCoro::Task<AdminCourse> uploadCoverImage(QString id, QString filePath) = 0;
};

} // namespace vardek::admin_courses
