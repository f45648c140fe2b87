/*
 * Lists a lesson's quiz attempts or assignment submissions as cards and lets the user grade them.
 * Both lists share a base page: a look-up turns the lesson id into a quiz or assignment id,
 * bindList() follows the list for that id and the filter, and renderList() turns the kept items
 * into cards for showRows(). Attempts are graded on a page of their own, submissions in a dialog.
 * A successful save refreshes the cached lists through the container, and the standing bindings
 * redraw the cards. A page can close during a wait, so its coroutines check a QPointer before
 * touching members again.
 */
#include "features/administration/assessments/presentation/grading_screens.h"

#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/errors/snack_bar.h"
#include "core/state/bind.h"
#include "core/system/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_skeletons.h"
#include "core/widgets/html/app_html_text.h"
#include "features/administration/shared/presentation/refresh_key.h"
#include "features/administration/assessments/domain/grading_rules.h"
#include "features/administration/shared/presentation/admin_app_bar_actions.h"
#include "features/course_content/presentation/widgets/lesson_player_chrome.h"
#include "features/quizzes/presentation/quiz_player_bar.h"
#include "features/quizzes/presentation/quiz_page_route.h"
#include "features/quizzes/presentation/quiz_text_views.h"
#include "platform/url_launcher.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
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

// The pixmap is made for the application's device pixel ratio, or for 1.0 when there is no
// application object, while the label's fixed size stays in logical pixels. The label has no
// parent until the caller adds it to a layout.
QLabel *glyphLabel(KitGlyph glyph, int size, const QColor &color)
{
    auto *icon = new QLabel;
    icon->setPixmap(tintedPixmap(kitGlyph(glyph), size, color, qApp ? qApp->devicePixelRatio() : 1.0));
    icon->setFixedSize(size, size);
    return icon;
}

// A null context shows nothing. The message on screen is hidden first, so that the new one takes
// its place.
void showPlainSnackBar(QWidget *context, const QString &message)
{
    if (!context) {
        return;
    }
    SnackBarHost &host = SnackBarHost::of(*context);
    host.hideCurrent();
    host.show(SnackBarContent{.message = message, .tone = std::nullopt});
}

// The status chip colours shared by both lists: waiting for a grade, graded or passed, and not
// passed or to be handed in again.
const QColor kPendingColor(0xFF7A5B00);
const QColor kPrimaryColor(0xFF1C65B4);
const QColor kErrorColor(0xFFB42318);

// The status alone picks the branch, so an attempt that is not graded gets the Pending chip even
// if it carries a score. In a graded one a missing score counts as 0 and a missing pass flag as
// not passed: score 85 with the flag set gives "85%" with a check mark, and no values at all give
// "0%" with a cross.
AssessmentCard attemptCard(const AdminQuizAttemptSummary &attempt, const std::optional<QString> &studentName)
{
    AssessmentCard card;
    card.leading = CardLeading{.kind = CardLeading::Kind::glyph, .glyph = KitGlyph::assignmentDone};
    card.title = attemptTitle(attempt, studentName);
    card.titleBold = false;
    card.subtitle = attemptSubtitle(attempt);
    CardAction chip{.style = CardAction::Style::status};
    if (attempt.status == QuizAttemptStatus::graded) {
        const bool passed = attempt.passed.value_or(false);
        chip.label = QStringLiteral("%1%").arg(attempt.score.value_or(0));
        chip.glyph = passed ? KitGlyph::checkCircle : KitGlyph::cancel;
        chip.color = passed ? kPrimaryColor : kErrorColor;
        chip.tooltip = passed ? QStringLiteral("Passed") : QStringLiteral("Not passed");
    } else {
        chip.label = QStringLiteral("Pending");
        chip.color = kPendingColor;
    }
    card.status = chip;
    return card;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The list pages

GradingListPage::GradingListPage(state::Container &container, QString lessonId, QString pageTitle, QWidget *parent)
    : QWidget(parent), container_(container), lessonId_(std::move(lessonId))
{
    // Only widgets are built here and nothing is bound. bindLookUp() and the other hooks belong to
    // the subclass, which a virtual call from this constructor would not reach, so each subclass
    // calls start() from its own constructor.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bar_ = quizzes::makeQuizPlayerBar(this);
    bar_->setTitle(pageTitle);
    filter_ = new AppButton(QStringLiteral("Pending only"), AppButtonVariant::tertiary,
                            [this] { setPendingOnly(!pendingOnly_); });
    filter_->setIcon(kitGlyph(KitGlyph::filterList));
    filter_->setToolTip(QStringLiteral("Showing pending only"));
    bar_->setActions({filter_});
    column->addWidget(bar_);

    stack_ = new QStackedWidget(this);
    loading_ = new SkeletonList(6, 64, stack_);
    error_ = new ErrorView(QString(), {}, stack_);
    error_->setRetryEnabled(true);
    // One error view serves both the look-up and the list. retryAction_ is read at the click and
    // not captured here, so the button repeats the step that failed last.
    connect(error_, &ErrorView::retryRequested, this, [this] {
        if (retryAction_) {
            retryAction_();
        }
    });
    empty_ = new EmptyStateView(QString(), QString(), stack_);
    empty_->setIcon(kitGlyph(KitGlyph::inbox));
    rows_ = new QWidget(stack_);
    auto *rowsColumn = new QVBoxLayout(rows_);
    rowsColumn->setContentsMargins(16, 8, 16, 8);
    list_ = new QListWidget(rows_);
    list_->setObjectName(QStringLiteral("grading-rows"));
    auto *cards = AssessmentCardDelegate::install(list_);
    connect(cards, &AssessmentCardDelegate::cardTapped, this, [this](const QModelIndex &index) { rowActivated(index.row()); });
    // The button's place on the screen is dropped, since no action of these lists opens a menu.
    connect(cards, &AssessmentCardDelegate::actionTriggered, this,
            [this](const QModelIndex &index, const QString &action, const QRect &) { rowAction(index.row(), action); });
    rowsColumn->addWidget(list_, 1);
    loadMore_ = new admin_shared::LoadMoreButton([this] { loadMore(); }, false, rows_);
    rowsColumn->addWidget(loadMore_);
    // QStackedWidget makes the first widget added the current one, so the skeleton shows until the
    // look-up or the list reports something.
    stack_->addWidget(loading_);
    stack_->addWidget(error_);
    stack_->addWidget(empty_);
    stack_->addWidget(rows_);
    column->addWidget(stack_, 1);
    // Enter on the current card acts as a click.
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { rowActivated(list_->row(item)); });
    admin_shared::RefreshKey::install(this, [this] { refresh(); });
}

