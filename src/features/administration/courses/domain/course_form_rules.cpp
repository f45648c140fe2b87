/*
 * Carries a course through the edit form: courseFormStart fills the raw fields, the error
 * functions judge them, and courseFormInput turns them into what is sent. Validation and output
 * both trim, so the lengths checked are those of the texts sent.
 */
#include "features/administration/courses/domain/course_form_rules.h"

namespace vardek::admin_courses {

namespace {

QString tooLong(int limit)
{
    return QStringLiteral("Must be at most ") + QString::number(limit) + QStringLiteral(" characters");
}

std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

CourseFormValues courseFormStart(const std::optional<AdminCourse> &course)
{
    if (!course) {
        return {};
    }
    // Level and language have no form field, so they are left behind here and fetched from the
    // course again in courseFormInput.
    return CourseFormValues{
        .title = course->title,
        .description = course->description.value_or(QString()),
        .murvexBotId = course->murvexBotId.value_or(QString()),
        .categoryId = course->categoryId,
    };
}

std::optional<QString> courseTitleError(const QString &title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty()) {
        return QStringLiteral("Title is required");
    }
    // The limit is inclusive and counts UTF-16 units after trimming: 200 passes, 201 fails, and a
    // character outside the basic plane counts as two.
    if (trimmed.size() > courseTitleLimit) {
        return tooLong(courseTitleLimit);
    }
    return std::nullopt;
}

std::optional<QString> courseDescriptionError(const QString &description)
{
    // A blank description passes, since the field is optional.
    if (description.trimmed().size() > courseDescriptionLimit) {
        return tooLong(courseDescriptionLimit);
    }
    return std::nullopt;
}

CourseInput courseFormInput(const CourseFormValues &values, const std::optional<AdminCourse> &course)
{
    return CourseInput{
        .title = values.title.trimmed(),
        .description = trimmedOrNone(values.description),
        .categoryId = values.categoryId,
        .level = course ? course->level : std::nullopt,
        .language = course ? course->language : std::nullopt,
        .murvexBotId = trimmedOrNone(values.murvexBotId),
    };
}

} // namespace vardek::admin_courses
