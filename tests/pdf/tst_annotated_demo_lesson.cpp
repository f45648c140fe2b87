// The demo reading in the lesson player, annotated the way a student does it: against the demo
// service, with real mouse input on the page and the real note dialog. With the service answering,
// a word highlighted by a double click, a stroke drawn, a note written and the stroke erased all
// reach the service. With the service stopped, a stroke, a note and a highlight stay on screen
// and in the pending file; after a restart of the client (a new container, keychain store and
// REST client over the same application-data folder) and the service back, they are shown again
// and reach the service, and the pending file lets them go.

#include "app/shell_tab_pages.h"
#include "core/async/clock_provider.h"
#include "core/device/device_providers.h"
#include "core/network/network_providers.h"
#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/storage/storage_providers.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/course_content/course_content_fixture.h"
#include "features/course_content/presentation/screens/lesson_viewer_screen.h"
#include "features/course_content/presentation/widgets/document_lesson_view.h"
#include "features/pdf_annotations/application/pdf_annotations_providers.h"
#include "features/pdf_annotations/application/pdf_annotations_session.h"
#include "features/pdf_annotations/domain/pdf_annotation_payloads.h"
#include "pdf/annotated_document_viewer.h"
#include "pdf/annotation_toolbar.h"
#include "pdf/pdf_engine.h"
#include "pdf/pdf_page_view.h"
#include "support/annotations_module.h"
#include "support/app_config_module.h"
#include "support/await.h"
#include "support/documents_module.h"
#include "support/enrollments_module.h"
#include "support/fake_device_info_source.h"
#include "support/legacy_site_module.h"
#include "support/test_app.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QtTest>

using namespace std::chrono_literals;
using namespace vardek;
using namespace vardek::course_content;
using namespace vardek::pdf_annotations;
using namespace vardek::test;

namespace {

constexpr int waitMs = 30000;
const QString kCourse = DocumentsModule::kDemoCourseId;
const QString kLesson = DocumentsModule::kReadingLessonId;
const AnnotationSessionKey kKey{kCourse, kLesson};

// The student's records on the service that the demo did not bring, deleted ones included.
QList<QJsonObject> newServiceRecords(AnnotationsModule &annotations, const QString &userId)
{
    QList<QJsonObject> found;
    for (const QJsonObject &record : annotations.records(kCourse, kLesson)) {
        if (record.value(u"userId").toString() == userId && !record.value(u"id").toString().startsWith(u"demo-")) {
            found.append(record);
        }
    }
    return found;
}

QList<QJsonObject> live(const QList<QJsonObject> &records)
{
    QList<QJsonObject> kept;
    for (const QJsonObject &record : records) {
        if (record.value(u"deletedAt").isNull() || record.value(u"deletedAt").isUndefined()) {
            kept.append(record);
        }
    }
    return kept;
}

QStringList typesOf(const QList<QJsonObject> &records)
{
    QStringList types;
    for (const QJsonObject &record : records) {
        types.append(record.value(u"type").toString());
    }
    types.sort();
    return types;
}

// The share of the area's pixels in the draw tool's red (0xFFE53935 over white paper).
double redShare(const QImage &image, const QRect &area)
{
    int red = 0;
    int all = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y) {
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            ++all;
            red += c.red() > 160 && c.green() < 120 && c.blue() < 120 ? 1 : 0;
        }
    }
    return all ? double(red) / all : 0;
}

} // namespace

class TestAnnotatedDemoLesson : public QObject {
    Q_OBJECT

    std::unique_ptr<TestApp> app_;
    std::shared_ptr<PendingAnnotationStore> store_;
    std::unique_ptr<LessonViewerScreen> screen_;
    AnnotationsModule *annotations_ = nullptr;

