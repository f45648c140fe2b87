/*
 * Shows a document with ink, highlights and notes painted over its pages, framed by a toolbar, a
 * page sidebar, an optional side pane and notices. The annotation session, found by course and
 * lesson, owns the marks and the tool: onSessionChanged() copies its state here and refresh()
 * hands it to the widgets, while user input goes back through the session's methods. The page view
 * arrives later through onViewerReady(), so code that uses it first checks that it exists and is
 * ready. Coroutines that touch the viewer after a wait check a QPointer first, because the viewer
 * may be gone by then.
 */
#include "pdf/annotated_document_viewer.h"

#include "core/state/bind.h"
#include "core/theme/app_colors.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/documents/content_email_watermark.h"
#include "features/pdf_annotations/application/annotation_viewer_user.h"
#include "features/pdf_annotations/domain/tight_highlight_rects.h"
#include "features/pdf_annotations/presentation/painting/annotation_layer_cache.h"
#include "features/pdf_annotations/presentation/painting/annotation_painter.h"
#include "pdf/document_pages_sidebar.h"
#include "pdf/pdf_engine.h"
#include "pdf/pdf_page_view.h"
#include "pdf/secure_document_viewer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <cmath>
#include <functional>
#include <memory>
#include <unordered_map>

namespace vardek::pdf {

using namespace pdf_annotations;

namespace {

// The character index of a selection end point when it lies on the page, else none.
std::optional<int> anchorOnPage(const PdfTextPoint &point, int page)
{
    return point.page == page ? std::optional<int>(point.index) : std::nullopt;
}

// Whether some runs of a selection lie outside the column (or columns) where it starts and ends
// (`ends`: the boxes of its first and last characters). The runs holding those characters give
// the column extent, and a run that does not overlap it strictly belongs to another column: the
// rule of columnClippedCharIndices, on runs. False when an end cannot be placed.
bool runsOutsideTheColumns(const QList<PdfHighlightRect> &runs, const QList<PdfRect> &ends)
{
    // Both ends must have exactly one box each. With fewer or more no column can be told, and
    // false keeps the caller on its run rectangles.
    if (ends.size() != 2) {
        return false;
    }
    double left = std::numeric_limits<double>::infinity();
    double right = -std::numeric_limits<double>::infinity();
    for (const PdfRect &end : ends) {
        if (end.isDegenerate()) {
            return false;
        }
        // The centre of the character is looked up, so a box that sticks out a little from its run
        // still finds it. A centre that no run holds makes the whole answer false.
        const double x = (end.left + end.right) / 2;
        const double y = (end.top + end.bottom) / 2;
        const auto holder = std::find_if(runs.cbegin(), runs.cend(), [x, y](const PdfHighlightRect &run) {
            return x >= run.left && x <= run.right && y >= std::min(run.top, run.bottom) && y <= std::max(run.top, run.bottom);
        });
        if (holder == runs.cend()) {
            return false;
        }
        left = std::min(left, holder->left);
        right = std::max(right, holder->right);
    }
    // For example, end runs at 50 to 280 and 50 to 290 give the extent 50 to 290. A run at 310 to
    // 540 lies outside it, and so does one that starts exactly at 290, while a heading from 50 to
    // 540 overlaps and does not count.
    return std::any_of(runs.cbegin(), runs.cend(),
                       [left, right](const PdfHighlightRect &run) { return !(run.right > left && run.left < right); });
}

// Rounds to a whole percent and keeps it between 1 and 9999: 1.254 gives 125, and 0.004 rounds to
// 0 and becomes 1.
int zoomPercentOf(double zoom)
{
    return std::clamp(static_cast<int>(std::lround(zoom * 100)), 1, 9999);
}

// The scrim under the overlaid sidebar: a tap on it closes the sidebar.
class SidebarScrim : public QWidget {
public:
    explicit SidebarScrim(std::function<void()> onTap, QWidget *parent) : QWidget(parent), onTap_(std::move(onTap))
    {
        setObjectName(QStringLiteral("pages-sidebar-scrim"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(0x66000000));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The overlaid sidebar is a child of the scrim, so a release that it leaves unhandled
        // comes up to here. The test on x keeps such a release from closing the sidebar.
        if (event->position().x() > DocumentPagesSidebar::kWidth && onTap_) {
            onTap_();
        }
    }

private:
    std::function<void()> onTap_;
};

// Returns a row without a parent, which the caller must place. `name` is both the object name and
// the style sheet's selector, and the prefix of the children's names ("-text", "-action",
// "-dismiss"). An empty onDismiss leaves out the "Dismiss" button.
QWidget *messageRow(const QString &name, const QString &text, const QString &action, std::function<void()> onAction,
                    std::function<void()> onDismiss, bool dark)
{
    auto *row = new QWidget;
    row->setObjectName(name);
    // Lets a plain QWidget draw the background that its style sheet sets.
    row->setAttribute(Qt::WA_StyledBackground);
    // The colours are the row's own rules, so that the application's style sheet (which styles
    // labels and buttons by itself) cannot put dark text on the dark row.
    const QColor background = dark ? AppColors::ink : AppColors::white;
    const QColor foreground = dark ? AppColors::white : AppColors::ink;
    row->setStyleSheet(QStringLiteral("#%1 { background-color: %2; } #%1 QLabel { color: %3; background: transparent; }")
                           .arg(name, background.name(QColor::HexRgb), foreground.name(QColor::HexRgb)));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 6, 16, 6);
    auto *label = new QLabel(text);
    label->setObjectName(name + QStringLiteral("-text"));
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    // On the dark row (a snack bar) the actions are text in the inverse primary colour, which
    // reads on it; the kit's text buttons are drawn in the primary colour, which does not.
    const auto addAction = [&](const QString &label, const QString &key, std::function<void()> onPressed) {
        QWidget *button = nullptr;
        if (dark) {
            auto *plain = new QPushButton(label);
            plain->setFlat(true);
            plain->setCursor(Qt::PointingHandCursor);
            plain->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                                "font-weight: 600; padding: 8px 12px; }")
                                     .arg(AppColors::accentLight.name(QColor::HexRgb)));
            QObject::connect(plain, &QPushButton::clicked, plain, [onPressed] { onPressed(); });
            button = plain;
        } else {
            button = new AppButton(label, AppButtonVariant::tertiary, std::move(onPressed));
        }
        button->setObjectName(name + key);
        layout->addWidget(button);
    };
    addAction(action, QStringLiteral("-action"), std::move(onAction));
    if (onDismiss) {
        addAction(QStringLiteral("Dismiss"), QStringLiteral("-dismiss"), std::move(onDismiss));
    }
    return row;
}

