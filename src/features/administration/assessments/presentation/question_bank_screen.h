#pragma once

// The question library: a searchable, type-filtered, paged list of the bank's questions, from
// which the administrator previews, creates, edits, deletes and imports questions and adds one to
// a quiz. It is the administrator shell's "Question library" tab (embedded) and the page of
// "/admin/question-bank". The list lives in questionBankListControllerProvider and outlives the
// screen; the search text lives here and starts empty again.
//
// The editor, the import dialog and the quiz lesson picker are opened through
// questionBankDialogsProvider (tests override it).

#include "core/state/shared_list.h"
#include "core/state/container.h"
#include "features/administration/assessments/application/question_providers.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QListWidget;
class QStackedWidget;

namespace vardek {
class AppButton;
class AppFilterBar;
class AppFilterSelect;
class AppSearchField;
class EmptyStateView;
class ErrorView;
class FadeSlideIn;
class TimerHandle;
} // namespace vardek

namespace vardek::assessments {

// A quiz lesson chosen to receive a question.
struct QuizLessonChoice {
    QString lessonId;
    QString title;
};

class QuestionBankDialogs {
public:
    virtual ~QuestionBankDialogs() = default;
    // The question editor (no question: a new one); completes when it closes.
    virtual QCoro::Task<> editQuestion(QWidget *context, std::optional<AdminQuestion> question) = 0;
    // The import dialog; true when something was imported.
    virtual QCoro::Task<bool> importQuestions(QWidget *context) = 0;
    // The quiz lesson picker; none when closed without a choice.
    virtual QCoro::Task<std::optional<QuizLessonChoice>> pickQuizLesson(QWidget *context) = 0;
    // The editor for a quiz's question (none: a new question added to the quiz).
    virtual QCoro::Task<> editQuizQuestion(QWidget *context, QString quizId, std::optional<AdminQuizQuestion> entry) = 0;
    // The bank picker over the quiz and the bank questions it holds.
    virtual QCoro::Task<> pickFromBank(QWidget *context, QString quizId, QList<AdminQuestion> quizQuestions) = 0;
};

std::shared_ptr<QuestionBankDialogs> makeQuestionBankDialogs(state::Container &container);

inline const state::Provider<std::shared_ptr<QuestionBankDialogs>> questionBankDialogsProvider{
    [](state::Ref &ref) { return makeQuestionBankDialogs(ref.container()); }, {.name = "questionBankDialogsProvider"}};

// One bank question as a student would see it; nothing is stored or sent. Completes when closed.
QCoro::Task<> showQuestionPreviewDialog(QWidget *context, AdminQuestion question,
                                        std::optional<qint64> pointsOverride = std::nullopt,
                                        std::optional<int> questionNumber = std::nullopt);

class QuestionBankScreen final : public QWidget {
    Q_OBJECT
public:
    QuestionBankScreen(state::Container &container, bool embedded, QWidget *parent = nullptr);
    ~QuestionBankScreen() override;

    // The floating "New question" button shows below 900 px of content width, the header button
    // from 900 px.
    static constexpr int wideBreakpoint = 900;
    static constexpr int loadMoreDistance = 320;

    AppFilterBar *filterBar() const { return filterBar_; }
    // The filter bar's entrance (the kit's fade and slide up, played once when first shown).
    FadeSlideIn *filterBarEntrance() const { return filterBarEntrance_; }
    AppSearchField *searchField() const { return search_; }
    AppFilterSelect *typeFilter() const { return typeFilter_; }
    QLabel *countLabel() const { return count_; }
    // The count as shown ("27 questions").
    QString countText() const;
    QListWidget *rows() const { return rows_; }
    EmptyStateView *emptyState() const { return empty_; }
    ErrorView *errorView() const { return error_; }
    AppButton *headerNewButton() const { return headerNew_; }
    AppButton *floatingNewButton() const { return floatingNew_; }
    const SharedList<AdminQuestion> &questions() const { return questions_; }

    // The row actions (also reached through the row's menu).
    QCoro::Task<> preview(int row);
    QCoro::Task<> edit(int row);
    QCoro::Task<> createQuestion();
    QCoro::Task<> importQuestions();
    QCoro::Task<> addToQuiz(int row);
    QCoro::Task<> deleteQuestion(int row);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QuestionBankListController &list();
    void showList(const state::AsyncValue<QuestionBankListState> &value);
    void onSearchChanged(const QString &text);
    void onScrolled();
    void placeNewButtons();
    void showRowMenu(int row, const QRect &globalAnchor);

    state::Container &container_;
    bool embedded_;
    SharedList<AdminQuestion> questions_;
    bool hasNextPage_ = false;
    std::unique_ptr<TimerHandle> debounce_;
    AppFilterBar *filterBar_;
    FadeSlideIn *filterBarEntrance_;
    AppSearchField *search_;
    AppFilterSelect *typeFilter_;
    QLabel *count_;
    QStackedWidget *stack_;
    QWidget *loading_;
    ErrorView *error_;
    EmptyStateView *empty_;
    QListWidget *rows_;
    QWidget *moreIndicator_;
    AppButton *headerNew_;
    AppButton *floatingNew_;
};

} // namespace vardek::assessments
