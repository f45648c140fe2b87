// The annotated document viewer over a real PDF (range-serving fake) and the annotation session
// against the fake provider service: the highlight commit timing on a manual clock, selections
// across pages, the page and zoom fields, notes through the note dialog, strokes and erasing
// through the ink layer, the save-failure notice and the load-failure row, full screen and
// Escape, the pages sidebar's placement, the e-mail stamp, the page-text warm-up, and a page's
// marks when it is first seen.

#include "core/documents/document_viewer.h"
#include "core/state/providers.h"
#include "core/theme/app_theme.h"
#include "features/auth/domain/auth_state.h"
#include "features/pdf_annotations/application/pdf_annotations_providers.h"
#include "features/pdf_annotations/application/pdf_annotations_session.h"
#include "features/pdf_annotations/presentation/painting/annotation_painter.h"
#include "features/pdf_annotations/presentation/widgets/note_editor_dialog.h"
#include "core/widgets/documents/content_email_watermark.h"
#include "pdf/annotated_document_viewer.h"
#include "pdf/document_pages_sidebar.h"
#include "pdf/pdf_engine.h"
#include "pdf/pdf_page_view.h"
#include "pdf/secure_document_viewer.h"
#include "support/annotations_module.h"
#include "support/await.h"
#include "support/demo_pdfs.h"
#include "support/fake_range_server.h"
#include "support/image_difference.h"
#include "support/manual_clock.h"
#include "support/test_app.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

using namespace std::chrono_literals;
using namespace vardek;
using namespace vardek::pdf;
using namespace vardek::pdf_annotations;
using namespace vardek::test;

namespace {

// Both ids also end up in the secure viewer's object name, which the first test compares with the
// literal "secure-doc-course-1-lesson-1". Changing an id here means changing that text as well.
const QString kCourse = QStringLiteral("course-1");
const QString kLesson = QStringLiteral("lesson-1");
// The fixture reads the session through this key, while open() puts the same two ids into the
// viewer's options. They have to agree, or the helpers would look at another session than the one
// the viewer works on.
const AnnotationSessionKey kKey{kCourse, kLesson};

// The document is built on the first call and kept for the whole run, so each new fixture serves
// the same bytes without building them again. The tests count on its 12 pages of 612 by 792 units.
const QByteArray &readingPdf()
{
    static const QByteArray bytes = makeDemoPdf(DemoPdfRecipe{QStringLiteral("Reading"), 12, 20, 0});
    return bytes;
}

// What the viewer handed to the note dialog on one opening. A missing initialText stands for a new
// note, which is different from an existing note with an empty text.
struct DialogCall {
    std::optional<QString> initialText;
    bool readOnly = false;
};

// One signed-in student, one served document and one window for a viewer, made anew by each test.
// The window owns the viewer and the viewer runs on the fixture's clock, so the teardown order in
// the destructor matters.
class Fixture {
public:
    Fixture()
    {
        annotations = &app.service.addModule<AnnotationsModule>();
        const QString dir = app.appData.path();
        // The folder path is copied into the lambda, so the store does not reach back into the app
        // for it. The fixture keeps its own share of the store because the destructor still waits
        // on it after the container is gone. The override goes in before anything reads the
        // session.
        store = std::make_shared<PendingAnnotationStore>([dir] { return dir; });
        app.container->overrideWithValue(pendingAnnotationStoreProvider, store);
        app.storeSession(app.student());
        app.authState();
        // A failed listen ends the run here. A QVERIFY would just return from the constructor, and
        // the test would go on with a server that answers nothing.
        if (!server.listen()) {
            qFatal("the range server did not listen");
        }
        server.addDocument("/reading.pdf", readingPdf());
        window = std::make_unique<QWidget>();
        window->resize(1100, 800);
        window->show();
    }

