#pragma once

// The pane that the lesson player shows for a quiz lesson: the quiz's rules, the student's earlier
// attempts, and the control that starts or resumes an attempt (or reviews a finished one) on the
// attempt page. When an attempt it started ends with a result ("Done"), it reports the status to
// the lesson player. For an administrator in edit mode it also offers "Grade attempts" and "Edit
// questions".

#include "core/state/providers.h"
#include "features/quizzes/domain/quiz_attempt.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;

namespace vardek {
class AppButton;
class ContentScrollArea;
template <typename T>
class AsyncValueView;
} // namespace vardek

namespace vardek::quizzes {

class QuizIntroScreen : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString courseId;
        QString lessonId;
        QString title;
        std::optional<int> timeLimitSeconds;
        int passingScorePercent = 0;
        int maxAttempts = 0;
        // 1 when the lesson's content gives none.
        int questionsPerPage = 1;
        // Called with SUBMITTED or GRADED when an attempt page this pane opened closes from "Done".
        std::function<void(QuizAttemptStatus)> onAttemptFinished;
    };

    QuizIntroScreen(state::Container &container, Params params, QWidget *parent = nullptr);

    // Starts or resumes the lesson's attempt on the attempt page (nothing while one is starting).
    QCoro::Task<> startOrResume();
    // Opens a finished attempt for review.
    QCoro::Task<> review(QString attemptId);

    // --- for tests and pictures
    QStringList factTexts() const;
    AppButton *startButton() const;
    QLabel *outOfAttemptsLabel() const;
    QList<QWidget *> attemptTiles() const { return tiles_; }
    AppButton *gradeAttemptsButton() const;
    AppButton *editQuestionsButton() const;
    bool isNarrow() const { return narrow_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showHistory(const QList<QuizAttempt> &history);
    void rebuild();
    void refreshStart();
    QWidget *buildFacts();
    QWidget *buildAttemptTile(const QuizAttempt &attempt);
    QWidget *buildAdminButtons();
    bool isInProgress() const;
    bool isOutOfAttempts() const;
    QCoro::Task<> openAttempt(std::optional<QString> reviewAttemptId);
    enum class AdminPage { gradeAttempts, editQuestions };
    void openAdminPage(AdminPage page);

    state::Container &container_;
    Params params_;
    QList<QuizAttempt> history_;
    bool hasHistory_ = false;
    bool starting_ = false;
    bool adminEditing_ = false;
    bool narrow_ = false;

    AsyncValueView<QList<QuizAttempt>> *view_;
    QWidget *page_;
    ContentScrollArea *scroll_;
    QWidget *column_ = nullptr;
    QPointer<AppButton> start_;
    QPointer<QLabel> outOfAttempts_;
    QList<QWidget *> tiles_;
    QPointer<AppButton> grade_;
    QPointer<AppButton> edit_;
    QList<QWidget *> facts_;
    QStringList factTexts_;
};

} // namespace vardek::quizzes
