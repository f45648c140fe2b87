#pragma once

// The rules of the course form: what it validates on submit, when it holds changes, and the input
// it sends.

#include "features/administration/courses/domain/admin_course.h"

#include <QString>

#include <optional>

namespace vardek::admin_courses {

inline constexpr int courseTitleLimit = 200;
inline constexpr int courseDescriptionLimit = 5000;
inline constexpr int courseBotIdLimit = 200;

// What the form holds: the raw texts and the chosen category.
struct CourseFormValues {
    QString title{};
    QString description{};
    QString murvexBotId{};
    std::optional<QString> categoryId{};

    friend bool operator==(const CourseFormValues &, const CourseFormValues &) = default;
};

// The values a form starts with for the course (empty for a new course).
CourseFormValues courseFormStart(const std::optional<AdminCourse> &course);

// "Title is required", "Must be at most 200 characters", or none.
std::optional<QString> courseTitleError(const QString &title);
// "Must be at most 5000 characters", or none.
std::optional<QString> courseDescriptionError(const QString &description);

// Trimmed texts, blanks as none; level and language those of the edited course.
CourseInput courseFormInput(const CourseFormValues &values, const std::optional<AdminCourse> &course);

} // namespace vardek::admin_courses
