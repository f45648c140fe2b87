/*
 * Shows one lesson of a course at a time: a title bar, a stage with either a hosted video player
 * or a content pane, and the curriculum beside it, over it or in a bottom sheet. The provider
 * bindings made by the constructor and bindLesson() end in rebuild(), which derives the screen
 * from the members: access lock first, then side panel, stage, title bar and finally geometry. The
 * side panel and the pane are recreated when a string key describing them changes, while the
 * player is made once and parked when not needed. Choosing a lesson goes through the router and
 * comes back in routeChanged(), which rebinds the same page. Progress goes to a shared reporter
 * that outside callbacks hold weakly, and work that could delete the widget it is called from is
 * deferred to the event loop.
 */
#include "features/course_content/presentation/screens/lesson_viewer_screen.h"

#include "core/documents/document_viewer.h"
#include "core/errors/snack_bar.h"
#include "core/network/api_exception.h"
#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/state/bind.h"
#include "core/state/container.h"
#include "core/system/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/documents/content_email_watermark.h"
#include "core/widgets/feedback/state_views.h"
#include "core/errors/error_presenter.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/menus/menu_popup.h"
#include "features/administration/assessments/presentation/grading_pages.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/administration/courses/presentation/course_authoring_dialogs.h"
#include "features/assignments/presentation/assignment_lesson_view.h"
#include "features/auth/application/session_email.h"
#include "features/course_content/application/course_content_providers.h"
#include "features/course_content/application/document_export.h"
#include "features/course_content/application/embed_document_cache.h"
#include "features/course_content/application/lesson_progress_reporter.h"
#include "features/course_content/domain/lesson_player_rules.h"
#include "features/course_content/presentation/widgets/admin_outline_edit_chrome.h"
#include "features/course_content/presentation/widgets/course_curriculum_panel.h"
#include "features/course_content/presentation/widgets/document_lesson_view.h"
#include "features/course_content/presentation/widgets/lesson_player_chrome.h"
#include "features/course_content/presentation/widgets/text_lesson_view.h"
#include "features/course_content/presentation/widgets/video/embedded_player_view.h"
#include "features/enrollments/application/course_enrollment_lookup.h"
#include "features/enrollments/domain/enrollment_access.h"
#include "features/enrollments/presentation/enrollment_lock_view.h"
#include "features/quizzes/application/quiz_providers.h"
#include "features/quizzes/presentation/quiz_intro_screen.h"
#include "platform/file_picker.h"
#include "platform/share_sheet.h"

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vardek::course_content {

namespace {

// Pixels between the stage and the curriculum panel wherever buildPlayer() places the two side by
// side.
constexpr int kGap = 16;

// The surface behind the sheet: a tap on it closes the sheet.
class SheetScrim final : public QWidget {
public:
    SheetScrim(std::function<void()> onTap, QWidget *parent) : QWidget(parent), onTap_(std::move(onTap))
    {
        setObjectName(QStringLiteral("curriculum-sheet"));
    }

protected:
    // Alpha 0x66 is 102 of 255, so the page stays visible under 40 percent black.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 0x66)); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A mouse event that a child ignores travels up to its parent, so clicks on passive parts
        // of the panel arrive here too. With no child under the pointer, the click was on the
        // scrim itself.
        if (childAt(event->position().toPoint()) == nullptr && onTap_) {
            onTap_();
        }
    }

private:
    std::function<void()> onTap_;
};

// Rethrows the stored exception to get its type back: an ApiException supplies its own message,
// and anything else ends in the generic sentence.
QString errorText(std::exception_ptr error)
{
    try {
        // Rethrowing a null exception_ptr is undefined behaviour, so null skips to the generic
        // sentence.
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const ApiException &api) {
        return api.message();
    } catch (...) {
    }
    return QStringLiteral("Something went wrong.");
}

} // namespace

// Builds the reporter and the widgets before the bindings, because the binding callbacks run
// rebuild(), which uses bar_, main_, stage_, watermark_ and reporter_ without null checks.
LessonViewerScreen::LessonViewerScreen(state::Container &container, QString courseId, QString lessonId,
                                       QWidget *parent, Clock &clock, LegacySite site)
    : QWidget(parent), container_(container), clock_(clock), site_(std::move(site)), courseId_(std::move(courseId)),
      lessonId_(std::move(lessonId))
{
    setObjectName(QStringLiteral("lesson-viewer-screen"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground, true);
    // Changes just the full-screen bit of the window state, so other bits such as maximized
    // survive entering and leaving.
    systemChrome_ = [this](bool hide) {
        if (QWidget *top = window(); top && top->isWindow()) {
            top->setWindowState(hide ? (top->windowState() | Qt::WindowFullScreen)
                                     : (top->windowState() & ~Qt::WindowFullScreen));
        }
    };
    // The callback captures the container, its life token and the course id but not the page, so
    // it can run after the page is gone. Invalidating both providers lets the curriculum and the
    // percentage pick up the reported progress.
    reporter_ = std::make_shared<LessonProgressReporter>(
        courseId_, container_.read(courseContentRepositoryProvider), clock_,
        [&container = container_, life = container_.life(), id = courseId_] {
            // A report that lands after the page has closed may also outlive the container.
            if (life.expired()) {
                return;
            }
            container.invalidate(courseOutlineProvider(id));
            container.invalidate(courseProgressProvider(id));
        });
    reporter_->setLesson(lessonId_);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bar_ = new CoursePlayerBar(this);
    bar_->setBackEnabled(true);
    connect(bar_, &CoursePlayerBar::backRequested, this, [this] { back(); });
    column->addWidget(bar_);
    main_ = new QWidget(this);
    main_->setObjectName(QStringLiteral("lesson-player-main"));
    column->addWidget(main_, 1);
    // Neither main_ nor stage_ has a layout: buildPlayer() sets the geometry of the stage, the
    // side panel, the content, the player frame and the watermark by hand. A child added here
    // needs its place there as well.
    stage_ = new QWidget(main_);
    stage_->setObjectName(QStringLiteral("lesson-stage"));
    content_ = new QWidget(stage_);
    content_->setObjectName(QStringLiteral("lesson-content"));
    content_->setAttribute(Qt::WA_StyledBackground, true);
    content_->setStyleSheet(QStringLiteral("#lesson-content{background:%1;}").arg(AppTheme::colorScheme().surface.name()));
    auto *contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentFade_ = new FadeCover(AppTheme::colorScheme().surface, content_);
    // A sibling of content_ and not its child, so that it can be raised above whatever the stage
    // shows.
    watermark_ = new ContentEmailWatermark(stage_);

    state::bind(this, container_, auth::authControllerProvider, [this](const state::AsyncValue<auth::AuthState> &session) {
        email_ = auth::sessionStampEmail(session);
        watermark_->setEmail(email_);
        rebuild();
    });
    state::bind(this, container_, admin_courses::isAdminViewerProvider, [this](bool administrator) {
        administrator_ = administrator;
        // The role goes to the reporter as well as to rebuild(), where it takes part in the
        // decision about the access lock.
        reporter_->setAdministrator(administrator);
        rebuild();
    });
    state::bind(this, container_, admin_courses::adminEditModeShownProvider, [this](bool editMode) {
        editMode_ = editMode;
        rebuild();
    });
    // The value is ignored here because rebuild() reads the same provider itself; the binding just
    // triggers a new look at the lock.
    state::bind(this, container_, enrollments::courseEnrollmentLookupProvider(enrollments::EnrollmentLookupKey{courseId_, false}),
                [this](const enrollments::CourseEnrollmentLookup &) { rebuild(); });
    state::bind(this, container_, courseOutlineProvider(courseId_), [this](const state::AsyncValue<CourseOutline> &value) {
        // While the outline reloads without a value or fails, the last one stays in outline_, so
        // the curriculum does not disappear during a refresh.
        if (const CourseOutline *outline = value.valueOrNull()) {
            outline_ = *outline;
            reporter_->setOutline(outline_);
            prefetchNeighbors();
        }
        rebuild();
    });
    bindLesson();
    // Waits for the event loop, so the view is recorded and the next lesson warmed after
    // construction has finished.
    afterFrame([this] {
        reporter_->recordLessonView();
        prefetchNeighbors();
    });
}

// Clears the flag first, so deferred work that still reaches alive_ does nothing. A window left
// full screen by this page is given back, since no later rebuild could do it.
LessonViewerScreen::~LessonViewerScreen()
{
    *alive_ = false;
    if (immersive_ || documentFullscreen_) {
        applySystemChrome(false);
    }
    reporter_->close();
}

// Runs the work on the next pass of the event loop. The timer has this page as its context, so Qt
// drops it with the page, and the flag also covers the time in which the destructor is running.
void LessonViewerScreen::afterFrame(std::function<void()> work)
{
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, this, [alive, work = std::move(work)] {
        if (auto still = alive.lock(); still && *still) {
            work();
        }
    });
}

