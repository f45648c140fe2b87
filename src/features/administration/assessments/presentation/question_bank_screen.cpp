/*
 * Shows the question library as a searchable, filterable list of cards and runs the actions on
 * them. List state flows one way: search, type filter and scrolling call the list controller, and
 * its new state comes back through showList, which refills questions_ and rows_ together. Row
 * actions carry a row number that is looked up in questions_, then await a dialog from
 * questionBankDialogsProvider, a confirmation or the preview. Because the screen can be destroyed
 * during such a wait, the coroutines that continue afterwards hold a QPointer and test it before
 * touching the screen again.
 */
#include "features/administration/assessments/presentation/question_bank_screen.h"

#include "core/async/clock.h"
#include "core/async/clock_provider.h"
#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/html/html_text.h"
#include "core/state/bind.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_skeletons.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/fields/filter_bar.h"
#include "core/widgets/fields/filter_select.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/pages/page_app_bar.h"
#include "core/widgets/navigation/side_rail_dimens.h"
#include "core/widgets/pages/page_header.h"
#include "features/administration/shared/presentation/refresh_key.h"
#include "features/administration/assessments/domain/question_bank_rules.h"
#include "features/administration/assessments/presentation/assessment_cards.h"
#include "features/administration/assessments/presentation/question_bank_dialogs.h"
#include "features/administration/shared/presentation/admin_app_bar_actions.h"
#include "features/quizzes/presentation/quiz_question_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vardek::assessments {

using namespace std::chrono_literals;

namespace {

// Question text is HTML, so the title is a plain-text preview of it. The two icon ids, "preview"
// and "actions", are the strings that the actionTriggered handler in the constructor compares
// against; changing one here without the other leaves that icon doing nothing.
AssessmentCard rowCard(const AdminQuestion &question)
{
    AssessmentCard card;
    card.leading.kind = CardLeading::Kind::typeMark;
    card.leading.type = question.type;
    card.title = htmlToPlainPreview(question.text);
    card.subtitle = questionMetaLine(question.type, question.points);
    card.icons = {CardAction{.id = QStringLiteral("preview"), .glyph = KitGlyph::visibility, .tooltip = QStringLiteral("Preview")},
                  CardAction{.id = QStringLiteral("actions"), .glyph = KitGlyph::moreVertical, .tooltip = QStringLiteral("Actions")}};
    return card;
}

} // namespace

std::shared_ptr<QuestionBankDialogs> makeQuestionBankDialogs(state::Container &container)
{
    return questionBankDialogs(container);
}

