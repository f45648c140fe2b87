#pragma once

// How report figures are written and where the painted parts of a report go. Counts are plain
// decimal integers; a rounded value goes to the whole number with halves away from zero (86.5 is
// 87, 87.5 is 88: printf's "%.0f" would round halves to even); "—" stands for a missing value.

#include "features/administration/reports/domain/report_records.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace vardek::admin_reports {

inline const QString missingValueText = QStringLiteral("\u2014");

// The value rounded to a whole number, halves away from zero: "88".
QString wholeNumberText(double value);
// The same followed by "%": "88%".
QString roundedPercentText(double value);
// A rounded percentage, or "—" without a value.
QString optionalPercentText(const std::optional<double> &value);
// A whole number without "%", or "—" without a value.
QString optionalWholeText(const std::optional<double> &value);
// The share of one status in the status mix: count × 100 ÷ sum, rounded, with "%"; a sum of 0
// counts as 1, so every share of an empty mix reads "0%".
QString pct(qint64 count, qint64 sum);

// --- What the page shows of a report.
struct SummaryItem {
    QString label;
    QString value;
    bool emphasised = false;
    friend bool operator==(const SummaryItem &, const SummaryItem &) = default;
};

// The figures of the summary strip. Course progress: "Courses", "Enrolled", "Avg progress",
// "Completed" from the summary, or without one from the rows shown (count, sums, mean). Grades:
// "Quizzes" and "Assignments", the rows shown. Enrolment: "Active", "Completed", "Expired" and
// "Cancelled", the last two emphasised above 0.
QList<SummaryItem> summaryItems(const AnyReport &report);
// Whether the report has nothing to show (no course rows; no quiz and no assignment rows). An
// enrolment report is never empty.
bool isEmptyReport(const AnyReport &report);

// The texts of a table row, column by column.
QStringList tableRow(const CourseProgressRow &row);   // Course, Enrolled, Avg progress, Completed
QStringList tableRow(const LessonBreakdownRow &row);  // Lesson, Completed, Students
QStringList tableRow(const QuizGradeRow &row);        // Quiz, Course, Attempts, Graded, Avg, Pass
QStringList tableRow(const AssignmentGradeRow &row);  // Assignment, Course, Submissions, Graded, Avg

// --- Summary strip: columns by the strip's width (1 to 4 from 720 px, 2 from 420 px, else 1).
int summaryStripColumns(int itemCount, double width);
int summaryStripRows(int itemCount, int columns);

// --- Status mix: segments proportional to the counts in the order active, completed, expired,
// cancelled; a count of 0 has none. All four 0: one neutral segment over the whole width.
enum class StatusMixPart { active, completed, expired, cancelled, neutral };

struct StatusMixSegment {
    StatusMixPart part = StatusMixPart::neutral;
    double x = 0;
    double width = 0;
    friend bool operator==(const StatusMixSegment &, const StatusMixSegment &) = default;
};

QList<StatusMixSegment> statusMixSegments(const EnrollmentReport &report, double width);
qint64 totalOf(const EnrollmentReport &report);

// --- Trend bars: n bars 8 px apart over the width; the track fills the height, the bar rises
// value ÷ max(largest, 1) of it (none when 0). No values, no bars.
inline constexpr double trendBarGap = 8;

struct TrendBar {
    QRectF track;
    std::optional<QRectF> bar;
};

QList<TrendBar> trendBars(const QList<int> &values, double width, double height);

} // namespace vardek::admin_reports
