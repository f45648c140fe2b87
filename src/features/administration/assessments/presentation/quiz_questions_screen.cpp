/*
 * Runs the page where an administrator manages one quiz's questions: list, reorder, preview, edit,
 * override points, add and remove. Data arrives in two steps: a lookup turns the lesson id into a
 * quiz id, and only then is the question list bound, which fills entries_. Taps, long presses and
 * menus act on rows by index into entries_, while selection is kept as ids. Changes are written
 * through the repository, and the list provider is then invalidated so that the new order or
 * content comes back through the same binding. renderRows() and refreshChrome() redraw everything
 * from selecting_, selected_, busy_ and entries_, so they must run after those fields change.
 */
#include "features/administration/assessments/presentation/quiz_questions_screen.h"

#include "core/async/clock.h"
#include "core/async/clock_provider.h"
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
#include "core/widgets/menus/sheet_menu.h"
#include "features/administration/shared/presentation/refresh_key.h"
#include "features/administration/assessments/domain/question_bank_rules.h"
#include "features/administration/assessments/domain/question_editor_model.h"
#include "features/administration/assessments/presentation/assessment_cards.h"
#include "features/administration/assessments/presentation/question_bank_screen.h"
#include "features/course_content/presentation/widgets/lesson_player_chrome.h"
#include "features/quizzes/presentation/quiz_player_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QHash>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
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