// Completes when the dialog closes. The question is taken by value, so the coroutine has its own
// copy even if the caller's list is refilled while the dialog is open.
QCoro::Task<> showQuestionPreviewDialog(QWidget *context, AdminQuestion question, std::optional<qint64> pointsOverride,
                                        std::optional<int> questionNumber)
{
    quizzes::QuizQuestionPage::Config config;
    config.question = attemptQuestionForPreview(question, pointsOverride);
    config.enabled = true;
    config.questionNumber = questionNumber;
    config.scrollable = false;
    config.padding = QMargins();
    // The page is enabled and can be answered as in a real attempt, but this empty handler drops
    // every answer, so nothing is stored or graded from here.
    config.onAnswerChanged = [](const std::optional<quizzes::QuizAnswerInput> &) {};
    // The builder copies config instead of referring to the coroutine's local, so it does not
    // depend on when the route calls it.
    const AppModalBuilder builder = [config](AppModalRoute &route) -> QWidget * {
        auto *page = new quizzes::QuizQuestionPage(config);
        page->setObjectName(QStringLiteral("question-preview-page"));
        // The button keeps a reference to the route, not a copy, so the route has to stay alive as
        // long as the button can be clicked.
        auto *close = new AppButton(QStringLiteral("Close"), AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        auto *frame = new AppDialogFrame(QStringLiteral("Question preview"), page, {close});
        frame->setObjectName(QStringLiteral("question-preview"));
        frame->setMaxWidth(520);
        frame->setHeightFactor(0.85);
        frame->setScrollable(true);
        frame->setDense(true);
        return frame;
    };
    const auto closed = openAppModal(context, builder, AppModalRoute::Options{});
    co_await closed;
}

// Builds the widgets first and binds to the list state near the end, because showList uses the
// stack, the rows, the filter bar and the loading indicator without null checks. A new widget that
// showList touches must be created before the bind call.
QuestionBankScreen::QuestionBankScreen(state::Container &container, bool embedded, QWidget *parent)
    : QWidget(parent), container_(container), embedded_(embedded)
{
    setObjectName(QStringLiteral("question-bank"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *appBar = new AppPageAppBar(this);
    // An embedded screen has no automatic leading button and gets a logout action in the bar
    // instead; a standalone one has the reverse.
    appBar->setAutomaticallyImplyLeading(!embedded_);
    auto *importButton = new QToolButton(appBar);
    importButton->setObjectName(QStringLiteral("question-bank-import"));
    importButton->setIcon(kitGlyph(KitGlyph::download));
    importButton->setToolTip(QStringLiteral("Import questions"));
    importButton->setAccessibleName(QStringLiteral("Import questions"));
    importButton->setAutoRaise(true);
    // The returned task is dropped. A QCoro task starts at once and runs on without its handle, so
    // the click returns while the dialog is still open.
    connect(importButton, &QToolButton::clicked, this, [this] { importQuestions(); });
    QList<QWidget *> actions{importButton};
    if (embedded_) {
        actions.append(new admin_shared::LogoutAction(container_, appBar));
    }
    appBar->setActions(actions);
    page->addWidget(appBar);

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 12, 24, 0);
    column->setSpacing(8);
    auto *headerRow = new QHBoxLayout;
    headerRow->addWidget(new AppPageHeader(QStringLiteral("Question library"), body), 1);
    headerNew_ = new AppButton(QStringLiteral("New question"), AppButtonVariant::primary, [this] { createQuestion(); }, body);
    headerNew_->setObjectName(QStringLiteral("question-bank-new"));
    headerRow->addWidget(headerNew_, 0, Qt::AlignVCenter);
    column->addLayout(headerRow);

    // The filter bar: the search across the whole width, the type filter and the count; it comes
    // in with the kit's entrance motion.
    filterBar_ = new AppFilterBar(QStringLiteral("Search questions..."));
    filterBar_->setObjectName(QStringLiteral("question-bank-filters"));
    filterBar_->setCompact(true);
    // The search field and the count label belong to the filter bar; the screen keeps pointers to
    // them and gives them its own object names.
    search_ = filterBar_->searchField();
    search_->setObjectName(QStringLiteral("question-bank-search"));
    connect(filterBar_, &AppFilterBar::searchChanged, this, [this](const QString &text) { onSearchChanged(text); });
    QList<AppFilterOption> typeOptions;
    for (QuestionType type : questionTypesInOrder()) {
        // The enum travels through the filter as an int inside a QVariant. The selected handler
        // casts it back and showList packs it the same way, so all three places must keep the same
        // representation.
        typeOptions.append({QVariant::fromValue(static_cast<int>(type)), questionTypeLabel(type)});
    }
    typeFilter_ = new AppFilterSelect(QStringLiteral("Type"), typeOptions, QStringLiteral("All types"));
    typeFilter_->setObjectName(QStringLiteral("question-bank-type"));
    // An invalid variant stands for no type filter and becomes nullopt. Zero is a valid variant,
    // so an enumerator with value 0 is still passed on as a type.
    connect(typeFilter_, &AppFilterSelect::selected, this, [this](const QVariant &value) {
        list().setType(value.isValid() ? std::optional<QuestionType>(static_cast<QuestionType>(value.toInt()))
                                       : std::nullopt);
    });
    filterBar_->setFilters({typeFilter_});
    count_ = filterBar_->summaryLabel();
    count_->setObjectName(QStringLiteral("question-bank-count"));
    filterBarEntrance_ = new FadeSlideIn(filterBar_, body);
    column->addWidget(filterBarEntrance_);
    column->addSpacing(8);

    stack_ = new QStackedWidget(body);
    loading_ = new SkeletonList(6, 64, stack_);
    error_ = new ErrorView(QString(), [this] { list().reloadFirstPage(); }, stack_);
    admin_shared::RefreshKey::install(this, [this] { list().reloadFirstPage(); });
    empty_ = new EmptyStateView(QStringLiteral("No questions yet"),
                                QStringLiteral("Tap New question or import a Moodle XML, GIFT, or spreadsheet file."), stack_);
    empty_->setIcon(kitGlyph(KitGlyph::quiz));
    auto *rowsPage = new QWidget(stack_);
    auto *rowsColumn = new QVBoxLayout(rowsPage);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rows_ = new QListWidget(rowsPage);
    rows_->setObjectName(QStringLiteral("question-bank-rows"));
    auto *cards = AssessmentCardDelegate::install(rows_);
    rows_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cards, &AssessmentCardDelegate::cardTapped, this, [this](const QModelIndex &index) { edit(index.row()); });
    // The rectangle is handed on to showRowMenu as the anchor for the menu. Ids other than the two
    // tested here are ignored.
    connect(cards, &AssessmentCardDelegate::actionTriggered, this,
            [this](const QModelIndex &index, const QString &action, const QRect &where) {
                if (action == QStringLiteral("preview")) {
                    preview(index.row());
                } else if (action == QStringLiteral("actions")) {
                    showRowMenu(index.row(), where);
                }
            });
    rowsColumn->addWidget(rows_, 1);
    moreIndicator_ = new AppLoadingIndicator(AppProgressRing::Size::small, 12, rowsPage);
    moreIndicator_->setObjectName(QStringLiteral("question-bank-loading-more"));
    moreIndicator_->hide();
    rowsColumn->addWidget(moreIndicator_);
    // A stacked widget makes the first page added its current one, so the skeleton shows until a
    // state selects another page. Pages are later chosen by pointer, so the order of the rest does
    // not matter.
    stack_->addWidget(loading_);
    stack_->addWidget(error_);
    stack_->addWidget(empty_);
    stack_->addWidget(rowsPage);
    column->addWidget(stack_, 1);
    page->addWidget(body, 1);

    // Enter on the current card opens it as a click does.
    connect(rows_, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { edit(rows_->row(item)); });
    // The position arrives in viewport coordinates, which is what itemAt expects, and is mapped to
    // global ones for the menu as a 1 by 1 anchor. A right click below the last card finds no item
    // and opens nothing.
    connect(rows_, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QListWidgetItem *item = rows_->itemAt(pos)) {
            showRowMenu(rows_->row(item), QRect(rows_->viewport()->mapToGlobal(pos), QSize(1, 1)));
        }
    });
    connect(rows_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScrolled(); });

    // A direct child of the screen that is in no layout, so it can float over the list;
    // placeNewButtons has to position it by hand.
    floatingNew_ = new AppButton(QStringLiteral("New question"), AppButtonVariant::primary, [this] { createQuestion(); }, this);
    floatingNew_->setObjectName(QStringLiteral("question-bank-new-floating"));

    state::bind(this, container_, questionBankListControllerProvider,
                [this](const state::AsyncValue<QuestionBankListState> &value) { showList(value); });
    // Picks one of the two buttons before the first resize event, since both exist from here on.
    placeNewButtons();
}

