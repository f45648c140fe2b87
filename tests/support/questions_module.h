#pragma once

// The question bank and grading endpoints of the fake provider service, for administrators:
//   GET    "/questions"                       page, limit, search, type, bankId; newest first
//   POST   "/questions"                       creates (400 without "type" or "text")
//   PATCH  "/questions/:id"                   updates the keys sent (null clears a text); the
//                                             type never changes
//   DELETE "/questions/:id"
//   POST   "/questions/media-uploads"         multipart "file" -> {"objectKey"}; served back at
//                                             GET "/question-media/:objectKey" (no sign-in)
//   POST   "/questions/import"                multipart "file": a GIFT, Moodle XML or spreadsheet
//                                             file (question_file_reader.h) whose questions go
//                                             into an "Imported" bank; answers the counts and a
//                                             line per skipped question (400 for another file)
//   GET    "/question-banks"                  page, limit (sortBy/sortOrder accepted)
//   GET    "/quizzes/:quizId/questions"       a JSON array of quiz questions in position order
//   POST   "/quizzes/:quizId/questions"       {"questionId"}; 409 when the quiz holds it
//   PATCH  "/quizzes/:quizId/questions/:quizQuestionId"   {"pointsOverride"}
//   DELETE "/quizzes/:quizId/questions/:quizQuestionId"
//   PUT    "/quizzes/:quizId/questions/reorder"           {"positions": [...]}
//   GET    "/lessons/:lessonId"               {"id", "title", "type", "content"}: the lesson's
//                                             quiz or assignment as {"id"}, or null
//   GET    "/quizzes/:quizId/attempts"        page, limit, status=pending (SUBMITTED only)
//   GET    "/quizzes/:quizId/attempts/:attemptId"
//   POST   "/quizzes/:quizId/attempts/:attemptId/answers/:questionId/grade"  {"pointsAwarded"}
//   GET    "/assignments/:assignmentId/submissions"        page, limit, status=pending
//   POST   "/assignments/:assignmentId/submissions/:submissionId/grade"
// Knobs: attach answering 409 always, the n-th upload failing, GET "/questions" stalling,
// a lesson whose "content" is null. Other failures are scripted on the service.

#include "support/fake_provider_service.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vardek::test {

class QuestionsModule final : public FakeServiceModule {
public:
    void install(FakeProviderService &service) override;
    // 3 banks, 80 questions of all eight kinds with photos, quizzes with overrides, attempts
    // waiting for points, submissions with text, a file and a grade history.
    void seedDemoData(FakeProviderService &service) override;

    // --- data
    // Adds a bank; returns its id.
    QString addBank(const QString &title, const QString &id = {});
    // Adds a question object as the service stores it (an "id" is made when missing); returns
    // the id. The newest question is listed first.
    QString addQuestion(QJsonObject question);
    QJsonObject question(const QString &id) const { return questions_.value(id); }
    int questionCount() const { return int(questionOrder_.size()); }
    // A lesson that carries a quiz or an assignment (content {"id": contentId}, with "maxScore"
    // when given); a null content id answers "content": null.
    void addLesson(const QString &lessonId, const QString &title, const QString &type,
                   const std::optional<QString> &contentId, std::optional<int> maxScore = std::nullopt);
    // Attaches a question to a quiz; returns the quiz-question id.
    QString attach(const QString &quizId, const QString &questionId, std::optional<int> pointsOverride = std::nullopt);
    // The quiz's questions as the service answers them.
    QJsonArray quizQuestions(const QString &quizId) const;
    // A grading attempt of a quiz (as QuizAttempt reads it, with "userId"); its id is kept.
    void addAttempt(const QString &quizId, QJsonObject attempt);
    QJsonObject attempt(const QString &quizId, const QString &attemptId) const;
    // A submission of an assignment (as the grading list reads it).
    void addSubmission(const QString &assignmentId, QJsonObject submission);
    QJsonObject submission(const QString &assignmentId, const QString &submissionId) const;
    QByteArray upload(const QString &objectKey) const { return uploads_.value(objectKey); }
    int uploadCount() const { return int(uploads_.size()); }

    // --- knobs
    void setAttachAlwaysConflicts(bool on) { attachConflicts_ = on; }
    // The n-th upload from now (1 = the next) answers 500.
    void failNthUpload(int n) { failUploadAt_ = uploadRequests_ + n; }
    // GET "/questions" never answers (until turned off).
    void setQuestionListStalled(bool on);
    // The answer of the next imports instead of reading the file: counts and per-line errors
    // ({"name", "message"}), and how many placeholder questions each import adds to the bank.
    void setImportResult(int imported, int skipped, QJsonArray errors, int questionsAdded = -1);

    // --- records
    static QJsonObject questionRecord(const QString &id, const QString &type, const QString &text,
                                      const QJsonArray &options = {}, int points = 1);
    static QJsonObject optionRecord(const QString &id, const QString &text, int position, bool isCorrect = false,
                                    const QString &matchKey = {});
    // An attempt of one essay question waiting for points.
    static QJsonObject essayAttempt(const QString &id, const QString &quizId, const QString &userId,
                                    const QString &questionId, const QString &answerText, int points = 5);
    // An attempt of four kinds: a choice and a matching answer scored by the service, and a short
    // answer and an essay waiting for points (or, graded, with their points and the score).
    static QJsonObject mixedAttempt(const QString &id, const QString &quizId, const QString &userId, bool graded);
    static QJsonObject submissionRecord(const QString &id, const QString &userId, const QString &status,
                                        const QString &submittedAt, const QJsonValue &textResponse = QJsonValue(),
                                        const QJsonValue &fileUrl = QJsonValue(),
                                        const QJsonValue &fileName = QJsonValue(), const QJsonArray &grades = {});

private:
    FakeResponse listQuestions(const RecordedRequest &request);
    FakeResponse createQuestion(const RecordedRequest &request);
    FakeResponse updateQuestion(const RecordedRequest &request);
    FakeResponse uploadMedia(const RecordedRequest &request);
    FakeResponse importFile(const RecordedRequest &request);
    FakeResponse gradeAnswer(const RecordedRequest &request);
    FakeResponse gradeSubmission(const RecordedRequest &request);
    QJsonObject withAbsoluteUrls(QJsonObject question) const;
    QString mediaUrl(const QString &objectKey) const;
    static QJsonObject attemptSummary(const QJsonObject &attempt);

    struct QuizEntry {
        QString id;
        QString questionId;
        int position = 0;
        std::optional<int> pointsOverride;
    };
    struct Lesson {
        QString title;
        QString type;
        std::optional<QString> contentId;
        std::optional<int> maxScore;
    };

    FakeProviderService *service_ = nullptr;
    QJsonArray banks_;
    QHash<QString, QJsonObject> questions_;
    QStringList questionOrder_; // newest first
    QHash<QString, QList<QuizEntry>> quizzes_;
    QHash<QString, Lesson> lessons_;
    QHash<QString, QList<QJsonObject>> attempts_;
    QHash<QString, QList<QJsonObject>> submissions_;
    QHash<QString, QByteArray> uploads_;
    int uploadRequests_ = 0;
    int failUploadAt_ = -1;
    bool attachConflicts_ = false;
    struct ScriptedImport {
        int imported = 0;
        int skipped = 0;
        QJsonArray errors;
        int questionsAdded = 0;
    };
    std::optional<ScriptedImport> scriptedImport_;
    int nextId_ = 1;
};

} // namespace vardek::test
