#include "features/administration/assessments/presentation/grading_screens.h"

#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/errors/snack_bar.h"
#include "core/state/bind.h"
#include "core/system/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_skeletons.h"
#include "core/widgets/html/app_html_text.h"
#include "features/administration/assessments/domain/grading_rules.h"
#include "features/administration/shared/presentation/admin_app_bar_actions.h"
#include "features/course_content/presentation/widgets/lesson_player_chrome.h"
#include "features/quizzes/presentation/quiz_player_bar.h"
#include "features/quizzes/presentation/quiz_page_route.h"
#include "features/quizzes/presentation/quiz_text_views.h"
#include "platform/url_launcher.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vardek::assessments {

namespace {

// Plain text in the theme's style for the role: student answers and names are never read as
// markup.
QLabel *label(const QString &text, AppTextRole role = AppTextRole::bodyMedium, QWidget *parent = nullptr)
{
    const AppTextStyle style = AppTheme::textStyle(role);
    auto *out = new QLabel(parent);
    out->setTextFormat(Qt::PlainText);
    out->setFont(style.font);
    QPalette palette = out->palette();
    palette.setColor(QPalette::WindowText, style.color);
    out->setPalette(palette);
    out->setText(text);
    out->setWordWrap(true);
    return out;
}

void showPlainSnackBar(QWidget *context, const QString &message)
{
    if (!context) {
        return;
    }
    SnackBarHost &host = SnackBarHost::of(*context);
    host.hideCurrent();
    host.show(SnackBarContent{.message = message, .tone = std::nullopt});
}

QString attemptChip(const AdminQuizAttemptSummary &attempt)
{
    if (attempt.status == QuizAttemptStatus::graded) {
        return QStringLiteral("%1% %2").arg(attempt.score.value_or(0)).arg(attempt.passed.value_or(false) ? u'\u2713' : u'\u2717');
    }
    return QStringLiteral("Pending");
}

QString submissionChip(AssignmentSubmissionStatus status)
{
    switch (status) {
    case AssignmentSubmissionStatus::graded: return QStringLiteral("Graded");
    case AssignmentSubmissionStatus::resubmitRequested: return QStringLiteral("Resubmit");
    case AssignmentSubmissionStatus::submitted: break;
    }
    return QStringLiteral("Pending");
}

QStringList submissionLines(const AdminAssignmentSubmission &submission)
{
    QStringList lines{studentLabel(submission.userId) + QStringLiteral("\u2026  \u00B7  ") +
                          submissionChip(submission.status),
                      QStringLiteral("Submitted ") + AppDateFormat::full(submission.submittedAt)};
    if (submission.textResponse && !submission.textResponse->isEmpty()) {
        lines.append(*submission.textResponse);
    }
    if (const auto grade = submission.latestGrade()) {
        lines.append(QStringLiteral("Last: %1 pt").arg(grade->score));
        if (grade->feedback && !grade->feedback->isEmpty()) {
            lines.append(QStringLiteral("Feedback: ") + *grade->feedback);
        }
    }
    return lines;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The list pages

GradingListPage::GradingListPage(state::Container &container, QString lessonId, QString pageTitle, QWidget *parent)
    : QWidget(parent), container_(container), lessonId_(std::move(lessonId))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bar_ = quizzes::makeQuizPlayerBar(this);
    bar_->setTitle(pageTitle);
    filter_ = new AppButton(QStringLiteral("Pending only"), AppButtonVariant::tertiary,
                            [this] { setPendingOnly(!pendingOnly_); });
    filter_->setToolTip(QStringLiteral("Showing pending only"));
    bar_->setActions({filter_});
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
    empty_ = new EmptyStateView(QString(), QString(), stack_);
    rows_ = new QWidget(stack_);
    auto *rowsColumn = new QVBoxLayout(rows_);
    rowsColumn->setContentsMargins(16, 8, 16, 8);
    list_ = new QListWidget(rows_);
    list_->setObjectName(QStringLiteral("grading-rows"));
    list_->setWordWrap(true);
    list_->setUniformItemSizes(false);
    list_->setSpacing(4);
    rowsColumn->addWidget(list_, 1);
    loadMore_ = new admin_shared::LoadMoreButton([this] { loadMore(); }, false, rows_);
    rowsColumn->addWidget(loadMore_);
    stack_->addWidget(loading_);
    stack_->addWidget(error_);
    stack_->addWidget(empty_);
    stack_->addWidget(rows_);
    column->addWidget(stack_, 1);
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { rowActivated(list_->row(item)); });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { rowActivated(list_->row(item)); });
}

