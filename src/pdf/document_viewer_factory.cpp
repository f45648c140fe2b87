// The entry that the app's loader asks vardek_pdf for (core/documents/document_viewer_library.h):
// the factory of annotated document viewers.

#include "core/async/clock_provider.h"
#include "core/documents/document_viewer.h"
#include "core/state/providers.h"
#include "pdf/annotated_document_viewer.h"

namespace vardek::pdf {

namespace {

class AnnotatedViewerFactory final : public DocumentViewerFactory {
public:
    DocumentViewerView *createViewer(state::Container &container, DocumentViewerOptions options,
                                     QWidget *parent) override
    {
        Clock *clock = container.read(clockProvider);
        return new AnnotatedDocumentViewer(container, std::move(options), clock ? *clock : Clock::system(), parent);
    }
};

} // namespace

} // namespace vardek::pdf

extern "C" Q_DECL_EXPORT vardek::DocumentViewerFactory *vardek_document_viewer_factory()
{
    static vardek::pdf::AnnotatedViewerFactory factory;
    return &factory;
}
