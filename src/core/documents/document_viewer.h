#pragma once

// The reader of a lesson's protected PDF, as the app sees it: the annotated document viewer with
// its toolbar, pages sidebar and notes. Its implementation lives in the separate library vardek_pdf
// (the only code that touches the PDF engine), loaded the first time a document is shown so that
// the engine never loads at start-up (see document_viewer_library.h).

#include "core/pdf/pdf_byte_range.h"

#include <QList>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QPainter;

namespace vardek::state {
class Container;
}

namespace vardek {

struct DocumentViewerOptions {
    // The lesson; with the course the key of its annotations.
    QString courseId;
    QString lessonId;
    // The document's absolute address and the headers of every read of it (asked again when a
    // read is refused as unauthorised).
    QString documentUrl;
    PdfAuthorizedRangeSession::HeadersProvider authHeaders;
    // Time-out of the document reads; none means the viewer's default (45 s).
    std::optional<std::chrono::milliseconds> loadTimeout;
    // Reading progress, as the secure viewer reports it.
    std::function<void(int page, int totalPages, bool reachedEnd)> onProgress;
    // The administrators' preview: no annotation tools.
    bool adminPreview = false;
    // The toolbar's "Curriculum" toggle exists only when both are given.
    std::optional<bool> curriculumOpen;
    std::function<void()> onToggleCurriculum;
    // Shown to the right of the document, 16 px apart, except in full screen; the viewer takes it
    // as a child.
    QWidget *sidePane = nullptr;
    // Told true when the viewer's full screen is entered and false when it is left, also when
    // the viewer goes away in full screen.
    std::function<void(bool fullscreen)> onFullscreenChanged;
    // Share (with the origin rectangle on screen) and save a copy; offered only when both are given.
    std::function<void(QRect origin)> onShare;
    std::function<void()> onSaveCopy;
};

class DocumentViewerView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The state of the "Curriculum" toggle, as the owner changes it; none hides the toggle (it
    // shows only while a state is given and the options carry onToggleCurriculum).
    virtual void setCurriculumOpen(std::optional<bool> open) = 0;
    // Replaces the side pane (null removes it); the viewer takes the new one as a child and
    // deletes the one it replaces. Handing it the pane it already holds keeps that pane.
    virtual void setSidePane(QWidget *pane) = 0;
    // The current page and the total (1 and 0 until the document is open).
    virtual int currentPage() const = 0;
    virtual int totalPages() const = 0;
    // The viewer's full screen (its toolbar's toggle); setting it tells onFullscreenChanged as the
    // toggle does. The player leaves it on a back request instead of leaving the page.
    virtual bool isFullscreen() const = 0;
    virtual void setFullscreen(bool fullscreen) = 0;

signals:
    // The current page or the total changed.
    void pageInfoChanged(int page, int totalPages);
};

// Paints over one drawn page: the painter in view coordinates, the page's rectangle on screen and
// its size in PDF units (the page e-mail watermark's paintPageBox).
using DocumentPagePainter = std::function<void(QPainter &, const QRectF &pageRect, QSizeF pageSize)>;

// The plain protected reader without annotations: a PDF read by authorised ranges, with page
// painters. When loading fails it shows "Could not load the document." with a retry.
struct SecureDocumentOptions {
    QString documentUrl;
    PdfAuthorizedRangeSession::HeadersProvider authHeaders;
    // None: the viewer's default (45 s).
    std::optional<std::chrono::milliseconds> loadTimeout;
    bool showPageIndicator = false;
    bool selectable = false;
};

class SecureDocumentView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Replaces the page painters and repaints the pages, without reading the document again.
    virtual void setPagePainters(QList<DocumentPagePainter> painters) = 0;
};

// Makes document viewers; one per run, owned by the loaded library.
class DocumentViewerFactory {
public:
    virtual ~DocumentViewerFactory() = default;
    // The viewer reads its annotation session and the session user from `container`, which
    // outlives it.
    virtual DocumentViewerView *createViewer(state::Container &container, DocumentViewerOptions options,
                                             QWidget *parent) = 0;
    // The plain protected reader; null from a factory that has none.
    virtual SecureDocumentView *createSecureViewer(SecureDocumentOptions options, QWidget *parent)
    {
        Q_UNUSED(options);
        Q_UNUSED(parent);
        return nullptr;
    }
};

} // namespace vardek

// The one symbol vardek_pdf exports for it: its factory (never null, lives until the process ends).
using VardekDocumentViewerFactoryEntry = vardek::DocumentViewerFactory *(*)();
inline constexpr char kDocumentViewerFactoryEntry[] = "vardek_document_viewer_factory";
