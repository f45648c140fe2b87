#pragma once

// The question editor: one full-screen page over the caller where an administrator writes or
// changes a bank question of any of the eight types, optionally straight into a quiz. It shows
// QuestionEditorController (which holds the state and does the saving) and passes every edit in.
//
// Layout: an app bar with "Add question" / "Edit question", the type and "Draft" / "Saved", the
// "Preview" link and the save action (a labelled button from 600 px, a check-mark icon below);
// the editor pane, at most 680 px wide, with the type card, the quiz card (library only), the
// question text with its photos, the answers, the answer feedback and the advanced settings; from
// 840 px the live student preview beside it (42 % of the width, 400 to 520 px), which "Preview"
// shows or hides; below 840 px "Preview" opens it in a dialog. Closing a changed editor asks
// "Discard question?" first. Local photos are decoded once each, scaled to their thumbnail.
//
// Motion (200 ms, none while motion is reduced): a change of type cross-fades the answers; an
// answer's border and its letter mark move to their new look; the advanced settings and the
// explanation open and close in height, the chevron turning a quarter turn.

#include "core/state/container.h"
#include "features/administration/assessments/application/question_editor_controller.h"
#include "features/administration/assessments/domain/question_editor_texts.h"
#include "features/quizzes/presentation/quiz_page_route.h"
#include "features/quizzes/presentation/quiz_question_page.h"

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace vardek {
class AppButton;
class AppHtmlEditor;
class AppQuietLink;
class AppTabs;
class TextController;
} // namespace vardek

namespace vardek::assessments {

class CorrectMark;
class EditorProgressRing;
class EditorTween;
class HeightReveal;
class QuestionFeedbackPanel;
class QuestionQuizTargetField;
class QuestionStemField;
class QuestionTypeSelector;
class TurningChevron;

// The live student preview beside the editor: a header and the student's quiz page of the draft.
class QuestionStudioPreview final : public QWidget {
    Q_OBJECT
public:
    explicit QuestionStudioPreview(QWidget *parent = nullptr);
    // Shows the draft: a new text in place, anything else on a new page; the same draft changes
    // nothing.
    void setQuestion(const quizzes::AttemptQuestion &question);
    // The draft when it needs no new page (the same, or only its text changed); false otherwise.
    bool showInPlace(const quizzes::AttemptQuestion &question);
    quizzes::QuizQuestionPage *page() const { return page_; }
    // How many drafts it has shown.
    int updateCount() const { return updates_; }

private:
    QVBoxLayout *holder_;
    quizzes::QuizQuestionPage *page_ = nullptr;
    std::optional<quizzes::AttemptQuestion> shown_;
    int updates_ = 0;
};

class QuestionEditorScreen final : public QWidget, public quizzes::QuizBackHandler {
    Q_OBJECT
public:
    QuestionEditorScreen(state::Container &container, QuestionEditorArgs args, QWidget *parent = nullptr);
    ~QuestionEditorScreen() override;

    QuestionEditorController &controller() const { return *controller_; }

    // --- what tests look at
    QLabel *titleLabel() const { return title_; }
    QLabel *subtitleLabel() const { return subtitle_; }
    AppButton *saveButton() const { return save_; }
    QToolButton *saveIcon() const { return saveIcon_; }
    AppQuietLink *previewLink() const { return previewLink_; }
    QuestionStudioPreview *sidePreview() const { return preview_; }
    QScrollArea *editorPane() const { return pane_; }
    QuestionQuizTargetField *quizField() const { return quizField_; }
    AppHtmlEditor *stemEditor() const { return stemEditor_; }
    TextController *stemText() const { return textController_; }
    QWidget *answersView() const { return answers_; }
    // While the type changes: the previous type's answers fading out, and the change's tween
    // (0 to 1: the old view goes with an ease-in cubic, the new comes with an ease-out cubic).
    QWidget *outgoingAnswers() const { return outgoing_; }
    EditorTween *answersSwitch() const { return answersSwitch_; }
    QWidget *typeCard() const;
    AppTabs *feedbackTabs() const { return feedbackTabs_; }
    QString selectedFeedbackSlot() const;
    QWidget *advancedPanel() const { return advanced_; }
    QLabel *advancedSummaryLabel() const { return advancedSummary_; }
    TurningChevron *advancedChevron() const { return advancedChevron_; }
    HeightReveal *advancedReveal() const { return advancedReveal_; }
    HeightReveal *explanationReveal() const { return explanationReveal_; }
    QLineEdit *pointsField() const { return pointsController_; }
    // Decoded local thumbnails (each file once per editor).
    int decodedThumbnailCount() const { return int(thumbnails_.size()); }

