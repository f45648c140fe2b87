/*
 * Builds the pages that preview a lesson's content and pushes each one over the window of its
 * caller. The screens share the same frame, an app bar above a single stretching body, and the
 * rules in lesson_editor_rules.h decide which source that body shows. The video and text screens
 * are complete once constructed. The PDF screen starts with a progress ring and swaps its body
 * when the lesson has been read, counting its loads so that an outdated answer is dropped. E-mail
 * stamps follow the session through bindings to the auth provider.
 */
#include "features/administration/courses/presentation/lesson_previews.h"

#include "core/async/clock.h"
#include "core/documents/document_viewer.h"
#include "core/documents/document_viewer_library.h"
#include "core/errors/error_presenter.h"
#include "core/state/container.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/documents/content_copy_lock.h"
#include "core/widgets/documents/content_email_watermark.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/html/app_html_text.h"
#include "core/widgets/pages/page_app_bar.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/auth/application/session_email.h"
#include "features/course_content/application/course_content_providers.h"
#include "features/course_content/presentation/widgets/video/embedded_player_view.h"
#include "features/quizzes/presentation/quiz_page_route.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vardek::admin_courses {

namespace {

using course_content::LegacySite;

// Shown by the video preview and the PDF preview alike when the source names no file.
const QString kMissingFile =
    QStringLiteral("This PDF link is missing the file. It cannot be opened in the document reader.");
// Handed to the viewers as milliseconds, so 180 s becomes 180000 ms.
constexpr std::chrono::seconds kLegacyPdfTimeout{180};

// The page's app bar: a back button that closes the page, and the title.
AppPageAppBar *previewAppBar(QWidget *page, const QString &title)
{
    auto *bar = new AppPageAppBar(page);
    auto *back = new QToolButton;
    back->setIcon(kitGlyph(KitGlyph::arrowBack));
    back->setIconSize(QSize(24, 24));
    AppTheme::setButtonLook(back, ThemedButtonLook::icon);
    back->setToolTip(QStringLiteral("Back"));
    back->setAccessibleName(QStringLiteral("Back"));
    back->setAutoRaise(true);
    // The route is looked up at the click, because the bar is built in the page's constructor,
    // before the page is pushed. A page that stands in no route ignores the button.
    QObject::connect(back, &QToolButton::clicked, page, [page] {
        if (auto *route = quizzes::QuizPageRoute::of(page)) {
            route->pop();
        }
    });
    bar->setLeading(back);
    bar->setTitleText(title);
    return bar;
}

// Installs the column as the page's own layout. AdminPdfPreviewScreen::setBody() relies on this
// when it casts layout() back to a QVBoxLayout.
QVBoxLayout *pageColumn(QWidget *page)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// The view has no parent yet; the layout it is added to gives it one. Its retry stays off, since
// reading the same content again would name no file either.
QWidget *missingFileView()
{
    auto *view = new ErrorView(kMissingFile);
    view->setObjectName(QStringLiteral("missing-file"));
    return view;
}

// The older site the app is pointed at (the demo's and the tests' fake on loopback, else the
// build's hosts).
LegacySite legacySite(state::Container &container)
{
    return container.read(course_content::legacySiteProvider);
}

// The site is kept by value, because the viewer asks for the headers after the caller's own copy
// is gone. The body awaits nothing, so the captured site is read before the call returns; with a
// wait in it, the closure would have to outlive that wait.
PdfAuthorizedRangeSession::HeadersProvider legacyHeaders(LegacySite site)
{
    return [site = std::move(site)]() -> QCoro::Task<PdfHeaders> {
        PdfHeaders headers;
        for (const auto &[name, value] : course_content::moodlePdfRequestHeaders(site)) {
            headers.insert(name.toUtf8(), value.toUtf8());
        }
        co_return headers;
    };
}

// A body with an overlay kept over all of it.
class OverlaidArea : public QWidget {
public:
    // The overlay must be a child of this area, since its geometry is set in the area's
    // coordinates. It is kept out of the layout, which would otherwise give it space of its own
    // beside the content instead of on top of it.
    void setOverlay(QWidget *overlay)
    {
        overlay_ = overlay;
        overlay_->setGeometry(rect());
        overlay_->raise();
    }

protected:
    // No layout manages the overlay, so each resize has to fit it again. The QPointer turns this
    // into a no-op once the overlay is deleted.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (overlay_) {
            overlay_->setGeometry(rect());
            overlay_->raise();
        }
    }