    // The client side as a fresh start of the program makes it: a container, the keychain store
    // and the REST client, and the pending store over the application-data folder. The keychain
    // (the signed-in session) and the folder are what an earlier run leaves behind.
    void startClient()
    {
        SecureStorage::Options storageOptions;
        storageOptions.appSupportDirectory = app_->appData.path();
        app_->storage = std::make_shared<SecureStorage>(app_->keychain, storageOptions);
        ApiClient::Options apiOptions;
        apiOptions.baseUrl = app_->service.apiBaseUrl();
        app_->api = std::make_shared<ApiClient>(app_->storage, apiOptions);
        app_->container = std::make_unique<state::Container>();
        state::Container &container = *app_->container;
        container.overrideWithValue(clockProvider, &Clock::system());
        container.overrideWithValue(secureStorageProvider, app_->storage);
        container.overrideWithValue(apiClientProvider, app_->api);
        app::useShellTabPages(container);
        container.overrideWithValue(deviceInfoSourceProvider, std::shared_ptr<DeviceInfoSource>(std::make_shared<FakeDeviceInfoSource>(
                                                                  QStringLiteral("Test computer"))));
        const QString dir = app_->appData.path();
        store_ = std::make_shared<PendingAnnotationStore>([dir] { return dir; });
        container.overrideWithValue(pendingAnnotationStoreProvider, store_);
        container.overrideWithValue(routerProvider, CourseContentFixture::recordingRouter());
        app_->authState();
    }

    // Ends the client as quitting the program does: the screen goes, then the container (the
    // annotation session's last save), and the pending file's writes finish.
    void stopClient()
    {
        screen_.reset();
        app_->container.reset();
        await(store_->whenWritten());
        QTRY_COMPARE_WITH_TIMEOUT(pdf::PdfEngine::instance().pendingJobs(), 0, waitMs);
    }

    pdf::AnnotatedDocumentViewer *openDemoReading()
    {
        app_->container->read(routerProvider)->push(AppRoutes::lessonViewerPath(kCourse, kLesson));
        screen_ = std::make_unique<LessonViewerScreen>(*app_->container, kCourse, kLesson);
        screen_->setSystemChromeHandler([](bool) {});
        screen_->resize(1280, 800);
        screen_->show();
        if (!QTest::qWaitForWindowExposed(screen_.get())
            || !QTest::qWaitFor([this] { return qobject_cast<DocumentLessonView *>(screen_->currentPane()); }, waitMs)) {
            return nullptr;
        }
        auto *viewer = qobject_cast<pdf::AnnotatedDocumentViewer *>(
            qobject_cast<DocumentLessonView *>(screen_->currentPane())->viewer());
        if (!viewer || !QTest::qWaitFor([viewer] { return viewer->pageView() && viewer->pageView()->isReady() && viewer->totalPages() == 6; },
                                        waitMs)) {
            return nullptr;
        }
        return viewer;
    }

    bool sessionLoaded() { return app_->container->read(pdfAnnotationsSessionProvider(kKey)).hasValue(); }

    // Chooses a tool with a click on its toolbar button.
    static bool clickTool(pdf::AnnotatedDocumentViewer *viewer, const QString &label)
    {
        for (auto *button : viewer->toolbar()->findChildren<pdf::ViewerToolButton *>()) {
            if (button->label() == label && button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
                return true;
            }
        }
        return false;
    }

    // Scrolls so that a page point (page space, y up) of page 1 lies in the middle of the view,
    // and gives its position in the page view's viewport.
    static QPoint showPagePoint(pdf::AnnotatedDocumentViewer *viewer, QPointF pdfPoint)
    {
        pdf::PdfPageView *view = viewer->pageView();
        const QRectF rect = view->pageRects().first();
        const QSizeF size = view->pageInfo(1).size;
        const QPointF document(rect.left() + pdfPoint.x() * rect.width() / size.width(),
                               rect.top() + (size.height() - pdfPoint.y()) * rect.height() / size.height());
        const QSizeF half = QSizeF(view->viewSize()) / 2 / view->zoom();
        view->setTransform(view->zoom(), document - QPointF(half.width(), half.height()));
        return view->documentToView(document).toPoint();
    }

