#include "features/administration/assessments/presentation/quiz_questions_screen.h"

#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/html/html_text.h"
#include "core/router/app_routes.h"
#include "core/router/router.h"
#include "core/router/router_provider.h"
#include "core/state/bind.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_skeletons.h"
#include "features/administration/assessments/domain/question_bank_rules.h"
#include "features/administration/assessments/domain/question_editor_model.h"
#include "features/administration/assessments/presentation/question_bank_screen.h"
#include "features/course_content/presentation/widgets/lesson_player_chrome.h"
#include "features/quizzes/presentation/quiz_player_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vardek::assessments {

namespace {

// The kit's confirm dialog with "Cancel" and a filled "Remove".
QCoro::Task<bool> confirmRemoval(QWidget *context, QString title, QString message)
{
    co_return co_await showAppConfirmDialog(context, std::move(title), std::move(message), QStringLiteral("Remove"),
                                            QStringLiteral("Cancel"), false);
}

} // namespace

QCoro::Task<std::optional<std::optional<qint64>>> showPointsOverrideDialog(QWidget *context, AdminQuizQuestion entry)
{
    const AppModalBuilder builder = [entry](AppModalRoute &route) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(styledLabel(QStringLiteral("Question default: ") + QString::number(entry.question.points) +
                                          QStringLiteral(" pt"),
                                      AppTheme::textStyle(AppTextRole::bodyMedium)));
        column->addWidget(styledLabel(QStringLiteral("Override (leave empty to use default)"),
                                      AppTheme::textStyle(AppTextRole::labelMedium)));
        auto *field = new QLineEdit(content);
        field->setObjectName(QStringLiteral("points-override-entry"));
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        if (entry.pointsOverride) {
            field->setText(QString::number(*entry.pointsOverride));
        }
        column->addWidget(field);
        auto *error = styledLabel(QString(), AppTheme::textStyle(AppTextRole::bodySmall));
        error->setObjectName(QStringLiteral("points-override-error"));
        QPalette palette = error->palette();
        palette.setColor(QPalette::WindowText, QColor(0xB3, 0x26, 0x1E));
        error->setPalette(palette);
        error->hide();
        column->addWidget(error);
        QObject::connect(field, &QLineEdit::textChanged, error, [error] { error->hide(); });
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        auto *save = new AppButton(QStringLiteral("Save"), AppButtonVariant::primary, [&route, field, error] {
            const PointsOverrideEntry read = readPointsOverride(field->text());
            switch (read.kind) {
            case PointsOverrideEntry::Kind::invalid:
                error->setText(read.error.value_or(QString()));
                error->show();
                return;
            case PointsOverrideEntry::Kind::clear:
                route.closeWith(QVariant::fromValue(QString()));
                return;
            case PointsOverrideEntry::Kind::value:
                route.closeWith(QVariant::fromValue(QString::number(read.value.value_or(0))));
                return;
            }
        });
        save->setObjectName(QStringLiteral("points-override-save"));
        auto *frame = new AppDialogFrame(QStringLiteral("Points override"), content, {cancel, save});
        frame->setObjectName(QStringLiteral("points-override"));
        frame->setMaxWidth(420);
        return frame;
    };
    const auto closed = openAppModal(context, builder, AppModalRoute::Options{});
    const std::optional<QString> text = co_await detail::awaitModal<QString>(closed);
    if (!text) {
        co_return std::nullopt;
    }
    if (text->isEmpty()) {
        co_return std::optional<std::optional<qint64>>(std::optional<qint64>());
    }
    co_return std::optional<std::optional<qint64>>(text->toLongLong());
}

