// The lesson player page against the fake service, with a fake web view and a fake document
// viewer: the pane by lesson type and what the document pane hands over, the layout at 1199 and
// 1200 px, full-window video, a lesson change that keeps the page and reports the previous
// lesson's position, and administrators sending no progress.

#include "core/documents/document_viewer_library.h"
#include "core/errors/snack_bar.h"
#include "core/state/providers.h"
#include "features/administration/assessments/presentation/grading_pages.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/administration/courses/presentation/course_authoring_dialogs.h"
#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/webview/web_engine_library.h"
#include "core/webview/web_view_providers.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/feedback/state_views.h"
#include "features/course_content/application/course_content_providers.h"
#include "features/course_content/application/lesson_progress_reporter.h"
#include "features/course_content/presentation/screens/lesson_viewer_screen.h"
#include "features/course_content/presentation/widgets/document_lesson_view.h"
#include "features/course_content/presentation/widgets/lesson_player_chrome.h"
#include "features/course_content/presentation/widgets/text_lesson_view.h"
#include "features/course_content/presentation/widgets/video/embedded_player_view.h"
#include "features/enrollments/application/enrollment_providers.h"
#include "course_content_fixture.h"
#include "support/enrollments_module.h"
#include "support/annotations_module.h"
#include "support/await.h"
#include "support/demo_pdfs.h"
#include "support/documents_module.h"
#include "core/router/navigator.h"
#include "features/course_content/presentation/widgets/admin_outline_edit_chrome.h"
#include "features/enrollments/application/enrollment_list_controller.h"
#include "features/enrollments/presentation/enrollment_lock_view.h"
#include "features/pdf_annotations/application/pdf_annotations_providers.h"

#include <QScopeGuard>
#include <QTest>
#include <QTemporaryDir>

using namespace vardek;
using namespace vardek::course_content;

namespace {

// Upper limit for the waits below. A wait ends as soon as its condition holds, so the full ten
// seconds are spent only when a check fails.
constexpr int waitMs = 10000;

// Records what the page asks of the web view; answers the position script with `position`.
class FakeWebView final : public EmbeddedWebView {
public:
    using EmbeddedWebView::EmbeddedWebView;
    // Addresses and HTML loads share one list in call order, so `last()` is the newest load of
    // either kind. The "html:" prefix tells them apart.
    QStringList loads;
    QStringList scripts;
    // Read each time the position script runs, so a test can set it at any moment before the page
    // asks.
    qint64 position = 0;

    void configure(const EmbeddedWebViewSettings &) override {}
    void setUserScripts(const QList<EmbeddedUserScript> &) override {}
    void setScriptHandlers(const QStringList &) override {}
    void load(const QUrl &url) override { loads << url.toString(); }
    void loadHtml(const QString &, const QUrl &baseUrl) override { loads << "html:" + baseUrl.toString(); }
    void stop() override {}
    void evaluate(const QString &script, ScriptDone done) override
    {
        scripts << script;
        // The callback may be empty. Otherwise it runs before `evaluate` returns, so the page has
        // the position while it is still handling the lesson change. Scripts other than the
        // position script get no value.
        if (done) {
            done(script.contains("__vardekMediaPosition") ? std::optional<QVariant>(position) : std::nullopt);
        }
    }
};

class FakeWebViewFactory final : public EmbeddedWebViewFactory {
public:
    // The views belong to their parent widgets. An entry turns null when its view is destroyed but
    // stays in the list, so the size counts every view made since the list was last cleared.
    QList<QPointer<FakeWebView>> made;
    EmbeddedWebView *createWebView(QWidget *parent) override
    {
        auto *view = new FakeWebView(parent);
        made << view;
        return view;
    }
};

class FakeDocumentViewer final : public DocumentViewerView {
public:
    using DocumentViewerView::DocumentViewerView;
    // What the page last handed over: first through the options when the viewer is created, later
    // through the setters.
    QPointer<QWidget> side;
    std::optional<bool> open;
    void setCurriculumOpen(std::optional<bool> value) override { open = value; }
    void setSidePane(QWidget *pane) override { side = pane; }
    int currentPage() const override { return 1; }
    int totalPages() const override { return 0; }
    // Filled in by the factory. It has to be set before the state changes, because calling an
    // empty `std::function` throws.
    std::function<void(bool)> onFullscreenChanged;
    bool fullscreen = false;
    bool isFullscreen() const override { return fullscreen; }
    void setFullscreen(bool on) override
    {
        // Only a real change is announced, so a page that sets the same value again from inside
        // the callback starts no loop. The field is updated first, so `isFullscreen` already gives
        // the new state during the callback.
        if (on != fullscreen) {
            fullscreen = on;
            onFullscreenChanged(on);
        }
    }
};

class FakeDocumentFactory final : public DocumentViewerFactory {
public:
    // Copies of the options, callbacks included. Tests call these callbacks to play the viewer's
    // part, for example `onProgress` for a page turn.
    QList<DocumentViewerOptions> made;
    DocumentViewerView *createViewer(state::Container &, DocumentViewerOptions options, QWidget *parent) override
    {
        auto *viewer = new FakeDocumentViewer(parent);
        viewer->side = options.sidePane;
        viewer->open = options.curriculumOpen;
        viewer->onFullscreenChanged = options.onFullscreenChanged;
        made << options;
        return viewer;
    }
};

// Notes each request as kind, id and title in one string instead of opening a page, so a test can
// compare the whole request at once.
class RecordingGradingPages final : public grading::GradingPages {
public:
    QStringList opened;
    void openQuizQuestions(QWidget *, const QString &id, const QString &title) override { opened << "questions " + id + " " + title; }
    void openQuizAttempts(QWidget *, const QString &id, const QString &title) override { opened << "attempts " + id + " " + title; }
    void openAssignmentSubmissions(QWidget *, const QString &id, const QString &title) override
    {
        opened << "submissions " + id + " " + title;
    }
};

class RecordingDialogs final : public admin_courses::CourseAuthoringDialogs {
public:
    // Each entry holds course, section and lesson id, separated by spaces. The lesson id is left
    // out when the editor is opened without a link.
    QStringList editors;
    QCoro::Task<std::optional<admin_courses::SectionFormResult>>
    showSectionFormDialog(QWidget *, std::optional<admin_courses::CourseSection>, std::function<void()>) override
    {
        // Finishes at once without a result, so no dialog can hold up a test.
        co_return std::nullopt;
    }
    QCoro::Task<> showLessonEditorDialog(QWidget *, QString courseId, QString sectionId,
                                         std::optional<admin_courses::SectionLesson> link) override
    {
        editors << courseId + " " + sectionId + " " + (link ? link->lesson.id : QString());
        co_return;
    }
    QCoro::Task<std::optional<QList<admin_courses::AdminSection>>> showAttachSectionDialog(QWidget *) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QList<admin_courses::AdminLesson>>> showAttachLessonDialog(QWidget *) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<> showEditModuleCardDialog(QWidget *, admin_courses::ModuleCardEdit) override { co_return; }
};

} // namespace