// Subscribes to the current lesson. Deleting the old binding object ends its subscription, so a
// late answer for the previous lesson cannot overwrite lesson_.
void LessonViewerScreen::bindLesson()
{
    delete lessonBinding_;
    lessonBinding_ = new QObject(this);
    // Reset before binding, so that until the provider answers the page counts as loading and does
    // not show the old lesson or its error.
    lesson_ = state::AsyncValue<LessonDetail>::loading();
    state::bind(lessonBinding_.data(), container_, lessonDetailProvider(CourseLessonKey{courseId_, lessonId_}),
                [this](const state::AsyncValue<LessonDetail> &value) {
                    lesson_ = value;
                    // Passes on the checked value, so the reporter receives nothing while loading,
                    // after an error or for a lesson with another id.
                    reporter_->setLoadedLesson(loadedLesson());
                    rebuild();
                });
}

// Gives the detail only when its id matches lessonId_. Callers can therefore treat an empty result
// as "not here yet" and fall back on the outline entry.
std::optional<LessonDetail> LessonViewerScreen::loadedLesson() const
{
    const LessonDetail *value = lesson_.valueOrNull();
    if (!value || value->id != lessonId_) {
        return std::nullopt;
    }
    return *value;
}

// Searches the outline for the current lesson. It supplies a title and a type before the detail
// arrives; it is empty without an outline or when the id is not in it.
std::optional<OutlineLesson> LessonViewerScreen::listedLesson() const
{
    if (!outline_) {
        return std::nullopt;
    }
    for (const OutlineLesson &lesson : outline_->allLessons()) {
        if (lesson.id == lessonId_) {
            return lesson;
        }
    }
    return std::nullopt;
}

// Measures the page itself, whereas allowsImmersive() measures the top-level window; the two can
// differ when the page does not fill its window.
bool LessonViewerScreen::wide() const
{
    return isWideLayout(width());
}

bool LessonViewerScreen::wideWithOutline() const
{
    return wide() && outline_.has_value();
}

bool LessonViewerScreen::allowsImmersive() const
{
    const QWidget *top = window();
    if (!isWideLayout(top ? top->width() : width())) {
        return false;
    }
    // The loaded detail decides, since a lesson of type video need not be a hosted one. Until it
    // arrives, the type in the outline has to do.
    if (const auto lesson = loadedLesson()) {
        return isHostedVideo(LessonShape::of(*lesson), site_);
    }
    const auto listed = listedLesson();
    return listed && listed->type == LessonType::video;
}

// Moves this page to another lesson without creating a new one. Work for the old lesson comes
// first, then lessonId_ changes, then the new binding starts; the sheet closes because its panel
// was built for the old lesson.
void LessonViewerScreen::routeChanged(const RouteMatch &match)
{
    const QString courseId = match.param(QStringLiteral("courseId"));
    const QString lessonId = match.param(QStringLiteral("lessonId"));
    if (lessonId == lessonId_ && courseId == courseId_) {
        return;
    }
    if (documentFullscreen_) {
        // Set directly and not through onDocumentFullscreenChanged(), whose rebuild() would run
        // while lessonId_ still names the old lesson.
        documentFullscreen_ = false;
        applySystemChrome(false);
    }
    const QString previous = lessonId_;
    pauseAndReport(previous);
    lessonId_ = lessonId;
    // Emptied so that positions still arriving from the old video fail the check in ensurePlayer()
    // and are not booked on the new lesson. buildStage() fills it again once the new hosted video
    // is known.
    hostedLessonId_.clear();
    reporter_->setLesson(lessonId_);
    closeCurriculumSheet();
    bindLesson();
    afterFrame([this] {
        reporter_->recordLessonView();
        prefetchNeighbors();
        // Full-window mode is not ended above, so going from one video to the next keeps it. If
        // the new lesson has not loaded by now, this does nothing and rebuild() repeats the check
        // when it has.
        leaveImmersiveIfNotVideo();
    });
}

void LessonViewerScreen::openLesson(const QString &lessonId)
{
    if (lessonId == lessonId_) {
        return;
    }
    // Replaces the current route instead of adding one, so back leaves the player and does not
    // step through the lessons visited. This page's members change later, in routeChanged().
    container_.read(routerProvider)->replace(AppRoutes::lessonViewerPath(courseId_, lessonId));
}

// Asks the player for its position before pausing it. The answer comes through a callback, so the
// old lesson's id travels with it, and an unknown position or zero is not reported.
void LessonViewerScreen::pauseAndReport(const QString &previousLessonId)
{
    if (!hostedPlayer_) {
        return;
    }
    std::weak_ptr<LessonProgressReporter> reporter = reporter_;
    hostedPlayer_->positionSeconds([reporter, previousLessonId](std::optional<qint64> seconds) {
        if (auto r = reporter.lock(); r && seconds && *seconds > 0) {
            r->reportVideoPosition(previousLessonId, *seconds);
        }
    });
    hostedPlayer_->pause();
}

// Prepares the lesson after this one; the previous lesson is not warmed. It runs again when the
// outline arrives or the lesson changes, and does nothing without an outline.
void LessonViewerScreen::prefetchNeighbors()
{
    if (!outline_) {
        return;
    }
    const auto next = outline_->nextLesson(lessonId_);
    // A quiz next: its attempt history stays loaded (watched) while this lesson is shown.
    delete quizHistoryWatch_;
    if (next && next->type == LessonType::quiz) {
        quizHistoryWatch_ = new QObject(this);
        state::bind(quizHistoryWatch_.data(), container_,
                    quizzes::quizAttemptHistoryProvider(quizzes::CourseLessonKey{courseId_, next->id}),
                    [](const auto &) {});
    }
    if (!next || next->id == lessonId_) {
        return;
    }
    warmLesson(next->id);
}