QuizQuestionsScreen::QuizQuestionsScreen(state::Container &container, QString lessonId, QString title, QWidget *parent)
    : QWidget(parent), container_(container), lessonId_(std::move(lessonId)), title_(std::move(title))
{
    setObjectName(QStringLiteral("quiz-questions"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bar_ = quizzes::makeQuizPlayerBar(this);
    selectToggle_ = new AppButton(QStringLiteral("Select questions"), AppButtonVariant::tertiary, [this] { toggleSelecting(); }, bar_);
    selectToggle_->setToolTip(QStringLiteral("Select questions"));
    library_ = new AppButton(QStringLiteral("Question library"), AppButtonVariant::tertiary, [this] {
        container_.read(routerProvider)->push(routes::adminQuestionBank);
    }, bar_);
    library_->setToolTip(QStringLiteral("Question library"));
    selectAll_ = new AppButton(QStringLiteral("Select all"), AppButtonVariant::tertiary, [this] { selectAll(); }, bar_);
    cancelSelection_ = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [this] { toggleSelecting(); }, bar_);
    cancelSelection_->setToolTip(QStringLiteral("Cancel selection"));
    bar_->setActions({selectAll_, cancelSelection_, selectToggle_, library_});
    column->addWidget(bar_);

    stack_ = new QStackedWidget(this);
    loading_ = new SkeletonList(6, 64, stack_);
    error_ = new ErrorView(QString(), {}, stack_);
    error_->setRetryEnabled(true);
    connect(error_, &ErrorView::retryRequested, this, [this] {
        if (retryAction_) {
            retryAction_();
        }
    });
    empty_ = new EmptyStateView(QStringLiteral("No questions yet"),
                                QStringLiteral("Create a question or add one from the Question library."), stack_);
    rows_ = new QListWidget(stack_);
    rows_->setObjectName(QStringLiteral("quiz-question-rows"));
    rows_->setWordWrap(true);
    rows_->setSpacing(4);
    rows_->setContextMenuPolicy(Qt::CustomContextMenu);
    stack_->addWidget(loading_);
    stack_->addWidget(error_);
    stack_->addWidget(empty_);
    stack_->addWidget(rows_);
    column->addWidget(stack_, 1);
    connect(rows_, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        const int row = rows_->row(item);
        if (selecting_) {
            if (!busy_ && row >= 0 && row < entries_.size()) {
                toggleSelected(entries_.at(row).id);
            }
        } else {
            edit(row);
        }
    });
    connect(rows_, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QListWidgetItem *item = rows_->itemAt(pos); item && !selecting_) {
            showRowMenu(rows_->row(item), rows_->viewport()->mapToGlobal(pos));
        }
    });

    auto *addRow = new QHBoxLayout;
    addRow->setContentsMargins(16, 8, 16, 16);
    addRow->addStretch(1);
    fromBank_ = new AppButton(QStringLiteral("From bank"), AppButtonVariant::secondary, [this] { addFromBank(); }, this);
    addQuestion_ = new AppButton(QStringLiteral("Add question"), AppButtonVariant::primary, [this] { addNew(); }, this);
    add_ = new AppButton(QStringLiteral("Add"), AppButtonVariant::primary, [this] {
        QMenu menu(this);
        menu.setTitle(QStringLiteral("Add"));
        menu.addAction(QStringLiteral("From bank"), this, [this] { addFromBank(); });
        menu.addAction(QStringLiteral("Add question"), this, [this] { addNew(); });
        menu.exec(add_->mapToGlobal(QPoint(0, 0)));
    }, this);
    addRow->addWidget(fromBank_);
    addRow->addWidget(addQuestion_);
    addRow->addWidget(add_);
    column->addLayout(addRow);

    selectionBar_ = new QWidget(this);
    auto *selectionRow = new QHBoxLayout(selectionBar_);
    removeSelected_ = new AppButton(QStringLiteral("Remove from quiz"), AppButtonVariant::primary,
                                    [this] { detachSelected(); }, selectionBar_);
    selectionRow->addWidget(removeSelected_, 1);
    column->addWidget(selectionBar_);

    state::bind(this, container_, quizIdForLessonProvider(lessonId_),
                [this](const state::AsyncValue<QString> &value) { showLookUp(value); });
    refreshChrome();
}

QuizQuestionsScreen::~QuizQuestionsScreen() = default;

QString QuizQuestionsScreen::titleText() const
{
    return QStringLiteral("Questions \u00B7 ") + title_;
}

