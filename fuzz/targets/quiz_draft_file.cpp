// Fuzz entry: the local file of quiz answer drafts (its key order and every stored answer body).

#include "core/network/json_read.h"
#include "core/storage/json_key_order.h"
#include "features/quizzes/domain/quiz_answer_input.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

// Text of every kind is tried on two readers. The key order reader sees the raw bytes, then the
// parsed object is walked two levels deep, attempt by attempt and draft by draft.
int fuzzQuizDraftFile(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)vardek::jsonKeyOrder(bytes);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject()) {
        return 0;
    }
    const QJsonObject attempts = document.object();
    for (auto attempt = attempts.begin(); attempt != attempts.end(); ++attempt) {
        // A value that is not an object turns into an empty one, so {"a": 5} runs no inner step.
        const QJsonObject drafts = attempt.value().toObject();
        for (auto draft = drafts.begin(); draft != drafts.end(); ++draft) {
            // Caught per draft, so a refused one does not stop those after it.
            try {
                (void)vardek::quizzes::QuizAnswerInput::fromJson(draft.value().toObject()).toJson();
            } catch (const vardek::JsonReadError &) {
            }
        }
    }
    return 0;
}