// Loads a lesson's detail ahead of time and, for a hosted video, its embed document too. The watch
// object owns the subscription and removes itself after the first result, value or error.
void LessonViewerScreen::warmLesson(const QString &lessonId)
{
    // Reading the family member starts its load and keeps it for the moment the user goes there.
    auto *watch = new QObject(this);
    // Copied so that the listener below does not need the page.
    const LegacySite site = site_;
    state::listenWhileAlive(
        watch, container_, lessonDetailProvider(CourseLessonKey{courseId_, lessonId}),
        [watch, site](const state::AsyncValue<LessonDetail> *, const state::AsyncValue<LessonDetail> &value) {
            // A loading state is not a result; ending the watch here would drop the subscription
            // before the answer came.
            if (value.isLoading()) {
                return;
            }
            if (const LessonDetail *lesson = value.valueOrNull()) {
                if (const auto url = hostedVideoUrl(LessonShape::of(*lesson), site)) {
                    // The address is a parameter and not a capture: parameters are copied into the
                    // coroutine's frame, while captures live in this temporary lambda, which is
                    // gone once the coroutine first suspends.
                    [](QString address) -> QCoro::Task<> {
                        try {
                            co_await prefetchHotlinkedEmbedDocument(address);
                        } catch (...) {
                            // A failed warm-up is ignored.
                        }
                    }(*url);
                }
            }
            // Deferred, because this code is running inside a callback that belongs to the watch.
            watch->deleteLater();
        },
        true);
}

// Creates the player the first time a hosted address is known and keeps it from then on. Later
// lessons reuse it through setUrl(), so the options set here must hold for all of them or read
// members when called.
void LessonViewerScreen::ensurePlayer()
{
    if (hostedPlayer_ || !lastHostedUrl_) {
        return;
    }
    playerFrame_ = new QWidget(stage_);
    playerFrame_->setObjectName(QStringLiteral("lesson-player-frame"));
    playerFrame_->setAttribute(Qt::WA_StyledBackground, true);
    auto *frameLayout = new QVBoxLayout(playerFrame_);
    EmbeddedPlayerOptions options;
    options.fill = true;
    options.autoplay = true;
    options.resumeSeconds = reporter_->resumeSeconds();
    std::weak_ptr<bool> alive = alive_;
    options.onPosition = [this, alive](qint64 seconds) {
        if (alive.expired() || !*alive.lock()) {
            return;
        }
        // Both ids must agree. During a change of lesson hostedLessonId_ is empty or differs from
        // lessonId_, and a position from the old video is dropped.
        if (!hostedLessonId_.isEmpty() && hostedLessonId_ == lessonId_) {
            reporter_->reportVideoPosition(hostedLessonId_, seconds);
        }
    };
    options.onShortcut = [this, alive](const QString &name) {
        if (auto still = alive.lock(); still && *still) {
            onPlayerShortcut(name);
        }
    };
    hostedPlayer_ = new EmbeddedPlayerView(container_, *lastHostedUrl_, options, playerFrame_, clock_, site_);
    frameLayout->addWidget(hostedPlayer_);
    // Covers the old picture while the next video lesson loads; buildStage() switches it on and
    // off.
    veil_ = new QLabel(QStringLiteral("Loading video…"), playerFrame_);
    veil_->setObjectName(QStringLiteral("lesson-video-veil"));
    veil_->setAlignment(Qt::AlignCenter);
    veil_->setStyleSheet(QStringLiteral("background:rgba(0,0,0,0.6);color:#fff;font-weight:600;"));
    veil_->hide();
}

// Brings the whole screen in line with the members. It runs after state changes and on every
// resize, so a step that is costly or would lose the user's place must first check whether
// anything changed.
void LessonViewerScreen::rebuild()
{
    const auto lesson = loadedLesson();
    const auto listed = listedLesson();

    // The lock: only the bar with the lesson's title above the lock view.
    const enrollments::CourseEnrollmentLookup lookup = container_.read(
        enrollments::courseEnrollmentLookupProvider(enrollments::EnrollmentLookupKey{courseId_, false}));
    // An error of the lesson itself counts too, so a refusal from the server can lock the page
    // just as the enrolment lookup can.
    const auto lock = enrollments::courseAccessLock(lesson_.isError() ? lesson_.error() : nullptr, administrator_, lookup);
    if (lock) {
        // Nothing of the lesson stays on: a video that was playing is parked, full-window mode
        // ends and no shortcut acts (keyPressEvent).
        if (hostedPlayer_) {
            hostedPlayer_->setUrl(QString::fromLatin1(kPlayerParkedUrl));
        }
        playerShown_ = false;
        if (immersive_) {
            // Set directly, because setImmersive() would call rebuild() again from inside this
            // run.
            immersive_ = false;
            applySystemChrome(false);
        }
        if (lockView_ && !(static_cast<enrollments::EnrollmentLockView *>(lockView_)->explanation() == *lock)) {
            // Another reason (the enrolment list arrived, the lesson's refusal changed): a new view.
            lockView_->hide();
            lockView_->deleteLater();
            lockView_ = nullptr;
        }
        if (!lockView_) {
            lockView_ = new enrollments::EnrollmentLockView(*lock, this);
            // Takes the place of main_, hidden below, in the column under the title bar, with the
            // same stretch factor.
            static_cast<QVBoxLayout *>(layout())->addWidget(lockView_, 1);
        }
        main_->hide();
        lockView_->show();
        bar_->show();
        bar_->setTitle(lesson ? lesson->title : listed ? listed->title : QStringLiteral("Lesson"));
        bar_->setLabel(QString());
        bar_->setActions({});
        // Stage, side panel and geometry are left as they are; they are brought up to date by the
        // first run without a lock.
        return;
    }
    if (lockView_) {
        lockView_->deleteLater();
        lockView_ = nullptr;
    }
    main_->show();

    // The loaded detail gives the full shape. The outline gives just the type, so checks made
    // before loading work with less.
    const std::optional<LessonShape> shape = lesson ? std::optional<LessonShape>(LessonShape::of(*lesson))
                                             : listed ? std::optional<LessonShape>(LessonShape{listed->type, std::nullopt})
                                                      : std::nullopt;

    // Leaving full-window mode when it no longer applies.
    if (immersive_ && lesson && !isHostedVideo(*shape, site_)) {
        // Deferred, because leaving the mode calls rebuild() again. The shape can be dereferenced
        // here since a loaded lesson has one.
        afterFrame([this] { leaveImmersiveIfNotVideo(); });
    }

    // The curriculum beside the stage, over it, or in the sheet.
    const bool overlays = shape && overlaysCurriculum(*shape, site_);
    const bool showSide = wideWithOutline() && !immersive_ && !documentFullscreen_;
    const bool overlayPaneShown = showSide && overlays && curriculumVisible_;
    // Describes the panel wanted now. For lesson 7 it is "overlay:7" when shown over the content
    // and empty when closed, but "column:7:1" or "column:7:0" beside the stage, because a
    // collapsed column still shows a panel. An unchanged key keeps the existing panel through
    // resizes.
    const QString sideKey = !showSide ? QString()
                            : overlays ? (curriculumVisible_ ? QStringLiteral("overlay:") + lessonId_ : QString())
                                       : QStringLiteral("column:%1:%2").arg(lessonId_).arg(curriculumVisible_);
    if (sideKey != sideKey_) {
        sideKey_ = sideKey;
        // A panel handed to a document viewer belongs to that viewer, which deletes it when
        // setSidePane() brings another. It is deleted here if there is no document pane or it
        // still sits in main_.
        if (sidePanel_ && (!documentPane_ || sidePanel_->parentWidget() == main_)) {
            sidePanel_->deleteLater();
        }
        sidePanel_ = nullptr;
        if (!sideKey.isEmpty()) {
            // The outline is present here: a key that is not empty requires showSide, which
            // requires wideWithOutline().
            sidePanel_ = makeCurriculumPanel(!overlays && !curriculumVisible_, false);
        }
    }

    buildStage(lesson, listed, shape, showSide, overlayPaneShown);
    // Has to come before updateBar(), which hides the title bar according to the result.
    syncLandscapeChrome(lesson && isHostedVideo(*shape, site_));
    updateBar();
    setStyleSheet(immersive_ ? QStringLiteral("#lesson-viewer-screen{background:#000;}")
                             : QStringLiteral("#lesson-viewer-screen{background:%1;}")
                                   .arg(AppTheme::colorScheme().surface.name()));
    // Comes last because it places what the steps above created, and reads pane_, paneKey_ and
    // sidePanel_ to choose the arrangement.
    buildPlayer();
}