// The nested optional separates three outcomes. An outer none means the dialog was dismissed and
// nothing should change, an inner none means the override is to be cleared, and a number is the
// new override. Callers must test the outer level before they use the inner one.
QCoro::Task<std::optional<std::optional<qint64>>> showPointsOverrideDialog(QWidget *context, AdminQuizQuestion entry)
{
    // The entry is captured by value, so the builder holds its own copy and does not refer back to
    // this coroutine's parameter.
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
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // The field stays empty when there is no override, which matches the hint that empty means
        // the default. An override of 0 is still a set value and is shown as "0".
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
        // An edit hides the old message at once, so an error never stands beside text it was not
        // about. The label is the connection's context, so the connection ends with it.
        QObject::connect(field, &QLineEdit::textChanged, error, [error] { error->hide(); });
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        // The typed text is judged only on Save. Invalid input returns without closing the route,
        // so the dialog stays open with the text and the message; the other two cases close it
        // with a string.
        auto *save = new AppButton(QStringLiteral("Save"), AppButtonVariant::primary, [&route, field, error] {
            const PointsOverrideEntry read = readPointsOverride(field->text());
            switch (read.kind) {
            case PointsOverrideEntry::Kind::invalid:
                error->setText(read.error.value_or(QString()));
                error->show();
                return;
            case PointsOverrideEntry::Kind::clear:
                // An empty string is the signal for "clear the override". It differs from Cancel,
                // which closes the route with no value at all.
                route.closeWith(QVariant::fromValue(QString()));
                return;
            case PointsOverrideEntry::Kind::value:
                // The number travels as decimal text so that both results share one type. An entry
                // of 5 closes with "5", which toLongLong() below turns back into 5.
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
    // The absence of a string, as after Cancel, ends as the outer none. This test must come before
    // isEmpty(), which would otherwise read a missing value.
    const std::optional<QString> text = co_await detail::awaitModal<QString>(closed);
    if (!text) {
        co_return std::nullopt;
    }
    if (text->isEmpty()) {
        // The inner optional is built explicitly: returning a plain std::nullopt here would give
        // the outer none and turn "clear" into "dismissed".
        co_return std::optional<std::optional<qint64>>(std::optional<qint64>());
    }
    co_return std::optional<std::optional<qint64>>(text->toLongLong());
}

// Builds all controls once, for both modes and both widths; later code only shows, hides or
// relabels them. The binding near the end comes after the widgets because its callback uses the
// stack, the error view and the bar.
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
    // One error view serves both the quiz lookup and the question list. Whichever of them fails
    // stores its own retry in retryAction_, so the button repeats the step that went wrong.
    connect(error_, &ErrorView::retryRequested, this, [this] {
        if (retryAction_) {
            retryAction_();
        }
    });
    empty_ = new EmptyStateView(QStringLiteral("No questions yet"),
                                QStringLiteral("Create a question or add one from the Question library."), stack_);
    empty_->setIcon(kitGlyph(KitGlyph::inbox));
    empty_->setIllustration(QStringLiteral("assets/illustrations/empty_quiz.svg"));
    rows_ = new QListWidget(stack_);
    rows_->setObjectName(QStringLiteral("quiz-question-rows"));
    auto *cards = AssessmentCardDelegate::install(rows_);
    rows_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The delegate reports taps and icon presses by model index, and only the row number is passed
    // on. The handlers check that row against entries_ before they use it.
    connect(cards, &AssessmentCardDelegate::cardTapped, this, [this](const QModelIndex &index) { tapRow(index.row()); });
    connect(cards, &AssessmentCardDelegate::actionTriggered, this,
            [this](const QModelIndex &index, const QString &action, const QRect &where) {
                const int row = index.row();
                // The checkbox takes the same path as a tap on the card, so in selection mode both
                // toggle the row and both are ignored while a removal is running.
                if (action == QStringLiteral("check")) {
                    tapRow(row);
                } else if (action == QStringLiteral("preview")) {
                    preview(row);
                } else if (action == QStringLiteral("menu")) {
                    showRowMenu(row, where);
                }
            });
    stack_->addWidget(loading_);
    stack_->addWidget(error_);
    stack_->addWidget(empty_);
    stack_->addWidget(rows_);
    column->addWidget(stack_, 1);
    // Mouse events of an item view arrive at its viewport, not at the list widget itself, so the
    // long-press detection has to watch the viewport.
    rows_->viewport()->installEventFilter(this);
    // Enter on the current card acts as a click.
    connect(rows_, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { tapRow(rows_->row(item)); });
    connect(rows_, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A right click opens the row menu only outside selection mode and only on a row. The
        // position is relative to the viewport, so it is mapped to the screen and wrapped in a 1
        // by 1 rectangle, because the menu expects an anchor area.
        if (QListWidgetItem *item = rows_->itemAt(pos); item && !selecting_) {
            showRowMenu(rows_->row(item), QRect(rows_->viewport()->mapToGlobal(pos), QSize(1, 1)));
        }
    });

    auto *addRow = new QHBoxLayout;
    addRow->setContentsMargins(16, 8, 16, 16);
    addRow->addStretch(1);
    fromBank_ = new AppButton(QStringLiteral("From bank"), AppButtonVariant::secondary, [this] { addFromBank(); }, this);
    addQuestion_ = new AppButton(QStringLiteral("Add question"), AppButtonVariant::primary, [this] { addNew(); }, this);
    add_ = new AppButton(QStringLiteral("Add"), AppButtonVariant::primary, [this] { showAddSheet(); }, this);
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

    // Only the lookup is bound here. The list cannot be bound yet because its provider needs the
    // quiz id, so showLookUp() does that once the id has arrived.
    state::bind(this, container_, quizIdForLessonProvider(lessonId_),
                [this](const state::AsyncValue<QString> &value) { showLookUp(value); });
    admin_shared::RefreshKey::install(this, [this] { refresh(); });
    // Sets the first visibility of every control while there is no quiz id and no entry, so the
    // add buttons and the selection controls start hidden.
    refreshChrome();
}

// Repeats whichever step is current: the list once the quiz id is known, otherwise the lookup that
// has yet to deliver it.
void QuizQuestionsScreen::refresh()
{
    if (quizId_) {
        reloadList();
    } else {
        container_.invalidate(quizIdForLessonProvider(lessonId_));
    }
}

QuizQuestionsScreen::~QuizQuestionsScreen() = default;

QString QuizQuestionsScreen::titleText() const
{
    return QStringLiteral("Questions \u00B7 ") + title_;
}

// Handles the first of the two loads. An error shows the retry view, a value that is not data yet
// shows the skeleton, and data stores the quiz id and starts the second load.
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
    // The id is taken once. A later delivery of the lookup must stop here, or each one would bind
    // the list again and showList() would run several times per change.
    if (quizId_) {
        return;
    }
    quizId_ = *value.valueOrNull();
    // The list is kept between visits; a new visit reads it again.
    if (container_.exists(quizQuestionsProvider(*quizId_))) {
        container_.invalidate(quizQuestionsProvider(*quizId_));
    }
    // From here on the list provider drives the page: each invalidation elsewhere in this class
    // leads back to showList() through this binding.
    state::bind(this, container_, quizQuestionsProvider(*quizId_),
                [this](const state::AsyncValue<QList<AdminQuizQuestion>> &list) { showList(list); });
    refreshChrome();
}

