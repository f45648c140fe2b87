/*
 * Keeps one HTML text in step between the owner's controller, a plain text field and an editable
 * web page. Handlers change the state (tab_, notice_, visualFailed_, the controller's text) and
 * then call rebuild(), which turns it into what is shown and starts the web view when first
 * needed. Edits in the page pass through applyVisualHtml() into the controller; changes from
 * outside come back through onControllerChanged(), which uses loadedVisualHtml_ and
 * applyingVisual_ to avoid reloading the page for its own edits. The page answers asynchronously,
 * so callbacks given to it hold a guarded pointer and check it before touching the editor.
 */
#include "core/widgets/html/app_html_editor.h"

#include "core/state/bind.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/webview/visual_editor_page.h"
#include "core/webview/web_engine_library.h"
#include "core/webview/web_view_load_errors.h"
#include "core/webview/web_view_providers.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/navigation/app_tabs.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/fields/text_controller.h"
#include "core/system/platform_services.h"
#include "core/system/channel_names.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace vardek {

namespace {

constexpr int kReclaimRetryMs = 50;
// Scroll distance of one wheel notch, as the app's scroll areas move by it.
constexpr double kPixelsPerWheelLine = 20;

// The visual tab's frame: a 1 px border of the input colour around the toolbar and the page,
// which stay inside it so the page never covers it.
class VisualFrame : public QWidget {
public:
    VisualFrame(QColor border, QColor fill, double radius, QWidget *parent)
        : QWidget(parent), border_(border), fill_(fill), radius_(radius)
    {
    }

    double radius() const { return radius_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 1 px pen is centred on the path, so the half-pixel inset puts the whole stroke on the
        // widget's outermost pixels. In a frame 100 px wide the path runs from 0.5 to 99.5 and the
        // left stroke covers 0 to 1.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(border_, 1));
        painter.setBrush(fill_);
        painter.drawRoundedRect(box, radius_, radius_);
    }

private:
    QColor border_;
    QColor fill_;
    double radius_;
};

// The page's box: square top corners, the bottom ones rounded to (frame radius - 1) within 0…8.
class ClippedBox : public QWidget {
public:
    // One less than the frame's radius, because the box lies inside the 1 px border: a frame
    // radius of 8 gives 7 here, 6 gives 5.
    ClippedBox(double radius, QWidget *parent) : QWidget(parent), radius_(std::clamp(radius - 1, 0.0, 8.0)) {}

protected:
    // A mask is a fixed shape in widget coordinates, so it has to be built anew for each size. It
    // clips the children as well, which keeps the square page view out of the frame's rounded
    // corners.
    void resizeEvent(QResizeEvent *) override
    {
        if (radius_ <= 0) {
            clearMask();
            return;
        }
        QPainterPath path;
        // As a QRectF, right() and bottom() are the true edges. Those of the integer QRect lie one
        // pixel short and would cut off the last column and row.
        const QRectF r = rect();
        path.moveTo(r.topLeft());
        path.lineTo(r.topRight());
        path.lineTo(r.right(), r.bottom() - radius_);
        // The corner itself is the control point of the curve. With a radius of 7 in a box of 300
        // by 200 it runs from (300, 193) to (293, 200).
        path.quadTo(r.bottomRight(), QPointF(r.right() - radius_, r.bottom()));
        path.lineTo(r.left() + radius_, r.bottom());
        path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - radius_));
        path.closeSubpath();
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

private:
    double radius_;
};

// Reads a number from a value the page reported, given as a number or as text: " 12.5 " gives
// 12.5, while empty or other text gives nothing.
std::optional<double> asDouble(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok ? std::optional<double>(number) : std::nullopt;
    }
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int ||
        value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::UInt ||
        value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::Float) {
        return value.toDouble();
    }
    return std::nullopt;
}

} // namespace

void reclaimVisualEditorKeyboard()
{
    if (!hasPlatformServices()) {
        return;
    }
    // The answer (not implemented, no handler, an error) changes nothing; the task runs on.
    platformServices().channels().invokeMethod(QString::fromLatin1(kVisualEditorKeyboardChannel),
                                               QString::fromLatin1(kReclaimMethod));
}

