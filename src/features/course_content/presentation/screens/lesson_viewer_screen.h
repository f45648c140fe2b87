#pragma once

// LessonViewerScreen: the page of "/courses/:courseId/lessons/:lessonId". One page per course
// (page key "course-player-" + course id): moving to another lesson of the course replaces the
// location and keeps the page, its video web view, its curriculum's visibility and its full-window
// mode. It shows the lesson's pane by type (the video player, the document pane, the article, the
// quiz intro, the assignment pane) under the title bar, with the course's curriculum beside the
// stage from 1200 px (in a sheet below that), the enrolment lock instead of everything when the
// user may not see the lesson, and reports the view and the progress (LessonProgressReporter).
// F toggles full-window video (a hosted video, a window of 1200 px or more), Escape leaves it;
// Space, Left and Right go to the video player.

#include "core/async/clock.h"
#include "core/router/router.h"
#include "core/state/async_value.h"
#include "features/course_content/domain/course_outline.h"
#include "features/course_content/domain/embed_player_policy.h"
#include "features/course_content/domain/lesson_detail.h"
#include "features/course_content/domain/lesson_player_rules.h"
#include "features/course_content/presentation/widgets/course_curriculum_panel.h"

#include <QPointer>
#include <QToolButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace vardek {
class ContentEmailWatermark;
class DocumentViewerView;
class FadeCover;
namespace state {
class Container;
}
} // namespace vardek

namespace vardek::course_content {

class CoursePlayerBar;
class DocumentLessonView;
class EmbeddedPlayerView;
class LessonProgressReporter;
struct PdfLessonContent;

class LessonViewerScreen : public QWidget, public RouteAware {
    Q_OBJECT
public:
    LessonViewerScreen(state::Container &container, QString courseId, QString lessonId, QWidget *parent = nullptr,
                       Clock &clock = Clock::system(), LegacySite site = LegacySite::configured());
    ~LessonViewerScreen() override;

    // How long a new content pane (loading, error or a lesson) takes to fade in.
    static constexpr int kContentFadeMs = 180;

    // The route's page key of a lesson page.
    static QString pageKey(const QString &courseId) { return QStringLiteral("course-player-") + courseId; }

    void routeChanged(const RouteMatch &match) override;
    // A back request of the navigator (the mouse's back button, Alt+Left) leaves the document's
    // full screen or the full-window video first, and keeps the page.
    bool willPop() override;
    // Moves to another lesson of the course (the curriculum and the footer): replaces the location.
    void openLesson(const QString &lessonId);

    // How the page asks the platform to hide (true) or restore the system's chrome; the window's
    // full-screen state by default.
    void setSystemChromeHandler(std::function<void(bool)> handler) { systemChrome_ = std::move(handler); }

    const QString &lessonId() const { return lessonId_; }
    CoursePlayerBar *titleBar() const { return bar_; }
    EmbeddedPlayerView *player() const { return hostedPlayer_; }
    QWidget *currentPane() const { return pane_; }
    FadeCover *contentFade() const { return contentFade_; }
    CourseCurriculumPanel *curriculumPane() const { return sidePanel_; }
    QWidget *curriculumSheet() const { return sheet_; }
    QToolButton *curriculumButton() const { return curriculumButton_; }
    QWidget *stage() const { return stage_; }
    QWidget *playerFrame() const { return playerFrame_; }
    bool isImmersive() const { return immersive_; }
    bool isDocumentFullscreen() const { return documentFullscreen_; }
    bool isCurriculumVisible() const { return curriculumVisible_; }
    bool isLocked() const { return lockView_ != nullptr; }
    LessonProgressReporter &reporter() const { return *reporter_; }

    // A back request (the title bar's back button, Escape): leaves the document's full screen or
    // the full-window video when one is on, else leaves the page (pop, or the course's outline).
    void back();
    // Leaves the document viewer's full screen; false when it was not on.
    bool leaveDocumentFullscreen();

