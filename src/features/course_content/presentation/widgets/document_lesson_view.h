#pragma once

// DocumentLessonView: a PDF or slide lesson (or a video lesson on the older site's PDF host) in
// the annotated document viewer, which it creates through the document viewer library with the
// inputs the player chose (address, headers, time-out, progress, curriculum, full screen, share and
// save). When the library cannot be used, the pane shows why in an error view.

#include "core/documents/document_viewer.h"

#include <QPointer>
#include <QWidget>

namespace vardek::state {
class Container;
}

namespace vardek::course_content {

class DocumentLessonView : public QWidget {
    Q_OBJECT
public:
    DocumentLessonView(state::Container &container, DocumentViewerOptions options, QWidget *parent = nullptr);

    // The viewer, or null when the library could not be used.
    DocumentViewerView *viewer() const { return viewer_; }
    QString unavailableReason() const { return reason_; }

private:
    QPointer<DocumentViewerView> viewer_;
    QString reason_;
};

} // namespace vardek::course_content