// The container is kept by reference and must outlive the editor. The controller may be null and
// is held by a QPointer, so it may also be destroyed first; the editor then treats the text as
// empty.
AppHtmlEditor::AppHtmlEditor(state::Container &container, TextController *controller, AppHtmlEditorOptions options,
                             QWidget *parent)
    : QWidget(parent), container_(container), controller_(controller), options_(std::move(options))
{
    const auto scheme = AppTheme::colorScheme();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    titleLabel_ = styledLabel(options_.label, AppTheme::textStyle(AppTextRole::labelLarge).withWeight(600), this);
    layout->addWidget(titleLabel_);
    layout->addSpacing(8);
    tabs_ = new AppTabs(this);
    tabs_->setTabs({{QStringLiteral("Visual")}, {QStringLiteral("HTML")}});
    tabs_->setInsets(QMargins());
    connect(tabs_, &AppTabs::tabSelected, this, &AppHtmlEditor::onTab);
    layout->addWidget(tabs_);

    noticeLabel_ = styledLabel({}, AppTheme::textStyle(AppTextRole::bodySmall).withColor(scheme.error), this);
    noticeLabel_->setWordWrap(true);
    noticeLabel_->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(noticeLabel_);
    layout->addSpacing(8);

    stack_ = new QStackedLayout;
    layout->addLayout(stack_);

    // Needs stack_, to which it adds the visual pane, and options_ for the sizes and the border.
    visualSurface();

    htmlPane_ = new QWidget(this);
    auto *htmlLayout = new QVBoxLayout(htmlPane_);
    htmlLayout->setContentsMargins(0, 0, 0, 0);
    htmlLayout->setSpacing(4);
    field_ = new QPlainTextEdit(htmlPane_);
    field_->setObjectName(options_.fieldKey);
    field_->setPlaceholderText(options_.label);
    field_->setAccessibleName(options_.label);
    field_->setFixedHeight(options_.height);
    htmlLayout->addWidget(field_);
    auto *fieldFooter = new QHBoxLayout;
    fieldError_ = styledLabel({}, AppTheme::textStyle(AppTextRole::bodySmall).withColor(scheme.error), htmlPane_);
    fieldError_->setWordWrap(true);
    fieldFooter->addWidget(fieldError_, 1);
    fieldCounter_ = styledLabel({}, AppTheme::textStyle(AppTextRole::bodySmall).withColor(scheme.onSurfaceVariant),
                                htmlPane_);
    fieldFooter->addWidget(fieldCounter_, 0, Qt::AlignRight | Qt::AlignTop);
    htmlLayout->addLayout(fieldFooter);
    connect(field_, &QPlainTextEdit::textChanged, this, &AppHtmlEditor::onFieldEdited);
    stack_->addWidget(htmlPane_);

    const QString text = controller_ ? controller_->text() : QString();
    // Records the text the page counts as holding, so that a change signal with this same text
    // does not cause a load.
    loadedVisualHtml_ = text;
    if (controller_) {
        connect(controller_, &TextController::textChanged, this, &AppHtmlEditor::onControllerChanged);
    }
    if (!text.trimmed().isEmpty()) {
        visualReady_ = true;
    } else {
        // An empty editor waits two frames before it creates its web view, so a form that fills
        // the controller right after building does not load the page twice.
        QTimer::singleShot(0, this, [this] {
            QTimer::singleShot(0, this, [this] {
                // A text set in the meantime may already have made the editor ready through
                // loadVisualHtml(); there is then nothing left to start.
                if (!visualReady_) {
                    visualReady_ = true;
                    rebuild();
                }
            });
        });
    }
    // With the HTML tab selected here, the rebuild below creates no web view; that waits until the
    // visual tab is shown.
    if (!canEditVisually(text)) {
        tab_ = htmlTab;
        notice_ = QString::fromLatin1(kVisualMarkupNotice);
    }
    field_->setPlainText(text);
    rebuild();
}