QuestionBankScreen::~QuestionBankScreen() = default;

QString QuestionBankScreen::countText() const
{
    return filterBar_->summary();
}

// Looks the controller up on each call instead of keeping a pointer to it.
QuestionBankListController &QuestionBankScreen::list()
{
    return state::notifierOf(container_, questionBankListControllerProvider);
}

// Maps the list state to one page of the stack: error, skeleton, empty view or rows. A reload that
// still carries the earlier value passes both early returns, so the old rows stay visible instead
// of flashing the skeleton.
void QuestionBankScreen::showList(const state::AsyncValue<QuestionBankListState> &value)
{
    const QuestionBankListState *loaded = value.valueOrNull();
    // An error wins even when older rows exist, unless a reload is already running over them. A
    // failed refresh with 20 old rows shows the error; once a retry is loading with those 20 still
    // present, the rows come back. With no old rows the error page stays for as long as the state
    // is an error.
    if (value.isError() && !(loaded && value.isLoading())) {
        error_->setMessage(ErrorPresenter::messageFor(value.error()));
        stack_->setCurrentWidget(error_);
        return;
    }
    if (!loaded) {
        stack_->setCurrentWidget(loading_);
        return;
    }
    // Row n of rows_ is questions_.at(n). The row handlers rely on this, so the two must be
    // refilled together and in the same order.
    questions_ = loaded->items;
    hasNextPage_ = loaded->hasNextPage();
    // Uses the total from the list's meta, not questions_.size(), which covers just the pages
    // loaded so far.
    filterBar_->setSummary(questionCountText(loaded->meta.totalItems));
    // The filter is set from the state, so it also follows a type that was not chosen through this
    // widget.
    typeFilter_->setValue(loaded->type ? QVariant::fromValue(static_cast<int>(*loaded->type)) : QVariant());
    rows_->clear();
    for (const AdminQuestion &question : questions_) {
        const AssessmentCard card = rowCard(question);
        auto *item = new QListWidgetItem(card.title, rows_);
        item->setData(assessmentCardRole, QVariant::fromValue(card));
    }
    moreIndicator_->setVisible(loaded->isLoadingMore);
    // The parent of rows_ is the stack page that also holds the loading indicator. Passing rows_
    // itself would fail, as it is not a page of the stack.
    stack_->setCurrentWidget(questions_.isEmpty() ? static_cast<QWidget *>(empty_) : rows_->parentWidget());
}