// Decides between the two layers of the stage and shows one of them: the player for hosted videos,
// the content pane for the rest. While the player shows, the pane key is empty and the old pane is
// removed.
void LessonViewerScreen::buildStage(const std::optional<LessonDetail> &lesson, const std::optional<OutlineLesson> &listed,
                                    const std::optional<LessonShape> &shape, bool showSide, bool overlayPaneShown)
{
    const bool overlays = shape && overlaysCurriculum(*shape, site_);

    // The player layer.
    bool showPlayer = false;
    bool held = false;
    if (lesson && isHostedVideo(*shape, site_)) {
        lastHostedUrl_ = *hostedVideoUrl(*shape, site_);
        hostedLessonId_ = lesson->id;
        showPlayer = true;
        const QString id = lesson->id;
        // Requested by each rebuild that shows a hosted video, so the reporter can get it several
        // times for the same lesson.
        afterFrame([this, id] { reporter_->noteVideoOpening(id); });
    } else if (!lesson && !lesson_.isError() && lastHostedUrl_ && listed && listed->type == LessonType::video) {
        // The next lesson is listed as a video but has not loaded. The player stays up with its
        // last address under the veil, so the stage does not switch to an empty pane and back
        // between two videos.
        showPlayer = true;
        held = true;
    }
    // Called after lastHostedUrl_ is set, since without an address no player is made.
    ensurePlayer();
    if (hostedPlayer_) {
        if (showPlayer) {
            hostedPlayer_->setResumeSeconds(reporter_->resumeSeconds());
        }
        // Runs on every rebuild, including each step of a resize, and so relies on setUrl()
        // leaving a video alone when the address is unchanged.
        hostedPlayer_->setUrl(showPlayer ? *lastHostedUrl_ : QString::fromLatin1(kPlayerParkedUrl));
        veil_->setVisible(held);
    }
    playerShown_ = showPlayer;
    if (playerFrame_) {
        playerFrame_->setVisible(showPlayer);
    }

    // The content layer.
    QString paneKey;
    if (!showPlayer) {
        if (lesson) {
            paneKey = QStringLiteral("lesson:%1:%2").arg(lesson->id).arg(int(lessonPaneKind(*lesson, site_)));
            if (lessonPaneKind(*lesson, site_) == LessonPaneKind::text) {
                // A text view receives its side panel in the constructor, so showing or hiding it
                // needs a new view and a different key. A document takes a new panel through
                // setSidePane() and keeps its key, and with it the reader's place.
                paneKey += overlayPaneShown ? QStringLiteral(":side") : QString();
            }
        } else if (lesson_.isError()) {
            paneKey = QStringLiteral("error:") + lessonId_;
        } else {
            paneKey = QStringLiteral("loading:") + lessonId_;
        }
    }
    if (paneKey != paneKey_) {
        paneKey_ = paneKey;
        if (pane_) {
            pane_->deleteLater();
        }
        pane_ = nullptr;
        // Cleared before the new pane is built, because buildDocumentView() sets it again for
        // documents.
        documentPane_ = nullptr;
        if (paneKey.startsWith(QLatin1String("lesson:"))) {
            // The "lesson:" prefix is given only when a lesson is loaded, so dereferencing it
            // holds here.
            pane_ = buildPane(*lesson, overlayPaneShown ? sidePanel_.data() : nullptr);
        } else if (paneKey.startsWith(QLatin1String("error:"))) {
            // The action invalidates the lesson's provider; the binding from bindLesson() then
            // delivers the new result.
            pane_ = new ErrorView(errorText(lesson_.error()), [this] {
                container_.invalidate(lessonDetailProvider(CourseLessonKey{courseId_, lessonId_}));
            });
        } else if (!paneKey.isEmpty()) {
            // An empty widget holds the place while loading, so that the fade also plays on
            // arrival of the real pane.
            pane_ = new QWidget;
        }
        if (pane_) {
            content_->layout()->addWidget(pane_);
            contentFade_->play(kContentFadeMs);
        }
    } else if (documentPane_ && documentPane_->viewer()) {
        // The viewer keeps the pane it already holds and replaces (deletes) any other.
        documentPane_->viewer()->setSidePane(overlayPaneShown ? sidePanel_.data() : nullptr);
    }
    if (documentPane_ && documentPane_->viewer()) {
        // The toolbar's "Curriculum" toggle exists in the layouts with the pane beside the document.
        documentPane_->viewer()->setCurriculumOpen(showSide && overlays ? std::optional<bool>(curriculumVisible_)
                                                                        : std::nullopt);
    }
    if (sidePanel_ && overlayPaneShown && pane_ && paneKey.startsWith(QLatin1String("loading:"))) {
        // The blank loading pane cannot hold the panel, so it goes to main_, where buildPlayer()
        // places it beside the stage. A change of parent hides a QWidget, which is why
        // buildPlayer() shows it again.
        sidePanel_->setParent(main_);
    }
    if (sidePanel_ && !overlays) {
        sidePanel_->setParent(main_);
    }
    content_->setVisible(!showPlayer);

    // The stage's stamp: text lessons only (documents stamp their pages).
    const bool stamp = lesson && shouldStampEmail(*shape, site_) && !hasDocumentToolbar(*shape, site_);
    watermark_->setVisible(stamp && !email_.isEmpty());
}

void LessonViewerScreen::syncLandscapeChrome(bool hostedVideo)
{
    // The layout hides the title bar only. It asks nothing of the window: on the desktop the
    // system's chrome is the window's full screen, which would widen the very window whose shape
    // chose this layout (past 1200 px it ends the layout, which gives the window back, which
    // starts it again), and on a screen narrower than 1200 px would leave the window full screen
    // without its title bar.
    const QWidget *top = window();
    landscapePhoneVideo_ = isLandscapeVideoLayout(width(), top ? top->width() : width(), top ? top->height() : height(),
                                                  hostedVideo);
}

