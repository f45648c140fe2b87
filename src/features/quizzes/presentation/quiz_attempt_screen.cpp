/*
 * Runs the screen on which a quiz is answered, handed in and its result read. Values from the
 * attempt controller arrive in onValue, are copied to state_ and drive render, which picks one
 * mode and updates that mode's widgets. Answers typed by the user go the other way: they collect
 * in pending_, are staged in the draft store, and reach the service by autosave, by a move between
 * pages, by a check, by submission or at the end of the time limit. The coroutines can outlive the
 * screen, so after a wait they go on through a QPointer and stop when it is null.
 */
#include "features/quizzes/presentation/quiz_attempt_screen.h"

#include "core/async/clock_provider.h"
#include "core/async/debouncer.h"
#include "core/async/shared_future.h"
#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/state/bind.h"
#include "core/theme/app_theme.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/panels/panel_illustration.h"
#include "core/widgets/feedback/progress_bar.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_skeletons.h"
#include "features/auth/application/auth_controller.h"
#include "features/quizzes/application/quiz_providers.h"
#include "features/quizzes/domain/quiz_display_rules.h"
#include "core/widgets/documents/content_email_watermark.h"
#include "features/course_content/presentation/widgets/lesson_player_chrome.h"
#include "features/quizzes/presentation/quiz_player_bar.h"
#include "features/quizzes/presentation/quiz_navigation.h"
#include "features/quizzes/presentation/quiz_question_page.h"
#include "features/quizzes/presentation/quiz_result_view.h"
#include "features/quizzes/presentation/quiz_text_views.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace vardek::quizzes {