    // A drag with the left button through page points of page 1.
    static void dragThrough(pdf::AnnotatedDocumentViewer *viewer, const QList<QPointF> &pdfPoints)
    {
        QWidget *viewport = viewer->pageView()->viewport();
        // Points close together stay in view once the first is brought to the middle.
        const QPoint first = showPagePoint(viewer, pdfPoints.first());
        const QPointF origin = pdfPoints.first();
        const double k = viewer->pageView()->zoom();
        QTest::mousePress(viewport, Qt::LeftButton, {}, first);
        for (const QPointF &p : pdfPoints.mid(1)) {
            QTest::mouseMove(viewport, first + QPointF((p.x() - origin.x()) * k, -(p.y() - origin.y()) * k).toPoint());
        }
        const QPointF &last = pdfPoints.last();
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, first + QPointF((last.x() - origin.x()) * k, -(last.y() - origin.y()) * k).toPoint());
    }

    // Writes a note through the real dialog: a tap with the note tool, the text typed, "Save".
    bool writeNote(pdf::AnnotatedDocumentViewer *viewer, QPointF pdfPoint, const QString &text)
    {
        if (!clickTool(viewer, QStringLiteral("Note"))
            || !QTest::qWaitFor([viewer] { return viewer->sessionState().tool == AnnotationTool::note; }, waitMs)) {
            return false;
        }
        QTest::mouseClick(viewer->pageView()->viewport(), Qt::LeftButton, {}, showPagePoint(viewer, pdfPoint));
        AppModalRoute *route = nullptr;
        if (!QTest::qWaitFor([&] { return (route = screen_->window()->findChild<AppModalRoute *>()) != nullptr; }, waitMs)) {
            return false;
        }
        auto *field = route->findChild<QPlainTextEdit *>(QStringLiteral("note-editor-field"));
        if (!field || !QTest::qWaitFor([field] { return field->hasFocus(); }, waitMs)) {
            return false;
        }
        QTest::keyClicks(field, text);
        for (AppButton *button : route->findChildren<AppButton *>()) {
            if (button->label() == QStringLiteral("Save") && button->isEnabled()) {
                QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
                return QTest::qWaitFor([this] { return !screen_->window()->findChild<AppModalRoute *>(); }, waitMs);
            }
        }
        return false;
    }

    // Highlights the word after "<line>. " on page 1 with a double click and the highlighter; gives
    // the word.
    QString highlightWordOfLine(pdf::AnnotatedDocumentViewer *viewer, int line)
    {
        if (viewer->sessionState().tool != AnnotationTool::highlight) {
            if (!clickTool(viewer, QStringLiteral("Highlight"))
                || !QTest::qWaitFor([viewer] { return viewer->sessionState().tool == AnnotationTool::highlight; }, waitMs)) {
                return {};
            }
        }
        const auto document = viewer->pageView()->document();
        const auto text = await(document->pageText(0));
        const QString marker = QString::number(line) + QStringLiteral(". ");
        const int start = static_cast<int>(text->fullText.indexOf(marker)) + static_cast<int>(marker.size());
        int end = start;
        while (end < text->fullText.size() && text->fullText.at(end).isLetter()) {
            ++end;
        }
        const QList<pdf::PdfRect> boxes = await(document->characterBoxes(0, start, end));
        const pdf::PdfRect &middle = boxes.at(boxes.size() / 2);
        const QPoint at = showPagePoint(viewer, QPointF((middle.left + middle.right) / 2, (middle.top + middle.bottom) / 2));
        // What the window system sends for a double click: press, release, double click, release.
        QWidget *viewport = viewer->pageView()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        return text->fullText.mid(start, end - start);
    }