// Fills the title bar from the current state. The buttons are kept from one rebuild to the next,
// so whatever depends on the lesson has to be set again here or be read at the time of the click.
void LessonViewerScreen::updateBar()
{
    const auto lesson = loadedLesson();
    const auto listed = listedLesson();
    bar_->setVisible(!immersive_ && !documentFullscreen_ && !landscapePhoneVideo_);
    bar_->setTitle(lesson ? lesson->title : listed ? listed->title : QStringLiteral("Lesson"));
    bar_->setLabel(coursePercentLabel(outline_));
    // In this order: the edit-mode switch, the lesson menu, the curriculum button.
    QList<QWidget *> actions;
    if (administrator_ && !immersive_) {
        if (!adminSwitch_) {
            adminSwitch_ = new AdminEditModeSwitch(container_);
        }
        actions << adminSwitch_;
    }
    if (editMode_ && lesson && !immersive_) {
        if (!adminEditActions_) {
            auto *menu = new AppPopupMenuButton({}, {});
            menu->setObjectName(QStringLiteral("admin-lesson-menu"));
            menu->setTooltip(QStringLiteral("Edit lesson"));
            connect(menu, &AppPopupMenuButton::selected, this,
                    [this](const QVariant &value) { runAdminLessonAction(AdminLessonAction(value.toInt())); });
            adminEditActions_ = menu;
        }
        const LessonType type = lesson->type;
        // Replaced on each run because the menu button can outlive a change of lesson, and the
        // entries depend on the lesson's type.
        static_cast<AppPopupMenuButton *>(adminEditActions_.data())->setItemBuilder([type] {
            QList<AppMenuEntry *> entries;
            for (AdminLessonAction action : adminLessonActions(type)) {
                // The action travels as the item's integer value and is cast back in the handler
                // connected above.
                auto *item = new AppPopupMenuItem(int(action), adminLessonActionLabel(action));
                item->setItemHeight(40);
                item->setPadding(QMargins(14, 0, 14, 0));
                entries << item;
            }
            return entries;
        });
        actions << adminEditActions_;
    } else if (adminEditActions_) {
        adminEditActions_->deleteLater();
        adminEditActions_ = nullptr;
    }
    const std::optional<LessonShape> shape = lesson ? std::optional<LessonShape>(LessonShape::of(*lesson))
                                             : listed ? std::optional<LessonShape>(LessonShape{listed->type, std::nullopt})
                                                      : std::nullopt;
    const bool textLesson = shape && shape->type == LessonType::text;
    // On a narrow page the button appears for any lesson once the outline is known and opens the
    // sheet. On a wide page it appears for text lessons and toggles the pane; documents have a
    // toggle in their own toolbar.
    const bool button = !immersive_ && outline_ && (!wide() || (textLesson && wideWithOutline()));
    if (button) {
        if (!curriculumButton_) {
            curriculumButton_ = new QToolButton;
            curriculumButton_->setObjectName(QStringLiteral("curriculum-button"));
            // A list icon (20 px, on-surface).
            curriculumButton_->setIcon(QIcon(tintedPixmap(kitGlyph(KitGlyph::menu), 20, AppTheme::colorScheme().onSurface,
                                                          devicePixelRatioF())));
            curriculumButton_->setIconSize(QSize(20, 20));
            curriculumButton_->setToolTip(QStringLiteral("Curriculum"));
            curriculumButton_->setAccessibleName(QStringLiteral("Curriculum"));
            curriculumButton_->setAutoRaise(true);
            curriculumButton_->setFixedSize(40, 44);
            connect(curriculumButton_, &QToolButton::clicked, this, [this] {
                // Checked at the click, since the same button can stay in place while a resize
                // moves the page between narrow and wide.
                if (wide()) {
                    toggleCurriculum();
                } else {
                    openCurriculumSheet();
                }
            });
        }
        actions << curriculumButton_;
    } else if (curriculumButton_) {
        // Deferred deletion, as this can run inside the button's own clicked signal.
        curriculumButton_->deleteLater();
        curriculumButton_ = nullptr;
    }
    bar_->setActions(actions);
}

// Builds the previous and next buttons. Their targets are fixed when the footer is made, which
// fits because a change of lesson also makes a new panel. Without a target the handler opens
// nothing.
QWidget *LessonViewerScreen::playerFooter(std::function<void()> beforeOpen)
{
    const auto previous = outline_ ? outline_->previousLesson(lessonId_) : std::nullopt;
    const auto next = outline_ ? outline_->nextLesson(lessonId_) : std::nullopt;
    auto open = [this, beforeOpen](std::optional<OutlineLesson> target) {
        return [this, beforeOpen, target] {
            if (beforeOpen) {
                beforeOpen();
            }
            if (target) {
                openLesson(target->id);
            }
        };
    };
    return new LessonPlayerFooter(previous, next, open(previous), open(next));
}

// Builds the panel for the side or for the sheet from the current outline, which must be present.
// The outline is narrowed to the module of the current lesson, and the module's title heads it.
CourseCurriculumPanel *LessonViewerScreen::makeCurriculumPanel(bool collapsed, bool inSheet)
{
    CourseCurriculumPanel::Params params;
    params.courseId = courseId_;
    params.outline = outline_->scopedToModule(lessonId_);
    params.currentLessonId = lessonId_;
    if (const auto module = outline_->moduleForLesson(lessonId_)) {
        params.contextTitle = module->title;
    } else if (!inSheet) {
        // Outside the sheet, a lesson that belongs to no module is headed by its section instead.
        if (const auto section = outline_->sectionForLesson(lessonId_)) {
            params.contextTitle = section->title;
        }
    }
    std::function<void()> beforeOpen;
    if (inSheet) {
        beforeOpen = [this] { closeCurriculumSheet(); };
    } else {
        // Deferred, because toggling changes the key and rebuild() then replaces the very panel
        // whose callback is running. Selecting a lesson below waits for the same reason.
        params.onToggle = [this] { QTimer::singleShot(0, this, [this] { toggleCurriculum(); }); };
    }
    params.onSelect = [this, beforeOpen](const QString &id) {
        QTimer::singleShot(0, this, [this, beforeOpen, id] {
            if (beforeOpen) {
                beforeOpen();
            }
            openLesson(id);
        });
    };
    params.collapsed = collapsed;
    if (!collapsed) {
        params.footer = playerFooter(beforeOpen);
    }
    // A sheet panel starts without a parent; openCurriculumSheet() puts it into the scrim, which
    // then owns it.
    auto *panel = new CourseCurriculumPanel(container_, std::move(params), inSheet ? nullptr : main_);
    return panel;
}

void LessonViewerScreen::toggleCurriculum()
{
    curriculumVisible_ = !curriculumVisible_;
    rebuild();
}

void LessonViewerScreen::openCurriculumSheet()
{
    // The panel cannot be built without an outline, and a second sheet must not cover the first.
    if (!outline_ || sheet_) {
        return;
    }
    auto *scrim = new SheetScrim([this] { closeCurriculumSheet(); }, this);
    sheet_ = scrim;
    auto *panel = makeCurriculumPanel(false, true);
    // Done before the scrim is shown, so the panel appears with it; a child added to a visible
    // parent stays hidden until shown itself.
    panel->setParent(scrim);
    panel->setObjectName(QStringLiteral("curriculum-sheet-panel"));
    scrim->setGeometry(rect());
    // On a page 720 px high this gives 633 (633.6 cut down), so the panel starts at y = 87 and the
    // strip above it can be tapped to close.
    const int sheetHeight = int(height() * 0.88);
    panel->setGeometry(0, height() - sheetHeight, width(), sheetHeight);
    scrim->show();
    scrim->raise();
}