// With a known id only the list is read again. Without one the look-up failed or is still running,
// so that step is repeated, and its result leads on to the list.
void GradingListPage::refresh()
{
    if (contentId_) {
        retryList();
    } else {
        bindLookUp();
    }
}

// Gives nothing while a name is unread or could not be read; the card titles then have to do
// without it.
std::optional<QString> GradingListPage::nameOf(const QString &userId) const
{
    const auto found = names_.constFind(userId);
    return found == names_.cend() ? std::nullopt : std::optional<QString>(*found);
}

// Asks for each student once in the life of the page. The ids may repeat, as when one student has
// three attempts in the list, and the whole list comes in again after each refresh or loaded page;
// namesAsked_ keeps both from adding further bindings.
void GradingListPage::watchNames(const QStringList &userIds)
{
    for (const QString &userId : userIds) {
        if (namesAsked_.contains(userId)) {
            continue;
        }
        namesAsked_.insert(userId);
        // A name that cannot be read leaves the short label.
        state::bind(this, container_, gradingStudentNameProvider(userId),
                    [this, userId](const state::AsyncValue<QString> &value) {
                        // The rows are rebuilt only when the name differs from the stored one. A
                        // missing entry reads as an empty string, so an empty name is not stored
                        // either and the student stays without a name.
                        if (const QString *name = value.valueOrNull(); name && value.isData() && names_.value(userId) != *name) {
                            names_.insert(userId, *name);
                            renderList();
                        }
                    });
    }
}

// Binds the list provider and passes each usable value to `show`. Each call takes a new generation
// number, and a callback carrying an older number does nothing. After two quick turns of the
// filter, say, generations 1 and 2 may still report, but only 3 reaches the page; without this a
// late answer for "All" could replace the pending rows.
template <typename P, typename Show>
void GradingListPage::bindFresh(const P &provider, Show show)
{
    const int generation = ++listGeneration_;
    // What an earlier visit or the other filter's turn read may be old by now.
    awaitingFresh_ = container_.exists(provider);
    if (awaitingFresh_) {
        container_.invalidate(provider);
    }
    state::bind(this, container_, provider, [this, generation, show](const auto &value) {
        if (generation != listGeneration_) {
            return;
        }
        // A reloading value can still carry the earlier items. They are skipped, so the skeleton
        // stays until the new read ends, whether in data or in an error.
        if (awaitingFresh_ && value.isLoading()) {
            return;
        }
        // From here on, later reloads such as the refresh after a grade are let through, and rows
        // that come along with a loading value stay on screen.
        awaitingFresh_ = false;
        // An error replaces the rows only when there is no earlier value to show. If a refresh
        // fails but the value still holds items, the page goes on showing those.
        if (value.isError() && !value.valueOrNull()) {
            showListError(value.error());
            return;
        }
        if (!value.valueOrNull()) {
            return;
        }
        show(*value.valueOrNull());
    });
}

QWidget *GradingListPage::loadMoreButton() const
{
    return loadMore_;
}

// To be called once the subclass is constructed, because it leads to the subclass's own look-up.
void GradingListPage::start()
{
    bindLookUp();
}

// The filter is part of the list's provider key, so a turn of it binds another list rather than
// sorting out the rows on screen. Before the id is known only the button changes; bindList() reads
// pendingOnly_ later and so starts with the latest choice.
void GradingListPage::setPendingOnly(bool pendingOnly)
{
    if (pendingOnly == pendingOnly_) {
        return;
    }
    pendingOnly_ = pendingOnly;
    filter_->setLabel(pendingOnly_ ? QStringLiteral("Pending only") : QStringLiteral("All"));
    filter_->setIcon(kitGlyph(pendingOnly_ ? KitGlyph::filterList : KitGlyph::filterOff));
    filter_->setToolTip(pendingOnly_ ? QStringLiteral("Showing pending only") : QStringLiteral("Showing all"));
    if (contentId_) {
        // The rows on screen belong to the other filter, so they are hidden before the new list is
        // bound.
        stack_->setCurrentWidget(loading_);
        bindList();
    }
}

