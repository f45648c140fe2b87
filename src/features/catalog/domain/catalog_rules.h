#pragma once

// The rules of the catalog views: columns by width, the count line, and what the catalog course
// page offers the viewer.

#include <QString>

#include <optional>

namespace vardek::catalog {

namespace CatalogMetrics {
inline constexpr int cardGap = 24;
inline constexpr int cardRowGap = 32;
inline constexpr int cardPadding = 14;
inline constexpr int rowCoverWidth = 176;
inline constexpr int rowCoverHeight = 99;
inline constexpr int rowGap = 10;
// A next page's placeholder boxes: in the grid, and in the single column.
inline constexpr int gridSkeletonHeight = 120;
inline constexpr int rowSkeletonHeight = 72;
// The wait after the last keystroke of the search line.
inline constexpr int searchDebounceMs = 400;
} // namespace CatalogMetrics

// 4 columns from 1240 px of list width, 3 from 900, 2 from 600, else 1 (a single column of rows).
int catalogColumnCount(int listWidth);
// The width of one card of the grid: (width − (columns − 1) × 24) / columns.
double catalogCardWidth(int listWidth, int columns);

// "0 courses", "1 course", "45 courses"; "Courses" when no list is held.
QString courseCountLabel(std::optional<int> totalItems);

// The enrolment of the viewer in the course, as the course page needs it.
enum class CatalogEnrollmentStatus { active, expired, cancelled, completed };
struct CatalogEnrollmentFacts {
    CatalogEnrollmentStatus status = CatalogEnrollmentStatus::active;
    int progressPercent = 0;

    friend bool operator==(const CatalogEnrollmentFacts &, const CatalogEnrollmentFacts &) = default;
};

enum class CourseActionKind {
    viewContent,     // an administrator: the content, whatever the enrolments
    reviewCourse,    // completed, or progress of 100 or more
    openCourse,      // progress of 0 or less
    continueCourse,  // under way
    notEnrolled,     // the look-up is final and found nothing
    accessExpired,
    enrollmentEnded, // cancelled
    nothing,         // the look-up is not final yet
};

struct CourseAction {
    CourseActionKind kind = CourseActionKind::nothing;
    // The button's label or the muted sentence; empty for nothing.
    QString text;

    // The first four kinds are buttons that open the course outline.
    bool isButton() const
    {
        return kind == CourseActionKind::viewContent || kind == CourseActionKind::reviewCourse
            || kind == CourseActionKind::openCourse || kind == CourseActionKind::continueCourse;
    }
};

// What the catalog course page offers, decided in this order: an administrator; an active or
// completed enrolment; no enrolment (a sentence once the look-up is final, nothing before); an
// expired or a cancelled enrolment.
CourseAction courseActionFor(bool isAdministrator, bool lookupResolved,
                             const std::optional<CatalogEnrollmentFacts> &enrollment);

} // namespace vardek::catalog