AppHtmlEditor::~AppHtmlEditor() = default;

// Builds the visual pane without its web view: webStack_ starts with an empty placeholder and a
// progress ring, and ensureWebView() adds the view as a further page once the engine is known to
// work. Called once, from the constructor.
void AppHtmlEditor::visualSurface()
{
    const auto scheme = AppTheme::colorScheme();
    // The app's text fields draw a 1 px border of the border colour with a radius of 8.
    const QColor borderColor = options_.matchInputBorder ? AppColors::border : scheme.outlineVariant;
    const double radius = options_.matchInputBorder ? 8 : 6;

    visualPane_ = new QWidget(this);
    auto *paneLayout = new QVBoxLayout(visualPane_);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(4);

    auto *frame = new VisualFrame(borderColor, scheme.surface, radius, visualPane_);
    visualFrame_ = frame;
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->setSpacing(0);

    auto *toolbar = new QWidget(frame);
    toolbar_ = toolbar;
    toolbar->setObjectName(QStringLiteral("html-editor-toolbar"));
    auto *toolbarLayout = new QHBoxLayout(toolbar);
    toolbarLayout->setContentsMargins(4, 2, 4, 2);
    toolbarLayout->setSpacing(4);
    const struct {
        Tool tool;
        KitGlyph glyph;
        const char *name;
    } tools[] = {
        {Tool::bold, KitGlyph::formatBold, "Bold"},
        {Tool::italic, KitGlyph::formatItalic, "Italic"},
        {Tool::bulletedList, KitGlyph::bulletedList, "Bulleted list"},
        {Tool::numberedList, KitGlyph::numberedList, "Numbered list"},
        {Tool::link, KitGlyph::link, "Link"},
    };
    for (const auto &entry : tools) {
        auto *button = new QToolButton(toolbar);
        button->setIcon(QIcon(tintedPixmap(kitGlyph(entry.glyph), 18, scheme.onSurfaceVariant, devicePixelRatioF())));
        button->setIconSize(QSize(18, 18));
        button->setAutoRaise(true);
        button->setAccessibleName(QString::fromLatin1(entry.name));
        // "Bulleted list" becomes the object name "tool-bulleted-list".
        button->setObjectName(QStringLiteral("tool-") + QString::fromLatin1(entry.name).toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
        // A click on a button must leave the focus where it is, since the command is meant for the
        // page.
        button->setFocusPolicy(Qt::NoFocus);
        // The entry refers to an array that is gone when this method returns, so the click handler
        // keeps its own copy of the tool.
        const Tool tool = entry.tool;
        connect(button, &QToolButton::clicked, this, [this, tool] { runTool(tool); });
        toolbarLayout->addWidget(button);
    }
    toolbarLayout->addStretch(1);
    frameLayout->addWidget(toolbar);

    auto *box = new ClippedBox(radius, frame);
    box->setFixedHeight(options_.height);
    webStack_ = new QStackedLayout(box);
    webStack_->setContentsMargins(0, 0, 0, 0);
    // Its parent, the clipped box, is also the parent ensureWebView() gives to the page view.
    webPlaceholder_ = new QWidget(box);
    webStack_->addWidget(webPlaceholder_);
    webProgress_ = new QWidget(box);
    auto *progressLayout = new QVBoxLayout(webProgress_);
    progressLayout->addWidget(new AppLoadingIndicator(AppProgressRing::Size::centred, 0, webProgress_), 0,
                              Qt::AlignCenter);
    webStack_->addWidget(webProgress_);
    frameLayout->addWidget(box);
    paneLayout->addWidget(frame);

    visualCounter_ = styledLabel({}, AppTheme::textStyle(AppTextRole::bodySmall), visualPane_);
    visualCounter_->setVisible(options_.maxLength.has_value());
    paneLayout->addWidget(visualCounter_, 0, Qt::AlignRight);
    stack_->addWidget(visualPane_);
}

bool AppHtmlEditor::canEditVisually(const QString &html) const
{
    return htmlSupportsVisualEditing(html, options_.allowTables);
}

// The notice for a refused edit, or an empty text without a limit. applyVisualHtml() compares
// notice_ with it to recognise its own notice, so both places must build it in the same way.
QString AppHtmlEditor::lengthNotice() const
{
    return options_.maxLength ? visualLengthNotice(options_.label, *options_.maxLength) : QString();
}

void AppHtmlEditor::setController(TextController *controller)
{
    if (controller == controller_) {
        return;
    }
    if (controller_) {
        // Drops the connections from the old controller to this editor, so its later changes no
        // longer reach onControllerChanged().
        disconnect(controller_, nullptr, this, nullptr);
    }
    controller_ = controller;
    const QString text = controller_ ? controller_->text() : QString();
    if (controller_) {
        connect(controller_, &TextController::textChanged, this, &AppHtmlEditor::onControllerChanged);
    }
    loadedVisualHtml_ = text;
    // With the HTML tab shown the page is left as it is: onTab() loads the controller's text when
    // the visual tab is chosen, and the rebuild below refreshes the field.
    if (tab_ == visualTab) {
        loadVisualHtml(text);
    }
    rebuild();
}

// Brings the widgets in line with the state and can be called at any time, as often as needed.
// Change tab_, notice_ or visualFailed_ before calling it, since nothing here decides on them.
void AppHtmlEditor::rebuild()
{
    tabs_->setSelectedIndex(tab_);
    setStyledText(noticeLabel_, notice_,
                  AppTheme::textStyle(AppTextRole::bodySmall).withColor(AppTheme::colorScheme().error));
    noticeLabel_->setVisible(!notice_.isEmpty());
    const bool visual = tab_ == visualTab && !visualFailed_;
    stack_->setCurrentWidget(visual ? visualPane_ : htmlPane_);
    const QString text = controller_ ? controller_->text() : QString();
    // Replacing the text resets the caret and the undo history, so it is done only when the text
    // differs. The blocker keeps onFieldEdited() from taking it for typing and writing it back.
    if (!visual && field_->toPlainText() != text) {
        const QSignalBlocker blocker(field_);
        field_->setPlainText(text);
    }
    // Reached on each rebuild of a ready visual tab; ensureWebView() does its work on the first
    // call only.
    if (visual && visualReady_) {
        ensureWebView();
    }
    updateCounters();
    emit presentationChanged();
}

void AppHtmlEditor::updateCounters()
{
    const auto scheme = AppTheme::colorScheme();
    // The length is that of the markup in UTF-16 units, not of the visible text: "<b>Hi</b>"
    // counts as 9.
    const qsizetype length = controller_ ? controller_->text().size() : 0;
    if (options_.maxLength) {
        const bool over = length > *options_.maxLength;
        setStyledText(visualCounter_, QStringLiteral("%1/%2").arg(length).arg(*options_.maxLength),
                      AppTheme::textStyle(AppTextRole::bodySmall).withColor(over ? scheme.error : scheme.onSurfaceVariant));
        setStyledText(fieldCounter_, QStringLiteral("%1/%2").arg(length).arg(*options_.maxLength),
                      AppTheme::textStyle(AppTextRole::bodySmall).withColor(over ? scheme.error : scheme.onSurfaceVariant));
    }
    fieldCounter_->setVisible(options_.maxLength.has_value());
    const auto error = options_.validator ? options_.validator(field_->toPlainText()) : std::nullopt;
    fieldError_->setText(error.value_or(QString()));
    fieldError_->setVisible(error.has_value());
    AppTheme::setFieldError(field_, error.has_value());
}

std::optional<QString> AppHtmlEditor::validate() const
{
    // The same test as in rebuild(): after a failure the HTML field is what the user sees even
    // with the visual tab selected, so it is validated then too.
    if (tab_ == visualTab && !visualFailed_) {
        return std::nullopt;
    }
    return options_.validator ? options_.validator(field_->toPlainText()) : std::nullopt;
}

void AppHtmlEditor::onFieldEdited()
{
    if (!controller_) {
        return;
    }
    const QString text = field_->toPlainText();
    const QString current = controller_->text();
    // Only an edit that makes the text longer is refused, so a text the owner set above the limit
    // can still be shortened. With a limit of 10 and a text of 14, an edit to 13 is taken and one
    // to 15 is not.
    if (options_.maxLength && text.size() > *options_.maxLength && text.size() > current.size()) {
        // The field's own limit: an edit that would pass it is not taken.
        const QSignalBlocker blocker(field_);
        const int position = std::min<int>(field_->textCursor().position(), int(current.size()));
        field_->setPlainText(current);
        QTextCursor cursor = field_->textCursor();
        cursor.setPosition(std::max(0, position - int(text.size() - current.size())));
        field_->setTextCursor(cursor);
        return;
    }
    // This signals back into onControllerChanged(), which finds the same text in the field and
    // leaves it alone, so the caret stays where the user is typing.
    controller_->setText(text);
    updateCounters();
}

// Runs for changes by the owner as well as for those the editor makes itself. While the HTML field
// is shown it only brings the field up to date; on the visual tab it decides between ignoring the
// change, moving to the HTML tab and loading the page.
void AppHtmlEditor::onControllerChanged()
{
    if (!controller_) {
        return;
    }
    const QString text = controller_->text();
    if (tab_ != visualTab || visualFailed_) {
        if (field_->toPlainText() != text) {
            const QSignalBlocker blocker(field_);
            field_->setPlainText(text);
        }
        updateCounters();
        return;
    }
    // The page already holds this text. Loading it again would replace the content under the
    // user's caret after every edit.
    if (applyingVisual_ || text == loadedVisualHtml_) {
        updateCounters();
        return;
    }
    // A blank text is let through whatever the markup rule says, so clearing the text does not
    // push the user off the visual tab.
    if (!canEditVisually(text) && !text.trimmed().isEmpty()) {
        tab_ = htmlTab;
        notice_ = QString::fromLatin1(kVisualMarkupNotice);
        rebuild();
        return;
    }
    loadVisualHtml(text);
    updateCounters();
}

// Makes the page show the given text. Without a view yet it only notes the text and lets rebuild()
// start one if the visual tab is shown; the first load then takes the controller's text, so
// callers pass the text the controller holds.
void AppHtmlEditor::loadVisualHtml(const QString &html)
{
    loadedVisualHtml_ = html;
    // Ends the wait of an editor that started empty, since there is now a reason to show the page.
    visualReady_ = true;
    // The known scroll position belongs to the old content; refreshEditorScroll() asks for the new
    // one when the page is ready.
    scroll_.reset();
    if (webController_) {
        webController_->loadContent(visualPageContent(html));
    } else {
        rebuild();
    }
}

void AppHtmlEditor::onTab(int index)
{
    if (index == tab_) {
        return;
    }
    // tab_ does not change here yet: leaveVisual() sets it once the page has been read back.
    if (tab_ == visualTab) {
        leaveVisual(index);
        return;
    }
    const QString text = controller_ ? controller_->text() : QString();
    // The switch is refused while the page cannot represent the markup. tab_ still names the HTML
    // tab, so the rebuild puts the tab strip back on it.
    if (!canEditVisually(text) && !text.trimmed().isEmpty()) {
        notice_ = QString::fromLatin1(kVisualMarkupNotice);
        rebuild();
        return;
    }
    tab_ = visualTab;
    notice_.clear();
    if (!visualFailed_) {
        loadVisualHtml(text);
    }
    rebuild();
}

void AppHtmlEditor::selectTab(int index)
{
    onTab(index);
}

// Until the page has answered, tab_ stays on the visual tab, so text read back is handled as a
// visual edit. Without a usable page the switch happens at once.
void AppHtmlEditor::leaveVisual(int index)
{
    // The page is read back first, so what was just typed reaches the field.
    QPointer<AppHtmlEditor> guard(this);
    syncFromVisual([guard, index] {
        if (!guard) {
            return;
        }
        guard->tab_ = index;
        guard->rebuild();
    });
}

void AppHtmlEditor::ensureWebView()
{
    // The binding is made once for the life of the editor, however often rebuild() asks for it.
    if (bootstrapBound_) {
        return;
    }
    bootstrapBound_ = true;
    webStack_->setCurrentWidget(webProgress_);
    state::bind(this, container_, webViewBootstrapProvider, [this](const state::AsyncValue<WebViewBootstrapResult> &result) {
        // A loading state leaves the progress ring in place, and a result that comes when the view
        // already exists must not create a second one.
        if (webController_ || result.isLoading()) {
            return;
        }
        const WebViewBootstrapResult *value = result.valueOrNull();
        if (result.hasError() || !value || !value->available) {
            webStack_->setCurrentWidget(webPlaceholder_);
            // Put off to the event loop because failVisual() rebuilds, and this result may arrive
            // while the rebuild that made the binding is still running.
            QTimer::singleShot(0, this, [this] { failVisual(); });
            return;
        }
        // A second condition after the bootstrap: the library itself may be unavailable. Its
        // reason goes to the log, while the user sees the general notice from failVisual().
        const WebEngineLibrary library = container_.read(webEngineLibraryProvider);
        if (!library.available()) {
            qInfo("Visual editing is off: %s", qPrintable(library.reason));
            webStack_->setCurrentWidget(webPlaceholder_);
            QTimer::singleShot(0, this, [this] { failVisual(); });
            return;
        }
        auto *view = library.factory->createPageView(webPlaceholder_->parentWidget());
        webStack_->addWidget(view);
        webStack_->setCurrentWidget(view);
        // Must come before the load: it sets webController_, without which loadVisualHtml() would
        // load nothing, and connects the signals that report the outcome. The text is read from
        // the controller only now because it may have changed during the wait.
        bindWebView(view);
        loadVisualHtml(controller_ ? controller_->text() : QString());
    });
}

void AppHtmlEditor::bindWebView(VisualEditorPageView *view)
{
    webController_ = view;
    // A press on the toolbar (whose buttons take no focus) would give the keyboard to the
    // nearest enclosing widget that takes focus on a click (the form's scroll area), and the
    // text typed next would be lost: the toolbar takes that click focus and hands it to the page.
    toolbar_->setFocusPolicy(Qt::ClickFocus);
    toolbar_->setFocusProxy(view);
    connect(view, &VisualEditorPageView::visualHtmlReported, this, [this](const QVariant &markup) {
        // Anything but a string is ignored. An invalid value would convert to an empty string and
        // could wipe the controller's text.
        if (markup.typeId() == QMetaType::QString) {
            applyVisualHtml(markup.toString());
        }
    });
    connect(view, &VisualEditorPageView::editorFocusReported, this, &AppHtmlEditor::onEditorFocus);
    connect(view, &VisualEditorPageView::editorScrollReported, this, [this](const QVariant &top, const QVariant &range) {
        const auto topValue = asDouble(top);
        const auto rangeValue = asDouble(range);
        if (topValue && rangeValue) {
            scroll_.noteEditorScroll(*topValue, *rangeValue);
        }
    });
    connect(view, &VisualEditorPageView::pageReady, this, &AppHtmlEditor::refreshEditorScroll);
    connect(view, &VisualEditorPageView::loadFailed, this,
            [this](const QString &description, WebResourceErrorKind kind, bool isForMainFrame, const QString &url) {
                if (shouldFailVisualEditorOnError(description, kind, isForMainFrame, url)) {
                    failVisual();
                }
            });
    view->setWheelHandler([this](QWheelEvent *event) { return claimWheel(event); });
}

// Takes markup from the page into the controller, both when the page reports an edit and when
// syncFromVisual() reads it back. Length and equality are judged on the normalized markup, which
// is also what gets stored.
void AppHtmlEditor::applyVisualHtml(const QString &html)
{
    if (!controller_) {
        return;
    }
    const QString next = normalizeVisualHtml(html);
    const QString current = controller_->text();
    // The same rule as in onFieldEdited(): above the limit, only an edit that lengthens the text
    // is refused.
    if (options_.maxLength && next.size() > *options_.maxLength && next.size() > current.size()) {
        notice_ = lengthNotice();
        rebuild();
        // Loading the accepted text again undoes the edit in the page.
        loadVisualHtml(current);
        return;
    }
    // Markup that differs from the stored text only in what normalizing removes causes no change
    // signal, so the owner does not see an edit.
    if (next == current) {
        loadedVisualHtml_ = next;
        return;
    }
    // setText() emits before it returns, so the flag covers exactly the call of
    // onControllerChanged() that this write causes.
    applyingVisual_ = true;
    loadedVisualHtml_ = next;
    controller_->setText(next);
    applyingVisual_ = false;
    // An accepted edit settles the length notice. Other notices are left standing.
    if (options_.maxLength && notice_ == lengthNotice()) {
        notice_.clear();
    }
    rebuild();
}

// Reads the page's markup into the controller and then calls the continuation. That happens at
// once when there is no usable page, and otherwise when the page has answered, even if the answer
// is missing or not a string; the controller then keeps its text. If the editor is gone by then,
// the continuation is not called.
void AppHtmlEditor::syncFromVisual(std::function<void()> then)
{
    if (!webController_ || visualFailed_) {
        then();
        return;
    }
    QPointer<AppHtmlEditor> guard(this);
    webController_->evaluate(QString::fromLatin1(kReadVisualHtmlScript),
                        [guard, then = std::move(then)](std::optional<QVariant> answer) {
                            if (!guard) {
                                return;
                            }
                            if (answer && answer->typeId() == QMetaType::QString) {
                                guard->applyVisualHtml(answer->toString());
                            }
                            then();
                        });
}

void AppHtmlEditor::runTool(Tool tool)
{
    // The names are commands of the browser's document.execCommand. Only the link takes a value.
    switch (tool) {
    case Tool::bold:
        exec(QStringLiteral("bold"), std::nullopt);
        break;
    case Tool::italic:
        exec(QStringLiteral("italic"), std::nullopt);
        break;
    case Tool::bulletedList:
        exec(QStringLiteral("insertUnorderedList"), std::nullopt);
        break;
    case Tool::numberedList:
        exec(QStringLiteral("insertOrderedList"), std::nullopt);
        break;
    case Tool::link:
        // The address is then edited in the HTML tab.
        exec(QStringLiteral("createLink"), QStringLiteral("https://"));
        break;
    }
}

// Runs a command in the page, then reads the markup back so the controller has the result without
// waiting for a report from the page. A command without an answer ends there. Does nothing before
// the view exists.
void AppHtmlEditor::exec(const QString &command, const std::optional<QString> &value)
{
    if (!webController_) {
        return;
    }
    // What is typed after a command goes on in the page.
    webController_->setFocus(Qt::OtherFocusReason);
    QPointer<AppHtmlEditor> guard(this);
    webController_->evaluate(execCommandScript(command, value), [guard](std::optional<QVariant> answer) {
        if (!guard || !answer) {
            return;
        }
        guard->syncFromVisual([guard] {
            if (guard) {
                guard->rebuild();
            }
        });
    });
}

// Gives up the page for the life of the editor, as visualFailed_ is not set back anywhere. The
// text is not lost: the rebuild copies it from the controller into the HTML field. Later failures
// return early and leave the tab and notice alone.
void AppHtmlEditor::failVisual()
{
    if (visualFailed_) {
        return;
    }
    visualFailed_ = true;
    tab_ = htmlTab;
    notice_ = QString::fromLatin1(kVisualUnavailableNotice);
    rebuild();
}

void AppHtmlEditor::onEditorFocus()
{
    // No field of the app may go on taking key strokes meant for the page.
    QWidget *focused = QApplication::focusWidget();
    // Focus on the view or on a widget inside it is left alone, since clearing it would take the
    // keyboard from the page itself.
    if (focused && !(webController_ && (focused == webController_ || webController_->isAncestorOf(focused)))) {
        focused->clearFocus();
    }
    reclaimWebViewKeyboard();
}

void AppHtmlEditor::reclaimWebViewKeyboard()
{
    // After the press has been handled, and once more a little later in case the press's own
    // focus change came after the first.
    QTimer::singleShot(0, this, [this] {
        reclaimVisualEditorKeyboard();
        QTimer::singleShot(kReclaimRetryMs, this, [] { reclaimVisualEditorKeyboard(); });
    });
}

// The split is made at once from the scroll position last noted, without waiting for the page. The
// page's own step runs asynchronously, and its answer updates that position for the next call.
// Without a page the whole delta is returned.
QPointF AppHtmlEditor::scrollVisual(QPointF delta)
{
    if (!webController_ || delta.isNull()) {
        return delta;
    }
    const EditorScrollState::Step step = scroll_.take(delta);
    if (step.command) {
        runEditorScroll(step.command->delta, step.command->epoch);
    }
    return step.leftover;
}

void AppHtmlEditor::runEditorScroll(QPointF delta, int epoch)
{
    QPointer<AppHtmlEditor> guard(this);
    webController_->evaluate(editorScrollScript(delta), [guard, epoch](std::optional<QVariant> answer) {
        // A later step or a new page outdates this answer.
        if (!guard || !answer || !guard->scroll_.isCurrent(epoch)) {
            return;
        }
        if (const auto metrics = parseEditorMetrics(answer->toString())) {
            guard->scroll_.noteEditorScroll(metrics->first, metrics->second, epoch);
        }
    });
}

// Asks the page for its scroll position without moving it, by passing no delta. An answer that
// cannot be parsed leaves the known position as it was.
void AppHtmlEditor::refreshEditorScroll()
{
    if (!webController_) {
        return;
    }
    QPointer<AppHtmlEditor> guard(this);
    webController_->evaluate(editorScrollScript(std::nullopt), [guard](std::optional<QVariant> answer) {
        if (!guard || !answer) {
            return;
        }
        if (const auto metrics = parseEditorMetrics(answer->toString())) {
            guard->scroll_.noteEditorScroll(metrics->first, metrics->second);
        }
    });
}

bool AppHtmlEditor::claimWheel(QWheelEvent *event)
{
    // Scroll offsets grow downwards and to the right; the wheel's angle grows the other way.
    QPointF delta;
    // Trackpads report exact pixels, which are preferred. A wheel reports angles, 120 for one
    // notch: with 3 lines per notch, a turn of -120 gives 3 times 20, so 60 px downwards.
    if (!event->pixelDelta().isNull()) {
        delta = -QPointF(event->pixelDelta());
    } else {
        delta = -QPointF(event->angleDelta()) / 120.0 * QApplication::wheelScrollLines() * kPixelsPerWheelLine;
    }
    // What the page cannot take goes on to the enclosing scroll area, so scrolling does not stop
    // at the end of the page.
    chainWheel(scrollVisual(delta));
    // The page never scrolls by the wheel itself, so the event is always taken here.
    return true;
}

// Moves the nearest enclosing scroll area by the part of the step the page left over. Areas
// further out are not tried, and the horizontal part is dropped.
void AppHtmlEditor::chainWheel(QPointF leftover)
{
    QAbstractScrollArea *area = nullptr;
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if ((area = qobject_cast<QAbstractScrollArea *>(ancestor))) {
            break;
        }
    }
    if (!area) {
        return;
    }
    // The enclosing area scrolls vertically.
    const qreal parentWheelDelta = leftover.y();
    if (parentWheelDelta != 0) {
        QScrollBar *bar = area->verticalScrollBar();
        // The bar takes whole pixels and keeps the value within its own range, so a rest below
        // half a pixel, or one past the end of the area, has no effect.
        bar->setValue(bar->value() + qRound(parentWheelDelta));
    }
}

} // namespace vardek
