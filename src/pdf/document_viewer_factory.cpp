// The entry that the app's loader asks vardek_pdf for (core/documents/document_viewer_library.h):
// the factory of annotated document viewers.

#include "core/async/clock_provider.h"
#include "core/documents/document_viewer.h"
#include "core/state/providers.h"
#include "pdf/annotated_document_viewer.h"
#include "pdf/secure_document_viewer.h"

#include <QVBoxLayout>

namespace vardek::pdf {

namespace {

QList<PagePainter> pagePainters(const QList<DocumentPagePainter> &painters)
{
    QList<PagePainter> adapted;
    for (const DocumentPagePainter &painter : painters) {
        // Each lambda holds its own copy of the painter, so the result stays valid after the
        // argument list is gone. The viewer's page info is reduced to its size, the only part the
        // app's painters take.
        adapted.append([painter](QPainter &canvas, const QRectF &rect, const PdfPageInfo &page) {
            painter(canvas, rect, page.size);
        });
    }
    return adapted;
}

// The secure viewer behind the app's interface.
class SecureViewHost final : public SecureDocumentView {
public:
    SecureViewHost(SecureDocumentViewerOptions options, QWidget *parent) : SecureDocumentView(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The host is the viewer's parent, so Qt deletes the viewer along with it.
        viewer_ = new SecureDocumentViewer(std::move(options), this);
        layout->addWidget(viewer_);
    }
    void setPagePainters(QList<DocumentPagePainter> painters) override
    {
        viewer_->setPagePainters(pagePainters(painters));
    }

private:
    SecureDocumentViewer *viewer_;
};

class AnnotatedViewerFactory final : public DocumentViewerFactory {
public:
    SecureDocumentView *createSecureViewer(SecureDocumentOptions options, QWidget *parent) override
    {
        SecureDocumentViewerOptions secure;
        secure.url = options.documentUrl;
        secure.headersProvider = std::move(options.authHeaders);
        // Without a timeout from the app, the default in SecureDocumentViewerOptions stays in
        // force.
        if (options.loadTimeout) {
            secure.timeout = *options.loadTimeout;
        }
        secure.showPageIndicator = options.showPageIndicator;
        secure.selectable = options.selectable;
        return new SecureViewHost(std::move(secure), parent);
    }

    DocumentViewerView *createViewer(state::Container &container, DocumentViewerOptions options,
                                     QWidget *parent) override
    {
        // The provider may yield null; the system clock then takes its place.
        Clock *clock = container.read(clockProvider);
        return new AnnotatedDocumentViewer(container, std::move(options), clock ? *clock : Clock::system(), parent);
    }
};

} // namespace

} // namespace vardek::pdf

// C linkage keeps the exported symbol's name unmangled, so it can be looked up by that plain name.
extern "C" Q_DECL_EXPORT vardek::DocumentViewerFactory *vardek_document_viewer_factory()
{
    // Created on the first call and shared by all later ones. The library keeps ownership: callers
    // must not delete the pointer or use it after the library is unloaded.
    static vardek::pdf::AnnotatedViewerFactory factory;
    return &factory;
}