void QuizQuestionsScreen::showLookUp(const state::AsyncValue<QString> &value)
{
    if (value.isError()) {
        error_->setMessage(ErrorPresenter::messageFor(value.error()));
        retryAction_ = [this] { container_.invalidate(quizIdForLessonProvider(lessonId_)); };
        stack_->setCurrentWidget(error_);
        refreshChrome();
        return;
    }
    if (!value.isData()) {
        stack_->setCurrentWidget(loading_);
        return;
    }
    if (quizId_) {
        return;
    }
    quizId_ = *value.valueOrNull();
    state::bind(this, container_, quizQuestionsProvider(*quizId_),
                [this](const state::AsyncValue<QList<AdminQuizQuestion>> &list) { showList(list); });
    refreshChrome();
}

void QuizQuestionsScreen::showList(const state::AsyncValue<QList<AdminQuizQuestion>> &value)
{
    if (value.isError() && !value.isLoading()) {
        entries_.clear();
        error_->setMessage(ErrorPresenter::messageFor(value.error()));
        retryAction_ = [this] { reloadList(); };
        stack_->setCurrentWidget(error_);
        refreshChrome();
        return;
    }
    if (!value.valueOrNull()) {
        stack_->setCurrentWidget(loading_);
        return;
    }
    entries_ = *value.valueOrNull();
    renderRows();
    stack_->setCurrentWidget(entries_.isEmpty() ? static_cast<QWidget *>(empty_) : rows_);
    refreshChrome();
}

void QuizQuestionsScreen::renderRows()
{
    rows_->clear();
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const AdminQuizQuestion &entry = entries_.at(i);
        auto *item = new QListWidgetItem(rows_);
        const QString lead = selecting_ ? (selected_.contains(entry.id) ? QStringLiteral("\u2611 ") : QStringLiteral("\u2610 "))
                                        : QString::number(i + 1) + QStringLiteral(".  ");
        item->setText(lead + htmlToPlainPreview(entry.question.text) + QLatin1Char('\n') + quizQuestionSubtitle(entry));
    }
}

void QuizQuestionsScreen::refreshChrome()
{
    const bool hasQuestions = !entries_.isEmpty();
    bar_->setTitle(selecting_ ? QString::number(selected_.size()) + QStringLiteral(" selected") : titleText());
    const bool allSelected = hasQuestions && selected_.size() >= entries_.size() &&
                             std::all_of(entries_.cbegin(), entries_.cend(),
                                         [this](const AdminQuizQuestion &e) { return selected_.contains(e.id); });
    selectAll_->setLabel(allSelected ? QStringLiteral("Clear") : QStringLiteral("Select all"));
    selectAll_->setVisible(selecting_);
    selectAll_->setEnabled(hasQuestions && !busy_);
    cancelSelection_->setVisible(selecting_);
    cancelSelection_->setEnabled(!busy_);
    selectToggle_->setVisible(!selecting_ && hasQuestions);
    library_->setVisible(!selecting_);
    const bool canAdd = !selecting_ && quizId_.has_value();
    const bool wide = width() >= wideBreakpoint;
    fromBank_->setVisible(canAdd && wide);
    addQuestion_->setVisible(canAdd && wide);
    add_->setVisible(canAdd && !wide);
    selectionBar_->setVisible(selecting_);
    removeSelected_->setLabel(selected_.isEmpty() ? QStringLiteral("Remove from quiz")
                                                  : QStringLiteral("Remove ") + QString::number(selected_.size()) +
                                                        QStringLiteral(" from quiz"));
    removeSelected_->setEnabled(!selected_.isEmpty() && !busy_ && quizId_.has_value());
}

void QuizQuestionsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refreshChrome();
}

QStringList QuizQuestionsScreen::menuEntries(int row) const
{
    QStringList entries{QStringLiteral("Edit"), QStringLiteral("Preview")};
    if (row > 0) {
        entries.append(QStringLiteral("Move up"));
    }
    if (row < entries_.size() - 1) {
        entries.append(QStringLiteral("Move down"));
    }
    entries << QStringLiteral("Points override") << QStringLiteral("Select") << QStringLiteral("Remove");
    return entries;
}

