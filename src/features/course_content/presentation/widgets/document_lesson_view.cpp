/*
 * Decides once, at construction, whether the pane holds a viewer from the library's factory or an
 * error view with the library's reason.
 */
#include "features/course_content/presentation/widgets/document_lesson_view.h"

#include "core/documents/document_viewer_library.h"
#include "core/state/container.h"
#include "core/widgets/feedback/state_views.h"

#include <QVBoxLayout>

namespace vardek::course_content {

DocumentLessonView::DocumentLessonView(state::Container &container, DocumentViewerOptions options, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("document-lesson-view"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const DocumentViewerLibrary library = container.read(documentViewerLibraryProvider);
    if (!library.available()) {
        reason_ = library.reason;
        // No viewer will receive the side pane on this path, so it is disposed of here.
        if (options.sidePane) {
            options.sidePane->deleteLater();
        }
        column->addWidget(new ErrorView(reason_, {}, this));
        return;
    }
    // Must precede the move below; it overrides whatever the caller set.
    options.adminPreview = false;
    viewer_ = library.factory->createViewer(container, std::move(options), this);
    column->addWidget(viewer_);
}

} // namespace vardek::course_content