// The engine boxes no space between words, so a highlight's text would lose them: a space
// between two boxed characters of one line gets the gap between them as its box (the highlight's
// rectangles, which join a line's boxes, stay the same).
void giveSpacesBoxes(PageTextGeometry &geometry, int start, int end)
{
    // Page coordinates grow upwards, so a real box has its top above its bottom. A box without
    // width or height counts as no box.
    const auto boxed = [](const PdfHighlightRect &r) { return r.left < r.right && r.top > r.bottom; };
    // The bounds keep i - 1 and i + 1 inside the list and leave out the last selected character,
    // so a space that ends the selection gets no box here. A range of 10 to 15 visits 10 to 13.
    for (int i = std::max(start, 1); i < end - 1 && i < geometry.charBoxes.size() - 1; ++i) {
        if (i >= geometry.text.size() || geometry.text.at(i) != QLatin1Char(' ')) {
            continue;
        }
        const PdfHighlightRect &before = geometry.charBoxes.at(i - 1);
        const PdfHighlightRect &after = geometry.charBoxes.at(i + 1);
        const PdfHighlightRect own = geometry.charBoxes.at(i);
        // A space wider than a word gap is the gutter between two columns that the text runs
        // across (the engine boxes such a space over the whole gutter): it gets no box, so the
        // column rule sees the columns apart.
        const double height = std::max({boxed(before) ? before.top - before.bottom : 0.0,
                                        boxed(after) ? after.top - after.bottom : 0.0,
                                        boxed(own) ? own.top - own.bottom : 0.0});
        // The space's own width when the engine boxed it, else the gap between its neighbours.
        // When the next character starts a new line further left the gap is negative, so it is not
        // taken for a gutter, and the line test below turns it away.
        const double span = boxed(own) ? own.right - own.left
                                       : (boxed(before) && boxed(after) ? after.left - before.right : 0.0);
        if (height > 0 && span > tight_highlight::kGapFactor * height) {
            geometry.charBoxes[i] = PdfHighlightRect{};
            continue;
        }
        if (boxed(own) || !boxed(before) || !boxed(after)) {
            continue;
        }
        const PdfRect b{before.left, before.top, before.right, before.bottom};
        const PdfRect a{after.left, after.top, after.right, after.bottom};
        // Neighbours on different lines, or in right-to-left order, have no gap between them that
        // the space could fill.
        if (!onVisualLineOf(a, b) || after.left < before.left) {
            continue;
        }
        const double left = before.right;
        // Touching or overlapping neighbours would give a box without width, which counts as none.
        // With before.right at 120 and after.left at 119.5 the box runs from 120 to 120.01.
        const double right = std::max(after.left, left + 0.01);
        geometry.charBoxes[i] = PdfHighlightRect{left, std::max(before.top, after.top), right,
                                                 std::min(before.bottom, after.bottom)};
    }
}

} // namespace

// What paintPage() needs between paints: the records grouped by page, which onSessionChanged()
// rebuilds, and a small cache of painted layers, which onViewerReady() empties for a new document.
// `paints` only counts up and serves as the clock that tells which layer was used least recently.
struct AnnotatedPaintState {
    // Layers of the pages painted last; the others are dropped with their memory.
    static constexpr std::size_t kKeptLayers = 6;
    struct PageLayer {
        std::unique_ptr<AnnotationLayerCache> cache;
        quint64 lastPainted = 0;
    };
    QHash<int, QList<PdfAnnotationRecord>> byPage;
    std::unordered_map<int, PageLayer> layers;
    quint64 paints = 0;

    // Returns the page's layer, creating it at need. `ready` is stored only when the layer is
    // created; on later calls it is ignored.
    AnnotationLayerCache &layerOf(int pageNumber, const std::function<void()> &ready)
    {
        PageLayer &layer = layers[pageNumber];
        layer.lastPainted = ++paints;
        if (!layer.cache) {
            layer.cache = std::make_unique<AnnotationLayerCache>();
            layer.cache->setLayerReadyCallback(ready);
            // Runs only after a new layer was added. That layer carries the highest count, so it
            // is not the one dropped, and erasing another entry of an unordered_map leaves `layer`
            // valid. With pages 1 to 6 painted in order, painting page 7 drops page 1.
            while (layers.size() > kKeptLayers) {
                const auto oldest = std::min_element(layers.begin(), layers.end(), [](const auto &a, const auto &b) {
                    return a.second.lastPainted < b.second.lastPainted;
                });
                layers.erase(oldest);
            }
        }
        return *layer.cache;
    }
};

// The child widgets are built before the side pane is set and before the session is listened to.
// Both lead to refresh(), which uses the toolbars, the secure viewer, the ink layer and the error
// row without checking them for null.
AnnotatedDocumentViewer::AnnotatedDocumentViewer(state::Container &container, DocumentViewerOptions options,
                                                 Clock &clock, QWidget *parent)
    : DocumentViewerView(parent), container_(container), options_(std::move(options)), clock_(clock),
      key_{options_.courseId, options_.lessonId}, containerLife_(container.life())
{
    setObjectName(QStringLiteral("annotated-document-viewer"));
    paint_ = std::make_unique<AnnotatedPaintState>();
    noteDialog_ = [](QWidget *context, std::optional<QString> text, bool readOnly) {
        return showNoteEditorDialog(context, std::move(text), readOnly);
    };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    toolbar_ = new AnnotationToolbar(barActions());
    column->addWidget(toolbar_);

    documentArea_ = new QWidget;
    documentArea_->setObjectName(QStringLiteral("annotated-document-area"));
    documentArea_->installEventFilter(this);
    areaRow_ = new QHBoxLayout(documentArea_);
    areaRow_->setContentsMargins(0, 0, 0, 0);
    areaRow_->setSpacing(0);
    column->addWidget(documentArea_, 1);

    // A child of the viewer from the start (docked or overlaid later), so that it goes with the
    // viewer even if it was never opened: it holds the document and its thumbnails.
    sidebar_ = new DocumentPagesSidebar([this](int page) { goToPage(page); }, this);
    sidebar_->hide();
    scrim_ = new SidebarScrim([this] {
        pagesOpen_ = false;
        refresh();
    }, documentArea_);
    scrim_->hide();

    // The secure viewer, built inside the ink layer.
    SecureDocumentViewerOptions secure;
    secure.url = options_.documentUrl;
    secure.headersProvider = options_.authHeaders;
    secure.timeout = options_.loadTimeout.value_or(std::chrono::milliseconds(45000));
    if (options_.onProgress) {
        auto onProgress = options_.onProgress;
        secure.onProgress = [onProgress](DocumentProgress p) { onProgress(p.page, p.totalPages, p.reachedEnd); };
    }
    // The secure viewer keeps the callbacks below. The QPointer reads as null once this viewer is
    // destroyed, so a late call does nothing instead of touching its members.
    QPointer<AnnotatedDocumentViewer> guard(this);
    secure.onPageInfo = [guard](int page, int total) {
        if (guard) {
            guard->onPageInfo(page, total);
        }
    };
    secure.pagePainters = {[guard](QPainter &painter, const QRectF &rect, const PdfPageInfo &page) {
        if (guard) {
            guard->paintPage(painter, rect, page);
        }
    }};
    secure.onViewerReady = [guard](PdfPageView *view) {
        if (guard) {
            guard->onViewerReady(view);
        }
    };
    secure.showPageIndicator = false;
    // Selection starts switched off; refresh() turns it on and off with the tool.
    secure.selectable = false;
    secure_ = new SecureDocumentViewer(secure, nullptr, clock_);
    secure_->setObjectName(QStringLiteral("secure-doc-%1-%2").arg(options_.courseId, options_.lessonId));

    documentStack_ = new QWidget;
    documentStack_->setObjectName(QStringLiteral("annotated-document-stack"));
    documentStack_->installEventFilter(this);
    inkLayer_ = new AnnotationInkLayer(secure_, documentStack_);
    // The ink layer reports presses and releases so that the highlight methods can time when a
    // text selection becomes a highlight.
    inkLayer_->observePress = [this](QPointF global) { highlightPress(global); };
    inkLayer_->observeRelease = [this](QPointF global) { highlightRelease(global); };
    inkLayer_->observeCancel = [this] { highlightCancel(); };
    floatingBar_ = new FloatingAnnotationBar(barActions(), clock_, documentStack_);
    floatingBar_->hide();
    saveNotice_ = messageRow(QStringLiteral("annotation-save-notice"), kSaveFailedText, QStringLiteral("Retry"),
                             [this] {
                                 hideSaveNotice();
                                 retrySaves();
                             },
                             [this] { hideSaveNotice(); }, true);
    saveNotice_->setParent(documentStack_);
    saveNotice_->hide();

    areaRow_->addWidget(documentStack_, 1);
    sidePaneGap_ = new QWidget;
    sidePaneGap_->setFixedWidth(16);
    sidePaneGap_->hide();
    areaRow_->addWidget(sidePaneGap_);

    // Retry invalidates the session's provider. The new session reaches onSessionChanged() through
    // the listener below, and refresh() hides the row once the state is no longer an error.
    loadErrorRow_ = messageRow(QStringLiteral("annotation-load-error"), kLoadFailedText, QStringLiteral("Retry"),
                               [this] { container_.invalidate(pdfAnnotationsSessionProvider(key_)); }, {}, false);
    loadErrorRow_->hide();
    column->addWidget(loadErrorRow_);
    if (options_.sidePane) {
        // The option is cleared before the pane is handed over, so sidePane_ is the only member
        // left pointing at it. setSidePane() may delete the pane later, and the option would then
        // dangle.
        QWidget *pane = options_.sidePane;
        options_.sidePane = nullptr;
        setSidePane(pane);
    }

    bindViewerStampEmail(this, container_, [this](const QString &email) { syncPageWatermark(email); });
    state::listenWhileAlive(
        this, container_, pdfAnnotationsSessionProvider(key_),
        [this](const state::AsyncValue<PdfAnnotationsSessionState> *previous,
               const state::AsyncValue<PdfAnnotationsSessionState> &next) { onSessionChanged(previous, next); },
        true);
    refresh();

    // After the first frame: send whatever is still pending.
    QTimer::singleShot(0, this, [this] {
        firstFrameDone_ = true;
        retrySaves();
    });
}