// The scrim may be handling the tap that led here, so it is deleted later. The pointer is cleared
// at once, which lets a new sheet open straight away.
void LessonViewerScreen::closeCurriculumSheet()
{
    if (sheet_) {
        sheet_->deleteLater();
        sheet_ = nullptr;
    }
}

// Returns a new widget without a parent, which buildStage() puts into the content layout. Each
// std::get relies on lessonPaneKind() choosing the case that matches the content held; a mismatch
// would throw.
QWidget *LessonViewerScreen::buildPane(const LessonDetail &lesson, QWidget *overlayPane)
{
    switch (lessonPaneKind(lesson, site_)) {
    case LessonPaneKind::noContent:
        return new ErrorView(kNoContentMessage);
    case LessonPaneKind::hostedVideo: {
        auto *black = new QWidget;
        black->setStyleSheet(QStringLiteral("background:#000;"));
        return black;
    }
    case LessonPaneKind::document:
        return buildDocumentView(lesson, overlayPane);
    case LessonPaneKind::quiz: {
        const auto &quiz = std::get<QuizLessonContent>(*lesson.content);
        quizzes::QuizIntroScreen::Params params;
        params.courseId = courseId_;
        params.lessonId = lesson.id;
        params.title = quiz.title;
        params.timeLimitSeconds = quiz.timeLimitSeconds ? std::optional<int>(int(*quiz.timeLimitSeconds)) : std::nullopt;
        params.passingScorePercent = int(quiz.passingScorePercent);
        params.maxAttempts = int(quiz.maxAttempts);
        params.questionsPerPage = int(quiz.questionsPerPage);
        // The quiz and assignment callbacks hold the reporter weakly and not the page, so a result
        // that comes after closing is dropped.
        std::weak_ptr<LessonProgressReporter> reporter = reporter_;
        params.onAttemptFinished = [reporter](quizzes::QuizAttemptStatus status) {
            if (auto r = reporter.lock()) {
                r->onQuizAttemptFinished(quizzes::wireValue(status));
            }
        };
        return new quizzes::QuizIntroScreen(container_, std::move(params));
    }
    case LessonPaneKind::assignment: {
        std::weak_ptr<LessonProgressReporter> reporter = reporter_;
        return new assignments::AssignmentLessonView(container_, courseId_, lesson.id,
                                                     std::get<AssignmentLessonContent>(*lesson.content), [reporter] {
                                                         if (auto r = reporter.lock()) {
                                                             r->onAssignmentSubmitted();
                                                         }
                                                     });
    }
    case LessonPaneKind::text:
        return new TextLessonView(std::get<TextLessonContent>(*lesson.content), overlayPane);
    }
    return new QWidget;
}

// Turns the lesson into viewer options, or into an error view when documentPaneInputs() answers
// with a message instead of inputs.
QWidget *LessonViewerScreen::buildDocumentView(const LessonDetail &lesson, QWidget *overlayPane)
{
    const auto repository = container_.read(courseContentRepositoryProvider);
    const auto inputs = documentPaneInputs(lesson, repository->documentUrl(courseId_, lesson.id), site_);
    if (const QString *message = std::get_if<QString>(&inputs)) {
        if (overlayPane) {
            // The error view cannot hold the panel, so it goes back to main_.
            overlayPane->setParent(main_);
        }
        return new ErrorView(*message);
    }
    const auto &pane = std::get<DocumentPaneInputs>(inputs);
    DocumentViewerOptions options;
    options.courseId = courseId_;
    options.lessonId = lesson.id;
    options.documentUrl = pane.documentUrl;
    // Documents of the legacy site get a fixed set of headers copied here; the others obtain
    // theirs through the repository when the viewer asks.
    if (pane.headers == DocumentPaneInputs::Headers::legacySite) {
        const OrderedHeaders legacy = moodlePdfRequestHeaders(site_);
        options.authHeaders = [legacy]() -> QCoro::Task<PdfHeaders> {
            PdfHeaders headers;
            for (const auto &header : legacy) {
                headers.insert(header.first.toUtf8(), header.second.toUtf8());
            }
            co_return headers;
        };
    } else {
        options.authHeaders = documentHeadersProvider(repository);
    }
    if (pane.loadTimeout) {
        options.loadTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(*pane.loadTimeout);
    }
    std::weak_ptr<LessonProgressReporter> reporter = reporter_;
    const QString lessonId = lesson.id;
    options.onProgress = [reporter, lessonId](int page, int totalPages, bool reachedEnd) {
        // Page reports are tied to the lesson the viewer was built for. Once the reporter has
        // moved to another lesson, late reports from this viewer are ignored.
        if (auto r = reporter.lock(); r && r->lessonId() == lessonId) {
            r->reportDocumentProgress(page, totalPages, reachedEnd);
        }
    };
    // The toggle is always handed over: the layout decides on every rebuild whether the toolbar
    // shows it (setCurriculumOpen), so a pane built while the page was narrow gets it once wide.
    options.onToggleCurriculum = [this] { QTimer::singleShot(0, this, [this] { toggleCurriculum(); }); };
    if (wideWithOutline() && !immersive_ && !documentFullscreen_) {
        options.curriculumOpen = curriculumVisible_;
    }
    options.sidePane = overlayPane;
    options.onFullscreenChanged = [this](bool fullscreen) {
        // Deferred, because the handler runs rebuild() and the viewer is still in the middle of
        // its own change.
        QTimer::singleShot(0, this, [this, fullscreen] { onDocumentFullscreenChanged(fullscreen); });
    };
    if (pane.shareable && lesson.content) {
        const PdfLessonContent content = std::get<PdfLessonContent>(*lesson.content);
        const QString title = lesson.title;
        options.onShare = [this, title, content](QRect) { exportPdf(title, content, false); };
        options.onSaveCopy = [this, title, content] { exportPdf(title, content, true); };
    }
    auto *view = new DocumentLessonView(container_, std::move(options));
    view->setObjectName(QStringLiteral("doc-%1-%2-%3").arg(courseId_, lesson.id).arg(quintptr(this)));
    // Remembered so that later rebuilds can swap the side panel and toggle within this viewer, and
    // so that leaveDocumentFullscreen() can reach it.
    documentPane_ = view;
    // The opening is reported once the document has opened (it has pages): a document that fails
    // to load leaves the lesson's progress as it was.
    if (DocumentViewerView *viewer = view->viewer()) {
        std::weak_ptr<LessonProgressReporter> opening = reporter_;
        connect(viewer, &DocumentViewerView::pageInfoChanged, this, [opening, lessonId](int, int totalPages) {
            if (auto r = opening.lock(); r && totalPages > 0) {
                r->noteDocumentOpening(lessonId);
            }
        });
        // A viewer that already has its pages may have sent the signal before the connection was
        // made, so this case is reported separately.
        if (viewer->totalPages() > 0) {
            afterFrame([this, lessonId] { reporter_->noteDocumentOpening(lessonId); });
        }
    }
    return view;
}

