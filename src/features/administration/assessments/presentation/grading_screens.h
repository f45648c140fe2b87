#pragma once

// The grading pages: a quiz's attempts (pending only, or all) with the page that grades one
// attempt's free-text answers, and an assignment's submissions with their grade dialog. Each list
// is one view over a model (rows drawn by the view), with "Load more" under it while a next page
// exists.

#include "core/state/container.h"
#include "core/state/shared_list.h"
#include "core/widgets/buttons/app_button.h"
#include "features/administration/assessments/application/grading_providers.h"
#include "features/administration/assessments/presentation/assessment_cards.h"
#include "features/quizzes/domain/quiz_attempt.h"

#include <functional>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QVBoxLayout;

namespace vardek {
class EmptyStateView;
class ErrorView;
namespace course_content {
class CoursePlayerBar;
}
namespace admin_shared {
class LoadMoreButton;
}
} // namespace vardek

namespace vardek::assessments {

// The list part shared by the two list pages: the filter action, the lesson look-up, the rows,
// the empty state and "Load more".
class GradingListPage : public QWidget {
    Q_OBJECT
public:
    bool pendingOnly() const { return pendingOnly_; }
    void setPendingOnly(bool pendingOnly);
    QListWidget *list() const { return list_; }
    EmptyStateView *emptyState() const { return empty_; }
    ErrorView *errorView() const { return error_; }
    AppButton *filterButton() const { return filter_; }
    QWidget *loadMoreButton() const;
    // The content id once the lesson look-up answered.
    const std::optional<QString> &contentId() const { return contentId_; }
    // Reads the list again from its first page (F5), or the lesson look-up when that failed.
    void refresh();

protected:
    GradingListPage(state::Container &container, QString lessonId, QString pageTitle, QWidget *parent);
    // Binds the look-up; called once by the subclass's constructor.
    void start();
    virtual void bindLookUp() = 0;
    virtual void bindList() = 0;
    virtual void retryList() = 0;
    // The cards of the rows held now (names as far as they are known).
    virtual void renderList() = 0;
    virtual void loadMore() = 0;
    virtual void rowActivated(int row) = 0;
    // An action of a row's card ("file", "grade").
    virtual void rowAction(int row, const QString &actionId) { Q_UNUSED(row); Q_UNUSED(actionId); }
    virtual QString emptyTitle() const = 0;
    virtual QString emptyMessage() const = 0;
    virtual QString emptyIllustration() const = 0;
    // The lesson look-up's state: its failure, still loading, or the content id.
    void showLookUp(const std::exception_ptr &error, const std::optional<QString> &contentId);
    // Shows the cards (or the empty state) with the paging flags.
    void showRows(const QList<AssessmentCard> &cards, bool hasNext, bool loadingMore);
    void showListError(const std::exception_ptr &error);
    // The student's name, once read; asks for the names of these students not asked for yet.
    std::optional<QString> nameOf(const QString &userId) const;
    void watchNames(const QStringList &userIds);
    // Binds a list: an earlier read of it (from an earlier visit, or the other filter's turn) is
    // read again, and shows only once the new one has landed.
    template <typename P, typename Show>
    void bindFresh(const P &provider, Show show);

    state::Container &container_;
    QString lessonId_;
    std::optional<QString> contentId_;
    bool pendingOnly_ = true;
    int listGeneration_ = 0;
    // The look-up is bound once; a retry invalidates it.
    bool lookUpBound_ = false;
    // Set while a list read again is on its way: its earlier rows are not shown meanwhile.
    bool awaitingFresh_ = false;
    QHash<QString, QString> names_;
    QSet<QString> namesAsked_;

private:
    course_content::CoursePlayerBar *bar_;
    AppButton *filter_;
    QStackedWidget *stack_;
    QWidget *loading_;
    ErrorView *error_;
    // What the error view's "Retry" does for the error it shows now.
    std::function<void()> retryAction_;
    EmptyStateView *empty_;
    QWidget *rows_;
    QListWidget *list_;
    admin_shared::LoadMoreButton *loadMore_;
};

class QuizAttemptsScreen final : public GradingListPage {
    Q_OBJECT
public:
    QuizAttemptsScreen(state::Container &container, QString lessonId, QString title, QWidget *parent = nullptr);
    const SharedList<AdminQuizAttemptSummary> &attempts() const { return attempts_; }

protected:
    void bindLookUp() override;
    void bindList() override;
    void retryList() override;
    void renderList() override;
    void loadMore() override;
    void rowActivated(int row) override;
    QString emptyTitle() const override;
    QString emptyMessage() const override;
    QString emptyIllustration() const override;

private:
    QCoro::Task<> open(AdminQuizAttemptSummary attempt);
    SharedList<AdminQuizAttemptSummary> attempts_;
    bool hasNext_ = false;
    bool loadingMore_ = false;
};

// One attempt, question by question, with a points entry for each short-answer and essay answer.
class QuizAttemptGradingScreen final : public QWidget {
    Q_OBJECT
public:
    QuizAttemptGradingScreen(state::Container &container, QString quizId, QString attemptId, QWidget *parent = nullptr);