// Drives the real page with a new service fixture and router for each test. `init` installs the
// fakes, a test may replace some of them, and only then is the page opened. Most checks wait on a
// condition, because lessons, outline and reports travel through the fake service asynchronously.
class LessonViewerScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::CourseContentFixture> f_;
    std::shared_ptr<Router> router_;
    std::unique_ptr<LessonViewerScreen> screen_;
    // The container gets plain pointers to the two factories. They therefore live as long as the
    // test object, and only their lists are cleared between tests.
    FakeWebViewFactory webViews_;
    FakeDocumentFactory documents_;
    QTemporaryDir pendingDir_;

    state::Container &container() { return f_->container(); }

    // Opens a lesson and waits until it shows something, either a content pane or the video
    // player. Returns null on a timeout, so callers wrap it in `QVERIFY`. The pane of the expected
    // type may still need a wait of its own.
    LessonViewerScreen *open(const QString &lessonId, QSize size = {1280, 800})
    {
        // The route is pushed so that the router's page count is right for the back tests; the
        // page itself is built here and not by the router.
        router_->push(AppRoutes::lessonViewerPath("course-1", lessonId));
        screen_ = std::make_unique<LessonViewerScreen>(container(), "course-1", lessonId);
        // An empty handler keeps requests for full screen away from the real window. Tests that
        // need to see the requests install their own.
        screen_->setSystemChromeHandler([](bool) {});
        screen_->resize(size);
        screen_->show();
        const bool loaded = QTest::qWaitFor([this] { return screen_->currentPane() || screen_->player(); }, waitMs);
        return loaded ? screen_.get() : nullptr;
    }

    // Hands the page a new match directly, as when a route changes and the page is kept. The
    // router's own list of pages stays as it was.
    void change(const QString &lessonId)
    {
        RouteMatch match;
        match.params = {{"courseId", "course-1"}, {"lessonId", lessonId}};
        screen_->routeChanged(match);
    }

    // The document viewer of the app: vardek_pdf, as the app loads it, over the fake service's
    // documents (l4's handout; l6's deck only when `withSlides`) and annotations.
    void useRealDocumentViewer(bool withSlides = true)
    {
        // Replaces the fake viewer that `setUp` installed, so this has to be called before the
        // page is opened.
        container().overrideWithValue(documentViewerLibraryProvider, loadDocumentViewerLibrary(defaultDocumentViewerLibraryPath()));
        auto &documents = f_->service().addModule<test::DocumentsModule>();
        // The handout has four pages and the deck below three. Tests wait for these totals as the
        // sign that the document has really loaded.
        documents.addDocument("course-1", "l4", test::makeDemoPdf(test::DemoPdfRecipe{"Heart handout", 4, 10, 0}));
        // Without the deck the service has no document for l6, which gives the test of a failing
        // load its case.
        if (withSlides) {
            documents.addDocument("course-1", "l6", test::makeDemoSlideDeck("Extra slides", 3));
        }
        f_->service().addModule<test::AnnotationsModule>();
        // The path is copied into the callback as a string, so the store does not refer to this
        // test object.
        const QString dir = pendingDir_.path();
        container().overrideWithValue(pdf_annotations::pendingAnnotationStoreProvider,
                                      std::make_shared<pdf_annotations::PendingAnnotationStore>([dir] { return dir; }));
    }

    // Null while another kind of pane is shown, and also when the document pane has no viewer.
    // Looked up again at each use, as the page may have changed its pane since.
    DocumentViewerView *documentViewer() const
    {
        auto *pane = qobject_cast<DocumentLessonView *>(screen_->currentPane());
        return pane ? pane->viewer() : nullptr;
    }

    // Lets layouts, rebuilds and deferred deletions finish. A plain `processEvents` does not carry
    // out `deleteLater`, so those events are sent explicitly. The last pass handles whatever the
    // deletions posted in turn.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Counts the progress requests the server has received so far. Requests arrive asynchronously,
    // so a test has to wait for the count or compare it with an earlier one.
    int progressReports(const QString &lessonId) const
    {
        return f_->service().server().count("PUT", "/api/v1/courses/course-1/lessons/" + lessonId + "/progress");
    }