    // --- actions (as the controls do)
    QCoro::Task<> submit();
    QCoro::Task<> pickType();
    QCoro::Task<> chooseQuiz();
    QCoro::Task<> addPhotosTo(QString slot);
    void togglePreview();
    QCoro::Task<> openPreview();
    void selectFeedbackSlot(const QString &slot);
    void setAdvancedExpanded(bool expanded);
    void setExplanationOpen(bool open);
    // The back control, Escape and the window's close: asks first while changed.
    void handleBackRequest() override;
    QCoro::Task<bool> onPopAttempt();

    // A thumbnail of a local photo, decoded scaled once per editor; null for a non-image.
    QPixmap localThumbnail(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildAppBar(QVBoxLayout *column);
    QWidget *buildPane();
    void onStateChanged();
    void refreshChrome();
    void refreshLayout();
    void rebuildAnswers();
    void rebuildStemPhotos();
    void rebuildFeedback();
    void rebuildAdvanced();
    void schedulePreview();
    QString answersSignature() const;
    QWidget *photoPreview(const QString &slot, int index, QWidget *parent);
    // How an answer's card and mark are drawn at this moment (a rebuilt card moves on from it).
    struct ShownOptionLook {
        QColor border;
        qreal borderWidth = 1;
        qreal mark = 0;
    };
    QWidget *optionTile(int index, QWidget *parent, const ShownOptionLook *shown);
    QList<ShownOptionLook> shownOptionLooks() const;
    void startAnswersSwitch(QWidget *old);
    void applyAnswersSwitch();
    void finishAnswersSwitch();
    void placePaneContent();
    QWidget *pairCard(int index, QWidget *parent);
    void close();
    TextController *feedbackTextFor(QuestionFeedbackSlot slot) const;

    state::Container &container_;
    QuestionEditorController *controller_;
    bool wide_ = false;
    bool labelledSave_ = false;
    bool previewShown_ = true;
    bool previewPending_ = false;
    bool advancedExpanded_ = false;
    bool explanationOpen_ = false;
    QString answersSignature_;
    // The type whose answers are shown (none before the first).
    std::optional<QuestionType> answersType_;
    QString stemPhotosSignature_;
    QString feedbackSignature_;
    QList<bool> feedbackOpen_;
    QHash<QString, QPixmap> thumbnails_;

    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    AppQuietLink *previewLink_ = nullptr;
    AppButton *save_ = nullptr;
    QToolButton *saveIcon_ = nullptr;
    EditorProgressRing *saveRing_ = nullptr;
    QWidget *divider_ = nullptr;
    QuestionStudioPreview *preview_ = nullptr;
    QScrollArea *pane_ = nullptr;
    QuestionTypeSelector *typeCard_ = nullptr;
    QuestionQuizTargetField *quizField_ = nullptr;
    // The editable texts: the stem (HTML) and, below, the three feedback texts, the explanation
    // and the points as typed.
    TextController *textController_ = nullptr;
    QuestionStemField *stemField_ = nullptr;
    AppHtmlEditor *stemEditor_ = nullptr;
    QLabel *stemError_ = nullptr;
    QWidget *stemPhotos_ = nullptr;
    QWidget *answersHost_ = nullptr;
    QWidget *answers_ = nullptr;
    QWidget *outgoing_ = nullptr;
    EditorTween *answersSwitch_ = nullptr;
    // The answer removed since the last rebuild (the cards after it move up one place).
    std::optional<int> removedOption_;
    QWidget *paneContent_ = nullptr;
    QuestionFeedbackPanel *feedbackPanel_ = nullptr;
    AppTabs *feedbackTabs_ = nullptr;
    QWidget *feedbackHost_ = nullptr;
    QWidget *feedbackBody_ = nullptr;
    TextController *correctFeedbackController_ = nullptr;
    TextController *incorrectFeedbackController_ = nullptr;
    TextController *partialFeedbackController_ = nullptr;
    QWidget *advanced_ = nullptr;
    QLabel *advancedSummary_ = nullptr;
    TurningChevron *advancedChevron_ = nullptr;
    QWidget *advancedBody_ = nullptr;
    HeightReveal *advancedReveal_ = nullptr;
    HeightReveal *explanationReveal_ = nullptr;
    QLineEdit *pointsController_ = nullptr;
    QLabel *pointsError_ = nullptr;
    QLabel *explanationValue_ = nullptr;
    QWidget *explanationBox_ = nullptr;
    QPlainTextEdit *explanationController_ = nullptr;
};

// Pushes the editor as a full-screen page over the window; completes when it closes.
QCoro::Task<> showQuestionEditorDialog(QWidget *context, state::Container &container, QuestionEditorArgs args);

// Asks for a question type (a dialog from 600 px, a bottom sheet below); none when dismissed.
QCoro::Task<std::optional<QuestionType>> showQuestionTypePicker(QWidget *context, QuestionType current);

// The draft as it is now, in a dialog ("Student preview").
QCoro::Task<> showQuestionStudioPreviewSheet(QWidget *context, quizzes::AttemptQuestion question);

} // namespace vardek::assessments