// Shows the error view only for an error that is not being reloaded. During a reload it falls
// through, so rows that are still available stay on screen instead of giving way to the skeleton.
void QuizQuestionsScreen::showList(const state::AsyncValue<QList<AdminQuizQuestion>> &value)
{
    if (value.isError() && !value.isLoading()) {
        // With the entries gone, row actions fail their range checks and refreshChrome() hides
        // "Select questions" behind the error view.
        entries_.clear();
        error_->setMessage(ErrorPresenter::messageFor(value.error()));
        retryAction_ = [this] { reloadList(); };
        stack_->setCurrentWidget(error_);
        refreshChrome();
        return;
    }
    // A null value means that nothing has been loaded so far. An empty list is not null and goes
    // on to the "No questions yet" view.
    if (!value.valueOrNull()) {
        stack_->setCurrentWidget(loading_);
        return;
    }
    // The entries are replaced before anything is drawn, because both the rows and the bar are
    // computed from them.
    entries_ = *value.valueOrNull();
    renderRows();
    stack_->setCurrentWidget(entries_.isEmpty() ? static_cast<QWidget *>(empty_) : rows_);
    refreshChrome();
}

// Rebuilds every row from entries_, so row i of the widget is always entry i; the tap, menu and
// long-press code relies on that match.
void QuizQuestionsScreen::renderRows()
{
    // Read before clear() empties the list, and set again after the rows are added. If the list
    // has become shorter, the scroll bar limits the value to its range.
    const int scroll = rows_->verticalScrollBar()->value();
    rows_->clear();
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const AdminQuizQuestion &entry = entries_.at(i);
        AssessmentCard card;
        // In selection mode a card carries a checkbox and no icons, so preview and menu cannot be
        // started from it. While busy_ is set the checkbox is drawn disabled.
        if (selecting_) {
            card.leading = CardLeading{.kind = CardLeading::Kind::checkbox,
                                       .checked = selected_.contains(entry.id),
                                       .enabled = !busy_};
        } else {
            // Rows count from 0 but questions are numbered from 1, so the first card shows 1.
            card.leading = CardLeading{.kind = CardLeading::Kind::number, .number = int(i) + 1};
            card.icons = {CardAction{.id = QStringLiteral("preview"), .glyph = KitGlyph::visibility,
                                     .tooltip = QStringLiteral("Preview")},
                          CardAction{.id = QStringLiteral("menu"), .glyph = KitGlyph::moreVertical,
                                     .tooltip = QStringLiteral("Question actions")}};
        }
        card.title = htmlToPlainPreview(entry.question.text);
        card.subtitle = quizQuestionSubtitle(entry);
        auto *item = new QListWidgetItem(card.title, rows_);
        item->setData(assessmentCardRole, QVariant::fromValue(card));
    }
    rows_->verticalScrollBar()->setValue(scroll);
}

