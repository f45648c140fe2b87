/*
 * Builds a styled text document from a chat message and draws it, either for any painter or inside
 * the ChatMarkdown widget. chatTextDocument() sets the font, direction and wrapping first, then
 * fills the document by form: large emoji, Markdown restyled after Qt has read it, or plain text
 * assembled run by run. Links are stored as anchors in the document, and the widget looks them up
 * under the pointer to choose the cursor and emit linkActivated. The widget keeps one document and
 * lays it out again whenever its width changes.
 */
#include "features/murvex/presentation/chat/chat_markdown.h"

#include "features/murvex/presentation/chat/chat_emoji_font.h"

#include "features/murvex/domain/chat_labels.h"
#include "features/murvex/domain/chat_text_spans.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>

#include <algorithm>

namespace vardek::murvex {

namespace {

QColor withAlpha(QColor color, double alpha)
{
    // Replaces the colour's alpha instead of scaling it: a half-transparent colour given 0.12 ends
    // at 0.12.
    color.setAlphaF(alpha);
    return color;
}

// An image without alternative text would be dropped by the reader; it gets its title, or "Image".
QString nameUntitledImages(const QString &source)
{
    // Matches an image whose brackets hold nothing or only spaces; group 1 is the target and group
    // 2 the optional quoted title.
    static const QRegularExpression untitled(QStringLiteral(R"re(!\[\s*\]\(\s*([^)\s]*)(?:\s+"([^"]*)")?\s*\))re"));
    if (!source.contains(QLatin1String("!["))) {
        return source;
    }
    QString out;
    qsizetype at = 0;
    auto it = untitled.globalMatch(source);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(source).mid(at, match.capturedStart() - at);
        QString name = chatMarkdownImageText(QString(), match.captured(2));
        // Square brackets in a title would end or nest the alternative text, so they become
        // spaces. For ![](a.png "Plan [1]") the title's brackets are blanked and the image is
        // written back without a separate title.
        name.replace(QLatin1Char(']'), QLatin1Char(' ')).replace(QLatin1Char('['), QLatin1Char(' '));
        out += QStringLiteral("![") + name + QStringLiteral("](") + match.captured(1) + QLatin1Char(')');
        at = match.capturedEnd();
    }
    out += QStringView(source).mid(at);
    return out;
}

void styleMarkdown(ChatTextDocument &doc, const QColor &color, const QFont &base)
{
    // Images become their text; nothing is ever fetched for them.
    struct Image {
        int position;
        int length;
        QString text;
    };
    QList<Image> images;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat()) {
                const QTextCharFormat format = fragment.charFormat();
                images.append({fragment.position(), fragment.length(),
                               chatMarkdownImageText(format.stringProperty(QTextFormat::ImageAltText),
                                                     format.stringProperty(QTextFormat::ImageTitle))});
            }
        }
    }
    // Replacing from the last image to the first keeps the collected positions valid. With images
    // at 5 and 20, inserting a long text at 20 leaves position 5 as it was, while the other order
    // would shift the second one.
    for (auto it = images.crbegin(); it != images.crend(); ++it) {
        QTextCursor cursor(&doc);
        cursor.setPosition(it->position);
        cursor.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
        // The empty format keeps the new text from inheriting the image format it replaces.
        cursor.insertText(it->text, QTextCharFormat());
    }

    QTextCursor all(&doc);
    all.select(QTextCursor::Document);
    QTextCharFormat ink;
    ink.setForeground(color);
    // Merging sets only the colour, so the bold, italic and link properties from the Markdown
    // survive. It runs after the images are replaced, so that their text is coloured too.
    all.mergeCharFormat(ink);

    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        QTextBlockFormat blockFormat = block.blockFormat();
        blockFormat.setTopMargin(0);
        blockFormat.setBottomMargin(4);
        blockFormat.setLineHeight(135, QTextBlockFormat::ProportionalHeight);
        const int quote = blockFormat.intProperty(QTextFormat::BlockQuoteLevel);
        if (quote > 0) {
            // The margin grows by 10 for each level up to the cap: level 1 gives 10, level 3 gives
            // 30, and level 4 and deeper give 40. paintChatDocument places the quote bar from this
            // same margin.
            blockFormat.setLeftMargin(10 + 10 * (std::min(quote, kChatQuoteIndentLevels) - 1));
            blockFormat.setIndent(0);
        }
        // Either property marks the block as code; the result also keeps the inline code styling
        // below from applying inside it.
        const bool codeBlock = blockFormat.hasProperty(QTextFormat::BlockCodeFence)
                               || blockFormat.nonBreakableLines();
        if (codeBlock) {
            blockFormat.setBackground(withAlpha(color, 0.12));
        }
        cursor.setBlockFormat(blockFormat);
        const int heading = blockFormat.headingLevel();
        if (heading > 0) {
            cursor.select(QTextCursor::BlockUnderCursor);
            QTextCharFormat h;
            h.setFontWeight(700);
            // Levels 4 and deeper get 15, the body size, so only their weight sets them apart from
            // ordinary text.
            h.setProperty(QTextFormat::FontPixelSize, heading == 1 ? 20 : heading == 2 ? 18 : heading == 3 ? 16 : 15);
            // Clears the relative size step that Qt's Markdown reader gives headings, leaving the
            // pixel size to decide.
            h.setProperty(QTextFormat::FontSizeAdjustment, 0);
            cursor.mergeCharFormat(h);
        }
        if (QTextList *list = block.textList()) {
            QTextListFormat format = list->format();
            // The format belongs to the whole list, so one change covers its items; a list at
            // indent 9 is held at 6.
            if (format.indent() > kChatListIndentLevels) {
                format.setIndent(kChatListIndentLevels);
                list->setFormat(format);
            }
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            QTextCharFormat change;
            bool changed = false;
            if (format.isAnchor()) {
                change.setForeground(color);
                change.setFontUnderline(true);
                change.setUnderlineColor(color);
                changed = true;
            }
            // Code blocks already carry this tint on the whole block, and adding it to their text
            // would darken it twice.
            if (format.fontFixedPitch() && !codeBlock) {
                change.setFontFamilies({QStringLiteral("monospace")});
                change.setProperty(QTextFormat::FontPixelSize, 13);
                change.setBackground(withAlpha(color, 0.12));
                changed = true;
            }
            if (changed) {
                QTextCursor span(&doc);
                span.setPosition(fragment.position());
                span.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                span.mergeCharFormat(change);
            }
        }
    }
    Q_UNUSED(base);
}