private:
    QPointer<QWidget> overlay_;
};

// Uses the same route type that the back button looks up with QuizPageRoute::of(); a page pushed
// by another kind of route would not close from its app bar.
QCoro::Task<> pushPage(QWidget *context, QWidget *page)
{
    const quizzes::QuizPageRoute::Options options{};
    co_await quizzes::QuizPageRoute::push(context, page, options);
}

} // namespace

// The viewer is settled before the session is bound, because the binding's callback runs sync(),
// which hands its painters to viewer_ and has nobody to give them to while that is null.
PageWatermarkedPdf::PageWatermarkedPdf(state::Container &container, QString fileUrl, QWidget *parent)
    : QWidget(parent), fileUrl_(std::move(fileUrl))
{
    setObjectName(QStringLiteral("page-watermarked-pdf"));
    auto *column = pageColumn(this);
    const DocumentViewerLibrary library = container.read(documentViewerLibraryProvider);
    if (library.available()) {
        viewer_ = library.factory->createSecureViewer(
            SecureDocumentOptions{.documentUrl = fileUrl_,
                                  .authHeaders = legacyHeaders(legacySite(container)),
                                  .loadTimeout = std::chrono::milliseconds(kLegacyPdfTimeout),
                                  .showPageIndicator = true,
                                  .selectable = true},
            this);
    }
    // Two cases end here without a viewer: no library is available, and its reason is shown, or
    // the factory gave back null, and a general message is shown.
    if (viewer_) {
        column->addWidget(viewer_);
    } else {
        column->addWidget(new ErrorView(library.available() ? QStringLiteral("Could not load the document.") : library.reason));
    }
    state::bind(this, container, auth::authControllerProvider,
                [this](const state::AsyncValue<auth::AuthState> &session) { sync(auth::sessionStampEmail(session)); });
}

PageWatermarkedPdf::~PageWatermarkedPdf() = default;

QString PageWatermarkedPdf::watermarkEmail() const
{
    return watermark_ ? watermarkEmail_ : QString();
}

// Brings the stamp in line with the e-mail and the current colour scheme. Session changes that
// alter neither return early, so the pages keep their painters. The colour is compared too, since
// the same e-mail needs a new stamp under another scheme.
void PageWatermarkedPdf::sync(const QString &email)
{
    const StampStyle style = stampStyle(isDarkScheme(*this));
    if (email == watermarkEmail_ && style.color == stampColor_ && (watermark_ || email.isEmpty())) {
        return;
    }
    watermarkEmail_ = email;
    stampColor_ = style.color;
    // An empty e-mail means no stamp: watermark_ becomes null, the painter list below stays empty,
    // and passing that empty list on takes the former stamp off the pages.
    watermark_ = email.isEmpty() ? nullptr : std::make_shared<PageEmailWatermark>(email, style);
    if (!viewer_) {
        return;
    }
    QList<DocumentPagePainter> painters;
    if (watermark_) {
        // The painter shares ownership of the stamp, so one still held by the viewer stays valid
        // after watermark_ has been replaced.
        painters.append([stamp = watermark_](QPainter &painter, const QRectF &rect, QSizeF size) {
            stamp->paintPageBox(painter, rect, size);
        });
    }
    viewer_->setPagePainters(painters);
}

