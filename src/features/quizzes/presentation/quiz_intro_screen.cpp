/*
 * Turns a quiz lesson's parameters and its attempt history into a scrolling column of facts,
 * attempt tiles and a start button, and runs the coroutines that open attempts. History reaches
 * showHistory through the async view, and from there rebuild makes the whole column anew; nothing
 * is built before the first history arrives. Changes of the administrator's edit mode and resizes
 * across the narrow limit also end in rebuild, while the in-flight flag only calls refreshStart.
 * The button and an in-progress tile both go through startOrResume, ended attempts go through
 * review, and both meet in openAttempt, which invalidates the history when the page closes, so the
 * column follows the new state.
 */
#include "features/quizzes/presentation/quiz_intro_screen.h"

#include "core/state/bind.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/buttons/app_pressable.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/pages/page_padding_scroll_area.h"
#include "core/widgets/panels/panel.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/feedback/status_pill.h"
#include "features/administration/assessments/presentation/grading_pages.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/auth/application/auth_controller.h"
#include "features/quizzes/application/quiz_providers.h"
#include "features/quizzes/domain/quiz_display_rules.h"
#include "features/course_content/presentation/widgets/lesson_player_chrome.h"
#include "core/widgets/base/flow_layout.h"
#include "features/quizzes/presentation/quiz_attempt_screen.h"
#include "features/quizzes/presentation/quiz_page_route.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vardek::quizzes {