    const std::optional<quizzes::QuizAttempt> &attempt() const { return attempt_; }
    // The points entry and the button of a question (by its bank id), or null.
    QLineEdit *pointsEntry(const QString &questionId) const { return entries_.value(questionId); }
    AppButton *gradeButton(const QString &questionId) const { return buttons_.value(questionId); }
    QLabel *header() const { return header_; }
    bool isSaving(const QString &questionId) const { return saving_.contains(questionId); }

    QCoro::Task<> load();
    QCoro::Task<> grade(QString questionId);

private:
    void syncControllers(const quizzes::QuizAttempt &attempt);
    void render();

    state::Container &container_;
    QString quizId_;
    QString attemptId_;
    std::optional<quizzes::QuizAttempt> attempt_;
    std::exception_ptr error_;
    bool loading_ = true;
    QSet<QString> saving_;
    // Kept across renders so that typed points survive.
    QHash<QString, QPointer<QLineEdit>> entries_;
    QHash<QString, QPointer<AppButton>> buttons_;
    QVBoxLayout *content_;
    QLabel *header_ = nullptr;
};

class AssignmentSubmissionsScreen final : public GradingListPage {
    Q_OBJECT
public:
    AssignmentSubmissionsScreen(state::Container &container, QString lessonId, QString title,
                                QWidget *parent = nullptr);
    const SharedList<AdminAssignmentSubmission> &submissions() const { return submissions_; }
    // The card of a submission: its file button, last grade and "Grade" / "Re-grade"; the
    // student's name when it is known.
    static AssessmentCard submissionCard(const AdminAssignmentSubmission &submission,
                                         const std::optional<QString> &studentName = std::nullopt);
    bool isBusy() const { return busy_; }
    // The highest score the assignment allows, once the lesson look-up answered with one.
    std::optional<qint64> maxScore() const { return maxScore_; }

    // Opens the handed-in file of the submission; "Could not open the file." when it cannot.
    void openFile(const AdminAssignmentSubmission &submission);
    QCoro::Task<> grade(AdminAssignmentSubmission submission);

protected:
    void bindLookUp() override;
    void bindList() override;
    void retryList() override;
    void renderList() override;
    void loadMore() override;
    void rowActivated(int row) override;
    void rowAction(int row, const QString &actionId) override;
    QString emptyTitle() const override;
    QString emptyMessage() const override;
    QString emptyIllustration() const override;

private:
    SharedList<AdminAssignmentSubmission> submissions_;
    bool hasNext_ = false;
    bool loadingMore_ = false;
    std::optional<qint64> maxScore_;
    bool busy_ = false;
};

// What the grade dialog returns.
struct GradeAssignmentResult {
    qint64 score = 0;
    std::optional<QString> feedback;
    bool requestResubmission = false;
};
// The "Grade submission" dialog, filled from the submission's latest grade; none when cancelled.
// With the assignment's maximum, the score is checked against it and the maximum is shown.
QCoro::Task<std::optional<GradeAssignmentResult>> showGradeAssignmentDialog(QWidget *context,
                                                                          AdminAssignmentSubmission submission,
                                                                          std::optional<qint64> maxScore = std::nullopt);

} // namespace vardek::assessments

Q_DECLARE_METATYPE(vardek::assessments::GradeAssignmentResult)