// The address picks the page. If the rules see a PDF source in it, the body is the watermarked PDF
// or the missing-file view, and the constructor ends there; otherwise it is the embedded player.
// The default title follows the same choice, and a title that is given but empty is kept as it is.
AdminVideoPreviewScreen::AdminVideoPreviewScreen(state::Container &container, QString playerUrl,
                                                 std::optional<QString> title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("admin-video-preview"));
    auto *column = pageColumn(this);
    const LegacySite site = legacySite(container);
    const std::optional<PdfPreviewSource> pdf = videoPreviewPdfSource(playerUrl, site);
    if (pdf) {
        title_ = title.value_or(QStringLiteral("PDF preview"));
        column->addWidget(previewAppBar(this, title_));
        body_ = pdf->kind == PdfPreviewSource::Kind::legacyFile
                    ? static_cast<QWidget *>(new PageWatermarkedPdf(container, pdf->fileUrl))
                    : missingFileView();
        column->addWidget(body_, 1);
        return;
    }
    title_ = title.value_or(QStringLiteral("Video preview"));
    column->addWidget(previewAppBar(this, title_));
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(16, 16, 16, 16);
    list->setSpacing(12);
    // Created without a parent; adding it to the list, which is already the layout of `content`,
    // makes `content` its owner. Playback waits for the user because autoplay is off.
    auto *player = new course_content::EmbeddedPlayerView(
        container, playerUrl.trimmed(),
        course_content::EmbeddedPlayerOptions{.fill = false, .autoplay = false, .cornerRadius = 0}, nullptr,
        Clock::system(), site);
    list->addWidget(player);
    auto *note = styledLabel(QStringLiteral("This is the same embedded player students will see."),
                             AppTheme::textStyle(AppTextRole::bodySmall));
    note->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::colorScheme().onSurfaceVariant.name()));
    list->addWidget(note);
    // Takes up the spare height, so the player and the note stay at the top of a tall window.
    list->addStretch(1);
    scroll->setWidget(content);
    body_ = scroll;
    column->addWidget(body_, 1);
}

// Lays the text out inside the copy lock and floats the e-mail watermark over the whole area,
// margins included. The watermark is created last and raised, so the text cannot cover it.
AdminHtmlPreviewScreen::AdminHtmlPreviewScreen(state::Container &container, QString bodyHtml,
                                               std::optional<QString> title, QWidget *parent)
    : QWidget(parent), title_(title.value_or(QStringLiteral("Text preview")))
{
    setObjectName(QStringLiteral("admin-html-preview"));
    auto *column = pageColumn(this);
    column->addWidget(previewAppBar(this, title_));
    auto *area = new OverlaidArea;
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(16, 16, 16, 16);
    auto *text = new AppHtmlText;
    text->setObjectName(QStringLiteral("preview-html"));
    text->setContent(bodyHtml, AppHtmlText::Options{});
    areaLayout->addWidget(new ContentCopyLock(text));
    column->addWidget(area, 1);
    auto *watermark = new ContentEmailWatermark(area);
    watermark_ = watermark;
    area->setOverlay(watermark);
    // The callback holds the watermark as a plain pointer, so the binding is made on that widget
    // and not on the screen.
    state::bind(watermark, container, auth::authControllerProvider,
                [watermark](const state::AsyncValue<auth::AuthState> &session) {
                    watermark->setEmail(auth::sessionStampEmail(session));
                });
}

// The app bar goes in before load(), which runs at once up to its first wait and already appends a
// body to the column. The returned task is not kept; the load carries on by itself and checks
// whether the screen still exists.
AdminPdfPreviewScreen::AdminPdfPreviewScreen(state::Container &container, QString courseId, QString lessonId,
                                             QString title, QWidget *parent)
    : QWidget(parent), container_(container), courseId_(std::move(courseId)), lessonId_(std::move(lessonId)),
      title_(std::move(title))
{
    setObjectName(QStringLiteral("admin-pdf-preview"));
    auto *column = pageColumn(this);
    appBar_ = previewAppBar(this, title_);
    column->addWidget(appBar_);
    load();
}

// Replaces whatever is below the app bar. The old body is hidden at once but deleted later,
// because a retry arrives here from a signal of the very ErrorView being replaced, and deleting it
// directly would destroy the sender during its own signal.
void AdminPdfPreviewScreen::setBody(QWidget *body)
{
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    body_ = body;
    layout()->addWidget(body_);
    // QLayout::addWidget() takes no stretch, so it is set afterwards; with 1 the body gets all the
    // height the app bar leaves.
    static_cast<QVBoxLayout *>(layout())->setStretchFactor(body_, 1);
}

