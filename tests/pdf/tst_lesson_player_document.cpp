// The lesson player with the real annotated viewer: the demo's first PDF lesson opened in the
// player page against the fake service, through the document viewer library as the app loads it
// (no fake viewer): its first page shown with the toolbar and the student's demo highlight painted
// where its words stand; a back request in the viewer's full screen leaves the full screen and
// keeps the page.

#include "core/documents/document_viewer_library.h"
#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/widgets/base/motion.h"
#include "features/course_content/course_content_fixture.h"
#include "features/course_content/presentation/screens/lesson_viewer_screen.h"
#include "features/course_content/presentation/widgets/document_lesson_view.h"
#include "features/course_content/presentation/widgets/lesson_player_chrome.h"
#include "features/pdf_annotations/application/pdf_annotations_providers.h"
#include "features/pdf_annotations/application/pdf_annotations_session.h"
#include "pdf/annotated_document_viewer.h"
#include "pdf/annotation_toolbar.h"
#include "pdf/pdf_page_view.h"
#include "support/annotations_module.h"
#include "support/app_config_module.h"
#include "support/await.h"
#include "support/documents_module.h"
#include "support/enrollments_module.h"
#include "support/legacy_site_module.h"
#include "support/test_app.h"

#include <QToolButton>
#include <QtTest>

using namespace std::chrono_literals;
using namespace vardek;
using namespace vardek::course_content;
using namespace vardek::test;

namespace {

constexpr int waitMs = 30000;
const QString kCourse = DocumentsModule::kDemoCourseId;
const QString kLesson = DocumentsModule::kReadingLessonId;

// Of the rectangle's light pixels (the paper between the glyphs), the share that shows the
// highlighter's yellow (red and green high, blue well below them), in an image of the viewer. The
// glyphs themselves stay dark under the marker and are left out, so the share does not depend on
// the zoom or on how dense the text is.
double yellowShare(const QImage &image, const QRect &area)
{
    int yellow = 0;
    int light = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 200 || c.green() < 200) {
                continue;
            }
            ++light;
            if (c.blue() < c.green() - 60) {
                ++yellow;
            }
        }
    }
    return light ? double(yellow) / light : 0;
}

} // namespace

class TestLessonPlayerDocument : public QObject {
    Q_OBJECT

    std::unique_ptr<TestApp> app_;
    std::shared_ptr<pdf_annotations::PendingAnnotationStore> store_;
    std::shared_ptr<Router> router_;
    std::unique_ptr<LessonViewerScreen> screen_;

    pdf::AnnotatedDocumentViewer *openDemoReading()
    {
        router_->push(AppRoutes::lessonViewerPath(kCourse, kLesson));
        screen_ = std::make_unique<LessonViewerScreen>(*app_->container, kCourse, kLesson);
        screen_->setSystemChromeHandler([](bool) {});
        screen_->resize(1280, 800);
        screen_->show();
        if (!QTest::qWaitFor([this] { return qobject_cast<DocumentLessonView *>(screen_->currentPane()); }, waitMs)) {
            qWarning("no document pane: locked %d, pane %s", screen_->isLocked(),
                     screen_->currentPane() ? screen_->currentPane()->metaObject()->className() : "none");
            return nullptr;
        }
        auto *pane = qobject_cast<DocumentLessonView *>(screen_->currentPane());
        if (!pane->viewer()) {
            qWarning("no viewer: %s", qPrintable(pane->unavailableReason()));
            return nullptr;
        }
        return qobject_cast<pdf::AnnotatedDocumentViewer *>(pane->viewer());
    }

private slots:
    void initTestCase() { setShouldReduceMotion(true); }

    void init()
    {
        app_ = std::make_unique<TestApp>();
        // The demo service's data on top of the app's endpoint families.
        app_->service.addModule<AppConfigModule>();
        app_->service.addModule<AnnotationsModule>();
        app_->service.addModule<DocumentsModule>();
        app_->service.addModule<LegacySiteModule>();
        app_->service.seedDemoData();
        const QString dir = app_->appData.path();
        store_ = std::make_shared<pdf_annotations::PendingAnnotationStore>([dir] { return dir; });
        app_->container->overrideWithValue(pdf_annotations::pendingAnnotationStoreProvider, store_);
        // The student's enrolment in the demo course (the demo seeds it for its own accounts).
        const QString student = app_->student().id;
        if (app_->enrollments().enrollments(student).isEmpty()) {
            app_->enrollments().addEnrollment(
                student, EnrollmentsModule::record({.userId = student, .courseId = kCourse, .courseTitle = "Demo course"}));
        }
        app_->storeSession(app_->student());
        app_->authState();
        router_ = CourseContentFixture::recordingRouter();
        app_->container->overrideWithValue(routerProvider, router_);
    }

