/*
 * Turns the JSON of a lesson, its progress and the course progress into typed values, and builds
 * the progress body that goes back. A lesson's type is read first because it decides how the
 * "content" object is read; progress is read independently of it. Values cast to void are read for
 * the check alone and then dropped, so those calls are part of the format's rules even though no
 * result depends on them.
 */
#include "features/course_content/domain/lesson_detail.h"

#include "core/network/json_read.h"
#include "core/network/json_strict.h"

namespace vardek::course_content {

namespace strict = json::strict;

LessonContent lessonContentFromJson(LessonType type, const QJsonObject &json)
{
    // The type alone picks the reader. The keys found in the object are never used to guess a
    // kind, so content that belongs to another type is still read by this type's rules.
    switch (type) {
    case LessonType::video: {
        VideoLessonContent content{.playerUrl = json::requireString(json, u"playerUrl")};
        (void)strict::optionalInt64(json, u"durationSeconds");
        return content;
    }
    case LessonType::pdf: {
        std::optional<QString> source = strict::optionalString(json, u"sourceUrl");
        if (source) {
            *source = source->trimmed();
            // A source made only of spaces counts as absent, which makes documentPaneInputs use
            // the service's document instead of reporting a missing file.
            if (source->isEmpty()) {
                source.reset();
            }
        }
        (void)strict::optionalInt64(json, u"pageCount");
        // Anything but the literal true (the text "true", 1, null) is no permission to share.
        const QJsonValue share = json.value(u"allowShare");
        return PdfLessonContent{.sourceUrl = source, .allowShare = share.isBool() && share.toBool()};
    }
    case LessonType::powerPoint:
        (void)strict::optionalInt64(json, u"slideCount");
        // The result has no fields; which alternative the variant holds is all that is recorded.
        return PowerPointLessonContent{};
    case LessonType::quiz: {
        QuizLessonContent content{
            .title = json::requireString(json, u"title"),
            .timeLimitSeconds = strict::optionalInt64(json, u"timeLimitSeconds"),
            .passingScorePercent = json::requireInt64(json, u"passingScorePercent"),
            .maxAttempts = json::requireInt64(json, u"maxAttempts"),
            .questionsPerPage = strict::optionalInt64(json, u"questionsPerPage").value_or(1),
        };
        (void)strict::optionalBool(json, u"allowCheck");
        (void)json::requireBool(json, u"shuffleQuestions");
        (void)json::requireBool(json, u"shuffleAnswers");
        (void)strict::optionalInt64(json, u"randomQuestionCount");
        return content;
    }
    case LessonType::assignment:
        // An absent maximum score stays none, so it is not confused with a maximum of 0.
        return AssignmentLessonContent{
            .title = json::requireString(json, u"title"),
            .description = strict::optionalString(json, u"description"),
            .dueAt = strict::optionalDateTime(json, u"dueAt"),
            .maxScore = strict::optionalInt64(json, u"maxScore"),
            .allowLateSubmission = json::requireBool(json, u"allowLateSubmission"),
        };
    // Leaves the switch for the return below, which also gives a result should a value match none
    // of the cases.
    case LessonType::text:
        break;
    }
    return TextLessonContent{.bodyHtml = json::requireString(json, u"bodyHtml")};
}

LessonProgressDetail LessonProgressDetail::fromJson(const QJsonObject &json)
{
    // The positions stay none when absent, which keeps "no position known" apart from a stored
    // position of 0.
    LessonProgressDetail detail{
        .status = LessonProgressStatus::fromWireValue(json::requireString(json, u"status")),
        .progressPercent = json::requireInt64(json, u"progressPercent"),
        .lastPositionSeconds = strict::optionalInt64(json, u"lastPositionSeconds"),
        .lastPageNumber = strict::optionalInt64(json, u"lastPageNumber"),
    };
    (void)json::requireString(json, u"lessonId");
    (void)json::requireString(json, u"courseId");
    (void)strict::optionalInt64(json, u"lastSlideNumber");
    (void)strict::optionalDateTime(json, u"completedAt");
    return detail;
}

LessonDetail LessonDetail::fromJson(const QJsonObject &json)
{
    // Has to be known before the content is read, since the callback below captures it to choose
    // the reader.
    const LessonType type = LessonType::fromWireValue(json::requireString(json, u"type"));
    // A lesson without content is still a valid result. lessonPaneKind later maps it to noContent
    // for video, quiz, assignment and text, while PDF and slide lessons still open as documents.
    return LessonDetail{
        .id = json::requireString(json, u"id"),
        .title = json::requireString(json, u"title"),
        .type = type,
        .content = strict::optionalRecord(json, u"content",
                                          [type](const QJsonObject &content) { return lessonContentFromJson(type, content); }),
        .progress = strict::optionalRecord(json, u"progress", &LessonProgressDetail::fromJson),
    };
}

QJsonObject LessonProgressUpdate::toJson() const
{
    QJsonObject json{
        {QStringLiteral("status"), status.wireValue()},
        {QStringLiteral("progressPercent"), progressPercent},
    };
    // The test is for presence, not for a value above zero, so a position of 0 is sent. With 40
    // percent and 95 seconds the body holds the status, 40 and 95, and no page key.
    if (lastPositionSeconds) {
        json.insert(QStringLiteral("lastPositionSeconds"), *lastPositionSeconds);
    }
    if (lastPageNumber) {
        json.insert(QStringLiteral("lastPageNumber"), *lastPageNumber);
    }
    return json;
}

LessonProgressSummary LessonProgressSummary::fromJson(const QJsonObject &json)
{
    (void)json::requireString(json, u"lessonId");
    (void)LessonProgressStatus::fromWireValue(json::requireString(json, u"status"));
    (void)json::requireInt64(json, u"progressPercent");
    (void)strict::optionalDateTime(json, u"completedAt");
    // The value is empty by design: the work of this function is the reads above, including the
    // pass of "status" through fromWireValue.
    return LessonProgressSummary{};
}

// The entries of "lessons" are read with LessonProgressSummary::fromJson, so a rule added there
// also applies to this read. The resulting list is dropped.
CourseProgressSummary CourseProgressSummary::fromJson(const QJsonObject &json)
{
    (void)json::requireString(json, u"userId");
    (void)json::requireString(json, u"courseId");
    (void)json::requireInt64(json, u"completedLessons");
    (void)json::requireInt64(json, u"totalLessons");
    (void)json::requireInt64(json, u"progressPercent");
    (void)strict::optionalDateTime(json, u"lastAccessedAt");
    (void)strict::optionalDateTime(json, u"completedAt");
    (void)json::readList(json, u"lessons", LessonProgressSummary::fromJson);
    return CourseProgressSummary{};
}

} // namespace vardek::course_content
