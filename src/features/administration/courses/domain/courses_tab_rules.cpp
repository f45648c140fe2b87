/*
 * Pure text and ordering helpers for a list of courses: they take values, return new ones and keep
 * no state. The longer bulkResultMessage builds on the shorter one and rewrites its ending, so the
 * two depend on each other's wording.
 */
#include "features/administration/courses/domain/courses_tab_rules.h"

#include <QStringList>

#include "core/utils/app_date_format.h"

#include <algorithm>

namespace vardek::admin_courses {

QString courseSortLabel(CourseSort sort)
{
    switch (sort) {
    case CourseSort::newest:
        return QStringLiteral("Newest");
    case CourseSort::oldest:
        return QStringLiteral("Oldest");
    // Leaves the switch for the final return, so a value outside the enumeration also gets a
    // label.
    case CourseSort::title:
        break;
    }
    return QStringLiteral("Title A–Z");
}

// The list arrives by value, so the caller's order is untouched. The sorts are stable: courses
// with equal keys keep their incoming order.
QList<AdminCourse> sortedCourses(QList<AdminCourse> courses, CourseSort sort)
{
    switch (sort) {
    case CourseSort::newest:
        std::stable_sort(courses.begin(), courses.end(),
                         [](const AdminCourse &a, const AdminCourse &b) { return a.createdAt > b.createdAt; });
        break;
    case CourseSort::oldest:
        std::stable_sort(courses.begin(), courses.end(),
                         [](const AdminCourse &a, const AdminCourse &b) { return a.createdAt < b.createdAt; });
        break;
    case CourseSort::title:
        std::stable_sort(courses.begin(), courses.end(), [](const AdminCourse &a, const AdminCourse &b) {
            return QString::compare(a.title.toLower(), b.title.toLower(), Qt::CaseSensitive) < 0;
        });
        break;
    }
    return courses;
}

QString courseTileSubtitle(const AdminCourse &course, const std::optional<QString> &categoryName)
{
    const QString updated = QStringLiteral("Updated ") + AppDateFormat::date(course.updatedAt);
    // Trimming serves only the blank test; the name is shown with its own spaces.
    if (categoryName && !categoryName->trimmed().isEmpty()) {
        return *categoryName + QStringLiteral(" · ") + updated;
    }
    return updated;
}

QString bulkResultMessage(bool publish, int succeeded, int failed)
{
    const QString verb = publish ? QStringLiteral("Published ") : QStringLiteral("Archived ");
    if (failed > 0) {
        return verb + QString::number(succeeded) + QStringLiteral(", ") + QString::number(failed) + QStringLiteral(" failed.");
    }
    return verb + QString::number(succeeded) + (succeeded == 1 ? QStringLiteral(" course.") : QStringLiteral(" courses."));
}

QString bulkResultMessage(bool publish, int succeeded, const QList<BulkFailure> &failures)
{
    // With no failures this gives the plain message; otherwise it ends in "failed.", whose full
    // stop is cut below.
    const QString counts = bulkResultMessage(publish, succeeded, int(failures.size()));
    if (failures.isEmpty()) {
        return counts;
    }
    QStringList named;
    for (const BulkFailure &failure : failures) {
        QString reason = failure.reason.trimmed();
        // The sentence gets its own full stop at the end, so "Add a section first." is named
        // without one.
        while (reason.endsWith(QLatin1Char('.'))) {
            reason.chop(1);
        }
        // The two-argument form fills both places in one pass, so a "%2" inside a title stays as
        // typed.
        named.append(QStringLiteral("\u201c%1\u201d: %2").arg(failure.title, reason));
    }
    // "… failed." becomes "… failed: …."
    return counts.left(counts.size() - 1) + QStringLiteral(": ") + named.join(QStringLiteral("; ")) + QLatin1Char('.');
}

} // namespace vardek::admin_courses