    void cleanup()
    {
        screen_.reset();
        router_.reset();
        app_->container.reset();
        await(store_->whenWritten());
        store_.reset();
        app_.reset();
    }

    void theDemoReadingOpensInTheRealViewerWithItsHighlight()
    {
        const DocumentViewerLibrary library = app_->container->read(documentViewerLibraryProvider);
        QVERIFY2(library.available(), qPrintable(library.reason));
        pdf::AnnotatedDocumentViewer *viewer = openDemoReading();
        QVERIFY(viewer);
        QTRY_COMPARE_WITH_TIMEOUT(viewer->totalPages(), 6, waitMs);
        QCOMPARE(viewer->currentPage(), 1);
        QVERIFY(!viewer->loadErrorShown());
        QTRY_VERIFY_WITH_TIMEOUT(viewer->toolbar() && viewer->toolbar()->isVisible(), waitMs);
        // The player hands over its curriculum toggle (wide window, outline loaded).
        QVERIFY(screen_->curriculumPane());

        // The student's highlight on lines 2 and 3 of the first page (PDF units, US Letter).
        const pdf_annotations::AnnotationSessionKey key{kCourse, kLesson};
        QTRY_VERIFY_WITH_TIMEOUT(app_->container->read(pdf_annotations::pdfAnnotationsSessionProvider(key)).hasValue(),
                                 waitMs);
        pdf::PdfPageView *pages = viewer->pageView();
        QVERIFY(pages);
        QTRY_VERIFY_WITH_TIMEOUT(!pages->pageRects().isEmpty(), waitMs);
        // Line 2 (highlighted) and line 4 (not), in the viewer's coordinates.
        auto lineArea = [&](double top, double bottom) {
            const QRectF page = pages->pageRects().first();
            const auto at = [&](double x, double y) {
                const QPointF document(page.left() + page.width() * x / 612.0, page.top() + page.height() * (792.0 - y) / 792.0);
                return pages->mapTo(viewer, pages->documentToView(document).toPoint());
            };
            return QRect(at(68.5, top), at(419.6, bottom)).normalized().adjusted(2, 2, -2, -2);
        };
        // Judged on the page's image, not on blank paper before it has come.
        QTRY_VERIFY_WITH_TIMEOUT(pages->firstFrameShown(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(yellowShare(viewer->grab().toImage(), lineArea(687.7, 676.9)) > 0.8, waitMs);
        QCOMPARE(yellowShare(viewer->grab().toImage(), lineArea(657.9, 647.1)), 0.0);
    }

    void aBackRequestInFullScreenLeavesTheFullScreenAndKeepsThePage()
    {
        pdf::AnnotatedDocumentViewer *viewer = openDemoReading();
        QVERIFY(viewer);
        QTRY_COMPARE_WITH_TIMEOUT(viewer->totalPages(), 6, waitMs);
        const int depth = router_->pages().size();

        viewer->setFullscreen(true);
        QTRY_VERIFY_WITH_TIMEOUT(screen_->isDocumentFullscreen(), waitMs);
        QVERIFY(!screen_->titleBar()->isVisible());
        screen_->back();
        QVERIFY(!viewer->isFullscreen());
        QTRY_VERIFY_WITH_TIMEOUT(!screen_->isDocumentFullscreen(), waitMs);
        QCOMPARE(router_->pages().size(), depth);
        QTRY_VERIFY_WITH_TIMEOUT(screen_->titleBar()->isVisible(), waitMs);

        screen_->back();
        QCOMPARE(router_->pages().size(), depth - 1);
    }
};

QTEST_MAIN(TestLessonPlayerDocument)
#include "tst_lesson_player_document.moc"