// Recognises a 500 ms long press with the left button. A press starts the wait, a move or release
// calls it off, and the release after a completed long press is swallowed. Other events go on to
// the list unchanged.
bool QuizQuestionsScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != rows_->viewport()) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Each press starts clean, so a wait or a flag left from an earlier gesture cannot affect
        // this one.
        longPress_.reset();
        longPressed_ = false;
        pressedAt_ = mouse->position().toPoint();
        // indexAt() gives an invalid index on empty space, whose row is -1; the condition below
        // then starts no wait.
        pressedRow_ = rows_->indexAt(pressedAt_).row();
        if (mouse->button() == Qt::LeftButton && !selecting_ && !busy_ && pressedRow_ >= 0) {
            // The scheduled callback may run after the page has been closed, so it holds a guarded
            // pointer and does nothing when the page is gone.
            const QPointer<QuizQuestionsScreen> self(this);
            longPress_ = container_.read(clockProvider)->schedule(std::chrono::milliseconds(500), [self] {
                if (self) {
                    self->onLongPress();
                }
            });
        }
        break;
    }
    case QEvent::MouseMove:
        // Up to 8 pixels of movement, horizontal and vertical added together, still count as
        // holding still. A shift of 4 and 4 gives 8 and keeps the wait; 5 and 4 gives 9 and ends
        // it, so a drag does not select a row.
        if ((static_cast<QMouseEvent *>(event)->position().toPoint() - pressedAt_).manhattanLength() > 8) {
            longPress_.reset();
        }
        break;
    case QEvent::MouseButtonRelease:
        longPress_.reset();
        // The long press has already ticked this row. If its release went on to the list it could
        // count as a click, and tapRow() would then untick the same row.
        if (longPressed_) {
            longPressed_ = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void QuizQuestionsScreen::onLongPress()
{
    longPress_.reset();
    // The conditions are tested again because half a second has passed: the mode may have changed
    // or a reload may have shortened the list since the press.
    if (selecting_ || busy_ || pressedRow_ < 0 || pressedRow_ >= entries_.size()) {
        return;
    }
    // Marks the coming release as part of this gesture, so that the event filter consumes it.
    longPressed_ = true;
    enterSelectWith(entries_.at(pressedRow_).id);
}

// One entry point for clicks, Enter and the checkbox. In selection mode it toggles the row, or
// does nothing while busy; otherwise it opens the editor.
void QuizQuestionsScreen::tapRow(int row)
{
    if (row < 0 || row >= entries_.size()) {
        return;
    }
    if (selecting_) {
        if (!busy_) {
            toggleSelected(entries_.at(row).id);
        }
        return;
    }
    // The returned task is not awaited. A QCoro task starts running when it is called, so the
    // editor opens and the coroutine carries on by itself.
    edit(row);
}

// Offers the two ways of adding in a sheet for narrow windows and then runs the same methods as
// the two wide buttons.
QCoro::Task<> QuizQuestionsScreen::showAddSheet()
{
    const QPointer<QuizQuestionsScreen> self(this);
    const AppModalBuilder builder = [](AppModalRoute &route) -> QWidget * {
        auto *menu = new AppSheetMenu(
            QStringLiteral("Add"),
            {AppSheetMenuItem{QStringLiteral("From bank"), {}, kitGlyph(KitGlyph::libraryAdd),
                              [&route] { route.closeWith(QStringLiteral("bank")); }},
             AppSheetMenuItem{QStringLiteral("Add question"), {}, kitGlyph(KitGlyph::add),
                              [&route] { route.closeWith(QStringLiteral("new")); }}});
        menu->setObjectName(QStringLiteral("quiz-add-sheet"));
        return menu;
    };
    const std::optional<QString> chosen = co_await showAppSheet<QString>(this, builder);
    // The page may have been closed while the sheet was open, so the guarded pointer is tested
    // before any member is used; a dismissed sheet also ends here.
    if (!self || !chosen) {
        co_return;
    }
    if (*chosen == QStringLiteral("bank")) {
        co_await self->addFromBank();
    } else {
        co_await self->addNew();
    }
}

// Derives the title, labels, visibility and enabled state of all controls from the current fields.
// It keeps no state of its own, so it can be called after any change, and it must be called for
// the change to show.
void QuizQuestionsScreen::refreshChrome()
{
    const bool hasQuestions = !entries_.isEmpty();
    bar_->setTitle(selecting_ ? QString::number(selected_.size()) + QStringLiteral(" selected") : titleText());
    // Every entry's id must be selected. Comparing the sizes first avoids the scan in the common
    // case: with 2 of 3 rows ticked the button stays "Select all", and with all 3 it becomes
    // "Clear". An empty list never counts as all selected.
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
    buildFab(quizId_);
    selectionBar_->setVisible(selecting_);
    // The count is part of the label, so three ticked rows give "Remove 3 from quiz"; with none
    // ticked the plain label stays and the button is disabled below.
    removeSelected_->setLabel(selected_.isEmpty() ? QStringLiteral("Remove from quiz")
                                                  : QStringLiteral("Remove ") + QString::number(selected_.size()) +
                                                        QStringLiteral(" from quiz"));
    removeSelected_->setEnabled(!selected_.isEmpty() && !busy_ && quizId_.has_value());
}

// The add buttons: none in selection mode or while the quiz is unknown; "From bank" and "Add
// question" from 600 px, one "Add" below.
void QuizQuestionsScreen::buildFab(const std::optional<QString> &quizId)
{
    const bool canAdd = !selecting_ && quizId.has_value();
    // A width exactly at the breakpoint counts as wide.
    const bool wide = width() >= wideBreakpoint;
    fromBank_->setVisible(canAdd && wide);
    addQuestion_->setVisible(canAdd && wide);
    add_->setVisible(canAdd && !wide);
}

// The width decides between the two add buttons and the single one, so the controls are worked out
// again on every resize.
void QuizQuestionsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refreshChrome();
}

// Offers only moves that can happen. Of three rows, the first lacks "Move up", the last lacks
// "Move down" and the middle one has both; a single row has neither.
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