    // The teardown goes in steps: unsaved marks first, then the widgets, then the engine's jobs,
    // then the container, then the store's file. The temporary folder belongs to the app member,
    // which is destroyed after this body, so it still exists during the last write.
    ~Fixture()
    {
        // Let the marks reach the service and the pending file settle before the folder goes.
        QDeadlineTimer deadline(5s);
        // The wait ends when nothing is pending, when a save has failed, or after five seconds.
        // The failed-save case keeps a test that ends with the service refusing marks from sitting
        // out the full five seconds.
        while (!deadline.hasExpired() && sessionPending()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // The viewer is a child of the window and is deleted with it. The engine's queue is waited
        // for after that, when no viewer is left to ask for more pages.
        window.reset();
        QTRY_COMPARE(PdfEngine::instance().pendingJobs(), 0);
        // The session's last save happens as the container goes.
        app.container.reset();
        // This wait has to come after the container's reset, since the reset itself can start one
        // more write.
        await(store->whenWritten());
    }

    // Creates and shows the viewer and returns without waiting for the document or the session.
    // The load-failure test needs this form; the other tests go through openReady().
    AnnotatedDocumentViewer *open(DocumentViewerOptions options = {}, QSize size = QSize(1100, 800))
    {
        options.courseId = kCourse;
        options.lessonId = kLesson;
        options.documentUrl = server.url(QStringLiteral("/reading.pdf")).toString();
        options.authHeaders = []() -> QCoro::Task<PdfHeaders> { co_return PdfHeaders{{"Authorization", "Bearer demo"}}; };
        // A callback given by the test is kept. Otherwise the changes are collected in
        // fullscreenReports, in order, so that a test can check the number of reports as well as
        // their values.
        if (!options.onFullscreenChanged) {
            options.onFullscreenChanged = [this](bool on) { fullscreenReports.append(on); };
        }
        // The window becomes the parent and so the owner of the viewer. The clock passed here is
        // the fixture's own, which is how f.clock.advance() fires the viewer's commit timers
        // without real time passing.
        viewer = new AnnotatedDocumentViewer(*app.container, std::move(options), clock, window.get());
        viewer->setGeometry(QRect(QPoint(0, 0), size));
        // Stands in for the real note dialog: it records the arguments and answers at once, so
        // awaiting handleTap() needs no user. The answer is not used up; the same nextDialogResult
        // is returned until a test changes it, and an empty one means the dialog was dismissed.
        viewer->setNoteDialog([this](QWidget *, std::optional<QString> text, bool readOnly)
                                  -> QCoro::Task<std::optional<NoteEditorResult>> {
            dialogCalls.append(DialogCall{text, readOnly});
            co_return nextDialogResult;
        });
        viewer->show();
        return viewer;
    }

    // The checks run from left to right, so it is fine to ask before open() or after the viewer
    // was deleted: the QPointer is then null and the answer is false.
    bool documentReady() const { return viewer && viewer->pageView() && viewer->pageView()->isReady() && viewer->totalPages() > 0; }
    // This tells that no load is running, not that a value has arrived. The load-failure test
    // therefore checks loadErrorShown() together with it.
    bool sessionLoaded() { return !app.container->read(pdfAnnotationsSessionProvider(kKey)).isLoading(); }

    // Opens and waits for the document and the session.
    bool openReady(DocumentViewerOptions options = {}, QSize size = QSize(1100, 800))
    {
        open(std::move(options), size);
        // Both loads run through the event loop, so it is turned here until they are done or 20
        // seconds have passed. A timeout gives false instead of failing in place; the caller's
        // QVERIFY then reports its own line and leaves the test.
        QDeadlineTimer deadline(20s);
        while ((!documentReady() || !sessionLoaded()) && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return documentReady() && sessionLoaded();
    }

    // A session without a value has nothing to wait for. Marks held back by a failed save do not
    // count either, because waiting alone does not get them stored.
    bool sessionPending()
    {
        const auto value = app.container->read(pdfAnnotationsSessionProvider(kKey));
        return value.valueOrNull() && value.valueOrNull()->hasPending() && !value.valueOrNull()->syncFailed;
    }

    // Gives direct access to the session's controller, so a test can commit a stroke without going
    // through pointers and the ink layer.
    PdfAnnotationsSessionController &session() { return state::notifierOf(*app.container, pdfAnnotationsSessionProvider(kKey)); }
    // The records are read from the viewer's state, not from the service, so a QTRY on them also
    // waits until the change has reached the viewer. The viewer must exist when this is called.
    QList<PdfAnnotationRecord> records() { return viewer->sessionState().annotations; }
    int countOf(PdfAnnotationType type)
    {
        int n = 0;
        for (const auto &record : records()) {
            n += record.type == type ? 1 : 0;
        }
        return n;
    }

    // The global position of a document point (zoom-1 document coordinates).
    QPointF globalAt(QPointF document)
    {
        // toPoint() rounds to whole pixels, so a position that goes out through here and comes
        // back as a page point can be slightly off. The stroke test allows for this with a
        // tolerance of 2 units.
        PdfPageView *view = viewer->pageView();
        return QPointF(view->viewport()->mapToGlobal(view->documentToView(document).toPoint()));
    }
    // The global position of a page point (page space, y up) on page `page`.
    QPointF globalAtPage(int page, QPointF pdfPoint)
    {
        // Page space has its origin at the bottom left, document space at the top left, so y is
        // turned over. On a 792-high page laid out 1584 high, k is 2, and the point (100, 500)
        // lands 200 right of the page's left edge and (792 - 500) * 2 = 584 below its top. One
        // scale serves both axes, which assumes an unstretched page.
        PdfPageView *view = viewer->pageView();
        // Pages are counted from 1 and the rectangles from 0, hence the subtraction. A page of 0
        // would be out of range.
        const QRectF rect = view->pageRects().at(page - 1);
        const QSizeF size = view->pageInfo(page).size;
        const double k = rect.height() / size.height();
        return globalAt(QPointF(rect.left() + pdfPoint.x() * k, rect.top() + (size.height() - pdfPoint.y()) * k));
    }

    TestApp app;
    AnnotationsModule *annotations = nullptr;
    std::shared_ptr<PendingAnnotationStore> store;
    FakeRangeServer server;
    // Declared before the window, so that even without the destructor's explicit reset the clock
    // would outlive the viewer that uses it.
    ManualClock clock;
    std::unique_ptr<QWidget> window;
    // A QPointer, because the window or a test may delete the viewer; it then reads as null
    // instead of dangling.
    QPointer<AnnotatedDocumentViewer> viewer;
    QList<bool> fullscreenReports;
    QList<DialogCall> dialogCalls;
    std::optional<NoteEditorResult> nextDialogResult;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without the ending.
class TestAnnotatedDocumentViewer : public QObject {
    Q_OBJECT

private slots:
    void opensTheDocumentWithTheSessionAndStampsTheUsersEmail()
    {
        Fixture f;
        // The record is put into the service before the viewer opens, so it arrives with the
        // session's first load. It carries the student's id, which makes it the signed-in user's
        // own mark.
        f.annotations->add(kCourse, kLesson,
                           AnnotationsModule::record(QStringLiteral("a1"), f.app.student().id, QStringLiteral("DRAWING"), 1,
                                                     AnnotationsModule::strokePayload({QPointF(80, 600), QPointF(200, 610)})));
        QVERIFY(f.openReady());
        QCOMPARE(f.viewer->totalPages(), 12);
        QCOMPARE(f.viewer->currentPage(), 1);
        QCOMPARE(f.viewer->toolbar()->navCluster()->pageCountLabel()->text(), QStringLiteral("/ 12"));
        // The viewer takes over the session's records through its own state, so the count is
        // waited for instead of read once.
        QTRY_COMPARE(f.records().size(), 1);
        QVERIFY(f.viewer->pageWatermark());
        QCOMPARE(f.viewer->pageWatermark()->email(), f.app.student().email);
        QCOMPARE(f.viewer->secureViewer()->objectName(), QStringLiteral("secure-doc-course-1-lesson-1"));
        QVERIFY(!f.viewer->loadErrorShown());
        QVERIFY(!f.viewer->isFullscreen());
    }

    void highlightCommitWaitsByTheReleaseDistance_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<int>("delayMs");
        // The two rows sit on either side of the limit: a release up to 18 px from the press waits
        // 450 ms, one further away 50 ms.
        QTest::newRow("18 px is a click") << 18.0 << 450;
        QTest::newRow("19 px is a drag") << 19.0 << 50;
    }

    void highlightCommitWaitsByTheReleaseDistance()
    {
        // The wait is chosen by the distance between press and release. A click may be the first
        // half of a double click, so it waits longer; a drag is finished when released. For 18 px
        // the clock goes to 449 ms, where the commit must still be pending, and then to 450 ms,
        // where it must have fired.
        QFETCH(double, distance);
        QFETCH(int, delayMs);
        Fixture f;
        QVERIFY(f.openReady());
        f.viewer->selectTool(AnnotationTool::highlight);
        QTRY_COMPARE(f.viewer->sessionState().tool, AnnotationTool::highlight);
        f.viewer->pageView()->setTextSelection(1, 3, 20);
        const QPointF press(400, 300);
        // The press and release are handed to the viewer directly, and the selection was set by
        // code, so the distance between the two points is the one thing that differs between the
        // rows.
        f.viewer->highlightPress(press);
        f.viewer->highlightRelease(press + QPointF(distance, 0));
        QVERIFY(f.viewer->commitPending());
        f.clock.advance(std::chrono::milliseconds(delayMs - 1));
        QVERIFY(f.viewer->commitPending());
        QCOMPARE(f.countOf(PdfAnnotationType::highlight), 0);
        f.clock.advance(1ms);
        // The timer is spent as soon as the clock reaches the delay, but the commit itself goes on
        // asynchronously. That is why the pending flag is checked at once and the record is waited
        // for.
        QVERIFY(!f.viewer->commitPending());
        QTRY_COMPARE(f.countOf(PdfAnnotationType::highlight), 1);
        const PdfAnnotationRecord record = f.records().first();
        QCOMPARE(record.pageNumber, 1);
        const auto payload = PdfTextHighlightPayload::tryParse(record.data());
        QVERIFY(payload);
        QVERIFY(!payload->rects.isEmpty());
        // The payload keeps the page's size in page units, 612 wide, and not in pixels of the
        // current zoom.
        QCOMPARE(payload->pageWidth, 612.0);
        const auto text = await(f.viewer->pageView()->pageText(1));
        QString pageText = text->fullText;
        // The stored text carries no line breaks, so they are taken out of the page's text before
        // looking for the one in the other. Without this a selection running over a line end would
        // not be found.
        pageText.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        QVERIFY2(pageText.contains(payload->text.trimmed()), qPrintable(payload->text));
        // Words keep the spaces between them.
        QVERIFY2(payload->text.trimmed().contains(QLatin1Char(' ')), qPrintable(payload->text));
        QVERIFY(!payload->text.trimmed().isEmpty());
        // The selection is cleared once committed.
        QTRY_VERIFY(!f.viewer->pageView()->selectionStart());
        // Waiting for the commit to finish keeps the fixture from going away in the middle of it.
        QTRY_VERIFY(!f.viewer->isCommitting());
    }

    void aSecondClickPushesTheCommitBackAndAPressCommitsAPendingDrag()
    {
        Fixture f;
        QVERIFY(f.openReady());
        f.viewer->selectTool(AnnotationTool::highlight);
        QTRY_COMPARE(f.viewer->sessionState().tool, AnnotationTool::highlight);
        f.viewer->pageView()->setTextSelection(1, 0, 10);
        const QPointF p(300, 300);
        // A double click: the second press cancels the first release's timer.
        f.viewer->highlightPress(p);
        // A press and release at the same point have a distance of 0, so this is a click and
        // starts the 450 ms wait.
        f.viewer->highlightRelease(p);
        f.clock.advance(300ms);
        f.viewer->highlightPress(p);
        // The first click's commit is dropped, not carried out: no highlight may come from it,
        // since the selection may still change with the second click.
        QVERIFY(!f.viewer->commitPending());
        f.viewer->highlightRelease(p);
        // The 450 ms are counted anew from the second release. At this point 749 ms have passed
        // since the first one, and there must still be no record; one more millisecond makes
        // exactly one.
        f.clock.advance(449ms);
        QCOMPARE(f.countOf(PdfAnnotationType::highlight), 0);
        f.clock.advance(1ms);
        QTRY_COMPARE(f.countOf(PdfAnnotationType::highlight), 1);
        QTRY_VERIFY(!f.viewer->isCommitting());

        // A drag release, then a press before 50 ms: committed at once.
        f.viewer->pageView()->setTextSelection(1, 40, 55);
        f.viewer->highlightPress(p);
        f.viewer->highlightRelease(p + QPointF(60, 0));
        // 60 px is past the 18 px limit, so a drag is pending. The viewer tells it apart from a
        // pending click because a press treats the two differently: the click is dropped, the drag
        // is committed.
        QVERIFY(f.viewer->dragCommitPending());
        f.viewer->highlightPress(p);
        QVERIFY(!f.viewer->commitPending());
        QVERIFY(!f.viewer->dragCommitPending());
        // The clock was not advanced after the drag's release, so the second record can come from
        // the press alone and not from the 50 ms timer.
        QTRY_COMPARE(f.countOf(PdfAnnotationType::highlight), 2);
    }

    // A long selection (past the run-rectangle shortcut's length) that starts and ends in the
    // left column of a two-column page keeps to that column, its rectangles and its text.
    void aLongHighlightInOneColumnKeepsToIt()
    {
        Fixture f;
        const QStringList left{QStringLiteral("Offer and acceptance bind"), QStringLiteral("the parties to a contract"),
                               QStringLiteral("once consideration passes")};
        const QStringList right{QStringLiteral("Torts concern civil wrongs"), QStringLiteral("such as negligence claims"),
                                QStringLiteral("and nuisance between owners")};
        // This replaces the document the fixture's constructor put at the same path, so it has to
        // happen before the viewer opens it.
        f.server.addDocument("/reading.pdf", test::makeTwoColumnPdf(left, right));
        QVERIFY(f.openReady());
        f.viewer->selectTool(AnnotationTool::highlight);
        QTRY_COMPARE(f.viewer->sessionState().tool, AnnotationTool::highlight);
        const auto text = await(f.viewer->pageView()->pageText(1));
        // The offsets are looked up in the text the engine returns, because the order in which it
        // reads the two columns decides where the lines stand. The end is the offset of the last
        // character: the third line has 25 characters, so it is 24 past that line's start.
        const int start = text->fullText.indexOf(left.at(0));
        const int end = text->fullText.indexOf(left.at(2)) + left.at(2).size() - 1;
        // Both lines must be found, and the selection must be longer than kCharacterBoxLimit; a
        // shorter one would take the other way of computing the rectangles and this test would
        // prove nothing about the long one.
        QVERIFY2(start >= 0 && end > start + AnnotatedDocumentViewer::kCharacterBoxLimit, qPrintable(text->fullText));
        // The page's text runs across the gutter: the selection holds right-column text.
        QVERIFY(text->fullText.mid(start, end - start).contains(right.at(0)));
        f.viewer->pageView()->setTextSelection(PdfTextPoint{1, start}, PdfTextPoint{1, end});
        await(f.viewer->commitTextSelectionHighlight());
        QTRY_COMPARE(f.countOf(PdfAnnotationType::highlight), 1);
        const auto payload = PdfTextHighlightPayload::tryParse(f.records().first().data());
        QVERIFY(payload);
        QVERIFY(!payload->rects.isEmpty());
        // No rectangle may reach into the right column. The text checks below cover the same rule
        // for the words: "consideration" stands in the last line on the left, "Torts" in the first
        // on the right, which lies between the ends of the selection.
        for (const PdfHighlightRect &rect : payload->rects) {
            QVERIFY2(rect.left >= 60 && rect.right < 311, qPrintable(QStringLiteral("%1 – %2").arg(rect.left).arg(rect.right)));
        }
        QVERIFY2(payload->text.contains(QStringLiteral("consideration")), qPrintable(payload->text));
        QVERIFY2(!payload->text.contains(QStringLiteral("Torts")), qPrintable(payload->text));
    }

    void aSelectionAcrossThreePagesMakesOneRecordPerPage()
    {
        Fixture f;
        QVERIFY(f.openReady());
        f.viewer->selectTool(AnnotationTool::highlight);
        QTRY_COMPARE(f.viewer->sessionState().tool, AnnotationTool::highlight);
        // The selection starts inside page 2 and ends inside page 4, so page 3 lies in it
        // entirely. Three pages give three records, each with the text and rectangles of its own
        // page.
        f.viewer->pageView()->setTextSelection(PdfTextPoint{2, 30}, PdfTextPoint{4, 25});
        await(f.viewer->commitTextSelectionHighlight());
        QTRY_COMPARE(f.countOf(PdfAnnotationType::highlight), 3);
        QList<int> pages;
        for (const auto &record : f.records()) {
            pages.append(record.pageNumber);
            const auto payload = PdfTextHighlightPayload::tryParse(record.data());
            QVERIFY(payload);
            QCOMPARE(payload->pageHeight, 792.0);
            const auto text = await(f.viewer->pageView()->pageText(record.pageNumber));
            // Line breaks are not part of the stored text.
            QString page = text->fullText;
            page.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
            QString stored = payload->text;
            stored.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
            QVERIFY2(page.contains(stored), qPrintable(payload->text));
        }
        // The comparison is on the list as it was collected, so the records must also stand in
        // page order.
        QCOMPARE(pages, (QList<int>{2, 3, 4}));
        // Without a selection nothing is made.
        await(f.viewer->commitTextSelectionHighlight());
        // The first commit cleared the selection, so the second call finds nothing to commit and
        // returns without adding a record.
        QCOMPARE(f.countOf(PdfAnnotationType::highlight), 3);
    }

    void choosingTheHighlighterAgainClearsTheToolAndTheSelection()
    {
        Fixture f;
        QVERIFY(f.openReady());
        f.viewer->selectTool(AnnotationTool::highlight);
        QTRY_COMPARE(f.viewer->sessionState().tool, AnnotationTool::highlight);
        // Text can be selected while the highlighter is on; the end of this test checks that it no
        // longer can once the tool is off.
        QVERIFY(f.viewer->secureViewer()->pageView()->isSelectable());
        // The pages around the current one have their text loaded.
        QTRY_VERIFY(f.viewer->pageTextCached(1) && f.viewer->pageTextCached(2));
        // Page 1 is current, so the warm-up covers it and its neighbour, page 2. Page 3 is two
        // pages away and its text stays unloaded.
        QVERIFY(!f.viewer->pageTextCached(3));
        f.viewer->pageView()->setTextSelection(1, 0, 5);
        f.viewer->selectTool(AnnotationTool::highlight);
        // Choosing the tool that is already on works as a switch and leaves no tool. The selection
        // goes with it, so nothing is left that could be committed later.
        QTRY_COMPARE(f.viewer->sessionState().tool, AnnotationTool::none);
        QVERIFY(!f.viewer->pageView()->selectionStart());
        QVERIFY(!f.viewer->pageView()->isSelectable());
    }

    void overTextFollowsTheLoadedRunsGrownByTwo()
    {
        Fixture f;
        // No tool is chosen yet, so the warm-up has not run and page 5, well away from page 1, has
        // no cached text.
        QVERIFY(f.openReady());
        // A page whose text is not loaded counts as text.
        QVERIFY(f.viewer->isOverText(5, QPointF(5, 5)));
        f.viewer->selectTool(AnnotationTool::highlight);
        QTRY_VERIFY(f.viewer->pageTextCached(1));
        const auto text = await(f.viewer->pageView()->pageText(1));
        QVERIFY(!text->runs.isEmpty());
        const PdfRect run = text->runs.first();
        QVERIFY(f.viewer->isOverText(1, run.center()));
        // The run's box is grown by 2 units and the grown edge still counts. For a run starting at
        // x = 72, a point at 70 is over text and one at 69.5 is not.
        QVERIFY(f.viewer->isOverText(1, QPointF(run.left - 2, run.center().y())));
        QVERIFY(!f.viewer->isOverText(1, QPointF(run.left - 2.5, run.center().y())));
        // The same corner point counted as text on page 5 above, where no runs were loaded. Here
        // the runs are known and decide against it.
        QVERIFY(!f.viewer->isOverText(1, QPointF(5, 5)));
        // Through the global test: the margin of page 1 is not text.
        QVERIFY(!f.viewer->isGlobalOverText(f.globalAtPage(1, QPointF(590, 700))));
    }

    void thePageAndZoomFieldsClampWhatIsTyped()
    {
        Fixture f;
        QVERIFY(f.openReady());
        ViewerNavCluster *nav = f.viewer->toolbar()->navCluster();
        // 9999 is cut to the last page, 12. The viewer's own page number changes at once, while
        // the page view reports the new page after it has moved, so that one is waited for.
        nav->pageController()->setText(QStringLiteral("9999"));
        nav->commitPage();
        QCOMPARE(nav->pageController()->text(), QStringLiteral("12"));
        QCOMPARE(f.viewer->currentPage(), 12);
        QTRY_COMPARE(f.viewer->pageView()->currentPage().value_or(0), 12);
        nav->pageController()->setText(QString());
        // An empty field holds no number, so the commit puts the current page back and goes
        // nowhere.
        nav->commitPage();
        QCOMPARE(nav->pageController()->text(), QStringLiteral("12"));

        nav->zoomController()->setText(QStringLiteral("999"));
        nav->commitZoom();
        QCOMPARE(nav->zoomController()->text(), QStringLiteral("500%"));
        QTRY_COMPARE(f.viewer->zoomPercent(), 500);
        // The percent sign may be typed along with the number.
        nav->zoomController()->setText(QStringLiteral("5%"));
        nav->commitZoom();
        // 10 %, which the page view's own minimum limits further; the field follows the view.
        const int minimum = static_cast<int>(std::lround(f.viewer->pageView()->minimumZoom() * 100));
        // The larger of the two lower limits wins. If the page view's minimum were 0.42, the
        // result would be 42 and not 10, and the field must show the zoom really in use.
        QTRY_COMPARE(f.viewer->zoomPercent(), std::max(10, minimum));
        QCOMPARE(nav->zoomController()->text(), QStringLiteral("%1%").arg(std::max(10, minimum)));
    }

    void goingToAPageBringsItsTopTwelvePixelsBelowTheViewTop()
    {
        Fixture f;
        QVERIFY(f.openReady());
        f.viewer->goToPage(5);
        PdfPageView *view = f.viewer->pageView();
        const QRectF page5 = view->pageRects().at(4);
        // Page 5 has index 4 in the rectangles. Its top edge is converted to view coordinates
        // after the scroll, so the value is the gap seen on screen, rounded to whole pixels.
        QTRY_COMPARE(qRound(view->documentToView(page5.topLeft()).y()), 12);
    }

    void notesAreWrittenOpenedAndDeletedThroughTheDialog()
    {
        Fixture f;
        // The shared note belongs to the admin while the student is signed in, which is what makes
        // it read-only later in the test.
        f.annotations->add(kCourse, kLesson,
                           AnnotationsModule::record(QStringLiteral("shared-1"), f.app.admin().id, QStringLiteral("NOTE"), 1,
                                                     AnnotationsModule::notePayload(QStringLiteral("Read page 3."), 540, 740),
                                                     QStringLiteral("SHARED")));
        QVERIFY(f.openReady());
        QTRY_COMPARE(f.records().size(), 1);
        // With the note tool an empty spot writes a new note; the text is saved trimmed.
        f.viewer->selectTool(AnnotationTool::note);
        QTRY_COMPARE(f.viewer->sessionState().tool, AnnotationTool::note);
        f.nextDialogResult = NoteEditorResult{NoteEditorAction::save, QStringLiteral("  Mine  ")};
        // The tap is given in page units, with y counted from the bottom, together with the page's
        // size. The tool is passed in as well, so the call does not depend on the toolbar.
        await(f.viewer->handleTap(1, QPointF(300, 400), AnnotationTool::note, 612, 792));
        QCOMPARE(f.dialogCalls.size(), 1);
        QCOMPARE(f.dialogCalls.last().initialText, std::nullopt);
        // Two notes: the shared one from the start and the new one.
        QTRY_COMPARE(f.countOf(PdfAnnotationType::note), 2);

        // Another user's note opens read-only, and nothing it returns changes anything.
        f.nextDialogResult = NoteEditorResult{NoteEditorAction::save, QStringLiteral("Changed")};
        // The tap is 5 units off the note's position in both directions, about 7 away, which is
        // within the 12 units that count as a hit. It opens even with no tool on.
        await(f.viewer->handleTap(1, QPointF(545, 735), AnnotationTool::none, 612, 792));
        QCOMPARE(f.dialogCalls.last().initialText, std::optional<QString>(QStringLiteral("Read page 3.")));
        QVERIFY(f.dialogCalls.last().readOnly);
        QCOMPARE(f.annotations->count("PATCH"), 0);

        // An own note within 12 units opens editable; delete removes it.
        f.nextDialogResult = NoteEditorResult{NoteEditorAction::deleteNote, QString()};
        // (308, 404) is about 8.9 units from the note at (300, 400), so the tap opens that note
        // although the note tool is on and could write a new one. The text comes back as "Mine",
        // which shows that it was trimmed when saved.
        await(f.viewer->handleTap(1, QPointF(308, 404), AnnotationTool::note, 612, 792));
        QCOMPARE(f.dialogCalls.size(), 3);
        QCOMPARE(f.dialogCalls.last().initialText, std::optional<QString>(QStringLiteral("Mine")));
        QVERIFY(!f.dialogCalls.last().readOnly);
        QTRY_COMPARE(f.countOf(PdfAnnotationType::note), 1);

        // With no tool, an empty spot does nothing; a dismissed dialog changes nothing.
        f.nextDialogResult.reset();
        await(f.viewer->handleTap(1, QPointF(100, 100), AnnotationTool::none, 612, 792));
        QCOMPARE(f.dialogCalls.size(), 3);
        await(f.viewer->handleTap(1, QPointF(100, 100), AnnotationTool::note, 612, 792));
        // The note tool on an empty spot does open the dialog, the fourth time in this test, but
        // the empty answer means dismissed and no note is made.
        QCOMPARE(f.dialogCalls.size(), 4);
        QCOMPARE(f.countOf(PdfAnnotationType::note), 1);
    }

    // A page seen for the first time asks for its marks' layer off the paint path: its first
    // frame shows the marks painted directly when they are few (else none of them), and once the
    // layer is on, the frame is that of the page with every mark painted directly.
    void aPageSeenFirstShowsItsMarksOnceTheirLayerComes_data()
    {
        QTest::addColumn<bool>("few");
        QTest::newRow("a page of a few highlights") << true;
        QTest::newRow("a page of many long strokes") << false;
    }

    void aPageSeenFirstShowsItsMarksOnceTheirLayerComes()
    {
        QFETCH(bool, few);
        Fixture f;
        // Page 5 is out of view when the document opens at page 1, so the jump further down is the
        // first time it is painted.
        const int page = 5;
        QList<QJsonObject> records;
        if (few) {
            for (int i = 0; i < 3; ++i) {
                const double top = 700 - 60 * i;
                // The three highlights lie below one another, with their tops at 700, 640 and 580,
                // each 12 units high.
                records.append(AnnotationsModule::record(
                    QStringLiteral("h%1").arg(i), f.app.student().id, QStringLiteral("HIGHLIGHT"), page,
                    AnnotationsModule::highlightPayload({{72, top, 300, top - 12}}, QStringLiteral("words"))));
            }
        } else {
            for (int i = 0; i < 80; ++i) {
                QList<QPointF> points;
                for (int k = 0; k < 40; ++k) {
                    // The remainders keep x between 60 and 539 and y between 80 and 719, so the
                    // points stay inside the 612 by 792 page while the strokes still cross much of
                    // it.
                    points.append(QPointF(60 + (i * 7 + k * 11) % 480, 80 + (i * 13 + k * 5) % 640));
                }
                records.append(AnnotationsModule::record(QStringLiteral("s%1").arg(i), f.app.student().id,
                                                         i % 4 == 0 ? QStringLiteral("HIGHLIGHT") : QStringLiteral("DRAWING"),
                                                         page, AnnotationsModule::strokePayload(points)));
            }
        }
        f.annotations->setRecords(kCourse, kLesson, records);
        QVERIFY(f.openReady());
        QTRY_COMPARE(f.records().size(), records.size());
        const QList<PdfAnnotationRecord> marks = f.records();
        PdfPageView *view = f.viewer->pageView();
        // The spy is set before the jump to the page, so no paint report for it can be missed.
        QSignalSpy painted(view, &PdfPageView::pagePainted);
        const PageEmailWatermark *stamp = f.viewer->pageWatermark();
        QVERIFY(stamp);
        // The frame now, then the same frame with the stamp alone and with the marks painted
        // directly under it.
        const QList<PagePainter> painters = view->pagePainters();
        // Swaps in other painters, grabs one frame and puts the viewer's own painters back. The
        // restoring matters: without it the later frames would no longer show what the viewer
        // itself paints.
        const auto frameWith = [&](QList<PagePainter> with) {
            view->setPagePainters(std::move(with));
            const QImage frame = view->viewport()->grab().toImage();
            view->setPagePainters(painters);
            return frame;
        };
        const PagePainter stampAlone = [stamp](QPainter &painter, const QRectF &rect, const pdf::PdfPageInfo &info) {
            stamp->paintPageBox(painter, rect, info.size);
        };
        const PagePainter everything = [stamp, &marks](QPainter &painter, const QRectF &rect, const pdf::PdfPageInfo &info) {
            // The marks go first and the stamp over them, so the expected frame has the two in a
            // fixed order.
            paintPageAnnotations(painter, rect, annotationPageInfo(info), marks);
            stamp->paintPageBox(painter, rect, info.size);
        };
        view->goToPage(page);
        // The grab paints the page immediately and without a turn of the event loop, so this frame
        // is taken before the requested layer can be put on.
        const QImage first = view->viewport()->grab().toImage();
        QVERIFY(f.viewer->annotationLayerPending(page));
        if (few) {
            // The few marks are painted directly, so the frame may differ from the expected one by
            // no more than 3 levels in a colour channel.
            QVERIFY(largestChannelDifference(first, frameWith({everything})) <= 3);
        } else {
            // With many strokes the first frame must equal the page with the stamp alone, to the
            // pixel: showing some of the marks would be as wrong as showing them late.
            QCOMPARE(first, frameWith({stampAlone}));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!f.viewer->annotationLayerPending(page), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(painted.contains(QVariantList{page}), 20000); // its image
        const QImage settled = view->viewport()->grab().toImage();
        const QImage expected = frameWith({everything});
        // Guards the comparison below. If the marks left no trace in the expected frame, an
        // unmarked page would pass it as well.
        QVERIFY(expected != frameWith({stampAlone}));
        QVERIFY2(largestChannelDifference(settled, expected) <= 3,
                 qPrintable(QString::number(largestChannelDifference(settled, expected))));
    }

    void strokesAreDrawnOnTheirPageAndErased()
    {
        Fixture f;
        QVERIFY(f.openReady());
        f.viewer->selectTool(AnnotationTool::draw);
        QTRY_COMPARE(f.viewer->sessionState().tool, AnnotationTool::draw);
        AnnotationInkLayer *ink = f.viewer->inkLayer();
        // A click without movement makes nothing.
        QVERIFY(ink->pointerDown(0, f.globalAtPage(1, QPointF(100, 500))));
        QVERIFY(ink->pointerUp(0, f.globalAtPage(1, QPointF(100, 500))));
        QVERIFY(!ink->liveStroke());
        QCOMPARE(f.countOf(PdfAnnotationType::drawing), 0);
        // A stroke.
        ink->pointerDown(0, f.globalAtPage(1, QPointF(100, 500)));
        ink->pointerMove(0, f.globalAtPage(1, QPointF(150, 520)));
        ink->pointerMove(0, f.globalAtPage(1, QPointF(200, 500)));
        QVERIFY(ink->liveStroke());
        // The press and the two moves give three points. The release at the last point adds none,
        // as the stored stroke below also has three.
        QCOMPARE(ink->liveStroke()->points.size(), 3);
        ink->pointerUp(0, f.globalAtPage(1, QPointF(200, 500)));
        QTRY_COMPARE(f.countOf(PdfAnnotationType::drawing), 1);
        const auto stroke = PdfStrokePayload::tryParse(f.records().first().data());
        QVERIFY(stroke);
        QCOMPARE(stroke->points.size(), 3);
        QVERIFY(std::abs(stroke->points.first().x() - 100) < 2);
        QCOMPARE(stroke->width, 2.2);
        QTRY_COMPARE(f.annotations->count("POST"), 1);

        // The eraser takes it.
        f.viewer->selectTool(AnnotationTool::eraser);
        QTRY_COMPARE(f.viewer->sessionState().tool, AnnotationTool::eraser);
        // The stroke's middle point is at (150, 520), so the eraser comes down 8 units below it:
        // near the line, not exactly on it.
        QVERIFY(ink->pointerDown(0, f.globalAtPage(1, QPointF(150, 512))));
        ink->pointerUp(0, f.globalAtPage(1, QPointF(150, 512)));
        QTRY_COMPARE(f.countOf(PdfAnnotationType::drawing), 0);
    }

    void inkStaysOnItsPageAndEndsWithASecondPointerOrAToolChange()
    {
        Fixture f;
        // The viewer is made twice as tall as usual because this test works around the gap between
        // pages 1 and 2.
        QVERIFY(f.openReady({}, QSize(1100, 1600)));
        f.viewer->selectTool(AnnotationTool::draw);
        QTRY_COMPARE(f.viewer->sessionState().tool, AnnotationTool::draw);
        AnnotationInkLayer *ink = f.viewer->inkLayer();
        PdfPageView *view = f.viewer->pageView();
        // Between pages no stroke starts, and the press is still taken from the page view.
        const QRectF page1 = view->pageRects().at(0);
        const QRectF page2 = view->pageRects().at(1);
        // The point is halfway between the bottom of page 1 and the top of page 2, so it belongs
        // to neither page.
        QVERIFY(ink->pointerDown(0, f.globalAt(QPointF(page1.center().x(), (page1.bottom() + page2.top()) / 2))));
        QVERIFY(!ink->liveStroke());
        ink->pointerUp(0, f.globalAt(page1.center()));
        // Points over the next page are dropped; drawing resumes back on the first page.
        ink->pointerDown(0, f.globalAtPage(1, QPointF(100, 100)));
        ink->pointerMove(0, f.globalAtPage(2, QPointF(120, 700)));
        // The move over page 2 is dropped, so the press is still the one point. The stroke itself
        // stays alive, and the next move on page 1 brings it to two.
        QCOMPARE(ink->liveStroke()->points.size(), 1);
        ink->pointerMove(0, f.globalAtPage(1, QPointF(140, 110)));
        QCOMPARE(ink->liveStroke()->points.size(), 2);
        // A second pointer cancels the stroke without committing it.
        ink->pointerDown(1, f.globalAtPage(1, QPointF(300, 300)));
        QVERIFY(!ink->liveStroke());
        // The first pointer's release comes after the cancel and must not commit what was drawn;
        // the drawing count of 0 further down covers this too.
        ink->pointerUp(0, f.globalAtPage(1, QPointF(140, 110)));
        // A tool change discards a stroke in progress.
        ink->pointerDown(0, f.globalAtPage(1, QPointF(100, 200)));
        ink->pointerMove(0, f.globalAtPage(1, QPointF(160, 220)));
        QVERIFY(ink->liveStroke());
        f.viewer->selectTool(AnnotationTool::highlight);
        // The tool change reaches the ink layer through the session's state, so the end of the
        // stroke is waited for.
        QTRY_VERIFY(!ink->liveStroke());
        QCOMPARE(f.countOf(PdfAnnotationType::drawing), 0);
        // With no tool and no notes the layer takes no pointer.
        f.viewer->selectTool(AnnotationTool::highlight);
        // The highlighter was already on, so choosing it again leaves no tool.
        QTRY_COMPARE(f.viewer->sessionState().tool, AnnotationTool::none);
        QVERIFY(!ink->takesPointers());
        QVERIFY(!ink->pointerDown(0, f.globalAtPage(1, QPointF(100, 200))));
    }

    // Escape leaves Draw or Highlight (the tool first, then fullscreen), and is left alone by the
    // viewer when neither is on.
    void escapeLeavesDrawOrHighlightThenFullscreen()
    {
        Fixture f;
        QVERIFY(f.openReady());
        f.viewer->activateWindow();
        for (const AnnotationTool tool : {AnnotationTool::draw, AnnotationTool::highlight}) {
            f.viewer->selectTool(tool);
            QTRY_COMPARE(f.viewer->sessionState().tool, tool);
            // The key goes to the page view, where the focus would be while reading, and not to
            // the viewer itself.
            QTest::keyClick(f.viewer->pageView(), Qt::Key_Escape);
            QTRY_COMPARE(f.viewer->sessionState().tool, AnnotationTool::none);
        }
        f.viewer->setFullscreen(true);
        f.viewer->selectTool(AnnotationTool::draw);
        QTRY_COMPARE(f.viewer->sessionState().tool, AnnotationTool::draw);
        QTest::keyClick(f.viewer->pageView(), Qt::Key_Escape);
        QTRY_COMPARE(f.viewer->sessionState().tool, AnnotationTool::none);
        // The first Escape was spent on the tool. Full screen must survive it and end with the
        // second one.
        QVERIFY(f.viewer->isFullscreen());
        QTest::keyClick(f.viewer->pageView(), Qt::Key_Escape);
        QTRY_VERIFY(!f.viewer->isFullscreen());
        // The note tool stays on Escape.
        f.viewer->selectTool(AnnotationTool::note);
        QTRY_COMPARE(f.viewer->sessionState().tool, AnnotationTool::note);
        QTest::keyClick(f.viewer->pageView(), Qt::Key_Escape);
        // A tool change arrives a little later than the key. Turning the event loop first gives a
        // wrong change the chance to show, so that the check does not pass too early.
        QCoreApplication::processEvents();
        QCOMPARE(f.viewer->sessionState().tool, AnnotationTool::note);
    }

    // A stroke or an erase begun while the page coasts stops the coast: the page does not move
    // under the pen.
    void drawingStopsACoastingScroll_data()
    {
        QTest::addColumn<int>("tool");
        QTest::newRow("draw") << int(AnnotationTool::draw);
        QTest::newRow("eraser") << int(AnnotationTool::eraser);
    }

    void drawingStopsACoastingScroll()
    {
        QFETCH(int, tool);
        Fixture f;
        QVERIFY(f.openReady());
        f.viewer->selectTool(static_cast<AnnotationTool>(tool));
        QTRY_COMPARE(int(f.viewer->sessionState().tool), tool);
        SecureDocumentViewer *secure = f.viewer->secureViewer();
        secure->startCoast(QPointF(0, -1500));
        // Makes sure the page is really coasting, otherwise the check after the press would hold
        // without the press having done anything.
        QVERIFY(secure->isCoasting());
        QVERIFY(f.viewer->inkLayer()->pointerDown(0, f.globalAtPage(1, QPointF(100, 300))));
        // No events are processed between the start of the coast and this check, so it is the
        // press that stopped it and not the coast running out.
        QVERIFY(!secure->isCoasting());
        f.viewer->inkLayer()->pointerUp(0, f.globalAtPage(1, QPointF(100, 300)));
    }

    // A document opened again in the run (a new viewer, as when the player's layout changes)
    // opens at the page and zoom where it was left; one never zoomed fits the width again.
    void aDocumentOpenedAgainOpensWhereItWasLeft()
    {
        Fixture f;
        QVERIFY(f.openReady());
        PdfPageView *view = f.viewer->pageView();
        view->goToPage(4);
        QTRY_COMPARE(view->currentPage().value_or(0), 4);
        // The fixture stays and just the viewer goes, so the place must have been kept outside the
        // viewer for the next one to find it.
        delete f.viewer;
        f.viewer = nullptr;
        // The second viewer is wider on purpose. The page must fit this new width, which shows
        // that a zoom the user never set is worked out again and not carried over as a number.
        QVERIFY(f.openReady({}, QSize(1500, 800)));
        view = f.viewer->pageView();
        QTRY_COMPARE(view->currentPage().value_or(0), 4);
        QVERIFY(view->fitsWidth());
        QCOMPARE(f.viewer->currentPage(), 4);

        // Zoomed, then opened again at another width: the zoom and the page stay.
        view->setZoomAround(1.7, view->centerPosition());
        view->goToPage(6);
        QTRY_COMPARE(view->currentPage().value_or(0), 6);
        // The zoom is read back before the viewer is deleted, because the page view goes with it.
        const double zoom = view->zoom();
        delete f.viewer;
        f.viewer = nullptr;
        QVERIFY(f.openReady({}, QSize(1000, 800)));
        view = f.viewer->pageView();
        QTRY_COMPARE(view->currentPage().value_or(0), 6);
        QCOMPARE(view->zoom(), zoom);
    }

    void aFailedSaveShowsTheNoticeOncePerFailure()
    {
        Fixture f;
        QVERIFY(f.openReady());
        // The refusal is set after the session has loaded and concerns new records alone, so
        // opening is not disturbed.
        f.annotations->failAlways("POST", 500);
        f.session().commitStroke(1, {QPointF(10, 10), QPointF(50, 50)}, PdfAnnotationType::drawing, Qt::red, 2, 1, 612, 792);
        QTRY_VERIFY(f.viewer->sessionState().syncFailed);
        // The notice is checked without waiting: once the viewer's state tells of the failure, the
        // notice has to be up already.
        QVERIFY(f.viewer->saveNoticeShown());
        auto *text = f.viewer->findChild<QLabel *>(QStringLiteral("annotation-save-notice-text"));
        QVERIFY(text);
        QCOMPARE(text->text(), QStringLiteral("An annotation could not be saved."));
        // Dismissed; a second failure with no success between shows nothing new.
        auto *dismiss = f.viewer->findChild<QWidget *>(QStringLiteral("annotation-save-notice-dismiss"));
        QVERIFY(dismiss);
        QTest::mouseClick(dismiss, Qt::LeftButton);
        QVERIFY(!f.viewer->saveNoticeShown());
        f.session().commitStroke(1, {QPointF(10, 60), QPointF(50, 90)}, PdfAnnotationType::drawing, Qt::red, 2, 1, 612, 792);
        // The second save must have reached the service before the absence of the notice means
        // anything; until then nothing new has failed.
        QTRY_COMPARE(f.annotations->count("POST"), 2);
        QCoreApplication::processEvents();
        QVERIFY(!f.viewer->saveNoticeShown());
        // Retry after the service answers again: the records are stored and the flag clears.
        f.annotations->clearKnobs();
        f.viewer->retrySaves();
        QTRY_VERIFY(!f.viewer->sessionState().syncFailed);
        // Both strokes are stored, so the ones that failed were kept through the failures and sent
        // again by the retry.
        QTRY_COMPARE(f.annotations->records(kCourse, kLesson).size(), 2);
        // A new failure after the success shows it again.
        f.annotations->failAlways("POST", 500);
        f.session().commitStroke(1, {QPointF(10, 100), QPointF(50, 130)}, PdfAnnotationType::drawing, Qt::red, 2, 1, 612, 792);
        // The successful retry ended the earlier failure, so this one counts as new and is shown
        // in spite of the earlier dismissal.
        QTRY_VERIFY(f.viewer->saveNoticeShown());
    }

    // Under the application's theme the notice's words stand out from its row, and once the
    // marks are saved (a retry that is not the notice's own button) the notice goes.
    void theSaveNoticeIsReadableAndGoesOnceTheMarksAreSaved()
    {
        const QString sheet = qApp->styleSheet();
        const QPalette palette = qApp->palette();
        qApp->setPalette(AppTheme::palette());
        qApp->setStyleSheet(AppTheme::styleSheet());
        // The style sheet and palette belong to the whole application, so they are put back even
        // when a check returns early. The guard is declared before the fixture and so runs after
        // the fixture and its widgets are gone.
        const auto restore = qScopeGuard([&] {
            qApp->setStyleSheet(sheet);
            qApp->setPalette(palette);
        });
        Fixture f;
        QVERIFY(f.openReady());
        f.annotations->failAlways("POST", 500);
        f.session().commitStroke(1, {QPointF(10, 10), QPointF(50, 50)}, PdfAnnotationType::drawing, Qt::red, 2, 1, 612, 792);
        QTRY_VERIFY(f.viewer->saveNoticeShown());
        auto *notice = f.viewer->findChild<QWidget *>(QStringLiteral("annotation-save-notice"));
        auto *text = f.viewer->findChild<QLabel *>(QStringLiteral("annotation-save-notice-text"));
        QVERIFY(notice && text);
        const QImage row = notice->grab().toImage();
        // A pixel near the row's corner, away from the words and actions, stands for the
        // background.
        const QColor background = row.pixelColor(2, 2);
        // The words and both actions ("Retry", "Dismiss") stand out from the row.
        for (const QString &part : {QStringLiteral("-text"), QStringLiteral("-action"), QStringLiteral("-dismiss")}) {
            auto *widget = f.viewer->findChild<QWidget *>(QStringLiteral("annotation-save-notice") + part);
            QVERIFY2(widget, qPrintable(part));
            // The widget's place is converted to the notice's coordinates, because the image was
            // grabbed from the notice.
            const QImage words = row.copy(QRect(widget->mapTo(notice, QPoint(0, 0)), widget->size()));
            int contrast = 0;
            for (int y = 0; y < words.height(); ++y) {
                for (int x = 0; x < words.width(); ++x) {
                    // Keeps the largest grey difference between the background and a pixel of the
                    // widget, on a scale of 0 to 255. On a background of grey 40, some pixel has
                    // to be at least 141 to pass.
                    contrast = std::max(contrast, std::abs(qGray(words.pixel(x, y)) - qGray(background.rgb())));
                }
            }
            QVERIFY2(contrast > 100, qPrintable(QStringLiteral("%1: contrast %2 on %3").arg(part).arg(contrast).arg(background.name())));
        }

        f.annotations->clearKnobs();
        // The retry is called directly and not by the notice's button, so the notice must go
        // because of the saved state and not because it was clicked.
        f.viewer->retrySaves();
        QTRY_VERIFY(!f.viewer->sessionState().syncFailed);
        QTRY_VERIFY(!f.viewer->saveNoticeShown());
    }

    void aSessionThatCannotLoadShowsTheRowAndTheDocument()
    {
        Fixture f;
        // Just the next load fails, so the retry later in the test succeeds without resetting the
        // service. It has to be set before the viewer opens and asks.
        f.annotations->failNext("GET", 500);
        f.open();
        QTRY_VERIFY_WITH_TIMEOUT(f.documentReady(), 20000);
        QTRY_VERIFY(f.viewer->loadErrorShown());
        auto *label = f.viewer->findChild<QLabel *>(QStringLiteral("annotation-load-error-text"));
        QCOMPARE(label->text(), QStringLiteral("Could not load saved annotations."));
        // Tools are ignored while the session holds no value.
        f.viewer->selectTool(AnnotationTool::draw);
        // There is no session value to hold a tool, so the choice is lost and not remembered:
        // after the retry the tool has to be chosen again.
        QCOMPARE(f.viewer->sessionState().tool, AnnotationTool::none);
        auto *retry = f.viewer->findChild<QWidget *>(QStringLiteral("annotation-load-error-action"));
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_VERIFY(!f.viewer->loadErrorShown() && f.sessionLoaded());
        f.viewer->selectTool(AnnotationTool::draw);
        QTRY_COMPARE(f.viewer->sessionState().tool, AnnotationTool::draw);
    }

    void fullScreenSwapsTheBarsAndEscapeLeavesItOnce()
    {
        Fixture f;
        DocumentViewerOptions options;
        QPointer<QLabel> side = new QLabel(QStringLiteral("Curriculum"));
        options.sidePane = side;
        QVERIFY(f.openReady(options));
        // isVisibleTo() asks about the pane relative to the viewer, so the answer does not depend
        // on whether the window itself is on screen.
        QVERIFY(side->isVisibleTo(f.viewer));
        f.viewer->togglePages();
        QVERIFY(f.viewer->pagesOpen());
        f.viewer->setFullscreen(true);
        QVERIFY(!side->isVisibleTo(f.viewer));
        QCOMPARE(f.fullscreenReports, (QList<bool>{true}));
        // The sidebar was opened just before, so this shows that entering full screen closes it.
        QVERIFY(!f.viewer->pagesOpen());
        QVERIFY(f.viewer->toolbar()->isHidden());
        QVERIFY(f.viewer->floatingBar()->isVisible());
        // The page fills the width less 16 px on each side.
        PdfPageView *view = f.viewer->pageView();
        const auto fitted = [view] {
            // The expected zoom: 32 is the two margins of 16 px. For a view 1100 wide and a page
            // 612 wide this gives 1068 * 100 / 612, rounded to 175. It is a lambda so that each
            // retry measures the view anew while the layout settles.
            return qRound((view->viewSize().width() - 32) * 100.0 / view->pageRects().at(0).width());
        };
        QTRY_COMPARE(f.viewer->zoomPercent(), fitted());
        // The last argument marks the event as an auto-repeat, as sent while the key is held down.
        // It is refused, so holding Escape does not act again and again.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
        QVERIFY(!f.viewer->onHardwareKey(&repeat));
        QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QVERIFY(!f.viewer->onHardwareKey(&other));
        // Escape anywhere in the application.
        QTest::keyClick(f.viewer->pageView()->viewport(), Qt::Key_Escape);
        QVERIFY(!f.viewer->isFullscreen());
        QCOMPARE(f.fullscreenReports, (QList<bool>{true, false}));
        QVERIFY(f.viewer->toolbar()->isVisible());
        QVERIFY(side->isVisibleTo(f.viewer));
        QTest::keyClick(f.viewer->pageView()->viewport(), Qt::Key_Escape);
        // Outside full screen there is nothing to leave, so this Escape adds no report.
        QCOMPARE(f.fullscreenReports.size(), 2);
        // Going away in full screen reports it left.
        f.viewer->setFullscreen(true);
        delete f.viewer.data();
        // The final false comes from the deletion, so whoever hides parts of the screen for full
        // screen gets the chance to bring them back.
        QCOMPARE(f.fullscreenReports, (QList<bool>{true, false, true, false}));
    }

    void thePagesSidebarDocksFromFourHundredPixels_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("docked");
        QTest::newRow("399") << 399 << false;
        QTest::newRow("400") << 400 << true;
    }

    void thePagesSidebarDocksFromFourHundredPixels()
    {
        QFETCH(int, width);
        QFETCH(bool, docked);
        Fixture f;
        // The width is that of the viewer, not of the window, which stays at 1100.
        QVERIFY(f.openReady({}, QSize(width, 700)));
        f.viewer->togglePages();
        QCOMPARE(f.viewer->sidebarDocked(), docked);
        // The sidebar is either docked or overlaid while open, so one answer must be the opposite
        // of the other.
        QCOMPARE(f.viewer->sidebarOverlaid(), !docked);
        QCOMPARE(f.viewer->sidebar()->headingText(), QStringLiteral("Pages · 12"));
        // Choosing a page keeps the sidebar open.
        f.viewer->sidebar()->choosePage(3);
        QCOMPARE(f.viewer->currentPage(), 3);
        QVERIFY(f.viewer->pagesOpen());
        if (!docked) {
            auto *scrim = f.viewer->findChild<QWidget *>(QStringLiteral("pages-sidebar-scrim"));
            // The press is 20 px from the viewer's right edge, on the dimmed area beside the
            // sidebar, and closes the sidebar as a press outside it should.
            QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(width - 20, 300));
            QVERIFY(!f.viewer->pagesOpen());
            QVERIFY(!f.viewer->sidebarOverlaid());
        }
    }

    // The pages sidebar goes with its viewer, whether it was never opened, docked or overlaid
    // (it holds the document and its thumbnails).
    void thePagesSidebarGoesWithTheViewer_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("opened");
        QTest::newRow("never opened") << 1100 << false;
        QTest::newRow("docked") << 1100 << true;
        QTest::newRow("overlaid") << 399 << true;
    }