// Reads the lesson, works out its source and puts the fitting view in the body. Each run takes the
// next generation number and gives up after the wait if the screen is gone or a later run has
// begun: a run numbered 1 stops once generation_ is 2.
QCoro::Task<> AdminPdfPreviewScreen::load()
{
    const quint64 generation = ++generation_;
    const QPointer<AdminPdfPreviewScreen> self(this);
    auto *waiting = new QWidget;
    auto *centre = new QVBoxLayout(waiting);
    centre->addWidget(new AppLoadingIndicator(AppProgressRing::Size::centred, 0), 0, Qt::AlignCenter);
    setBody(waiting);
    // The repository and the lesson id are held in the coroutine itself, so the request does not
    // depend on a screen that may be closed while it waits.
    const auto repository = container_.read(adminCourseStructureRepositoryProvider);
    const QString lessonId = lessonId_;
    try {
        const AdminLesson lesson = co_await repository->getLesson(lessonId);
        // Must come before any member is touched, as `this` may have been deleted during the wait.
        if (!self || generation != generation_) {
            co_return;
        }
        const LegacySite site = legacySite(container_);
        const PdfPreviewSource source = pdfPreviewSource(lesson.content, site);
        // Recorded before the viewer library is checked, so source() answers even if no reader can
        // be shown.
        source_ = source;
        if (source.kind == PdfPreviewSource::Kind::missingFile) {
            setBody(missingFileView());
            co_return;
        }
        DocumentViewerOptions options;
        options.courseId = courseId_;
        options.lessonId = lessonId_;
        options.adminPreview = true;
        // The viewer keeps this callback, hence the guarded pointer in place of a bare `this`.
        options.onFullscreenChanged = [self](bool fullscreen) {
            if (self) {
                self->onFullscreenChanged(fullscreen);
            }
        };
        // The legacy file brings its own address, headers and longer time-out. The remaining kind
        // is the stored document, whose address comes from the repository and whose time-out stays
        // at the option's default.
        if (source.kind == PdfPreviewSource::Kind::legacyFile) {
            options.documentUrl = source.fileUrl;
            options.authHeaders = legacyHeaders(site);
            options.loadTimeout = std::chrono::milliseconds(kLegacyPdfTimeout);
        } else {
            options.documentUrl = repository->documentUrl(lessonId).toString();
            // A read refused with 401 asks once more, after the session's one refresh.
            options.authHeaders = previewDocumentHeadersProvider(repository);
        }
        const DocumentViewerLibrary library = container_.read(documentViewerLibraryProvider);
        if (!library.available()) {
            setBody(new ErrorView(library.reason));
            co_return;
        }
        QWidget *viewer = library.factory->createViewer(container_, std::move(options), nullptr);
        setBody(viewer ? viewer : new ErrorView(QStringLiteral("Could not load the document.")));
    } catch (...) {
        // The same check as after the wait, so a failure of an outdated run does not replace the
        // newer run's body. Errors thrown while the viewer is being built land here as well.
        if (!self || generation != generation_) {
            co_return;
        }
        auto *error = new ErrorView(ErrorPresenter::messageFor(std::current_exception()));
        error->setRetryEnabled(true);
        // A retry is a complete new load with a new generation, starting again from the progress
        // ring.
        connect(error, &ErrorView::retryRequested, this, [this] { load(); });
        setBody(error);
    }
}

void AdminPdfPreviewScreen::onFullscreenChanged(bool fullscreen)
{
    if (fullscreen_ == fullscreen) {
        return;
    }
    // Applied once the current frame is done; dropped when the page is gone or already there.
    const QPointer<AdminPdfPreviewScreen> self(this);
    QTimer::singleShot(0, this, [self, fullscreen] {
        if (!self || self->fullscreen_ == fullscreen) {
            return;
        }
        // The bar is hidden, not removed, so its height goes to the reader and it returns to its
        // old place afterwards.
        self->fullscreen_ = fullscreen;
        self->appBar_->setVisible(!fullscreen);
    });
}

QCoro::Task<> openVideoPreview(QWidget *context, state::Container &container, QString playerUrl,
                               std::optional<QString> title)
{
    co_await pushPage(context, new AdminVideoPreviewScreen(container, std::move(playerUrl), std::move(title)));
}

QCoro::Task<> openHtmlPreview(QWidget *context, state::Container &container, QString bodyHtml,
                              std::optional<QString> title)
{
    co_await pushPage(context, new AdminHtmlPreviewScreen(container, std::move(bodyHtml), std::move(title)));
}

// The page keeps `container` by reference and reads from it again after the lesson arrives and on
// each retry, so the container must outlive the page.
QCoro::Task<> openPdfPreview(QWidget *context, state::Container &container, QString courseId, QString lessonId,
                             QString title)
{
    co_await pushPage(context, new AdminPdfPreviewScreen(container, std::move(courseId), std::move(lessonId),
                                                         std::move(title)));
}

} // namespace vardek::admin_courses