// Takes each state of the look-up: an error, no id yet, or an id. The error is tested first,
// because a failed look-up has no id either and would otherwise pass for one still loading.
void GradingListPage::showLookUp(const std::exception_ptr &error, const std::optional<QString> &contentId)
{
    if (error) {
        error_->setMessage(ErrorPresenter::messageFor(error));
        retryAction_ = [this] { bindLookUp(); };
        stack_->setCurrentWidget(error_);
        return;
    }
    if (!contentId) {
        stack_->setCurrentWidget(loading_);
        return;
    }
    // A repeated look-up result with the same id keeps the list already bound. Binding again would
    // invalidate the list and read it once more for nothing.
    if (contentId_ == contentId) {
        return;
    }
    contentId_ = contentId;
    bindList();
}

// Rebuilds all the rows from the cards. Row n of the widget is item n of the subclass's own list,
// which is how rowActivated() and rowAction() find the item again; cards must therefore be passed
// in that order, none left out.
void GradingListPage::showRows(const QList<AssessmentCard> &cards, bool hasNext, bool loadingMore)
{
    // No cards but a further page is not the empty state: the rows page is shown then, so that the
    // user can still reach the button that loads more.
    if (cards.isEmpty() && !hasNext) {
        // These are asked for on every call because the texts depend on the filter.
        empty_->setTitle(emptyTitle());
        empty_->setMessage(emptyMessage());
        empty_->setIllustration(emptyIllustration());
        stack_->setCurrentWidget(empty_);
        return;
    }
    // clear() loses the current row and the scroll position, and a rebuild can come from something
    // as small as a student's name arriving, so both are noted first.
    const int current = list_->currentRow();
    const int scroll = list_->verticalScrollBar()->value();
    list_->clear();
    for (const AssessmentCard &card : cards) {
        auto *item = new QListWidgetItem(card.title, list_);
        item->setData(assessmentCardRole, QVariant::fromValue(card));
    }
    // If the list has become shorter than the old row, no row is made current. With row 4 current
    // and 3 cards left, the selection is simply dropped.
    if (current >= 0 && current < list_->count()) {
        list_->setCurrentRow(current);
    }
    // This comes after the current row is set, since setting it can scroll the list.
    list_->verticalScrollBar()->setValue(scroll);
    loadMore_->setVisible(hasNext);
    loadMore_->setLoading(loadingMore);
    stack_->setCurrentWidget(rows_);
}

// The retry goes to the list alone, as the id has been found by now.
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
    // start() comes from this constructor, when the object is already a QuizAttemptsScreen and the
    // hooks called from the base resolve to the ones below.
    setObjectName(QStringLiteral("quiz-attempts-page"));
    start();
}

// The first call binds and later calls only invalidate. The standing binding then delivers the new
// result to showLookUp(); a second binding would deliver each result twice.
void QuizAttemptsScreen::bindLookUp()
{
    if (lookUpBound_) {
        container_.invalidate(quizIdForGradingProvider(lessonId_));
        return;
    }
    lookUpBound_ = true;
    state::bind(this, container_, quizIdForGradingProvider(lessonId_), [this](const state::AsyncValue<QString> &value) {
        // A value that is neither an error nor data passes neither argument, which showLookUp()
        // takes as still loading.
        showLookUp(value.isError() ? value.error() : std::exception_ptr(),
                   value.isData() ? std::optional<QString>(*value.valueOrNull()) : std::nullopt);
    });
}

// Needs contentId_, which is read without a test: the base calls this only after showLookUp() has
// set it.
void QuizAttemptsScreen::bindList()
{
    bindFresh(quizAttemptsProvider(GradingListKey{*contentId_, pendingOnly_}),
              [this](const GradingPageState<AdminQuizAttemptSummary> &page) {
                  // The items are stored before the names are asked for, because a name's arrival
                  // calls renderList(), which draws from attempts_. The final renderList() shows
                  // the rows at once, with the names that are known so far.
                  attempts_ = page.items;
                  hasNext_ = page.hasNextPage();
                  loadingMore_ = page.isLoadingMore;
                  QStringList students;
                  for (const AdminQuizAttemptSummary &attempt : page.items) {
                      students.append(attempt.userId);
                  }
                  watchNames(students);
                  renderList();
              });
}

// Draws from stored state alone, so it can run for a new list and for a new name alike.
void QuizAttemptsScreen::renderList()
{
    QList<AssessmentCard> cards;
    for (const AdminQuizAttemptSummary &attempt : attempts_) {
        cards.append(attemptCard(attempt, nameOf(attempt.userId)));
    }
    showRows(cards, hasNext_, loadingMore_);
}

// Refreshes by quiz id and not by filter; the binding of the list on screen picks up the new
// value.
void QuizAttemptsScreen::retryList()
{
    if (contentId_) {
        refreshQuizAttemptLists(container_, *contentId_);
    }
}

void QuizAttemptsScreen::loadMore()
{
    if (contentId_) {
        // The key has to match the one in bindList(), filter included. The further items then come
        // back through that binding, with no result to handle here.
        state::notifierOf(container_, quizAttemptsProvider(GradingListKey{*contentId_, pendingOnly_})).loadMore();
    }
}

QString QuizAttemptsScreen::emptyTitle() const
{
    // An empty pending list does not mean that nobody has handed anything in, so the filter
    // decides the wording.
    return pendingOnly_ ? QStringLiteral("All caught up") : QStringLiteral("No attempts yet");
}

QString QuizAttemptsScreen::emptyMessage() const
{
    return pendingOnly_ ? QStringLiteral("Nothing pending grading.") : QStringLiteral("No submitted attempts yet.");
}

