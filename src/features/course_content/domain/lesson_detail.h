#pragma once

// One lesson with its typed content and the student's progress, the course progress read, and
// the progress body the client sends. Read strictly, like the outline.

#include "features/course_content/domain/lesson_type.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <variant>

namespace vardek::course_content {

struct VideoLessonContent {
    QString playerUrl{};
    friend bool operator==(const VideoLessonContent &, const VideoLessonContent &) = default;
};

struct PdfLessonContent {
    // Trimmed; none when absent or blank.
    std::optional<QString> sourceUrl{};
    // True only for the JSON literal true.
    bool allowShare = false;
    friend bool operator==(const PdfLessonContent &, const PdfLessonContent &) = default;
};

struct PowerPointLessonContent {
    friend bool operator==(const PowerPointLessonContent &, const PowerPointLessonContent &) = default;
};

struct QuizLessonContent {
    QString title{};
    std::optional<qint64> timeLimitSeconds;
    qint64 passingScorePercent = 0;
    qint64 maxAttempts = 0;
    // 1 when absent or null.
    qint64 questionsPerPage = 1;
    friend bool operator==(const QuizLessonContent &, const QuizLessonContent &) = default;
};

struct AssignmentLessonContent {
    QString title{};
    std::optional<QString> description{};
    std::optional<QDateTime> dueAt{};
    std::optional<qint64> maxScore;
    bool allowLateSubmission = false;
    friend bool operator==(const AssignmentLessonContent &, const AssignmentLessonContent &) = default;
};

struct TextLessonContent {
    QString bodyHtml{};
    friend bool operator==(const TextLessonContent &, const TextLessonContent &) = default;
};

// One of the six kinds, picked by the lesson's type.
using LessonContent = std::variant<VideoLessonContent, PdfLessonContent, PowerPointLessonContent, QuizLessonContent,
                                   AssignmentLessonContent, TextLessonContent>;

// Reads the content object of a lesson of that type.
LessonContent lessonContentFromJson(LessonType type, const QJsonObject &json);

struct LessonProgressDetail {
    LessonProgressStatus status{};
    qint64 progressPercent = 0;
    std::optional<qint64> lastPositionSeconds;
    std::optional<qint64> lastPageNumber;

    // Also checks "lessonId" and "courseId" (required texts), "lastSlideNumber" (integer or none)
    // and "completedAt" (a date or none), which it does not keep.
    static LessonProgressDetail fromJson(const QJsonObject &json);

    friend bool operator==(const LessonProgressDetail &, const LessonProgressDetail &) = default;
};

struct LessonDetail {
    QString id{};
    QString title{};
    LessonType type{};
    // None when "content" is absent or null, whatever the type.
    std::optional<LessonContent> content{};
    std::optional<LessonProgressDetail> progress{};

    static LessonDetail fromJson(const QJsonObject &json);

    friend bool operator==(const LessonDetail &, const LessonDetail &) = default;
};

// The only progress body the client sends.
struct LessonProgressUpdate {
    LessonProgressStatus status{};
    qint64 progressPercent = 0;
    std::optional<qint64> lastPositionSeconds;
    std::optional<qint64> lastPageNumber;

    // "status" (the wire value) and "progressPercent"; "lastPositionSeconds" and "lastPageNumber"
    // only when set (never null).
    QJsonObject toJson() const;

    friend bool operator==(const LessonProgressUpdate &, const LessonProgressUpdate &) = default;
};

// One entry of the course progress read's "lessons" ("lessonId", "status", "progressPercent",
// "completedAt"); like the summary, checked for its shape and not kept.
struct LessonProgressSummary {
    static LessonProgressSummary fromJson(const QJsonObject &json);

    friend bool operator==(const LessonProgressSummary &, const LessonProgressSummary &) = default;
};

// The answer of the course progress read. The client keeps none of it; reading it checks its
// shape ("userId", "courseId", the counts, the dates and each entry of "lessons").
struct CourseProgressSummary {
    static CourseProgressSummary fromJson(const QJsonObject &json);

    friend bool operator==(const CourseProgressSummary &, const CourseProgressSummary &) = default;
};

// The view memory of one course's pages for the run (never stored).
struct OutlineViewSession {
    double outlineScrollOffset = 0;
    double curriculumScrollOffset = 0;
};

} // namespace vardek::course_content