void fillPlain(ChatTextDocument &doc, const QString &text, const QColor &color, const QColor &accent,
               const std::optional<QString> &viewerId)
{
    QTextCursor cursor(&doc);
    QTextCharFormat basic;
    basic.setForeground(color);
    for (const ChatTextRun &run : chatContentSpans(text, viewerId)) {
        // Each run starts again from the basic format, so a mention's highlight or a link's
        // underline does not carry over to the text after it.
        QTextCharFormat format = basic;
        switch (run.kind) {
        case ChatTextRun::Kind::plain: break;
        case ChatTextRun::Kind::emoji:
            format.setProperty(QTextFormat::FontPixelSize, 18);
            format.setFontFamilies(chatEmojiFont(QFont(), 18).families());
            break;
        case ChatTextRun::Kind::person:
        case ChatTextRun::Kind::everyone:
            if (run.addressedToViewer) {
                format.setFontWeight(800);
                format.setForeground(accent);
                format.setBackground(withAlpha(accent, 0.18));
            } else {
                format.setFontWeight(700);
            }
            break;
        case ChatTextRun::Kind::link:
            format.setFontUnderline(true);
            // A link that is not tappable is underlined but gets no anchor, so chatDocumentLinkAt
            // finds nothing there.
            if (run.tappable) {
                format.setAnchor(true);
                format.setAnchorHref(run.text);
            }
            break;
        }
        cursor.insertText(run.text, format);
    }
}

} // namespace

QVariant ChatTextDocument::loadResource(int, const QUrl &)
{
    // The base implementation is deliberately not called, since it can read local files.
    return {};
}