// Downloads the lesson's PDF and then either saves a copy (save is true) or opens the share sheet.
// Address, name and source are fixed before the download starts, so changing lessons meanwhile
// does not change what is exported.
void LessonViewerScreen::exportPdf(const QString &title, const PdfLessonContent &content, bool save)
{
    SnackBarHost::of(*this).show(SnackBarContent{kPreparingPdfMessage});
    std::weak_ptr<bool> alive = alive_;
    QPointer<LessonViewerScreen> self(this);
    const auto repository = container_.read(courseContentRepositoryProvider);
    const QUrl documentUrl = repository->documentUrl(courseId_, lessonId_);
    const LegacySite site = site_;
    const std::optional<QString> source = content.sourceUrl;
    const QString name = pdfShareFileName(title);
    Clock *clock = &clock_;
    // Everything comes in as a parameter, because the lambda is a temporary and its captures would
    // be gone after the first co_await. The shared repository stays alive in the coroutine's
    // frame.
    [](QPointer<LessonViewerScreen> self, std::weak_ptr<bool> alive, std::shared_ptr<CourseContentRepository> repository,
       QUrl documentUrl, std::optional<QString> source, LegacySite site, QString name, bool save,
       Clock *clock) -> QCoro::Task<> {
        bool ok = true;
        try {
            auto http = std::make_shared<NetworkPlainHttpGet>(*clock, site);
            DocumentHeadersSource headers = [repository]() { return repository->documentAuthHeaders(); };
            const QByteArray bytes = co_await downloadLessonPdf(*http, headers, documentUrl, source, site);
            // The page can close during the download; then nothing is saved or shared and no
            // message is shown.
            if (!self || alive.expired()) {
                co_return;
            }
            SnackBarHost::of(*self).hideCurrent();
            if (save) {
                auto picker = platformServices().get<ServiceRole::filePicker>();
                co_await saveLessonPdfCopy(bytes, name, picker, self.data());
            } else {
                auto sheet = platformServices().get<ServiceRole::shareSheet>();
                shareLessonPdf(bytes, name, QDir::tempPath(), *sheet);
            }
        } catch (...) {
            // Failures in downloading, saving and sharing all end here and lead to the same
            // message.
            ok = false;
        }
        if (!ok && self && !alive.expired()) {
            SnackBarHost::of(*self).show(SnackBarContent{kPdfExportFailedMessage});
        }
    }(self, alive, repository, documentUrl, source, site, name, save, clock);
}

// Needs a loaded lesson, since the title and id come from it. Editing runs as a coroutine below;
// the other actions open a grading page at once.
void LessonViewerScreen::runAdminLessonAction(AdminLessonAction action)
{
    const auto lesson = loadedLesson();
    if (!lesson) {
        return;
    }
    if (action != AdminLessonAction::editLesson) {
        const auto pages = container_.read(grading::gradingPagesProvider);
        if (action == AdminLessonAction::questions) {
            pages->openQuizQuestions(this, lesson->id, lesson->title);
        } else if (action == AdminLessonAction::attempts) {
            pages->openQuizAttempts(this, lesson->id, lesson->title);
        } else {
            // Takes every action not named above, so a new action added to the menu would open the
            // submissions unless it gets its own branch.
            pages->openAssignmentSubmissions(this, lesson->id, lesson->title);
        }
        return;
    }
    [](QPointer<LessonViewerScreen> self, state::Container *container, QString courseId, QString lessonId) -> QCoro::Task<> {
        std::optional<admin_courses::AttachedLesson> attached;
        try {
            // The editor needs the lesson's section and its entry in the course structure, which
            // the lesson detail shown here does not supply.
            attached = co_await admin_courses::findAttachedLesson(*container, courseId, lessonId);
        } catch (...) {
            if (self) {
                ErrorPresenter::showSnackBar(self.data(), std::current_exception());
            }
            co_return;
        }
        // Checked again after each wait, because the user can leave the page during the lookup or
        // while the dialog is open.
        if (!self) {
            co_return;
        }
        if (!attached) {
            SnackBarHost::of(*self).show(SnackBarContent{QStringLiteral("Could not find this lesson in the course structure.")});
            co_return;
        }
        const auto dialogs = container->read(admin_courses::courseAuthoringDialogsProvider);
        co_await dialogs->showLessonEditorDialog(self, courseId, attached->sectionId, attached->lesson);
        if (!self) {
            co_return;
        }
        // Done whenever the dialog closes, whether or not something was saved; the page's own
        // binding then brings the fresh detail.
        container->invalidate(lessonDetailProvider(CourseLessonKey{courseId, lessonId}));
        admin_courses::invalidateAdminCourseView(*container, courseId, attached->sectionId);
    }(this, &container_, courseId_, lesson->id);
}

// Returns false when the request was used up by leaving a full-screen mode, which keeps the page
// open; the next request then closes it.
bool LessonViewerScreen::willPop()
{
    // The navigator's back request (the mouse's back button, Alt+Left) leaves a full screen first,
    // as the title bar's back button does.
    if (leaveDocumentFullscreen()) {
        return false;
    }
    if (immersive_) {
        setImmersive(false);
        return false;
    }
    return true;
}

void LessonViewerScreen::back()
{
    if (leaveDocumentFullscreen()) {
        return;
    }
    if (immersive_) {
        setImmersive(false);
        return;
    }
    const auto router = container_.read(routerProvider);
    if (router->canPop()) {
        router->pop();
    } else {
        // With nothing to return to, for example when the lesson was the first page opened, back
        // leads to the outline of the course.
        router->go(AppRoutes::courseOutlinePath(courseId_));
    }
}

// Returns true when there was a document full screen to leave, so that callers stop after this one
// step.
bool LessonViewerScreen::leaveDocumentFullscreen()
{
    // The viewer tells its change after the frame; its own state is the current one.
    if (DocumentViewerView *viewer = documentPane_ ? documentPane_->viewer() : nullptr; viewer && viewer->isFullscreen()) {
        // The viewer reports the change through onFullscreenChanged, and that handler restores the
        // window and rebuilds.
        viewer->setFullscreen(false);
        return true;
    }
    if (documentFullscreen_) {
        // The page still counts as full screen though no viewer is, for instance because the pane
        // was replaced; the page then ends the mode itself.
        onDocumentFullscreenChanged(false);
        return true;
    }
    return false;
}

// Receives keys pressed inside the embedded player, which come by name and not as key events of
// this page.
void LessonViewerScreen::onPlayerShortcut(const QString &name)
{
    if (name == QLatin1String("f")) {
        onFullscreenShortcut();
    } else if (name == QLatin1String("escape")) {
        setImmersive(false);
    }
}

void LessonViewerScreen::onFullscreenShortcut()
{
    if (allowsImmersive()) {
        setImmersive(!immersive_);
    }
}

// Closes one layer for each press: the sheet, then a document's full screen, then full-window
// video. With none of them open, the last call changes nothing.
void LessonViewerScreen::onEscapeShortcut()
{
    if (sheet_) {
        closeCurriculumSheet();
    } else if (!leaveDocumentFullscreen()) {
        setImmersive(false);
    }
}

void LessonViewerScreen::dispatchPlayerMedia(const QString &action)
{
    // A parked player still exists, so the key must also depend on the player being the visible
    // layer.
    if (hostedPlayer_ && playerShown_) {
        hostedPlayer_->dispatchMediaKey(action);
    }
}

