/*
 * Pure functions behind the catalog views: a list width becomes a column count and a card width, a
 * total becomes its label, and the viewer's role and enrolment become one CourseAction. They keep
 * no state, so equal arguments give equal answers.
 */
#include "features/catalog/domain/catalog_rules.h"

namespace vardek::catalog {

int catalogColumnCount(int listWidth)
{
    // Tested from the widest down, so the first match decides: 1239 gives 3, 599 gives 1.
    if (listWidth >= 1240) {
        return 4;
    }
    if (listWidth >= 900) {
        return 3;
    }
    if (listWidth >= 600) {
        return 2;
    }
    return 1;
}

double catalogCardWidth(int listWidth, int columns)
{
    // Gaps lie between cards, not at the edges: 1240 px in 4 columns gives (1240 − 72) / 4 = 292.
    // columns must not be 0.
    return (listWidth - (columns - 1) * double(CatalogMetrics::cardGap)) / columns;
}

QString courseCountLabel(std::optional<int> totalItems)
{
    if (!totalItems) {
        return QStringLiteral("Courses");
    }
    return QString::number(*totalItems) + (*totalItems == 1 ? QStringLiteral(" course") : QStringLiteral(" courses"));
}

CourseAction courseActionFor(bool isAdministrator, bool lookupResolved,
                             const std::optional<CatalogEnrollmentFacts> &enrollment)
{
    if (isAdministrator) {
        return {CourseActionKind::viewContent, QStringLiteral("View content")};
    }
    // lookupResolved matters only here; an enrolment that is present is used whatever the flag
    // says.
    if (!enrollment) {
        return lookupResolved ? CourseAction{CourseActionKind::notEnrolled, QStringLiteral("You are not enrolled in this course.")}
                              : CourseAction{};
    }
    switch (enrollment->status) {
    case CatalogEnrollmentStatus::active:
    case CatalogEnrollmentStatus::completed:
        // Completed at 40 percent is a review, and so is active at 100; active at 0 opens, at 1 to
        // 99 continues.
        if (enrollment->status == CatalogEnrollmentStatus::completed || enrollment->progressPercent >= 100) {
            return {CourseActionKind::reviewCourse, QStringLiteral("Review course")};
        }
        if (enrollment->progressPercent <= 0) {
            return {CourseActionKind::openCourse, QStringLiteral("Open course")};
        }
        return {CourseActionKind::continueCourse, QStringLiteral("Continue")};
    case CatalogEnrollmentStatus::expired:
        return {CourseActionKind::accessExpired, QStringLiteral("Your access to this course has expired.")};
    case CatalogEnrollmentStatus::cancelled:
        break;
    }
    return {CourseActionKind::enrollmentEnded, QStringLiteral("This enrollment is no longer active.")};
}

} // namespace vardek::catalog
