#pragma once

// The Courses tab's own rules: the client-side sort of the loaded courses, the second line of a
// row, and the messages after a bulk publish or archive.

#include "features/administration/courses/domain/admin_course.h"

#include <QList>
#include <QString>

#include <optional>

namespace vardek::admin_courses {

enum class CourseSort { newest, oldest, title };

// "Newest", "Oldest", "Title A–Z".
QString courseSortLabel(CourseSort sort);

// A sorted copy: newest/oldest by createdAt; title by the lower-case title, by character codes.
QList<AdminCourse> sortedCourses(QList<AdminCourse> courses, CourseSort sort);

// The category name (when not blank) and "Updated <d MMM yyyy>", joined by " · ".
QString courseTileSubtitle(const AdminCourse &course, const std::optional<QString> &categoryName);

// "Published 2 courses.", "Published 1 course.", "Published 1, 1 failed." (and "Archived …").
QString bulkResultMessage(bool publish, int succeeded, int failed);

// A course a bulk publish or archive could not change: its title (or id) and why.
struct BulkFailure {
    QString title;
    QString reason;
    friend bool operator==(const BulkFailure &, const BulkFailure &) = default;
};
// With the failures named: "Published 2, 1 failed: “Wound care basics”: Add a section first."
// (several joined by "; "); the plain message when none failed.
QString bulkResultMessage(bool publish, int succeeded, const QList<BulkFailure> &failures);

} // namespace vardek::admin_courses
