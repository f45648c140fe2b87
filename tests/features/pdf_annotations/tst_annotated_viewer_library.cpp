// The app's way to the annotated viewer: vardek_pdf loaded by path (this program does not link
// it), its factory asked for a viewer against the fake service and a range-serving fake, and the
// viewer opening the document with the lesson's annotations.

#include "core/documents/document_viewer.h"
#include "core/documents/document_viewer_library.h"
#include "features/auth/domain/auth_state.h"
#include "features/pdf_annotations/application/pdf_annotations_providers.h"
#include "features/pdf_annotations/application/pdf_annotations_session.h"
#include "support/annotations_module.h"
#include "support/await.h"
#include "support/demo_pdfs.h"
#include "support/fake_range_server.h"
#include "support/test_app.h"

#include <QtTest>

using namespace std::chrono_literals;
using namespace vardek;
using namespace vardek::test;

// Gets the viewer library from its provider, lets the factory build a viewer inside a plain
// window, and checks that six pages and one annotation arrive. The document and the annotation are
// in place before the viewer is made, and the ids c1 and l1 tie the stored record, the viewer
// options and the session key together. The end is ordered as well: first the window with its
// viewer, then the container, then the wait for the annotation store.
class TestAnnotatedViewerLibrary : public QObject {
    Q_OBJECT

private slots:
    void theLoadedLibraryMakesAViewerThatOpensTheDocumentAndItsAnnotations()
    {
        TestApp app;
        auto &annotations = app.service.addModule<AnnotationsModule>();
        const QString dir = app.appData.path();
        // The lambda holds its own copy of the path. The test keeps a shared pointer to the store,
        // so it can still be awaited after the container is gone.
        auto store = std::make_shared<pdf_annotations::PendingAnnotationStore>([dir] { return dir; });
        app.container->overrideWithValue(pdf_annotations::pendingAnnotationStoreProvider, store);
        app.storeSession(app.student());
        app.authState();
        // The note belongs to the admin while the student is signed in; being SHARED, it must
        // still turn up in the student's session.
        annotations.add(QStringLiteral("c1"), QStringLiteral("l1"),
                        AnnotationsModule::record(QStringLiteral("n1"), app.admin().id, QStringLiteral("NOTE"), 1,
                                                  AnnotationsModule::notePayload(QStringLiteral("Hello"), 300, 400),
                                                  QStringLiteral("SHARED")));
        FakeRangeServer server;
        QVERIFY(server.listen());
        server.addDocument("/doc.pdf", makeDemoPdf(DemoPdfRecipe{QStringLiteral("Doc"), 6, 10, 0}));

        const DocumentViewerLibrary library = app.container->read(documentViewerLibraryProvider);
        QVERIFY2(library.available(), qPrintable(library.reason));

        DocumentViewerOptions options;
        options.courseId = QStringLiteral("c1");
        options.lessonId = QStringLiteral("l1");
        options.documentUrl = server.url(QStringLiteral("/doc.pdf")).toString();
        // The lambda captures nothing, so the coroutine does not depend on the lambda object
        // staying alive while it runs.
        options.authHeaders = []() -> QCoro::Task<PdfHeaders> { co_return PdfHeaders{{"Authorization", "Bearer x"}}; };
        // Declared before the window, so the list captured by reference outlives the viewer that
        // may call back into it.
        QList<bool> fullscreen;
        options.onFullscreenChanged = [&fullscreen](bool on) { fullscreen.append(on); };
        auto window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        DocumentViewerView *viewer = library.factory->createViewer(*app.container, options, window.get());
        QVERIFY(viewer);
        viewer->setGeometry(0, 0, 1000, 700);
        window->show();
        QSignalSpy pageInfo(viewer, &DocumentViewerView::pageInfoChanged);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->totalPages() == 6, 20000);
        QCOMPARE(viewer->currentPage(), 1);
        QVERIFY(!pageInfo.isEmpty());
        QCOMPARE(pageInfo.last().at(1).toInt(), 6);
        // The lesson's annotation session is watched through the same container.
        const pdf_annotations::AnnotationSessionKey key{QStringLiteral("c1"), QStringLiteral("l1")};
        // The session loads asynchronously, so a value is awaited before requireValue() is called
        // on it.
        QTRY_VERIFY(app.container->read(pdf_annotations::pdfAnnotationsSessionProvider(key)).hasValue());
        QCOMPARE(app.container->read(pdf_annotations::pdfAnnotationsSessionProvider(key)).requireValue().annotations.size(), 1);
        // The curriculum toggle exists once the owner gives its state and callback.
        viewer->setCurriculumOpen(true);
        QVERIFY(viewer->findChild<QWidget *>(QStringLiteral("secure-doc-c1-l1")));
        // Loading again gives the same factory.
        QCOMPARE(loadDocumentViewerLibrary(defaultDocumentViewerLibraryPath()).factory, library.factory);
        // Deletes the viewer along with its window while the container it was built with still
        // exists.
        window.reset();
        // Checked after the viewer is gone, so a fullscreen call made during its destruction would
        // be noticed too.
        QVERIFY(fullscreen.isEmpty());
        app.container.reset();
        // Waits for outstanding writes while the app, and with it the data directory, still
        // exists.
        await(store->whenWritten());
    }
};

QTEST_MAIN(TestAnnotatedViewerLibrary)
#include "tst_annotated_viewer_library.moc"