// The view is remembered first, while the page view still exists, and only if the container is
// alive, because it may have been destroyed before the viewer. Dropping the timer discards a
// highlight that still waits for its commit. The host is told that full screen has ended, so that
// it does not stay in that state after the viewer is gone.
AnnotatedDocumentViewer::~AnnotatedDocumentViewer()
{
    // Where the document was left, for the next viewer of it (the page view goes after this).
    if (controller_ && containerLife_.lock()) {
        rememberView(controller_);
    }
    commitTimer_.reset();
    detachZoomListener();
    setHardwareKeyHandler(false);
    if (fullscreen_ && options_.onFullscreenChanged) {
        options_.onFullscreenChanged(false);
    }
}

// Called once for the toolbar and once for the floating bar, so both act alike. The colour actions
// also need sessionValue_, because the session's controller can exist while its state is still
// loading or has failed.
AnnotationBarActions AnnotatedDocumentViewer::barActions()
{
    AnnotationBarActions actions;
    actions.onToolSelected = [this](AnnotationTool tool) { selectTool(tool); };
    actions.onDrawColorSelected = [this](QColor color) {
        if (auto *s = session(); s && sessionValue_) {
            s->setDrawColor(color);
        }
    };
    actions.onHighlightColorSelected = [this](QColor color) {
        if (auto *s = session(); s && sessionValue_) {
            s->setHighlightColor(color);
        }
    };
    actions.onTogglePages = [this] { togglePages(); };
    actions.onToggleFullscreen = [this] { setFullscreen(!fullscreen_); };
    actions.onZoomOut = [this] { zoomOut(); };
    actions.onZoomIn = [this] { zoomIn(); };
    actions.onGoToPage = [this](int page) { goToPage(page); };
    actions.onZoomPercentEntered = [this](int percent) { setZoomPercent(percent); };
    actions.onToggleCurriculum = options_.onToggleCurriculum;
    actions.onShare = options_.onShare;
    actions.onSaveCopy = options_.onSaveCopy;
    actions.onExitFullscreen = [this] { setFullscreen(false); };
    return actions;
}

// Looks the controller up anew at each call and turns a failed lookup into null. Callers ask again
// after a wait instead of keeping the pointer, since the provider may have been invalidated
// meanwhile.
PdfAnnotationsSessionController *AnnotatedDocumentViewer::session() const
{
    try {
        return &state::notifierOf(container_, pdfAnnotationsSessionProvider(key_));
    } catch (...) {
        return nullptr;
    }
}

// A default state stands in while the session holds no value, so refresh() can run at any time.
// Code that changes the session tests sessionValue_ instead.
PdfAnnotationsSessionState AnnotatedDocumentViewer::sessionState() const
{
    return sessionValue_.value_or(PdfAnnotationsSessionState{});
}

// Stores the new state first and then runs refresh(), which reads it back through sessionState().
// Called for loading and error states too, where `now` is null and the marks are taken off the
// pages.
void AnnotatedDocumentViewer::onSessionChanged(const state::AsyncValue<PdfAnnotationsSessionState> *previous,
                                               const state::AsyncValue<PdfAnnotationsSessionState> &next)
{
    const PdfAnnotationsSessionState *before = previous ? previous->valueOrNull() : nullptr;
    const PdfAnnotationsSessionState *now = next.valueOrNull();
    session_ = next;
    const std::optional<PdfAnnotationsSessionState> old = sessionValue_;
    sessionValue_ = now ? std::optional<PdfAnnotationsSessionState>(*now) : std::nullopt;
    // Shown only when the failure begins. Once dismissed, the notice stays away while further
    // states still report the failure, and comes back only if a failure follows a state without
    // one.
    if (now && now->syncFailed && !(before && before->syncFailed)) {
        showSaveNotice();
    } else if (now && !now->syncFailed && saveNoticeShown()) {
        // The marks were saved after all (a later save, a retry): the notice has nothing to say.
        hideSaveNotice();
    }
    // The marks by page, for the page painter.
    auto &paint = *paint_;
    // A change of tool or colour leaves the groups as they are. Within a page the records keep the
    // order of the session's list, which is the order the painter receives.
    if (!old || !now || old->annotations != now->annotations) {
        paint.byPage.clear();
        if (now) {
            for (const PdfAnnotationRecord &record : now->annotations) {
                paint.byPage[record.pageNumber].append(record);
            }
        }
    }
    refresh();
    repaint_();
    // The new state may have entered or left Draw or Highlight, which decides whether Escape is
    // watched.
    syncHardwareKeyHandler();
    emit sessionStateChanged();
}

void AnnotatedDocumentViewer::syncPageWatermark(const QString &email)
{
    const StampStyle style = stampStyle(false);
    // The same address in the same colour keeps the existing stamp and saves a repaint.
    if (watermark_ && email == watermarkEmail_ && style.color == watermarkColor_) {
        return;
    }
    // No stamp is wanted and none was set before, so nothing has to be repainted. The colour is
    // invalid until the first call has stored one, so that first call passes.
    if (!watermark_ && email.isEmpty() && watermarkEmail_.isEmpty() && watermarkColor_.isValid()) {
        return;
    }
    watermarkEmail_ = email;
    watermarkColor_ = style.color;
    watermark_ = email.isEmpty() ? nullptr : std::make_shared<PageEmailWatermark>(email, style);
    repaint_();
}

