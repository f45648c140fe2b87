#pragma once

// The e-mail templates on the provider's REST service: read, replace and reset one template.
// A course kind lives under its course, the platform kinds at the top level.

#include "features/administration/courses/domain/course_email_template.h"

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {
class ApiClient;
}

namespace vardek::admin_courses {

// "/courses/{courseId}/email-templates/{KIND}" for a course kind (the id as one segment),
// "/email-templates/{KIND}" for the others. A course kind without a course is refused
// (std::invalid_argument).
QString courseEmailTemplatePath(const std::optional<QString> &courseId, CourseEmailKind kind);

class CourseEmailTemplatesRepository {
public:
    virtual ~CourseEmailTemplatesRepository() = default;
    // GET the path.
    virtual QCoro::Task<CourseEmailTemplate> getOne(std::optional<QString> courseId, CourseEmailKind kind) = 0;
    // PUT the path with {"subject", "body"}; the stored template.
    virtual QCoro::Task<CourseEmailTemplate> save(std::optional<QString> courseId, CourseEmailKind kind, QString subject,
                                                  QString body) = 0;
    // DELETE the path; the built-in template now in force.
    virtual QCoro::Task<CourseEmailTemplate> reset(std::optional<QString> courseId, CourseEmailKind kind) = 0;
};

class CourseEmailTemplatesRepositoryImpl final : public CourseEmailTemplatesRepository {
public:
    explicit CourseEmailTemplatesRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
    QCoro::Task<CourseEmailTemplate> getOne(std::optional<QString> courseId, CourseEmailKind kind) override;
    QCoro::Task<CourseEmailTemplate> save(std::optional<QString> courseId, CourseEmailKind kind, QString subject,
                                          QString body) override;
    QCoro::Task<CourseEmailTemplate> reset(std::optional<QString> courseId, CourseEmailKind kind) override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::admin_courses
