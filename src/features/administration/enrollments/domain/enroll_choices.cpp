/*
 * Keeps the course dialog's selection and derives its texts: title matching, the button label and
 * the message after a run. Apart from CourseSelection the functions hold no state.
 */
#include "features/administration/enrollments/domain/enroll_choices.h"

#include <algorithm>

namespace vardek::admin_enrollments {

// Compares ids alone, so a choice is removed even if its title differs by now. A course ticked
// again moves to the end.
void CourseSelection::toggle(const EnrollCourseChoice &course)
{
    if (contains(course.courseId)) {
        choices_.removeIf([&](const EnrollCourseChoice &choice) { return choice.courseId == course.courseId; });
    } else {
        choices_.append(course);
    }
}

bool CourseSelection::contains(const QString &courseId) const
{
    return std::any_of(choices_.begin(), choices_.end(),
                       [&](const EnrollCourseChoice &choice) { return choice.courseId == courseId; });
}

QString courseQueryOf(const QString &text)
{
    return text.trimmed().toLower();
}

// The query must already be lower-cased: "qt" finds "Intro to Qt", but "Qt" would not.
bool courseTitleMatches(const QString &title, const QString &query)
{
    return query.isEmpty() || title.toLower().contains(query);
}

QString enrollCoursesButtonLabel(qsizetype chosen)
{
    if (chosen <= 1) {
        return QStringLiteral("Enroll");
    }
    return QStringLiteral("Enroll ") + QString::number(chosen) + QStringLiteral(" courses");
}

std::optional<QString> enrollRunMessage(int made, const QList<EnrollCourseChoice> &chosen)
{
    const qsizetype n = chosen.size();
    // Also guards chosen.first() below against an empty list.
    if (made <= 0 || n == 0) {
        return std::nullopt;
    }
    if (made == n && n == 1) {
        return QStringLiteral("Enrolled in ") + chosen.first().title + QLatin1Char('.');
    }
    if (made == n) {
        return QStringLiteral("Enrolled in ") + QString::number(made) + QStringLiteral(" courses.");
    }
    // Reached for a partial run, such as "Enrolled in 2 of 3 courses."
    return QStringLiteral("Enrolled in ") + QString::number(made) + QStringLiteral(" of ") + QString::number(n)
           + QStringLiteral(" courses.");
}

} // namespace vardek::admin_enrollments
