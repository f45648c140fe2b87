/*
 * Reads the rows of the grading lists from JSON. Required keys go straight to the json readers,
 * and optional ones pass through optionalValue, which separates "not there" from "wrong type". A
 * row is returned only after its last key was read, so one bad key fails the whole row.
 */
#include "features/administration/assessments/domain/grading_records.h"

#include "core/network/json_read.h"

namespace vardek::assessments {

namespace {

// The result type follows from the reader passed in, so requireInt64 yields an optional qint64.
template <typename Read>
auto optionalValue(const QJsonObject &json, QStringView key, Read read)
    -> std::optional<std::decay_t<std::invoke_result_t<Read &, const QJsonObject &, QStringView>>>
{
    const QJsonValue value = json.value(key);
    // For "score", a missing key or null gives an empty optional and 85 gives 85, while the string
    // "85" reaches the reader and throws.
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return read(json, key);
}

} // namespace

AdminQuizAttemptSummary AdminQuizAttemptSummary::fromJson(const QJsonObject &json)
{
    AdminQuizAttemptSummary row;
    row.id = json::requireString(json, u"id");
    row.userId = json::requireString(json, u"userId");
    row.attemptNumber = json::requireInt64(json, u"attemptNumber");
    row.status = quizzes::quizAttemptStatusFromWireValue(json::requireString(json, u"status"));
    row.score = optionalValue(json, u"score", json::requireInt64);
    row.passed = optionalValue(json, u"passed", json::requireBool);
    row.startedAt = json::requireDateTime(json, u"startedAt");
    row.submittedAt = optionalValue(json, u"submittedAt", json::requireDateTime);
    (void)optionalValue(json, u"gradedAt", json::requireDateTime);
    return row;
}

AdminAssignmentSubmission AdminAssignmentSubmission::fromJson(const QJsonObject &json)
{
    AdminAssignmentSubmission row;
    row.id = json::requireString(json, u"id");
    row.userId = json::requireString(json, u"userId");
    row.status = assignments::assignmentSubmissionStatusFromWireValue(json::requireString(json, u"status"));
    row.submittedAt = json::requireDateTime(json, u"submittedAt");
    row.textResponse = optionalValue(json, u"textResponse", json::requireString);
    row.fileUrl = optionalValue(json, u"fileUrl", json::requireString);
    row.fileName = optionalValue(json, u"fileName", json::requireString);
    const QJsonValue grades = json.value(u"grades");
    // Missing or null grades leave the list empty, and latestGrade() then returns nothing.
    // optionalValue does not fit here because readList also needs an element reader.
    if (!grades.isUndefined() && !grades.isNull()) {
        row.grades = json::readList(json, u"grades", &AssignmentGrade::fromJson);
    }
    return row;
}

} // namespace vardek::assessments