// Opens the actions of one row, and none in selection mode. The labels come from menuEntries() and
// are mapped to short values, which the callback then matches.
void QuizQuestionsScreen::showRowMenu(int row, const QRect &globalAnchor)
{
    if (row < 0 || row >= entries_.size() || selecting_) {
        return;
    }
    // Taken now because selection works by id, so "Select" ticks this very question whatever has
    // happened to the row order by the time of the choice.
    const QString id = entries_.at(row).id;
    // The keys must equal the labels of menuEntries() exactly. A label without a key would get an
    // empty value, match no branch and do nothing when chosen.
    static const QHash<QString, QString> values{
        {QStringLiteral("Edit"), QStringLiteral("edit")},          {QStringLiteral("Preview"), QStringLiteral("preview")},
        {QStringLiteral("Move up"), QStringLiteral("up")},         {QStringLiteral("Move down"), QStringLiteral("down")},
        {QStringLiteral("Points override"), QStringLiteral("points")}, {QStringLiteral("Select"), QStringLiteral("select")},
        {QStringLiteral("Remove"), QStringLiteral("detach")}};
    QList<std::pair<QString, QString>> entries;
    for (const QString &label : menuEntries(row)) {
        entries.append({values.value(label), label});
    }
    const QPointer<QuizQuestionsScreen> self(this);
    openCardMenu(this, globalAnchor, entries, [self, row, id](const QString &value) {
        if (!self) {
            return;
        }
        if (value == QStringLiteral("edit")) {
            self->edit(row);
        } else if (value == QStringLiteral("preview")) {
            self->preview(row);
        } else if (value == QStringLiteral("up")) {
            self->move(row, -1);
        } else if (value == QStringLiteral("down")) {
            self->move(row, 1);
        } else if (value == QStringLiteral("points")) {
            self->editPoints(row);
        } else if (value == QStringLiteral("select")) {
            self->enterSelectWith(id);
        } else if (value == QStringLiteral("detach")) {
            self->detach(row);
        }
    });
}

// Invalidating is enough: the binding set up in showLookUp() hands the fresh list to showList().
// Before the quiz id is known there is nothing to reload.
void QuizQuestionsScreen::reloadList()
{
    if (quizId_) {
        container_.invalidate(quizQuestionsProvider(*quizId_));
    }
}

// Used both by "Select questions" and by the bar's "Cancel". Leaving the mode drops the selection,
// so the next time it is entered this way nothing is ticked.
void QuizQuestionsScreen::toggleSelecting()
{
    selecting_ = !selecting_;
    if (!selecting_) {
        selected_.clear();
    }
    renderRows();
    refreshChrome();
}

// Starts selection mode with exactly one row ticked, replacing any earlier selection. It serves
// the long press and the menu's "Select".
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
    // removeOne() tells whether the id was there. If it was, it is now gone; if not, it is added,
    // so one call does both directions of the toggle.
    if (!selected_.removeOne(id)) {
        selected_.append(id);
    }
    renderRows();
    refreshChrome();
}

void QuizQuestionsScreen::selectAll()
{
    // Must be worked out before selected_ is cleared. With all rows ticked the list is then left
    // empty; with some or none ticked it is filled with every id.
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
    // A copy, because entries_ may be replaced by a reload while the dialog is open.
    const AdminQuizQuestion entry = entries_.at(row);
    // The points shown are the effective ones for this quiz, and row + 1 matches the number on the
    // card.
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
    // Passing no entry is what distinguishes a new question from an edit of an existing one.
    co_await dialogs->editQuizQuestion(this, *quizId_, std::nullopt);
}

