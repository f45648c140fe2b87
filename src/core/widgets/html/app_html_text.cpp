/*
 * Shows cleaned HTML in a text browser and fills in its network pictures as they arrive.
 * setContent cleans the text and calls render, which rebuilds the document; as the document needs
 * pictures it asks loadResource, which hands http(s) addresses to the coroutine fetchImage. The
 * answer lands in images_, and sizeImages then gives the picture its size, as it also does after a
 * resize. images_ is shared by these steps: a null entry marks a picture that was asked for but
 * has not arrived, and generation_ ties each answer to the text that asked for it.
 */
#include "core/widgets/html/app_html_text.h"

#include "core/html/html_scan.h"
#include "core/html/html_text.h"
#include "core/images/cached_network_image.h"
#include "core/images/image_cache.h"
#include "core/theme/app_theme.h"
#include "core/system/platform_services.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

namespace vardek {

namespace {

// Reads the value from whichever of three capture groups took part in the match: double-quoted,
// single-quoted or bare. capturedStart is -1 for a group that took no part, so an attribute
// written as "" still counts as found. No match gives a null string.
QString attributeValue(const QRegularExpression &re, QStringView tag)
{
    const QRegularExpressionMatch m = re.match(tag.toString());
    for (int g = 1; g <= 3; ++g) {
        if (m.capturedStart(g) >= 0)
            return m.captured(g);
    }
    return QString();
}

// The leading white space in the pattern keeps data-src from being read as src. The pattern is
// built once, on first use.
const QRegularExpression &srcValue()
{
    static const QRegularExpression re = html_scan::pattern(
        QStringLiteral(R"re(\s)re") + html_scan::ci(QLatin1StringView("src"))
        + QStringLiteral(R"re(\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re"));
    return re;
}

const QRegularExpression &aspectValue()
{
    static const QRegularExpression re = html_scan::pattern(
        QStringLiteral(R"re(\s)re") + html_scan::ci(QLatin1StringView("data-aspect"))
        + QStringLiteral(R"re(\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re"));
    return re;
}

// The data-aspect of each image address, where it lies between 0.1 and 10.
QHash<QString, double> imageAspects(const QString &html)
{
    QHash<QString, double> aspects;
    // The tag walk serves only to visit each img; its resulting text is dropped.
    html_scan::rewriteOpenTags(html, {QLatin1StringView("img")}, [&](const html_scan::OpenTag &tag) {
        bool ok = false;
        const double aspect = attributeValue(aspectValue(), tag.whole).toDouble(&ok);
        // A missing or non-numeric data-aspect leaves ok false, so the picture later falls back to
        // its own proportions.
        if (ok && aspect >= 0.1 && aspect <= 10)
            aspects.insert(unescapeHtmlEntities(attributeValue(srcValue(), tag.whole)), aspect);
        // The address is stored with its entities decoded (&amp; as &), because sizeImages looks
        // it up by the image name the document holds after parsing. If an address occurs twice,
        // the later ratio wins.
        return std::optional<QString>();
    });
    return aspects;
}

// The suffix is tested on the path alone, so "a.svg?v=2" is turned down as well.
bool takesNetworkImage(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https")
           && !url.path().endsWith(QLatin1StringView(".svg"), Qt::CaseInsensitive);
}

} // namespace

AppHtmlText::AppHtmlText(QWidget *parent) : QTextBrowser(parent)
{
    // With both link settings off a click only emits anchorClicked, so openLink alone decides what
    // happens.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without a margin, a picture as wide as the viewport fits exactly.
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    connect(this, &QTextBrowser::anchorClicked, this, &AppHtmlText::openLink);
}

void AppHtmlText::setContent(const QString &html, Options options)
{
    // preparedOnce_ makes a first call with an empty text count as new, although html_ is empty
    // already. A change of imageMaxHeight alone does not clean again, but still renders.
    const bool clean = !preparedOnce_ || html != html_ || options.email != options_.email
                       || options.flattenTypography != options_.flattenTypography;
    options_ = options;
    if (clean) {
        html_ = html;
        prepared_ = options.email ? prepareEmailHtml(html) : prepareMoodleHtml(html);
        if (!options.email && options.flattenTypography)
            prepared_ = flattenMoodleTypography(prepared_);
        preparedOnce_ = true;
        ++preparations_;
        // The new generation and the emptied tables must be in place before render, which can
        // start new fetches at once.
        ++generation_;
        images_.clear();
        waitingForCache_.clear();
        aspects_ = imageAspects(prepared_);
    }
    render();
}

void AppHtmlText::setBaseStyle(std::optional<AppTextStyle> style)
{
    style_ = std::move(style);
    if (preparedOnce_)
        render();
}

// Neither the text nor the styles depend on the limit, so resizing the pictures is enough. The
// limit stays in options_ and also holds for later setContent calls that pass no options.
void AppHtmlText::setImageMaxHeight(std::optional<int> height)
{
    options_.imageMaxHeight = height;
    sizeImages();
}

AppTextStyle AppHtmlText::baseStyle() const
{
    return style_ ? *style_ : AppTheme::textStyle(AppTextRole::bodyMedium);
}

QString AppHtmlText::tagStyleSheet() const
{
    const AppTextStyle base = baseStyle();
    QString t;
    // pixelSize() is -1 for a font sized in points; then no size is written and the document's
    // default font decides.
    if (base.font.pixelSize() > 0)
        t += QStringLiteral("font-size: %1px; ").arg(base.font.pixelSize());
    if (options_.flattenTypography)
        t += QStringLiteral("font-family: '%1'; ").arg(base.font.family());
    // A line height of 1.35, also the fallback, is written as 135%.
    t += QStringLiteral("font-weight: %1; color: %2; line-height: %3%; ")
             .arg(base.font.weight())
             .arg(base.color.name())
             .arg(qRound(base.lineHeight.value_or(1.35) * 100));
    const AppColorScheme scheme = AppTheme::colorScheme();
    const bool email = options_.email;
    QString css;
    css += QStringLiteral("body { %1 margin: 0px; padding: 0px; }\n").arg(t);
    css += QStringLiteral("p { %1 margin-bottom: 8px; %2}\n").arg(t, email ? QStringLiteral("display: block; ") : QString());
    css += QStringLiteral("span, div, li, font, h1, h2, h3, h4 { %1 }\n").arg(t);
    css += QStringLiteral("strong, b { %1 font-weight: 700; }\n").arg(t);
    css += QStringLiteral("em, i { %1 font-style: italic; }\n").arg(t);
    if (email) {
        const QColor background =
            scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest : scheme.surface;
        css += QStringLiteral("table { width: 100%; margin-top: 12px; margin-bottom: 12px; background-color: %1; }\n")
                   .arg(background.name());
        css += QStringLiteral("td, th { %1 padding: 16px; }\n").arg(t);
        css += QStringLiteral("a { color: %1; background-color: %2; padding: 10px 16px; margin-top: 4px; "
                              "margin-bottom: 8px; text-decoration: none; font-weight: 600; }\n")
                   .arg(scheme.onPrimary.name(), scheme.primary.name());
    } else {
        css += QStringLiteral("table { width: 100%; margin: 0px; }\n");
        css += QStringLiteral("td, th { %1 padding: 0px; }\n").arg(t);
    }
    return css;
}

void AppHtmlText::render()
{
    const AppTextStyle base = baseStyle();
    // Rebuilding the document moves the scroll position, so it is put back at the end; the scroll
    // bar limits it to the new range.
    const int scroll = verticalScrollBar()->value();
    plain_ = !looksLikeHtml(prepared_);
    document()->setDefaultFont(base.font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, base.color);
    setPalette(palette);
    if (plain_) {
        document()->setDefaultStyleSheet(QString());
        setPlainText(prepared_);
    } else {
        // The style sheet has to be set before setHtml, because it is applied while the HTML is
        // parsed and does not touch existing content.
        document()->setDefaultStyleSheet(tagStyleSheet());
        setHtml(prepared_);
        // The renderer sizes h1-h4 itself whatever the style sheet says; they keep the base look.
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            const int level = block.blockFormat().headingLevel();
            if (level < 1 || level > 4)
                continue;
            QTextCursor cursor(block);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            QTextCharFormat format;
            // Merging changes only the properties set here, so italics and colour inside a heading
            // survive, while a bold run in it takes the base weight too.
            format.setProperty(QTextFormat::FontSizeAdjustment, 0);
            if (base.font.pixelSize() > 0)
                format.setProperty(QTextFormat::FontPixelSize, base.font.pixelSize());
            format.setFontWeight(base.font.weight());
            cursor.mergeCharFormat(format);
        }
        sizeImages();
    }
    verticalScrollBar()->setValue(scroll);
    // sizeHint follows the document height, so the layout has to ask again.
    updateGeometry();
}