QString QuizAttemptsScreen::emptyIllustration() const
{
    return QStringLiteral("assets/illustrations/empty_quiz.svg");
}

void QuizAttemptsScreen::rowActivated(int row)
{
    // The row comes from the widget and is checked against the items before use.
    if (row >= 0 && row < attempts_.size()) {
        open(attempts_.at(row));
    }
}

// Takes the attempt by value: attempts_ is replaced whenever the list refreshes, which a grade on
// the opened page causes while this coroutine still waits.
QCoro::Task<> QuizAttemptsScreen::open(AdminQuizAttemptSummary attempt)
{
    QPointer<QuizAttemptsScreen> self(this);
    // The container and the quiz id are copied to locals, since this screen may be gone when the
    // pushed page closes; after the wait nothing of `this` is used.
    state::Container *container = &container_;
    const QString quizId = contentId_.value_or(QString());
    auto *page = new QuizAttemptGradingScreen(*container, quizId, attempt.id);
    const quizzes::QuizPageRoute::Options options{.fullscreenDialog = false};
    co_await quizzes::QuizPageRoute::push(this, page, options);
    // Runs however the page was left, whether or not anything was graded.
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
    // Has to come last: load() runs up to its first wait at once and calls render(), which already
    // needs content_.
    load();
}

// Makes a points field for each question graded by hand and fills in the points already awarded.
// Called with each attempt that arrives, before the render that places the fields.
void QuizAttemptGradingScreen::syncControllers(const quizzes::QuizAttempt &attempt)
{
    for (const quizzes::AttemptQuestion &question : attempt.questions) {
        if (!quizzes::isTextKind(question.type)) {
            continue;
        }
        // The map may hold no entry for this id yet; the look-up then adds a null one, and the
        // reference lets the new field be stored in it directly.
        QPointer<QLineEdit> &entry = entries_[question.questionId];
        if (!entry) {
            // The page owns its entries; a render places them in their cards.
            entry = new QLineEdit(this);
            entry->setObjectName(QStringLiteral("points-") + question.questionId);
            entry->setPlaceholderText(QStringLiteral("Points"));
            entry->setToolTip(QStringLiteral("0\u2013%1").arg(question.points));
            entry->setFixedWidth(120);
        }
        // Only an empty field is filled, so points typed but not yet saved survive the grading of
        // another question. With 3 stored and 4 typed here, saving some other answer leaves the 4.
        // An awarded 0 is written as "0" and so counts as filled.
        if (question.yourAnswer && question.yourAnswer->pointsAwarded && entry->text().isEmpty()) {
            entry->setText(QString::number(*question.yourAnswer->pointsAwarded));
        }
    }
}

// Shows the spinner, fetches the attempt and renders either it or the error. It serves both the
// first load and the error view's retry, so the old error is cleared first.
QCoro::Task<> QuizAttemptGradingScreen::load()
{
    QPointer<QuizAttemptGradingScreen> self(this);
    loading_ = true;
    error_ = nullptr;
    render();
    const auto repository = container_.read(adminGradingRepositoryProvider);
    try {
        const quizzes::QuizAttempt attempt = co_await repository->getQuizAttempt(quizId_, attemptId_);
        // If the page was closed during the request, the coroutine ends here without touching a
        // member.
        if (!self) {
            co_return;
        }
        // The fields must exist before render() looks for them in entries_.
        syncControllers(attempt);
        attempt_ = attempt;
    } catch (...) {
        if (!self) {
            co_return;
        }
        error_ = std::current_exception();
    }
    // Reached after success and failure alike. render() tells the two apart by whether attempt_ is
    // set.
    loading_ = false;
    render();
}