private slots:
    void initTestCase() { setShouldReduceMotion(true); }

    void init()
    {
        app_ = std::make_unique<TestApp>();
        app_->service.addModule<AppConfigModule>();
        annotations_ = &app_->service.addModule<AnnotationsModule>();
        app_->service.addModule<DocumentsModule>();
        app_->service.addModule<LegacySiteModule>();
        app_->service.seedDemoData();
        const QString student = app_->student().id;
        if (app_->enrollments().enrollments(student).isEmpty()) {
            app_->enrollments().addEnrollment(
                student, EnrollmentsModule::record({.userId = student, .courseId = kCourse, .courseTitle = "Demo course"}));
        }
        app_->storeSession(app_->student());
        app_->container.reset();
        startClient();
    }

    void cleanup()
    {
        stopClient();
        store_.reset();
        app_.reset();
    }

    void highlightDrawNoteAndEraseReachTheService()
    {
        pdf::AnnotatedDocumentViewer *viewer = openDemoReading();
        QVERIFY(viewer);
        QTRY_VERIFY_WITH_TIMEOUT(sessionLoaded(), waitMs);
        const QString student = app_->student().id;

        // A double click on a word with the highlighter: the word's highlight, 450 ms later.
        const QString word = highlightWordOfLine(viewer, 10);
        QVERIFY(!word.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(live(newServiceRecords(*annotations_, student)).size(), 1, waitMs);
        const QJsonObject highlight = live(newServiceRecords(*annotations_, student)).first();
        QCOMPARE(highlight.value(u"type").toString(), QStringLiteral("HIGHLIGHT"));
        const auto payload = PdfTextHighlightPayload::tryParse(highlight.value(u"data").toObject());
        QVERIFY(payload);
        QCOMPARE(payload->text.trimmed(), word);

        // A stroke drawn with the mouse below the text.
        QVERIFY(clickTool(viewer, QStringLiteral("Draw")));
        QTRY_COMPARE(viewer->sessionState().tool, AnnotationTool::draw);
        dragThrough(viewer, {QPointF(100, 60), QPointF(150, 70), QPointF(200, 75), QPointF(250, 68), QPointF(300, 60)});
        QTRY_COMPARE_WITH_TIMEOUT(typesOf(live(newServiceRecords(*annotations_, student))),
                                  (QStringList{"DRAWING", "HIGHLIGHT"}), waitMs);

        // A note in the right margin, through the dialog.
        QVERIFY(writeNote(viewer, QPointF(570, 300), QStringLiteral("Compare with the case on page 2")));
        QTRY_COMPARE_WITH_TIMEOUT(typesOf(live(newServiceRecords(*annotations_, student))),
                                  (QStringList{"DRAWING", "HIGHLIGHT", "NOTE"}), waitMs);
        for (const QJsonObject &record : live(newServiceRecords(*annotations_, student))) {
            if (record.value(u"type").toString() == u"NOTE") {
                QCOMPARE(record.value(u"data").toObject().value(u"text").toString(),
                         QStringLiteral("Compare with the case on page 2"));
            }
        }

        // The eraser on the stroke removes it from the page and from the service.
        QVERIFY(clickTool(viewer, QStringLiteral("Eraser")));
        QTRY_COMPARE(viewer->sessionState().tool, AnnotationTool::eraser);
        QTest::mouseClick(viewer->pageView()->viewport(), Qt::LeftButton, {}, showPagePoint(viewer, QPointF(200, 74)));
        QTRY_COMPARE_WITH_TIMEOUT(typesOf(live(newServiceRecords(*annotations_, student))),
                                  (QStringList{"HIGHLIGHT", "NOTE"}), waitMs);
        QTRY_VERIFY(!viewer->sessionState().hasPending());
        int drawings = 0;
        for (const PdfAnnotationRecord &record : viewer->sessionState().annotations) {
            drawings += record.type == PdfAnnotationType::drawing && record.userId == student && !record.id.startsWith(u"demo-")
                            ? 1
                            : 0;
        }
        QCOMPARE(drawings, 0);
        QVERIFY(!viewer->saveNoticeShown());
    }

    void marksMadeWithTheServiceStoppedSurviveARestartAndReachItLater()
    {
        pdf::AnnotatedDocumentViewer *viewer = openDemoReading();
        QVERIFY(viewer);
        QTRY_VERIFY_WITH_TIMEOUT(sessionLoaded(), waitMs);
        const QString student = app_->student().id;
        const int shownBefore = static_cast<int>(viewer->sessionState().annotations.size());

        // The service stops (its port refuses connections).
        const quint16 port = app_->service.server().port();
        app_->service.server().close();

        QVERIFY(clickTool(viewer, QStringLiteral("Draw")));
        QTRY_COMPARE(viewer->sessionState().tool, AnnotationTool::draw);
        dragThrough(viewer, {QPointF(100, 45), QPointF(160, 55), QPointF(220, 58), QPointF(300, 48)});
        QVERIFY(writeNote(viewer, QPointF(570, 250), QStringLiteral("Written offline")));
        const QString word = highlightWordOfLine(viewer, 12);
        QVERIFY(!word.isEmpty());

        // On screen, pending, with the notice.
        QTRY_COMPARE_WITH_TIMEOUT(viewer->sessionState().annotations.size(), shownBefore + 3, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->sessionState().syncFailed, waitMs);
        QVERIFY(viewer->saveNoticeShown());
        int pending = 0;
        for (const PdfAnnotationRecord &record : viewer->sessionState().annotations) {
            pending += record.pending ? 1 : 0;
        }
        QCOMPARE(pending, 3);
        const QPoint strokeAt = showPagePoint(viewer, QPointF(220, 58));
        const QPoint inViewer = viewer->pageView()->viewport()->mapTo(viewer, strokeAt);
        QTRY_VERIFY_WITH_TIMEOUT(redShare(viewer->grab().toImage(), QRect(inViewer - QPoint(40, 12), QSize(80, 24))) > 0.02,
                                 waitMs);

        // The program ends while the service is still down; the marks are in the pending file.
        stopClient();
        QFile file(QDir(app_->appData.path()).filePath(QStringLiteral("pending-annotations.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray saved = QJsonDocument::fromJson(file.readAll()).object().value(kLesson).toArray();
        file.close();
        QCOMPARE(saved.size(), 3);
        QVERIFY(newServiceRecords(*annotations_, student).isEmpty());

        // The service answers again and the program starts anew: the marks come back and are sent.
        QVERIFY(app_->service.server().listen(port));
        startClient();
        viewer = openDemoReading();
        QVERIFY(viewer);
        QTRY_VERIFY_WITH_TIMEOUT(sessionLoaded(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(typesOf(live(newServiceRecords(*annotations_, student))),
                                  (QStringList{"DRAWING", "HIGHLIGHT", "NOTE"}), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->sessionState().hasPending(), waitMs);
        QCOMPARE(viewer->sessionState().annotations.size(), shownBefore + 3);
        QVERIFY(!viewer->sessionState().syncFailed);
        for (const QJsonObject &record : live(newServiceRecords(*annotations_, student))) {
            const QJsonObject data = record.value(u"data").toObject();
            if (record.value(u"type").toString() == u"NOTE") {
                QCOMPARE(data.value(u"text").toString(), QStringLiteral("Written offline"));
            } else if (record.value(u"type").toString() == u"HIGHLIGHT") {
                QCOMPARE(data.value(u"text").toString().trimmed(), word);
            }
        }
        // Nothing is left waiting in the file for the lesson.
        await(store_->whenWritten());
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QFile again(file.fileName());
                return again.open(QIODevice::ReadOnly) && !QJsonDocument::fromJson(again.readAll()).object().contains(kLesson);
            }(),
            waitMs);
    }
};

QTEST_MAIN(TestAnnotatedDemoLesson)
#include "tst_annotated_demo_lesson.moc"
