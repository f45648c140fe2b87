#pragma once

// The three reports the service computes for administrators (course progress, grades, enrolment),
// their kinds and filters, and the paging rule of reports that carry several paged lists.
//
// Records are read strictly: a required key that is missing or mistyped, or an optional key that
// is present (not null) with another type, fails the whole report. The meta keys are lenient:
// anything that is not a readable pagination object reads as no meta. `lessonBreakdown` keeps
// "absent" apart from "empty": only a non-empty list shows its section.

#include "core/network/pagination.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace vardek::admin_reports {

enum class ReportType { courseProgress, grades, enrollment };

inline constexpr ReportType allReportTypes[] = {ReportType::courseProgress, ReportType::grades, ReportType::enrollment};

// The path segment of every request of the kind: "course_progress", "grades", "enrollment".
QString wireValue(ReportType type);
// "Progress", "Grades", "Enrollment".
QString label(ReportType type);

// What to report on; the value with nothing set filters nothing.
struct ReportFilters {
    std::optional<QDate> startDate{};
    std::optional<QDate> endDate{};
    std::optional<QString> courseId{};

    struct Changes {
        std::optional<QDate> startDate{};
        std::optional<QDate> endDate{};
        std::optional<QString> courseId{};
        bool clearCourseId = false;
    };
    // A given value replaces the old one, an absent one keeps it; clearCourseId removes the course
    // whatever courseId says. A single date cannot be removed this way (only by the empty value).
    ReportFilters copyWith(const Changes &changes) const;

    bool isEmpty() const { return !startDate && !endDate && !courseId; }
    friend bool operator==(const ReportFilters &, const ReportFilters &) = default;
};

struct EnrollmentTrendPoint {
    QString month; // as the service sends it
    int enrollmentCount = 0;

    static EnrollmentTrendPoint fromJson(const QJsonObject &json);
    friend bool operator==(const EnrollmentTrendPoint &, const EnrollmentTrendPoint &) = default;
};

struct EnrollmentReport {
    int active = 0;
    int expired = 0;
    int cancelled = 0;
    int completed = 0;
    QList<EnrollmentTrendPoint> monthlyTrend{};
    std::optional<PaginationMeta> monthlyTrendMeta{};

    static EnrollmentReport fromJson(const QJsonObject &json);
    bool hasNextPage() const;
    // The totals stay those of this report (the first page); the trend grows; the meta is next's.
    // On a report that goes (an rvalue) the lists grow in place instead of being copied.
    EnrollmentReport append(const EnrollmentReport &next) const &;
    EnrollmentReport append(const EnrollmentReport &next) &&;
    friend bool operator==(const EnrollmentReport &, const EnrollmentReport &) = default;
};

struct QuizGradeRow {
    QString quizTitle;
    QString courseTitle;
    int attemptCount = 0;
    int gradedAttemptCount = 0;
    std::optional<double> averageScore{};
    std::optional<double> passRatePercent{};

    static QuizGradeRow fromJson(const QJsonObject &json);
    friend bool operator==(const QuizGradeRow &, const QuizGradeRow &) = default;
};

struct AssignmentGradeRow {
    QString assignmentTitle;
    QString courseTitle;
    int submissionCount = 0;
    int gradedCount = 0;
    std::optional<double> averageScore{};

    static AssignmentGradeRow fromJson(const QJsonObject &json);
    friend bool operator==(const AssignmentGradeRow &, const AssignmentGradeRow &) = default;
};

struct GradesReport {
    QList<QuizGradeRow> quizzes{};
    QList<AssignmentGradeRow> assignments{};
    std::optional<PaginationMeta> quizzesMeta{};
    std::optional<PaginationMeta> assignmentsMeta{};

    static GradesReport fromJson(const QJsonObject &json);
    bool hasNextPage() const;
    GradesReport append(const GradesReport &next) const &;
    GradesReport append(const GradesReport &next) &&;
    bool isEmpty() const { return quizzes.isEmpty() && assignments.isEmpty(); }
    friend bool operator==(const GradesReport &, const GradesReport &) = default;
};

struct CourseProgressRow {
    QString courseId;
    QString courseTitle;
    int enrolledCount = 0;
    double averageProgressPercent = 0;
    int completedCount = 0;

    static CourseProgressRow fromJson(const QJsonObject &json);
    friend bool operator==(const CourseProgressRow &, const CourseProgressRow &) = default;
};

struct LessonBreakdownRow {
    QString lessonId;
    QString lessonTitle;
    int completedCount = 0;
    int totalStudents = 0;

    static LessonBreakdownRow fromJson(const QJsonObject &json);
    friend bool operator==(const LessonBreakdownRow &, const LessonBreakdownRow &) = default;
};

// The summary of the course-progress report (not the student's progress in one course).
struct CourseProgressSummary {
    int courseCount = 0;
    int enrolledCount = 0;
    int completedCount = 0;
    double averageProgressPercent = 0;

    static CourseProgressSummary fromJson(const QJsonObject &json);
    friend bool operator==(const CourseProgressSummary &, const CourseProgressSummary &) = default;
};

struct CourseProgressReport {
    QList<CourseProgressRow> courses{};
    std::optional<QList<LessonBreakdownRow>> lessonBreakdown{}; // absent differs from empty
    std::optional<CourseProgressSummary> summary{};
    std::optional<PaginationMeta> coursesMeta{};
    std::optional<PaginationMeta> lessonBreakdownMeta{};

    static CourseProgressReport fromJson(const QJsonObject &json);
    bool hasNextPage() const;
    CourseProgressReport append(const CourseProgressReport &next) const &;
    CourseProgressReport append(const CourseProgressReport &next) &&;
    friend bool operator==(const CourseProgressReport &, const CourseProgressReport &) = default;
};

// One report as the screen holds it; which view shows it follows the alternative, not the kind.
using AnyReport = std::variant<CourseProgressReport, GradesReport, EnrollmentReport>;

bool hasNextPage(const AnyReport &report);
// old.append(next) when both are of the same kind, otherwise next. The old report is taken by
// value: moved in, its lists grow without a copy.
AnyReport appendReport(AnyReport old, const AnyReport &next);
// Reads a report page of the kind. A page that holds none of its kind's keys (lists, summary,
// metas) fails as a JsonReadError: a malformed answer is never shown as an empty report.
AnyReport readReport(ReportType type, const QJsonObject &json);

} // namespace vardek::admin_reports