// Delays the search by 280 ms after a text change and stores the new timer handle over the
// previous one. The callback may come due after the screen is gone, hence the QPointer.
void QuestionBankScreen::onSearchChanged(const QString &text)
{
    QPointer<QuestionBankScreen> self(this);
    debounce_ = container_.read(clockProvider)->schedule(280ms, [self, text] {
        if (!self) {
            return;
        }
        // Outer spaces do not count: "  loops " searches for "loops", and a text of spaces alone
        // clears the search with nullopt.
        const QString trimmed = text.trimmed();
        self->list().setSearch(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
    });
}

// The difference is the scroll range left below the view. Each scroll step inside the distance
// calls loadMore again; no check for a running load or a last page is made here, so that decision
// lies with the controller.
void QuestionBankScreen::onScrolled()
{
    const QScrollBar *bar = rows_->verticalScrollBar();
    if (bar->maximum() - bar->value() < loadMoreDistance) {
        list().loadMore();
    }
}

void QuestionBankScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeNewButtons();
}

// Shows exactly one of the two "New question" buttons. The floating one sits 16 pixels from the
// right and bottom edges: on a narrow screen of 400 by 600 with a hint of 140 by 40 it goes to x
// 244, y 544. It is raised because it overlaps the body, its sibling.
void QuestionBankScreen::placeNewButtons()
{
    const bool wide = AppSideRailDimens::stableContentWidth(this) >= wideBreakpoint;
    headerNew_->setVisible(wide);
    floatingNew_->setVisible(!wide);
    if (!wide) {
        const QSize hint = floatingNew_->sizeHint();
        floatingNew_->setGeometry(width() - hint.width() - 16, height() - hint.height() - 16, hint.width(), hint.height());
        floatingNew_->raise();
    }
}

// The choice arrives later through a callback, so the screen may be gone by then. The handlers
// called here check the row against questions_ themselves.
void QuestionBankScreen::showRowMenu(int row, const QRect &globalAnchor)
{
    const QPointer<QuestionBankScreen> self(this);
    openCardMenu(this, globalAnchor,
                 {{QStringLiteral("preview"), QStringLiteral("Preview")},
                  {QStringLiteral("edit"), QStringLiteral("Edit")},
                  {QStringLiteral("add_to_quiz"), QStringLiteral("Add to quiz\u2026")},
                  {QStringLiteral("delete"), QStringLiteral("Delete")}},
                 [self, row](const QString &value) {
                     if (!self) {
                         return;
                     }
                     if (value == QStringLiteral("preview")) {
                         self->preview(row);
                     } else if (value == QStringLiteral("edit")) {
                         self->edit(row);
                     } else if (value == QStringLiteral("add_to_quiz")) {
                         self->addToQuiz(row);
                     } else if (value == QStringLiteral("delete")) {
                         self->deleteQuestion(row);
                     }
                 });
}