std::unique_ptr<ChatTextDocument> chatTextDocument(const QString &text, ChatTextForm form, const QColor &color,
                                                   const QColor &accent, const QFont &base,
                                                   const std::optional<QString> &viewerId, double width)
{
    auto doc = std::make_unique<ChatTextDocument>();
    doc->setUndoRedoEnabled(false);
    doc->setDocumentMargin(0);
    // The base font gives the family and style only; its size is replaced by 24 for an emoji line
    // and 15 otherwise.
    QFont font = form == ChatTextForm::emojiLine ? chatEmojiFont(base, 24) : base;
    font.setPixelSize(form == ChatTextForm::emojiLine ? 24 : 15);
    doc->setDefaultFont(font);
    QTextOption option = doc->defaultTextOption();
    option.setTextDirection(chatTextDirection(text));
    // Allows a break inside a word when there is no other place, so a long address cannot run past
    // the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
    switch (form) {
    case ChatTextForm::emojiLine: {
        QTextCursor cursor(doc.get());
        QTextCharFormat format;
        format.setForeground(color);
        // Only the emoji clusters are inserted, joined without separators.
        cursor.insertText(chatEmojiClusters(text).join(QString()), format);
        break;
    }
    case ChatTextForm::markdown:
        doc->setMarkdown(nameUntitledImages(chatMarkdownSource(text)), QTextDocument::MarkdownNoHTML);
        styleMarkdown(*doc, color, font);
        break;
    case ChatTextForm::plain: fillPlain(*doc, text, color, accent, viewerId); break;
    }
    // With no positive width the text is left unwrapped until a caller sets one.
    if (width > 0) {
        doc->setTextWidth(width);
    }
    return doc;
}

std::optional<QString> chatDocumentLinkAt(const QTextDocument &document, QPointF pos)
{
    const QString anchor = document.documentLayout()->anchorAt(pos);
    if (anchor.isEmpty()) {
        return std::nullopt;
    }
    return anchor;
}

void paintChatDocument(QPainter &painter, const QTextDocument &document, const QColor &color)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    QColor bar = withAlpha(color, 0.45);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().intProperty(QTextFormat::BlockQuoteLevel) > 0) {
            const QRectF r = layout->blockBoundingRect(block);
            // The bar is 2 wide and starts 10 before the quote's margin: a level 2 quote with
            // margin 20 has its bar 10 from the block's left edge. Nested quotes get one bar, at
            // their own level.
            painter.fillRect(QRectF(r.left() + block.blockFormat().leftMargin() - 10, r.top(), 2, r.height()), bar);
        }
    }
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, color);
    layout->draw(&painter, context);
}

// form_ is worked out from text_, not from the moved-from parameter, which relies on text_ being
// declared before form_.
ChatMarkdown::ChatMarkdown(QString text, QColor color, bool markdown, QWidget *parent)
    : QWidget(parent), text_(std::move(text)), color_(color), form_(chatTextForm(text_, markdown))
{
    setObjectName(QStringLiteral("chat-markdown"));
    setMouseTracking(true);
    document_ = chatTextDocument(text_, form_, color_, palette().color(QPalette::Highlight), font(), std::nullopt);
    setLayoutDirection(chatTextDirection(text_));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize ChatMarkdown::sizeHint() const
{
    // Rounded up, because losing a fraction of a pixel could force an extra line break or cut the
    // last line.
    return QSize(int(std::ceil(document_->idealWidth())), int(std::ceil(document_->size().height())));
}

int ChatMarkdown::heightForWidth(int width) const
{
    // Measures by laying out the widget's own document, which then keeps this width until the next
    // call or resizeEvent.
    document_->setTextWidth(width);
    return int(std::ceil(document_->size().height()));
}

void ChatMarkdown::resizeEvent(QResizeEvent *)
{
    document_->setTextWidth(width());
}

void ChatMarkdown::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintChatDocument(painter, *document_, color_);
}

void ChatMarkdown::mouseMoveEvent(QMouseEvent *event)
{
    // Widget and document coordinates agree, as the document has no margin and is painted at the
    // origin. Mouse tracking makes this run without a button held.
    setCursor(chatDocumentLinkAt(*document_, event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ChatMarkdown::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (const auto target = chatDocumentLinkAt(*document_, event->position())) {
            emit linkActivated(*target);
        }
    }
}

} // namespace vardek::murvex
