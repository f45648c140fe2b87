// Fuzz entry: a quiz attempt as the service answers it (one, or a list), with everything the screens
// derive from it. Any bytes must neither crash nor hang; a record that does not read throws
// JsonReadError, which is the expected refusal.

#include "core/network/json_read.h"
#include "features/quizzes/domain/quiz_attempt.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

namespace {

QJsonDocument documentOf(const uint8_t *data, size_t size)
{
    return QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
}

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
            for (const auto &attempt : vardek::json::objectList(document.array(), &vardek::quizzes::QuizAttempt::fromJson)) {
                deriveEverything(attempt);
            }
        }
    } catch (const vardek::JsonReadError &) {
    }
    return 0;
}