// Saves the points typed for one question. The id is taken by value because the coroutine goes on
// after its caller has returned.
QCoro::Task<> QuizAttemptGradingScreen::grade(QString questionId)
{
    QPointer<QuizAttemptGradingScreen> self(this);
    // saving_ holds the ids being saved, so a second click on the same question is ignored while
    // another question can still be saved.
    if (!attempt_ || saving_.contains(questionId)) {
        co_return;
    }
    // Points into attempt_, which is replaced once the save succeeds, so it must not be used after
    // the wait.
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
    // Text that gives no valid points is answered with a message naming the question's limit;
    // nothing is sent and the field keeps what was typed.
    if (!points) {
        showPlainSnackBar(this, awardedPointsMessage(question->points));
        co_return;
    }
    state::Container *container = &container_;
    const QString quizId = quizId_;
    const auto repository = container->read(adminGradingRepositoryProvider);
    saving_.insert(questionId);
    // Draws the button as loading and disabled before the request goes out.
    render();
    try {
        const quizzes::QuizAttempt updated = co_await repository->gradeQuizAnswer(quizId, attemptId_, questionId, *points);
        // Stands before the test of `self` on purpose: the grade is stored even if the page has
        // been closed, and the lists must show it. Only locals are used for that reason.
        refreshQuizAttemptLists(*container, quizId);
        if (self) {
            // The answer is the whole attempt, so the header, its status and the other cards are
            // brought up to date as well.
            syncControllers(updated);
            attempt_ = updated;
            showPlainSnackBar(this, QStringLiteral("Answer graded."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    // Runs after success and failure. If the id stayed in saving_, the button would remain
    // disabled and the guard at the top would turn away every new try.
    if (self) {
        saving_.remove(questionId);
        render();
    }
}

// Builds the page again from loading_, error_, attempt_, entries_ and saving_. Whatever changes
// one of these calls it afterwards; no widget is updated in place.
void QuizAttemptGradingScreen::render()
{
    // The entries outlive a render (the page holds them meanwhile); everything else is built
    // again.
    for (const QPointer<QLineEdit> &entry : std::as_const(entries_)) {
        if (entry) {
            entry->setParent(this); // hidden until a card places it again
        }
    }
    // Taking an item from a layout does not delete its widget, so both are deleted here. The
    // stretch at the end is an item without a widget. The points fields must have left their cards
    // by now, or they would be deleted with them and lose the typed text.
    while (QLayoutItem *item = content_->takeAt(0)) {
        if (item->widget()) {
            delete item->widget();
        }
        delete item;
    }
    // These pointed at widgets that have just been deleted.
    header_ = nullptr;
    buttons_.clear();
    if (loading_) {
        content_->addWidget(new AppLoadingIndicator(AppProgressRing::Size::centred, 24));
        content_->addStretch(1);
        return;
    }
    // Without an attempt and not loading, the load has failed, and error_ holds the reason.
    if (!attempt_) {
        auto *failure = new ErrorView(ErrorPresenter::messageFor(error_), [this] { load(); });
        content_->addWidget(failure);
        content_->addStretch(1);
        return;
    }
    const quizzes::QuizAttempt &attempt = *attempt_;
    // Besides the header's look this decides whether the points can still be edited: a graded
    // attempt shows them as plain text.
    const bool graded = attempt.status == QuizAttemptStatus::graded;
    auto *headerCard = new QFrame;
    headerCard->setObjectName(QStringLiteral("attempt-header-card"));
    // The rule names the object, so that the labels inside the card do not take over the
    // background and the rounded corners.
    headerCard->setStyleSheet(QStringLiteral("#attempt-header-card { background: %1; border-radius: 12px; }")
                                  .arg(graded ? QStringLiteral("#DCE8F5") : QStringLiteral("#FFF1D6")));
    auto *headerRow = new QHBoxLayout(headerCard);
    headerRow->setContentsMargins(16, 12, 16, 12);
    headerRow->setSpacing(12);
    headerRow->addWidget(glyphLabel(graded ? KitGlyph::checkCircle : KitGlyph::pendingActions, 22,
                                    graded ? QColor(0xFF1C65B4) : QColor(0xFF7A5B00)),
                         0, Qt::AlignTop);
    header_ = label(attemptHeaderText(attempt), AppTextRole::titleSmall);
    header_->setObjectName(QStringLiteral("attempt-header"));
    headerRow->addWidget(header_, 1);
    content_->addWidget(headerCard);
    const int photoHeight = quizzes::quizPhotoMaxHeight(this);
    for (qsizetype i = 0; i < attempt.questions.size(); ++i) {
        const quizzes::AttemptQuestion &question = attempt.questions.at(i);
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("grading-question-card"));
        card->setStyleSheet(QStringLiteral("#grading-question-card { background: white; border: 1px solid #E7E5E2; "
                                           "border-radius: 12px; }"));
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(16, 14, 16, 14);
        column->setSpacing(8);
        // Questions are numbered from 1 in the order of the attempt: index 0 with 5 points reads
        // "Q1 · 5 pt".
        column->addWidget(label(QStringLiteral("Q%1 \u00B7 %2 pt").arg(i + 1).arg(question.points), AppTextRole::labelLarge));
        auto *stem = new quizzes::FittedHtmlText(card);
        stem->setImageMaxHeight(photoHeight);
        stem->setContent(question.text);
        column->addWidget(stem);
        // The answer.
        const std::optional<quizzes::StudentAnswer> &answer = question.yourAnswer;
        // No answer at all is kept apart from an answer with empty text, which shows as "(blank)"
        // below.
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
            // A label does not paint its Window colour unless this is set, so the grey box would
            // not show.
            box->setAutoFillBackground(true);
            QPalette shaded = box->palette();
            shaded.setColor(QPalette::Window, QColor(0xFFF3F2F0));
            box->setPalette(shaded);
            box->setMargin(10);
            box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            column->addWidget(box);
        } else if (quizzes::isMatchingKind(question.type)) {
            const QStringList lines = matchedPairLines(question);
            // The pairs are joined by line feeds, which a plain-text label shows as separate
            // lines.
            QLabel *pairs = label(lines.isEmpty() ? QStringLiteral("No pairs matched.") : lines.join(QLatin1Char('\n')));
            pairs->setTextFormat(Qt::PlainText);
            column->addWidget(pairs);
        } else {
            // The remaining kinds are answered by choosing options. All options are listed, and an
            // answer without any ids simply leaves each one unmarked.
            const QStringList selected = answer->selectedOptionIds.value_or(QStringList());
            for (const quizzes::AttemptOption &option : question.options) {
                const bool chosen = selected.contains(option.id);
                auto *row = new QWidget(card);
                auto *line = new QHBoxLayout(row);
                line->setContentsMargins(0, 0, 0, 0);
                line->setSpacing(8);
                // The 18 px radio icon: checked in the primary colour when the student chose it.
                QLabel *mark = glyphLabel(chosen ? KitGlyph::radioChecked : KitGlyph::radioUnchecked, 18,
                                          chosen ? QColor(0xFF1C65B4) : QColor(0xFF6B6B6B));
                mark->setObjectName(chosen ? QStringLiteral("option-chosen") : QStringLiteral("option-not-chosen"));
                line->addWidget(mark, 0, Qt::AlignTop);
                const QString trimmed = option.text.trimmed();
                // An option without text still gets a row: "Photo" if it has pictures, otherwise
                // "Option".
                if (trimmed.isEmpty()) {
                    QLabel *text = label(option.photoUrls().isEmpty() ? QStringLiteral("Option") : QStringLiteral("Photo"));
                    line->addWidget(text, 1);
                } else {
                    auto *text = new quizzes::FittedHtmlText(row);
                    text->setImageMaxHeight(photoHeight);
                    text->setContent(trimmed);
                    line->addWidget(text, 1);
                }
                // Marks the right options whether or not the student chose them, so a wrong choice
                // and the correct answer can be seen together. An option with no such information
                // gets no mark.
                if (option.isCorrect.value_or(false)) {
                    line->addWidget(glyphLabel(KitGlyph::check, 18, QColor(0xFF1C65B4)), 0, Qt::AlignTop);
                }
                row->setObjectName(QStringLiteral("answer-option"));
                column->addWidget(row);
            }
        }
        // The grade.
        if (quizzes::isTextKind(question.type)) {
            // Empty means not graded yet, which differs from an awarded 0: the first gives the
            // button "Grade", the second "Update". A question without an answer has no points
            // either, but can still be graded.
            const std::optional<int> awarded = answer ? answer->pointsAwarded : std::nullopt;
            auto *divider = new QFrame(card);
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color: #E7E5E2;"));
            column->addWidget(divider);
            if (graded) {
                auto *row = new QWidget(card);
                auto *line = new QHBoxLayout(row);
                line->setContentsMargins(0, 0, 0, 0);
                line->addWidget(glyphLabel(KitGlyph::grading, 18, QColor(0xFF3D3D3D)));
                line->addWidget(label(QStringLiteral("Awarded %1/%2 pt").arg(awarded.value_or(0)).arg(question.points)), 1);
                column->addWidget(row);
            } else {
                auto *row = new QWidget(card);
                auto *line = new QHBoxLayout(row);
                line->setContentsMargins(0, 0, 0, 0);
                auto *field = new QWidget(row);
                auto *fieldColumn = new QVBoxLayout(field);
                fieldColumn->setContentsMargins(0, 0, 0, 0);
                fieldColumn->setSpacing(2);
                fieldColumn->addWidget(label(QStringLiteral("Points"), AppTextRole::labelMedium));
                // Gives null if no field was made for this question; the card is then built
                // without one.
                QLineEdit *entry = entries_.value(question.questionId);
                if (entry) {
                    entry->setParent(field);
                    fieldColumn->addWidget(entry);
                    // Changing a widget's parent hides it, so the field has to be shown again each
                    // time it is placed.
                    entry->show();
                }
                fieldColumn->addWidget(label(QStringLiteral("0\u2013%1").arg(question.points), AppTextRole::bodySmall));
                line->addWidget(field);
                // The callback gets its own copy of the id, since `question` refers into attempt_,
                // which a save replaces.
                const QString id = question.questionId;
                auto *button = new AppButton(awarded ? QStringLiteral("Update") : QStringLiteral("Grade"),
                                             AppButtonVariant::primary, [this, id] { grade(id); });
                button->setObjectName(QStringLiteral("grade-") + id);
                // The button is new on each render, so a running save has to be read back from
                // saving_.
                button->setLoading(saving_.contains(id));
                button->setEnabled(!saving_.contains(id));
                buttons_.insert(id, button);
                line->addWidget(button);
                line->addStretch(1);
                column->addWidget(row);
            }
        } else if (answer && answer->pointsAwarded) {
            const bool correct = answer->isCorrect.value_or(false);
            auto *row = new QWidget(card);
            row->setObjectName(QStringLiteral("auto-result"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->addWidget(glyphLabel(correct ? KitGlyph::checkCircle : KitGlyph::cancel, 18,
                                       correct ? QColor(0xFF1C65B4) : QColor(0xFFB42318)));
            line->addWidget(label(QStringLiteral("Auto-scored %1/%2 pt").arg(*answer->pointsAwarded).arg(question.points)), 1);
            column->addWidget(row);
        }
        content_->addWidget(card);
    }
    // Takes up the spare height, so that a short attempt keeps its cards at the top.
    content_->addStretch(1);
}

// ---------------------------------------------------------------------------------------------
// Submissions

AssignmentSubmissionsScreen::AssignmentSubmissionsScreen(state::Container &container, QString lessonId, QString title,
                                                         QWidget *parent)
    : GradingListPage(container, std::move(lessonId), QStringLiteral("Submissions \u00B7 ") + title, parent)
{
    setObjectName(QStringLiteral("assignment-submissions-page"));
    start();
}

// Works as for the attempts: one binding, then invalidation. This look-up returns the whole
// assignment, because the grading dialog also needs its top score.
void AssignmentSubmissionsScreen::bindLookUp()
{
    if (lookUpBound_) {
        container_.invalidate(assignmentIdForLessonProvider(lessonId_));
        return;
    }
    lookUpBound_ = true;
    state::bind(this, container_, assignmentIdForLessonProvider(lessonId_),
                [this](const state::AsyncValue<GradedAssignment> &value) {
                    const GradedAssignment *assignment = value.isData() ? value.valueOrNull() : nullptr;
                    // The pointer is good only inside this callback, so the score and the id are
                    // copied out. While the look-up loads or fails, maxScore_ keeps its last
                    // value.
                    if (assignment) {
                        maxScore_ = assignment->maxScore;
                    }
                    showLookUp(value.isError() ? value.error() : std::exception_ptr(),
                               assignment ? std::optional<QString>(assignment->id) : std::nullopt);
                });
}

void AssignmentSubmissionsScreen::bindList()
{
    bindFresh(assignmentSubmissionsProvider(GradingListKey{*contentId_, pendingOnly_}),
              [this](const GradingPageState<AdminAssignmentSubmission> &page) {
                  // Stored first for the same reason as with the attempts: an arriving name draws
                  // the cards from submissions_.
                  submissions_ = page.items;
                  hasNext_ = page.hasNextPage();
                  loadingMore_ = page.isLoadingMore;
                  QStringList students;
                  for (const AdminAssignmentSubmission &submission : page.items) {
                      students.append(submission.userId);
                  }
                  watchNames(students);
                  renderList();
              });
}

void AssignmentSubmissionsScreen::renderList()
{
    QList<AssessmentCard> cards;
    for (const AdminAssignmentSubmission &submission : submissions_) {
        cards.append(submissionCard(submission, nameOf(submission.userId)));
    }
    showRows(cards, hasNext_, loadingMore_);
}

void AssignmentSubmissionsScreen::retryList()
{
    if (contentId_) {
        // Refreshes the lists of this assignment; the standing binding then redraws the rows.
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

QString AssignmentSubmissionsScreen::emptyMessage() const
{
    return pendingOnly_ ? QStringLiteral("Nothing pending grading.") : QStringLiteral("No submissions yet.");
}

QString AssignmentSubmissionsScreen::emptyIllustration() const
{
    return QStringLiteral("assets/illustrations/empty_assignments.svg");
}

void AssignmentSubmissionsScreen::rowActivated(int row)
{
    // A card is opened through its buttons; Enter on it grades it.
    if (row >= 0 && row < submissions_.size()) {
        grade(submissions_.at(row));
    }
}

// Answers the buttons that submissionCard() adds, so the ids here and there must agree. The "last"
// chip has no branch, as it only informs.
void AssignmentSubmissionsScreen::rowAction(int row, const QString &actionId)
{
    if (row < 0 || row >= submissions_.size()) {
        return;
    }
    if (actionId == QStringLiteral("file")) {
        openFile(submissions_.at(row));
    } else if (actionId == QStringLiteral("grade")) {
        grade(submissions_.at(row));
    }
}

// The card's buttons depend on what the submission holds. With a file and an earlier grade of 8
// the row reads: the file's name, "Last: 8 pt", "Re-grade". With neither it holds only "Grade".
AssessmentCard AssignmentSubmissionsScreen::submissionCard(const AdminAssignmentSubmission &submission,
                                                           const std::optional<QString> &studentName)
{
    AssessmentCard card;
    card.leading = CardLeading{.kind = CardLeading::Kind::glyph, .glyph = KitGlyph::person};
    card.title = studentTitle(submission.userId, studentName);
    card.subtitle = QStringLiteral("Submitted ") + AppDateFormat::full(submission.submittedAt);
    CardAction chip{.style = CardAction::Style::status};
    switch (submission.status) {
    case AssignmentSubmissionStatus::graded:
        chip.label = QStringLiteral("Graded");
        chip.color = kPrimaryColor;
        break;
    case AssignmentSubmissionStatus::resubmitRequested:
        chip.label = QStringLiteral("Resubmit");
        chip.color = kErrorColor;
        break;
    case AssignmentSubmissionStatus::submitted:
        chip.label = QStringLiteral("Pending");
        chip.color = kPendingColor;
        break;
    }
    card.status = chip;
    // An empty response is left out, so that it does not add a blank line to the card.
    if (submission.textResponse && !submission.textResponse->isEmpty()) {
        card.lines.append(*submission.textResponse);
    }
    if (submission.fileUrl) {
        card.buttons.append(CardAction{.id = QStringLiteral("file"),
                                       .label = submission.fileName.value_or(QStringLiteral("Open file")),
                                       .glyph = KitGlyph::attachFile,
                                       .tooltip = QStringLiteral("Open the handed-in file"),
                                       .style = CardAction::Style::outlined});
    }
    const std::optional<AssignmentGrade> latest = submission.latestGrade();
    if (latest) {
        card.buttons.append(CardAction{.id = QStringLiteral("last"),
                                       .label = QStringLiteral("Last: %1 pt").arg(latest->score),
                                       .glyph = KitGlyph::grading,
                                       .style = CardAction::Style::chip});
    }
    // Always present, so a submission can be graded again at any status, including after a request
    // to resubmit.
    card.buttons.append(CardAction{.id = QStringLiteral("grade"),
                                   .label = latest ? QStringLiteral("Re-grade") : QStringLiteral("Grade"),
                                   .glyph = KitGlyph::rateReview,
                                   .style = CardAction::Style::filled});
    if (latest && latest->feedback && !latest->feedback->isEmpty()) {
        card.footer = QStringLiteral("Feedback: ") + *latest->feedback;
    }
    return card;
}

// `opened` stays false when the address is turned down, when there are no platform services, when
// the launcher reports failure and when it throws. All four end in the same message.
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

// Asks for the grade in a dialog and then saves it. The submission is taken by value, because
// submissions_ can be replaced while the dialog is open.
QCoro::Task<> AssignmentSubmissionsScreen::grade(AdminAssignmentSubmission submission)
{
    QPointer<AssignmentSubmissionsScreen> self(this);
    // busy_ turns away a new grading while a save is running, and without an assignment id there
    // is nothing to save to.
    if (busy_ || !contentId_) {
        co_return;
    }
    // What the save needs is copied before the first wait, when the members are sure to exist.
    const QString assignmentId = *contentId_;
    state::Container *container = &container_;
    const std::optional<qint64> maxScore = maxScore_;
    const std::optional<GradeAssignmentResult> result = co_await showGradeAssignmentDialog(this, submission, maxScore);
    // A dialog closed without a result saves nothing, and neither does one whose screen has gone
    // away meanwhile.
    if (!self || !result) {
        co_return;
    }
    busy_ = true;
    const auto repository = container->read(adminGradingRepositoryProvider);
    try {
        (void)co_await repository->gradeSubmission(assignmentId, submission.id, result->score, result->feedback,
                                                   result->requestResubmission);
        // As with quiz answers, the lists are refreshed even if this screen has been closed, so it
        // uses only locals.
        refreshAssignmentSubmissionLists(*container, assignmentId);
        if (self) {
            showPlainSnackBar(this, QStringLiteral("Submission graded."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    // Cleared after success and failure, otherwise one failed save would block all further grading
    // on this screen.
    if (self) {
        busy_ = false;
    }
}

// Returns the checked input, or nothing if the dialog is left without saving. It sends nothing
// itself; the caller does. The parameters are values because the coroutine outlasts the call.
QCoro::Task<std::optional<GradeAssignmentResult>> showGradeAssignmentDialog(QWidget *context,
                                                                          AdminAssignmentSubmission submission,
                                                                          std::optional<qint64> maxScore)
{
    // The latest grade fills in the score and the feedback, so that a re-grade starts from what
    // was given. The builder captures this copy rather than the submission.
    const std::optional<AssignmentGrade> latest = submission.latestGrade();
    const AppModalBuilder builder = [latest, maxScore](AppModalRoute &route) -> QWidget * {
        auto *form = new QWidget;
        form->setObjectName(QStringLiteral("grade-submission-form"));
        auto *column = new QVBoxLayout(form);
        column->addWidget(label(QStringLiteral("Score")));
        auto *scoreController = new QLineEdit(form);
        scoreController->setObjectName(QStringLiteral("score"));
        scoreController->setInputMethodHints(Qt::ImhDigitsOnly);
        scoreController->setText(latest ? QString::number(latest->score) : QString());
        column->addWidget(scoreController);
        auto *helper = label(submissionScoreHelper(maxScore), AppTextRole::bodySmall);
        helper->setObjectName(QStringLiteral("score-helper"));
        column->addWidget(helper);
        auto *scoreError = label(QString(), AppTextRole::bodySmall, form);
        scoreError->setObjectName(QStringLiteral("score-error"));
        // Hidden until a score is refused, so that it takes no room in the form.
        scoreError->hide();
        column->addWidget(scoreError);
        column->addWidget(label(QStringLiteral("Feedback (optional)")));
        auto *feedbackController = new QPlainTextEdit(form);
        feedbackController->setObjectName(QStringLiteral("feedback"));
        feedbackController->setPlainText(latest ? latest->feedback.value_or(QString()) : QString());
        feedbackController->setMaximumHeight(110);
        column->addWidget(feedbackController);
        // Starts unchecked even for a re-grade, so the request has to be made anew each time.
        auto *resubmit = new QCheckBox(QStringLiteral("Request resubmission"), form);
        resubmit->setObjectName(QStringLiteral("request-resubmission"));
        resubmit->setToolTip(QStringLiteral("Records the grade but asks the student to resubmit."));
        column->addWidget(resubmit);
        column->addWidget(label(QStringLiteral("Records the grade but asks the student to resubmit."), AppTextRole::bodySmall));
        // Closes the dialog without a value, which grade() takes as a cancel.
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        auto *save = new AppButton(QStringLiteral("Save grade"), AppButtonVariant::primary,
                                   [&route, scoreController, scoreError, feedbackController, resubmit, maxScore] {
                                       const std::optional<qint64> value =
                                           parseSubmissionScore(scoreController->text(), maxScore);
                                       // The dialog stays open with everything that was typed, and
                                       // the message names what is accepted for this top score.
                                       if (!value) {
                                           scoreError->setText(submissionScoreMessage(maxScore));
                                           scoreError->show();
                                           return;
                                       }
                                       const QString text = feedbackController->toPlainText().trimmed();
                                       GradeAssignmentResult result;
                                       result.score = *value;
                                       // Feedback of only spaces or line breaks counts as none: "
                                       // " becomes no feedback, while "Good work " is saved as
                                       // "Good work".
                                       result.feedback = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
                                       result.requestResubmission = resubmit->isChecked();
                                       // The type put into the variant has to be the one that
                                       // showAppDialog() is asked for below.
                                       route.closeWith(QVariant::fromValue(result));
                                   });
        save->setObjectName(QStringLiteral("save-grade"));
        auto *frame = new AppDialogFrame(QStringLiteral("Grade submission"), form, {cancel, save});
        frame->setIcon(kitGlyph(KitGlyph::grading));
        frame->setScrollable(true);
        frame->setMaxWidth(440);
        // The field is not part of a shown window while the builder runs, so the focus is set from
        // the event loop afterwards. The queued call is dropped if the field is deleted first.
        QMetaObject::invokeMethod(scoreController, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
        return frame;
    };
    co_return co_await showAppDialog<GradeAssignmentResult>(context, builder);
}

} // namespace vardek::assessments