// Hands the current members and session state to all the widgets. It can be repeated freely, so
// callers change the members first and then call it, instead of updating single widgets. It ends
// with the layout, because what is visible may have changed.
void AnnotatedDocumentViewer::refresh()
{
    const PdfAnnotationsSessionState state = sessionState();
    const AnnotationTool tool = state.tool;

    AnnotationBarState bar;
    bar.tool = tool;
    bar.drawColor = state.drawColor;
    bar.highlightColor = state.highlightColor;
    bar.curriculumOpen = options_.curriculumOpen;
    bar.pagesOpen = pagesOpen_;
    bar.fullscreen = fullscreen_;
    bar.zoomPercent = zoomPercent_;
    bar.currentPage = currentPage_;
    bar.totalPages = totalPages_;
    toolbar_->setState(bar);
    toolbar_->setVisible(!fullscreen_);
    floatingBar_->setState(bar);
    floatingBar_->setVisible(fullscreen_);

    // Text can be selected with the highlight tool, and in an admin preview while no tool is
    // chosen. selectTool() clears the selection by the same rule, so the two conditions must
    // change together.
    const bool selectable = tool == AnnotationTool::highlight || (options_.adminPreview && tool == AnnotationTool::none);
    secure_->setSelectable(selectable);
    if (controller_) {
        QColor selection = QColor::fromRgba(kSelectionColor);
        // With the highlight tool the live selection already has the colour of the coming
        // highlight, at 40 % opacity.
        if (tool == AnnotationTool::highlight) {
            selection = state.highlightColor;
            selection.setAlphaF(0.4f);
        }
        controller_->setSelectionColor(selection);
    }

    bool hasNotes = false;
    for (const PdfAnnotationRecord &record : state.annotations) {
        if (record.type == PdfAnnotationType::note) {
            hasNotes = true;
            break;
        }
    }
    // The inputs are built afresh each time, so a callback set for one tool does not outlive it:
    // the text tests exist only for Highlight, and onEraseAt only for the eraser.
    InkLayerInputs ink;
    ink.tool = tool;
    ink.drawColor = state.drawColor;
    ink.highlightColor = state.highlightColor;
    ink.notesTappable = !options_.adminPreview && tool != AnnotationTool::highlight && hasNotes;
    QPointer<AnnotatedDocumentViewer> guard(this);
    if (tool == AnnotationTool::highlight) {
        ink.canStartInk = [guard](QPointF global) { return guard && guard->canStartHighlightInk(global); };
        ink.overTextAt = [guard](QPointF global) { return guard && guard->isGlobalOverText(global); };
    }
    ink.onStrokeCommitted = [guard](CommittedStroke stroke) {
        if (!guard || !guard->sessionValue_) {
            return;
        }
        if (auto *s = guard->session()) {
            s->commitStroke(stroke.pageNumber, stroke.pdfPoints, stroke.type, stroke.color, stroke.width, stroke.opacity,
                            stroke.pageWidth, stroke.pageHeight);
        }
    };
    ink.onPageTap = [guard](int page, QPointF point, double width, double height) {
        if (guard) {
            // The tool is read at the time of the tap. The returned task is dropped on purpose: a
            // QCoro task starts at once and runs on without its handle.
            guard->handleTap(page, point, guard->sessionState().tool, width, height);
        }
    };
    if (tool == AnnotationTool::eraser) {
        // The captured guard belongs to this closure, which the next refresh() replaces, so
        // nothing reads it after the co_await.
        ink.onEraseAt = [guard](int page, QPointF point, double width, double height) -> QCoro::Task<> {
            if (guard) {
                co_await guard->handleEraseAt(page, point, width, height);
            }
        };
    }
    inkLayer_->setInputs(std::move(ink));

    loadErrorRow_->setVisible(session_.isError());
    layoutDocumentArea();
}

// Puts the sidebar in one of three places: docked as the first item of the row, laid over the
// document inside the scrim, or hidden. It then places by hand the children of the document stack,
// which no layout manages, so it must run after each change of size or visibility.
void AnnotatedDocumentViewer::layoutDocumentArea()
{
    const bool open = pagesOpen_ && !fullscreen_;
    // The width of the whole area is compared, not that of the document, so docking the sidebar
    // does not change the outcome.
    const bool overlay = open && documentArea_->width() < kOverlaySidebarBelow;
    if (open && !overlay) {
        // Skipped when the sidebar is already docked, because this runs at each resize and
        // refresh.
        if (sidebar_->parentWidget() != documentArea_ || areaRow_->indexOf(sidebar_) < 0) {
            sidebar_->setParent(documentArea_);
            areaRow_->insertWidget(0, sidebar_);
        }
        scrim_->hide();
        sidebar_->show();
    } else if (overlay) {
        areaRow_->removeWidget(sidebar_);
        sidebar_->setParent(scrim_);
        sidebar_->setGeometry(0, 0, DocumentPagesSidebar::kWidth, documentArea_->height());
        scrim_->setGeometry(documentArea_->rect());
        scrim_->show();
        scrim_->raise();
        // Moving a widget to another parent hides it, so show() has to come after setParent().
        sidebar_->show();
    } else {
        areaRow_->removeWidget(sidebar_);
        sidebar_->hide();
        scrim_->hide();
    }
    // The sidebar is kept up to date while hidden too, so it opens with the right document and
    // page.
    sidebar_->setDocument(document_);
    sidebar_->setCurrentPage(currentPage_);
    const bool side = sidePane_ && !fullscreen_;
    sidePaneGap_->setVisible(side);
    if (sidePane_) {
        sidePane_->setVisible(side);
    }
    // The document stack's children.
    const QRect stack = documentStack_->rect();
    inkLayer_->setGeometry(stack);
    floatingBar_->setAvailableWidth(stack.width());
    const QSize barSize = floatingBar_->sizeHint();
    // Centred 8 pixels below the top. A bar of 500 in a stack of 900 starts at 200; in a stack of
    // 400 it starts at 0 and is cut to 400.
    floatingBar_->setGeometry(std::max(0, (stack.width() - barSize.width()) / 2), 8,
                              std::min(barSize.width(), stack.width()), barSize.height());
    floatingBar_->raise();
    const int noticeHeight = saveNotice_->sizeHint().height();
    // At most 560 wide, with 16 pixels free on each side: a stack of 1000 gives a width of 560 at
    // x 220, a stack of 400 gives 368 at x 16. Raised last, the notice lies above the floating
    // bar.
    const int noticeWidth = std::min(stack.width() - 32, 560);
    saveNotice_->setGeometry((stack.width() - noticeWidth) / 2, stack.height() - noticeHeight - 16, noticeWidth,
                             noticeHeight);
    saveNotice_->raise();
}

bool AnnotatedDocumentViewer::sidebarDocked() const
{
    // isVisibleTo() asks whether the widget would show if the viewer did, so this and the three
    // queries below also answer correctly before the viewer itself is on screen.
    return sidebar_->isVisibleTo(const_cast<AnnotatedDocumentViewer *>(this)) && sidebar_->parentWidget() == documentArea_;
}

bool AnnotatedDocumentViewer::sidebarOverlaid() const
{
    return scrim_->isVisibleTo(const_cast<AnnotatedDocumentViewer *>(this));
}

bool AnnotatedDocumentViewer::saveNoticeShown() const
{
    return saveNotice_->isVisibleTo(const_cast<AnnotatedDocumentViewer *>(this));
}

bool AnnotatedDocumentViewer::loadErrorShown() const
{
    return loadErrorRow_->isVisibleTo(const_cast<AnnotatedDocumentViewer *>(this));
}

void AnnotatedDocumentViewer::showSaveNotice()
{
    saveNotice_->show();
    // The notice is in no layout, so it gets its place here.
    layoutDocumentArea();
}

void AnnotatedDocumentViewer::hideSaveNotice()
{
    saveNotice_->hide();
}

void AnnotatedDocumentViewer::retrySaves()
{
    if (auto *s = session(); s && sessionValue_) {
        s->retryPending();
    }
}