namespace {

// SourceIn keeps the alpha of the rendered icon and takes the colour from the fill, so the shape
// and its soft edges stay while its own colours are lost. It suits single-colour icons.
QPixmap tinted(const QString &icon, int size, const QColor &color)
{
    QImage image = QIcon(icon).pixmap(size, size).toImage();
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    return QPixmap::fromImage(image);
}

// The identity of a question's page: the question and its outcome, so that a check result or
// another question makes a new page. An answer without a verdict reads like no answer, so that
// saving an answer keeps the page (its scroll position and focus).
QString pageKeyOf(const AttemptQuestion &question)
{
    // A question "q7" without a verdict gives "q7|-|-"; once judged correct with 2 points it gives
    // "q7|1|2". The keys differ, so buildQuestionSwitcher makes a new page that shows the outcome.
    const std::optional<bool> correct = question.yourAnswer ? question.yourAnswer->isCorrect : std::nullopt;
    const std::optional<int> points = question.yourAnswer ? question.yourAnswer->pointsAwarded : std::nullopt;
    return QStringLiteral("%1|%2|%3")
        .arg(question.quizQuestionId, correct ? QString::number(int(*correct)) : QStringLiteral("-"),
             points ? QString::number(*points) : QStringLiteral("-"));
}

// The incoming single question slides in from 3 % of its width while it fades in, 240 ms.
void animateIn(QWidget *page)
{
    // Returning before the effect is installed leaves the page fully opaque and in place. The
    // opacity of 0 set below is lifted only by the animation.
    if (shouldReduceMotion()) {
        return;
    }
    auto *effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0);
    page->setGraphicsEffect(effect);
    auto *animation = new QVariantAnimation(page);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(240);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // The slide is made with the left content margin, because the page's position belongs to its
    // layout. On a page 800 px wide the margin runs from 24 px down to 0. Both the animation and
    // the effect belong to the page, and the page is also the context of the connection, so
    // deleting the page in mid-flight ends everything together.
    QObject::connect(animation, &QVariantAnimation::valueChanged, page, [page, effect](const QVariant &value) {
        const double t = value.toDouble();
        effect->setOpacity(t);
        page->setContentsMargins(static_cast<int>((1.0 - t) * 0.03 * page->width()), 0, 0, 0);
    });
    // Removing the effect also deletes it, so this must come after the last valueChanged, which
    // still uses the effect. It also spares the page from being drawn through an offscreen buffer
    // once it stands still.
    QObject::connect(animation, &QVariantAnimation::finished, page, [page] {
        page->setGraphicsEffect(nullptr);
        page->setContentsMargins(0, 0, 0, 0);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

// The key of course, lesson and optional review attempt selects the controller instance, and each
// later access to the provider must use this same key_. The bar, the body and the watermark are
// made before the provider is listened to, since onValue renders into them.
QuizAttemptScreen::QuizAttemptScreen(state::Container &container, QString courseId, QString lessonId,
                                     std::optional<QString> reviewAttemptId, QWidget *parent)
    : QWidget(parent), container_(container),
      key_(std::move(courseId), std::move(lessonId), std::move(reviewAttemptId)),
      drafts_(container.read(quizDraftStoreProvider))
{
    setObjectName(QStringLiteral("quiz-attempt-screen"));
    autosave_ = std::make_unique<Debouncer>(*container_.read(clockProvider), autosaveDelay, maxAutosaveWait, [this] {
        autosave();
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bar_ = makeQuizPlayerBar(this);
    column->addWidget(bar_);
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("quiz-attempt-body"));
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    bodyLayout_->setSpacing(0);
    column->addWidget(body_, 1);
    // The watermark is a child of the body but in no layout. placeWatermark gives it its geometry,
    // and the event filter installed below reports when the body changes size.
    watermark_ = new ContentEmailWatermark(body_);
    body_->installEventFilter(this);

    // The signed-in user's e-mail is stamped over the attempt.
    state::bind(this, container_, auth::authControllerProvider, [this](const auto &session) {
        const auth::AuthState *value = session.valueOrNull();
        watermark_->setEmail(value && value->user ? value->user->email.trimmed() : QString());
        placeWatermark();
    });
    state::listenWhileAlive(
        this, container_, quizAttemptControllerProvider(key_),
        [this](const state::AsyncValue<QuizAttemptViewState> *previous, const state::AsyncValue<QuizAttemptViewState> &next) {
            onValue(previous, next);
        },
        true);
    // The drafts are written when the program is paused; back in the program, a result that
    // awaits grading is read again.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) {
            drafts_->flush();
        } else if (state_ && state_->attempt.status == QuizAttemptStatus::submitted) {
            refreshResult();
        }
    });
}

QuizAttemptScreen::~QuizAttemptScreen()
{
    // Leaving the view tree writes what is waiting.
    drafts_->flush();
}

// Turns a failure to obtain the notifier into null. The callers run after waits or from button
// callbacks, where the provider may be unusable, and so they test for null instead of handling an
// exception.
QuizAttemptController *QuizAttemptScreen::controller() const
{
    try {
        return &state::notifierOf(container_, quizAttemptControllerProvider(key_));
    } catch (...) {
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Values

void QuizAttemptScreen::onValue(const state::AsyncValue<QuizAttemptViewState> *previous,
                                const state::AsyncValue<QuizAttemptViewState> &next)
{
    // Loading counts only while there is no value to show. A reload that still carries the
    // previous value therefore keeps the current page on screen instead of swapping it for the
    // skeleton.
    loading_ = next.isLoading() && !next.hasValue();
    loadError_ = next.hasValue() ? nullptr : next.error();
    // A fresh load drops the old state first; the branch below puts a value back if this load
    // carries one. A reload skips the reset, so the last state survives until its outcome is
    // known.
    if (next.isLoading() && !next.isReloading()) {
        state_.reset();
    }
    if (const QuizAttemptViewState *value = next.valueOrNull(); value && !next.isError()) {
        state_ = *value;
    } else if (next.isError()) {
        // An error wins over a value that comes with it: with state_ empty and loading_ false,
        // render ends in the error mode.
        state_.reset();
        loading_ = false;
    }

    // From here on the steps depend on state_ being up to date, because restoreDrafts and
    // flushDraftsThenReload read it. render comes last so that it sees whatever these steps
    // changed.
    if (const QuizAttemptViewState *value = state(); value && value->isInProgress()) {
        // Restore the drafts of an attempt seen for the first time.
        if (value->attempt.id != attemptId_) {
            // attemptId_ has to be set before restoreDrafts starts, since that coroutine compares
            // it with its own argument to notice a change of attempt. restoredAttemptId_ keeps
            // later values of the same attempt from reading the store again.
            attemptId_ = value->attempt.id;
            if (attemptId_ != restoredAttemptId_) {
                restoredAttemptId_ = attemptId_;
                // The shared future is kept so that flushDraftsThenReload can wait for this same
                // read, if it is still running, before it collects the answers to send.
                restoring_ = std::make_shared<SharedFuture<void>>(share(restoreDrafts(attemptId_)));
            }
        }
        // Time again (a deadline moved, a clock corrected): the next end of the time limit sends
        // and reads again.
        if (!value->isTimeUp()) {
            expiryFlush_ = false;
        }
        // The end of the time limit: send what is unsaved, then reload.
        const QuizAttemptViewState *before = previous ? previous->valueOrNull() : nullptr;
        // Two guards make the end of the time limit fire once: the previous value must not have
        // been at its end yet, and expiryFlush_ must not be set by a flush already begun. Without
        // a previous value wasTimeUp is false, so a screen opened on an attempt with 0 seconds
        // left sends and reloads straight away.
        const bool wasTimeUp = before && before->isTimeUp();
        if (!wasTimeUp && value->remainingSeconds == 0 && !value->expiryReloadFailed && !expiryFlush_) {
            flushDraftsThenReload();
        }
    } else if (value && !value->attempt.id.isEmpty()) {
        forgetEndedAttempt(value->attempt.id);
    }
    render();
}

// An attempt that has ended (handed in, closed at its deadline, or finished elsewhere) keeps no
// drafts: what the service did not take can no longer be sent.
void QuizAttemptScreen::forgetEndedAttempt(const QString &attemptId)
{
    // Further values of the same ended attempt stop here, and so does the call from
    // confirmAndSubmit when onValue has already dealt with the end.
    if (attemptId == forgottenAttemptId_) {
        return;
    }
    forgottenAttemptId_ = attemptId;
    // Cancelled before the answers are dropped, so that no waiting autosave runs for an attempt
    // that has ended. pending_ is cleared only if it belongs to this attempt.
    autosave_->cancel();
    if (attemptId == attemptId_) {
        pending_.clear();
    }
    drafts_->forget(attemptId);
}

// The id is taken by value on purpose. A reference to attemptId_ would equal that member after the
// wait whatever had happened, and the check for a changed attempt below could not work.
QCoro::Task<> QuizAttemptScreen::restoreDrafts(QString attemptId)
{
    // The screen may be deleted during the wait, and then self is null. It is tested before the
    // first member is touched, and the store is reached through a local copy for the same reason.
    QPointer<QuizAttemptScreen> self(this);
    const auto drafts = drafts_;
    const QuizAnswerMap stored = co_await drafts->read(attemptId);
    // Nothing is adopted if another attempt was loaded while the store was being read, if the
    // store held nothing, or if state_ was reset in the meantime, because the drafts are matched
    // against the questions in state_.
    if (!self || attemptId_ != attemptId || stored.isEmpty() || !state_) {
        co_return;
    }
    // pending_ goes in as well, because the user may have answered while the store was being read.
    // The result replaces pending_ as a whole, so it has to carry those answers too.
    const DraftAdoption adoption = adoptRestoredDrafts(pending_, stored, state_->attempt);
    pending_ = adoption.pending;
    if (!adoption.dropped.isEmpty()) {
        // A draft the service already holds (or of a question the attempt lacks) leaves the file.
        stageDrafts();
    }
    render();
    if (!adoption.adopted.isEmpty()) {
        // Answers given before the page closed that never reached the service.
        autosave_->trigger();
    }
    Q_EMIT draftsRestored();
}

// Hands over the whole of pending_, not the single change, so it is called after pending_ has been
// edited. Before an attempt is known there is no id to file the answers under, and the call does
// nothing.
void QuizAttemptScreen::stageDrafts()
{
    if (!attemptId_.isEmpty()) {
        drafts_->stage(attemptId_, pending_);
    }
}

// Lists the ids in page order. Drafts on other pages are left out, so a navigation tile shows as
// unsaved only for questions of the current page.
QStringList QuizAttemptScreen::unsavedOnPage() const
{
    QStringList unsaved;
    if (!state_ || !state_->hasQuestions()) {
        return unsaved;
    }
    for (const AttemptQuestion &question : state_->questionsOnPage()) {
        if (pending_.contains(question.questionId)) {
            unsaved.append(question.questionId);
        }
    }
    return unsaved;
}

bool QuizAttemptScreen::pageHasDraft() const
{
    return !unsavedOnPage().isEmpty();
}

// An answer replaces the earlier draft of the same question, and no answer removes the draft. The
// screen is rendered first so that the page gets the new draft back, then the store is updated,
// and the autosave is started only if something is left to send.
void QuizAttemptScreen::answerChanged(const QString &questionId, const std::optional<QuizAnswerInput> &answer)
{
    if (answer) {
        pending_.insert(questionId, *answer);
    } else {
        pending_.remove(questionId);
    }
    render();
    stageDrafts();
    if (!pending_.isEmpty()) {
        autosave_->trigger();
    }
}

// The unsaved answers, of every page, in the order given, one after another and without locking
// the page; a failure leaves the answer unsaved until the next change, move or submission.
QCoro::Task<> QuizAttemptScreen::autosave()
{
    QPointer<QuizAttemptScreen> self(this);
    // autosaving_ keeps a second run from sending the same answers in parallel, and leaving_
    // leaves the work to handleBack, which saves by itself.
    if (autosaving_ || leaving_ || !state_ || !state_->isInProgress() || state_->isTimeUp()) {
        // Under way, or the end of the time limit sends them.
        co_return;
    }
    if (state_->isLocked()) {
        // A save, check or submission runs: try again after it.
        if (!pending_.isEmpty()) {
            // Triggering again puts the attempt off by another debounce delay instead of dropping
            // it; this repeats until the lock is gone or there is nothing left to save.
            autosave_->trigger();
        }
        co_return;
    }
    autosaving_ = true;
    // Works on a copy, because the user can go on typing during the waits and change pending_
    // under the loop. The copy also serves at the end to tell whether anything differs from what
    // this run set out to send.
    const QList<QuizAnswerMap::Entry> toSave = pending_.entries();
    bool changed = false;
    for (qsizetype i = 0; i < toSave.size(); ++i) {
        const QString questionId = toSave.at(i).first;
        const QuizAnswerInput answer = toSave.at(i).second;
        QuizAttemptController *controller = self->controller();
        // Checked anew for each answer, since a wait lies between them: a submission or a check
        // may have locked the attempt, or the state may have been reset.
        if (!controller || !self->state_ || self->state_->isLocked()) {
            break;
        }
        bool saved = false;
        try {
            saved = co_await controller->saveAnswerQuietly(answer, questionId);
        } catch (...) {
            saved = false;
        }
        if (!self) {
            co_return;
        }
        // The first failure ends the run, whether it came as false or as an exception. The
        // remaining answers stay in pending_ and no message is shown.
        if (!saved) {
            break;
        }
        // An answer changed while it was being sent stays unsaved (its newer form is sent next).
        if (const QuizAnswerInput *now = self->pending_.find(questionId); now && *now == answer) {
            self->pending_.remove(questionId);
            changed = true;
        }
    }
    // Reached by each way out of the loop while the screen lives. Leaving it set would block later
    // autosaves.
    self->autosaving_ = false;
    if (changed) {
        self->stageDrafts();
        self->render();
    }
    // Answers given while these were sent.
    if (!self->pending_.isEmpty() && self->pending_.entries() != toSave) {
        self->autosave_->trigger();
    }
}

// ---------------------------------------------------------------------------------------------
// Rendering

void QuizAttemptScreen::render()
{
    // The order of the tests matters: loading is looked at before the missing state, since during
    // a first load there is no state either, and the later branches read state_ without testing it
    // again. The title bar is independent of the mode and is refreshed each time.
    renderTitleBar();
    if (loading_) {
        setMode(Mode::loading);
        return;
    }
    if (!state_) {
        setMode(Mode::error);
        // setMode returns early when the error view is already up, so a second, different error
        // has to be written into the existing view here.
        if (error_) {
            error_->setMessage(ErrorPresenter::messageFor(loadError_));
        }
        return;
    }
    if (!state_->isInProgress()) {
        setMode(Mode::result);
        return;
    }
    if (!state_->hasQuestions()) {
        setMode(Mode::empty);
        return;
    }
    setMode(Mode::questions);
    renderQuestions();
}

void QuizAttemptScreen::renderTitleBar()
{
    const QuizAttemptViewState *value = state();
    bar_->setTitle(value ? value->attempt.title : QStringLiteral("Quiz"));
    if (value && value->isInProgress() && value->hasQuestions()) {
        // The index counts from 0, so index 2 of 10 questions reads "3 / 10".
        bar_->setLabel(QStringLiteral("%1 / %2").arg(value->currentQuestionIndex + 1).arg(value->questionCount()));
    } else {
        bar_->setLabel(QString());
    }
    // No time limit leaves remainingSeconds without a value and shows no countdown. At 0 the
    // countdown goes too, and the expiry banner in the body takes over.
    const bool showsCountdown = value && value->isInProgress() && value->remainingSeconds
                                && *value->remainingSeconds != 0 && !value->expiryReloadFailed;
    if (showsCountdown) {
        // The banner is made once and then updated in place. Setting the bar's actions for each
        // new value would replace the widget over and over.
        if (!countdown_) {
            countdown_ = new QuizCountdownBanner(*value->remainingSeconds);
            bar_->setActions(QList<QWidget *>{countdown_});
        } else {
            countdown_->setRemainingSeconds(*value->remainingSeconds);
        }
    } else if (countdown_) {
        // The pointer is cleared together with the bar's actions, so that a later countdown is
        // made anew instead of reaching for a widget the bar has given up.
        bar_->setActions({});
        countdown_ = nullptr;
    }
}

void QuizAttemptScreen::setMode(Mode mode)
{
    // Staying in the same mode keeps the widgets, and their own render code brings them up to
    // date. The result mode is the exception: its view is built from one attempt and has no such
    // step, so it is compared below and rebuilt when the data differ.
    if (mode == mode_ && mode != Mode::result) {
        return;
    }
    // An equal attempt and an equal list of unsaved answers keep the view, so the entrance
    // animation does not play again on a render that changes nothing.
    if (mode == Mode::result && mode_ == Mode::result && result_ && resultAttempt_ == state_->attempt
        && resultUnsaved_ == state_->unsavedAtTimeUp) {
        return;
    }
    // Deleted later and not at once, because the change of mode can start from a button inside
    // this widget, whose handler is still on the stack. Hiding it keeps the old content from
    // showing beside the new until then.
    if (modeWidget_) {
        modeWidget_->hide();
        modeWidget_->deleteLater();
        modeWidget_ = nullptr;
    }
    // These point into the widget tree just given up and would dangle once it is deleted. The code
    // that follows also reads null as "not built yet".
    error_ = nullptr;
    empty_ = nullptr;
    result_ = nullptr;
    expiryBanner_ = nullptr;
    expiryText_ = nullptr;
    expiryRetry_ = nullptr;
    narrowTop_ = nullptr;
    strip_ = nullptr;
    panel_ = nullptr;
    rail_ = nullptr;
    list_ = nullptr;
    pages_.clear();
    pageKeys_.clear();
    // No page starts at -1 and no built signature is empty, so the next renderNavigation and
    // buildQuestionSwitcher cannot take the old widgets for current and will build new ones.
    listPageStart_ = -1;
    navSignature_.clear();
    navBarSignature_.clear();
    mode_ = mode;

    switch (mode) {
    case Mode::none:
        break;
    case Mode::loading:
        modeWidget_ = new SkeletonList(6, 76, body_);
        break;
    case Mode::error:
        error_ = new ErrorView(ErrorPresenter::messageFor(loadError_), [this] {
            // Trying again throws the provider's value away. The new load then comes in through
            // onValue, which leads back to the loading mode or on to the questions.
            container_.invalidate(quizAttemptControllerProvider(key_));
        }, body_);
        modeWidget_ = error_;
        break;
    case Mode::empty:
        empty_ = buildEmptyQuestions();
        modeWidget_ = empty_;
        break;
    case Mode::result: {
        const QuizAttemptStatus status = state_->attempt.status;
        // Kept for the comparison at the top of this method. The status is copied for the close
        // callback as well, because state_ can change or be reset while the view is on screen.
        resultAttempt_ = state_->attempt;
        resultUnsaved_ = state_->unsavedAtTimeUp;
        result_ = new QuizResultView(state_->attempt, [this, status] { close(status); });
        result_->setUnsavedAtTimeUp(questionNumbersOf(state_->attempt, state_->unsavedAtTimeUp));
        QPointer<QuizAttemptScreen> self(this);
        result_->setOnRefresh([self] {
            if (self) {
                self->refreshResult();
            }
        });
        auto *entrance = new FadeSlideIn(result_, body_);
        entrance->setDuration(220);
        entrance->setOffset(8);
        // The mode's widget is the wrapper that plays the entrance, not the result view itself;
        // the layout and the later removal deal with the wrapper.
        modeWidget_ = entrance;
        break;
    }
    case Mode::questions:
        buildQuestionsMode();
        break;
    }
    if (modeWidget_) {
        bodyLayout_->addWidget(modeWidget_);
        modeWidget_->show();
    }
    // Widgets added to the body later are stacked above earlier ones, so without this the new mode
    // would cover the watermark.
    watermark_->raise();
}

// An attempt without questions: the illustration, the two lines and "Go back".
QWidget *QuizAttemptScreen::buildEmptyQuestions()
{
    auto *empty = new QWidget(body_);
    empty->setObjectName(QStringLiteral("quiz-empty"));
    // Centred in the page; the lines take its width, their text centred and wrapped.
    auto *column = new QVBoxLayout(empty);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(new SvgIllustration(QStringLiteral("assets/illustrations/empty_quiz.svg"), 120, 96, empty), 0,
                      Qt::AlignHCenter);
    auto *title = centredWrappedLabel(QStringLiteral("This quiz has no questions yet"),
                                      AppTheme::textStyle(AppTextRole::titleLarge), empty);
    column->addWidget(title);
    auto *text = centredWrappedLabel(QStringLiteral("Ask your instructor to add questions, then try again."),
                                     AppTheme::textStyle(AppTextRole::bodyMedium)
                                         .withColor(AppTheme::colorScheme().onSurfaceVariant),
                                     empty);
    column->addWidget(text);
    // Closes without a status, so the route gets an empty result instead of an attempt status.
    auto *back = new AppButton(QStringLiteral("Go back"), AppButtonVariant::primary, [this] { close(std::nullopt); },
                               empty);
    back->setObjectName(QStringLiteral("quiz-empty-go-back"));
    column->addWidget(back, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return empty;
}

// Builds the frame for both widths at once: the progress header and strip slot for a narrow body,
// and the column at the right for a wide one. It leaves the contents empty; renderQuestions, which
// render calls right after setMode, shows the right parts and fills them.
void QuizAttemptScreen::buildQuestionsMode()
{
    auto *root = new QWidget(body_);
    root->setObjectName(QStringLiteral("quiz-questions"));
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    expiryBanner_ = buildExpiryBanner();
    expiryBanner_->setParent(root);
    column->addWidget(expiryBanner_);

    narrowTop_ = new QWidget(root);
    auto *narrow = new QVBoxLayout(narrowTop_);
    narrow->setContentsMargins(16, 10, 16, 6);
    narrow->setSpacing(8);
    narrow->addWidget(buildProgressHeader(narrowTop_));
    // An empty slot under the progress header, so that renderNavigation can swap the strip without
    // touching the rest of the narrow layout.
    stripSlot_ = new QVBoxLayout;
    stripSlot_->setContentsMargins(0, 4, 0, 0);
    narrow->addLayout(stripSlot_);
    column->addWidget(narrowTop_);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    questionArea_ = new QWidget(root);
    questionAreaLayout_ = new QVBoxLayout(questionArea_);
    questionAreaLayout_->setContentsMargins(0, 0, 0, 0);
    row->addWidget(questionArea_, 1);
    // The side panel and the rail that stands for it change size over 220 ms, anchored top right.
    navColumn_ = new AnimatedSizeBox(220, Qt::AlignTop | Qt::AlignRight, root);
    navColumn_->setObjectName(QStringLiteral("quiz-nav-column"));
    row->addWidget(navColumn_);
    column->addLayout(row, 1);
    modeWidget_ = root;
}

// The narrow body's progress header: "Question n of m" (or the page's range) and the answered
// count in one row over a 2 px bar; renderQuestions fills it.
QWidget *QuizAttemptScreen::buildProgressHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *headerRow = new QHBoxLayout;
    progressText_ = styledLabel(QString(), AppTheme::textStyle(AppTextRole::labelLarge), header);
    progressCount_ = styledLabel(QString(), AppTheme::textStyle(AppTextRole::labelMedium)
                                                .withColor(AppTheme::colorScheme().onSurfaceVariant),
                                 header);
    // With the Ignored policy the count asks for no width of its own and takes what the question
    // text leaves over. A long count therefore cannot force the row, and with it the body, to grow
    // wider.
    progressCount_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    progressCount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    headerRow->addWidget(progressText_);
    headerRow->addWidget(progressCount_, 1);
    column->addLayout(headerRow);
    progressBar_ = new AppProgressBar(0, 2, header);
    column->addWidget(progressBar_);
    return header;
}

QWidget *QuizAttemptScreen::buildExpiryBanner()
{
    auto *banner = new QWidget;
    banner->setObjectName(QStringLiteral("quiz-expiry-banner"));
    // Has Qt paint the style sheet's background on this widget. The rule names the object, so the
    // background is not passed on to the label and the button inside.
    banner->setAttribute(Qt::WA_StyledBackground);
    banner->setStyleSheet(QStringLiteral("#quiz-expiry-banner { background: %1; }")
                              .arg(AppTheme::colorScheme().errorContainer.name()));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    auto *icon = new QLabel(banner);
    icon->setPixmap(tinted(QStringLiteral(":/quizzes/timer_off.svg"), 20, AppTheme::colorScheme().onErrorContainer));
    row->addWidget(icon);
    expiryText_ = styledLabel(QString(), AppTheme::textStyle(AppTextRole::bodyMedium)
                                             .withWeight(700)
                                             .withColor(AppTheme::colorScheme().onErrorContainer),
                              banner);
    expiryText_->setWordWrap(true);
    row->addWidget(expiryText_, 1);
    expiryRetry_ = new AppButton(QStringLiteral("Retry"), AppButtonVariant::secondary,
                                 [this] {
                                     // The retry starts the flush directly instead of waiting for
                                     // a new value, because the time is already up and onValue
                                     // would not see the moment of expiry again.
                                     expiryFlush_ = false;
                                     flushDraftsThenReload();
                                 },
                                 banner);
    expiryRetry_->setObjectName(QStringLiteral("quiz-expiry-retry"));
    row->addWidget(expiryRetry_);
    banner->hide();
    return banner;
}

// Reads state_ and the banner without testing them, so it may run only in the questions mode. The
// retry button appears once the reload has failed; before that the banner just reports that the
// attempt is being finished.
void QuizAttemptScreen::updateExpiryBanner()
{
    const bool timeUp = state_->isTimeUp();
    expiryBanner_->setVisible(timeUp);
    if (!timeUp) {
        return;
    }
    if (state_->expiryReloadFailed) {
        expiryText_->setText(QStringLiteral("Time is up. We couldn't refresh this attempt."));
        expiryRetry_->show();
    } else {
        expiryText_->setText(QStringLiteral("Time is up. Finishing your attempt…"));
        expiryRetry_->hide();
    }
}

void QuizAttemptScreen::renderQuestions()
{
    const QuizAttemptViewState &s = *state_;
    // A body 839 px wide is narrow and one 840 px wide is wide. eventFilter repeats this threshold
    // to notice a crossing, so both places have to change together.
    wide_ = body_->width() >= 840;
    updateExpiryBanner();

    // The progress header (narrow body only).
    narrowTop_->setVisible(!wide_);
    const QList<AttemptQuestion> page = s.questionsOnPage();
    progressText_->setText(progressHeaderText(s.currentQuestionIndex, s.pageStart(), s.pageEnd(), s.questionCount(),
                                              page.size() < 2));
    // The drafts are passed along with the attempt, so the count can take in answers that are not
    // saved yet.
    const int answered = progressAnsweredCount(s.attempt, page, pending_);
    progressCount_->setText(QStringLiteral("%1 answered").arg(answered));
    // 3 answered out of 12 gives 0.25. render has sent an attempt without questions to the empty
    // mode before this, which keeps the divisor from being 0.
    progressBar_->setValue(double(answered) / s.questionCount());

    renderNavigation();
    buildQuestionSwitcher();
}

void QuizAttemptScreen::renderNavigation()
{
    const QuizAttemptViewState &s = *state_;
    const bool enabled = !s.isLocked();
    const QStringList unsaved = unsavedOnPage();
    QStringList tiles;
    // Puts into one short string whatever changes the look of a tile: current, answered,
    // correctness and flag, one after another for each question. Something new that a tile shows
    // has to be added here, or the navigation will not be rebuilt when it changes.
    for (int i = 0; i < s.questionCount(); ++i) {
        const AttemptQuestion &question = s.attempt.questions.at(i);
        const NavTileState tile = navTileState(question, i, s.currentQuestionIndex, unsaved.contains(question.questionId));
        tiles << QStringLiteral("%1%2%3%4").arg(tile.current).arg(tile.answered).arg(int(tile.correctness)).arg(tile.flagged);
    }
    // The panel is 300 px wide from a body width of 1366 px and 268 px below that. The width is
    // part of the signature, so crossing that line rebuilds the panel.
    const int panelWidth = body_->width() >= 1366 ? 300 : 268;
    const QString signature = QStringLiteral("%1|%2|%3|%4|%5|%6")
                                  .arg(tiles.join(','))
                                  .arg(enabled)
                                  .arg(wide_)
                                  .arg(panelExpanded_)
                                  .arg(panelWidth)
                                  .arg(s.currentQuestionIndex);
    // Most of a render's causes, such as a new remaining time or a further character in an answer
    // already marked unsaved, leave the signature alone. Stopping here keeps the strip or panel
    // with its scroll position.
    if (signature == navSignature_) {
        return;
    }
    navSignature_ = signature;

    // The strip can be the origin of the tap that led here, so it is deleted later. It is hidden
    // first so that two strips do not show at once.
    if (strip_) {
        strip_->hide();
        strip_->deleteLater();
        strip_ = nullptr;
    }
    // The panel and the rail go with their holder when the column takes its next child.
    panel_ = nullptr;
    rail_ = nullptr;
    QPointer<QuizAttemptScreen> self(this);
    const auto select = [self](int index) {
        if (self) {
            self->jumpToQuestion(index);
        }
    };
    const auto finish = [self] {
        if (self) {
            self->saveDraftsAndConfirm();
        }
    };
    if (!wide_) {
        // The panel or rail of a former wide layout is taken out, and the empty column is hidden
        // so that it takes no width from the question.
        navColumn_->setChild(nullptr);
        navColumn_->hide();
        // The sheet opens from copies taken now, since state_ may be reset before the tap. They do
        // not go stale in what the tiles show: a change there alters the signature, and a new
        // strip with new copies is made.
        const QList<AttemptQuestion> questions = s.attempt.questions;
        const int current = s.currentQuestionIndex;
        strip_ = new QuizNavigationStrip(
            questions, current, select,
            [self, questions, current, enabled, unsaved, select, finish] {
                if (self) {
                    showQuizNavigationSheet(self, unsaved, current, enabled, finish, select, questions);
                }
            },
            enabled, unsaved, narrowTop_);
        stripSlot_->addWidget(strip_);
        return;
    }
    navColumn_->show();
    // The holder carries the outer margins, 12 px above and 16 px to the right and below, so that
    // they move with the panel or rail while the column animates its size.
    auto *holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 12, 16, 16);
    if (panelExpanded_) {
        QuizNavigationPanel::Inputs inputs;
        inputs.questions = s.attempt.questions;
        inputs.currentIndex = s.currentQuestionIndex;
        inputs.onSelect = select;
        inputs.onFinish = finish;
        inputs.enabled = enabled;
        inputs.unsaved = unsaved;
        inputs.form = QuizNavigationPanel::Form::sidePanel;
        inputs.onHide = [self] {
            if (self) {
                // The flag is part of the signature, so the render that follows does not stop
                // early but puts the rail in the panel's place. The rail's callback works the same
                // way in reverse.
                self->panelExpanded_ = false;
                self->render();
            }
        };
        panel_ = new QuizNavigationPanel(inputs, holder);
        // The holder is wider than the panel by its right margin of 16 px: 268 becomes 284. The
        // rail gets 72 px in the same way.
        holder->setFixedWidth(panelWidth + 16);
        holderLayout->addWidget(panel_);
    } else {
        rail_ = new QuizNavigationCollapsedRail(s.currentQuestionIndex, s.questionCount(), flaggedCount(s.attempt.questions),
                                                [self] {
                                                    if (self) {
                                                        self->panelExpanded_ = true;
                                                        self->render();
                                                    }
                                                },
                                                holder);
        holder->setFixedWidth(56 + 16);
        holderLayout->addWidget(rail_);
    }
    navColumn_->setChild(holder);
}

// Makes a new bar without a parent; the caller hands it to the question page that shows it.
// previous_ and primary_ are set to the buttons of the newest bar. Whatever this method reads from
// the state or the window must also be in the signature in buildQuestionSwitcher, or the bar will
// keep an old look.
QWidget *QuizAttemptScreen::buildNavBar()
{
    const QuizAttemptViewState &s = *state_;
    const bool enabled = !s.isLocked();
    const bool compact = window() && window()->width() < 600;
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("quiz-nav-bar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QPointer<QuizAttemptScreen> self(this);
    // The first page has no way back and gets no button, so the pointer to the former bar's button
    // must not stay.
    previous_ = nullptr;
    if (!s.isFirstPage()) {
        // While the attempt is locked both buttons get an empty callback, so a second click cannot
        // start another save or submission.
        previous_ = new AppButton(QStringLiteral("Previous"), AppButtonVariant::secondary,
                                  enabled ? std::function<void()>([self] {
                                      if (self) {
                                          self->goToPrevious();
                                      }
                                  })
                                          : std::function<void()>(),
                                  bar);
        previous_->setObjectName(QStringLiteral("quiz-previous"));
        previous_->setIcon(QIcon(QStringLiteral(":/quizzes/arrow_back.svg")));
        previous_->setMinHeight(40);
        row->addWidget(previous_);
    }
    // In a window under 600 px the stretch pushes the primary button to the far end of the row,
    // away from "Previous".
    if (compact) {
        row->addStretch(1);
    }
    QString label;
    QString icon;
    // The busy label comes before the choice between "Submit quiz" and "Next". A running check
    // also reads "Saving…"; only a submission has its own wording.
    const bool busy = s.isSaving || s.isChecking || s.isSubmitting;
    if (busy) {
        label = s.isSubmitting ? QStringLiteral("Submitting…") : QStringLiteral("Saving…");
    } else if (s.isLastPage()) {
        label = QStringLiteral("Submit quiz");
        icon = QStringLiteral(":/quizzes/check.svg");
    } else {
        label = QStringLiteral("Next");
        icon = QStringLiteral(":/quizzes/arrow_forward.svg");
    }
    primary_ = new AppButton(label, AppButtonVariant::primary,
                             enabled ? std::function<void()>([self] {
                                 if (self) {
                                     self->onPrimaryAction();
                                 }
                             })
                                     : std::function<void()>(),
                             bar);
    primary_->setObjectName(QStringLiteral("quiz-primary"));
    primary_->setMinHeight(40);
    // The kit's 16 px ring before "Saving…" or "Submitting…".
    primary_->setBusy(busy);
    if (!icon.isEmpty()) {
        primary_->setIcon(QIcon(icon));
    }
    row->addWidget(primary_);
    return bar;
}

void QuizAttemptScreen::buildQuestionSwitcher()
{
    const QuizAttemptViewState &s = *state_;
    const QList<AttemptQuestion> page = s.questionsOnPage();
    const bool single = page.size() < 2;
    const bool enabled = !s.isLocked();
    QStringList keys;
    for (const AttemptQuestion &question : page) {
        keys << pageKeyOf(question);
    }
    const QString navBarSignature = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                                        .arg(s.isFirstPage())
                                        .arg(s.isLastPage())
                                        .arg(enabled)
                                        .arg(s.isSaving)
                                        .arg(s.isChecking)
                                        .arg(s.isSubmitting)
                                        .arg(window() && window()->width() < 600)
                                        .arg(s.pageStart());
    // The keys hold the questions and their outcomes, so a new verdict counts as a new set and an
    // answer just typed does not. With several questions on a page the start must match as well,
    // and an empty pages_, as after a change of mode, forces a build.
    const bool sameQuestions = keys == pageKeys_ && (single || listPageStart_ == s.pageStart()) && !pages_.isEmpty();
    // The bar can be renewed without touching the question, for example when a save begins and the
    // button turns to "Saving…".
    const bool newNavBar = !sameQuestions || navBarSignature != navBarSignature_;
    navBarSignature_ = navBarSignature;

    QPointer<QuizAttemptScreen> self(this);
    // Captures by reference, which is fine only because it is called within this method. The
    // callbacks put into the config live on with the page, so they take the guarded pointer and a
    // copy of the id instead.
    const auto buildQuestionPage = [&](const AttemptQuestion &question, int index, QWidget *navigation, QWidget *parent) {
        QuizQuestionPage::Config config;
        config.question = question;
        config.enabled = enabled;
        config.questionNumber = index + 1;
        const QString id = question.questionId;
        // Without permission to check, onCheck stays empty, and the page is given no check action.
        if (s.attempt.allowCheck) {
            config.onCheck = [self, id] {
                if (self) {
                    self->checkAnswer(id);
                }
            };
        }
        config.onToggleFlag = [self, id] {
            if (self) {
                self->toggleFlag(id);
            }
        };
        config.isChecking = s.isChecking;
        // A single question scrolls by itself. Several questions share the scroll area below, and
        // scrolling pages inside it would compete for the wheel.
        config.scrollable = single;
        config.draftAnswer = pending_.value(id);
        config.onAnswerChanged = [self, id](const std::optional<QuizAnswerInput> &answer) {
            if (self) {
                self->answerChanged(id, answer);
            }
        };
        config.navigation = navigation;
        return new QuizQuestionPage(config, parent);
    };

    // The existing pages get new properties and nothing else, which keeps the cursor, the focus
    // and the scroll position while the user types and autosave runs.
    if (sameQuestions) {
        for (int i = 0; i < pages_.size(); ++i) {
            const int index = s.pageStart() + i;
            // The bar belongs to the last question on the page. With a page from index 5 to an end
            // of 10, that is index 9. When the bar is still current, the page is handed back the
            // one it already has.
            const bool showsNav = single || index + 1 == s.pageEnd();
            QWidget *nav = pages_.at(i)->navigation();
            if (showsNav && newNavBar) {
                nav = buildNavBar();
            }
            pages_.at(i)->setProps(enabled, s.isChecking, pending_.value(page.at(i).questionId), nav);
        }
        return;
    }

    // A new set of questions: the pages are made anew.
    while (QLayoutItem *item = questionAreaLayout_->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    pages_.clear();
    list_ = nullptr;
    pageKeys_ = keys;
    listPageStart_ = s.pageStart();
    // Only a single question slides in. A list appears at once, and its pages are laid out inside
    // the scroll area.
    if (single) {
        auto *questionPage = buildQuestionPage(page.first(), s.pageStart(), buildNavBar(), questionArea_);
        pages_ << questionPage;
        questionAreaLayout_->addWidget(questionPage);
        animateIn(questionPage);
        return;
    }
    list_ = new QScrollArea(questionArea_);
    list_->setObjectName(QStringLiteral("quiz-question-list"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is shown even when the list fits, so the width of the questions stays the same when
    // their height changes and text is not wrapped anew.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *content = new QWidget;
    auto *listLayout = new QVBoxLayout(content);
    listLayout->setContentsMargins(0, 0, 0, 8);
    listLayout->setSpacing(8);
    for (int i = 0; i < page.size(); ++i) {
        const int index = s.pageStart() + i;
        QWidget *navigation = index + 1 == s.pageEnd() ? buildNavBar() : nullptr;
        auto *questionPage = buildQuestionPage(page.at(i), index, navigation, content);
        pages_ << questionPage;
        listLayout->addWidget(questionPage);
    }
    // Takes up the spare height, so that a few short questions stay at the top instead of
    // spreading over the area.
    listLayout->addStretch(1);
    list_->setWidget(content);
    questionAreaLayout_->addWidget(list_);
}

void QuizAttemptScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeWatermark();
    // The navigation bar's layout follows the window's width.
    if (mode_ == Mode::questions && state_) {
        render();
    }
}

bool QuizAttemptScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == body_ && event->type() == QEvent::Resize) {
        placeWatermark();
        // wide_ is the form last rendered, so the body is rendered again here only on crossing the
        // threshold, not for each pixel. The filter passes the event on, and the body still
        // handles its own resize.
        if (mode_ == Mode::questions && state_ && (body_->width() >= 840) != wide_) {
            render();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QuizAttemptScreen::placeWatermark()
{
    watermark_->setGeometry(body_->rect());
    watermark_->raise();
}

// ---------------------------------------------------------------------------------------------
// Actions

QCoro::Task<bool> QuizAttemptScreen::saveDraftIfPresent(bool surfaceError, SaveScope scope)
{
    QPointer<QuizAttemptScreen> self(this);
    if (!state_) {
        co_return true;
    }
    QList<std::pair<QString, QuizAnswerInput>> toSave;
    if (scope == SaveScope::all) {
        // Every unsaved answer, of every page (drafts restored after a restart included).
        toSave = pending_.entries();
    } else {
        for (const AttemptQuestion &question : state_->questionsOnPage()) {
            if (const QuizAnswerInput *answer = pending_.find(question.questionId)) {
                toSave.append({question.questionId, *answer});
            }
        }
    }
    if (toSave.isEmpty()) {
        co_return true;
    }
    for (qsizetype i = 0; i < toSave.size(); ++i) {
        const QString questionId = toSave.at(i).first;
        const QuizAnswerInput answer = toSave.at(i).second;
        // Fetched again for each answer, because the screen or its provider may have gone during
        // the previous wait.
        QuizAttemptController *controller = self ? self->controller() : nullptr;
        if (!controller) {
            co_return false;
        }
        bool saved = false;
        try {
            saved = co_await controller->saveAnswer(answer, questionId);
        } catch (...) {
            if (self && surfaceError) {
                ErrorPresenter::showSnackBar(self, std::current_exception());
            }
            co_return false;
        }
        if (!self || !saved) {
            co_return false;
        }
        // The draft is dropped only if it still equals what was sent. An answer changed from "A"
        // to "B" while "A" was on its way stays in pending_ as "B".
        if (const QuizAnswerInput *now = self->pending_.find(questionId); now && *now == answer) {
            self->pending_.remove(questionId);
        }
    }
    self->stageDrafts();
    self->render();
    co_return true;
}

QCoro::Task<> QuizAttemptScreen::goToPrevious()
{
    QPointer<QuizAttemptScreen> self(this);
    const bool saved = co_await saveDraftIfPresent(true);
    // state_ is tested again after the wait, because a reload during the save may have reset it.
    // The target page is worked out from the state as it is now, not as it was at the click.
    if (!saved || !self || !self->state_) {
        co_return;
    }
    if (QuizAttemptController *controller = self->controller()) {
        controller->goToQuestion(self->state_->previousPageStart());
    }
}

QCoro::Task<> QuizAttemptScreen::onPrimaryAction()
{
    QPointer<QuizAttemptScreen> self(this);
    if (!state_) {
        co_return;
    }
    // The same test chose the button's label in buildNavBar. It is made again here at the moment
    // of the click, so the action follows the current page.
    if (state_->isLastPage()) {
        co_await saveDraftsAndConfirm();
        co_return;
    }
    const bool saved = co_await saveDraftIfPresent(true);
    if (!saved || !self || !self->state_) {
        co_return;
    }
    if (QuizAttemptController *controller = self->controller()) {
        // pageEnd is the index after the last question on the page, and so the first of the next:
        // a page holding indexes 0 to 4 ends at 5, and 5 is where the next begins.
        controller->goToQuestion(self->state_->pageEnd());
    }
}

QCoro::Task<> QuizAttemptScreen::jumpToQuestion(int index)
{
    QPointer<QuizAttemptScreen> self(this);
    // Indexes outside the attempt are ignored. A tap on the current question saves nothing and
    // goes straight to the scrolling below, which brings it back into view.
    if (!state_ || index < 0 || index >= state_->questionCount()) {
        co_return;
    }
    if (index != state_->currentQuestionIndex) {
        const bool saved = co_await saveDraftIfPresent(true);
        if (!saved || !self) {
            co_return;
        }
        if (QuizAttemptController *controller = self->controller()) {
            controller->goToQuestion(index);
        }
    }
    if (!self || !self->state_) {
        co_return;
    }
    const int perPage = self->state_->attempt.effectiveQuestionsPerPage();
    // Turns the index in the attempt into the place on its page: index 7 with 5 per page gives 7 -
    // 5 = 2, the third question. This needs at least one question per page.
    self->scrollToPageIndex(index - (index / perPage) * perPage);
}

void QuizAttemptScreen::scrollToPageIndex(int position)
{
    QPointer<QuizAttemptScreen> self(this);
    const auto scroll = [self, position] {
        // With one question per page there is no list and nothing to scroll. A position past the
        // pages that were built is ignored too.
        if (!self || !self->list_ || position >= self->pages_.size()) {
            return;
        }
        QScrollBar *bar = self->list_->verticalScrollBar();
        // Limited to the bar's maximum, because the last questions cannot reach the top of the
        // view when too little follows them.
        animateScrollTo(bar, std::min(bar->maximum(), self->pages_.at(position)->y()), 180);
    };
    // After this frame (and one more when the list is not there yet).
    QTimer::singleShot(0, this, [self, scroll] {
        if (!self) {
            return;
        }
        if (self->list_) {
            scroll();
        } else {
            QTimer::singleShot(16, self, scroll);
        }
    });
}

QCoro::Task<> QuizAttemptScreen::checkAnswer(QString questionId)
{
    QPointer<QuizAttemptScreen> self(this);
    if (!state_) {
        co_return;
    }
    // The draft wins over the saved answer, as it is what the user sees. Without a draft, the
    // answer the service already holds is checked again.
    std::optional<QuizAnswerInput> answer = pending_.value(questionId);
    if (!answer) {
        for (const AttemptQuestion &question : state_->attempt.questions) {
            if (question.questionId == questionId) {
                answer = question.savedAnswerInput();
            }
        }
    }
    if (!answer) {
        AppFeedback::showInfo(this, QStringLiteral("Choose an answer before checking."));
        co_return;
    }
    QuizAttemptController *controller = this->controller();
    if (!controller) {
        co_return;
    }
    try {
        const bool checked = co_await controller->checkAnswer(*answer, questionId);
        // The answer went along with the check, so its draft is no longer waiting to be saved. If
        // the check was refused or failed, the draft stays.
        if (checked && self) {
            self->pending_.remove(questionId);
            self->stageDrafts();
            self->render();
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
    }
}

QCoro::Task<> QuizAttemptScreen::toggleFlag(QString questionId)
{
    QPointer<QuizAttemptScreen> self(this);
    if (!state_) {
        co_return;
    }
    // Sends the opposite of the flag in the current state and changes nothing locally, so a failed
    // call leaves the mark as it was. The new mark appears when the controller delivers its next
    // value.
    bool flagged = false;
    for (const AttemptQuestion &question : state_->attempt.questions) {
        if (question.questionId == questionId) {
            flagged = question.flagged;
        }
    }
    QuizAttemptController *controller = this->controller();
    if (!controller) {
        co_return;
    }
    try {
        co_await controller->flagQuestion(!flagged, questionId);
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
    }
}

// Submission covers the entire attempt, so drafts on other pages are saved too. If one of them
// fails, the dialog does not open and nothing is handed in.
QCoro::Task<> QuizAttemptScreen::saveDraftsAndConfirm()
{
    QPointer<QuizAttemptScreen> self(this);
    const bool saved = co_await saveDraftIfPresent(true, SaveScope::all);
    if (!saved || !self) {
        co_return;
    }
    co_await self->confirmAndSubmit();
}

QCoro::Task<> QuizAttemptScreen::confirmAndSubmit()
{
    QPointer<QuizAttemptScreen> self(this);
    const AppModalBuilder builder = [](AppModalRoute &route) -> QWidget * {
        // The buttons hold the route through a guarded pointer, so a click that arrives after the
        // dialog's route is gone does nothing.
        QPointer<AppModalRoute> routePointer(&route);
        auto *text = styledLabel(QStringLiteral("You won't be able to change your answers after submitting."),
                                 AppTheme::textStyle(AppTextRole::bodyMedium));
        text->setWordWrap(true);
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [routePointer] {
            if (routePointer) {
                routePointer->closeWith(false);
            }
        });
        auto *submit = new AppButton(QStringLiteral("Submit"), AppButtonVariant::primary, [routePointer] {
            if (routePointer) {
                routePointer->closeWith(true);
            }
        });
        submit->setObjectName(QStringLiteral("quiz-submit-confirm"));
        auto *frame = new AppDialogFrame(QStringLiteral("Submit quiz?"), text, {cancel, submit});
        frame->setIcon(QIcon(QStringLiteral(":/quizzes/quiz.svg")));
        frame->setHeightFactor(0.85);
        frame->setScrollable(true);
        return frame;
    };
    const std::optional<bool> confirmed = co_await showAppDialog<bool>(this, builder, true);
    // The dialog gives true, false or no value at all. Comparing with true treats a dialog closed
    // without a choice like "Cancel".
    if (confirmed != true || !self) {
        co_return;
    }
    QuizAttemptController *controller = self->controller();
    if (!controller) {
        co_return;
    }
    try {
        co_await controller->submitAttempt();
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    // The state may already show the end of the attempt, with onValue having forgotten it; the
    // repeated call then returns at once. If the attempt still counts as in progress, the drafts
    // are kept.
    if (self->state_ && !self->state_->isInProgress()) {
        self->forgetEndedAttempt(self->state_->attempt.id);
    }
}

QCoro::Task<> QuizAttemptScreen::flushDraftsThenReload()
{
    QPointer<QuizAttemptScreen> self(this);
    // Set before the first wait, because values that arrive while the answers are being sent pass
    // through onValue, which would otherwise start a second flush. The pending autosave is
    // cancelled so that it does not send the same answers alongside.
    expiryFlush_ = true;
    autosave_->cancel();
    // Drafts still being read belong to what is sent.
    if (const std::shared_ptr<SharedFuture<void>> restoring = restoring_) {
        co_await *restoring;
        if (!self) {
            co_return;
        }
    }
    QuizAttemptController *controller = self->controller();
    if (!controller) {
        co_return;
    }
    // Every unsaved answer, of every page, in the order they were given; then one read of the
    // attempt. What the service does not take stays in the draft store until the attempt ends.
    const QuizAnswerMap sent = self->pending_;
    const QStringList saved = co_await controller->sendThenReload(sent);
    if (!self) {
        co_return;
    }
    for (const QString &questionId : saved) {
        if (const QuizAnswerInput *now = self->pending_.find(questionId); now && sent.find(questionId)
                                                                           && *now == *sent.find(questionId)) {
            self->pending_.remove(questionId);
        }
    }
    self->stageDrafts();
    self->render();
}

QCoro::Task<> QuizAttemptScreen::refreshResult()
{
    QPointer<QuizAttemptScreen> self(this);
    QuizAttemptController *controller = this->controller();
    // Only an attempt that is no longer in progress has a result to read. refreshing_ keeps a
    // return to the program and a press of the refresh button from reading it twice at once.
    if (!controller || !state_ || state_->isInProgress() || refreshing_) {
        co_return;
    }
    refreshing_ = true;
    if (result_) {
        result_->setRefreshing(true);
    }
    try {
        co_await controller->reloadResult();
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
    }
    if (!self) {
        co_return;
    }
    self->refreshing_ = false;
    // The view is looked up again, because a changed attempt makes setMode replace it during the
    // wait, and the one marked as refreshing above may be gone.
    if (self->result_) {
        self->result_->setRefreshing(false);
    }
}

// A plain entry point for callers that do not wait; the work goes on in the coroutine.
void QuizAttemptScreen::handleBackRequest()
{
    handleBack();
}

QCoro::Task<> QuizAttemptScreen::handleBack()
{
    QPointer<QuizAttemptScreen> self(this);
    // A second request while the first is saving or asking is ignored. The flag also keeps
    // autosave from starting, so it has to be cleared again when the user decides to stay.
    if (leaving_) {
        co_return;
    }
    leaving_ = true;
    // Only drafts of the current page are sent before leaving. Those of other pages are left to
    // the store, which is flushed below.
    if (state_ && state_->isInProgress() && pageHasDraft()) {
        // The error is not shown as a message, because the dialog that follows a failure tells the
        // user about it.
        const bool saved = co_await saveDraftIfPresent(false);
        if (!self) {
            co_return;
        }
        if (!saved) {
            const AppModalBuilder builder = [](AppModalRoute &route) -> QWidget * {
                QPointer<AppModalRoute> routePointer(&route);
                auto *text = styledLabel(
                    QStringLiteral("Your latest answers couldn't be saved. Leave without saving them to the quiz?"),
                    AppTheme::textStyle(AppTextRole::bodyMedium));
                text->setWordWrap(true);
                auto *stay = new AppButton(QStringLiteral("Stay"), AppButtonVariant::tertiary, [routePointer] {
                    if (routePointer) {
                        routePointer->closeWith(false);
                    }
                });
                stay->setObjectName(QStringLiteral("quiz-leave-stay"));
                auto *discard = new AppButton(QStringLiteral("Discard"), AppButtonVariant::primary, [routePointer] {
                    if (routePointer) {
                        routePointer->closeWith(true);
                    }
                });
                discard->setObjectName(QStringLiteral("quiz-leave-discard"));
                auto *frame = new AppDialogFrame(QStringLiteral("Leave quiz?"), text, {stay, discard});
                frame->setIcon(QIcon(QStringLiteral(":/quizzes/warning.svg")));
                frame->setHeightFactor(0.85);
                frame->setScrollable(true);
                return frame;
            };
            const std::optional<bool> discard = co_await showAppDialog<bool>(self, builder, true);
            if (!self) {
                co_return;
            }
            // Closing the dialog without a choice counts as "Stay", so the screen is not left by
            // accident.
            if (discard != true) {
                self->leaving_ = false;
                co_return;
            }
        }
    }
    // Answers that failed to save stay in the store and come back on the next visit.
    const auto drafts = self->drafts_;
    // Waited for, so that the drafts are handled before the route is closed and the screen goes
    // away.
    co_await drafts->flush();
    if (!self) {
        co_return;
    }
    self->leaving_ = false;
    self->close(std::nullopt);
}

// The status travels as its integer value, and leaving without one gives an invalid QVariant, so
// the receiver can tell the two apart. Outside a quiz route the call does nothing.
void QuizAttemptScreen::close(const std::optional<QuizAttemptStatus> &status)
{
    if (QuizPageRoute *route = QuizPageRoute::of(this)) {
        route->pop(status ? QVariant(static_cast<int>(*status)) : QVariant());
    }
}

AppButton *QuizAttemptScreen::previousButton() const
{
    return previous_;
}

AppButton *QuizAttemptScreen::primaryButton() const
{
    return primary_;
}

} // namespace vardek::quizzes