    // The document pane's and the player's hooks (also for tests).
    void onPlayerShortcut(const QString &name);
    // "f": full-window mode on or off where it applies; Escape: the sheet, the document's full
    // screen, then full-window mode, whichever is open first.
    void onFullscreenShortcut();
    void onEscapeShortcut();
    // A media action ("space", "seekBack", "seekForward") for the shown hosted player.
    void dispatchPlayerMedia(const QString &action);
    void onDocumentFullscreenChanged(bool fullscreen);
    // The administrators' lesson menu (edit mode on, lesson loaded, no full-window video), or null.
    QWidget *adminLessonMenu() const { return adminEditActions_; }
    void runAdminLessonAction(AdminLessonAction action);
    void exportPdf(const QString &title, const PdfLessonContent &content, bool save);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void bindLesson();
    void rebuild();
    // The layout by width: the stage, and the curriculum beside or over it.
    void buildPlayer();
    void afterFrame(std::function<void()> work);
    std::optional<LessonDetail> loadedLesson() const;
    std::optional<OutlineLesson> listedLesson() const;
    bool wide() const;
    bool wideWithOutline() const;
    bool allowsImmersive() const;
    void setImmersive(bool on);
    void toggleCurriculum();
    void openCurriculumSheet();
    void closeCurriculumSheet();
    QWidget *playerFooter(std::function<void()> beforeOpen);
    CourseCurriculumPanel *makeCurriculumPanel(bool collapsed, bool inSheet);
    QWidget *buildPane(const LessonDetail &lesson, QWidget *overlayPane);
    QWidget *buildDocumentView(const LessonDetail &lesson, QWidget *overlayPane);
    void updateBar();
    void ensurePlayer();
    void prefetchNeighbors();
    // Loads the lesson's detail (kept for the moment the user goes there) and, for a hosted video,
    // its embed document. Failures are ignored.
    void warmLesson(const QString &lessonId);
    // The lesson stage: the video player layer, the content layer and the e-mail watermark.
    void buildStage(const std::optional<LessonDetail> &lesson, const std::optional<OutlineLesson> &listed,
                    const std::optional<LessonShape> &shape, bool showSide, bool overlayPaneShown);
    // The landscape video layout (narrower than 1200 px, the window wider than tall, a hosted
    // video): no title bar. The window itself stays as it is (see the definition).
    void syncLandscapeChrome(bool hostedVideo);
    // Full-window mode ends after a frame in which it no longer fits the window, and after a frame
    // or a lesson change in which the loaded lesson is no hosted video.
    void leaveImmersiveIfCompact();
    void leaveImmersiveIfNotVideo();
    void pauseAndReport(const QString &previousLessonId);
    void applySystemChrome(bool hide);

    state::Container &container_;
    Clock &clock_;
    LegacySite site_;
    QString courseId_;
    QString lessonId_;
    std::shared_ptr<LessonProgressReporter> reporter_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    QPointer<QObject> lessonBinding_;
    QPointer<QObject> quizHistoryWatch_;
    state::AsyncValue<LessonDetail> lesson_ = state::AsyncValue<LessonDetail>::loading();
    std::optional<CourseOutline> outline_;
    bool administrator_ = false;
    QString email_;

    bool immersive_ = false;
    bool documentFullscreen_ = false;
    bool landscapePhoneVideo_ = false;
    bool curriculumVisible_ = true;
    std::optional<QString> lastHostedUrl_;
    QString hostedLessonId_;
    bool playerShown_ = false;
    std::function<void(bool)> systemChrome_;

    CoursePlayerBar *bar_ = nullptr;
    QWidget *main_ = nullptr;
    QWidget *lockView_ = nullptr;
    QWidget *stage_ = nullptr;
    QWidget *playerFrame_ = nullptr;
    EmbeddedPlayerView *hostedPlayer_ = nullptr;
    QLabel *veil_ = nullptr;
    QWidget *content_ = nullptr;
    // Fades each new content pane in (the switch of the lesson's load state).
    FadeCover *contentFade_ = nullptr;
    QPointer<QWidget> pane_;
    QString paneKey_;
    QPointer<DocumentLessonView> documentPane_;
    ContentEmailWatermark *watermark_ = nullptr;
    QPointer<CourseCurriculumPanel> sidePanel_;
    QString sideKey_;
    QPointer<QWidget> sheet_;
    QPointer<QToolButton> curriculumButton_;
    QPointer<QWidget> adminSwitch_;
    QPointer<QWidget> adminEditActions_;
    bool editMode_ = false;
};

} // namespace vardek::course_content
