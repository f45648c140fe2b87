// Entry points for libFuzzer over the quiz and assignment parsers of outside input: the attempt
// the service answers (with everything the screens derive from it), the list of assignment
// submissions, and the local draft files (key order and stored answer bodies).
//
// Each function takes any bytes and must neither crash nor hang; a record that does not read
// throws JsonReadError, which is the expected refusal.

#include "core/network/json_read.h"
#include "core/storage/json_key_order.h"
#include "features/assignments/domain/assignment_rules.h"
#include "features/assignments/domain/assignment_submission.h"
#include "features/quizzes/domain/quiz_answer_input.h"
#include "features/quizzes/domain/quiz_attempt.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

namespace {

// Text that does not parse gives a null document, which is neither object nor array, so callers
// need no separate error path.
QJsonDocument documentOf(const uint8_t *data, size_t size)
{
    return QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
}

// The results are thrown away because the calls themselves are the test: the getters run on values
// that fromJson accepted but that may still be odd, such as an empty option list.
void deriveEverything(const vardek::quizzes::QuizAttempt &attempt)
{
    (void)attempt.answeredCount();
    (void)attempt.effectiveQuestionsPerPage();
    for (const auto &question : attempt.questions) {
        (void)question.isAnswered();
        (void)question.savedAnswerInput();
        (void)question.isRevealed();
        (void)question.reviewIsCorrect();
        (void)question.correctAnswerLabel();
        (void)question.reviewOptionsWithFeedback();
        (void)question.outcomeFeedback();
        (void)question.stemPhotoUrls();
        for (const auto &option : question.options) {
            (void)option.displayLabel();
            (void)option.feedbackPhotoUrls();
        }
    }
}

} // namespace

int fuzzQuizAttempt(const uint8_t *data, size_t size)
{
    const QJsonDocument document = documentOf(data, size);
    try {
        if (document.isObject()) {
            deriveEverything(vardek::quizzes::QuizAttempt::fromJson(document.object()));
        } else if (document.isArray()) {
            // The list is complete before the loop starts, so a JsonReadError out of objectList
            // leaves no attempt of that array derived.
            for (const auto &attempt : vardek::json::objectList(document.array(), &vardek::quizzes::QuizAttempt::fromJson)) {
                deriveEverything(attempt);
            }
        }
    } catch (const vardek::JsonReadError &) {
    }
    return 0;
}

int fuzzAssignmentSubmissions(const uint8_t *data, size_t size)
{
    const QJsonDocument document = documentOf(data, size);
    try {
        // Anything but an array goes in as an object, and a null document gives an empty one, so
        // objectList is also tried with a value that is not a list.
        const auto submissions = vardek::json::objectList(
            document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()),
            &vardek::assignments::AssignmentSubmission::fromJson);
        for (const auto &submission : submissions) {
            (void)vardek::assignments::gradeLabel(submission, 100);
            // The URL is optional, so it is tested before it is dereferenced; a submission without
            // one still has its grade label made.
            if (submission.fileUrl) {
                (void)vardek::assignments::openableFileUrl(*submission.fileUrl);
            }
        }
    } catch (const vardek::JsonReadError &) {
    }
    return 0;
}

int fuzzQuizDraftFile(const uint8_t *data, size_t size)
{
    // Runs ahead of the JSON check so that malformed text reaches the key order reader too.
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)vardek::jsonKeyOrder(bytes);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject()) {
        return 0;
    }
    const QJsonObject attempts = document.object();
    for (auto attempt = attempts.begin(); attempt != attempts.end(); ++attempt) {
        // toObject gives an empty object for a number, string or array, so such an attempt has no
        // drafts to read.
        const QJsonObject drafts = attempt.value().toObject();
        for (auto draft = drafts.begin(); draft != drafts.end(); ++draft) {
            // One try for each draft: with two drafts under an attempt and the first refused, the
            // second is still read and written back.
            try {
                (void)vardek::quizzes::QuizAnswerInput::fromJson(draft.value().toObject()).toJson();
            } catch (const vardek::JsonReadError &) {
            }
        }
    }
    return 0;
}
