#include "gallery_page.h"

#include "core/widgets/documents/content_email_watermark.h"
#include "pdf/pdf_page_view.h"
#include "pdf/secure_document_viewer.h"
#include "support/demo_data.h"
#include "support/documents_module.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The secure document viewer on its own, until the lesson player embeds it: the demo service
// (its fake provider service with the demo data, run inside the gallery on 127.0.0.1) serves the
// demo lessons' PDFs by authorised ranges; the page signs the demo student in on the service's
// side and shows the reading or the 120-page handbook with selection, the page pill and the
// student's e-mail stamped on every page. Copy shortcuts show the notice instead of copying.
QWidget *createDocumentsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    auto *service = new vardek::test::FakeProviderService(nullptr, page);
    vardek::demo::installDemoData(*service);
    if (!service->listen()) {
        layout->addWidget(new QLabel(QStringLiteral("The demo service could not listen on 127.0.0.1.")));
        return page;
    }
    const vardek::demo::DemoAccount student = vardek::demo::demoAccounts().first();
    const QByteArray token = service->issueSession(student.user.id).accessToken.toUtf8();

    auto *choice = new QComboBox;
    choice->addItem(QStringLiteral("Reading (6 pages)"), vardek::test::DocumentsModule::kReadingLessonId);
    choice->addItem(QStringLiteral("Handbook (120 pages)"), vardek::test::DocumentsModule::kHandbookLessonId);
    layout->addWidget(choice);

    auto urlFor = [service](const QString &lessonId) {
        return service->apiBaseUrl().toString()
               + vardek::test::DocumentsModule::documentPath(vardek::test::DocumentsModule::kDemoCourseId, lessonId);
    };
    auto stamp = std::make_shared<vardek::PageEmailWatermark>(student.user.email, vardek::stampStyle(false));

    vardek::pdf::SecureDocumentViewerOptions options;
    options.url = urlFor(vardek::test::DocumentsModule::kReadingLessonId);
    options.headersProvider = [token]() -> QCoro::Task<vardek::PdfHeaders> {
        co_return vardek::PdfHeaders{{"Authorization", "Bearer " + token}};
    };
    options.showPageIndicator = true;
    options.selectable = true;
    // The screenshot waits for the first page (gallery_page.h, "galleryReady").
    page->setProperty("galleryReady", false);
    QPointer<QWidget> guard(page);
    options.onViewerReady = [guard](vardek::pdf::PdfPageView *view) {
        QObject::connect(view, &vardek::pdf::PdfPageView::pagePainted, view, [guard](int number) {
            if (guard && number == 1) {
                guard->setProperty("galleryReady", true);
            }
        });
    };
    options.pagePainters = {[stamp](QPainter &painter, const QRectF &rect, const vardek::pdf::PdfPageInfo &info) {
        stamp->paintPageBox(painter, rect, info.size);
    }};
    auto *viewer = new vardek::pdf::SecureDocumentViewer(options);
    viewer->setObjectName(QStringLiteral("secure-doc-%1-%2")
                              .arg(vardek::test::DocumentsModule::kDemoCourseId,
                                   vardek::test::DocumentsModule::kReadingLessonId));
    viewer->setMinimumHeight(480);
    layout->addWidget(viewer, 1);
    QObject::connect(choice, &QComboBox::currentIndexChanged, viewer, [=](int index) {
        viewer->setUrl(urlFor(choice->itemData(index).toString()));
    });
    return page;
}

const vardek::gallery::Registration documents{"Protected documents", 90, createDocumentsPage};

} // namespace