private Q_SLOTS:
    // Without motion the other tests need not wait for transitions; the fade test switches motion
    // on for itself.
    void initTestCase() { setShouldReduceMotion(true); }

    void init() { setUp(false); }

    // Qt Test runs only slots without parameters, so this is a helper and not a test.
    // Administrator tests call it a second time after `init`, and it then rebuilds everything for
    // the other account.
    void setUp(bool administrator)
    {
        // The old page still uses the old container and router, so it has to go before they are
        // replaced.
        screen_.reset();
        f_ = std::make_unique<test::CourseContentFixture>();
        f_->signIn(administrator ? f_->app->admin() : f_->app->student());
        router_ = test::CourseContentFixture::recordingRouter();
        container().overrideWithValue(routerProvider, router_);
        container().overrideWithValue(webEngineLibraryProvider, WebEngineLibrary{nullptr, {}, &webViews_});
        container().overrideWithValue(documentViewerLibraryProvider, DocumentViewerLibrary{&documents_, {}});
        // The factories outlive each test, so their lists are emptied; otherwise a check for
        // exactly one viewer would count those of earlier tests.
        webViews_.made.clear();
        documents_.made.clear();
    }

    // Also runs after a failed check, so a page left open by one test cannot reach the next. The
    // page goes first, then its router, then the fixture with the container.
    void cleanup()
    {
        screen_.reset();
        router_.reset();
        f_.reset();
    }

    void documentPaneGetsTheServiceAddressAndSharing()
    {
        QVERIFY(open("l4"));
        QTRY_COMPARE_WITH_TIMEOUT(documents_.made.size(), 1, waitMs);
        const DocumentViewerOptions &options = documents_.made.first();
        QCOMPARE(options.courseId, QString("course-1"));
        QCOMPARE(options.lessonId, QString("l4"));
        // Only the end of the address is compared; what stands before the path is up to the
        // fixture's service.
        QVERIFY(options.documentUrl.endsWith("/api/v1/courses/course-1/lessons/l4/document"));
        QVERIFY(!options.loadTimeout);
        QVERIFY(options.onShare && options.onSaveCopy); // the fixture's PDF allows sharing
        QVERIFY(!options.adminPreview);
        // The document's own reading progress becomes a report.
        const int before = progressReports("l4");
        // Plays the viewer reporting page 3 of 10. Comparing with the count taken just before
        // keeps an earlier report for l4 from passing the check.
        options.onProgress(3, 10, false);
        QTRY_VERIFY_WITH_TIMEOUT(progressReports("l4") > before, waitMs);
    }

    void aNewContentPaneFadesIn()
    {
        setShouldReduceMotion(false);
        // A failing check returns from the test early, so the setting is restored by a guard;
        // otherwise the remaining tests would run with animations.
        const auto reduceAgain = qScopeGuard([] { setShouldReduceMotion(true); });
        QVERIFY(open("l4"));
        FadeCover *fade = screen_->contentFade();
        // Waits for the opening's own fade to end, so that the spy created next counts only fades
        // caused by the lesson change.
        QTRY_VERIFY_WITH_TIMEOUT(!fade->isVisible(), waitMs);
        QSignalSpy fades(fade, &FadeCover::fadeStarted);
        QWidget *before = screen_->currentPane();
        change("l2");
        QTRY_VERIFY_WITH_TIMEOUT(screen_->currentPane() != before, waitMs);
        QVERIFY(fades.count() >= 1);
        // The cover has to fill its parent completely, or part of the new pane would show without
        // the fade.
        QCOMPARE(fade->geometry(), fade->parentWidget()->rect());
        QTRY_VERIFY_WITH_TIMEOUT(!fade->isVisible(), waitMs);
    }

    void backLeavesTheDocumentFullScreenFirst_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("the title bar's back button") << "button";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("the navigator's back request") << "navigator";
    }
    void backLeavesTheDocumentFullScreenFirst()
    {
        QFETCH(QString, request);
        QVERIFY(open("l4"));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<DocumentLessonView *>(screen_->currentPane()), waitMs);
        auto *viewer = qobject_cast<DocumentLessonView *>(screen_->currentPane())->viewer();
        QVERIFY(viewer);
        QList<bool> chrome;
        // Takes the place of the empty handler from `open` and records each request to hide or
        // show the system chrome.
        screen_->setSystemChromeHandler([&chrome](bool hide) { chrome << hide; });
        const int depth = router_->pages().size();
        auto backRequest = [&] {
            if (request == "button") {
                screen_->titleBar()->backButton()->click();
            } else if (request == "navigator") {
                // What Navigator::pop does for the mouse's back button and Alt+Left.
                if (screen_->willPop()) {
                    router_->pop();
                }
            } else {
                QTest::keyClick(screen_.get(), Qt::Key_Escape);
            }
        };

        // Plays the viewer's own full-screen control: the fake tells the page through
        // `onFullscreenChanged`.
        viewer->setFullscreen(true);
        QTRY_VERIFY_WITH_TIMEOUT(screen_->isDocumentFullscreen(), waitMs);
        QVERIFY(!screen_->titleBar()->isVisible());
        backRequest();
        // Checked without waiting: the page has to pass the request on to the viewer during the
        // back request itself.
        QVERIFY(!viewer->isFullscreen());
        QTRY_VERIFY_WITH_TIMEOUT(!screen_->isDocumentFullscreen(), waitMs);
        // Exactly one request to hide and one to show; a repeated request would make the list
        // longer.
        QCOMPARE(chrome, (QList<bool>{true, false}));
        QCOMPARE(router_->pages().size(), depth); // still on the lesson's page
        QTRY_VERIFY_WITH_TIMEOUT(screen_->titleBar()->isVisible(), waitMs);

        // Out of full screen the back button leaves the page (Escape does nothing more here).
        if (request == "button") {
            backRequest();
            QCOMPARE(router_->pages().size(), depth - 1);
        }
    }

    void adminLessonMenuOnlyInEditModeOnceLoaded()
    {
        setUp(true);
        QVERIFY(open("l2"));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TextLessonView *>(screen_->currentPane()), waitMs);
        // The text pane is already there, so the missing menu is due to edit mode being off and
        // not to a lesson still loading.
        QVERIFY(!screen_->adminLessonMenu()); // edit mode off
        state::setState(container(), admin_courses::adminContentEditModeProvider, true);
        QTRY_VERIFY_WITH_TIMEOUT(screen_->adminLessonMenu(), waitMs);
        QVERIFY(screen_->titleBar()->actions().contains(screen_->adminLessonMenu()));
        // Switched while the page is open: the menu has to follow the provider in both directions
        // without a new page.
        state::setState(container(), admin_courses::adminContentEditModeProvider, false);
        QTRY_VERIFY_WITH_TIMEOUT(!screen_->adminLessonMenu(), waitMs);
    }

    void adminLessonMenuOpensTheGradingPages_data()
    {
        QTest::addColumn<QString>("lessonId");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("opened");
        // The last column is the string that `RecordingGradingPages` writes: kind, lesson id and
        // title. The action travels as an int and is cast back in the test, so the enum needs no
        // metatype.
        QTest::newRow("quiz questions") << "l3" << int(AdminLessonAction::questions) << "questions l3 Bones quiz";
        QTest::newRow("quiz attempts") << "l3" << int(AdminLessonAction::attempts) << "attempts l3 Bones quiz";
        QTest::newRow("assignment submissions") << "l5" << int(AdminLessonAction::submissions)
                                                << "submissions l5 Case write-up";
    }
    void adminLessonMenuOpensTheGradingPages()
    {
        QFETCH(QString, lessonId);
        QFETCH(int, action);
        QFETCH(QString, opened);
        setUp(true);
        auto pages = std::make_shared<RecordingGradingPages>();
        // The container gets a pointer to the interface, while `pages` keeps the concrete type so
        // that the test can read `opened`.
        container().overrideWithValue(grading::gradingPagesProvider, std::shared_ptr<grading::GradingPages>(pages));
        state::setState(container(), admin_courses::adminContentEditModeProvider, true);
        QVERIFY(open(lessonId));
        // Edit mode is already on before the page opens, but the menu also needs the loaded
        // lesson.
        QTRY_VERIFY_WITH_TIMEOUT(screen_->adminLessonMenu(), waitMs);
        // Runs the action directly, so the test does not have to open a popup menu and click in
        // it.
        screen_->runAdminLessonAction(AdminLessonAction(action));
        QCOMPARE(pages->opened, QStringList{opened});
    }

    void editLessonOpensTheEditorForTheLessonsSectionLink()
    {
        setUp(true);
        auto dialogs = std::make_shared<RecordingDialogs>();
        container().overrideWithValue(admin_courses::courseAuthoringDialogsProvider,
                                      std::shared_ptr<admin_courses::CourseAuthoringDialogs>(dialogs));
        state::setState(container(), admin_courses::adminContentEditModeProvider, true);
        QVERIFY(open("l4"));
        QTRY_VERIFY_WITH_TIMEOUT(screen_->adminLessonMenu(), waitMs);
        screen_->runAdminLessonAction(AdminLessonAction::editLesson);
        // The test never names section s3: the page has to find the section that links l4 by
        // itself. That can take a while, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(dialogs->editors, QStringList{"course-1 s3 l4"}, waitMs);

    }

    void slidesOfferNeitherShareNorSave()
    {
        QVERIFY(open("l6"));
        QTRY_COMPARE_WITH_TIMEOUT(documents_.made.size(), 1, waitMs);
        // An empty callback is how the page tells the viewer not to offer the action; for the PDF
        // lesson l4 both callbacks are set.
        QVERIFY(!documents_.made.first().onShare);
        QVERIFY(!documents_.made.first().onSaveCopy);
    }

    void missingDocumentLibraryShowsTheReason()
    {
        // Overrides the fake from `setUp` with a library that has no factory, only a reason. This
        // has to happen before the page creates its pane.
        container().overrideWithValue(documentViewerLibraryProvider, DocumentViewerLibrary{nullptr, "no PDF engine"});
        QVERIFY(open("l4"));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<DocumentLessonView *>(screen_->currentPane()), waitMs);
        auto *pane = qobject_cast<DocumentLessonView *>(screen_->currentPane());
        QCOMPARE(pane->unavailableReason(), QString("no PDF engine"));
        // The pane is still shown and carries the reason, so code that uses its viewer must allow
        // for null.
        QVERIFY(!pane->viewer());
    }

    void textLessonLayoutAt1199And1200_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("side");
        QTest::newRow("1199: sheet button, no side pane") << 1199 << false;
        QTest::newRow("1200: the pane beside the article") << 1200 << true;
    }
    void textLessonLayoutAt1199And1200()
    {
        QFETCH(int, width);
        QFETCH(bool, side);
        QVERIFY(open("l2", {width, 800}));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TextLessonView *>(screen_->currentPane()), waitMs);
        // For a text lesson the button exists at both widths; only its effect differs, as the
        // clicks at the end show.
        QTRY_VERIFY_WITH_TIMEOUT(screen_->curriculumButton(), waitMs);
        auto *text = qobject_cast<TextLessonView *>(screen_->currentPane());
        QCOMPARE(text->overlayPane() != nullptr, side);
        QCOMPARE(screen_->curriculumPane() != nullptr, side);
        if (side) {
            // The pane's frame is 402 px wide with 16 px of space on its right and 8 px below.
            // The text view places the pane once its own layout has run, after the pane appeared.
            CourseCurriculumPanel *pane = screen_->curriculumPane();
            // Measures the visible frame: the pane's contents rectangle, without its margins, in
            // the page's coordinates.
            const auto paneFrame = [&] {
                return QRect(pane->mapTo(screen_.get(), pane->contentsRect().topLeft()), pane->contentsRect().size());
            };
            // `QRect::bottom()` is the last row inside the rectangle, hence the extra 1. In a
            // window 800 px high the frame ends at row 791, and 800 - 1 - 791 gives the 8 px.
            QTRY_COMPARE(screen_->height() - 1 - paneFrame().bottom(), 8);
            const QRect frame = paneFrame();
            QCOMPARE(frame.width(), 402);
            // The same sum for the width: at 1200 px the frame's last column is 1183, which leaves
            // 16. With 402 px of width its first column is 782.
            QCOMPARE(screen_->width() - 1 - frame.right(), 16);
            // Its border is drawn there, not at the window's edge.
            const QImage shot = screen_->grab().toImage();
            // A pixel darker than grey 240 counts as border. The neighbour to the left is tried
            // too, so the right edge may be off by one pixel.
            const auto bordered = [&shot](int x, int y) {
                return qGray(shot.pixel(x, y)) < 240 || qGray(shot.pixel(x - 1, y)) < 240;
            };
            QVERIFY(bordered(frame.right(), frame.center().y()));
            QVERIFY(bordered(frame.center().x(), frame.bottom()));
        }
        screen_->curriculumButton()->click();
        if (side) {
            // The button hides the pane beside the article.
            QTRY_VERIFY(!screen_->isCurriculumVisible());
            // Hiding takes the pane away altogether: the accessor returns null and not a hidden
            // widget.
            QTRY_VERIFY(!screen_->curriculumPane());
        } else {
            QVERIFY(screen_->curriculumSheet());
            // The sheet takes 88 percent of the window's height: 800 px gives 704.
            QCOMPARE(screen_->findChild<QWidget *>("curriculum-sheet-panel")->height(), int(800 * 0.88));
        }
    }

    void videoFramedBesideTheCurriculumAndFullWindow()
    {
        QVERIFY(open("l1", {1400, 900}));
        QTRY_VERIFY_WITH_TIMEOUT(screen_->player(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(webViews_.made.size(), 1, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(screen_->curriculumPane(), waitMs);
        QCOMPARE(screen_->curriculumPane()->width(), 402);
        const QWidget *frame = screen_->playerFrame();
        // The frame keeps 16:9 by its width, in whole pixels, unless the stage is lower. A width
        // of 960 px gives 540; on a stage only 500 px high the frame would be 500.
        QCOMPARE(frame->height(), std::min(frame->width() * 9 / 16, screen_->stage()->height()));
        QVERIFY(webViews_.made.first()->loads.last().startsWith("https://player.halvora.example/embed/l1"));
        // Only this one parameter is checked, so the address may carry others in any order.
        QVERIFY(webViews_.made.first()->loads.last().contains("autoplay=1"));

        QTest::keyClick(screen_.get(), Qt::Key_F);
        QVERIFY(screen_->isImmersive());
        QVERIFY(!screen_->titleBar()->isVisible());
        QTest::keyClick(screen_.get(), Qt::Key_Escape);
        QVERIFY(!screen_->isImmersive());
        // The page's own "f" goes the same way.
        screen_->onPlayerShortcut("f");
        QVERIFY(screen_->isImmersive());
        // Going from 1400 to 1100 px wide ends full-window video without any key press.
        screen_->resize(1100, 900);
        QTRY_VERIFY(!screen_->isImmersive());
    }

    void fDoesNothingOnATextLesson()
    {
        QVERIFY(open("l2", {1400, 900}));
        // Waits for the text pane, so that F is pressed on a loaded lesson and not ignored merely
        // because nothing is there yet.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TextLessonView *>(screen_->currentPane()), waitMs);
        QTest::keyClick(screen_.get(), Qt::Key_F);
        QVERIFY(!screen_->isImmersive());
    }

    // Moving from video lesson l1 to l2 keeps the page and its web view, and reports l1's position.
    void lessonChangeKeepsThePageAndReportsThePosition()
    {
        // Starts on a text lesson, so the player is first created by a lesson change and not by
        // opening the page.
        QVERIFY(open("l2", {1280, 800}));
        change("l1");
        QTRY_VERIFY_WITH_TIMEOUT(screen_->player(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(webViews_.made.size(), 1, waitMs);
        EmbeddedPlayerView *player = screen_->player();
        // Given before the change, so a position report for l1 would carry 42 if the page sent
        // one.
        webViews_.made.first()->position = 42;
        change("l3");
        QCOMPARE(screen_->lessonId(), QString("l3"));
        // The quiz needs no video, yet the same player object stays and is only sent to a blank
        // page. Creating another one would show up in the final count of web views.
        QCOMPARE(screen_->player(), player);
        QTRY_COMPARE_WITH_TIMEOUT(player->url(), QString("about:blank"), waitMs);
        const auto put = f_->service().server().last("PUT", "/api/v1/courses/course-1/lessons/l1/progress");
        // l1 is completed in the fixture's outline: no position is sent for it.
        QVERIFY(!put || !put->jsonObject().contains("lastPositionSeconds"));
        QCOMPARE(webViews_.made.size(), 1);
    }

    void previousVideoPositionIsReportedWhenNotCompleted()
    {
        // The fixture has l1 completed, which would suppress the position. The record is changed
        // before opening, so that the page reads l1 as unfinished.
        f_->content().setProgress(f_->app->student().id, "l1", {"IN_PROGRESS", 20});
        QVERIFY(open("l1", {1280, 800}));
        QTRY_COMPARE_WITH_TIMEOUT(webViews_.made.size(), 1, waitMs);
        webViews_.made.first()->position = 42;
        change("l2");
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // Searches all requests and not just the last, because l1's opening is reported
                // without a position. For such a request `toInt()` gives 0 and does not match.
                // `QTRY_VERIFY` evaluates its expression again on each try, so the search runs
                // over a fresh list every time.
                for (const auto &request : f_->service().server().requests("PUT", "/api/v1/courses/course-1/lessons/l1/progress")) {
                    if (request.jsonObject().value("lastPositionSeconds").toInt() == 42) {
                        return true;
                    }
                }
                return false;
            }(),
            waitMs);
    }

    // An expired enrolment locks the page even though the lesson loaded: the lock view alone under
    // the bar, the video that was playing parked, and F does nothing.
    void anExpiredEnrolmentLocksTheLoadedLesson()
    {
        const QString student = f_->app->student().id;
        // Added before the page opens, but the page does not lock until something has read the
        // enrolment list.
        f_->app->enrollments().addEnrollment(
            student, test::EnrollmentsModule::record({.userId = student, .courseId = "course-1", .status = "EXPIRED"}));
        QVERIFY(open("l1", {1400, 900}));
        QTRY_COMPARE_WITH_TIMEOUT(webViews_.made.size(), 1, waitMs);
        QVERIFY(!screen_->isLocked()); // nothing has read the enrolments yet
        EmbeddedPlayerView *player = screen_->player();
        QVERIFY(player->url().startsWith("https://player.halvora.example/embed/l1"));

        // The home pages read the enrolment list; the lock follows.
        auto list = container().listen(enrollments::enrollmentListControllerProvider, [](const auto *, const auto &) {});
        QTRY_VERIFY_WITH_TIMEOUT(screen_->isLocked(), waitMs);
        // Checked without a wait after the lock, so the video has to be parked together with it.
        // The player object itself is still the same one.
        QCOMPARE(player->url(), QString("about:blank"));
        QVERIFY(screen_->titleBar()->isVisible());
        QCOMPARE(screen_->titleBar()->title(), QString("Welcome video"));
        QTest::keyClick(screen_.get(), Qt::Key_F);
        QVERIFY(!screen_->isImmersive());
    }

    // The curriculum pane beside a PDF survives every rebuild of the page (the viewer is handed
    // the pane it already holds), and the toolbar's "Curriculum" toggle is there however the page
    // came to be wide: it hides the pane and brings it back.
    void theCurriculumBesideADocumentSurvivesRebuilds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a window resize") << "resize";
        QTest::newRow("opened narrow, then widened") << "widen";
        QTest::newRow("the lesson opened a second time") << "again";
    }
    void theCurriculumBesideADocumentSurvivesRebuilds()
    {
        QFETCH(QString, how);
        useRealDocumentViewer();
        QVERIFY(open("l4", how == "widen" ? QSize(1000, 900) : QSize(1400, 900)));
        QTRY_VERIFY_WITH_TIMEOUT(documentViewer() && documentViewer()->totalPages() == 4, waitMs);
        if (how == "again") {
            // The first page is destroyed and its deferred deletions are carried out before the
            // second opens, so nothing of the old viewer remains beside the new one.
            screen_.reset();
            settle();
            QVERIFY(open("l4"));
            QTRY_VERIFY_WITH_TIMEOUT(documentViewer() && documentViewer()->totalPages() == 4, waitMs);
        }
        // All three rows pass through two more sizes. "widen" goes 1000, 1400, 1450; "resize" goes
        // 1400, 1500, 1450; "again" reopens at 1280 and then goes 1400, 1450. Settling after each
        // step lets the page rebuild every time.
        screen_->resize(how == "resize" ? QSize(1500, 900) : QSize(1400, 900));
        settle();
        screen_->resize(1450, 900);
        settle();
        DocumentViewerView *viewer = documentViewer();
        QTRY_VERIFY_WITH_TIMEOUT(screen_->curriculumPane() && screen_->curriculumPane()->isVisible(), waitMs);
        // The pane has to sit inside the viewer. Being visible would not be enough, since the page
        // could have taken it back during a rebuild.
        QVERIFY(viewer->isAncestorOf(screen_->curriculumPane()));
        QVERIFY(!screen_->curriculumButton()); // wide documents use their toolbar's toggle

        // Finds the button by its object name at each use, because a rebuild may have replaced it.
        // Null if it is missing or hidden.
        auto toggle = [&] {
            auto *button = viewer->findChild<QWidget *>("viewer-curriculum-toggle");
            return button && button->isVisible() ? button : nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(toggle(), waitMs);
        QTest::mouseClick(toggle(), Qt::LeftButton);
        QTRY_VERIFY(!screen_->isCurriculumVisible());
        QTRY_VERIFY(!screen_->curriculumPane());
        // The toggle must outlast the pane it hides, or there would be no way to bring the pane
        // back from here.
        QTRY_VERIFY(toggle());
        QTest::mouseClick(toggle(), Qt::LeftButton);
        QTRY_VERIFY(screen_->isCurriculumVisible());
        QTRY_VERIFY(screen_->curriculumPane() && screen_->curriculumPane()->isVisible());

        // Narrow, the curriculum is the title bar's sheet and the toolbar has no toggle.
        screen_->resize(1100, 900);
        settle();
        QTRY_VERIFY(screen_->curriculumButton());
        QTRY_VERIFY(!toggle());
    }

    // A document lesson reports its opening (in progress, 0 %) once the document has opened; one
    // whose document fails to load reports nothing.
    void onlyADocumentThatOpensIsReportedInProgress_data()
    {
        QTest::addColumn<bool>("served");
        QTest::newRow("the deck opens") << true;
        QTest::newRow("the deck cannot be read") << false;
    }
    void onlyADocumentThatOpensIsReportedInProgress()
    {
        QFETCH(bool, served);
        useRealDocumentViewer(served);
        QVERIFY(open("l6"));
        QTRY_VERIFY_WITH_TIMEOUT(documentViewer(), waitMs);
        if (served) {
            QTRY_VERIFY_WITH_TIMEOUT(documentViewer()->totalPages() == 3, waitMs);
            // Exactly one report: loading three pages must not add further ones.
            QTRY_COMPARE_WITH_TIMEOUT(progressReports("l6"), 1, waitMs);
            const auto put = f_->service().server().last("PUT", "/api/v1/courses/course-1/lessons/l6/progress");
            // The whole body is compared, so an opening that also carried a page number or a
            // position would fail.
            QCOMPARE(put->jsonObject(), (QJsonObject{{"status", "IN_PROGRESS"}, {"progressPercent", 0}}));
            return;
        }
        // Waits for the visible error first. Counting earlier could find no report simply because
        // the load had not finished.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (ErrorView *error : documentViewer()->findChildren<ErrorView *>()) {
                    if (error->isVisible() && error->message().startsWith("Could not load the document")) {
                        return true;
                    }
                }
                return false;
            }(),
            waitMs);
        test::processEventsFor(std::chrono::milliseconds(100)); // nothing may arrive
        QCOMPARE(progressReports("l6"), 0);
    }

    // Through the app's navigator: Alt+Left and the mouse's back button leave full-window video and
    // keep the lesson; out of it they leave the lesson.
    void aBackRequestLeavesFullWindowVideoFirst_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("Alt+Left") << "keys";
        QTest::newRow("the mouse's back button") << "mouse";
    }
    void aBackRequestLeavesFullWindowVideoFirst()
    {
        QFETCH(QString, request);
        auto page = [](const RouteMatch &) { return new QWidget; };
        // The real router builds the page here, in place of `open`. The page key is made from the
        // course alone, so lessons of one course share one page.
        RouteDefinition lesson{.path = "/courses/:courseId/lessons/:lessonId",
                               .build = [this](const RouteMatch &match) -> QWidget * {
                                   auto *screen = new LessonViewerScreen(container(), match.param("courseId"),
                                                                         match.param("lessonId"));
                                   screen->setSystemChromeHandler([](bool) {});
                                   return screen;
                               },
                               .pageKey = [](const RouteMatch &match) {
                                   return LessonViewerScreen::pageKey(match.param("courseId"));
                               }};
        auto router = std::make_shared<Router>(QList<RouteDefinition>{{.path = "/home", .build = page}, lesson}, "/home",
                                               [](const RouteLocation &) { return std::optional<QString>(); });
        router->start();
        container().overrideWithValue(routerProvider, router);
        // Declared after the router and so destroyed before it. The navigator is a child of this
        // window and holds a reference to the router.
        QWidget window;
        auto *navigator = new Navigator(*router, &window);
        window.resize(1400, 900);
        navigator->resize(window.size());
        window.show();
        window.activateWindow();
        // Without an active window there may be no focus widget, and the shortcut would not travel
        // the way a user's key press does.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        router->push(AppRoutes::lessonViewerPath("course-1", "l1"));
        auto *screen = qobject_cast<LessonViewerScreen *>(navigator->currentPage());
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(screen->player(), waitMs);
        auto back = [&] {
            if (request == "keys") {
                // Sent to whichever widget has the focus, as a real key press would be; the page
                // is only the fallback.
                QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : screen;
                QTest::keyClick(focus, Qt::Key_Left, Qt::AltModifier);
            } else {
                QTest::mousePress(navigator, Qt::BackButton);
            }
        };

        QTest::keyClick(screen, Qt::Key_F);
        QVERIFY(screen->isImmersive());
        back();
        QTRY_VERIFY(!screen->isImmersive());
        // The two pages are /home and the lesson, so the first back request has removed nothing.
        QCOMPARE(router->pages().size(), 2);
        QCOMPARE(navigator->currentPage(), screen);

        // The same request again, now outside full-window video, leaves only /home.
        back();
        QTRY_COMPARE(router->pages().size(), 1);
    }

    // Between 1000 and 1199 px a video in a window wider than tall drops the title bar, and the
    // window stays as it is: it neither goes full screen nor changes its width.
    void theLandscapeVideoLayoutLeavesTheWindowAlone_data()
    {
        // The first two sizes are wider than tall and lose the bar. The last has the same width as
        // the second but is taller than wide, so it keeps the bar.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("bar");
        QTest::newRow("1100 × 700") << QSize(1100, 700) << false;
        QTest::newRow("1000 × 700") << QSize(1000, 700) << false;
        QTest::newRow("1000 × 1100") << QSize(1000, 1100) << true;
    }
    void theLandscapeVideoLayoutLeavesTheWindowAlone()
    {
        QFETCH(QSize, size);
        QFETCH(bool, bar);
        router_->push(AppRoutes::lessonViewerPath("course-1", "l1"));
        // Built without `open`, which would install the empty chrome handler and so hide any
        // change to the window.
        screen_ = std::make_unique<LessonViewerScreen>(container(), "course-1", "l1"); // the window's own handler
        screen_->resize(size);
        screen_->show();
        QTRY_VERIFY_WITH_TIMEOUT(screen_->player(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(screen_->titleBar()->isVisible(), bar, waitMs);
        // A change of the window state could come late, so events run for a while before the
        // window and the bar are checked again.
        test::processEventsFor(std::chrono::milliseconds(100));
        QVERIFY(!(screen_->windowState() & Qt::WindowFullScreen));
        QCOMPARE(screen_->size(), size);
        QCOMPARE(screen_->titleBar()->isVisible(), bar);
    }

    // The lock view follows the reason: an expired enrolment, then a cancelled one.
    void theLockViewFollowsItsReason()
    {
        const QString student = f_->app->student().id;
        // Replaces the student's whole list with a single record, so the second call leaves no
        // expired enrolment beside the cancelled one.
        auto enrol = [&](const QString &status) {
            f_->app->enrollments().setEnrollments(
                student, QJsonArray{test::EnrollmentsModule::record({.userId = student, .courseId = "course-1", .status = status})});
        };
        enrol("EXPIRED");
        auto list = container().listen(enrollments::enrollmentListControllerProvider, [](const auto *, const auto &) {});
        // The list has loaded before the page is built, so the page meets the lock from the start,
        // unlike in the test where the lock arrives later.
        QTRY_VERIFY_WITH_TIMEOUT(container().read(enrollments::enrollmentListControllerProvider).isData(), waitMs);
        router_->push(AppRoutes::lessonViewerPath("course-1", "l2"));
        // Built without `open`, which waits for a content pane or a player; here the lock view is
        // what has to appear.
        screen_ = std::make_unique<LessonViewerScreen>(container(), "course-1", "l2");
        screen_->setSystemChromeHandler([](bool) {});
        screen_->resize(1280, 800);
        screen_->show();
        // Reads the title only from a visible lock view, so a hidden one cannot satisfy the
        // checks.
        const auto lockTitle = [&] {
            auto *view = screen_->findChild<enrollments::EnrollmentLockView *>();
            return view && view->isVisible() ? view->explanation().title : QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(lockTitle(), QString("Enrollment expired"), waitMs);
        enrol("CANCELLED");
        // The changed status is only on the service so far; awaiting the refresh brings it into
        // the provider that the page follows.
        test::await(state::notifierOf(container(), enrollments::enrollmentListControllerProvider).refresh());
        QTRY_COMPARE_WITH_TIMEOUT(lockTitle(), QString("Enrollment cancelled"), waitMs);
        settle();
        // After the deferred deletions exactly one lock view may remain: a change of reason must
        // not stack a second one on the first.
        QCOMPARE(screen_->findChildren<enrollments::EnrollmentLockView *>().size(), 1);
    }

    // The title bar's actions, in order: the edit-mode switch, the lesson menu, the curriculum.
    void titleBarActionsInOrder()
    {
        setUp(true);
        state::setState(container(), admin_courses::adminContentEditModeProvider, true);
        // At 1100 px the curriculum is reached through the title bar, so all three actions are
        // present at once.
        QVERIFY(open("l2", {1100, 800}));
        // The menu and the button depend on loaded data, so both are awaited before the list is
        // read once.
        QTRY_VERIFY_WITH_TIMEOUT(screen_->adminLessonMenu() && screen_->curriculumButton(), waitMs);
        const QList<QWidget *> actions = screen_->titleBar()->actions();
        QCOMPARE(actions.size(), 3);
        QVERIFY(qobject_cast<AdminEditModeSwitch *>(actions.at(0)));
        QCOMPARE(actions.at(1), screen_->adminLessonMenu());
        QCOMPARE(actions.at(2), static_cast<QWidget *>(screen_->curriculumButton()));
    }

    void administratorsSendOnlyTheViewReport()
    {
        setUp(true);
        QVERIFY(open("l4"));
        QTRY_COMPARE_WITH_TIMEOUT(documents_.made.size(), 1, waitMs);
        // The view report shows that the page does reach the service for this account, so the
        // absence of progress below means something.
        QTRY_VERIFY_WITH_TIMEOUT(f_->service().server().count("POST", "/api/v1/courses/course-1/lessons/l4/view") == 1, waitMs);
        // Page 10 of 10 with the end reached would complete the document for a student, so this is
        // the report most worth holding back.
        documents_.made.first().onProgress(10, 10, true);
        test::processEventsFor(std::chrono::milliseconds(100)); // nothing may arrive
        QCOMPARE(progressReports("l4"), 0);
    }
};

// Widgets need a full `QApplication`, unlike the reporter's test. The include below brings in the
// moc code for the class defined in this .cpp file.
QTEST_MAIN(LessonViewerScreenTest)
#include "tst_lesson_viewer_screen.moc"
