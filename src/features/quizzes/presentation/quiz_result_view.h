#pragma once

// What the attempt page shows once its attempt is no longer in progress: a summary card (the score
// and the verdict of a graded attempt, or that a submitted one awaits grading) and, for a graded
// attempt, a review card per question; "Done" floats at the bottom right.

#include "features/quizzes/domain/quiz_attempt.h"

#include <QList>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace vardek {
class AppButton;
}

namespace vardek::quizzes {

// The colour family of an answer block.
enum class AnswerTone { correct, incorrect, neutral };

class QuizResultView : public QWidget {
    Q_OBJECT
public:
    QuizResultView(const QuizAttempt &attempt, std::function<void()> onDone, QWidget *parent = nullptr);

    AppButton *doneButton() const { return done_; }
    QWidget *summaryCard() const { return summary_; }
    // One card per question of a graded attempt; none otherwise.
    QList<QWidget *> reviewCards() const { return reviews_; }
    QScrollArea *scrollArea() const { return scroll_; }

    static AnswerTone toneOf(const std::optional<bool> &outcome);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildSummaryCard(const QuizAttempt &attempt);
    QWidget *buildQuestionReview(const AttemptQuestion &question, int position);
    void placeDone();
    void applyPadding();

    QScrollArea *scroll_;
    QWidget *column_;
    QVBoxLayout *columnLayout_;
    QWidget *summary_ = nullptr;
    QList<QWidget *> reviews_;
    AppButton *done_;
};

} // namespace vardek::quizzes