void AnnotatedDocumentViewer::setCurriculumOpen(std::optional<bool> open)
{
    options_.curriculumOpen = open;
    refresh();
}

// Takes over the pane, and deletes the previous one once control is back in the event loop. Null
// removes the pane.
void AnnotatedDocumentViewer::setSidePane(QWidget *pane)
{
    // The same pane again must not reach the code below, which would schedule it for deletion
    // while it is still in use.
    if (pane && pane == sidePane_) {
        refresh();
        return;
    }
    if (sidePane_) {
        areaRow_->removeWidget(sidePane_);
        sidePane_->deleteLater();
    }
    sidePane_ = pane;
    if (pane) {
        pane->setParent(documentArea_);
        areaRow_->addWidget(pane);
    }
    refresh();
}

void AnnotatedDocumentViewer::resizeEvent(QResizeEvent *event)
{
    DocumentViewerView::resizeEvent(event);
    layoutDocumentArea();
}

bool AnnotatedDocumentViewer::eventFilter(QObject *watched, QEvent *event)
{
    // These two can change size while the viewer does not, for example when the error row appears
    // or the sidebar is docked.
    if ((watched == documentArea_ || watched == documentStack_) && event->type() == QEvent::Resize) {
        layoutDocumentArea();
    }
    // While registered, this filter sees the events of the whole application. A key press is also
    // delivered to the window object before it reaches a widget; isWidgetType() skips that
    // delivery.
    if (escapeRegistered_ && event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        if (onHardwareKey(static_cast<QKeyEvent *>(event))) {
            return true;
        }
    }
    return DocumentViewerView::eventFilter(watched, event);
}

// --- Viewer ready, controller changes, page information

void AnnotatedDocumentViewer::onViewerReady(PdfPageView *controller)
{
    // For another document, or none, the view counts as not restored until restoreView() has run,
    // so rememberView() cannot overwrite the stored place with a starting position.
    if (controller && controller->document() != document_) {
        viewRestored_ = false;
    }
    if (controller != controller_) {
        controller_ = controller;
        inkLayer_->setController(controller);
    }
    attachZoomListener(controller);
    // A repeated call for the same document only refreshes. The reset below is for a newly loaded
    // one.
    if (!controller || !controller->isReady() || controller->document() == document_) {
        refresh();
        return;
    }
    // Both caches are keyed by page number alone, so entries left from the previous document would
    // be used for the same pages of the new one.
    pageTexts_.clear();
    paint_->layers.clear();
    document_ = controller->document();
    // Restored before page and zoom are read, so the bars and the signal report the place the user
    // returns to.
    restoreView(controller);
    currentPage_ = controller->currentPage().value_or(1);
    totalPages_ = controller->pageCount();
    zoomPercent_ = zoomPercentOf(controller->zoom());
    refresh();
    emit pageInfoChanged(currentPage_, totalPages_);
    if (sessionState().tool == AnnotationTool::highlight) {
        warmPageTextAround(currentPage_);
    }
}

// An empty zoom means that the page fitted the width, and the view then keeps its own zoom. The
// zoom comes first and the jump last, so the page decides where the view ends up. A stored page 12
// in a document of 10 pages is ignored.
void AnnotatedDocumentViewer::restoreView(PdfPageView *view)
{
    viewRestored_ = false;
    const DocumentViewMemory memory = container_.read(documentViewMemoryProvider(key_));
    if (memory.zoom) {
        view->setZoomAround(*memory.zoom, view->centerPosition());
    }
    if (memory.page > 1 && memory.page <= view->pageCount()) {
        view->goToPage(memory.page);
    }
    viewRestored_ = true;
}

// Does nothing for a view that was not restored or has no current page. A view that fits the width
// is stored without a zoom, so that it fits again in a window of another size. An unchanged value
// is not written.
void AnnotatedDocumentViewer::rememberView(PdfPageView *view)
{
    if (!viewRestored_ || !view->currentPage()) {
        return;
    }
    const DocumentViewMemory memory{*view->currentPage(),
                                    view->fitsWidth() ? std::nullopt : std::optional<double>(view->zoom())};
    if (container_.read(documentViewMemoryProvider(key_)) != memory) {
        state::setState(container_, documentViewMemoryProvider(key_), memory);
    }
}

// Keeps at most one connection, so a change is not handled twice. Null only detaches. A new view
// is read once right away, because changes made before the connection were not heard.
void AnnotatedDocumentViewer::attachZoomListener(PdfPageView *controller)
{
    if (attached_ == controller && attached_) {
        return;
    }
    detachZoomListener();
    attached_ = controller;
    if (controller) {
        attachedConnection_ = connect(controller, &PdfPageView::changed, this, [this] { onControllerChanged(); });
        onControllerChanged();
    }
}

void AnnotatedDocumentViewer::detachZoomListener()
{
    if (attachedConnection_) {
        disconnect(attachedConnection_);
    }
    attached_ = nullptr;
}

void AnnotatedDocumentViewer::onControllerChanged()
{
    PdfPageView *view = attached_;
    if (!view || !view->isReady()) {
        return;
    }
    const int zoom = zoomPercentOf(view->zoom());
    const int page = view->currentPage().value_or(currentPage_);
    const int count = view->pageCount();
    // Scrolling within a page and zoom steps below one percent stop here: 1.251 and 1.254 both
    // give 125. Without this test each such change would run a full refresh.
    if (zoom == zoomPercent_ && page == currentPage_ && count == totalPages_) {
        return;
    }
    const bool pageChanged = page != currentPage_;
    zoomPercent_ = zoom;
    currentPage_ = page;
    totalPages_ = count;
    refresh();
    emit pageInfoChanged(currentPage_, totalPages_);
    if (pageChanged && sessionState().tool == AnnotationTool::highlight) {
        warmPageTextAround(page);
    }
}

void AnnotatedDocumentViewer::onPageInfo(int page, int total)
{
    // The secure viewer reports the same facts as onControllerChanged(). Whichever comes second
    // finds them unchanged and sends no second signal.
    if (page == currentPage_ && total == totalPages_) {
        return;
    }
    currentPage_ = page;
    totalPages_ = total;
    refresh();
    emit pageInfoChanged(page, total);
}

// --- Page text

void AnnotatedDocumentViewer::warmPageTextAround(int page)
{
    if (!document_ || document_->pageCount() < 1) {
        return;
    }
    // A new number makes an earlier warm-up stop after the page it is loading.
    ++warmGeneration_;
    warmUp(QPointer<AnnotatedDocumentViewer>(this), page, warmGeneration_);
}

// Loads the text of the page and its two neighbours, one after another: page 5 gives 4, 5 and 6,
// page 1 only 1 and 2. Pages already held are skipped. The viewer comes in as a QPointer, because
// it may be destroyed during a load.
QCoro::Task<> AnnotatedDocumentViewer::warmUp(QPointer<AnnotatedDocumentViewer> self, int page, int generation)
{
    for (int q = page - 1; q <= page + 1; ++q) {
        if (!self || !self->document_) {
            co_return;
        }
        // The local shared pointer keeps the document alive during the wait, even if the viewer
        // moves on to another one.
        std::shared_ptr<PdfEngineDocument> document = self->document_;
        if (q < 1 || q > document->pageCount() || self->pageTexts_.contains(q)) {
            continue;
        }
        std::shared_ptr<const PdfPageText> text;
        try {
            // The engine counts pages from 0, while pageTexts_ and the viewer count from 1.
            text = co_await document->pageText(q - 1);
        } catch (...) {
            // A failed load ends this warm-up; loaded pages stay.
            co_return;
        }
        if (!self || self->warmGeneration_ != generation) {
            co_return;
        }
        self->pageTexts_.insert(q, text);
    }
}

