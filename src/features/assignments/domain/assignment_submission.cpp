/*
 * Reads the service's JSON into submissions and their grades, and maps a status to its wire text
 * and back. A submission reads its grades through AssignmentGrade::fromJson, so an error in one
 * grade ends the reading of the whole submission.
 */
#include "features/assignments/domain/assignment_submission.h"

#include "core/network/json_read.h"
#include "core/network/json_strict.h"

#include <QJsonArray>

namespace vardek::assignments {

namespace strict = json::strict;

QString wireValue(AssignmentSubmissionStatus status)
{
    switch (status) {
    case AssignmentSubmissionStatus::submitted: return QStringLiteral("SUBMITTED");
    case AssignmentSubmissionStatus::graded: return QStringLiteral("GRADED");
    case AssignmentSubmissionStatus::resubmitRequested: return QStringLiteral("RESUBMIT_REQUESTED");
    }
    return QStringLiteral("SUBMITTED");
}

AssignmentSubmissionStatus assignmentSubmissionStatusFromWireValue(const QString &text)
{
    // Searches through wireValue(), so each text is written only there. A new status must join
    // this list as well, or its text would read as submitted.
    for (const auto status : {AssignmentSubmissionStatus::submitted, AssignmentSubmissionStatus::graded,
                              AssignmentSubmissionStatus::resubmitRequested}) {
        if (text == wireValue(status)) {
            return status;
        }
    }
    return AssignmentSubmissionStatus::submitted;
}

AssignmentGrade AssignmentGrade::fromJson(const QJsonObject &json)
{
    AssignmentGrade grade;
    grade.score = json::requireInt(json, u"score");
    grade.feedback = strict::optionalString(json, u"feedback");
    // Called for its check alone; the value is dropped.
    json::requireDateTime(json, u"gradedAt");
    return grade;
}

AssignmentSubmission AssignmentSubmission::fromJson(const QJsonObject &json)
{
    AssignmentSubmission submission;
    // Also only a check: a record without an id fails here, before anything else is read.
    json::requireString(json, u"id");
    submission.status = assignmentSubmissionStatusFromWireValue(json::requireString(json, u"status"));
    submission.submittedAt = json::requireDateTime(json, u"submittedAt");
    submission.textResponse = strict::optionalString(json, u"textResponse");
    submission.fileUrl = strict::optionalString(json, u"fileUrl");
    submission.fileName = strict::optionalString(json, u"fileName");
    // When the array is absent, the list stays empty and latestGrade() returns null.
    if (const auto grades = strict::optionalArray(json, u"grades")) {
        submission.grades = json::within(QStringLiteral("grades"), [&] {
            // latestGrade() takes the first entry as the newest, so the array's order has to reach
            // the record unchanged.
            return json::objectList(*grades, &AssignmentGrade::fromJson);
        });
    }
    return submission;
}

} // namespace vardek::assignments
