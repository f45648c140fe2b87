#pragma once

// AnnotatedDocumentViewer: a lesson's protected PDF with the annotation tools. It puts together the
// secure viewer (over the ranged reader), one page painter (stored annotations, the stroke being
// drawn, the e-mail stamp), the ink layer (strokes, erasing, note taps), the toolbar or — in full
// screen — the floating bar, the pages sidebar and the note dialog, and drives the lesson's
// annotation session (pdfAnnotationsSessionProvider of course and lesson).
//
// With the highlighter, a text selection becomes one highlight record per page 50 ms after a drag
// release and 450 ms after a click release (each new press pushes a click commit back; a press
// while a drag commit waits commits at once). A save that fails shows "An annotation could not be
// saved." with "Retry" once per change of syncFailed from false to true; a session that cannot
// load shows the row "Could not load saved annotations." with "Retry", and the document anyway.
//
// Time comes from the injectable clock; every step after a wait checks that the viewer still
// exists.

#include "core/async/clock.h"
#include "core/documents/document_viewer.h"
#include "core/state/async_value.h"
#include "features/pdf_annotations/application/pdf_annotations_session.h"
#include "features/pdf_annotations/presentation/widgets/note_editor_dialog.h"
#include "pdf/annotation_ink_layer.h"
#include "pdf/annotation_toolbar.h"

#include <QHash>
#include <QPointer>

#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;
class QHBoxLayout;

namespace vardek {
class PageEmailWatermark;
}

namespace vardek::pdf {

class SecureDocumentViewer;
class DocumentPagesSidebar;
class PdfPageView;
struct PdfPageText;
struct AnnotatedPaintState;

class AnnotatedDocumentViewer : public DocumentViewerView {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDragCommitDelay{50};
    static constexpr std::chrono::milliseconds kClickCommitDelay{450};
    static constexpr double kDragThreshold = 18;
    static constexpr int kOverlaySidebarBelow = 400;
    static constexpr double kMaxZoom = 5.0;
    static inline const QString kSaveFailedText = QStringLiteral("An annotation could not be saved.");
    static inline const QString kLoadFailedText = QStringLiteral("Could not load saved annotations.");
    static constexpr quint32 kSelectionColor = 0xFFA6C9E2;
    // Ranges longer than this (characters of one page; a word or two) are highlighted from the
    // engine's run rectangles in one call: a box per character costs an engine call each (about
    // 12 ms on a page of body text), so a line would take most of a second.
    static constexpr int kCharacterBoxLimit = 24;

    using NoteDialog = std::function<QCoro::Task<std::optional<pdf_annotations::NoteEditorResult>>(
        QWidget *context, std::optional<QString> initialText, bool readOnly)>;

    AnnotatedDocumentViewer(state::Container &container, DocumentViewerOptions options,
                            Clock &clock = Clock::system(), QWidget *parent = nullptr);
    ~AnnotatedDocumentViewer() override;

    // --- DocumentViewerView
    void setCurrentPage(int page) { goToPage(page); }
    void setCurriculumOpen(std::optional<bool> open) override;
    void setSidePane(QWidget *pane) override;
    int currentPage() const override { return currentPage_; }
    int totalPages() const override { return totalPages_; }

    // --- State, for owners and tests
    int zoomPercent() const { return zoomPercent_; }
    bool isFullscreen() const override { return fullscreen_; }
    bool pagesOpen() const { return pagesOpen_; }
    bool sidebarDocked() const;
    bool sidebarOverlaid() const;
    bool isCommitting() const { return committing_; }
    bool commitPending() const { return commitTimer_ != nullptr; }
    bool dragCommitPending() const { return dragPending_; }
    bool saveNoticeShown() const;
    bool loadErrorShown() const;
    int pageTextCacheSize() const { return static_cast<int>(pageTexts_.size()); }
    bool pageTextCached(int page) const { return pageTexts_.contains(page); }
    // Whether a layer of the page's marks is being made off the paint path (tests, benchmarks).
    bool annotationLayerPending(int page) const;
    const PageEmailWatermark *pageWatermark() const { return watermark_.get(); }
    pdf_annotations::PdfAnnotationsSessionState sessionState() const;
    AnnotationToolbar *toolbar() const { return toolbar_; }
    FloatingAnnotationBar *floatingBar() const { return floatingBar_; }
    DocumentPagesSidebar *sidebar() const { return sidebar_; }
    AnnotationInkLayer *inkLayer() const { return inkLayer_; }
    SecureDocumentViewer *secureViewer() const { return secure_; }
    PdfPageView *pageView() const { return controller_; }
    // The note dialog (showNoteEditorDialog unless a test gives another).
    void setNoteDialog(NoteDialog dialog) { noteDialog_ = std::move(dialog); }