// What is not known counts as text: a view that is not ready, a point that cannot be mapped, or a
// page whose text is not loaded yet. False means that the point lies off the pages, or that the
// loaded text has no run there.
bool AnnotatedDocumentViewer::isGlobalOverText(QPointF global) const
{
    PdfPageView *view = controller_;
    if (!view || !view->isReady()) {
        return true;
    }
    const auto document = view->globalToDocument(global.toPoint());
    if (!document) {
        return true;
    }
    const auto hit = view->hitTest(*document);
    if (!hit) {
        return false;
    }
    return isOverText(hit->page, hit->pdfPoint);
}

bool AnnotatedDocumentViewer::isOverText(int page, QPointF point) const
{
    const auto text = pageTexts_.value(page);
    if (!text) {
        return true;
    }
    // The engine's runs stand for the text fragments.
    for (const PdfRect &run : text->runs) {
        if (run.contains(point, 2)) {
            return true;
        }
    }
    return false;
}

// --- Tools

void AnnotatedDocumentViewer::selectTool(AnnotationTool chosen)
{
    if (!sessionValue_) {
        return;
    }
    auto *s = session();
    if (!s) {
        return;
    }
    const AnnotationTool current = sessionValue_->tool;
    // Choosing the active tool again switches it off. The session receives `chosen` itself; `next`
    // only tells the steps below what the tool will be.
    const AnnotationTool next = chosen == current ? AnnotationTool::none : chosen;
    try {
        s->setTool(chosen);
    } catch (const AnnotationSessionNotReady &) {
        return;
    }
    // The selection is dropped unless text stays selectable under the next tool, which is the case
    // for Highlight and for no tool in an admin preview.
    if (next != AnnotationTool::highlight && !(options_.adminPreview && next == AnnotationTool::none) && controller_
        && controller_->isReady()) {
        controller_->clearTextSelection();
    }
    if (next == AnnotationTool::highlight) {
        // Until this text is loaded, isOverText() answers true everywhere on the page.
        warmPageTextAround(currentPage_);
    }
}

void AnnotatedDocumentViewer::togglePages()
{
    pagesOpen_ = !pagesOpen_;
    refresh();
}

// --- Highlight timing

void AnnotatedDocumentViewer::highlightPress(QPointF global)
{
    // A finished drag that still waits is committed now, before the new press can replace its
    // selection. A waiting click is only cancelled: the next release schedules its own commit, so
    // a double click leads to one highlight instead of two.
    if (dragPending_ && commitTimer_) {
        commitTimer_.reset();
        dragPending_ = false;
        commitTextSelectionHighlight();
    } else {
        commitTimer_.reset();
        dragPending_ = false;
    }
    pressPosition_ = global;
}

void AnnotatedDocumentViewer::highlightRelease(QPointF global)
{
    if (sessionState().tool != AnnotationTool::highlight) {
        pressPosition_.reset();
        return;
    }
    const std::optional<QPointF> press = pressPosition_;
    pressPosition_.reset();
    commitTimer_.reset();
    double d = 19;
    if (press) {
        const QPointF delta = global - *press;
        d = std::hypot(delta.x(), delta.y());
    }
    // The straight distance decides between drag and click: from (10, 10) to (13, 14) it is 5. The
    // two differ in their delay and in what highlightPress() does when the next press comes before
    // the commit.
    dragPending_ = d > kDragThreshold;
    QPointer<AnnotatedDocumentViewer> guard(this);
    commitTimer_ = clock_.schedule(dragPending_ ? kDragCommitDelay : kClickCommitDelay, [guard] {
        if (!guard) {
            return;
        }
        // The fired timer's handle is released once this call has returned.
        std::shared_ptr<TimerHandle> fired(std::move(guard->commitTimer_));
        // Moving the handle out leaves commitTimer_ empty, so the next press sees no waiting
        // commit. The empty lambda only carries the handle into the next turn of the event loop,
        // since destroying a timer inside its own callback could free the closure that is running.
        QTimer::singleShot(0, [fired] {});
        guard->dragPending_ = false;
        guard->commitTextSelectionHighlight();
    });
}

// Forgets the press and the waiting commit. The selection itself stays.
void AnnotatedDocumentViewer::highlightCancel()
{
    pressPosition_.reset();
    commitTimer_.reset();
    dragPending_ = false;
}

