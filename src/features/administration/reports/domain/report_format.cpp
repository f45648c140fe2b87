/*
 * Computes the texts and the geometry a report is shown with, as functions that keep no state and
 * can be called in any order. Rounded figures all pass through wholeNumberText, so cards, table
 * cells and shares round alike. The summary and emptiness checks branch on the kind held by the
 * variant. The status mix and the trend bars are returned as positions and sizes within the width
 * and height given, and painting them is left to the caller.
 */
#include "features/administration/reports/domain/report_format.h"

#include <algorithm>
#include <cmath>

namespace vardek::admin_reports {

// Small negatives follow the same rule as the rest: -0.4 reads "0", while -0.5 goes away from zero
// to "-1".
QString wholeNumberText(double value)
{
    // + 0.0 turns a rounded -0 into 0.
    return QString::number(std::round(value) + 0.0, 'f', 0);
}

QString roundedPercentText(double value)
{
    return wholeNumberText(value) + QLatin1Char('%');
}

QString optionalPercentText(const std::optional<double> &value)
{
    return value ? roundedPercentText(*value) : missingValueText;
}

QString optionalWholeText(const std::optional<double> &value)
{
    return value ? wholeNumberText(*value) : missingValueText;
}

QString pct(qint64 count, qint64 sum)
{
    const double divisor = sum == 0 ? 1.0 : double(sum);
    // Each share is rounded on its own, so the texts need not add up to 100%: three equal counts
    // of 1 with a sum of 3 read "33%" each.
    return roundedPercentText(double(count) * 100.0 / divisor);
}

QList<SummaryItem> summaryItems(const AnyReport &report)
{
    if (const auto *progress = std::get_if<CourseProgressReport>(&report)) {
        // A summary in the answer wins over the rows, which may be just the pages loaded so far.
        if (const auto &summary = progress->summary) {
            return {{QStringLiteral("Courses"), QString::number(summary->courseCount)},
                    {QStringLiteral("Enrolled"), QString::number(summary->enrolledCount)},
                    {QStringLiteral("Avg progress"), roundedPercentText(summary->averageProgressPercent)},
                    {QStringLiteral("Completed"), QString::number(summary->completedCount)}};
        }
        // The sums are 64-bit, so adding up many int counts does not overflow.
        qint64 enrolled = 0;
        qint64 completed = 0;
        double progressSum = 0;
        for (const CourseProgressRow &row : progress->courses) {
            enrolled += row.enrolledCount;
            completed += row.completedCount;
            progressSum += row.averageProgressPercent;
        }
        // The mean is not weighted by enrolment: a course of 10 students at 50% and one of a
        // single student at 100% give 75%. Without rows it is 0, which avoids dividing by zero.
        const double mean = progress->courses.isEmpty() ? 0.0 : progressSum / double(progress->courses.size());
        return {{QStringLiteral("Courses"), QString::number(progress->courses.size())},
                {QStringLiteral("Enrolled"), QString::number(enrolled)},
                {QStringLiteral("Avg progress"), roundedPercentText(mean)},
                {QStringLiteral("Completed"), QString::number(completed)}};
    }
    if (const auto *grades = std::get_if<GradesReport>(&report)) {
        // These are the rows loaded so far, so both figures can grow as further pages are
        // appended.
        return {{QStringLiteral("Quizzes"), QString::number(grades->quizzes.size())},
                {QStringLiteral("Assignments"), QString::number(grades->assignments.size())}};
    }
    // The other two kinds have returned above, so std::get finds its alternative.
    const auto &enrollment = std::get<EnrollmentReport>(report);
    return {{QStringLiteral("Active"), QString::number(enrollment.active)},
            {QStringLiteral("Completed"), QString::number(enrollment.completed)},
            {QStringLiteral("Expired"), QString::number(enrollment.expired), enrollment.expired > 0},
            {QStringLiteral("Cancelled"), QString::number(enrollment.cancelled), enrollment.cancelled > 0}};
}

bool isEmptyReport(const AnyReport &report)
{
    if (const auto *progress = std::get_if<CourseProgressReport>(&report)) {
        return progress->courses.isEmpty();
    }
    if (const auto *grades = std::get_if<GradesReport>(&report)) {
        return grades->isEmpty();
    }
    return false;
}

QStringList tableRow(const CourseProgressRow &row)
{
    return {row.courseTitle, QString::number(row.enrolledCount), roundedPercentText(row.averageProgressPercent),
            QString::number(row.completedCount)};
}

QStringList tableRow(const LessonBreakdownRow &row)
{
    return {row.lessonTitle, QString::number(row.completedCount), QString::number(row.totalStudents)};
}

QStringList tableRow(const QuizGradeRow &row)
{
    return {row.quizTitle,
            row.courseTitle,
            QString::number(row.attemptCount),
            QString::number(row.gradedAttemptCount),
            optionalPercentText(row.averageScore),
            optionalPercentText(row.passRatePercent)};
}

QStringList tableRow(const AssignmentGradeRow &row)
{
    return {row.assignmentTitle, row.courseTitle, QString::number(row.submissionCount), QString::number(row.gradedCount),
            optionalWholeText(row.averageScore)};
}

int summaryStripColumns(int itemCount, double width)
{
    if (width >= 720) {
        // A wide strip gets no more columns than it has items: 2 items at 800 px take 2 columns,
        // and 0 items still give 1, so the result can be used as a divisor.
        return std::clamp(itemCount, 1, 4);
    }
    return width >= 420 ? 2 : 1;
}

int summaryStripRows(int itemCount, int columns)
{
    if (columns <= 0 || itemCount <= 0) {
        return 0;
    }
    // Integer division rounded up: 4 items in 3 columns are (4 + 3 - 1) / 3 = 2 rows.
    return (itemCount + columns - 1) / columns;
}

qint64 totalOf(const EnrollmentReport &report)
{
    // Widening the first term makes the whole addition 64-bit.
    return qint64(report.active) + report.completed + report.expired + report.cancelled;
}

QList<StatusMixSegment> statusMixSegments(const EnrollmentReport &report, double width)
{
    // The order of this array is the order of the segments from left to right.
    const std::pair<StatusMixPart, int> parts[] = {{StatusMixPart::active, report.active},
                                                   {StatusMixPart::completed, report.completed},
                                                   {StatusMixPart::expired, report.expired},
                                                   {StatusMixPart::cancelled, report.cancelled}};
    double sum = 0;
    for (const auto &[part, count] : parts) {
        // A negative count adds nothing, in step with the loop below that skips it; otherwise the
        // widths would not add up to the full width.
        sum += std::max(count, 0);
    }
    if (sum <= 0) {
        return {StatusMixSegment{.part = StatusMixPart::neutral, .x = 0, .width = width}};
    }
    QList<StatusMixSegment> segments;
    double x = 0;
    for (const auto &[part, count] : parts) {
        if (count <= 0) {
            continue;
        }
        // Counts 3, 0, 1, 0 over a width of 200 give active from 0 to 150 and expired from 150 to
        // 200; the skipped parts leave no gap because x moves on only for a drawn one.
        const double w = width * double(count) / sum;
        segments.append({.part = part, .x = x, .width = w});
        x += w;
    }
    return segments;
}

QList<TrendBar> trendBars(const QList<int> &values, double width, double height)
{
    QList<TrendBar> bars;
    // max_element must not be dereferenced on an empty list, and n divides the width below, so
    // this check has to come first.
    if (values.isEmpty()) {
        return bars;
    }
    const int n = int(values.size());
    const double largest = double(*std::max_element(values.begin(), values.end()));
    // The floor of 1 keeps the division below defined when all values are 0.
    const double scale = std::max(largest, 1.0);
    // There is one gap fewer than bars: 4 values over 100 px leave (100 - 24) / 4 = 19 px each,
    // starting at 0, 27, 54 and 81, so the last ends at 100.
    const double w = (width - (n - 1) * trendBarGap) / n;
    bars.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double x = i * (w + trendBarGap);
        TrendBar bar{.track = QRectF(x, 0, w, height), .bar = std::nullopt};
        const double h = double(values.at(i)) / scale * height;
        if (h > 0) {
            // y grows downwards, so the bar starts at height - h to stand on the bottom of its
            // track. Values 2 and 4 at a height of 50 give bars 25 and 50 high, the first starting
            // at y 25. A value of 0 or less keeps its track and has no bar.
            bar.bar = QRectF(x, height - h, w, h);
        }
        bars.append(bar);
    }
    return bars;
}

} // namespace vardek::admin_reports