    // --- Operations (the toolbar's actions; reachable for tests)
    void selectTool(AnnotationTool tool);
    void togglePages();
    void setFullscreen(bool fullscreen) override;
    void goToPage(int page);
    void setZoomPercent(int percent);
    void zoomIn();
    void zoomOut();
    void retrySaves();
    // The steps of a tap, an erase and a text-highlight commit.
    QCoro::Task<> handleTap(int pageNumber, QPointF pdfPoint, AnnotationTool tool, double pageWidth, double pageHeight);
    QCoro::Task<> handleEraseAt(int pageNumber, QPointF pdfPoint, double pageWidth, double pageHeight);
    QCoro::Task<> commitTextSelectionHighlight();
    // The pointer listener around the ink layer (global positions).
    void highlightPress(QPointF global);
    void highlightRelease(QPointF global);
    void highlightCancel();
    // Whether a global position lies over text (the highlighter's test).
    bool isGlobalOverText(QPointF global) const;
    // Whether a highlighter press may draw ink: not over text (that goes to the text selection).
    bool canStartHighlightInk(QPointF global) const { return !isGlobalOverText(global); }
    bool isOverText(int page, QPointF point) const;
    // Escape as the application-wide key handling sees it; true when handled.
    bool onHardwareKey(QKeyEvent *event);

signals:
    void fullscreenChanged(bool fullscreen);
    // The session's state as the viewer last built with it.
    void sessionStateChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onSessionChanged(const state::AsyncValue<pdf_annotations::PdfAnnotationsSessionState> *previous,
                          const state::AsyncValue<pdf_annotations::PdfAnnotationsSessionState> &next);
    pdf_annotations::PdfAnnotationsSessionController *session() const;
    void syncPageWatermark(const QString &email);
    void onViewerReady(PdfPageView *controller);
    void attachZoomListener(PdfPageView *controller);
    void detachZoomListener();
    void onControllerChanged();
    void onPageInfo(int page, int total);
    void warmPageTextAround(int page);
    static QCoro::Task<> warmUp(QPointer<AnnotatedDocumentViewer> self, int page, int generation);
    void fitPageHorizontal(std::optional<double> topOffset, double margin);
    void setHardwareKeyHandler(bool on);
    void refresh();
    void layoutDocumentArea();
    void paintPage(QPainter &painter, const QRectF &pageRect, const struct PdfPageInfo &page);
    void repaint_();
    QCoro::Task<> writeNote(int pageNumber, QPointF pdfPoint, double pageWidth, double pageHeight);
    QCoro::Task<> editNote(pdf_annotations::PdfAnnotationRecord record);
    // Opens a newly shown document where the lesson's document was left in this run, and keeps
    // that place as the reader moves.
    void restoreView(PdfPageView *view);
    void rememberView(PdfPageView *view);
    // Whether Escape now leaves the active tool (Draw or Highlight).
    bool escapeLeavesTool() const;
    // Escape is listened to while it leaves something: the tool, or fullscreen.
    void syncHardwareKeyHandler();
    void showSaveNotice();
    void hideSaveNotice();
    AnnotationBarActions barActions();

    state::Container &container_;
    DocumentViewerOptions options_;
    Clock &clock_;
    pdf_annotations::AnnotationSessionKey key_;
    NoteDialog noteDialog_;

    state::AsyncValue<pdf_annotations::PdfAnnotationsSessionState> session_;
    std::optional<pdf_annotations::PdfAnnotationsSessionState> sessionValue_;

    AnnotationToolbar *toolbar_ = nullptr;
    FloatingAnnotationBar *floatingBar_ = nullptr;
    DocumentPagesSidebar *sidebar_ = nullptr;
    QWidget *scrim_ = nullptr;
    QWidget *documentArea_ = nullptr;
    QHBoxLayout *areaRow_ = nullptr;
    QWidget *documentStack_ = nullptr;
    QWidget *sidePaneGap_ = nullptr;
    QPointer<QWidget> sidePane_;
    AnnotationInkLayer *inkLayer_ = nullptr;
    SecureDocumentViewer *secure_ = nullptr;
    QWidget *loadErrorRow_ = nullptr;
    QWidget *saveNotice_ = nullptr;

    QPointer<PdfPageView> controller_;
    QPointer<PdfPageView> attached_;
    QMetaObject::Connection attachedConnection_;
    std::shared_ptr<class PdfEngineDocument> document_;
    int currentPage_ = 1;
    int totalPages_ = 0;
    int zoomPercent_ = 100;
    bool pagesOpen_ = false;
    bool fullscreen_ = false;
    // The remembered place has been applied to the shown document (changes before are the
    // opening's own and are not remembered).
    bool viewRestored_ = false;
    std::weak_ptr<bool> containerLife_;
    bool escapeRegistered_ = false;
    bool firstFrameDone_ = false;

    std::unique_ptr<AnnotatedPaintState> paint_;
    std::shared_ptr<PageEmailWatermark> watermark_;
    QString watermarkEmail_;
    QColor watermarkColor_;

    QHash<int, std::shared_ptr<const PdfPageText>> pageTexts_;
    int warmGeneration_ = 0;
    bool committing_ = false;
    std::unique_ptr<TimerHandle> commitTimer_;
    std::optional<QPointF> pressPosition_;
    bool dragPending_ = false;
};

} // namespace vardek::pdf
