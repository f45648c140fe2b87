#pragma once

// The questions of the quiz a quiz lesson carries, in order: preview, move up or down, points
// override, remove one or several (the bank questions stay), edit, add new or from the bank. The
// list is quizQuestionsProvider of the lesson's quiz; every change reloads it once the service
// has answered (the list shown never changes before).

#include "core/state/container.h"
#include "features/administration/assessments/application/question_providers.h"

#include <functional>
#include <QString>
#include <QStringList>
#include <QPoint>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QListWidget;
class QStackedWidget;

namespace vardek {
class AppButton;
class TimerHandle;
class EmptyStateView;
class ErrorView;
namespace course_content {
class CoursePlayerBar;
}
} // namespace vardek

namespace vardek::assessments {

// The points-override dialog: none when cancelled; else the new override (none clears it).
// Anything but a whole number (letters included) shows the entry's error and keeps the dialog open.
QCoro::Task<std::optional<std::optional<qint64>>> showPointsOverrideDialog(QWidget *context, AdminQuizQuestion entry);

class QuizQuestionsScreen final : public QWidget {
    Q_OBJECT
public:
    QuizQuestionsScreen(state::Container &container, QString lessonId, QString title, QWidget *parent = nullptr);
    // Reads the quiz's questions again (F5), or the lesson look-up when that failed.
    void refresh();
    ~QuizQuestionsScreen() override;

    static constexpr int wideBreakpoint = 600;

    QString titleText() const;
    const std::optional<QString> &quizId() const { return quizId_; }
    const QList<AdminQuizQuestion> &entries() const { return entries_; }
    QListWidget *rows() const { return rows_; }
    EmptyStateView *emptyState() const { return empty_; }
    ErrorView *errorView() const { return error_; }
    AppButton *fromBankButton() const { return fromBank_; }
    AppButton *addQuestionButton() const { return addQuestion_; }
    AppButton *addButton() const { return add_; }
    AppButton *selectAllButton() const { return selectAll_; }
    AppButton *removeSelectedButton() const { return removeSelected_; }
    bool isSelecting() const { return selecting_; }
    const QStringList &selected() const { return selected_; }
    // The row menu's entries, in order.
    QStringList menuEntries(int row) const;

    void toggleSelecting();
    void enterSelectWith(const QString &id);
    void toggleSelected(const QString &id);
    void selectAll();

    QCoro::Task<> preview(int row);
    QCoro::Task<> edit(int row);
    QCoro::Task<> addNew();
    QCoro::Task<> addFromBank();
    QCoro::Task<> move(int row, int step);
    QCoro::Task<> editPoints(int row);
    QCoro::Task<> detach(int row);
    QCoro::Task<> detachSelected();
    // The narrow window's add menu: a sheet with "From bank" and "Add question".
    QCoro::Task<> showAddSheet();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // A press held 500 ms on a card (outside selection mode) selects that question.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showLookUp(const state::AsyncValue<QString> &value);
    void showList(const state::AsyncValue<QList<AdminQuizQuestion>> &value);
    void refreshChrome();
    void buildFab(const std::optional<QString> &quizId);
    void renderRows();
    void showRowMenu(int row, const QRect &globalAnchor);
    void tapRow(int row);
    void onLongPress();
    void reloadList();

    state::Container &container_;
    QString lessonId_;
    QString title_;
    std::optional<QString> quizId_;
    QList<AdminQuizQuestion> entries_;
    bool selecting_ = false;
    bool busy_ = false;
    QStringList selected_;
    course_content::CoursePlayerBar *bar_;
    AppButton *selectToggle_;
    AppButton *library_;
    AppButton *selectAll_;
    AppButton *cancelSelection_;
    QStackedWidget *stack_;
    QWidget *loading_;
    ErrorView *error_;
    // What the error view's "Retry" does for the error it shows now.
    std::function<void()> retryAction_;
    EmptyStateView *empty_;
    QListWidget *rows_;
    AppButton *fromBank_;
    AppButton *addQuestion_;
    AppButton *add_;
    QWidget *selectionBar_;
    AppButton *removeSelected_;
    std::unique_ptr<TimerHandle> longPress_;
    int pressedRow_ = -1;
    QPoint pressedAt_;
    // The long press took the press: its release is not a tap.
    bool longPressed_ = false;
};

} // namespace vardek::assessments