void LessonViewerScreen::onDocumentFullscreenChanged(bool fullscreen)
{
    // leaveDocumentFullscreen() and the viewer's deferred report can announce the same change; the
    // second one stops here.
    if (fullscreen == documentFullscreen_) {
        return;
    }
    documentFullscreen_ = fullscreen;
    applySystemChrome(fullscreen);
    rebuild();
}

void LessonViewerScreen::setImmersive(bool on)
{
    if (on == immersive_) {
        return;
    }
    // Set before the calls below, because rebuild() reads it, and so does the rebuild that follows
    // when the window changes size.
    immersive_ = on;
    rebuild();
    applySystemChrome(on);
}

void LessonViewerScreen::leaveImmersiveIfCompact()
{
    // Full-window mode needs a window of 1200 px or more (and a video).
    if (immersive_ && !allowsImmersive()) {
        setImmersive(false);
    }
}

void LessonViewerScreen::leaveImmersiveIfNotVideo()
{
    // While the lesson has not loaded, the mode stays, so a video that is still on its way does
    // not drop out of it.
    if (const auto lesson = loadedLesson(); immersive_ && lesson && !isHostedVideo(LessonShape::of(*lesson), site_)) {
        setImmersive(false);
    }
}

void LessonViewerScreen::applySystemChrome(bool hide)
{
    if (systemChrome_) {
        systemChrome_(hide);
    }
}

// Keys for the page. Space and the arrows are consumed even when no player is shown. Shift is not
// among the excluded modifiers, so Shift+F acts like F.
void LessonViewerScreen::keyPressEvent(QKeyEvent *event)
{
    if (lockView_ || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        // The base class ignores the event, which passes combinations such as Alt+Left on to the
        // parent widgets.
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_F:
        onFullscreenShortcut();
        return;
    case Qt::Key_Escape:
        onEscapeShortcut();
        return;
    case Qt::Key_Space:
        dispatchPlayerMedia(QStringLiteral("space"));
        return;
    case Qt::Key_Left:
        dispatchPlayerMedia(QStringLiteral("seekBack"));
        return;
    case Qt::Key_Right:
        dispatchPlayerMedia(QStringLiteral("seekForward"));
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void LessonViewerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Without focus on the page, the shortcuts in keyPressEvent() would not work until the user
    // clicked into it.
    setFocus(Qt::OtherFocusReason);
}

// Rebuilds at each size, since the width chooses between side panel, sheet and title bar buttons.
// The keys in rebuild() and buildStage() keep existing widgets while the arrangement stays the
// same.
void LessonViewerScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wasWide = !sideKey_.isEmpty();
    rebuild();
    if (immersive_ && !allowsImmersive()) {
        // Deferred and checked again in leaveImmersiveIfCompact(), so a size passed through
        // briefly does not end the mode.
        afterFrame([this] { leaveImmersiveIfCompact(); });
    }
    Q_UNUSED(wasWide);
    if (sheet_) {
        sheet_->setGeometry(rect());
    }
}

// Places the widgets that already exist and creates none. The stage gets what the side panel
// leaves over; the content, the player and the watermark then fill the stage or its upper part.
void LessonViewerScreen::buildPlayer()
{
    const QRect area = main_->rect();
    const auto lesson = loadedLesson();
    const auto listed = listedLesson();
    const std::optional<LessonShape> shape = lesson ? std::optional<LessonShape>(LessonShape::of(*lesson))
                                             : listed ? std::optional<LessonShape>(LessonShape{listed->type, std::nullopt})
                                                      : std::nullopt;
    const bool overlays = shape && overlaysCurriculum(*shape, site_);
    QRect stageRect = area;
    const bool column = sidePanel_ && !overlays && wideWithOutline() && !immersive_ && !documentFullscreen_;
    if (column) {
        // With an area of 1300 by 700 and a pane of 340, the padded box starts at x = 24 and is
        // 1260 wide. The stage gets 1260 - 16 - 340 = 904, the pane starts at 944 and ends at
        // 1284, 16 px from the edge.
        const QRect padded = area.adjusted(24, 8, -16, -8);
        const int paneWidth = curriculumPaneWidth(width());
        stageRect = QRect(padded.left(), padded.top(), padded.width() - kGap - paneWidth, padded.height());
        // A collapsed panel takes just the height it asks for, not the full column.
        const int paneHeight = sidePanel_->isCollapsed() ? sidePanel_->sizeHint().height() : padded.height();
        // QRect::right() is the last pixel inside the rectangle, so 1 is added before the gap.
        sidePanel_->setGeometry(stageRect.right() + 1 + kGap, padded.top(), paneWidth, paneHeight);
        sidePanel_->show();
        sidePanel_->raise();
    } else if (sidePanel_ && overlays && pane_ && paneKey_.startsWith(QLatin1String("loading:"))) {
        const int paneWidth = curriculumPaneWidth(width());
        // An overlay panel stands beside the stage while its lesson loads. With the same 1300 and
        // 340 the stage is 928 wide and the pane again starts at x = 944, so it keeps the
        // horizontal place it has in the column arrangement.
        stageRect = QRect(area.left(), area.top(), area.width() - kGap - paneWidth - 16, area.height());
        sidePanel_->setGeometry(stageRect.right() + 1 + kGap, area.top(), paneWidth, area.height() - 8);
        sidePanel_->show();
    } else if (sidePanel_ && overlays) {
        const int paneWidth = curriculumPaneWidth(width());
        sidePanel_->setFixedWidth(paneWidth);
        sidePanel_->setContentsMargins(0, 0, 16, 8);
        // The right margin of 16 lies inside the widget, so it is added to the width: a pane of
        // 340 becomes 356 and keeps 340 for its content. Position and height are left to the pane
        // that holds it.
        sidePanel_->setFixedWidth(paneWidth + 16);
    }
    stage_->setGeometry(stageRect);
    const QRect local = stage_->rect();
    content_->setGeometry(local);
    if (playerFrame_) {
        // On a wide page the player gets a rounded border and a height of its own at the top of
        // the stage. Full-window mode and narrow pages let it fill the stage.
        const bool framed = wideWithOutline() && !(shape && hasDocumentToolbar(*shape, site_)) && !immersive_;
        if (framed) {
            playerFrame_->setGeometry(0, 0, local.width(), framedPlayerHeight(local.width(), local.height()));
            playerFrame_->setStyleSheet(QStringLiteral("#lesson-player-frame{background:#000;border:1px solid %1;border-radius:12px;}")
                                            .arg(AppTheme::colorScheme().outlineVariant.name()));
            // Leaves one pixel free on each side, because the player view would otherwise cover
            // the frame's border.
            playerFrame_->layout()->setContentsMargins(1, 1, 1, 1);
            hostedPlayer_->setCornerRadius(12);
        } else {
            playerFrame_->setGeometry(local);
            playerFrame_->setStyleSheet(QStringLiteral("#lesson-player-frame{background:#000;}"));
            playerFrame_->layout()->setContentsMargins(0, 0, 0, 0);
            hostedPlayer_->setCornerRadius(0);
        }
        veil_->setGeometry(playerFrame_->rect());
        // Raising goes from bottom to top: the player above the content, the veil above the video,
        // the watermark above the stage's other children and the sheet above the page. Another
        // order would hide one behind the next.
        playerFrame_->raise();
        veil_->raise();
    }
    watermark_->setGeometry(local);
    watermark_->raise();
    if (sheet_) {
        sheet_->raise();
    }
}

} // namespace vardek::course_content
