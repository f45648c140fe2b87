#pragma once

// What the attempt page shows once its attempt is no longer in progress: a summary card (the score
// and the verdict of a graded attempt, or that a submitted one awaits grading), a notice of the
// answers the service did not take when the time ran out and, for a graded attempt, a review card
// per question; "Done" floats at the bottom right.
//
// F5 asks the owner to read the attempt again (the desktop's pull to refresh: a submitted attempt
// may have been graded since); the kit's progress ring shows above the summary while it reads.

#include "features/quizzes/domain/quiz_attempt.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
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
    // The positions (from 1) of the questions whose answers were not saved before the time ran
    // out; none hides the notice.
    void setUnsavedAtTimeUp(const QList<int> &questionNumbers);
    QWidget *unsavedNotice() const { return unsaved_; }
    // The action of F5.
    void setOnRefresh(std::function<void()> onRefresh);
    void refresh();
    void setRefreshing(bool refreshing);
    bool isRefreshing() const;
    QWidget *refreshIndicator() const;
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
    QWidget *unsaved_ = nullptr;
    QLabel *unsavedText_ = nullptr;
    QWidget *refreshIndicator_ = nullptr;
    std::function<void()> onRefresh_;
    QList<QWidget *> reviews_;
    AppButton *done_;
};

} // namespace vardek::quizzes
