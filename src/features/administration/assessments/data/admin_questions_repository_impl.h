#pragma once

#include "core/network/multipart_form.h"
#include "features/administration/assessments/data/admin_questions_repository.h"

#include <memory>

namespace vardek {
class ApiClient;
}

namespace vardek::assessments {

class AdminQuestionsRepositoryImpl final : public AdminQuestionsRepository {
public:
    explicit AdminQuestionsRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<PaginatedResult<AdminQuestion>> searchQuestions(int page, std::optional<QString> search,
                                                                QuestionSearch options = {}) override;
    QCoro::Task<AdminQuestion> createQuestion(QuestionInput input) override;
    QCoro::Task<AdminQuestion> updateQuestion(QString questionId, QuestionInput input) override;
    QCoro::Task<> deleteQuestion(QString questionId) override;
    QCoro::Task<QString> uploadQuestionMedia(QString filePath) override;
    QCoro::Task<QuestionImportResult> importQuestions(QString filePath) override;
    QCoro::Task<QList<QuestionCategory>> listQuestionCategories() override;
    QCoro::Task<QList<AdminQuizQuestion>> listQuizQuestions(QString quizId) override;
    QCoro::Task<> attachQuestion(QString quizId, QString questionId) override;
    QCoro::Task<> detachQuizQuestion(QString quizId, QString quizQuestionId) override;
    QCoro::Task<> updatePointsOverride(QString quizId, QString quizQuestionId,
                                       std::optional<qint64> pointsOverride) override;
    QCoro::Task<> reorderQuizQuestions(QString quizId, QList<QuizQuestionPosition> positions) override;
    QCoro::Task<QString> resolveQuizId(QString lessonId) override;

    // At most this many pages of banks are read.
    static constexpr int maxBankPages = 20;

private:
    std::shared_ptr<ApiClient> api_;
};

// GET "/lessons/{lessonId}" and its "content" → "id"; MissingLessonContentError with `message`
// when there is none.
QCoro::Task<QString> resolveContentId(std::shared_ptr<ApiClient> api, QString lessonId, QString message);

// The multipart form of one local file as part "file"; QuestionFileProblem when it is too large
// or cannot be read.
QCoro::Task<MultipartForm> questionFileForm(QString filePath);

} // namespace vardek::assessments
