// The demo student's walk through a course in the real program, offscreen against the demo
// service: from the course outline to a module page, a video lesson that plays in the web engine
// from the older site's embed page, "Next lesson" to an article, the curriculum to a PDF of the
// older site in the annotated viewer (a pen stroke saved, the last page read, a copy of the PDF
// saved), "Previous lesson" back, and out again to an outline whose progress has moved.

#include "core/router/router.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/documents/content_email_watermark.h"
#include "features/course_content/application/course_content_providers.h"
#include "features/course_content/presentation/screens/course_module_screen.h"
#include "features/course_content/presentation/screens/course_outline_screen.h"
#include "features/course_content/presentation/screens/lesson_viewer_screen.h"
#include "features/course_content/presentation/widgets/course_curriculum_panel.h"
#include "features/course_content/presentation/widgets/course_module_list.h"
#include "features/course_content/presentation/widgets/document_lesson_view.h"
#include "features/course_content/presentation/widgets/lesson_player_chrome.h"
#include "features/course_content/presentation/widgets/module_section_block.h"
#include "features/course_content/presentation/widgets/text_lesson_view.h"
#include "features/course_content/presentation/widgets/video/embedded_player_view.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/menus/menu_button.h"
#include "features/pdf_annotations/application/pdf_annotations_session.h"
#include "pdf/annotated_document_viewer.h"
#include "pdf/pdf_page_view.h"
#include "support/demo_app.h"
#include "support/open_dialogs.h"
#include "core/widgets/web_engine_test_main.h"

#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QtTest>

using namespace vardek;
using namespace vardek::course_content;

namespace {

constexpr int waitMs = 30000;
const QString kCourse = QStringLiteral("course-001");
const QString kModule = QStringLiteral("course-001-m3");
// The module "In practice": an assignment, then a video, an article and a handout of the older
// site, none of them started by the demo student.
const QString kVideo = QStringLiteral("lesson-001-32");
const QString kArticle = QStringLiteral("lesson-001-33");
const QString kHandout = QStringLiteral("lesson-001-34");

template <typename T>
T *shown(QWidget &root)
{
    return vardek::test::firstShown<T>(root);
}

std::optional<OutlineLessonProgress> outlineProgress(state::Container &container, const QString &lessonId)
{
    const auto value = container.read(courseOutlineProvider(kCourse));
    if (const CourseOutline *outline = value.valueOrNull()) {
        for (const OutlineLesson &lesson : outline->allLessons()) {
            if (lesson.id == lessonId) {
                return lesson.progress;
            }
        }
    }
    return std::nullopt;
}

bool hasStatus(state::Container &container, const QString &lessonId, LessonProgressStatus status)
{
    const auto progress = outlineProgress(container, lessonId);
    return progress && progress->status == status;
}

QJsonObject lastProgressBody(test::FakeProviderService &service, const QString &lessonId)
{
    const auto request = service.last("PUT", "/courses/" + kCourse + "/lessons/" + lessonId + "/progress");
    return request ? request->jsonObject() : QJsonObject();
}

} // namespace

class LessonPlayerWalkthroughTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setShouldReduceMotion(true); }

    void aStudentWalksAModuleAndTheOutlineMoves()
    {
        test::DemoApp demo;
        demo.start({1280, 800});
        QVERIFY(demo.signIn(demo.student()));
        state::Container &container = demo.container();
        QWidget &window = demo.view();

        // The course outline: the module's card opens the module page.
        demo.router().push("/courses/" + kCourse);
        CourseOutlineScreen *outline = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((outline = shown<CourseOutlineScreen>(window)) && outline->outlineBody()
                                     && outline->outlineBody()->moduleList()
                                     && outline->outlineBody()->moduleList()->hasItem("module-header-" + kModule),
                                 waitMs);
        QVERIFY(!hasStatus(container, kVideo, LessonProgressStatus::completed));
        QVERIFY(!outlineProgress(container, kHandout));
        const int percentBefore = container.read(courseOutlineProvider(kCourse)).valueOrNull()->overallProgressPercent();
        CourseModuleList *cards = outline->outlineBody()->moduleList();
        QTest::mouseClick(cards, Qt::LeftButton, {}, cards->rectOf("module-header-" + kModule).center());
        QTRY_COMPARE_WITH_TIMEOUT(demo.router().currentLocation().path, "/courses/" + kCourse + "/modules/" + kModule,
                                  waitMs);

        // The module page: the video's row opens the player.
        LessonRows *rows = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (LessonRows *candidate : window.findChildren<LessonRows *>()) {
                    if (candidate->isVisible() && candidate->hasItem("lesson-row-" + kVideo)) {
                        rows = candidate;
                        return true;
                    }
                }
                return false;
            }(),
            waitMs);
        QTest::mouseClick(rows, Qt::LeftButton, {}, rows->rectOf("lesson-row-" + kVideo).center());
        QTRY_COMPARE_WITH_TIMEOUT(demo.router().currentLocation().path, "/courses/" + kCourse + "/lessons/" + kVideo,
                                  waitMs);
        LessonViewerScreen *player = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((player = shown<LessonViewerScreen>(window)) != nullptr, waitMs);

        // The video: the older site's embed page in the web engine, playing on its own.
        QTRY_VERIFY_WITH_TIMEOUT(player->player() && player->player()->webView(), waitMs);
        EmbeddedPlayerView *video = player->player();
        QVERIFY(!video->showsFallback());
        std::optional<qint64> position;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                video->positionSeconds([&position](std::optional<qint64> seconds) { position = seconds; });
                return position && *position > 0;
            }(),
            waitMs);
        QVERIFY(!video->errorStatus());
        QCOMPARE(player->titleBar()->title(), QStringLiteral("Video: a busy ward"));
        QTRY_COMPARE_WITH_TIMEOUT(lastProgressBody(demo.service, kVideo).value("status").toString(),
                                  QStringLiteral("IN_PROGRESS"), waitMs);

        // "Next lesson" in the curriculum beside the video: the article, in the same page. The
        // video's position goes to the service as the lesson is left.
        QTRY_VERIFY_WITH_TIMEOUT(player->curriculumPane() && player->curriculumPane()->isVisible(), waitMs);
        auto *footer = player->curriculumPane()->findChild<LessonPlayerFooter *>();
        QVERIFY(footer);
        QCOMPARE(footer->nextButton()->text(), QStringLiteral("Next lesson"));
        const int positionReports = demo.service.count("PUT", "/courses/" + kCourse + "/lessons/" + kVideo + "/progress");
        footer->nextButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(player->lessonId(), kArticle, waitMs);
        QCOMPARE(shown<LessonViewerScreen>(window), player);
        QTRY_VERIFY_WITH_TIMEOUT(demo.service.count("PUT", "/courses/" + kCourse + "/lessons/" + kVideo + "/progress")
                                     > positionReports,
                                 waitMs);
        QVERIFY(lastProgressBody(demo.service, kVideo).value("lastPositionSeconds").toInt() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TextLessonView *>(player->currentPane()), waitMs);
        QVERIFY(!player->player()->isVisibleTo(player));
        QVERIFY(player->findChild<ContentEmailWatermark *>()->isVisible());

        // The curriculum: the handout, a PDF of the older site, in the annotated viewer.
        QTRY_VERIFY_WITH_TIMEOUT(player->curriculumPane() && player->curriculumPane()->isVisible(), waitMs);
        QListView *queue = player->curriculumPane()->list();
        QModelIndex handoutRow;
        for (int row = 0; row < queue->model()->rowCount(); ++row) {
            const QModelIndex index = queue->model()->index(row, 0);
            if (index.data(CurriculumQueueModel::LessonIdRole).toString() == kHandout) {
                handoutRow = index;
            }
        }
        QVERIFY(handoutRow.isValid());
        queue->scrollTo(handoutRow);
        QTest::mouseClick(queue->viewport(), Qt::LeftButton, {}, queue->visualRect(handoutRow).center());
        QTRY_COMPARE_WITH_TIMEOUT(player->lessonId(), kHandout, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<DocumentLessonView *>(player->currentPane()), waitMs);
        auto *pane = qobject_cast<DocumentLessonView *>(player->currentPane());
        QVERIFY2(pane->viewer(), qPrintable(pane->unavailableReason()));
        auto *viewer = qobject_cast<pdf::AnnotatedDocumentViewer *>(pane->viewer());
        QVERIFY(viewer);
        QTRY_COMPARE_WITH_TIMEOUT(viewer->totalPages(), 4, waitMs);
        QVERIFY(!viewer->loadErrorShown());
        QTRY_COMPARE_WITH_TIMEOUT(lastProgressBody(demo.service, kHandout).value("status").toString(),
                                  QStringLiteral("IN_PROGRESS"), waitMs);

        // A pen stroke across the first page is saved on the service.
        const QString annotations = "/courses/" + kCourse + "/lessons/" + kHandout + "/annotations";
        QTRY_VERIFY_WITH_TIMEOUT(demo.service.count("GET", annotations) > 0, waitMs);
        pdf::PdfPageView *pages = viewer->pageView();
        QTRY_VERIFY_WITH_TIMEOUT(!pages->pageRects().isEmpty(), waitMs);
        viewer->selectTool(pdf_annotations::AnnotationTool::draw);
        const QRectF first = pages->pageRects().first();
        const QPoint from = pages->documentToView(first.center() - QPointF(first.width() / 4, 0)).toPoint();
        const QPoint to = pages->documentToView(first.center() + QPointF(first.width() / 4, 0)).toPoint();
        QWidget *surface = pages->viewport();
        QTest::mousePress(surface, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 8; ++step) {
            QTest::mouseMove(surface, from + (to - from) * step / 8);
        }
        QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
        QTRY_COMPARE_WITH_TIMEOUT(demo.service.count("POST", annotations), 1, waitMs);
        QCOMPARE(demo.service.last("POST", annotations)->jsonObject().value("type").toString(), QStringLiteral("DRAWING"));

        // Reading to the last page completes the lesson.
        viewer->selectTool(pdf_annotations::AnnotationTool::none);
        viewer->goToPage(4);
        QTRY_COMPARE_WITH_TIMEOUT(lastProgressBody(demo.service, kHandout).value("status").toString(),
                                  QStringLiteral("COMPLETED"), waitMs);
        QCOMPARE(lastProgressBody(demo.service, kHandout).value("lastPageNumber").toInt(), 4);

        // "Save a copy..." of the share menu writes the whole PDF where the user chose.
        QTemporaryDir saved;
        const QString copy = saved.filePath("handout.pdf");
        demo.platform.filePicker->answerSaveLocation(copy);
        QWidget *shareMenu = viewer->findChild<QWidget *>("viewer-share-menu");
        QVERIFY(shareMenu);
        auto *shareButton = shareMenu->findChild<AppPopupMenuButton *>();
        QVERIFY(shareButton);
        emit shareButton->selected(QStringLiteral("save"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile(copy).size() > 0, waitMs);
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("%PDF"));
        QCOMPARE(demo.platform.filePicker->saveRequests().size(), 1);

        // "Previous lesson" goes back to the article.
        QTRY_VERIFY_WITH_TIMEOUT(player->curriculumPane() && player->curriculumPane()->findChild<LessonPlayerFooter *>(),
                                 waitMs);
        player->curriculumPane()->findChild<LessonPlayerFooter *>()->previousButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(player->lessonId(), kArticle, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TextLessonView *>(player->currentPane()), waitMs);

        // Back on the module page, the outline is read again and shows the progress made.
        const int outlineReads = demo.service.count("GET", "/courses/" + kCourse + "/outline");
        player->back();
        QTRY_COMPARE_WITH_TIMEOUT(demo.router().currentLocation().path, "/courses/" + kCourse + "/modules/" + kModule,
                                  waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(demo.service.count("GET", "/courses/" + kCourse + "/outline") > outlineReads, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(hasStatus(container, kHandout, LessonProgressStatus::completed), waitMs);
        QVERIFY(hasStatus(container, kVideo, LessonProgressStatus::inProgress));
        QVERIFY(container.read(courseOutlineProvider(kCourse)).valueOrNull()->overallProgressPercent() > percentBefore);
    }
};

VARDEK_WEB_ENGINE_TEST_MAIN(LessonPlayerWalkthroughTest)
#include "tst_lesson_player_walkthrough.moc"