QCoro::Task<> QuizQuestionsScreen::addFromBank()
{
    if (!quizId_) {
        co_return;
    }
    // The questions already in the quiz are taken from the provider's present value and handed to
    // the picker. While no value is available the list passed is empty.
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

// Moves a row by step, -1 for up and 1 for down. The rows are not rearranged here: the new
// positions are sent first and the order on screen changes only when the list is reloaded.
QCoro::Task<> QuizQuestionsScreen::move(int row, int step)
{
    if (!quizId_) {
        co_return;
    }
    QStringList ids;
    for (const AdminQuizQuestion &entry : entries_) {
        ids.append(entry.id);
    }
    // Works on the ids in their present order. An empty result means that the move changes
    // nothing, so no request is sent.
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
    // The page may be destroyed during the request, after which its members must not be touched.
    // The container is therefore reached through a local pointer, and the quiz id is a local copy.
    state::Container *container = &container_;
    const auto repository = container->read(adminQuestionsRepositoryProvider);
    std::exception_ptr failure;
    try {
        co_await repository->reorderQuizQuestions(quizId, positions);
    } catch (...) {
        failure = std::current_exception();
    }
    // On failure the list is not invalidated, so the rows stay as they were. The message needs a
    // living page to appear on and is left out otherwise.
    if (failure) {
        if (self) {
            ErrorPresenter::showSnackBar(self, failure);
        }
        co_return;
    }
    container->invalidate(quizQuestionsProvider(quizId));
}

// Asks for the override and then saves it. The entry and quiz id are copied first, so a reload
// behind the dialog cannot change which question is updated.
QCoro::Task<> QuizQuestionsScreen::editPoints(int row)
{
    if (!quizId_ || row < 0 || row >= entries_.size()) {
        co_return;
    }
    const QString quizId = *quizId_;
    const AdminQuizQuestion entry = entries_.at(row);
    QPointer<QuizQuestionsScreen> self(this);
    const std::optional<std::optional<qint64>> result = co_await showPointsOverrideDialog(this, entry);
    // Only the outer optional is tested here. A result whose inner value is none goes on to the
    // repository as "no override".
    if (!result || !self) {
        co_return;
    }
    state::Container *container = &container_;
    const auto repository = container->read(adminQuestionsRepositoryProvider);
    std::exception_ptr failure;
    try {
        co_await repository->updatePointsOverride(quizId, entry.id, *result);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // Runs even when the page has closed meanwhile, so the list is not left with the old
        // points.
        container->invalidate(quizQuestionsProvider(quizId));
    } else if (self) {
        ErrorPresenter::showSnackBar(self, failure);
    }
}

QCoro::Task<> QuizQuestionsScreen::detach(int row)
{
    if (!quizId_ || row < 0 || row >= entries_.size()) {
        co_return;
    }
    const QString quizId = *quizId_;
    // The id is fixed before the question is asked. If the list changes while the dialog is open,
    // the removal still concerns the question the user chose, not whichever now has that row.
    const QString id = entries_.at(row).id;
    QPointer<QuizQuestionsScreen> self(this);
    const bool confirmed = co_await confirmRemoval(
        this, QStringLiteral("Remove question?"),
        QStringLiteral("This removes the question from this quiz. The question itself is not deleted."));
    // Checked before container_ is read, because that member belongs to the page and the page may
    // have closed during the dialog.
    if (!confirmed || !self) {
        co_return;
    }
    state::Container *container = &container_;
    const auto repository = container->read(adminQuestionsRepositoryProvider);
    std::exception_ptr failure;
    try {
        co_await repository->detachQuizQuestion(quizId, id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        container->invalidate(quizQuestionsProvider(quizId));
    } else if (self) {
        ErrorPresenter::showSnackBar(self, failure);
    }
}

QCoro::Task<> QuizQuestionsScreen::detachSelected()
{
    // A copy of the selection, so the loop works through the set that was confirmed even if
    // selected_ changes while it waits.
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
    // Set only after confirmation, so a cancelled dialog leaves the page usable. Until it is
    // cleared, taps, long presses and the selection buttons have no effect and a second removal
    // cannot start.
    busy_ = true;
    renderRows();
    refreshChrome();
    state::Container *container = &container_;
    const auto repository = container->read(adminQuestionsRepositoryProvider);
    int removed = 0;
    int failed = 0;
    // The questions are removed one after the other, each waiting for the one before. A failure is
    // counted and the loop goes on, so one bad request does not hold back the rest.
    for (const QString &id : ids) {
        bool ok = true;
        try {
            co_await repository->detachQuizQuestion(quizId, id);
        } catch (...) {
            ok = false;
        }
        ok ? ++removed : ++failed;
    }
    // The quiz's list follows the removals also when the page has gone meanwhile.
    container->invalidate(quizQuestionsProvider(quizId));
    // From here on members are used again, so a closed page ends the work; the removals themselves
    // are done and the list is already invalidated.
    if (!self) {
        co_return;
    }
    // All three fields are reset before drawing, so the rows come back with numbers and icons. Ids
    // that could not be removed are not kept selected.
    busy_ = false;
    selected_.clear();
    selecting_ = false;
    renderRows();
    refreshChrome();
    // The two messages are independent: of three questions with one failure, the first reports 2
    // removed and the second reports 1 that could not be.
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