namespace {

// SourceIn keeps the alpha of what is already painted and takes the colour from the fill, so the
// icon's shape stays and its own colours are replaced. The fill can therefore cover the whole
// rectangle.
QPixmap tinted(const QString &icon, int size, const QColor &color)
{
    QImage image = QIcon(icon).pixmap(size, size).toImage();
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    return QPixmap::fromImage(image);
}

QWidget *fact(const QString &icon, const QString &text)
{
    auto *widget = new QWidget;
    widget->setObjectName(QStringLiteral("quiz-fact"));
    auto *row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *glyph = new QLabel(widget);
    glyph->setPixmap(tinted(icon, 20, AppTheme::colorScheme().primary));
    row->addWidget(glyph);
    auto *label = styledLabel(text, AppTheme::textStyle(AppTextRole::bodyLarge), widget);
    label->setObjectName(QStringLiteral("quiz-fact-text"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return widget;
}

// Wraps a section in its entrance animation. rebuild passes rising delays (0, 50, 70, 80, 90,
// 100), so the sections appear from top to bottom; a new section needs a delay between those of
// its neighbours to keep that order.
QWidget *entering(QWidget *child, int delay)
{
    auto *entrance = new FadeSlideIn(child);
    entrance->setDelay(delay);
    entrance->setDuration(220);
    entrance->setOffset(8);
    return entrance;
}

} // namespace

QuizIntroScreen::QuizIntroScreen(state::Container &container, Params params, QWidget *parent)
    : QWidget(parent), container_(container), params_(std::move(params))
{
    setObjectName(QStringLiteral("quiz-intro"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    page_ = new QWidget;
    auto *pageLayout = new QVBoxLayout(page_);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new ContentScrollArea(nullptr, page_);
    scroll_->setMaxWidth(720);
    scroll_->setTop(28);
    scroll_->setBottom(48);
    pageLayout->addWidget(scroll_);

    // History and the in-flight flag are looked up by course and lesson together, so this key has
    // to match the one that startOrResume and openAttempt build, or their changes would not reach
    // this pane.
    const CourseLessonKey key{params_.courseId, params_.lessonId};
    view_ = new AsyncValueView<QList<QuizAttempt>>(page_, [this](const QList<QuizAttempt> &history) { showHistory(history); });
    view_->setRetryEnabled(true);
    // Retrying drops the provider's failed result; the view is bound to the same provider and
    // receives whatever it yields next.
    connect(view_, &AsyncValueViewBase::retryRequested, this, [this, key] { container_.invalidate(quizAttemptHistoryProvider(key)); });
    layout->addWidget(view_);
    view_->bindTo(container_, quizAttemptHistoryProvider(key));

    // The flag lives in the container, not in the pane, and starting_ is only a copy of it for
    // refreshStart. A change touches the button alone and leaves the column and its animations as
    // they are.
    state::bind(this, container_, quizStartInFlightProvider(key), [this](bool starting) {
        starting_ = starting;
        refreshStart();
    });
    // Administrators in edit mode get the links to grading and the question list.
    const auto updateAdmin = [this] {
        // Edit mode counts only for a signed-in administrator: with no session value or no user,
        // the result is false whatever the edit mode provider holds. Both bindings below share
        // this function, because either value can change on its own.
        const auto session = container_.read(auth::authControllerProvider);
        const auth::AuthState *state = session.valueOrNull();
        const bool administrator = state && state->user && state->user->isAdministrator();
        const bool editing = administrator && container_.read(admin_courses::adminContentEditModeProvider);
        // Rebuilding recreates all the sections and replays their entrances, so it happens only
        // when the combined result flips. An auth update that leaves the role and mode unchanged
        // does nothing here.
        if (editing != adminEditing_) {
            adminEditing_ = editing;
            rebuild();
        }
    };
    state::bind(this, container_, auth::authControllerProvider, [updateAdmin](const auto &) { updateAdmin(); });
    state::bind(this, container_, admin_courses::adminContentEditModeProvider, [updateAdmin](bool) { updateAdmin(); });
}

// Runs for each history the view delivers, including the reload after an attempt page closes. An
// ended attempt is therefore passed to forget again on later deliveries. hasHistory_ is set even
// for an empty list, which tells "no attempts yet" apart from "not loaded yet".
void QuizIntroScreen::showHistory(const QList<QuizAttempt> &history)
{
    history_ = history;
    hasHistory_ = true;
    // Attempts that have ended (here, at their deadline while the program was closed, or on
    // another computer) keep no drafts.
    const std::shared_ptr<QuizDraftStore> drafts = container_.read(quizDraftStoreProvider);
    for (const QuizAttempt &attempt : history) {
        if (attempt.status != QuizAttemptStatus::inProgress) {
            drafts->forget(attempt.id);
        }
    }
    rebuild();
}

bool QuizIntroScreen::isInProgress() const
{
    return std::any_of(history_.begin(), history_.end(),
                       [](const QuizAttempt &a) { return a.status == QuizAttemptStatus::inProgress; });
}

// An attempt in progress is already counted in history_, but it must stay resumable, so it is
// tested first. With maxAttempts 2 and a history of one graded and one in-progress attempt this is
// false and the button offers to resume; once the second has ended, 2 >= 2 makes it true.
bool QuizIntroScreen::isOutOfAttempts() const
{
    return !isInProgress() && history_.size() >= params_.maxAttempts;
}

QStringList QuizIntroScreen::factTexts() const
{
    return factTexts_;
}

QWidget *QuizIntroScreen::buildFacts()
{
    // Texts and icons are paired by position, and the loop below runs over exactly four. Adding or
    // moving a fact means changing both lists and the loop bound together. The texts are also kept
    // for factTexts().
    factTexts_ = {timeLimitFact(params_.timeLimitSeconds), passingScoreFact(params_.passingScorePercent),
                  attemptsFact(static_cast<int>(history_.size()), params_.maxAttempts),
                  questionsPerPageFact(params_.questionsPerPage)};
    const QStringList icons{QStringLiteral(":/quizzes/timer.svg"), QStringLiteral(":/quizzes/flag_outline.svg"),
                            QStringLiteral(":/quizzes/replay.svg"), QStringLiteral(":/quizzes/page.svg")};
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    facts_.clear();
    for (int i = 0; i < 4; ++i) {
        QWidget *item = fact(icons.at(i), factTexts_.at(i));
        facts_ << item;
        if (narrow_) {
            grid->addWidget(item, i, 0);
        } else {
            // Two columns filled row by row: item 2 goes to row 1, column 0, and item 3 to row 1,
            // column 1. narrow_ has to be up to date before this runs, which is why rebuild sets
            // it first.
            grid->addWidget(item, i / 2, i % 2);
        }
    }
    auto *panel = new AppPanel(content);
    panel->setPadding(QMargins(16, 16, 16, 16));
    panel->setObjectName(QStringLiteral("quiz-facts"));
    return panel;
}

QWidget *QuizIntroScreen::buildAttemptTile(const QuizAttempt &attempt)
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    auto *number = styledLabel(QString::number(attempt.attemptNumber), AppTheme::ui(18, 700), content);
    number->setFixedWidth(28);
    number->setAlignment(Qt::AlignCenter);
    row->addWidget(number);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    // Only a graded attempt shows a score, with 0 standing in for a missing one. The others get
    // the plain word and leave the explanation to the pill.
    const QString title = attempt.status == QuizAttemptStatus::graded
                              ? QStringLiteral("Score: %1%").arg(attempt.score.value_or(0))
                              : QStringLiteral("Attempt");
    auto *titleLabel = styledLabel(title, AppTheme::textStyle(AppTextRole::titleSmall), content);
    titleLabel->setObjectName(QStringLiteral("quiz-attempt-title"));
    titleRow->addWidget(titleLabel);
    StatusPill *pill = nullptr;
    // Each status has to set pill, because it is used right after the switch without a null test.
    // A graded attempt with no pass result is shown as "Not passed".
    switch (attempt.status) {
    case QuizAttemptStatus::graded:
        pill = attempt.passed.value_or(false) ? new StatusPill(QStringLiteral("Passed"), PillTone::success)
                                              : new StatusPill(QStringLiteral("Not passed"), PillTone::critical);
        break;
    case QuizAttemptStatus::submitted:
        pill = new StatusPill(QStringLiteral("Awaiting grading"), PillTone::warning);
        break;
    case QuizAttemptStatus::inProgress:
        pill = new StatusPill(QStringLiteral("In progress"), PillTone::brand);
        break;
    }
    pill->setObjectName(QStringLiteral("quiz-attempt-status"));
    titleRow->addWidget(pill);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    texts->addWidget(styledLabel(AppDateFormat::full(attempt.startedAt),
                                 AppTheme::textStyle(AppTextRole::bodySmall)
                                     .withColor(AppTheme::colorScheme().onSurfaceVariant),
                                 content));
    row->addLayout(texts, 1);
    // The tap handler keeps a guarded pointer and its own copies of the id and status. The attempt
    // is a reference into history_, which the next delivery replaces, so the handler must not hold
    // on to it.
    QPointer<QuizIntroScreen> self(this);
    const QString id = attempt.id;
    const bool inProgress = attempt.status == QuizAttemptStatus::inProgress;
    auto *tile = new AppPressable(content, [self, id, inProgress] {
        if (!self) {
            return;
        }
        // Resuming takes the same path as the start button, so the in-flight check covers a tap
        // here as well. Submitted and graded attempts are both opened for review.
        if (inProgress) {
            self->startOrResume();
        } else {
            self->review(id);
        }
    });
    tile->setObjectName(QStringLiteral("quiz-attempt-tile-") + attempt.id);
    return tile;
}

QWidget *QuizIntroScreen::buildAdminButtons()
{
    auto *holder = new QWidget;
    auto *flow = new FlowLayout(holder, 12, 12);
    QPointer<QuizIntroScreen> self(this);
    grade_ = new AppButton(QStringLiteral("Grade attempts"), AppButtonVariant::secondary, [self] {
        if (self) {
            self->openAdminPage(AdminPage::gradeAttempts);
        }
    });
    grade_->setObjectName(QStringLiteral("admin-grade-attempts"));
    grade_->setIcon(QIcon(QStringLiteral(":/quizzes/grading.svg")));
    edit_ = new AppButton(QStringLiteral("Edit questions"), AppButtonVariant::secondary, [self] {
        if (self) {
            self->openAdminPage(AdminPage::editQuestions);
        }
    });
    edit_->setObjectName(QStringLiteral("admin-edit-questions"));
    edit_->setIcon(QIcon(QStringLiteral(":/quizzes/quiz.svg")));
    flow->addWidget(grade_);
    flow->addWidget(edit_);
    return holder;
}

// Makes a complete new column from history_, adminEditing_ and the current width. Calls before the
// first history are ignored, so the bindings may fire at any time after construction.
void QuizIntroScreen::rebuild()
{
    if (!hasHistory_) {
        return;
    }
    // Before the first layout the viewport can have no width; the column's maximum of 720 then
    // stands in, which selects the wide form. Otherwise the padding is taken off: a viewport of
    // 640 with 24 on each side leaves 592, which is narrow.
    const double width = scroll_->viewport()->width() > 0 ? scroll_->viewport()->width() - scroll_->currentPadding().left()
                                                                  - scroll_->currentPadding().right()
                                                            : 720;
    narrow_ = width < 600;
    // These pointers belong to the column being replaced, so the list is emptied before the new
    // tiles are added.
    tiles_.clear();
    column_ = new QWidget;
    auto *column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    auto *title = styledLabel(params_.title, AppTheme::textStyle(AppTextRole::headlineSmall), column_);
    title->setObjectName(QStringLiteral("quiz-intro-title"));
    title->setWordWrap(true);
    column->addWidget(entering(title, 0));
    column->addWidget(entering(buildFacts(), 50));
    if (!history_.isEmpty()) {
        column->addWidget(entering(styledLabel(QStringLiteral("Previous attempts"),
                                               AppTheme::textStyle(AppTextRole::titleMedium), column_),
                                   70));
        auto *list = new QWidget;
        auto *listLayout = new QVBoxLayout(list);
        listLayout->setContentsMargins(0, 0, 0, 0);
        listLayout->setSpacing(0);
        for (int i = 0; i < history_.size(); ++i) {
            // Dividers go between tiles only, so one attempt has none and three attempts have two.
            if (i > 0) {
                auto *divider = new QFrame(list);
                divider->setFrameShape(QFrame::HLine);
                divider->setFixedHeight(1);
                divider->setStyleSheet(QStringLiteral("background:%1;border:none;")
                                           .arg(AppTheme::colorScheme().outlineVariant.name()));
                listLayout->addWidget(divider);
            }
            QWidget *tile = buildAttemptTile(history_.at(i));
            tiles_ << tile;
            listLayout->addWidget(tile);
        }
        auto *panel = new AppPanel(list);
        panel->setPadding(QMargins(0, 0, 0, 0));
        column->addWidget(entering(panel, 80));
    }
    // Cleared even when no buttons follow, so that the accessors return null after edit mode is
    // left rather than buttons of the previous column.
    grade_ = nullptr;
    edit_ = nullptr;
    if (adminEditing_) {
        column->addWidget(entering(buildAdminButtons(), 90));
    }
    // Both are cleared and then exactly one is set, depending on whether attempts are left.
    // refreshStart relies on a null start_ to know that there is no button to update.
    start_ = nullptr;
    outOfAttempts_ = nullptr;
    if (isOutOfAttempts()) {
        outOfAttempts_ = styledLabel(QStringLiteral("You've used all your attempts for this quiz."),
                                     AppTheme::textStyle(AppTextRole::bodyLarge).withColor(AppTheme::colorScheme().error),
                                     column_);
        outOfAttempts_->setObjectName(QStringLiteral("quiz-out-of-attempts"));
        outOfAttempts_->setWordWrap(true);
        column->addWidget(entering(outOfAttempts_, 100));
    } else {
        // Created without a label, because refreshStart below picks the text, icon and busy state.
        // A rebuild during a start thus gets its busy look back from starting_.
        start_ = new AppButton(QString(), AppButtonVariant::primary, {});
        connect(start_, &AppButton::clicked, this, [this] { startOrResume(); });
        start_->setObjectName(QStringLiteral("quiz-start"));
        start_->setMinHeight(44);
        start_->setBorderRadius(10);
        start_->setExpand(narrow_);
        auto *holder = new QWidget;
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(start_);
        // In the wide form the stretch takes the spare width and keeps the button at its own size
        // on the left; in the narrow form the button expands across the row.
        if (!narrow_) {
            row->addStretch(1);
        }
        column->addWidget(entering(holder, 100));
        refreshStart();
    }
    column->addStretch(1);
    scroll_->setContent(column_);
}

// Sets the button from starting_ and the history, and can be called at any time: the flag may
// change before the first history or when no attempts are left, and then there is no button. The
// busy branch returns early, so the lines after it have to undo everything it set.
void QuizIntroScreen::refreshStart()
{
    if (!start_) {
        return;
    }
    const bool inProgress = isInProgress();
    if (starting_) {
        start_->setLabel(inProgress ? QStringLiteral("Resuming…") : QStringLiteral("Starting…"));
        // The kit's ring before the label.
        start_->setBusy(true);
        start_->setActionEnabled(false);
        return;
    }
    start_->setBusy(false);
    start_->setLabel(inProgress ? QStringLiteral("Resume attempt") : QStringLiteral("Start quiz"));
    start_->setIcon(QIcon(inProgress ? QStringLiteral(":/quizzes/play.svg") : QStringLiteral(":/quizzes/play_circle.svg")));
    start_->setActionEnabled(true);
}

// The in-flight flag is set before the first suspension, so a second tap finds it and returns. It
// stays set for as long as openAttempt is suspended, that is, until the attempt page has closed,
// not just until the attempt has begun.
QCoro::Task<> QuizIntroScreen::startOrResume()
{
    // The pane can be destroyed while the attempt page is open. What is needed after the await is
    // held in locals of the coroutine, and self tells whether the pane still exists.
    QPointer<QuizIntroScreen> self(this);
    state::Container &container = container_;
    const CourseLessonKey key{params_.courseId, params_.lessonId};
    if (container.read(quizStartInFlightProvider(key))) {
        co_return;
    }
    state::setState(container, quizStartInFlightProvider(key), true);
    // Every start or resume sends a new start request.
    container.invalidate(quizAttemptControllerProvider(AttemptKey{params_.courseId, params_.lessonId, std::nullopt}));
    std::exception_ptr failure;
    try {
        co_await openAttempt(std::nullopt);
    } catch (...) {
        // The exception is stored so that the flag is cleared first and only then passed on to the
        // caller. Rethrowing at once would leave the button busy after a failed start.
        failure = std::current_exception();
    }
    if (self) {
        try {
            state::setState(container, quizStartInFlightProvider(key), false);
        } catch (...) {
            // Clearing a flag the pane no longer holds does not matter.
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> QuizIntroScreen::review(QString attemptId)
{
    co_await openAttempt(attemptId);
}

// Shared by starting (no id) and reviewing (an id). It suspends until the pushed page closes, so
// the callback and the key are copied beforehand and no member is read afterwards.
QCoro::Task<> QuizIntroScreen::openAttempt(std::optional<QString> reviewAttemptId)
{
    QPointer<QuizIntroScreen> self(this);
    state::Container &container = container_;
    const CourseLessonKey key{params_.courseId, params_.lessonId};
    const auto onFinished = params_.onAttemptFinished;
    // Decided once, at the moment of opening: a window 840 wide gets the full-screen dialog form,
    // one of 839 does not. Resizing later does not change the choice.
    const bool wide = window() && window()->width() >= 840;
    auto *screen = new QuizAttemptScreen(container, params_.courseId, params_.lessonId, reviewAttemptId);
    const QuizPageRoute::Options options{.fullscreenDialog = wide};
    const std::optional<QVariant> result = co_await QuizPageRoute::push(this, screen, options);
    // The pane shows the new attempt count and tiles.
    container.invalidate(quizAttemptHistoryProvider(key));
    // The history has been invalidated by now in all of these cases, even if the pane is gone. The
    // lesson player is told only about an attempt started from here whose page closed with a
    // result; reviews and pages closed without one stay silent.
    if (!self || reviewAttemptId || !result || !onFinished) {
        co_return;
    }
    // The page returns its status as an integer in the variant. An attempt still in progress is
    // not reported as an end.
    const auto status = static_cast<QuizAttemptStatus>(result->toInt());
    if (status == QuizAttemptStatus::submitted || status == QuizAttemptStatus::graded) {
        onFinished(status);
    }
}

void QuizIntroScreen::openAdminPage(AdminPage page)
{
    // The grading screens of the quiz lesson, each pushed as a page with the lesson and the quiz's
    // title; nothing is refreshed when they close.
    const std::shared_ptr<grading::GradingPages> pages = container_.read(grading::gradingPagesProvider);
    if (page == AdminPage::gradeAttempts) {
        pages->openQuizAttempts(this, params_.lessonId, params_.title);
    } else {
        pages->openQuizQuestions(this, params_.lessonId, params_.title);
    }
}

// Rebuilds only when the width crosses 600, in either direction. Going from 700 to 650 keeps the
// column and lets the layouts adjust; going from 610 to 590 rebuilds it with one column of facts
// and a full-width button.
void QuizIntroScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const double width = scroll_->viewport()->width() - scroll_->currentPadding().left() - scroll_->currentPadding().right();
    if (hasHistory_ && (width < 600) != narrow_) {
        rebuild();
    }
}

AppButton *QuizIntroScreen::startButton() const
{
    return start_;
}

AppButton *QuizIntroScreen::gradeAttemptsButton() const
{
    return grade_;
}

AppButton *QuizIntroScreen::editQuestionsButton() const
{
    return edit_;
}

QLabel *QuizIntroScreen::outOfAttemptsLabel() const
{
    return outOfAttempts_;
}

} // namespace vardek::quizzes