QVariant AppHtmlText::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return QTextBrowser::loadResource(type, name);
    // A null entry is returned as well, so an address that is still loading or has failed is not
    // fetched again for the same text.
    if (const auto it = images_.constFind(name); it != images_.constEnd())
        return *it;
    if (name.isEmpty()) {
        QImage none(1, 1, QImage::Format_ARGB32);
        none.fill(Qt::transparent);
        return none;
    }
    if (!takesNetworkImage(name))
        return QTextBrowser::loadResource(type, name);
    // Nothing shows until the image arrives; the answer replaces this blank.
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    // The placeholder goes in before fetchImage, which runs at once up to its first suspension;
    // inserted afterwards, it could overwrite a picture that had already arrived.
    images_.insert(name, QImage());
    int decodeWidth = 0;
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        // Physical pixels: a screen 1920 wide at a ratio of 1.5 gives 2880.
        const int width = qRound(screen->geometry().width() * screen->devicePixelRatio());
        decodeWidth = width >= 1 ? width : 0;
    }
    fetchImage(name, decodeWidth);
    return blank;
}

// The address is taken by value because the coroutine outlives the caller's variable once it
// suspends.
QCoro::Task<> AppHtmlText::fetchImage(QUrl url, int decodeWidth)
{
    const std::shared_ptr<ImageCache> cache = imageCacheFor(this);
    if (!cache) {
        if (isVisible()) {
            // Shown and still no cache: the picture keeps taking no space, and the log says why.
            reportMissingImageCache(url, this);
            co_return;
        }
        // Not yet under the widget that holds the cache: try again once shown.
        waitingForCache_.append({url, decodeWidth});
        co_return;
    }
    // The view can be destroyed during the wait, so after co_await members are reached only
    // through this guarded pointer.
    QPointer<AppHtmlText> self(this);
    const quint64 generation = generation_;
    ImageLoadOptions options;
    options.decodeWidth = decodeWidth;
    QImage image;
    try {
        const ImageLoadResult result = co_await cache->load(url, options);
        image = result.image;
    } catch (const ImageLoadError &) {
        co_return; // the image keeps taking no space
    }
    // If text A asks under generation 1 and setContent moves on to text B with generation 2, A's
    // answer stops here. The null check comes first, since generation_ can be read only from a
    // living view.
    if (!self || self->generation_ != generation)
        co_return;
    // sizeImages reads images_, so the picture must be stored before the call; addResource
    // replaces the blank the document was given.
    self->images_.insert(url, image);
    self->document()->addResource(QTextDocument::ImageResource, url, image);
    self->sizeImages();
    Q_EMIT self->imageLoaded(url);
}

