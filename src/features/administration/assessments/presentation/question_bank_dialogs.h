#pragma once

// The dialogs the question library, the quiz question list and the editor open: the quiz lesson
// picker with the editor's quiz card, the bank picker that fills a quiz, and the import of
// question files. The show-functions complete when their dialog closes; questionBankDialogs
// builds the set the screens reach through questionBankDialogsProvider.

#include "core/state/container.h"
#include "features/administration/assessments/application/bank_picker_controller.h"
#include "features/administration/assessments/presentation/question_bank_screen.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QListView;
class QListWidget;
class QCheckBox;
class QStackedWidget;

namespace vardek {
class AppButton;
class AppChoiceChip;
class AppFilterSelect;
class AppQuietLink;
class AppSearchField;
class AppTabs;
class EmptyStateView;
class TimerHandle;
} // namespace vardek

namespace vardek::assessments {

// ---------------------------------------------------------------------------------------------
// Quiz lesson picker

class QuizLessonPickerContent final : public QWidget {
    Q_OBJECT
public:
    static constexpr int loadMoreDistance = 160;

    explicit QuizLessonPickerContent(state::Container &container, QWidget *parent = nullptr);
    ~QuizLessonPickerContent() override;

    AppSearchField *searchField() const { return search_; }
    QListWidget *rows() const { return rows_; }
    QLabel *messageLabel() const { return message_; }
    AppQuietLink *retryLink() const { return retry_; }
    const QList<QuizLessonChoice> &lessons() const { return lessons_; }

    QCoro::Task<> reload();
    QCoro::Task<> loadMore();

Q_SIGNALS:
    void picked(const QString &lessonId, const QString &title);

private:
    QCoro::Task<> fetch(int generation, bool reset);
    void onSearchChanged(const QString &text);
    void onScrolled();
    void refresh();

    state::Container &container_;
    QList<QuizLessonChoice> lessons_;
    std::optional<QString> searchText_;
    bool loading_ = true;
    bool loadingMore_ = false;
    bool hasMore_ = false;
    int lastPage_ = 0;
    std::optional<QString> error_;
    int generation_ = 0;
    std::unique_ptr<TimerHandle> debounce_;
    AppSearchField *search_;
    QStackedWidget *body_;
    QWidget *spinner_;
    QWidget *failure_;
    QLabel *message_;
    AppQuietLink *retry_;
    QListWidget *rows_;
    QLabel *empty_;
};

// Chooses one quiz lesson; none when closed without a choice.
QCoro::Task<std::optional<QuizLessonChoice>> showQuizLessonPicker(QWidget *context, state::Container &container);

// The editor's "Quiz" card: the chosen quiz's title or "Not in a quiz", "Clear quiz" while one is
// chosen, and "Choose quiz".
class QuestionQuizTargetField final : public QWidget {
    Q_OBJECT
public:
    explicit QuestionQuizTargetField(QWidget *parent = nullptr);
    void setTitle(const std::optional<QString> &title);
    QLabel *titleLabel() const { return title_; }
    QWidget *clearButton() const { return clear_; }
    AppQuietLink *chooseLink() const { return choose_; }

Q_SIGNALS:
    void chooseRequested();
    void clearRequested();

private:
    QLabel *title_;
    QWidget *clear_;
    AppQuietLink *choose_;
};

// ---------------------------------------------------------------------------------------------
// Bank picker

class BankRowsModel;

class QuestionBankPickerContent final : public QWidget {
    Q_OBJECT
public:
    QuestionBankPickerContent(state::Container &container, QString quizId, QSet<QString> attachedQuestionIds,
                              QList<AdminQuestion> quizQuestions, AppButton *done, AppButton *add,
                              QWidget *parent = nullptr);
    ~QuestionBankPickerContent() override;

    BankPickerController &controller() const { return *controller_; }
    AppSearchField *searchField() const { return search_; }
    AppFilterSelect *bankSelect() const { return bank_; }
    QList<AppChoiceChip *> chips() const { return chips_; }
    QCheckBox *selectAll() const { return selectAll_; }
    QListView *rows() const { return rows_; }
    int rowCount() const;
    // The id of a row, as shown.
    QString rowId(int row) const;
    EmptyStateView *emptyState() const { return empty_; }
    QLabel *errorLabel() const { return error_; }
    // Under the rows: a failed next page's message and its "Retry".
    QWidget *moreFailedRow() const { return moreFailed_; }
    AppButton *moreRetryButton() const { return moreRetry_; }
    QWidget *moreLoadingRow() const { return moreLoading_; }

    // The row's actions, as its button, checkbox and eye do.
    QCoro::Task<> addOne(QString questionId);
    QCoro::Task<> addSelected();
    QCoro::Task<> preview(QString questionId);

private:
    void refresh();
    void onScrolled();
    void scheduleFill();

    state::Container &container_;
    BankPickerController *controller_;
    AppButton *done_;
    AppButton *add_;
    std::unique_ptr<TimerHandle> debounce_;
    AppSearchField *search_;
    AppFilterSelect *bank_;
    QList<AppChoiceChip *> chips_;
    QWidget *selectRow_;
    QCheckBox *selectAll_;
    QLabel *selectedCount_;
    QStackedWidget *body_;
    QWidget *spinner_;
    QLabel *error_;
    EmptyStateView *empty_;
    QWidget *rowsPage_;
    QListView *rows_;
    BankRowsModel *model_;
    QWidget *moreLoading_;
    QWidget *moreFailed_;
    QLabel *moreError_;
    AppButton *moreRetry_;
    QStringList shownBanks_;
    int filledAfter_ = 0;
    bool refreshing_ = false;
};

QCoro::Task<> showQuestionBankPicker(QWidget *context, state::Container &container, QString quizId,
                                     QSet<QString> attachedQuestionIds, QList<AdminQuestion> quizQuestions);

// ---------------------------------------------------------------------------------------------
// Import

class ImportQuestionsContent final : public QWidget {
    Q_OBJECT
public:
    ImportQuestionsContent(state::Container &container, AppButton *close, QWidget *parent = nullptr);
    ~ImportQuestionsContent() override;

    QCoro::Task<> pickAndUpload();

    bool isUploading() const { return uploading_; }
    const std::optional<QuestionImportResult> &result() const { return result_; }
    AppTabs *tabs() const { return tabs_; }
    AppButton *chooseButton() const { return choose_; }
    QLabel *hintLabel() const { return hint_; }
    QLabel *errorLabel() const { return error_; }
    QList<QLabel *> sampleLabels() const { return samples_; }
    QLabel *resultLabel() const { return resultText_; }
    QListWidget *errorRows() const { return errorRows_; }

private:
    // The body for the current state.
    void buildContent();

    state::Container &container_;
    AppButton *close_;
    bool uploading_ = false;
    std::optional<QuestionImportResult> result_;
    std::optional<QString> errorText_;
    int tab_ = 0;
    QWidget *guide_;
    AppTabs *tabs_;
    QLabel *hint_;
    QList<QLabel *> samples_;
    QLabel *error_;
    AppButton *choose_;
    QWidget *resultView_;
    QLabel *resultText_;
    QListWidget *errorRows_;
};

// True when at least one question was imported.
QCoro::Task<bool> showImportQuestionsDialog(QWidget *context, state::Container &container);

// The dialogs of the question screens.
std::shared_ptr<QuestionBankDialogs> questionBankDialogs(state::Container &container);

} // namespace vardek::assessments