QWidget *GradingListPage::loadMoreButton() const
{
    return loadMore_;
}

void GradingListPage::start()
{
    bindLookUp();
}

void GradingListPage::setPendingOnly(bool pendingOnly)
{
    if (pendingOnly == pendingOnly_) {
        return;
    }
    pendingOnly_ = pendingOnly;
    filter_->setLabel(pendingOnly_ ? QStringLiteral("Pending only") : QStringLiteral("All"));
    filter_->setToolTip(pendingOnly_ ? QStringLiteral("Showing pending only") : QStringLiteral("Showing all"));
    if (contentId_) {
        stack_->setCurrentWidget(loading_);
        bindList();
    }
}

void GradingListPage::showLookUp(const state::AsyncValue<QString> &value)
{
    if (value.isError()) {
        error_->setMessage(ErrorPresenter::messageFor(value.error()));
        retryAction_ = [this] { bindLookUp(); };
        stack_->setCurrentWidget(error_);
        return;
    }
    if (!value.isData()) {
        stack_->setCurrentWidget(loading_);
        return;
    }
    if (contentId_ == *value.valueOrNull()) {
        return;
    }
    contentId_ = *value.valueOrNull();
    bindList();
}

void GradingListPage::showRows(const QList<QStringList> &rows, bool hasNext, bool loadingMore)
{
    if (rows.isEmpty() && !hasNext) {
        empty_->setTitle(pendingOnly_ ? QStringLiteral("All caught up") : emptyTitle());
        empty_->setMessage(pendingOnly_ ? QStringLiteral("Nothing pending grading.") : emptyTitle() + QLatin1Char('.'));
        stack_->setCurrentWidget(empty_);
        return;
    }
    const int current = list_->currentRow();
    list_->clear();
    for (const QStringList &lines : rows) {
        list_->addItem(lines.join(QLatin1Char('\n')));
    }
    if (current >= 0 && current < list_->count()) {
        list_->setCurrentRow(current);
    }
    loadMore_->setVisible(hasNext);
    loadMore_->setLoading(loadingMore);
    stack_->setCurrentWidget(rows_);
}

void GradingListPage::showListError(const std::exception_ptr &error)
{
    error_->setMessage(ErrorPresenter::messageFor(error));
    retryAction_ = [this] { retryList(); };
    stack_->setCurrentWidget(error_);
}

// ---------------------------------------------------------------------------------------------
// Attempts

QuizAttemptsScreen::QuizAttemptsScreen(state::Container &container, QString lessonId, QString title, QWidget *parent)
    : GradingListPage(container, std::move(lessonId), QStringLiteral("Attempts \u00B7 ") + title, parent)
{
    setObjectName(QStringLiteral("quiz-attempts-page"));
    start();
}

void QuizAttemptsScreen::bindLookUp()
{
    if (lookUpBound_) {
        container_.invalidate(quizIdForGradingProvider(lessonId_));
        return;
    }
    lookUpBound_ = true;
    state::bind(this, container_, quizIdForGradingProvider(lessonId_),
                [this](const state::AsyncValue<QString> &value) { showLookUp(value); });
}

void QuizAttemptsScreen::bindList()
{
    const int generation = ++listGeneration_;
    state::bind(this, container_, quizAttemptsProvider(GradingListKey{*contentId_, pendingOnly_}),
                [this, generation](const state::AsyncValue<GradingPageState<AdminQuizAttemptSummary>> &value) {
                    if (generation != listGeneration_) {
                        return;
                    }
                    if (value.isError() && !value.valueOrNull()) {
                        showListError(value.error());
                        return;
                    }
                    if (!value.valueOrNull()) {
                        return;
                    }
                    const auto &page = *value.valueOrNull();
                    attempts_ = page.items;
                    QList<QStringList> rows;
                    for (const AdminQuizAttemptSummary &attempt : page.items) {
                        rows.append({attemptTitle(attempt) + QStringLiteral("  \u00B7  ") + attemptChip(attempt),
                                     attemptSubtitle(attempt)});
                    }
                    showRows(rows, page.hasNextPage(), page.isLoadingMore);
                });
}

void QuizAttemptsScreen::retryList()
{
    if (contentId_) {
        refreshQuizAttemptLists(container_, *contentId_);
    }
}

void QuizAttemptsScreen::loadMore()
{
    if (contentId_) {
        state::notifierOf(container_, quizAttemptsProvider(GradingListKey{*contentId_, pendingOnly_})).loadMore();
    }
}