void AppHtmlText::sizeImages()
{
    if (plain_)
        return;
    const qreal available = qMax(0, viewport()->width());
    QTextCursor cursor(document());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QImage image = images_.value(QUrl(format.name()));
            qreal width = 0;
            qreal height = 0;
            if (!format.name().isEmpty()) {
                // Still loading or failed: zero size keeps the blank pixel from taking space.
                if (image.isNull() && takesNetworkImage(QUrl(format.name())))
                    width = height = 0;
                else if (image.isNull())
                    continue; // drawn by the document itself (embedded data images among them)
                else {
                    // The ratio is width over height, and a non-null image has a height above 0,
                    // so the division holds.
                    const double aspect = aspects_.value(format.name(), double(image.width()) / image.height());
                    width = available;
                    height = width / aspect;
                    // With 800 px available and a ratio of 2 the height is 400; a limit of 300
                    // makes it 300 high and 600 wide, so the proportions stay.
                    if (options_.imageMaxHeight && height > *options_.imageMaxHeight) {
                        height = *options_.imageMaxHeight;
                        width = height * aspect;
                    }
                }
            }
            // One is added because qFuzzyCompare does not work against 0, a common size here.
            // Skipping equal sizes avoids a needless new layout at each resize.
            if (qFuzzyCompare(format.width() + 1, width + 1) && qFuzzyCompare(format.height() + 1, height + 1))
                continue;
            format.setWidth(width);
            format.setHeight(height);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

void AppHtmlText::openLink(const QUrl &url)
{
    // Only in-page anchors act: stored course text is shown, not browsed, so any other link
    // does nothing.
    const QString target = url.toString();
    if (target.startsWith(u'#')) {
        scrollToAnchor(target.mid(1));
    }
}

void AppHtmlText::showEvent(QShowEvent *event)
{
    QTextBrowser::showEvent(event);
    // The list is emptied before the loop, since fetchImage may append to waitingForCache_ and
    // must not change what is being walked.
    const QList<std::pair<QUrl, int>> waiting = std::exchange(waitingForCache_, {});
    for (const auto &[url, decodeWidth] : waiting)
        fetchImage(url, decodeWidth);
}

void AppHtmlText::resizeEvent(QResizeEvent *event)
{
    // The base class goes first so that the viewport already has its new width when the pictures
    // are measured.
    QTextBrowser::resizeEvent(event);
    sizeImages();
}

QSize AppHtmlText::sizeHint() const
{
    const QSize base = QTextBrowser::sizeHint();
    // Rounding up keeps a fractional last line from being cut, and an empty document still asks
    // for 1 px.
    return QSize(base.width(), qMax(1, qCeil(document()->size().height())));
}

} // namespace vardek