// Turns the current text selection into highlights, at most one for each page range, and then
// clears it. A range goes through the engine's run rectangles when it is long and stays in its
// columns, otherwise through the boxes of its characters.
QCoro::Task<> AnnotatedDocumentViewer::commitTextSelectionHighlight()
{
    PdfPageView *view = controller_;
    // Only one commit runs at a time, and a call during it is dropped, not queued. A path that
    // ends while the viewer lives must reset committing_, or no later highlight would be made.
    if (committing_ || !view || !view->isReady() || !view->selectionStart() || !view->selectionEnd()) {
        co_return;
    }
    committing_ = true;
    QPointer<AnnotatedDocumentViewer> self(this);
    QPointer<PdfPageView> viewGuard(view);
    try {
        const QList<PdfPageTextRange> ranges = co_await view->selectedTextRanges();
        if (!self || !viewGuard || ranges.isEmpty()) {
            if (self) {
                self->committing_ = false;
            }
            co_return;
        }
        PdfTextPoint a = *viewGuard->selectionStart();
        PdfTextPoint b = *viewGuard->selectionEnd();
        // A selection dragged backwards has its end first. A start at page 3, index 40, and an end
        // at page 2, index 10, are swapped so that `a` is the earlier point.
        if (b.page < a.page || (b.page == a.page && b.index < a.index)) {
            std::swap(a, b);
        }
        // Copied once, so all pages of the selection get the same colour even if the user picks
        // another one during the waits below.
        const std::optional<PdfAnnotationsSessionState> state = self->sessionValue_;
        const QColor color = state ? state->highlightColor : QColor::fromRgba(kDefaultHighlightColor);
        std::shared_ptr<PdfEngineDocument> document = self->document_ ? self->document_ : viewGuard->document();
        for (const PdfPageTextRange &range : ranges) {
            // A range whose page is not in the document falls back to a size of 1 by 1, so the
            // width and height passed on are positive in each case.
            const bool has = document && range.page >= 1 && range.page <= document->pageCount();
            const QSizeF size = has ? document->pageSize(range.page - 1) : QSizeF(1, 1);
            const double pageWidth = size.width() > 0 ? size.width() : 1;
            const double pageHeight = size.height() > 0 ? size.height() : 1;
            if (range.end - range.start > kCharacterBoxLimit && document) {
                // A long range: one engine call for its run rectangles instead of a call per
                // character; the text is the range's own. The column rule holds here too: when
                // some runs lie outside the column (or columns) where the selection starts and
                // ends, the range takes the path of the character boxes below, which keeps the
                // column's characters and their text only.
                const QList<PdfRect> runs = co_await document->rangeRectangles(range.page - 1, range.start, range.end);
                if (!self) {
                    co_return;
                }
                QList<PdfHighlightRect> boxes;
                for (const PdfRect &run : runs) {
                    if (!run.isDegenerate()) {
                        boxes.append(PdfHighlightRect{run.left, run.top, run.right, run.bottom});
                    }
                }
                bool otherColumns = false;
                const std::optional<int> startIndex = anchorOnPage(a, range.page);
                const std::optional<int> endIndex = anchorOnPage(b, range.page);
                // Columns can be judged only on a page that holds both ends, and a single run has
                // no other column beside it. In a selection from page 2 to page 4 no page holds
                // both, so their long ranges keep the run rectangles.
                if (startIndex && endIndex && boxes.size() > 1) {
                    // The end index is exclusive, so each call asks for one character. Together
                    // they give the two boxes that runsOutsideTheColumns() expects.
                    QList<PdfRect> ends = co_await document->characterBoxes(range.page - 1, *startIndex, *startIndex + 1);
                    ends += co_await document->characterBoxes(range.page - 1, *endIndex, *endIndex + 1);
                    if (!self) {
                        co_return;
                    }
                    otherColumns = runsOutsideTheColumns(boxes, ends);
                }
                if (!otherColumns) {
                    const QList<PdfHighlightRect> rects = tightHighlightRects(boxes, pageHeight, pageWidth);
                    QString text = range.selectedText();
                    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
                    if (!rects.isEmpty()) {
                        if (auto *s = self->session(); s && self->sessionValue_) {
                            s->commitTextHighlight(range.page, rects, text, color, pageWidth, pageHeight);
                        }
                    }
                    continue;
                }
            }
            // The boxes of the selected characters (asked of the engine for this range only).
            QList<PdfRect> boxes;
            if (document && range.end > range.start) {
                boxes = co_await document->characterBoxes(range.page - 1, range.start, range.end);
                if (!self) {
                    co_return;
                }
            }
            PageTextGeometry geometry;
            geometry.text = range.text ? range.text->fullText : QString();
            const int n = range.text ? range.text->characterCount() : range.end;
            // The list is indexed by the character's place on the page, not in the range. With 500
            // characters and a range of 120 to 180 it has 500 entries, of which 120 to 179 are
            // filled from boxes 0 to 59. Taking the larger value makes room for the range even if
            // the text is shorter.
            geometry.charBoxes.resize(std::max(n, range.end));
            for (int i = 0; i < boxes.size() && range.start + i < geometry.charBoxes.size(); ++i) {
                const PdfRect &box = boxes.at(i);
                geometry.charBoxes[range.start + i] = PdfHighlightRect{box.left, box.top, box.right, box.bottom};
            }
            // Must come before the rectangles are computed, because that step reads the boxes
            // through the pointer in textRange.
            giveSpacesBoxes(geometry, range.start, range.end);
            const std::optional<int> startIndex = anchorOnPage(a, range.page);
            const std::optional<int> endIndex = anchorOnPage(b, range.page);
            const PageTextRange textRange{&geometry, range.start, range.end};
            const auto [rects, text] = selectionHighlightRects(startIndex, endIndex, textRange, pageHeight, pageWidth);
            if (rects.isEmpty()) {
                continue;
            }
            if (auto *s = self->session(); s && self->sessionValue_) {
                // Not awaited: the record shows at once and is stored in the background.
                s->commitTextHighlight(range.page, rects, text, color, pageWidth, pageHeight);
            }
        }
        // Reached also when no range gave a rectangle, so the selection does not linger after a
        // commit that ran to its end.
        if (viewGuard) {
            viewGuard->clearTextSelection();
        }
        if (self) {
            self->repaint_();
            self->committing_ = false;
        }
    } catch (...) {
        // A failed engine call keeps the highlights already made and leaves the selection in
        // place; resetting the flag lets the next release try again.
        if (self) {
            self->committing_ = false;
        }
    }
}

// --- Notes and erasing

QCoro::Task<> AnnotatedDocumentViewer::handleTap(int pageNumber, QPointF pdfPoint, AnnotationTool tool,
                                                 double pageWidth, double pageHeight)
{
    auto *s = session();
    if (!s) {
        co_return;
    }
    // An existing note opens whichever tool is active. Only an empty spot needs the note tool, and
    // then a new note is written there.
    const std::optional<PdfAnnotationRecord> note = s->noteAt(pageNumber, pdfPoint, pageHeight);
    if (note) {
        co_await editNote(*note);
    } else if (tool == AnnotationTool::note) {
        co_await writeNote(pageNumber, pdfPoint, pageWidth, pageHeight);
    }
}

QCoro::Task<> AnnotatedDocumentViewer::writeNote(int pageNumber, QPointF pdfPoint, double pageWidth, double pageHeight)
{
    QPointer<AnnotatedDocumentViewer> self(this);
    // The copy lives in the coroutine, so the function stays valid while its dialog is open even
    // if the viewer is destroyed.
    const NoteDialog dialog = noteDialog_;
    const std::optional<NoteEditorResult> result = co_await dialog(this, std::nullopt, false);
    if (!self || !result || result->action != NoteEditorAction::save) {
        co_return;
    }
    // Fetched only now: while the dialog was open the session may have been rebuilt or have lost
    // its value.
    auto *s = self->session();
    if (!s || !self->sessionValue_) {
        co_return;
    }
    try {
        co_await s->createNote(pageNumber, pdfPoint, result->text, pageWidth, pageHeight);
    } catch (...) {
        // Refused while the session holds no value: nothing changes.
    }
    if (self) {
        self->repaint_();
    }
}

QCoro::Task<> AnnotatedDocumentViewer::editNote(PdfAnnotationRecord record)
{
    // A record whose data does not parse as a note opens no dialog.
    const std::optional<PdfNotePayload> note = PdfNotePayload::tryParse(record.data());
    if (!note) {
        co_return;
    }
    auto *s = session();
    if (!s) {
        co_return;
    }
    // A note that the session does not count as the user's own opens read-only, and whatever the
    // dialog returns for it is ignored below.
    const bool owned = s->isOwned(record);
    QPointer<AnnotatedDocumentViewer> self(this);
    const NoteDialog dialog = noteDialog_;
    const std::optional<NoteEditorResult> result = co_await dialog(this, note->text, !owned);
    if (!self || !result || !owned) {
        co_return;
    }
    // The pointer from before the dialog may no longer be valid, so it is fetched again.
    s = self->session();
    if (!s || !self->sessionValue_) {
        co_return;
    }
    try {
        if (result->action == NoteEditorAction::deleteNote) {
            co_await s->deleteAnnotation(record.id);
        } else {
            co_await s->updateNote(record, result->text);
        }
    } catch (...) {
        // A failed update or deletion changes nothing on screen and shows no message.
    }
    if (self) {
        self->repaint_();
    }
}

// The page width is not needed, hence the unnamed parameter. An error from the session is
// swallowed, and the pages are repainted either way.
QCoro::Task<> AnnotatedDocumentViewer::handleEraseAt(int pageNumber, QPointF pdfPoint, double, double pageHeight)
{
    auto *s = session();
    if (!s || !sessionValue_) {
        co_return;
    }
    QPointer<AnnotatedDocumentViewer> self(this);
    try {
        co_await s->eraseAt(pageNumber, pdfPoint, pageHeight);
    } catch (...) {
    }
    if (self) {
        self->repaint_();
    }
}

// --- Navigation and zoom

