#include "gallery_page.h"

#include "features/pdf_annotations/application/pdf_annotations_providers.h"
#include "features/pdf_annotations/application/pdf_annotations_session.h"
#include "pdf/annotated_document_viewer.h"
#include "pdf/document_pages_sidebar.h"
#include "pdf/pdf_page_view.h"
#include "support/annotations_module.h"
#include "support/documents_module.h"
#include "support/test_app.h"

#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The annotated document viewer, until the lesson player embeds it: the fake provider service
// on 127.0.0.1 with the demo reading and its annotations (the instructor's shared note, the
// student's highlight, ink stroke and note), the demo student signed in, a pending store in a
// throwaway folder. The page opens the reading with the pages sidebar open and the draw tool
// chosen, so the picture shows the toolbar with its swatches, the thumbnails, a note marker, a
// highlight and ink (the page fits the width beside the sidebar, its note in the margin).
QWidget *createAnnotatedDocumentsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    auto app = std::make_shared<vardek::test::TestApp>();
    auto &annotations = app->service.addModule<vardek::test::AnnotationsModule>();
    auto &documents = app->service.addModule<vardek::test::DocumentsModule>();
    annotations.seedDemoData(app->service);
    documents.seedDemoData(app->service);
    const QString dir = app->appData.path();
    app->container->overrideWithValue(vardek::pdf_annotations::pendingAnnotationStoreProvider,
                                      std::make_shared<vardek::pdf_annotations::PendingAnnotationStore>(
                                          [dir] { return dir; }));
    const QByteArray token = app->storeSession(app->student()).accessToken.toUtf8();
    // The service, the client and the container live as long as the page.
    QObject::connect(page, &QObject::destroyed, [app]() mutable { app.reset(); });

    const QString course = vardek::test::DocumentsModule::kDemoCourseId;
    const QString lesson = vardek::test::DocumentsModule::kReadingLessonId;
    vardek::DocumentViewerOptions options;
    options.courseId = course;
    options.lessonId = lesson;
    options.documentUrl = app->service.apiBaseUrl().toString() + vardek::test::DocumentsModule::documentPath(course, lesson);
    options.authHeaders = [token]() -> QCoro::Task<vardek::PdfHeaders> {
        co_return vardek::PdfHeaders{{"Authorization", "Bearer " + token}};
    };
    options.onFullscreenChanged = [](bool) {};
    options.curriculumOpen = false;
    options.onToggleCurriculum = [] {};
    options.onShare = [](QRect) {};
    options.onSaveCopy = [] {};
    auto *viewer = new vardek::pdf::AnnotatedDocumentViewer(*app->container, options);
    layout->addWidget(viewer, 1);

    // The picture waits for the first page, the session and the thumbnails (gallery_page.h).
    page->setProperty("galleryReady", false);
    QPointer<QWidget> guard(page);
    QPointer<vardek::pdf::AnnotatedDocumentViewer> viewerGuard(viewer);
    auto *poll = new QTimer(page);
    poll->setInterval(50);
    auto stage = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, page, [guard, viewerGuard, poll, stage] {
        if (!guard || !viewerGuard) {
            return;
        }
        auto *view = viewerGuard->pageView();
        const bool loaded = view && view->isReady() && viewerGuard->totalPages() > 0
                            && !viewerGuard->sessionState().annotations.isEmpty();
        if (*stage == 0 && loaded) {
            viewerGuard->selectTool(vardek::pdf_annotations::AnnotationTool::draw);
            viewerGuard->togglePages();
            *stage = 1;
        } else if (*stage >= 1 && viewerGuard->sidebar()->model()->renderedCount() >= 2
                   && viewerGuard->sessionState().tool == vardek::pdf_annotations::AnnotationTool::draw) {
            *stage = 3;
            poll->stop();
            guard->setProperty("galleryReady", true);
        }
    });
    poll->start();
    return page;
}

const vardek::gallery::Registration annotatedDocuments{"Annotated documents", 91, createAnnotatedDocumentsPage,
                                                       {QSize(1280, 800), QSize(700, 900)}};

} // namespace
