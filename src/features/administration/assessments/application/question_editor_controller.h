#pragma once

// What the question editor screen holds and does, without widgets: the type, the texts, the
// answers or pairs, the four photo fields and each answer's photos, the quiz chosen in the
// editor, photo uploads one at a time, the rules checked before a save and the save itself.
// The screen shows this state, passes every edit in and presents what a save or an upload
// reports (success and information messages, errors for the snack bar).
//
// A save creates the question (create mode) or updates it (edit mode), attaches it to the given
// quiz, adds it to a quiz chosen in the editor, then invalidates the quiz's question list and the
// library. When a create succeeded and only the attach failed, the editor keeps the new id: the
// next save updates that question and tries the attach again, so no second question is created.

#include "core/state/container.h"
#include "features/administration/assessments/domain/question_editor_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::assessments {

class AdminQuestionsRepository;

struct QuestionEditorArgs {
    // The quiz a new question goes into, or whose question is edited.
    std::optional<QString> quizId;
    std::optional<AdminQuizQuestion> existing;
    std::optional<AdminQuestion> bankQuestion;
};

// What a save attempt ended with.
struct QuestionSaveOutcome {
    enum class Kind {
        // The rules stopped it: nothing was sent (the panels show why).
        invalid,
        // Saved: the editor closes.
        saved,
        // Creating, attaching to the given quiz or updating failed: the editor stays open.
        failed,
        // Not started: a save or an upload is running.
        busy,
    };
    Kind kind = Kind::invalid;
    // "Question saved." and the like; none when adding to the chosen quiz failed.
    std::optional<QString> successMessage;
    // "Already in this quiz." when the chosen quiz held the question.
    std::optional<QString> infoMessage;
    // For the snack bar: the save's failure, or the chosen quiz's failure (other than 409).
    std::exception_ptr error;

    static QuestionSaveOutcome of(Kind kind, std::exception_ptr error = nullptr)
    {
        QuestionSaveOutcome outcome;
        outcome.kind = kind;
        outcome.error = std::move(error);
        return outcome;
    }
};

// What a photo upload ended with: no error, or the failure (the photos uploaded before it stay).
struct PhotoUploadOutcome {
    std::exception_ptr error;

};

class QuestionEditorController : public QObject {
    Q_OBJECT

public:
    QuestionEditorController(state::Container &container, QuestionEditorArgs args, QObject *parent = nullptr);

    // --- what the screen shows
    bool isCreateMode() const { return !args_.existing && !args_.bankQuestion && !createdQuestionId_; }
    // Create mode as opened (the type can be changed only then).
    bool openedForCreate() const { return !args_.existing && !args_.bankQuestion; }
    const std::optional<QString> &quizId() const { return args_.quizId; }
    QuestionType type() const { return type_; }
    const QString &text() const { return text_; }
    const QString &explanation() const { return explanation_; }
    const QString &correctFeedback() const { return correctFeedback_; }
    const QString &incorrectFeedback() const { return incorrectFeedback_; }
    const QString &partialFeedback() const { return partialFeedback_; }
    const QString &points() const { return points_; }
    const QList<QuestionEditorOption> &options() const { return answers_.options; }
    const QList<QuestionEditorPair> &pairs() const { return answers_.pairs; }
    // Slots: "stem", "opt-<i>", "optfb-<i>", "correct", "incorrect", "partial".
    const EditorPhotos &photos(const QString &slot) const;
    bool isSaving() const { return saving_; }
    bool isChanged() const { return changed_; }
    bool isSubmitted() const { return submitted_; }
    const std::optional<QString> &answerError() const { return answerError_; }
    const std::optional<QString> &stemErrorText() const { return stemError_; }
    const std::optional<QString> &pointsErrorText() const { return pointsError_; }
    // The advanced settings panel; a save with invalid points opens it.
    bool isAdvancedExpanded() const { return advancedExpanded_; }
    // Whether photos are being uploaded, and into which slot as named now (an answer's slot
    // follows the answer when an answer before it is removed; none once the answer is gone).
    bool isUploading() const { return upload_.has_value(); }
    std::optional<QString> uploadingSlot() const;
    const std::optional<QString> &chosenQuizLessonId() const { return chosenLessonId_; }
    const std::optional<QString> &chosenQuizTitle() const { return chosenTitle_; }
    // The question's id once stored (edit mode, or after a create).
    std::optional<QString> questionId() const;
    bool singleCorrect() const { return hasSingleCorrect(type_); }
    bool fixedTwoOptions() const { return hasFixedTwoOptions(type_); }
    // The live preview's question.
    quizzes::AttemptQuestion draftQuestion() const;

