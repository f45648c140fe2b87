#pragma once

// A student's submissions of an assignment lesson and their grades, as the provider's service
// lists them. The grading of submissions in the administration reads statuses and grades with
// the same records. Reading is strict: a missing status or time, a time that is not ISO-8601 or a
// grade without a score fails the whole record (and the list that holds it).

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vardek::assignments {

// "SUBMITTED", "GRADED", "RESUBMIT_REQUESTED".
enum class AssignmentSubmissionStatus { submitted, graded, resubmitRequested };

QString wireValue(AssignmentSubmissionStatus status);
// The first member whose wire value equals the text exactly; any other text (lower case
// included) reads as submitted.
AssignmentSubmissionStatus assignmentSubmissionStatusFromWireValue(const QString &text);

struct AssignmentGrade {
    int score = 0;
    std::optional<QString> feedback;

    // Also checks "gradedAt" (a required ISO-8601 time), which it does not keep.
    static AssignmentGrade fromJson(const QJsonObject &json);

    friend bool operator==(const AssignmentGrade &, const AssignmentGrade &) = default;
};

struct AssignmentSubmission {
    AssignmentSubmissionStatus status = AssignmentSubmissionStatus::submitted;
    QDateTime submittedAt;
    std::optional<QString> textResponse;
    // Where the handed-in file can be opened.
    std::optional<QString> fileUrl;
    std::optional<QString> fileName;
    // Newest first, as sent; empty when "grades" is absent.
    QList<AssignmentGrade> grades;

    // Also checks "id" (a required text), which it does not keep.
    static AssignmentSubmission fromJson(const QJsonObject &json);

    const AssignmentGrade *latestGrade() const { return grades.isEmpty() ? nullptr : &grades.first(); }

    friend bool operator==(const AssignmentSubmission &, const AssignmentSubmission &) = default;
};

} // namespace vardek::assignments