QString QuizAttemptsScreen::emptyTitle() const
{
    return pendingOnly_ ? QStringLiteral("All caught up") : QStringLiteral("No attempts yet");
}

void QuizAttemptsScreen::rowActivated(int row)
{
    if (row >= 0 && row < attempts_.size()) {
        open(attempts_.at(row));
    }
}

QCoro::Task<> QuizAttemptsScreen::open(AdminQuizAttemptSummary attempt)
{
    QPointer<QuizAttemptsScreen> self(this);
    state::Container *container = &container_;
    const QString quizId = contentId_.value_or(QString());
    auto *page = new QuizAttemptGradingScreen(*container, quizId, attempt.id);
    const quizzes::QuizPageRoute::Options options{.fullscreenDialog = false};
    co_await quizzes::QuizPageRoute::push(this, page, options);
    refreshQuizAttemptLists(*container, quizId);
    (void)self;
}

// ---------------------------------------------------------------------------------------------
// Grading one attempt

QuizAttemptGradingScreen::QuizAttemptGradingScreen(state::Container &container, QString quizId, QString attemptId,
                                                   QWidget *parent)
    : QWidget(parent), container_(container), quizId_(std::move(quizId)), attemptId_(std::move(attemptId))
{
    setObjectName(QStringLiteral("quiz-attempt-grading-page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *bar = quizzes::makeQuizPlayerBar(this);
    bar->setTitle(QStringLiteral("Grade attempt"));
    column->addWidget(bar);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    content_ = new QVBoxLayout(body);
    content_->setContentsMargins(16, 16, 16, 16);
    content_->setSpacing(12);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    load();
}

void QuizAttemptGradingScreen::syncEntries(const quizzes::QuizAttempt &attempt)
{
    for (const quizzes::AttemptQuestion &question : attempt.questions) {
        if (!quizzes::isTextKind(question.type)) {
            continue;
        }
        QPointer<QLineEdit> &entry = entries_[question.questionId];
        if (!entry) {
            entry = new QLineEdit;
            entry->setObjectName(QStringLiteral("points-") + question.questionId);
            entry->setPlaceholderText(QStringLiteral("Points"));
            entry->setToolTip(QStringLiteral("0\u2013%1").arg(question.points));
            entry->setFixedWidth(120);
        }
        if (question.yourAnswer && question.yourAnswer->pointsAwarded && entry->text().isEmpty()) {
            entry->setText(QString::number(*question.yourAnswer->pointsAwarded));
        }
    }
}

QCoro::Task<> QuizAttemptGradingScreen::load()
{
    QPointer<QuizAttemptGradingScreen> self(this);
    loading_ = true;
    error_ = nullptr;
    render();
    const auto repository = container_.read(adminGradingRepositoryProvider);
    try {
        const quizzes::QuizAttempt attempt = co_await repository->getQuizAttempt(quizId_, attemptId_);
        if (!self) {
            co_return;
        }
        syncEntries(attempt);
        attempt_ = attempt;
    } catch (...) {
        if (!self) {
            co_return;
        }
        error_ = std::current_exception();
    }
    loading_ = false;
    render();
}

QCoro::Task<> QuizAttemptGradingScreen::grade(QString questionId)
{
    QPointer<QuizAttemptGradingScreen> self(this);
    if (!attempt_ || saving_.contains(questionId)) {
        co_return;
    }
    const quizzes::AttemptQuestion *question = nullptr;
    for (const quizzes::AttemptQuestion &candidate : attempt_->questions) {
        if (candidate.questionId == questionId) {
            question = &candidate;
        }
    }
    const QPointer<QLineEdit> entry = entries_.value(questionId);
    if (!question || !entry) {
        co_return;
    }
    const std::optional<qint64> points = parseAwardedPoints(entry->text(), question->points);
    if (!points) {
        showPlainSnackBar(this, awardedPointsMessage(question->points));
        co_return;
    }
    state::Container *container = &container_;
    const QString quizId = quizId_;
    const auto repository = container->read(adminGradingRepositoryProvider);
    saving_.insert(questionId);
    render();
    try {
        const quizzes::QuizAttempt updated = co_await repository->gradeQuizAnswer(quizId, attemptId_, questionId, *points);
        refreshQuizAttemptLists(*container, quizId);
        if (self) {
            syncEntries(updated);
            attempt_ = updated;
            showPlainSnackBar(this, QStringLiteral("Answer graded."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    if (self) {
        saving_.remove(questionId);
        render();
    }
}

void QuizAttemptGradingScreen::render()
{
    // The entries outlive a render; everything else is built again.
    for (const QPointer<QLineEdit> &entry : std::as_const(entries_)) {
        if (entry) {
            entry->setParent(nullptr);
        }
    }
    while (QLayoutItem *item = content_->takeAt(0)) {
        if (item->widget()) {
            delete item->widget();
        }
        delete item;
    }
    header_ = nullptr;
    buttons_.clear();
    if (loading_) {
        content_->addWidget(label(QStringLiteral("Loading\u2026")));
        content_->addStretch(1);
        return;
    }
    if (!attempt_) {
        auto *failure = new ErrorView(ErrorPresenter::messageFor(error_), [this] { load(); });
        content_->addWidget(failure);
        content_->addStretch(1);
        return;
    }
    const quizzes::QuizAttempt &attempt = *attempt_;
    const bool graded = attempt.status == QuizAttemptStatus::graded;
    header_ = label(attemptHeaderText(attempt), AppTextRole::titleSmall);
    header_->setObjectName(QStringLiteral("attempt-header"));
    content_->addWidget(header_);
    const int photoHeight = quizzes::quizPhotoMaxHeight(this);
    for (qsizetype i = 0; i < attempt.questions.size(); ++i) {
        const quizzes::AttemptQuestion &question = attempt.questions.at(i);
        auto *card = new QFrame;
        card->setFrameShape(QFrame::StyledPanel);
        auto *column = new QVBoxLayout(card);
        column->addWidget(label(QStringLiteral("Q%1 \u00B7 %2 pt").arg(i + 1).arg(question.points), AppTextRole::labelLarge));
        auto *stem = new AppHtmlText(card);
        stem->setImageMaxHeight(photoHeight);
        stem->setContent(question.text);
        column->addWidget(stem);
        // The answer.
        const std::optional<quizzes::StudentAnswer> &answer = question.yourAnswer;
        if (!answer) {
            QLabel *none = label(QStringLiteral("No answer submitted."));
            QFont italic = none->font();
            italic.setItalic(true);
            none->setFont(italic);
            column->addWidget(none);
        } else if (quizzes::isTextKind(question.type)) {
            const QString text = answer->answerText.value_or(QString());
            QLabel *box = label(text.isEmpty() ? QStringLiteral("(blank)") : text);
            box->setTextFormat(Qt::PlainText);
            box->setObjectName(QStringLiteral("answer-text"));
            column->addWidget(box);
        } else if (quizzes::isMatchingKind(question.type)) {
            const QStringList lines = matchedPairLines(question);
            QLabel *pairs = label(lines.isEmpty() ? QStringLiteral("No pairs matched.") : lines.join(QLatin1Char('\n')));
            pairs->setTextFormat(Qt::PlainText);
            column->addWidget(pairs);
        } else {
            const QStringList selected = answer->selectedOptionIds.value_or(QStringList());
            for (const quizzes::AttemptOption &option : question.options) {
                const bool chosen = selected.contains(option.id);
                const QString text = option.text.trimmed().isEmpty()
                                         ? (option.photoUrls().isEmpty() ? QStringLiteral("Option") : QStringLiteral("Photo"))
                                         : option.text.trimmed();
                QString line = (chosen ? QStringLiteral("\u25C9 ") : QStringLiteral("\u25CB ")) + text;
                if (option.isCorrect.value_or(false)) {
                    line += QStringLiteral("  \u2713");
                }
                QLabel *row = label(line);
                row->setTextFormat(Qt::PlainText);
                column->addWidget(row);
            }
        }
        // The grade.
        if (quizzes::isTextKind(question.type)) {
            const std::optional<int> awarded = answer ? answer->pointsAwarded : std::nullopt;
            if (graded) {
                column->addWidget(label(QStringLiteral("Awarded %1/%2 pt").arg(awarded.value_or(0)).arg(question.points)));
            } else {
                auto *row = new QWidget(card);
                auto *line = new QHBoxLayout(row);
                line->setContentsMargins(0, 0, 0, 0);
                QLineEdit *entry = entries_.value(question.questionId);
                if (entry) {
                    entry->setParent(row);
                    line->addWidget(entry);
                }
                line->addWidget(label(QStringLiteral("0\u2013%1").arg(question.points), AppTextRole::bodySmall));
                const QString id = question.questionId;
                auto *button = new AppButton(awarded ? QStringLiteral("Update") : QStringLiteral("Grade"),
                                             AppButtonVariant::primary, [this, id] { grade(id); });
                button->setObjectName(QStringLiteral("grade-") + id);
                button->setLoading(saving_.contains(id));
                button->setEnabled(!saving_.contains(id));
                buttons_.insert(id, button);
                line->addWidget(button);
                line->addStretch(1);
                column->addWidget(row);
            }
        } else if (answer && answer->pointsAwarded) {
            column->addWidget(label(QStringLiteral("%1 Auto-scored %2/%3 pt")
                                        .arg(answer->isCorrect.value_or(false) ? QStringLiteral("\u2713") : QStringLiteral("\u2717"))
                                        .arg(*answer->pointsAwarded)
                                        .arg(question.points)));
        }
        content_->addWidget(card);
    }
    content_->addStretch(1);
}

// ---------------------------------------------------------------------------------------------
// Submissions

AssignmentSubmissionsScreen::AssignmentSubmissionsScreen(state::Container &container, QString lessonId, QString title,
                                                         QWidget *parent)
    : GradingListPage(container, std::move(lessonId), QStringLiteral("Submissions \u00B7 ") + title, parent)
{
    setObjectName(QStringLiteral("assignment-submissions-page"));
    auto *actions = new QWidget(this);
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(16, 0, 16, 12);
    openFile_ = new AppButton(QStringLiteral("Open file"), AppButtonVariant::secondary, [this] {
        const int current = list()->currentRow();
        if (current >= 0 && current < submissions_.size()) {
            openFile(submissions_.at(current));
        }
    });
    grade_ = new AppButton(QStringLiteral("Grade"), AppButtonVariant::primary, [this] {
        const int current = list()->currentRow();
        if (current >= 0 && current < submissions_.size()) {
            grade(submissions_.at(current));
        }
    });
    row->addWidget(openFile_);
    row->addStretch(1);
    row->addWidget(grade_);
    static_cast<QVBoxLayout *>(layout())->addWidget(actions);
    connect(list(), &QListWidget::currentRowChanged, this, [this] { showActions(); });
    showActions();
    start();
}

void AssignmentSubmissionsScreen::showActions()
{
    const int current = list()->currentRow();
    const bool chosen = current >= 0 && current < submissions_.size();
    openFile_->setVisible(chosen && submissions_.at(current).fileUrl.has_value());
    grade_->setVisible(chosen);
    if (chosen) {
        const AdminAssignmentSubmission &submission = submissions_.at(current);
        openFile_->setLabel(submission.fileName.value_or(QStringLiteral("Open file")));
        grade_->setLabel(submission.latestGrade() ? QStringLiteral("Re-grade") : QStringLiteral("Grade"));
    }
}

void AssignmentSubmissionsScreen::bindLookUp()
{
    if (lookUpBound_) {
        container_.invalidate(assignmentIdForLessonProvider(lessonId_));
        return;
    }
    lookUpBound_ = true;
    state::bind(this, container_, assignmentIdForLessonProvider(lessonId_),
                [this](const state::AsyncValue<QString> &value) { showLookUp(value); });
}

void AssignmentSubmissionsScreen::bindList()
{
    const int generation = ++listGeneration_;
    state::bind(this, container_, assignmentSubmissionsProvider(GradingListKey{*contentId_, pendingOnly_}),
                [this, generation](const state::AsyncValue<GradingPageState<AdminAssignmentSubmission>> &value) {
                    if (generation != listGeneration_) {
                        return;
                    }
                    if (value.isError() && !value.valueOrNull()) {
                        showListError(value.error());
                        return;
                    }
                    if (!value.valueOrNull()) {
                        return;
                    }
                    const auto &page = *value.valueOrNull();
                    submissions_ = page.items;
                    QList<QStringList> rows;
                    for (const AdminAssignmentSubmission &submission : page.items) {
                        rows.append(submissionLines(submission));
                    }
                    showRows(rows, page.hasNextPage(), page.isLoadingMore);
                    showActions();
                });
}

void AssignmentSubmissionsScreen::retryList()
{
    if (contentId_) {
        refreshAssignmentSubmissionLists(container_, *contentId_);
    }
}

void AssignmentSubmissionsScreen::loadMore()
{
    if (contentId_) {
        state::notifierOf(container_, assignmentSubmissionsProvider(GradingListKey{*contentId_, pendingOnly_})).loadMore();
    }
}

QString AssignmentSubmissionsScreen::emptyTitle() const
{
    return pendingOnly_ ? QStringLiteral("All caught up") : QStringLiteral("No submissions yet");
}

void AssignmentSubmissionsScreen::rowActivated(int row)
{
    Q_UNUSED(row);
    showActions();
}

void AssignmentSubmissionsScreen::openFile(const AdminAssignmentSubmission &submission)
{
    bool opened = false;
    if (const std::optional<QUrl> url = openableHandedInFile(submission.fileUrl.value_or(QString()));
        url && hasPlatformServices()) {
        try {
            opened = platformServices().get<ServiceRole::urlLauncher>()->open(*url);
        } catch (...) {
            opened = false;
        }
    }
    if (!opened) {
        showPlainSnackBar(this, QStringLiteral("Could not open the file."));
    }
}

QCoro::Task<> AssignmentSubmissionsScreen::grade(AdminAssignmentSubmission submission)
{
    QPointer<AssignmentSubmissionsScreen> self(this);
    if (busy_ || !contentId_) {
        co_return;
    }
    const QString assignmentId = *contentId_;
    state::Container *container = &container_;
    const std::optional<GradeAssignmentResult> result = co_await showGradeAssignmentDialog(this, submission);
    if (!self || !result) {
        co_return;
    }
    busy_ = true;
    const auto repository = container->read(adminGradingRepositoryProvider);
    try {
        (void)co_await repository->gradeSubmission(assignmentId, submission.id, result->score, result->feedback,
                                                   result->requestResubmission);
        refreshAssignmentSubmissionLists(*container, assignmentId);
        if (self) {
            showPlainSnackBar(this, QStringLiteral("Submission graded."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    if (self) {
        busy_ = false;
    }
}

QCoro::Task<std::optional<GradeAssignmentResult>> showGradeAssignmentDialog(QWidget *context,
                                                                          AdminAssignmentSubmission submission)
{
    const std::optional<AssignmentGrade> latest = submission.latestGrade();
    const AppModalBuilder builder = [latest](AppModalRoute &route) -> QWidget * {
        auto *form = new QWidget;
        form->setObjectName(QStringLiteral("grade-submission-form"));
        auto *column = new QVBoxLayout(form);
        column->addWidget(label(QStringLiteral("Score")));
        auto *score = new QLineEdit(form);
        score->setObjectName(QStringLiteral("score"));
        score->setPlaceholderText(QStringLiteral("Out of the assignment max score"));
        score->setText(latest ? QString::number(latest->score) : QString());
        column->addWidget(score);
        auto *scoreError = label(QString(), AppTextRole::bodySmall, form);
        scoreError->setObjectName(QStringLiteral("score-error"));
        scoreError->hide();
        column->addWidget(scoreError);
        column->addWidget(label(QStringLiteral("Feedback (optional)")));
        auto *feedback = new QPlainTextEdit(form);
        feedback->setObjectName(QStringLiteral("feedback"));
        feedback->setPlainText(latest ? latest->feedback.value_or(QString()) : QString());
        feedback->setMaximumHeight(110);
        column->addWidget(feedback);
        auto *resubmit = new QCheckBox(QStringLiteral("Request resubmission"), form);
        resubmit->setObjectName(QStringLiteral("request-resubmission"));
        resubmit->setToolTip(QStringLiteral("Records the grade but asks the student to resubmit."));
        column->addWidget(resubmit);
        column->addWidget(label(QStringLiteral("Records the grade but asks the student to resubmit."), AppTextRole::bodySmall));
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        auto *save = new AppButton(QStringLiteral("Save grade"), AppButtonVariant::primary,
                                   [&route, score, scoreError, feedback, resubmit] {
                                       const std::optional<qint64> value = parseSubmissionScore(score->text());
                                       if (!value) {
                                           scoreError->setText(QStringLiteral("Enter a score of 0 or more"));
                                           scoreError->show();
                                           return;
                                       }
                                       const QString text = feedback->toPlainText().trimmed();
                                       GradeAssignmentResult result;
                                       result.score = *value;
                                       result.feedback = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
                                       result.requestResubmission = resubmit->isChecked();
                                       route.closeWith(QVariant::fromValue(result));
                                   });
        save->setObjectName(QStringLiteral("save-grade"));
        auto *frame = new AppDialogFrame(QStringLiteral("Grade submission"), form, {cancel, save});
        frame->setMaxWidth(440);
        QMetaObject::invokeMethod(score, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
        return frame;
    };
    co_return co_await showAppDialog<GradeAssignmentResult>(context, builder);
}

} // namespace vardek::assessments
