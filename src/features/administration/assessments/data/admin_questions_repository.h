#pragma once

// The question endpoints of the provider's service: the bank's questions, photo uploads, file
// imports, the list of banks and the questions of one quiz. Ids go into paths as one
// percent-encoded segment (an empty, "." or ".." id throws InvalidIdError before any request).
// ApiException from ApiClient and JsonReadError from the readers reach the caller unchanged.

#include "core/network/pagination.h"
#include "features/administration/assessments/domain/question_records.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

namespace vardek::assessments {

// One entry of a reorder: the position the caller chose and the quiz-question id.
struct QuizQuestionPosition {
    qint64 position = 0;
    QString quizQuestionId;
    friend bool operator==(const QuizQuestionPosition &, const QuizQuestionPosition &) = default;
};

struct QuestionSearch {
    int limit = 20;
    std::optional<QuestionType> type;
    std::optional<QString> bankId;
};

class AdminQuestionsRepository {
public:
    virtual ~AdminQuestionsRepository() = default;

    // GET "/questions" with "page", "limit", "search" (only when not empty), "type" (its wire
    // value, only when given) and "bankId" (only when not empty).
    virtual QCoro::Task<PaginatedResult<AdminQuestion>> searchQuestions(int page, std::optional<QString> search,
                                                                        QuestionSearch options = {}) = 0;
    // POST "/questions" with the create body.
    virtual QCoro::Task<AdminQuestion> createQuestion(QuestionInput input) = 0;
    // PATCH "/questions/{id}" with the update body (emptied texts sent as null, so they clear).
    virtual QCoro::Task<AdminQuestion> updateQuestion(QString questionId, QuestionInput input) = 0;
    // DELETE "/questions/{id}".
    virtual QCoro::Task<> deleteQuestion(QString questionId) = 0;
    // Multipart POST "/questions/media-uploads" with the file as part "file"; the answer's
    // "objectKey". A file above 10,485,760 bytes or one that cannot be read throws
    // QuestionFileProblem and sends nothing.
    virtual QCoro::Task<QString> uploadQuestionMedia(QString filePath) = 0;
    // Multipart POST "/questions/import", the same way.
    virtual QCoro::Task<QuestionImportResult> importQuestions(QString filePath) = 0;
    // GET "/question-banks" page by page ("limit" 100, newest first), at most 20 pages.
    virtual QCoro::Task<QList<QuestionCategory>> listQuestionCategories() = 0;
    // GET "/quizzes/{quizId}/questions": a JSON array.
    virtual QCoro::Task<QList<AdminQuizQuestion>> listQuizQuestions(QString quizId) = 0;
    // POST "/quizzes/{quizId}/questions" with {"questionId"}.
    virtual QCoro::Task<> attachQuestion(QString quizId, QString questionId) = 0;
    // DELETE "/quizzes/{quizId}/questions/{quizQuestionId}".
    virtual QCoro::Task<> detachQuizQuestion(QString quizId, QString quizQuestionId) = 0;
    // PATCH "/quizzes/{quizId}/questions/{quizQuestionId}" with {"pointsOverride"} (null clears).
    virtual QCoro::Task<> updatePointsOverride(QString quizId, QString quizQuestionId,
                                               std::optional<qint64> pointsOverride) = 0;
    // PUT "/quizzes/{quizId}/questions/reorder" with {"positions": [{"quizQuestionId",
    // "position"}, …]} in the order given.
    virtual QCoro::Task<> reorderQuizQuestions(QString quizId, QList<QuizQuestionPosition> positions) = 0;
    // GET "/lessons/{lessonId}": the "content" object's "id"; MissingLessonContentError "This
    // lesson has no quiz configuration." without one.
    virtual QCoro::Task<QString> resolveQuizId(QString lessonId) = 0;
};

} // namespace vardek::assessments