    // --- edits (each marks the editor changed)
    void setType(QuestionType type);
    void setText(const QString &html);
    void setExplanation(const QString &html);
    void setFeedback(const QString &slot, const QString &html);
    void setPoints(const QString &typed);
    void setAdvancedExpanded(bool expanded);
    void addOption();
    void removeOption(int index);
    void setOptionText(int index, const QString &text);
    void setOptionFeedback(int index, const QString &text);
    void selectCorrect(int index, bool value);
    void addPair();
    void removePair(int index);
    void setPairText(int index, bool left, const QString &text);
    void chooseQuiz(const QString &lessonId, const QString &title);
    void clearQuiz();
    void removePhoto(const QString &slot, int index);
    // How many of `picked` an add to the slot would upload (room left in the field, at most 8).
    int roomFor(const QString &slot) const;

    // Uploads the picked files one after another into the slot (only as many as there is room
    // for); nothing while another upload runs. Null on success, else the failure (the photos
    // uploaded before it stay).
    QCoro::Task<PhotoUploadOutcome> addPhotos(QString slot, QStringList localPaths);
    // Checks, builds and sends the question.
    QCoro::Task<QuestionSaveOutcome> submit();
    // A confirmed discard: the editor may close.
    void discardChanges() { changed_ = false; }

Q_SIGNALS:
    // Any state above changed.
    void stateChanged();

private:
    // Where an upload puts its photos: a field of the question, or one answer itself (its photos
    // or its feedback photos), whatever its place when each upload lands.
    struct UploadTarget {
        QString field;
        std::optional<quint64> answer;
        bool feedback = false;
    };
    EditorPhotos *photosFor(const QString &slot);
    std::optional<UploadTarget> targetOf(const QString &slot) const;
    EditorPhotos *photosFor(const UploadTarget &target);
    int answerIndex(quint64 answer) const;
    void renumberAnswers();
    void onDraftChanged();
    QuestionInput buildInput() const;
    const AdminQuestion *editedQuestion() const;

    state::Container *container_;
    std::shared_ptr<AdminQuestionsRepository> repository_;
    QuestionEditorArgs args_;
    QuestionType type_ = QuestionType::mcqSingle;
    QString text_;
    QString explanation_;
    QString correctFeedback_;
    QString incorrectFeedback_;
    QString partialFeedback_;
    QString points_ = QStringLiteral("1");
    EditorAnswers answers_;
    EditorPhotos stemPhotos_;
    EditorPhotos correctPhotos_;
    EditorPhotos incorrectPhotos_;
    EditorPhotos partialPhotos_;
    bool saving_ = false;
    bool changed_ = false;
    bool submitted_ = false;
    bool advancedExpanded_ = false;
    std::optional<QString> answerError_;
    std::optional<QString> stemError_;
    std::optional<QString> pointsError_;
    std::optional<UploadTarget> upload_;
    // One identity per answer, in the answers' order.
    QList<quint64> answerIds_;
    quint64 nextAnswerId_ = 1;
    std::optional<QString> chosenLessonId_;
    std::optional<QString> chosenTitle_;
    // Set by a create whose attach to the given quiz failed.
    std::optional<QString> createdQuestionId_;
};

} // namespace vardek::assessments