void AnnotatedDocumentViewer::goToPage(int page)
{
    PdfPageView *view = controller_;
    if (!view || !view->isReady()) {
        return;
    }
    // The bars show the target at once, without waiting for the animation to arrive.
    currentPage_ = page;
    refresh();
    const QList<QRectF> &rects = view->pageRects();
    const QSize viewSize = view->viewSize();
    const double z = view->zoom();
    if (page >= 1 && page <= rects.size() && viewSize.width() > 0 && viewSize.height() > 0 && z > 0) {
        const QRectF r = rects.at(page - 1);
        // A page wider than the view keeps the horizontal position the reader had; a narrower one
        // is centred.
        const double x = r.width() * z > viewSize.width() ? view->centerPosition().x() : r.center().x();
        const double k = fullscreen_ ? 64 : 12;
        // Puts the page's top k pixels below the view's top; in full screen k is larger, because
        // the floating bar lies there. With a top of 1000, a view 800 high, zoom 2 and k 12, the
        // centre is 1000 + (400 - 12) / 2 = 1194. The view then starts at 994, which is 6 units or
        // 12 pixels above the page.
        const double y = r.top() + (viewSize.height() / 2.0 - k) / z;
        view->animateTo(QPointF(x, y), z);
    } else {
        view->goToPage(page);
    }
}

void AnnotatedDocumentViewer::setZoomPercent(int percent)
{
    PdfPageView *view = controller_;
    if (!view || !view->isReady()) {
        return;
    }
    // 250 becomes 2.5, then held between the view's own minimum and kMaxZoom. The centre of the
    // view stays where it is.
    const double zoom = std::clamp(percent / 100.0, view->minimumZoom(), kMaxZoom);
    view->setZoomAround(zoom, view->centerPosition());
}

void AnnotatedDocumentViewer::zoomIn()
{
    if (controller_ && controller_->isReady()) {
        controller_->zoomIn();
    }
}

void AnnotatedDocumentViewer::zoomOut()
{
    if (controller_ && controller_->isReady()) {
        controller_->zoomOut();
    }
}

// --- Full screen

void AnnotatedDocumentViewer::setFullscreen(bool on)
{
    if (on == fullscreen_) {
        return;
    }
    fullscreen_ = on;
    if (on) {
        // Full screen closes the sidebar for good: leaving it does not open the sidebar again.
        pagesOpen_ = false;
    }
    refresh();
    if (options_.onFullscreenChanged) {
        options_.onFullscreenChanged(on);
    }
    emit fullscreenChanged(on);
    syncHardwareKeyHandler();
    // The fit waits for the next turn of the event loop, when the changed layout can have given
    // the view its new size. If the mode was switched back meanwhile, this fit is dropped and the
    // later call does its own.
    QPointer<AnnotatedDocumentViewer> guard(this);
    QTimer::singleShot(0, this, [guard, on] {
        if (!guard || guard->fullscreen_ != on) {
            return;
        }
        if (on) {
            guard->fitPageHorizontal(64, 16);
        } else {
            guard->fitPageHorizontal(std::nullopt, 180);
        }
    });
}

// Fits the current page to the view's width less a margin on both sides, with its top `topOffset`
// pixels down, or `margin` when none is given.
void AnnotatedDocumentViewer::fitPageHorizontal(std::optional<double> topOffset, double margin)
{
    PdfPageView *view = controller_;
    if (!view || !view->isReady()) {
        return;
    }
    const int index = view->currentPage().value_or(currentPage_);
    const QList<QRectF> &rects = view->pageRects();
    if (index < 1 || index > rects.size()) {
        return;
    }
    const QRectF r = rects.at(index - 1);
    const QSize viewSize = view->viewSize();
    // A view that the margins alone would fill is left as it is: with a margin of 180 it must be
    // wider than 360.
    if (viewSize.width() <= 2 * margin || r.width() <= 0) {
        return;
    }
    // A view 1232 wide, a page 600 wide and a margin of 16 give (1232 - 32) / 600 = 2 before the
    // limits. With a height of 800 and an offset of 64 the centre then lies (400 - 64) / 2 = 168
    // below the page's top.
    const double scale = std::clamp((viewSize.width() - 2 * margin) / r.width(), view->minimumZoom(), kMaxZoom);
    const double t = topOffset.value_or(margin);
    view->animateTo(QPointF(r.center().x(), r.top() + (viewSize.height() / 2.0 - t) / scale), scale);
}

// The filter covers the whole application, so it is installed only while Escape has something to
// do. The flag keeps it from being installed twice, and the destructor switches it off.
void AnnotatedDocumentViewer::setHardwareKeyHandler(bool on)
{
    if (on == escapeRegistered_) {
        return;
    }
    escapeRegistered_ = on;
    if (on) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

bool AnnotatedDocumentViewer::escapeLeavesTool() const
{
    const AnnotationTool tool = sessionValue_ ? sessionValue_->tool : AnnotationTool::none;
    return tool == AnnotationTool::draw || tool == AnnotationTool::highlight;
}

void AnnotatedDocumentViewer::syncHardwareKeyHandler()
{
    // Escape leaves Draw or Highlight first, then fullscreen.
    setHardwareKeyHandler(fullscreen_ || escapeLeavesTool());
}

bool AnnotatedDocumentViewer::onHardwareKey(QKeyEvent *event)
{
    // Repeats of a held key are ignored, otherwise one long press would leave the tool and then
    // full screen as well.
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat() || event->key() != Qt::Key_Escape) {
        return false;
    }
    // Only while the viewer is what the user looks at: a dialog over it keeps Escape.
    QWidget *top = window();
    if (top) {
        for (AppModalRoute *route : top->findChildren<AppModalRoute *>()) {
            if (route->isVisible()) {
                return false;
            }
        }
    }
    // The loop above finds the app's own dialogs inside this window; this covers modal windows and
    // popups known to Qt, such as an open menu.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        return false;
    }
    if (escapeLeavesTool()) {
        if (!isVisible()) {
            return false;
        }
        // Selecting the active tool again switches it off. sessionValue_ is set here, since
        // escapeLeavesTool() is false without it. Full screen stays on: in Draw, the first Escape
        // leaves the tool and the second leaves full screen.
        selectTool(sessionValue_->tool);
        return true;
    }
    if (!fullscreen_) {
        return false;
    }
    setFullscreen(false);
    return true;
}

// --- Painting

void AnnotatedDocumentViewer::paintPage(QPainter &painter, const QRectF &pageRect, const PdfPageInfo &page)
{
    // Called for each page that the view paints. The saved marks come first, then the stroke being
    // drawn, and the watermark last, so it lies over both.
    AnnotatedPaintState *paint = paint_.get();
    // The live text selection is drawn by the page view in the selection colour set above.
    const auto records = paint->byPage.constFind(page.number);
    if (records != paint->byPage.constEnd() && !records->isEmpty()) {
        QPointer<AnnotatedDocumentViewer> guard(this);
        // Only pages with records ask for a layer, so pages without marks do not push others out
        // of the cache. When the layer reports that it is ready, the view is painted again to show
        // it.
        AnnotationLayerCache &layer = paint->layerOf(page.number, [guard] {
            if (guard) {
                guard->repaint_();
            }
        });
        layer.paint(painter, pageRect, annotationPageInfo(page), *records);
    }
    const auto &live = inkLayer_->liveStroke();
    paintLiveAnnotationStroke(painter, pageRect, page, live ? &*live : nullptr);
    if (watermark_) {
        watermark_->paintPageBox(painter, pageRect, page.size);
    }
}

bool AnnotatedDocumentViewer::annotationLayerPending(int page) const
{
    // A page without a layer, never painted with marks or already dropped from the cache, is not
    // pending.
    const auto layer = paint_->layers.find(page);
    return layer != paint_->layers.end() && layer->second.cache && layer->second.cache->layerPending();
}

void AnnotatedDocumentViewer::repaint_()
{
    // Before a page view exists there is nothing to repaint; its first paint reads the current
    // marks anyway.
    if (controller_) {
        controller_->invalidate();
    }
}

} // namespace vardek::pdf