    void thePagesSidebarGoesWithTheViewer()
    {
        QFETCH(int, width);
        QFETCH(bool, opened);
        Fixture f;
        QVERIFY(f.openReady({}, QSize(width, 700)));
        if (opened) {
            f.viewer->togglePages();
            QVERIFY(f.viewer->pagesOpen());
        }
        // The pointer is taken before the viewer goes, as there is nobody to ask for it
        // afterwards.
        const QPointer<DocumentPagesSidebar> sidebar = f.viewer->sidebar();

        delete f.viewer.data();

        // No events are processed after the delete, so the sidebar must be destroyed together with
        // the viewer; a deletion put off to the event loop would fail here.
        QVERIFY(sidebar.isNull());
    }

    void theMarkedTileMovesOverAndAPressRipples()
    {
        Fixture f;
        QVERIFY(f.openReady());
        f.viewer->togglePages();
        DocumentPagesSidebar *sidebar = f.viewer->sidebar();
        PageThumbnailModel *model = sidebar->model();
        // Reads how strongly a tile is marked as current, from 0.0 for not at all to 1.0 for
        // fully. Pages count from 1 and rows from 0.
        const auto blend = [model](int page) {
            return model->data(model->index(page - 1), PageThumbnailModel::CurrentBlendRole).toReal();
        };
        QTRY_VERIFY(model->rowCount() >= 2);
        QCOMPARE(blend(1), 1.0);
        sidebar->setCurrentPage(2);
        // The current page changes at once; its look follows.
        QVERIFY(model->data(model->index(1), PageThumbnailModel::CurrentRole).toBool());
        // Straight after the change the look is still on its way: the new tile is not fully marked
        // yet and the old one has not lost its mark.
        QVERIFY(blend(2) < 1.0);
        QVERIFY(blend(1) > 0.0);
        QTRY_COMPARE(blend(2), 1.0);
        // Checked without waiting, since the old tile has to have faded out by the time the new
        // one is fully marked.
        QCOMPARE(blend(1), 0.0);

        QListView *list = sidebar->list();
        // The list needs its layout before a tile has a valid rectangle; a press at the centre of
        // an invalid one would hit no tile.
        QTRY_VERIFY(list->isVisible() && list->visualRect(model->index(0)).isValid());
        const QPoint onFirst = list->visualRect(model->index(0)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, onFirst);
        QCOMPARE(sidebar->rippleRow(), 0);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, onFirst);
        // A row of -1 means that no ripple is running. It fades out on its own after the release,
        // so its end is waited for.
        QTRY_COMPARE(sidebar->rippleRow(), -1);
    }

    void thumbnailsRenderAtNoMoreThan160Dpi()
    {
        Fixture f;
        QVERIFY(f.openReady());
        f.viewer->togglePages();
        QTRY_VERIFY(f.viewer->sidebar()->model()->renderedCount() > 0);
        const QImage first = f.viewer->sidebar()->model()->data(f.viewer->sidebar()->model()->index(0),
                                                               PageThumbnailModel::ImageRole).value<QImage>();
        QVERIFY(!first.isNull());
        // A page unit is 1/72 inch, so a page 612 wide is 8.5 inches, and at 160 dots per inch the
        // thumbnail may be at most 1360 pixels wide.
        QVERIFY(first.width() <= qRound(612 * 160 / 72.0));
    }
};

// The class with Q_OBJECT stands in a source file, so its generated meta-object code is included
// below, after the class it refers to.
QTEST_MAIN(TestAnnotatedDocumentViewer)
#include "tst_annotated_document_viewer.moc"