void QuizQuestionsScreen::showRowMenu(int row, const QPoint &globalPos)
{
    if (row < 0 || row >= entries_.size()) {
        return;
    }
    const QString id = entries_.at(row).id;
    QMenu menu(this);
    for (const QString &entry : menuEntries(row)) {
        menu.addAction(entry, this, [this, entry, row, id] {
            if (entry == QStringLiteral("Edit")) {
                edit(row);
            } else if (entry == QStringLiteral("Preview")) {
                preview(row);
            } else if (entry == QStringLiteral("Move up")) {
                move(row, -1);
            } else if (entry == QStringLiteral("Move down")) {
                move(row, 1);
            } else if (entry == QStringLiteral("Points override")) {
                editPoints(row);
            } else if (entry == QStringLiteral("Select")) {
                enterSelectWith(id);
            } else {
                detach(row);
            }
        });
    }
    menu.exec(globalPos);
}

void QuizQuestionsScreen::reloadList()
{
    if (quizId_) {
        container_.invalidate(quizQuestionsProvider(*quizId_));
    }
}

void QuizQuestionsScreen::toggleSelecting()
{
    selecting_ = !selecting_;
    if (!selecting_) {
        selected_.clear();
    }
    renderRows();
    refreshChrome();
}

void QuizQuestionsScreen::enterSelectWith(const QString &id)
{
    if (busy_) {
        return;
    }
    selecting_ = true;
    selected_ = QStringList{id};
    renderRows();
    refreshChrome();
}

void QuizQuestionsScreen::toggleSelected(const QString &id)
{
    if (!selected_.removeOne(id)) {
        selected_.append(id);
    }
    renderRows();
    refreshChrome();
}

void QuizQuestionsScreen::selectAll()
{
    const bool allSelected = !entries_.isEmpty() &&
                             std::all_of(entries_.cbegin(), entries_.cend(),
                                         [this](const AdminQuizQuestion &e) { return selected_.contains(e.id); });
    selected_.clear();
    if (!allSelected) {
        for (const AdminQuizQuestion &entry : entries_) {
            selected_.append(entry.id);
        }
    }
    renderRows();
    refreshChrome();
}

QCoro::Task<> QuizQuestionsScreen::preview(int row)
{
    if (row < 0 || row >= entries_.size()) {
        co_return;
    }
    const AdminQuizQuestion entry = entries_.at(row);
    co_await showQuestionPreviewDialog(this, entry.question, effectivePoints(entry), row + 1);
}

QCoro::Task<> QuizQuestionsScreen::edit(int row)
{
    if (!quizId_ || row < 0 || row >= entries_.size()) {
        co_return;
    }
    const auto dialogs = container_.read(questionBankDialogsProvider);
    co_await dialogs->editQuizQuestion(this, *quizId_, entries_.at(row));
}

QCoro::Task<> QuizQuestionsScreen::addNew()
{
    if (!quizId_) {
        co_return;
    }
    const auto dialogs = container_.read(questionBankDialogsProvider);
    co_await dialogs->editQuizQuestion(this, *quizId_, std::nullopt);
}

QCoro::Task<> QuizQuestionsScreen::addFromBank()
{
    if (!quizId_) {
        co_return;
    }
    const auto current = container_.read(quizQuestionsProvider(*quizId_));
    QList<AdminQuestion> questions;
    if (const QList<AdminQuizQuestion> *list = current.valueOrNull()) {
        for (const AdminQuizQuestion &entry : *list) {
            questions.append(entry.question);
        }
    }
    const auto dialogs = container_.read(questionBankDialogsProvider);
    co_await dialogs->pickFromBank(this, *quizId_, questions);
}