// Needs no reload afterwards, as the preview changes nothing. A row outside the list, such as -1,
// ends quietly.
QCoro::Task<> QuestionBankScreen::preview(int row)
{
    if (row < 0 || row >= questions_.size()) {
        co_return;
    }
    co_await showQuestionPreviewDialog(this, questions_.at(row));
}

// Reloads after the editor closes whatever its outcome, since the dialog's result is not examined.
// The reload starts again from the first page.
QCoro::Task<> QuestionBankScreen::edit(int row)
{
    if (row < 0 || row >= questions_.size()) {
        co_return;
    }
    QPointer<QuestionBankScreen> self(this);
    const auto dialogs = container_.read(questionBankDialogsProvider);
    co_await dialogs->editQuestion(this, questions_.at(row));
    if (self) {
        co_await self->list().reloadFirstPage();
    }
}

QCoro::Task<> QuestionBankScreen::createQuestion()
{
    QPointer<QuestionBankScreen> self(this);
    const auto dialogs = container_.read(questionBankDialogsProvider);
    // With nullopt in place of a question the editor opens without an existing one.
    co_await dialogs->editQuestion(this, std::nullopt);
    if (self) {
        co_await self->list().reloadFirstPage();
    }
}

QCoro::Task<> QuestionBankScreen::importQuestions()
{
    QPointer<QuestionBankScreen> self(this);
    const auto dialogs = container_.read(questionBankDialogsProvider);
    const bool imported = co_await dialogs->importQuestions(this);
    // Unlike the editor paths, this reloads just when the dialog reports an import, so cancelling
    // keeps the current list and its loaded pages.
    if (imported && self) {
        co_await self->list().reloadFirstPage();
    }
}

// The bank list is not reloaded, as adding to a quiz is reported by a message alone.
QCoro::Task<> QuestionBankScreen::addToQuiz(int row)
{
    if (row < 0 || row >= questions_.size()) {
        co_return;
    }
    // The id is copied before the picker opens, because a new list state can replace questions_
    // during the wait and the row number could then point at another question.
    const QString questionId = questions_.at(row).id;
    QPointer<QuestionBankScreen> self(this);
    const auto dialogs = container_.read(questionBankDialogsProvider);
    const std::optional<QuizLessonChoice> lesson = co_await dialogs->pickQuizLesson(this);
    // Closing the picker without a choice, or losing the screen meanwhile, ends here before
    // anything is sent.
    if (!lesson || !self) {
        co_return;
    }
    try {
        co_await addQuestionToQuiz(container_, lesson->lessonId, questionId);
        if (self) {
            AppFeedback::showSuccess(self, QStringLiteral("Added to ") + lesson->title + QLatin1Char('.'));
        }
    } catch (const QuestionAlreadyInQuizException &) {
        // A duplicate is an expected outcome, so it gets an informational message and not the
        // error presentation used for other exceptions.
        if (self) {
            AppFeedback::showInfo(self, QStringLiteral("Already in this quiz."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
    }
}

QCoro::Task<> QuestionBankScreen::deleteQuestion(int row)
{
    if (row < 0 || row >= questions_.size()) {
        co_return;
    }
    // Taken before the confirmation for the same reason as in addToQuiz: the question confirmed
    // must be the one deleted, even if the list changes in between.
    const QString questionId = questions_.at(row).id;
    QPointer<QuestionBankScreen> self(this);
    const bool confirmed = co_await showAppConfirmDialog(
        this, QStringLiteral("Delete question?"),
        QStringLiteral("This permanently removes the question from the bank. Quizzes that still use it will lose it."),
        QStringLiteral("Delete"), QStringLiteral("Cancel"), true);
    if (!confirmed || !self) {
        co_return;
    }
    const auto repository = container_.read(adminQuestionsRepositoryProvider);
    // The exception is carried out of the handler so that one check of self covers both success
    // and failure before either is shown.
    std::exception_ptr failure;
    try {
        co_await repository->deleteQuestion(questionId);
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
    // The reload comes before the success message, so the message appears once it has finished. It
    // is another wait, which is why self is tested again afterwards.
    co_await self->list().reloadFirstPage();
    if (self) {
        AppFeedback::showSuccess(self, QStringLiteral("Question deleted."));
    }
}

} // namespace vardek::assessments
