#pragma once

// What the enrol dialogs hand back, and the rules around them that are not widgets: the course
// dialog's selection (insertion order; a course the search hides stays chosen), its search over
// titles and its button label, and the message of a run that enrols one user in several courses.

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vardek::admin_enrollments {

struct EnrollCourseChoice {
    QString courseId{};
    // The course title at the time of choosing.
    QString title{};
    friend bool operator==(const EnrollCourseChoice &, const EnrollCourseChoice &) = default;
};

// At least one choice; one expiry for all of them (none: access without end).
struct EnrollCourseResult {
    QList<EnrollCourseChoice> choices{};
    std::optional<QDateTime> expiresAt{};
};

// The chosen courses of the course dialog, in the order they were ticked.
class CourseSelection {
public:
    // Removes a chosen course, or adds it at the end.
    void toggle(const EnrollCourseChoice &course);
    bool contains(const QString &courseId) const;
    qsizetype size() const { return choices_.size(); }
    bool isEmpty() const { return choices_.isEmpty(); }
    const QList<EnrollCourseChoice> &choices() const { return choices_; }

private:
    QList<EnrollCourseChoice> choices_;
};

// The search text as the course dialog compares it: trimmed and lower-cased.
QString courseQueryOf(const QString &text);
// Whether a title is offered for a query made by courseQueryOf (every title for an empty one).
bool courseTitleMatches(const QString &title, const QString &query);
// "Enroll" for at most one chosen course, else "Enroll 3 courses".
QString enrollCoursesButtonLabel(qsizetype chosen);

// The outcome message of enrolling one user in n chosen courses of which k were made:
// "Enrolled in Course A." (k = n = 1), "Enrolled in 2 courses." (k = n > 1),
// "Enrolled in 1 of 2 courses." (0 < k < n); none for k = 0 (the caller shows the last failure).
std::optional<QString> enrollRunMessage(int made, const QList<EnrollCourseChoice> &chosen);

} // namespace vardek::admin_enrollments