QCoro::Task<> QuizQuestionsScreen::move(int row, int step)
{
    if (!quizId_) {
        co_return;
    }
    QStringList ids;
    for (const AdminQuizQuestion &entry : entries_) {
        ids.append(entry.id);
    }
    const QList<std::pair<qint64, QString>> moved = movedPositions(ids, row, step);
    if (moved.isEmpty()) {
        co_return;
    }
    QList<QuizQuestionPosition> positions;
    for (const auto &[position, id] : moved) {
        positions.append({position, id});
    }
    const QString quizId = *quizId_;
    QPointer<QuizQuestionsScreen> self(this);
    const auto repository = container_.read(adminQuestionsRepositoryProvider);
    std::exception_ptr failure;
    try {
        co_await repository->reorderQuizQuestions(quizId, positions);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self) {
            ErrorPresenter::showSnackBar(self, failure);
        }
        co_return;
    }
    if (self) {
        self->container_.invalidate(quizQuestionsProvider(quizId));
    }
}

QCoro::Task<> QuizQuestionsScreen::editPoints(int row)
{
    if (!quizId_ || row < 0 || row >= entries_.size()) {
        co_return;
    }
    const QString quizId = *quizId_;
    const AdminQuizQuestion entry = entries_.at(row);
    QPointer<QuizQuestionsScreen> self(this);
    const std::optional<std::optional<qint64>> result = co_await showPointsOverrideDialog(this, entry);
    if (!result || !self) {
        co_return;
    }
    const auto repository = container_.read(adminQuestionsRepositoryProvider);
    std::exception_ptr failure;
    try {
        co_await repository->updatePointsOverride(quizId, entry.id, *result);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        ErrorPresenter::showSnackBar(self, failure);
        co_return;
    }
    container_.invalidate(quizQuestionsProvider(quizId));
}

QCoro::Task<> QuizQuestionsScreen::detach(int row)
{
    if (!quizId_ || row < 0 || row >= entries_.size()) {
        co_return;
    }
    const QString quizId = *quizId_;
    const QString id = entries_.at(row).id;
    QPointer<QuizQuestionsScreen> self(this);
    const bool confirmed = co_await confirmRemoval(
        this, QStringLiteral("Remove question?"),
        QStringLiteral("This removes the question from this quiz. The question itself is not deleted."));
    if (!confirmed || !self) {
        co_return;
    }
    const auto repository = container_.read(adminQuestionsRepositoryProvider);
    std::exception_ptr failure;
    try {
        co_await repository->detachQuizQuestion(quizId, id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        ErrorPresenter::showSnackBar(self, failure);
        co_return;
    }
    container_.invalidate(quizQuestionsProvider(quizId));
}

QCoro::Task<> QuizQuestionsScreen::detachSelected()
{
    const QStringList ids = selected_;
    if (ids.isEmpty() || busy_ || !quizId_) {
        co_return;
    }
    const QString quizId = *quizId_;
    QPointer<QuizQuestionsScreen> self(this);
    const QString title = ids.size() == 1 ? QStringLiteral("Remove question?")
                                          : QStringLiteral("Remove ") + QString::number(ids.size()) + QStringLiteral(" questions?");
    const bool confirmed = co_await confirmRemoval(
        this, title, QStringLiteral("This removes them from this quiz. The questions themselves are not deleted."));
    if (!confirmed || !self) {
        co_return;
    }
    busy_ = true;
    refreshChrome();
    const auto repository = container_.read(adminQuestionsRepositoryProvider);
    int removed = 0;
    int failed = 0;
    for (const QString &id : ids) {
        bool ok = true;
        try {
            co_await repository->detachQuizQuestion(quizId, id);
        } catch (...) {
            ok = false;
        }
        ok ? ++removed : ++failed;
    }
    if (!self) {
        co_return;
    }
    container_.invalidate(quizQuestionsProvider(quizId));
    busy_ = false;
    selected_.clear();
    selecting_ = false;
    renderRows();
    refreshChrome();
    if (removed > 0) {
        AppFeedback::showSuccess(this, removed == 1 ? QStringLiteral("Removed 1 question.")
                                                    : QStringLiteral("Removed %1 questions.").arg(removed));
    }
    if (failed > 0) {
        AppFeedback::showInfo(this, QStringLiteral("Could not remove %1 question%2.")
                                        .arg(failed)
                                        .arg(failed == 1 ? QString() : QStringLiteral("s")));
    }
}

} // namespace vardek::assessments
