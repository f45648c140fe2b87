#pragma once

// One question of a quiz attempt as a card: the header line, the stem, the answer input of the
// question's kind, an action row with the check button and the owner's navigation and, once the
// service revealed the outcome, the verdict, the correct answer and the feedback. The page never
// calls the service: it reports every change of the answer, every press of "Check" and of the
// flag to its owner, which saves, checks and flags. The administrators' question previews show the
// same card (non-interactive with enabled false).
//
// The page keeps the local answer for its life: it starts from the saved answer, replaced by the
// owner's draft when there is one (an answer given after the saved one that has not reached the
// service yet; also a draft that arrives later, until the student's first change).

#include "features/quizzes/domain/quiz_attempt.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QBoxLayout;

namespace vardek {
class AppButton;
}

namespace vardek::quizzes {

class MatchingAnswerInput;
class QuizHtmlText;
class OptionChoiceAnswerInput;
class QuestionReviewFeedback;
class TextAnswerField;

class QuizQuestionPage : public QWidget {
    Q_OBJECT
public:
    using AnswerChanged = std::function<void(const std::optional<QuizAnswerInput> &)>;

    struct Config {
        AttemptQuestion question;
        bool enabled = true;
        std::optional<int> questionNumber;
        // Given when the quiz allows checking: the check button shows.
        std::function<void()> onCheck;
        // Given to show the flag button.
        std::function<void()> onToggleFlag;
        // The owner's page navigation (owned by the page).
        QWidget *navigation = nullptr;
        bool isChecking = false;
        bool scrollable = false;
        // The editor's own insets; none gives the outer padding 16, 8, 16, 16 and the wide layout.
        std::optional<QMargins> padding;
        AnswerChanged onAnswerChanged;
        std::optional<QuizAnswerInput> draftAnswer;
    };

    explicit QuizQuestionPage(Config config, QWidget *parent = nullptr);

    // The owner's redraw with new values (a new navigation replaces the old one; null keeps none).
    void setProps(bool enabled, bool isChecking, const std::optional<QuizAnswerInput> &draftAnswer,
                  QWidget *navigation);

    const AttemptQuestion &question() const { return config_.question; }
    // Shows another text of the same question in place (only the question text differs); false,
    // changing nothing, when anything else differs and a new page is needed.
    bool showTextOf(const AttemptQuestion &question);
    bool isInputEnabled() const { return config_.enabled; }
    // The local answer.
    QStringList selectedOptionIds() const { return selectedOptionIds_; }
    QList<MatchedPair> pairs() const { return pairs_; }
    QString answerText() const { return answerText_; }
    std::optional<QString> pendingItem() const { return pendingItem_; }
    bool isTouched() const { return touched_; }
    int textRevision() const { return textRevision_; }
    // The local answer as it would be reported.
    std::optional<QuizAnswerInput> localAnswer() const;

    QString headerText() const;
    QWidget *surface() const { return surface_; }
    AppButton *checkButton() const { return check_; }
    QToolButton *flagButton() const { return flag_; }
    OptionChoiceAnswerInput *choiceInput() const { return choice_; }
    MatchingAnswerInput *matchingInput() const { return matching_; }
    TextAnswerField *textField() const { return textField_; }
    QuestionReviewFeedback *reviewFeedback() const { return feedback_; }
    QWidget *reviewSection() const { return review_; }
    QWidget *navigation() const { return navigation_; }
    bool isWide() const { return wide_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyDraft(const QuizAnswerInput &draft);
    void buildInput();
    void rebuildTextField();
    void changed();
    void refreshEnabled();
    void refreshCheck();
    void relayout();
    QWidget *buildReviewSection();

    Config config_;
    QStringList selectedOptionIds_;
    QList<MatchedPair> pairs_;
    QString answerText_;
    std::optional<QString> pendingItem_;
    int textRevision_ = 0;
    bool touched_ = false;
    bool wide_ = false;
    bool compact_ = false;

    QScrollArea *scroll_ = nullptr;
    QWidget *surface_ = nullptr;
    QVBoxLayout *content_ = nullptr;
    QLabel *header_ = nullptr;
    QuizHtmlText *stem_ = nullptr;
    QToolButton *flag_ = nullptr;
    QWidget *inputHost_ = nullptr;
    QVBoxLayout *inputLayout_ = nullptr;
    OptionChoiceAnswerInput *choice_ = nullptr;
    MatchingAnswerInput *matching_ = nullptr;
    TextAnswerField *textField_ = nullptr;
    QWidget *actions_ = nullptr;
    QBoxLayout *actionsLayout_ = nullptr;
    AppButton *check_ = nullptr;
    QPointer<QWidget> navigation_;
    QWidget *review_ = nullptr;
    QuestionReviewFeedback *feedback_ = nullptr;
};

} // namespace vardek::quizzes
