/*
 * Shows a chat transcript as a scrolling list: a model holds the entries, a delegate lays out and
 * paints each one, and the list widget turns pointer events into signals. A row's geometry is
 * worked out by layoutBubble, cached by rowPaint under a key of the things that can change it, and
 * read by painting and hit tests alike, so what is drawn and what can be clicked agree. The list
 * starts from estimated heights, corrects them for rows near the viewport and holds the distance
 * from the bottom end meanwhile. Hover, selection, reactions and generation counters sit in one
 * context that the list shares with the delegate by pointer.
 */
#include "features/murvex/presentation/chat/chat_transcript_view.h"

#include "core/theme/app_colors.h"
#include "core/widgets/base/motion.h"
#include "features/murvex/domain/chat_bubble_rules.h"
#include "features/murvex/domain/chat_labels.h"
#include "features/murvex/domain/chat_markdown_rules.h"
#include "features/murvex/domain/chat_media_rules.h"
#include "features/murvex/domain/chat_mentions.h"
#include "features/murvex/domain/chat_message_texts.h"
#include "features/murvex/domain/chat_text_spans.h"
#include "features/murvex/presentation/chat/media/chat_attachment_views.h"
#include "features/murvex/presentation/chat/media/chat_media_library.h"
#include "features/murvex/presentation/chat/chat_chrome.h"
#include "features/murvex/presentation/chat/chat_draft_card.h"
#include "features/murvex/presentation/chat/chat_markdown.h"
#include "features/murvex/presentation/chat/chat_text_picture.h"
#include "features/murvex/presentation/chat/speech_bubble.h"

#include <QCache>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QLinearGradient>
#include <QApplication>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vardek::murvex {

namespace {

// The bubble's inner padding, used by layout and painting alike, so a change moves both. The
// avatar and the selection mark each push a received bubble to the right by their size plus 8 px:
// while selecting it begins at inset + (24 + 8) + (28 + 8) = inset + 68.
constexpr int kPadX = 10;
constexpr int kPadY = 6;
constexpr double kAvatar = 28;
constexpr double kMark = 24;

// Works on its own copy, so the base font stays as it was. The size is set in pixels, which
// replaces a point size the font may have carried.
QFont sized(QFont font, int pixels, int weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// Sets the opacity outright (0 to 1) instead of scaling what the colour had, so a colour that is
// translucent already loses its former alpha.
QColor alpha(QColor color, double a)
{
    color.setAlphaF(a);
    return color;
}

// The chat's own colours (light theme).
constexpr QColor kOwnFill = kChatOwnFill;
constexpr QColor kMessageInk = kChatInk;
constexpr QColor kOwnStatus = argbColor(0xFF3D4A57);
constexpr QColor kDeletedBorder = argbColor(0xFFC5D2E0);
// The height of a day row is written out as 12 + 20 + 12 in estimatedHeight and sizeHint; the 20
// there is this height, so all three have to change together.
constexpr int kDayChipHeight = 20;

// The day chip of a day row: centred, 12 px below the row's top.
QRectF dayChipRect(const ChatEntry &entry, const QRect &row, const QFont &font)
{
    const double w = chatDayChipSize(entry.label, font).width();
    return QRectF(row.left() + (row.width() - w) / 2.0, row.top() + 12, w, kDayChipHeight);
}

// A local message counts as the reader's own whatever viewerId holds, even when it is empty.
bool isOwn(const MurvexMessage &m, const std::optional<QString> &viewerId)
{
    return m.isLocal() || m.isMine(viewerId);
}

// One plain string, for the model's display and accessibility roles and for the deleted notice.
// Other bubbles get their text from the spans of buildTextRuns instead, which keep formats and
// links.
QString bubbleText(const MurvexMessage &m)
{
    if (m.isDeleted()) {
        return QStringLiteral("This message was deleted");
    }
    return renderChatMentions(visibleChatText(m));
}

// The message text as laid-out runs: mentions emphasised, links underlined, emoji a little larger.
struct TextRuns {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    QList<std::pair<QPair<int, int>, QString>> links; // [start, end) -> address
    QList<ChatEmojiSpot> emoji;                        // the stand-ins of the emoji in `text`
};

// The pixel size emoji are drawn at in a message text.
constexpr int kEmojiPixelSize = 18;

// Declared ahead because textRuns, the cached way in, comes first; layout and painting call that
// one and not this.
TextRuns buildTextRuns(const MurvexMessage &m, const std::optional<QString> &viewerId);

// The runs of the messages drawn lately (the views run on the interface thread only): measuring
// and painting a row cut its text once.
const TextRuns &textRuns(const MurvexMessage &m, const std::optional<QString> &viewerId)
{
    // Each entry costs 1, the default, so the runs of up to 40,000 messages are kept and the least
    // recently used go first. The reference handed out belongs to the cache and a later insert may
    // evict it: use it before asking for another message's runs, and copy what has to last, as
    // rowPaint does with the links.
    static QCache<QString, TextRuns> cache(40'000);
    // The hash stands for the text, so an edited message gets a fresh entry. The viewer is part of
    // the key because a mention addressed to the viewer is coloured differently from the same
    // mention read by somebody else.
    const QString key = m.id + QLatin1Char('\x1f') + QString::number(qHash(m.content)) + QLatin1Char(m.isDeleted() ? 'd' : '-')
                        + viewerId.value_or(QString());
    if (const TextRuns *found = cache.object(key)) {
        return *found;
    }
    auto *runs = new TextRuns(buildTextRuns(m, viewerId));
    cache.insert(key, runs);
    // The cache owns the runs since the insert. A cost of 1 is far below the limit, so the new
    // entry is not thrown out at once and the lookup finds it.
    return *cache.object(key);
}

// Appends the spans one after the other, so the text's length before a span is that span's start
// offset. Formats and links are recorded against those offsets, and layOut hands them to the text
// layout unchanged.
TextRuns buildTextRuns(const MurvexMessage &m, const std::optional<QString> &viewerId)
{
    TextRuns out;
    // The notice is italic as a whole and the function ends here, so nothing of a deleted
    // message's content, links or mentions reaches the runs.
    if (m.isDeleted()) {
        out.text = bubbleText(m);
        QTextCharFormat italic;
        italic.setFontItalic(true);
        out.formats.append(QTextLayout::FormatRange{0, int(out.text.size()), italic});
        return out;
    }
    const QColor accent = AppColors::accent;
    for (const ChatTextRun &run : chatContentSpans(visibleChatText(m), viewerId)) {
        const int start = int(out.text.size());
        if (run.kind == ChatTextRun::Kind::emoji) {
            out.emoji += appendChatEmojiStandIns(out.text, run.text);
            continue;
        }
        out.text += run.text;
        QTextCharFormat format;
        switch (run.kind) {
        // Goes straight to the next span, past the append below, so plain text gets no format and
        // takes the layout's font and the default ink.
        case ChatTextRun::Kind::plain: continue;
        case ChatTextRun::Kind::emoji: break; // appended as stand-ins above
        case ChatTextRun::Kind::person:
        case ChatTextRun::Kind::everyone:
            if (run.addressedToViewer) {
                format.setFontWeight(800);
                format.setForeground(accent);
                format.setBackground(alpha(accent, 0.18));
            } else {
                format.setFontWeight(700);
            }
            break;
        case ChatTextRun::Kind::link:
            format.setFontUnderline(true);
            if (run.tappable) {
                // The range is half open: after the 4 characters of "see ", a link of 12
                // characters is stored as [4, 16). A link that is not tappable is still underlined
                // but has no entry here, so linkAt does not find it.
                out.links.append({{start, int(out.text.size())}, run.text});
            }
            break;
        }
        out.formats.append(QTextLayout::FormatRange{start, int(run.text.size()), format});
    }
    return out;
}

// Lays the runs out in `width`; answers the size used.
QSizeF layOut(QTextLayout &layout, const TextRuns &runs, const QFont &font, double width, Qt::LayoutDirection direction)
{
    layout.setText(runs.text);
    layout.setFont(font);
    layout.setFormats(runs.emoji.isEmpty() ? runs.formats
                                           : runs.formats + chatEmojiStandInFormats(runs.emoji, font, kEmojiPixelSize));
    QTextOption option;
    // Breaks at words where possible and inside a word otherwise; without the second part a long
    // address would run past the width and out of the bubble.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    double used = 0;
    // createLine returns an invalid line once the text is used up, which ends the loop. Each line
    // needs its width before its height is read, because the width decides which characters, and
    // so which fonts, the line holds.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        used = std::max(used, line.naturalTextWidth());
    }
    layout.endLayout();
    // The widest line's natural width, not the width offered, so a short message gets a narrow
    // bubble. Both sides are rounded up so that a fraction of a pixel cannot cut off the last
    // glyph or line.
    return QSizeF(std::ceil(used), std::ceil(y));
}

// The room the status line takes at the bubble's bottom right.
double metaReserve(const MurvexMessage &m, bool own, const QFont &font, bool use24Hour)
{
    const QString label = chatMetaLabel(m, use24Hour);
    // Without a label there is no status line, hence no gap either; callers test the label before
    // they subtract the 8 px gap again.
    if (label.isEmpty()) {
        return 0;
    }
    // An own deleted message gets no tick, so it needs no icon room unless it is pending or
    // failed. For a label 40 px wide with an icon the result is 40 + 16 + 8 = 64, and the footer
    // box made from it is 64 - 8 = 56 wide.
    const bool icon = m.failed || m.pending || (own && !m.isDeleted());
    return QFontMetrics(sized(font, 11, QFont::Medium)).horizontalAdvance(label) + (icon ? 16 : 0) + 8;
}

// The room a text keeps free on its right, where the status line lies over its corner.
double textRightInset(const MurvexMessage &m, bool own, const QFont &font, bool use24Hour)
{
    // At least 16 px stay free even when there is no status line, so text does not touch the
    // bubble's right padding. Layout subtracts this from the wrapping width and adds it back to
    // the content width.
    return std::max(16.0, metaReserve(m, own, font, use24Hour));
}

// Reaction chips: the emoji and the count when above 1.
double chipWidth(const ChatReactionBadge &badge, const QFont &font)
{
    // The 16 px are 8 on each side, as the text is drawn centred in the chip.
    return QFontMetrics(sized(font, 13)).horizontalAdvance(chatReactionChipText(badge.emoji, badge.count)) + 16;
}

} // namespace

QSizeF ChatAttachmentPainter::attachmentSize(const MurvexAttachment &a, double maxWidth) const
{
    const double width = std::min(maxWidth, 260.0);
    if (isChatImage(a) || isChatVideo(a)) {
        return QSizeF(width, 180);
    }
    if (isChatAudio(a)) {
        return QSizeF(width, 48);
    }
    return QSizeF(width, 56);
}

void ChatAttachmentPainter::paintAttachment(QPainter &painter, const QRectF &box, const MurvexAttachment &a, bool) const
{
    painter.setPen(QPen(alpha(kMessageInk, 0.12), 1));
    painter.setBrush(alpha(kMessageInk, 0.05));
    // Half a pixel inwards on every side puts the 1 px pen on whole pixels and keeps it inside the
    // box.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.setPen(kMessageInk);
    const QFontMetrics fm(painter.font());
    // Elided in the middle, so both the beginning of a name and its ending stay readable. The 20
    // px taken off match the 10 px margins of the text box.
    painter.drawText(box.adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     fm.elidedText(attachmentReplyLabel(a), Qt::ElideMiddle, int(box.width()) - 20));
}

// ---------------------------------------------------------------------------------------------
// ChatTranscriptModel

void ChatTranscriptModel::setEntries(QList<ChatEntry> entries)
{
    // The whole list is replaced as a reset, which invalidates persistent indexes; a glide that
    // was to settle on a row of the old list sees that and does nothing. If an id occurs twice,
    // rowOfMessage answers the later row, because insert replaces the earlier entry.
    beginResetModel();
    entries_ = std::move(entries);
    rowById_.clear();
    for (int i = 0; i < entries_.size(); ++i) {
        if (entries_.at(i).isMessage()) {
            rowById_.insert(entries_.at(i).message.id, i);
        }
    }
    endResetModel();
}

// Answers -1 for an id that has no row, which callers have to test before they build an index.
int ChatTranscriptModel::rowOfMessage(const QString &id) const
{
    return rowById_.value(id, -1);
}

// A flat list: a valid parent is a row, and rows have no children.
int ChatTranscriptModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant ChatTranscriptModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= entries_.size()) {
        return {};
    }
    const ChatEntry &e = entries_.at(index.row());
    switch (role) {
    case EntryKindRole: return int(e.kind);
    case MessageIdRole: return e.isMessage() ? e.message.id : QString();
    case DayKeyRole: return e.kind == ChatEntry::Kind::day ? e.key : QString();
    // Screen readers and the display role get the same string, so rows that are painted by hand
    // still have a readable text.
    case Qt::AccessibleTextRole:
    case Qt::DisplayRole:
        switch (e.kind) {
        case ChatEntry::Kind::day: return e.label;
        case ChatEntry::Kind::unread: return QStringLiteral("Unread messages");
        case ChatEntry::Kind::draft: return QStringLiteral("Tutor draft: ") + e.message.content;
        case ChatEntry::Kind::bubble: return bubbleText(e.message);
        }
        break;
    default: break;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// ChatEntryDelegate

void ChatEntryDelegate::setAttachmentPainter(std::shared_ptr<const ChatAttachmentPainter> painter)
{
    attachments_ = std::move(painter);
    // The hook's attachment sizes are baked into the cached layouts, and the row key says nothing
    // about which painter is set, so the cache has to go with it.
    clearCache();
}

// Stacks the parts downward in `y` while `contentWidth` keeps the widest; only then are the
// bubble's width and side settled, and the quote, footer and column views fitted to them. Name,
// quote, text, views, cards, files and footer are relative to the bubble's top left, whereas
// bubble, avatar, mark and chips are relative to the row's. `textOut`, when given, receives the
// laid-out text, so rowPaint can draw from it without a second layout.
ChatEntryDelegate::BubbleLayout ChatEntryDelegate::layoutBubble(const ChatEntry &entry, int width, const QFont &,
                                                                QTextLayout *textOut) const
{
    // Measures with font_, the font that painting uses too. The row key does not hold the font, so
    // a layout made with another one would be found again as if it fitted.
    const QFont &font = font_;
    BubbleLayout layout;
    const MurvexMessage &m = entry.message;
    const bool draft = entry.kind == ChatEntry::Kind::draft;
    const bool own = !draft && isOwn(m, context_->viewerId);
    const ChatBubbleClass look = classifyChatBubble(m, own);
    const double inset = chatTranscriptInset(width);
    if (draft && context_->draftCardHeight) {
        // The card itself is a live widget over this box; the row draws the Tutor's avatar beside it.
        const double cardWidth = draftWidth(width);
        // The height comes from the live card, so the row is as tall as the widget that
        // placeDraftCards puts over it. A change of that height reaches this code through
        // draftGeneration in the row key.
        const double cardHeight = context_->draftCardHeight(m, int(cardWidth));
        const double lead = (context_->selecting ? kMark + 8 : 0);
        layout.bubble = QRectF(inset + lead + kAvatar + 8, 0, cardWidth, cardHeight);
        layout.avatar = QRectF(inset + lead, cardHeight - kAvatar, kAvatar, kAvatar);
        layout.height = cardHeight + 12;
        return layout;
    }
    // A received message keeps the avatar's column free even when no avatar is drawn in it, so the
    // bubbles of one run line up.
    const double lead = (context_->selecting ? kMark + 8 : 0) + (own ? 0 : kAvatar + 8);
    // Never below 80, which leaves 80 - 20 = 60 px of content in a very narrow view. The width
    // clamp further down relies on it as well: std::clamp needs its lower bound of 56 to be no
    // more than maxWidth.
    const double maxWidth = std::max(80.0, std::min(chatBubbleMaxWidth(width), width - 2 * inset - lead));
    const double inner = maxWidth - 2 * kPadX;

    const QFontMetricsF name(sized(font, 13, QFont::DemiBold));
    const QFontMetrics quote(sized(font, 12));
    const QFontMetrics body(sized(font, 15));
    const double reserve = draft ? 0 : textRightInset(m, own, font, context_->use24Hour);

    double y = kPadY;
    double contentWidth = 0;
    // Photos and videos fill the bubble to its edge and need a layout of their own, which asks the
    // media library for sizes. Without the library they fall through to the plain attachment boxes
    // at the end of the text branch.
    const bool mediaBody = !draft && !m.isDeleted() && (look.hasPhoto || look.hasVideo) && context_->media;
    if (mediaBody) {
        layoutMediaBody(layout, entry, width, own, maxWidth, textOut);
        // layoutMediaBody leaves the bubble at the origin with its final size; the code after the
        // branches moves it to its side of the row.
        y = layout.height;
        contentWidth = layout.bubble.width();
    } else if (look.fileBatch && context_->media && !draft) {
        // Each document is a card of its own, 5 px apart; the name above the first, the status
        // line under the last.
        const ChatAttachments views(context_->media);
        const bool showName = chatBubbleShowsName(look, own, entry.startsRun);
        double top = 0;
        for (int i = 0; i < m.attachments.size(); ++i) {
            const QSizeF view = views.viewSize(m.attachments.at(i), width);
            // A card has 8 px above its view, or 6 px, the name and 2 px for the first card when
            // it shows the name.
            double h = 8;
            if (i == 0 && showName) {
                layout.name = QRectF(kPadX, top + 6, std::min(view.width(), std::ceil(name.horizontalAdvance(look.displayName)) + 2),
                                     std::ceil(name.height()));
                h = 6 + layout.name.height() + 2;
            }
            const QRectF viewRect(kPadX, top + h, view.width(), view.height());
            h += view.height() + 8;
            if (i == m.attachments.size() - 1 && !chatMetaLabel(m, context_->use24Hour).isEmpty()) {
                // The status line starts 4 px inside the view's lower margin, so the card grows by
                // 14 and ends 4 px below it. For one unnamed card with a 56 px view: h = 8 + 56 +
                // 8 = 72, footer from 68 to 82, card height 86. Its x is set at the end, by
                // moveRight.
                layout.footer = QRectF(0, top + h - 4, metaReserve(m, own, font, context_->use24Hour) - 8, 14);
                h += 14;
            }
            layout.cards.append(QRectF(0, top, view.width() + 2 * kPadX, h));
            layout.views.append({i, viewRect});
            contentWidth = std::max(contentWidth, view.width() + 2 * kPadX);
            top += h + 5;
        }
        // The loop adds a 5 px gap after each card; the one after the last is taken off again.
        y = top - 5;
    } else {
        if (draft || chatBubbleShowsName(look, own, entry.startsRun)) {
            const QString who = draft ? QStringLiteral("Tutor") : look.displayName;
            // The whole name, rounded up, and a pixel to spare for the painter's own rounding.
            layout.name = QRectF(kPadX, y, std::min(inner, std::ceil(name.horizontalAdvance(who)) + 2 + (draft ? 56 : 0)),
                                 std::ceil(name.height()));
            contentWidth = std::max(contentWidth, layout.name.width());
            y += layout.name.height() + 2;
        }
        // No quote when either message is deleted, so a deleted text does not live on in its
        // replies. The box holds two lines, the name and the text, with 5 px above and below.
        if (m.replyTo && !m.isDeleted() && !m.replyTo->deletedAt) {
            layout.quote = QRectF(kPadX, y, inner, quote.height() * 2 + 10);
            // A quote gives the bubble at least 180 px if there is that much, so a short answer
            // does not squeeze the quoted line. Its final width follows once the bubble's is
            // known.
            contentWidth = std::max(contentWidth, std::min(inner, 180.0));
            y += layout.quote.height() + 4;
        }
        const QString visible = m.isDeleted() ? bubbleText(m) : visibleChatText(m);
        if (draft) {
            // A draft without a live card is measured here and drawn in paintText with the same
            // wrap flags; they have to stay equal or the drawn lines will not fit the box. The
            // height stops at six lines, and the tall rectangle only keeps the measuring itself
            // from being cut.
            const QRect r = body.boundingRect(QRect(0, 0, int(inner), 1 << 20), Qt::TextWordWrap | Qt::TextWrapAnywhere, m.content);
            layout.text = QRectF(kPadX, y, r.width(), std::min(r.height(), body.lineSpacing() * 6));
            contentWidth = std::max(contentWidth, double(r.width()));
            y += layout.text.height() + 2;
        } else if (!visible.isEmpty()) {
            const ChatTextForm form = m.isDeleted() ? ChatTextForm::plain : chatTextForm(visible, look.assistant);
            if (form == ChatTextForm::plain) {
                // Plain text goes through the cached runs into the caller's layout, or into a
                // local one when only the size is wanted. Any other form is built as a text
                // document, whose ideal width plays the part of the widest line.
                const TextRuns &runs = textRuns(m, context_->viewerId);
                QTextLayout local;
                QTextLayout &textLayout = textOut ? *textOut : local;
                const QSizeF used = layOut(textLayout, runs, sized(font, 15), inner - reserve, chatTextDirection(visible));
                layout.text = QRectF(kPadX, y, used.width(), used.height());
            } else {
                const auto document = chatTextDocument(visible, form, kMessageInk, AppColors::accent, font, context_->viewerId,
                                                       inner - reserve);
                const QSizeF used(std::ceil(std::min(document->idealWidth(), inner - reserve)), std::ceil(document->size().height()));
                layout.text = QRectF(kPadX, y, used.width(), used.height());
            }
            if (m.isDeleted()) {
                // Room for the block mark before the notice.
                layout.text.translate(20, 0);
            }
            // The reserve is counted into the width, so the bubble has room for the status line to
            // the right of the last text line. The 20 px are those by which a deleted notice was
            // moved.
            contentWidth = std::max(contentWidth, layout.text.width() + reserve + (m.isDeleted() ? 20 : 0));
            y += layout.text.height() + 1;
        }
        if (!m.isDeleted() && !m.attachments.isEmpty() && context_->media) {
            if (!layout.text.isNull()) {
                y += 4;
            }
            const ChatAttachments views(context_->media);
            const QSizeF column = views.columnSize(m.attachments, width);
            // Only the column's size is known here. Its views are placed after the bubble's width
            // is final, because an own message aligns them to the right side.
            layout.mediaColumn = QRectF(kPadX, y, column.width(), column.height());
            contentWidth = std::max(contentWidth, column.width());
            y += column.height() + 4;
        } else if (!m.isDeleted() && !m.attachments.isEmpty()) {
            const ChatAttachmentPainter fallback;
            // The default painter is used when no hook was set, here and in paintMessageRow; both
            // have to choose alike, or boxes would be painted by something other than what sized
            // them.
            const ChatAttachmentPainter &hook = attachments_ ? *attachments_ : fallback;
            if (!layout.text.isNull()) {
                y += 4;
            }
            for (const MurvexAttachment &a : m.attachments) {
                const QSizeF size = hook.attachmentSize(a, inner);
                layout.files.append(QRectF(kPadX, y, size.width(), size.height()));
                contentWidth = std::max(contentWidth, size.width());
                y += size.height() + 4;
            }
        }
        // The status line sits at the bottom right, in the room kept free beside the last line.
        const QString meta = draft ? QString() : chatMetaLabel(m, context_->use24Hour);
        if (!meta.isEmpty()) {
            const double w = metaReserve(m, own, font, context_->use24Hour) - 8;
            // After text alone the status line shares the text's last lines, in the reserve on the
            // right; with no text, or with attachments below it, it gets 14 px of its own. Text of
            // height 20 ends at y = 6 + 20 + 1 = 27, so the footer lies from 13 to 27 and the
            // bubble ends at 33.
            if (layout.text.isNull() || !layout.files.isEmpty() || !layout.mediaColumn.isNull()) {
                y += 14;
            }
            layout.footer = QRectF(0, y - 14, w, 14);
            contentWidth = std::max(contentWidth, w);
        }
        if (draft) {
            // paintMessageRow draws the two button labels into this strip, measured up from the
            // bubble's bottom edge.
            y += 40; // the buttons of the card
            contentWidth = std::max(contentWidth, std::min(inner, 260.0));
        }
        y += kPadY;
    }

    // Media and document widths include their padding already and are taken as they are. Other
    // content gets its padding here and is held between 56 px and maxWidth.
    const double bubbleWidth =
        mediaBody || look.fileBatch ? contentWidth : std::clamp(contentWidth + 2 * kPadX, 56.0, maxWidth);
    const double left = own ? width - inset - bubbleWidth : inset + lead;
    layout.bubble = QRectF(left, 0, bubbleWidth, y);
    if (!layout.mediaColumn.isNull()) {
        // The views of a text body's column, aligned to the bubble's side.
        const QList<QRectF> rects = ChatAttachments(context_->media)
                                        .viewRects(m.attachments, width, layout.mediaColumn.topLeft(), bubbleWidth - 2 * kPadX, own);
        for (int i = 0; i < rects.size(); ++i) {
            layout.views.append({i, rects.at(i)});
        }
    }
    if (!layout.quote.isNull() && !mediaBody) {
        // The quote spans the bubble's width, however wide its content made it.
        layout.quote.setWidth(bubbleWidth - 2 * kPadX);
    }
    if (!layout.footer.isNull() && !mediaBody) {
        // Until now the footer had x = 0. It goes to the right padding of the bubble, or of the
        // last card in a batch, whose cards can be narrower than the widest one. A media body has
        // placed its own.
        layout.footer.moveRight(look.fileBatch ? layout.cards.last().right() - kPadX : bubbleWidth - kPadX);
    }
    if (context_->selecting) {
        layout.mark = QRectF(inset, y - kMark - 2, kMark, kMark);
    }
    // Only the last bubble of a run shows the avatar, standing level with the bubble's bottom
    // edge.
    if (!own && (entry.endsRun || draft)) {
        layout.avatar = QRectF(inset + (context_->selecting ? kMark + 8 : 0), y - kAvatar, kAvatar, kAvatar);
    }
    double bottom = y;
    const auto reactions = context_->reactions.constFind(m.id);
    if (!m.isDeleted() && reactions != context_->reactions.constEnd() && !reactions->isEmpty()) {
        double x = 0;
        double chipTop = y + 4;
        QList<std::pair<QRectF, QString>> chips;
        for (const ChatReactionBadge &badge : *reactions) {
            const double w = chipWidth(badge, font);
            if (x > 0 && x + w > maxWidth) {
                x = 0;
                chipTop += 28;
            }
            chips.append({QRectF(x, chipTop, w, 24), badge.emoji});
            x += w + 4;
        }
        // Aligned to the bubble's side.
        for (auto &chip : chips) {
            // For an own message, x is the end of the last line plus its 4 px gap, so this shift
            // brings that line's right end to the bubble's right edge; the other lines move by the
            // same amount.
            chip.first.translate(own ? left + bubbleWidth - x + 4 : left, 0);
        }
        layout.chips = chips;
        bottom = chipTop + 24;
    }
    // The space below the row belongs to its height: 12 px after a run or a draft, 4 px between
    // bubbles of one run.
    layout.height = bottom + (entry.endsRun || draft ? 12 : 4);
    return layout;
}

// Builds the layout of a bubble whose photos or videos reach its edges, with its origin at the
// bubble's top left; layoutBubble then sets the side, avatar, mark and chips. It needs the media
// library and at least one photo or video, which layoutBubble checks before it calls.
void ChatEntryDelegate::layoutMediaBody(BubbleLayout &layout, const ChatEntry &entry, int width, bool own, double maxWidth,
                                        QTextLayout *textOut) const
{
    const QFont &font = font_;
    const MurvexMessage &m = entry.message;
    const ChatBubbleClass look = classifyChatBubble(m, own);
    const ChatAttachments views(context_->media);
    layout.mediaBody = true;
    // A message with both photos and videos is laid out as a video body; its photos then count as
    // other attachments and go below, beside the caption.
    layout.videoBody = look.hasVideo;
    // The media (videos for a video body, else photos), and the other attachments.
    QList<int> main;
    QList<MurvexAttachment> others;
    // Keeps each attachment's index in the message, because the views are matched to the message
    // by that index in hit tests, hover and painting, not by their order on screen.
    QList<int> otherIndex;
    for (int i = 0; i < m.attachments.size(); ++i) {
        const MurvexAttachment &a = m.attachments.at(i);
        if (layout.videoBody ? isChatVideo(a) : isChatImage(a)) {
            main << i;
        } else {
            others << a;
            otherIndex << i;
        }
    }
    QList<QSizeF> sizes;
    double w = 0;
    for (int i : main) {
        const MurvexAttachment &a = m.attachments.at(i);
        const QSize poster = layout.videoBody ? context_->media->posterSize(a) : QSize();
        const QSizeF size = layout.videoBody ? chatVideoFrame(width, poster.width(), poster.height()) : views.viewSize(a, width);
        sizes << size;
        w = std::max(w, size.width());
    }
    // The widest medium sets the bubble's width, so the name, the quote and the caption have to
    // fit into it and not the other way round.
    w = std::min(std::ceil(w), maxWidth);
    const QString visible = visibleChatText(m);
    // Other attachments call for the caption block even when there is no text, since they need a
    // filled area under the media.
    const bool hasCaption = !visible.isEmpty() || !others.isEmpty();

    const QFontMetricsF name(sized(font, 13, QFont::DemiBold));
    const QFontMetrics quote(sized(font, 12));
    double y = 0;
    // The name (a strip when the bubble has no fill) and the quote above the media.
    if (chatBubbleShowsName(look, own, entry.startsRun)) {
        layout.name = QRectF(kPadX, y + 6, std::min(w - 2 * kPadX, std::ceil(name.horizontalAdvance(look.displayName)) + 2),
                             std::ceil(name.height()));
        y = layout.name.bottom() + 4;
    }
    if (m.replyTo && !m.replyTo->deletedAt) {
        // The 6 px above the quote are needed only when no name stands there; below a name the gap
        // is in y already.
        layout.quote = QRectF(6, y + (y > 0 ? 0 : 6), w - 12, quote.height() * 2 + 10);
        y = layout.quote.bottom() + 6;
    }
    // Set only when there is a name or a quote. It marks the strip that paintMediaBody has to fill
    // when the bubble itself is transparent.
    if (y > 0) {
        layout.header = QRectF(0, 0, w, y);
    }
    // The media, one under the other: photos 2 px apart, videos without gaps.
    for (int k = 0; k < main.size(); ++k) {
        if (k > 0 && !layout.videoBody) {
            y += 2;
        }
        const QSizeF size = sizes.at(k);
        // Media narrower than the widest one keep to the reader's own side, the right, or to the
        // left for a received message.
        const double x = own ? w - size.width() : 0;
        layout.views.append({main.at(k), QRectF(x, y, size.width(), size.height())});
        y += size.height();
    }
    const QString meta = chatMetaLabel(m, context_->use24Hour);
    const double reserve = textRightInset(m, own, font, context_->use24Hour);
    if (!hasCaption) {
        // Photos or videos alone carry the status line on the last of them.
        if (!meta.isEmpty()) {
            // The 8 px gap of the reserve is taken off, and 12 are added for the 6 px that
            // chatFooterParts takes from each side of a status line on media. The badge is 18
            // high, which leaves 14 for the text after 2 px above and below.
            const double badge = metaReserve(m, own, font, context_->use24Hour) - 8 + 12;
            const QRectF last = layout.views.last().second;
            const double edge = layout.videoBody ? 8 : 6;
            layout.footer = QRectF(last.right() - edge - badge, last.bottom() - edge - 18, badge, 18);
            layout.footerOnMedia = true;
        }
        // Without a caption, the last photo of a run has to form the bubble's tail itself. A shown
        // failure keeps the tail off.
        layout.photoTail = !layout.videoBody && entry.endsRun && !look.failureShown;
    } else {
        const double top = y;
        y += 6;
        const double inner = w - 2 * kPadX;
        if (!visible.isEmpty()) {
            const ChatTextForm form = chatTextForm(visible, look.assistant);
            if (form == ChatTextForm::plain) {
                QTextLayout local;
                QTextLayout &measure = textOut ? *textOut : local;
                const QSizeF used = layOut(measure, textRuns(m, context_->viewerId), sized(font, 15), inner - reserve,
                                           chatTextDirection(visible));
                layout.text = QRectF(kPadX, y, used.width(), used.height());
            } else {
                const auto document = chatTextDocument(visible, form, kMessageInk, AppColors::accent, font, context_->viewerId,
                                                       inner - reserve);
                layout.text = QRectF(kPadX, y, std::ceil(std::min(document->idealWidth(), inner - reserve)),
                                     std::ceil(document->size().height()));
            }
            y = layout.text.bottom() + 1;
        }
        if (!others.isEmpty()) {
            if (!layout.text.isNull()) {
                y += 4;
            }
            const QSizeF column = views.columnSize(others, width);
            const QList<QRectF> rects = views.viewRects(others, width, QPointF(kPadX, y), inner, own);
            for (int k = 0; k < rects.size(); ++k) {
                layout.views.append({otherIndex.at(k), rects.at(k)});
            }
            y += column.height() + 4;
        }
        if (!meta.isEmpty()) {
            // The same rule as for a text bubble: directly after text the status line uses the
            // room beside it, otherwise it gets 14 px of its own.
            if (layout.text.isNull() || !others.isEmpty()) {
                y += 14;
            }
            const double fw = metaReserve(m, own, font, context_->use24Hour) - 8;
            layout.footer = QRectF(w - kPadX - fw, y - 14, fw, 14);
        }
        y += kPadY;
        // The caption block begins where the media end and includes its padding, so a fill under a
        // video joins it without a gap.
        layout.caption = QRectF(0, top, w, y - top);
    }
    // The height is the bubble's alone; layoutBubble replaces it once the chips and the space
    // below are known.
    layout.bubble = QRectF(0, 0, w, y);
    layout.height = y;
}

std::optional<QString> ChatEntryDelegate::linkAt(const ChatEntry &entry, const QRect &row, QPointF pos) const
{
    if (entry.kind != ChatEntry::Kind::bubble) {
        return std::nullopt;
    }
    const RowPaint &paint = rowPaint(entry, row.width(), font_);
    const BubbleLayout &layout = paint.layout;
    // From the view's coordinates to the text's own: off come the row's corner, the bubble's place
    // in the row and the text's place in the bubble.
    const QPointF local = pos - row.topLeft() - layout.bubble.topLeft() - layout.text.topLeft();
    if (paint.document) {
        return chatDocumentLinkAt(*paint.document, local);
    }
    if (paint.links.isEmpty() || !paint.text) {
        return std::nullopt;
    }
    const QTextLayout &textLayout = *paint.text;
    for (int i = 0; i < textLayout.lineCount(); ++i) {
        const QTextLine line = textLayout.lineAt(i);
        // The pointer has to be over the line's actual text. Without the test on the natural
        // width, the empty space after a short last line would count as its last character.
        if (local.y() >= line.y() && local.y() < line.y() + line.height() && local.x() >= line.x()
            && local.x() <= line.x() + line.naturalTextWidth()) {
            const int at = line.xToCursor(local.x());
            for (const auto &link : paint.links) {
                if (at >= link.first.first && at < link.first.second) {
                    return link.second;
                }
            }
        }
    }
    return std::nullopt;
}

// The outputs are written only when the answer is true, so callers set their own starting values.
// The index is the one in the message's attachments, which can differ from the order of the views.
bool ChatEntryDelegate::attachmentAt(const ChatEntry &entry, const QRect &row, QPointF pos, int *index, int *part,
                                     double *fraction) const
{
    if (entry.kind != ChatEntry::Kind::bubble || !context_->media || entry.message.attachments.isEmpty()) {
        return false;
    }
    const BubbleLayout &layout = rowPaint(entry, row.width(), font_).layout;
    const QPointF local = pos - row.topLeft() - layout.bubble.topLeft();
    for (const auto &[at, view] : layout.views) {
        if (view.contains(local) && at < entry.message.attachments.size()) {
            const ChatAttachments::Hit hit = ChatAttachments(context_->media).partAt(entry.message.attachments.at(at), view, local);
            *index = at;
            *part = int(hit.part);
            *fraction = hit.fraction;
            return true;
        }
    }
    return false;
}

// Used while a drag goes on, so the pointer need not be inside the view: only its x is passed on,
// and a hand that strays above or below the waveform keeps scrubbing. Answers nothing when the row
// has no view for that index.
std::optional<double> ChatEntryDelegate::waveformFraction(const ChatEntry &entry, const QRect &row, int index,
                                                         QPointF pos) const
{
    if (entry.kind != ChatEntry::Kind::bubble || !context_->media || index < 0 || index >= entry.message.attachments.size()) {
        return std::nullopt;
    }
    const BubbleLayout &layout = rowPaint(entry, row.width(), font_).layout;
    const QPointF local = pos - row.topLeft() - layout.bubble.topLeft();
    for (const auto &[at, view] : layout.views) {
        if (at == index) {
            return ChatAttachments(context_->media).waveformFraction(entry.message.attachments.at(at), view, local.x());
        }
    }
    return std::nullopt;
}

std::optional<QString> ChatEntryDelegate::reactionAt(const ChatEntry &entry, const QRect &row, QPointF pos) const
{
    if (entry.kind != ChatEntry::Kind::bubble) {
        return std::nullopt;
    }
    for (const auto &chip : rowPaint(entry, row.width(), font_).layout.chips) {
        // Chips are placed relative to the row and not to the bubble, so only the row's corner is
        // added.
        if (chip.first.translated(row.topLeft()).contains(pos)) {
            return chip.second;
        }
    }
    return std::nullopt;
}

// Serves the boxes in `files`, which layoutBubble fills only when there is no media library; with
// one this answers an empty rectangle and attachmentViewRect is the call to use.
QRectF ChatEntryDelegate::attachmentRect(const ChatEntry &entry, const QRect &row, int index) const
{
    if (!entry.isMessage()) {
        return {};
    }
    const BubbleLayout &layout = rowPaint(entry, row.width(), font_).layout;
    if (index < 0 || index >= layout.files.size()) {
        return {};
    }
    return layout.files.at(index).translated(layout.bubble.topLeft() + row.topLeft());
}

// Looks the view up by attachment index, since a media body lists its photos or videos before the
// other attachments whatever their order in the message.
QRectF ChatEntryDelegate::attachmentViewRect(const ChatEntry &entry, const QRect &row, int index) const
{
    if (entry.kind != ChatEntry::Kind::bubble || !context_->media || index < 0 || index >= entry.message.attachments.size()) {
        return {};
    }
    const BubbleLayout &layout = rowPaint(entry, row.width(), font_).layout;
    for (const auto &[at, view] : layout.views) {
        if (at == index) {
            return view.translated(layout.bubble.topLeft() + row.topLeft());
        }
    }
    return {};
}

// The corner paintMediaBody draws the photo's chevron in, 28 by 22 px; both have to keep the same
// numbers. An index of -1 is answered with an empty rectangle, which updateHover counts on when no
// photo lies under the pointer.
QRectF ChatEntryDelegate::photoChevronRect(const ChatEntry &entry, const QRect &row, int attachment) const
{
    if (context_->selecting || attachment < 0 || attachment >= entry.message.attachments.size()
        || !isChatImage(entry.message.attachments.at(attachment))) {
        return {};
    }
    const QRectF view = attachmentViewRect(entry, row, attachment);
    return view.isNull() ? QRectF() : QRectF(view.right() - 28, view.top(), 28, 22);
}

QRectF ChatEntryDelegate::retryRect(const ChatEntry &entry, const QRect &row) const
{
    if (entry.kind != ChatEntry::Kind::bubble || !entry.message.failed || entry.message.isDeleted()) {
        return {};
    }
    const BubbleLayout &layout = rowPaint(entry, row.width(), font_).layout;
    // Grown by 4 px sideways and 2 px up and down, the same box that paintFooter tints on hover,
    // so the tint shows just where a press counts.
    return layout.footer.isNull() ? QRectF() : layout.footer.adjusted(-4, -2, 4, 2).translated(layout.bubble.topLeft() + row.topLeft());
}

// Gives the places where the status line is drawn, from the same function that paintFooter uses,
// moved into the coordinates of `row`.
ChatFooterParts ChatEntryDelegate::statusLine(const ChatEntry &entry, const QRect &row) const
{
    if (entry.kind != ChatEntry::Kind::bubble) {
        return {};
    }
    const BubbleLayout &layout = rowPaint(entry, row.width(), font_).layout;
    if (layout.footer.isNull()) {
        return {};
    }
    const MurvexMessage &m = entry.message;
    const bool own = isOwn(m, context_->viewerId);
    const bool compact = !layout.mediaBody && !m.isDeleted() && isVoiceOnlyMessage(m);
    const QPointF origin = layout.bubble.topLeft() + row.topLeft();
    ChatFooterParts parts = chatFooterParts(m, own, layout.footer.translated(origin), layout.mediaBody && layout.footerOnMedia,
                                            compact, font_, context_->use24Hour);
    return parts;
}

void ChatEntryDelegate::setBaseFont(const QFont &font)
{
    // An equal font returns early and keeps every cached row. Another one empties the cache,
    // because the row keys do not hold the font and old layouts would still be found.
    if (font == font_) {
        return;
    }
    font_ = font;
    clearCache();
}

QRectF ChatEntryDelegate::quoteRect(const ChatEntry &entry, const QRect &row) const
{
    if (entry.kind != ChatEntry::Kind::bubble || !entry.message.replyTo) {
        return {};
    }
    const BubbleLayout &layout = rowPaint(entry, row.width(), font_).layout;
    return layout.quote.isNull() ? QRectF() : layout.quote.translated(layout.bubble.topLeft() + row.topLeft());
}

QRectF ChatEntryDelegate::chevronRect(const ChatEntry &entry, const QRect &row) const
{
    if (entry.kind != ChatEntry::Kind::bubble || context_->selecting) {
        return {};
    }
    const MurvexMessage &m = entry.message;
    const ChatBubbleClass look = classifyChatBubble(m, isOwn(m, context_->viewerId));
    // A message with photos has a chevron on each photo instead, see photoChevronRect.
    if (look.hasPhoto) {
        return {};
    }
    const QRectF bubble = rowPaint(entry, row.width(), font_).layout.bubble.translated(row.topLeft());
    return QRectF(bubble.right() - 28, bubble.top(), 28, 22);
}

// A day or unread row has no bubble and answers its whole rectangle, without touching the row
// cache.
QRectF ChatEntryDelegate::bubbleRect(const ChatEntry &entry, const QRect &row) const
{
    if (!entry.isMessage()) {
        return QRectF(row);
    }
    return rowPaint(entry, row.width(), font_).layout.bubble.translated(row.topLeft());
}

// Names everything a row's layout depends on; layouts, heights and, with a few additions, row
// images are all found by it. Whatever new state changes how a row is laid out has to be added
// here, or the cache will go on answering the old layout. The font is the exception: setBaseFont
// clears the cache instead.
QString ChatEntryDelegate::rowKey(const ChatEntry &entry, int width) const
{
    const MurvexMessage &m = entry.message;
    QString key;
    key.reserve(m.id.size() + 48);
    key += m.id;
    key += QLatin1Char('\x1f');
    key += QString::number(width);
    key += QLatin1Char('\x1f');
    key += QString::number(qHash(m.content), 36);
    // One character per flag at a fixed place, with '-' for unset, so two different sets of flags
    // cannot give the same string. A quoted message has three states: none, present ('r') and
    // deleted ('R'), because a deleted one takes the quote box away.
    const char flags[] = {entry.kind == ChatEntry::Kind::draft ? 'D' : 'B', entry.startsRun ? 's' : '-',
                          entry.endsRun ? 'e' : '-', m.failed ? 'f' : '-', m.pending ? 'p' : '-',
                          m.isDeleted() ? 'd' : '-', m.editedAt ? 'x' : '-',
                          m.replyTo ? (m.replyTo->deletedAt ? 'R' : 'r') : '-',
                          context_->selecting ? 'S' : '-', context_->use24Hour ? 'h' : '-', '\0'};
    key += QLatin1String(flags);
    if (m.replyTo) {
        // The quote follows the quoted message (its summary filled in, or deleted meanwhile).
        const MurvexReply &q = *m.replyTo;
        key += QString::number(qHash(q.snippet.value_or(QString())) ^ qHash(q.senderName.value_or(QString()))
                                   ^ qHash(q.role.value_or(QString())) ^ (q.hasAttachment ? 1u : 0u), 36);
        key += QLatin1Char('\x1f');
    }
    key += QString::number(m.attachments.size());
    const auto reactions = context_->reactions.constFind(m.id);
    if (reactions != context_->reactions.constEnd()) {
        for (const ChatReactionBadge &b : *reactions) {
            key += b.emoji;
            key += QString::number(b.count);
        }
    }
    key += QLatin1Char('\x1f');
    key += context_->viewerId.value_or(QString());
    if (context_->media && !m.attachments.isEmpty()) {
        // mediaChanged raises the generation, which makes only rows with attachments, or with a
        // photo in their quote, look new. Text rows keep their key and their cached layout while
        // pictures arrive.
        key += QStringLiteral("\x1fm%1").arg(context_->mediaGeneration);
    }
    if (context_->media && context_->replyPhotos.contains(m.id)) {
        key += QStringLiteral("\x1fq%1").arg(context_->mediaGeneration);
    }
    if (entry.kind == ChatEntry::Kind::draft && context_->draftCardHeight) {
        // Draft rows follow their live card: each change of a card's height raises this number,
        // and the row is measured again.
        key += QStringLiteral("\x1f") + QString::number(context_->draftGeneration);
    }
    return key;
}

// Returns the cached row or builds it, with the layout, the text ready to draw and the links. The
// cache owns the result and a later call may evict it, so take the reference, use it and let it
// go. Hit tests, measuring and painting all come through here, so whichever is first pays for the
// layout.
const ChatEntryDelegate::RowPaint &ChatEntryDelegate::rowPaint(const ChatEntry &entry, int width, const QFont &font) const
{
    const QString key = rowKey(entry, width);
    if (const RowPaint *found = layouts_.object(key)) {
        return *found;
    }
    auto *paint = new RowPaint;
    const bool draft = entry.kind == ChatEntry::Kind::draft;
    const MurvexMessage &m = entry.message;
    const QString visible = m.isDeleted() ? QString() : visibleChatText(m);
    const ChatTextForm form = draft || m.isDeleted() || visible.isEmpty() ? ChatTextForm::plain
                                                                           : chatTextForm(visible, m.isTutor());
    if (!draft && form == ChatTextForm::plain) {
        // Only plain text gets a layout to fill, since layoutBubble writes into it. Other forms
        // get a document below, built again at the width the layout settled on.
        paint->text = std::make_shared<QTextLayout>();
    }
    paint->layout = layoutBubble(entry, width, font, paint->text.get());
    if (!draft && form != ChatTextForm::plain) {
        paint->document = chatTextDocument(visible, form, kMessageInk, AppColors::accent, font_, context_->viewerId,
                                           paint->layout.text.width());
    }
    if (paint->text) {
        const TextRuns &runs = textRuns(m, context_->viewerId);
        paint->links = runs.links;
        paint->picture = std::make_shared<ChatTextPicture>(
            chatTextPicture(*paint->text, runs.formats, m.isDeleted() ? AppColors::textMuted : kMessageInk, runs.emoji,
                            kEmojiPixelSize));
    }
    // Heights are kept apart from the heavy layouts under the same key, so knownHeight can still
    // answer after a layout was evicted, and rebuilding the list needs no measuring for rows seen
    // before.
    heights_.insert(key, int(std::ceil(paint->layout.height)));
    layouts_.insert(key, paint);
    return *layouts_.object(key);
}

// A guess from counts alone, with no text laid out, so a long transcript opens quickly;
// measureVisibleRows replaces it near the viewport. A lone bubble of 120 characters gives 12 + 20
// + 12 for padding, one line and the gap, 18 for the name and 2 * 20 for more lines: 102. Day and
// unread rows have fixed heights, so theirs is exact.
int ChatEntryDelegate::estimatedHeight(const ChatEntry &entry)
{
    switch (entry.kind) {
    case ChatEntry::Kind::day: return 12 + 20 + 12;
    case ChatEntry::Kind::unread: return 10 + 18 + 10;
    case ChatEntry::Kind::bubble:
    case ChatEntry::Kind::draft: break;
    }
    const MurvexMessage &m = entry.message;
    int height = 2 * kPadY + 20 + (entry.endsRun ? 12 : 4);
    if (entry.startsRun) {
        height += 18;
    }
    if (m.replyTo) {
        height += 44;
    }
    height += int(m.attachments.size()) * 60;
    // Roughly 50 characters a line.
    height += int(std::min<qsizetype>(m.content.size() / 50, 40)) * 20;
    return height;
}

// Looks only at heights found earlier and never lays anything out, so it can be asked for each row
// of a long list. Nothing is answered for a row not yet measured at this width.
std::optional<int> ChatEntryDelegate::knownHeight(const ChatEntry &entry, int width) const
{
    if (!entry.isMessage()) {
        return estimatedHeight(entry);
    }
    const auto found = heights_.constFind(rowKey(entry, width));
    if (found == heights_.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

int ChatEntryDelegate::measuredHeight(const ChatEntry &entry, int width, const QFont &font) const
{
    if (!entry.isMessage()) {
        return estimatedHeight(entry);
    }
    if (const auto known = knownHeight(entry, width)) {
        return *known;
    }
    return int(std::ceil(rowPaint(entry, width, font).layout.height));
}

QSize ChatEntryDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const ChatTranscriptModel *>(index.model());
    const ChatEntry &entry = model->entryAt(index.row());
    // The minimum of 200 is the one in ChatTranscriptList::rowWidth. The width is part of the row
    // key, so the two have to agree or rows would be laid out twice.
    const int width = std::max(200, option.rect.width() > 0 ? option.rect.width()
                                                            : (option.widget ? option.widget->width() : 400));
    switch (entry.kind) {
    case ChatEntry::Kind::day: return QSize(width, 12 + 20 + 12);
    case ChatEntry::Kind::unread: return QSize(width, 10 + 18 + 10);
    case ChatEntry::Kind::bubble:
    case ChatEntry::Kind::draft: break;
    }
    return QSize(width, measuredHeight(entry, width, option.font));
}

QColor ChatEntryDelegate::bubbleFill(const ChatEntry &entry, bool hovered, bool highlighted) const
{
    const MurvexMessage &m = entry.message;
    const bool draft = entry.kind == ChatEntry::Kind::draft;
    const bool own = !draft && isOwn(m, context_->viewerId);
    const ChatBubbleClass look = classifyChatBubble(m, own);
    QColor fill;
    // A draft takes the plain surface and skips the classification's choice, highlight included.
    switch (draft ? ChatBubbleFill::surface : chatBubbleFill(look, highlighted)) {
    case ChatBubbleFill::deleted: fill = chatDeletedFill(appColorScheme()); break;
    case ChatBubbleFill::transparent: fill = Qt::transparent; break;
    case ChatBubbleFill::own: fill = kOwnFill; break;
    case ChatBubbleFill::highlighted: fill = AppColors::accentSoft; break;
    case ChatBubbleFill::surface: fill = AppColors::white; break;
    }
    // The hover tint, for bubbles that are painted and allow it.
    if (hovered && fill.alpha() > 0 && !chatBubbleHoverSuppressed(m) && !draft) {
        fill = chatMessageHoverColor(fill, own && !m.isDeleted());
    }
    return fill;
}

void ChatEntryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const ChatTranscriptModel *>(index.model());
    const ChatEntry &entry = model->entryAt(index.row());
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QFont &font = font_;

    if (entry.kind == ChatEntry::Kind::day) {
        paintChatDayChip(*painter, dayChipRect(entry, row, font), entry.label, font);
        painter->restore();
        return;
    }
    if (entry.kind == ChatEntry::Kind::unread) {
        const QFont labelFont = sized(font, 11, QFont::Bold);
        const QString label = QStringLiteral("Unread messages");
        const int w = QFontMetrics(labelFont).horizontalAdvance(label) + 16;
        const double inset = chatTranscriptInset(row.width());
        const double mid = row.top() + row.height() / 2.0;
        painter->setPen(QPen(alpha(AppColors::accent, 0.45), 1));
        painter->drawLine(QPointF(row.left() + inset, mid), QPointF(row.center().x() - w / 2.0, mid));
        painter->drawLine(QPointF(row.center().x() + w / 2.0, mid), QPointF(row.right() - inset, mid));
        painter->setFont(labelFont);
        painter->setPen(AppColors::accent);
        painter->drawText(QRectF(row.center().x() - w / 2.0, row.top(), w, row.height()), Qt::AlignCenter, label);
        painter->restore();
        return;
    }

    const MurvexMessage &m = entry.message;
    const bool highlighted = context_->highlightedId == m.id;
    const bool selected = context_->selectedIds.contains(m.id);
    const bool hovered = context_->hoveredId == m.id;
    const RowPaint &rowPainted = rowPaint(entry, row.width(), font);
    // The fill fades to its new colour (hover tint, jump highlight) and the chevrons fade in and
    // out; a fading row is drawn afresh. Rows at rest (most of them) do none of this.
    const bool active = hovered || highlighted || (context_->hasFade && context_->hasFade(m.id));
    bool fading = false;
    std::optional<QColor> fill;
    // Set anew for each row and read by paintMessageRow and paintMediaBody: the chevrons' opacity
    // from 0 to 1. These first values are the unanimated ones and hold when no fade is running.
    motion_ = {};
    motion_.chevron = hovered && !context_->selecting ? 1 : 0;
    for (int i = 0; i < m.attachments.size() && hovered; ++i) {
        motion_.photos.insert(i, context_->hoveredPhoto == i && !context_->selecting ? 1 : 0);
    }
    if (active && context_->fadedFill) {
        // The fade starts from the resting colour, without hover or highlight, when the row has no
        // fade yet. A row the pointer has just left still comes through here because hasFade knows
        // its id, and so it fades back instead of jumping.
        const QColor target = bubbleFill(entry, hovered, highlighted);
        fill = context_->fadedFill(m.id, bubbleFill(entry, false, false), target).value_or(target);
        fading = *fill != target;
        // The colour fade serves for opacity as well: a black whose alpha goes between 0 and 255
        // is faded, and its alpha is read as the value. Each chevron has a key of its own, so it
        // runs independently of the bubble's fill.
        const auto fadeIn = [this, &fading](const QString &key, bool shown) {
            const QColor wanted(0, 0, 0, shown ? 255 : 0);
            const QColor now = context_->fadedFill(key, QColor(0, 0, 0, 0), wanted).value_or(wanted);
            fading = fading || now.alpha() != wanted.alpha();
            return now.alphaF();
        };
        motion_.chevron = fadeIn(m.id + QStringLiteral("\x1f" "chevron"), hovered && !context_->selecting);
        for (int i = 0; i < m.attachments.size(); ++i) {
            if (isChatImage(m.attachments.at(i))) {
                motion_.photos.insert(i, fadeIn(m.id + QStringLiteral("\x1f" "photo") + QString::number(i),
                                                hovered && context_->hoveredPhoto == i && !context_->selecting));
            }
        }
    }
    // A row is drawn once into an image and then copied at every frame while it stays the same.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The row key covers the layout; what follows covers looks that do not move anything:
    // highlight, selection and hover. The photo, retry and quote under the pointer count only for
    // the hovered row, so the images of other rows are not lost when the pointer moves. The pixel
    // ratio keeps an image from being reused on a screen of another density.
    QString imageKey = rowKey(entry, row.width());
    imageKey += QLatin1Char(highlighted ? 'H' : '-');
    imageKey += QLatin1Char(selected ? 'L' : '-');
    imageKey += QLatin1Char(hovered ? 'O' : '-');
    imageKey += hovered ? QString::number(context_->hoveredPhoto) + QLatin1Char(context_->hoveredRetry ? 'R' : '-')
                              + QLatin1Char(context_->hoveredQuote ? 'Q' : '-')
                        : QString();
    imageKey += QString::number(ratio);
    // Only the part of the row that holds something (the whole row while it is selected), opaque
    // on the canvas, so that a frame copies a few small images; the tail pokes out at the side.
    const BubbleLayout &layout = rowPainted.layout;
    QRectF span = layout.bubble.adjusted(-8, -2, 8, 3);
    span = span.united(layout.avatar).united(layout.mark);
    for (const auto &chip : layout.chips) {
        span = span.united(chip.first.adjusted(-2, -2, 2, 2));
    }
    QRect area = selected ? QRect(QPoint(0, 0), row.size()) : span.toAlignedRect().intersected(QRect(QPoint(0, 0), row.size()));
    // Only the width is trimmed; the image is as tall as the row, so its top is the row's top.
    area.setTop(0);
    area.setBottom(row.height() - 1);
    // A note the reader has pressed (playing, scrubbed, loading) or a file being fetched changes
    // from frame to frame: its row is drawn afresh, never kept.
    bool live = false;
    if (context_->media) {
        for (const MurvexAttachment &a : m.attachments) {
            live = live || context_->media->voice(a, false) || context_->media->file(a, false);
        }
    }
    const bool keep = !fading && !live;
    if (keep) {
        if (const QImage *image = rowImages_.object(imageKey)) {
            painter->drawImage(row.topLeft() + area.topLeft(), *image);
            painter->restore();
            return;
        }
    }
    // The size is in device pixels and the ratio is set on the image, so drawing goes on in
    // logical ones. The format has no alpha, which is why the canvas colour is filled in first.
    QImage image(QSize(int(std::ceil(area.width() * ratio)), int(std::ceil(area.height() * ratio))), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(chatCanvasOf(appColorScheme()));
    {
        QPainter rowPainter(&image);
        rowPainter.setRenderHint(QPainter::Antialiasing);
        rowPainter.translate(-area.topLeft());
        QStyleOptionViewItem local = option;
        // The row is drawn as if it stood at the origin, so the image does not depend on the
        // scroll position and can be copied to wherever the row is next.
        local.rect = QRect(QPoint(0, 0), row.size());
        paintMessageRow(&rowPainter, local, entry, rowPainted, fill.value_or(bubbleFill(entry, hovered, highlighted)));
    }
    painter->drawImage(row.topLeft() + area.topLeft(), image);
    if (keep) {
        // The cost is in KiB, so large rows use up more of the cache than small ones. At a ratio
        // of 2, a 400 by 60 px area has 800 * 120 * 4 = 384,000 bytes and costs 375 + 1 = 376. The
        // image is moved into the cache only after it has been drawn and its size read.
        const int cost = int(image.sizeInBytes() / 1024) + 1;
        rowImages_.insert(imageKey, new QImage(std::move(image)), cost);
    }
    painter->restore();
}

namespace {

// A rounded box with an optional 1 px drop shadow and an optional pen inside its edge, stamped on
// the row's `background` (see stamped_shape.h; a translucent background paints it directly).
void paintRoundedBox(QPainter *painter, const QRectF &box, double radius, const QColor &fill, std::optional<QColor> pen,
                     double penWidth, std::optional<QColor> shadow, const QColor &background)
{
    StampedShape shape;
    // The key has to name each value the paint function captures, or two different boxes would
    // share one stamp. The box's size is not in it, because the paint function is handed its size.
    shape.key = QStringLiteral("box ") + QString::number(radius) + QLatin1Char(' ') + stampKey(fill) + QLatin1Char(' ')
                + stampKey(pen) + QLatin1Char('/') + QString::number(penWidth) + QLatin1Char(' ') + stampKey(shadow);
    // Room outside the box for soft edges, with a second pixel below for the shadow, which lies 1
    // px lower.
    shape.outside = QMarginsF(1, 1, 1, shadow ? 2 : 1);
    shape.corners = QMarginsF(radius + 1, radius + 1, radius + 1, radius + 1);
    shape.paint = [radius, fill, pen, penWidth, shadow](QPainter &p, QSizeF size) {
        const QRectF outline(QPointF(0, 0), size);
        if (shadow) {
            p.setPen(Qt::NoPen);
            p.setBrush(*shadow);
            p.drawRoundedRect(outline.translated(0, 1), radius, radius);
        }
        // Half the pen's width inwards, so the stroke stays inside the box and the outer edge is
        // where the layout put it.
        const double inset = pen ? penWidth / 2 : 0;
        p.setPen(pen ? QPen(*pen, penWidth) : QPen(Qt::NoPen));
        p.setBrush(fill);
        p.drawRoundedRect(outline.adjusted(inset, inset, -inset, -inset), radius, radius);
    };
    paintStamped(*painter, box, shape, background);
}

} // namespace

// Splits the status line's box into label and icon, for painting and for
// ChatEntryDelegate::statusLine alike. The label is right aligned, so positions are worked out
// from the right edge, and at most one icon is placed: the tick, or the pending or failed one.
ChatFooterParts chatFooterParts(const MurvexMessage &m, bool own, const QRectF &box, bool onMedia, bool compact,
                                const QFont &font, bool use24Hour)
{
    ChatFooterParts parts;
    parts.label = chatMetaLabel(m, use24Hour);
    parts.font = sized(font, compact ? 10 : 11, m.failed ? QFont::Bold : QFont::Medium);
    // On media the box includes the badge's own padding, 6 px at the sides and 2 px above and
    // below, which layoutMediaBody added.
    const QRectF footerBox = onMedia ? box.adjusted(6, 2, -6, -2) : box;
    QRectF label = footerBox;
    const double text = QFontMetricsF(parts.font).horizontalAdvance(parts.label);
    parts.tick = own && !m.pending && !m.failed && !m.isDeleted();
    if (parts.tick || m.pending || m.failed) {
        const int size = compact ? 12 : 14;
        // The tick follows the label; the spinner and the error icon stand before it.
        if (parts.tick) {
            // With the box ending at 100 and a size of 14, the label ends at 84 and the tick lies
            // from 86 to 100. Without a tick the label ends at 100, and for a text of 40 px the
            // icon lies from 44 to 58.
            label.setRight(label.right() - 16);
            parts.icon = QRectF(label.right() + 2, label.center().y() - size / 2.0, size, size);
        } else {
            label.setLeft(label.left() + 16);
            parts.icon = QRectF(label.right() - text - 2 - size, label.center().y() - size / 2.0, size, size);
        }
    }
    parts.text = QRectF(label.right() - text, label.top(), text, label.height());
    parts.labelBox = label;
    return parts;
}

namespace {

// The status line: the time and state, the state's icon, and the tick of a sent own message.
void paintFooter(QPainter *painter, const MurvexMessage &m, bool own, const QRectF &box, bool onMedia, bool compact,
                 bool hoveredRetry, const QFont &font, bool use24Hour)
{
    const ChatFooterParts parts = chatFooterParts(m, own, box, onMedia, compact, font, use24Hour);
    // A failure outranks the side: it is shown in the danger colour for own messages too, and
    // keeps it on media.
    QColor color = m.failed ? AppColors::danger : own ? kOwnStatus : chatTimeOf(appColorScheme());
    if (onMedia) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(argbColor(0x66111B21));
        painter->drawRoundedRect(box, 6, 6);
        color = m.failed ? AppColors::danger : argbColor(0xE6FFFFFF);
    } else if (m.failed && hoveredRetry) {
        // The retry's hover highlight.
        painter->setPen(Qt::NoPen);
        painter->setBrush(alpha(kChatInk, 0.08));
        painter->drawRoundedRect(box.adjusted(-4, -2, 4, 2), 6, 6);
    }
    const QColor muted = compact && !m.failed ? alpha(color, 0.72) : color;
    painter->setFont(parts.font);
    const QRectF &icon = parts.icon;
    const int size = int(icon.width());
    if (parts.tick) {
        paintChatGlyph(*painter, KitGlyph::check, icon, size, muted);
    } else if (m.pending) {
        QPen pen(muted, 1.4);
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        const double spinner = compact ? 9 : 10;
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. This one
        // starts at the top, 90 degrees, and runs 270 clockwise; the angles are fixed, so the arc
        // does not turn and the row image can be kept.
        painter->drawArc(QRectF(icon.center().x() - spinner / 2, icon.center().y() - spinner / 2, spinner, spinner), 90 * 16,
                         -270 * 16);
    } else if (m.failed) {
        paintChatGlyph(*painter, KitGlyph::errorOutline, icon, size, color);
    }
    painter->setPen(m.failed ? color : muted);
    painter->drawText(parts.labelBox, Qt::AlignRight | Qt::AlignVCenter, parts.label);
}

// The chevron that opens a menu: over a gradient that fades in from the colour behind it, or, on
// a photo, white on a dark gradient.
void paintChevron(QPainter *painter, const QRectF &corner, const QColor &behind, bool onMedia, double radius)
{
    QLinearGradient fade(corner.topLeft(), corner.topRight());
    QColor solid = onMedia ? argbColor(0x66000000) : behind;
    // The same colour with no alpha, so only the opacity changes along the gradient. It is full
    // from 45 % of the width on, which is where the glyph needs its ground.
    QColor clear = solid;
    clear.setAlpha(0);
    fade.setColorAt(0, clear);
    fade.setColorAt(0.45, solid);
    fade.setColorAt(1, solid);
    QPainterPath path;
    path.addRoundedRect(corner, radius, radius);
    painter->fillPath(path, fade);
    const QColor ink = onMedia ? AppColors::white : alpha(kChatInk, 0.62);
    paintChatGlyph(*painter, KitGlyph::expandMore, corner.translated(3, 0), 18, ink);
}

} // namespace

// Expects the painter at the bubble's origin and a message whose replyTo is set; both callers test
// that. Draws the frame, the bar at the left, the thumbnail if the quoted message has a photo, and
// then the two lines in what room is left.
void ChatEntryDelegate::paintQuote(QPainter *painter, const MurvexMessage &m, const QRectF &box) const
{
    const QFont &font = font_;
    painter->setPen(Qt::NoPen);
    QPainterPath frame;
    frame.addRoundedRect(box, 8, 8);
    painter->fillPath(frame, alpha(AppColors::accent, 0.08));
    if (context_->hoveredId == m.id && context_->hoveredQuote && !context_->selecting) {
        painter->fillPath(frame, alpha(kChatInk, 0.08));
    }
    painter->save();
    // The clip gives the 3 px bar the frame's rounded corners; save and restore end it before the
    // text is drawn.
    painter->setClipPath(frame);
    painter->fillRect(QRectF(box.left(), box.top(), 3, box.height()), AppColors::accent);
    painter->restore();
    const QFont quoteFont = sized(font, 12);
    const QFontMetrics qfm(quoteFont);
    QRectF q = box.adjusted(10, 5, -6, -5);
    // The quoted message's first photo, when it is loaded, on the right.
    const auto replyPhoto = context_->replyPhotos.constFind(m.id);
    if (replyPhoto != context_->replyPhotos.constEnd()) {
        // The thumbnail's place is taken whether the picture is ready or not, so the lines do not
        // shift when it arrives.
        const QRectF thumb(q.right() - 36, box.center().y() - 18, 36, 36);
        QPainterPath clip;
        clip.addRoundedRect(thumb, 4, 4);
        const ChatMediaLibrary::Photo picture =
            context_->media ? context_->media->photo(replyPhoto->storageKey) : ChatMediaLibrary::Photo{};
        if (picture.status == ChatMediaLibrary::PhotoStatus::ready && !picture.picture.isNull()) {
            painter->save();
            painter->setClipPath(clip);
            // Scaled until it covers the square, centred, with the overhang clipped: a picture of
            // 400 by 200 becomes 72 by 36 and loses 18 px at each side.
            const QSizeF cover = QSizeF(picture.picture.size()).scaled(thumb.size(), Qt::KeepAspectRatioByExpanding);
            painter->drawImage(QRectF(thumb.center() - QPointF(cover.width() / 2, cover.height() / 2), cover), picture.picture);
            painter->restore();
        } else {
            painter->fillPath(clip, alpha(AppColors::accent, 0.08));
            paintChatGlyph(*painter, KitGlyph::photo, thumb, 18, AppColors::accent);
        }
        q.setRight(thumb.left() - 8);
    }
    painter->setFont(sized(font, 12, QFont::Bold));
    painter->setPen(AppColors::accent);
    painter->drawText(QRectF(q.left(), q.top(), q.width(), qfm.height()), Qt::AlignLeft,
                      qfm.elidedText(quoteName(*m.replyTo), Qt::ElideRight, int(q.width())));
    const QString quoted = renderChatMentions(quoteText(*m.replyTo));
    QRectF line(q.left(), q.top() + qfm.height(), q.width(), qfm.height());
    // Without a thumbnail, the caption's icon before the text.
    if (replyPhoto == context_->replyPhotos.constEnd()) {
        if (const std::optional<KitGlyph> glyph = chatCaptionGlyph(replyCaptionIcon(quoted))) {
            paintChatGlyph(*painter, *glyph, QRectF(line.left(), line.top(), 14, line.height()), 14, chatTimeOf(appColorScheme()));
            line.setLeft(line.left() + 18);
        }
    }
    painter->setFont(quoteFont);
    painter->setPen(chatTimeOf(appColorScheme()));
    painter->drawText(line, Qt::AlignLeft, qfm.elidedText(quoted, Qt::ElideRight, int(line.width())));
}

// Draws the text in whichever form rowPaint prepared, at the place the layout gave it. It expects
// the painter at the bubble's origin and leaves it there.
void ChatEntryDelegate::paintText(QPainter *painter, const MurvexMessage &m, const RowPaint &rowPainted, bool draft) const
{
    const BubbleLayout &layout = rowPainted.layout;
    painter->setFont(sized(font_, 15));
    painter->setPen(m.isDeleted() ? AppColors::textMuted : kMessageInk);
    if (draft) {
        painter->drawText(layout.text, Qt::TextWordWrap | Qt::TextWrapAnywhere, m.content);
    } else if (rowPainted.document) {
        // The document draws from its own origin, so the painter is moved to the text's corner and
        // back again; what follows still counts from the bubble's.
        painter->translate(layout.text.topLeft());
        paintChatDocument(*painter, *rowPainted.document, kMessageInk);
        painter->translate(-layout.text.topLeft());
    } else if (rowPainted.picture) {
        paintChatTextPicture(*painter, layout.text.topLeft(), *rowPainted.picture);
    }
}

// Paints one message in the order of its layers: selection tint, mark and avatar in row
// coordinates, then the bubble and its content from the bubble's origin, then the chips in row
// coordinates again. `fill` may be halfway through a fade and is therefore handed in rather than
// worked out here.
void ChatEntryDelegate::paintMessageRow(QPainter *painter, const QStyleOptionViewItem &option, const ChatEntry &entry,
                                        const RowPaint &rowPainted, const QColor &fill) const
{
    const QRect row = option.rect;
    const QFont &font = font_;
    const MurvexMessage &m = entry.message;
    const bool draft = entry.kind == ChatEntry::Kind::draft;
    const bool own = !draft && isOwn(m, context_->viewerId);
    const ChatBubbleClass look = classifyChatBubble(m, own);
    const bool highlighted = context_->highlightedId == m.id;
    const bool selected = context_->selectedIds.contains(m.id);
    const bool hovered = context_->hoveredId == m.id;
    const BubbleLayout &layout = rowPainted.layout;
    // What lies under the row's shapes: the canvas, or the selection's tint (painted directly).
    const QColor background = selected ? QColor(Qt::transparent) : chatCanvasOf(appColorScheme());
    if (selected) {
        painter->fillRect(row, alpha(AppColors::accent, 0.08));
    }
    if (!layout.mark.isNull()) {
        const QRectF mark = layout.mark.translated(row.topLeft());
        paintChatGlyph(*painter, selected ? KitGlyph::checkCircle : KitGlyph::radioUnchecked, mark, 22,
                       selected ? AppColors::accent : AppColors::textMuted);
    }
    if (!layout.avatar.isNull()) {
        const QRectF avatar = layout.avatar.translated(row.topLeft());
        const bool tutor = draft || look.assistant;
        const QColor disc = tutor ? AppColors::accent : alpha(AppColors::accent, 0.14);
        StampedShape circle;
        // The disc's colour is all that is named, since the paint function captures nothing else.
        circle.key = QStringLiteral("avatar ") + stampKey(disc);
        circle.corners = QMarginsF(avatar.width() / 2, avatar.height() / 2, avatar.width() / 2, avatar.height() / 2);
        circle.paint = [disc](QPainter &p, QSizeF size) {
            p.setPen(Qt::NoPen);
            p.setBrush(disc);
            p.drawEllipse(QRectF(QPointF(0, 0), size));
        };
        paintStamped(*painter, avatar, circle, background);
        painter->setFont(sized(font, 11, QFont::DemiBold));
        painter->setPen(tutor ? AppColors::white : AppColors::accent);
        painter->drawText(avatar, Qt::AlignCenter, tutor ? QStringLiteral("T") : initialsFor(look.displayName));
    }
    if (draft && context_->draftCardHeight) {
        // The live card covers the bubble's box and draws all the rest itself, so only the mark
        // and the avatar are needed from the row.
        return;
    }
    if (m.pending) {
        // Holds for the rest of the row, status line and chips included. That is why the chevron
        // below multiplies the opacity instead of setting its own.
        painter->setOpacity(0.72);
    }
    const QRectF bubble = layout.bubble.translated(row.topLeft());
    // From here on coordinates are the bubble's, until the translation back before the chips. A
    // return in between would leave the painter shifted.
    painter->translate(bubble.topLeft());
    const QRectF shape(QPointF(0, 0), bubble.size());

    std::optional<QColor> border;
    double borderWidth = 0;
    switch (draft ? ChatBubbleBorder::none : chatBubbleBorder(look, highlighted)) {
    case ChatBubbleBorder::none: break;
    case ChatBubbleBorder::deleted: border = kDeletedBorder, borderWidth = 1; break;
    case ChatBubbleBorder::highlighted: border = AppColors::accent, borderWidth = 1.5; break;
    case ChatBubbleBorder::failed: border = alpha(AppColors::danger, 0.85), borderWidth = 1; break;
    }
    if (draft) {
        border = AppColors::border;
        borderWidth = 1;
    }
    const std::optional<QColor> shadow = chatBubbleHasShadow(look, highlighted) ? std::optional<QColor>(chatBubbleShadow())
                                                                                : std::nullopt;
    const bool tail = !draft && chatBubbleHasTail(look, entry.endsRun);
    // A transparent bubble has no shape and no border of its own. A batch of documents is left out
    // too, because each of its cards is boxed separately.
    if (fill.alpha() > 0) {
        if (tail) {
            SpeechBubblePainter bubblePainter;
            bubblePainter.fill = fill;
            bubblePainter.outgoing = own;
            bubblePainter.borderColor = border;
            bubblePainter.borderWidth = borderWidth;
            bubblePainter.shadowColor = shadow;
            paintStamped(*painter, shape, bubblePainter.stamp(), background);
        } else if (!look.fileBatch) {
            paintRoundedBox(painter, shape, 12, fill, border, borderWidth, shadow, background);
        }
    }
    if (layout.mediaBody) {
        paintMediaBody(painter, entry, rowPainted, own, fill, highlighted);
    } else if (look.fileBatch) {
        // One card per document, in the card colour with the bubble's border and shadow.
        const QColor card = look.ownTint ? kOwnFill : highlighted ? AppColors::accentSoft : AppColors::white;
        for (const QRectF &box : layout.cards) {
            paintRoundedBox(painter, box, 12, card, border, borderWidth,
                            highlighted ? std::nullopt : std::optional<QColor>(chatBubbleShadow()), background);
        }
        if (!layout.name.isNull()) {
            painter->setFont(sized(font, 13, QFont::DemiBold));
            painter->setPen(AppColors::accent);
            // One pixel more than the box, so that rounding in the painter's metrics does not put
            // an ellipsis on a name that fits.
            painter->drawText(layout.name, Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetricsF(painter->font()).elidedText(look.displayName, Qt::ElideRight, layout.name.width() + 1));
        }
        for (const auto &[at, view] : layout.views) {
            ChatAttachments(context_->media).paintView(painter, m.attachments.at(at), view, own);
        }
    } else {
        if (!layout.name.isNull()) {
            painter->setFont(sized(font, 13, QFont::DemiBold));
            painter->setPen(AppColors::accent);
            const QString who = draft ? QStringLiteral("Tutor") : look.displayName;
            const QFontMetricsF fm(painter->font());
            painter->drawText(layout.name, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(who, Qt::ElideRight, layout.name.width() + 1));
            if (draft) {
                const QRectF pill(std::ceil(fm.horizontalAdvance(who)) + kPadX + 8, layout.name.top(), 44, layout.name.height());
                painter->setPen(Qt::NoPen);
                painter->setBrush(AppColors::accentSoft);
                painter->drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
                painter->setFont(sized(font, 11, QFont::Medium));
                painter->setPen(AppColors::accentStrong);
                painter->drawText(pill, Qt::AlignCenter, QStringLiteral("Draft"));
            }
        }
        if (!layout.quote.isNull() && m.replyTo) {
            paintQuote(painter, m, layout.quote);
        }
        // Stands in the 20 px by which the layout moved the notice to the right.
        if (m.isDeleted()) {
            // The deleted notice: a block mark before the italic text.
            paintChatGlyph(*painter, KitGlyph::block, QRectF(layout.text.left() - 20, layout.text.top(), 16, 20), 15,
                           AppColors::textMuted);
        }
        if (!layout.text.isNull()) {
            paintText(painter, m, rowPainted, draft);
        }
        if (!layout.views.isEmpty()) {
            for (const auto &[at, view] : layout.views) {
                ChatAttachments(context_->media).paintView(painter, m.attachments.at(at), view, own);
            }
        }
        if (!layout.files.isEmpty()) {
            const ChatAttachmentPainter fallback;
            const ChatAttachmentPainter &hook = attachments_ ? *attachments_ : fallback;
            painter->setFont(sized(font, 13));
            for (int i = 0; i < layout.files.size() && i < m.attachments.size(); ++i) {
                hook.paintAttachment(*painter, layout.files.at(i), m.attachments.at(i), own);
            }
        }
    }
    // A media body has drawn its status line itself, partly on top of the last photo or video.
    if (!layout.footer.isNull() && !layout.mediaBody) {
        const bool compact = !m.isDeleted() && isVoiceOnlyMessage(m);
        paintFooter(painter, m, own, layout.footer, false, compact, hovered && context_->hoveredRetry, font, context_->use24Hour);
    }
    if (draft) {
        // The card's own field and buttons are live widgets over this row while it is visible.
        painter->setFont(sized(font, 13, QFont::DemiBold));
        painter->setPen(AppColors::accent);
        painter->drawText(QRectF(kPadX, bubble.height() - kPadY - 34, bubble.width() - 2 * kPadX, 30), Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("Send to group    Discard"));
    }
    // The hover chevron that opens the message menu (photos carry their own menus).
    if (motion_.chevron > 0 && !context_->selecting && !look.hasPhoto && !draft) {
        const bool onMedia = layout.videoBody;
        const QRectF corner(shape.right() - 28, 0, 28, 22);
        // A batch of documents has no fill of its own: the chevron blends into its first card.
        const QColor behind = look.fileBatch ? (look.ownTint ? kOwnFill : highlighted ? AppColors::accentSoft : AppColors::white)
                              : fill.alpha() > 0 ? fill
                                                 : AppColors::white;
        painter->save();
        painter->setOpacity(painter->opacity() * motion_.chevron);
        paintChevron(painter, corner, behind, onMedia, onMedia ? 14 : 12);
        painter->restore();
    }
    // Chips were laid out relative to the row, so the painter goes back to the row's origin for
    // them.
    painter->translate(-bubble.topLeft());
    if (!layout.chips.isEmpty()) {
        const auto reactions = context_->reactions.value(m.id);
        painter->setFont(sized(font, 13));
        // Chip places come from the cached layout and badges from the context; the loop stops at
        // the shorter of the two, so a difference between them cannot read past an end.
        for (int i = 0; i < layout.chips.size() && i < reactions.size(); ++i) {
            const ChatReactionBadge &badge = reactions.at(i);
            const QRectF chip = layout.chips.at(i).first.translated(row.topLeft());
            // The chip's pen on its edge, as drawn unstamped before: the box is the pen's middle.
            const double penWidth = badge.mine ? 1.5 : 1;
            paintRoundedBox(painter, chip.adjusted(-penWidth / 2, -penWidth / 2, penWidth / 2, penWidth / 2), 12,
                            badge.mine ? AppColors::surfaceHigh : AppColors::white, alpha(AppColors::border, badge.mine ? 0.95 : 0.65),
                            penWidth, std::nullopt, background);
            painter->setPen(kMessageInk);
            painter->drawText(chip, Qt::AlignCenter, chatReactionChipText(badge.emoji, badge.count));
        }
    }
}

// Draws inside a clip of the bubble's outline, so square pictures get its corners, and ends the
// clip before the video's border and the status line. The painter has to be at the bubble's
// origin.
void ChatEntryDelegate::paintMediaBody(QPainter *painter, const ChatEntry &entry, const RowPaint &rowPainted, bool own,
                                       const QColor &fill, bool highlighted) const
{
    const QFont &font = font_;
    const MurvexMessage &m = entry.message;
    const BubbleLayout &layout = rowPainted.layout;
    const ChatBubbleClass look = classifyChatBubble(m, own);
    const ChatAttachments views(context_->media);
    const QRectF shape(QPointF(0, 0), layout.bubble.size());
    painter->save();
    // Photos are clipped to the bubble (its outline with the tail at the end of a run), videos to
    // 14 px corners.
    QPainterPath outline;
    if (layout.videoBody) {
        outline.addRoundedRect(shape, 14, 14);
    } else if (entry.endsRun) {
        outline = speechBubblePath(shape.size(), own);
    } else {
        outline.addRoundedRect(shape, 12, 12);
    }
    painter->setClipPath(outline);
    // The name and the quote on a strip of their own when the bubble has no fill.
    if (!layout.header.isNull() && fill.alpha() == 0) {
        painter->fillRect(layout.header, highlighted ? AppColors::accentSoft : AppColors::white);
    }
    if (!layout.name.isNull()) {
        painter->setFont(sized(font, 13, QFont::DemiBold));
        painter->setPen(AppColors::accent);
        painter->drawText(layout.name, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(painter->font()).elidedText(look.displayName, Qt::ElideRight, layout.name.width() + 1));
    }
    if (!layout.quote.isNull() && m.replyTo) {
        paintQuote(painter, m, layout.quote);
    }
    // The caption block: the own fill or the surface under a video, the bubble's fill under photos.
    if (!layout.caption.isNull() && layout.videoBody) {
        painter->fillRect(layout.caption, own ? kOwnFill : AppColors::white);
    }
    for (const auto &[at, view] : layout.views) {
        const MurvexAttachment &a = m.attachments.at(at);
        const bool main = layout.videoBody ? isChatVideo(a) : isChatImage(a);
        if (!main) {
            // Attachments of the other kind were placed in the caption block and are drawn by the
            // general view, without the treatment of a full-width medium.
            views.paintView(painter, a, view, own);
            continue;
        }
        if (layout.videoBody) {
            views.paintVideo(painter, a, view, 0, chatVideoDurationLabel(a, m.content));
        } else {
            // Either the last view or one that reaches the bubble's bottom edge; the half pixel
            // allows for rounded heights.
            const bool last = at == layout.views.last().first || view.bottom() >= shape.bottom() - 0.5;
            if (layout.photoTail && last) {
                // The last photo takes the bubble's outline, its tail included.
                const QPainterPath tailOutline = speechBubblePath(shape.size(), own).intersected([&, view = view] {
                    QPainterPath band;
                    band.addRect(QRectF(-10, view.top(), shape.width() + 20, view.height()));
                    return band;
                }());
                painter->setClipping(false);
                views.paintPhoto(painter, a, view, &tailOutline);
                painter->setClipPath(outline);
            } else {
                views.paintPhoto(painter, a, view);
            }
            // The photo's own chevron while the pointer is over it.
            if (const double shown = motion_.photos.value(at); shown > 0 && !context_->selecting) {
                painter->save();
                painter->setOpacity(painter->opacity() * shown);
                paintChevron(painter, QRectF(view.right() - 28, view.top(), 28, 22), Qt::black, true, 12);
                painter->restore();
            }
        }
    }
    if (!layout.text.isNull()) {
        paintText(painter, m, rowPainted, false);
    }
    // Ends the clip, which would otherwise cut the outer half of the antialiased border drawn
    // next.
    painter->restore();
    if (layout.videoBody) {
        painter->setPen(QPen(argbColor(0x24111B21), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
    if (!layout.footer.isNull()) {
        paintFooter(painter, m, own, layout.footer, layout.footerOnMedia, false,
                    context_->hoveredId == m.id && context_->hoveredRetry, font, context_->use24Hour);
    }
}

// ---------------------------------------------------------------------------------------------
// ChatTranscriptList

ChatTranscriptList::ChatTranscriptList(QWidget *parent)
    : QAbstractItemView(parent), model_(new ChatTranscriptModel(this)), delegate_(new ChatEntryDelegate(&context_, this))
{
    setObjectName(QStringLiteral("chat-transcript"));
    setModel(model_);
    setItemDelegate(delegate_);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, move events come only while a button is held, and hover needs them all the
    // time.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // The canvas is filled by paintEvent; a style sheet here would make every frame pay for it.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(24);
    delegate_->setBaseFont(font());
    fadeClock_.start();
    // About 60 frames a second, and only while something fades: fadedFill starts the timer and the
    // handler below stops it.
    fadeFrames_.setInterval(16);
    connect(&fadeFrames_, &QTimer::timeout, this, [this] {
        const qint64 now = fadeClock_.elapsed();
        for (auto it = fading_.begin(); it != fading_.end();) {
            const auto fade = fades_.constFind(*it);
            // Drops the keys whose fade has ended or is gone. The viewport is updated before the
            // timer stops, so a last frame shows the final colours.
            it = fade == fades_.constEnd() || !fade->runningAt(now) ? fading_.erase(it) : std::next(it);
        }
        viewport()->update();
        if (fading_.isEmpty()) {
            fadeFrames_.stop();
        }
    });
    // The delegate asks for colours through these callbacks while it paints, and the clock and the
    // fades stay here in the widget.
    context_.fadedFill = [this](const QString &key, const QColor &resting, const QColor &target) {
        return fadedFill(key, resting, target);
    };
    context_.hasFade = [this](const QString &id) { return fades_.contains(id); };
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // New rows come near the viewport with a scroll, so they are measured first, then the
        // draft cards follow their rows, and listeners hear of the offset last, when the heights
        // are settled.
        measureVisibleRows();
        placeDraftCards();
        emit offsetChanged(offset(), maxExtent());
    });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { emit offsetChanged(offset(), maxExtent()); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        // Set when a waveform drag ends, whose release the base class still reports as a click.
        // exchange clears it, so one drag takes away one click at most.
        if (std::exchange(swallowClick_, false)) {
            return;
        }
        const QString id = index.data(ChatTranscriptModel::MessageIdRole).toString();
        // While selecting, a click on a message only toggles it; links, media and menus are out of
        // reach.
        if (context_.selecting) {
            if (!id.isEmpty()) {
                emit selectionToggled(id);
            }
            return;
        }
        // The signal brings only the index, so the exact point comes from mouseReleaseEvent. The
        // tests below run from the topmost thing to the broadest, and the first that holds ends
        // the handler: chevrons lie over text and pictures and come first, the plain message comes
        // last.
        const QPoint at = lastRelease_;
        const ChatEntry &entry = model_->entryAt(index.row());
        if (!id.isEmpty() && delegate_->chevronRect(entry, visualRect(index)).contains(at)) {
            emit messageContextMenu(id, viewport()->mapToGlobal(at), -1);
            return;
        }
        // A photo's own chevron opens that photo's menu.
        for (int i = 0; !id.isEmpty() && i < entry.message.attachments.size(); ++i) {
            if (delegate_->photoChevronRect(entry, visualRect(index), i).contains(at)) {
                emit messageContextMenu(id, viewport()->mapToGlobal(at), i);
                return;
            }
        }
        if (const auto link = delegate_->linkAt(entry, visualRect(index), at)) {
            emit linkActivated(*link);
            return;
        }
        if (delegate_->quoteRect(entry, visualRect(index)).contains(at) && entry.message.replyTo
            && !entry.message.replyTo->id.isEmpty()) {
            emit quoteActivated(entry.message.replyTo->id);
            return;
        }
        int attachment = -1;
        int part = 0;
        double fraction = 0;
        if (!id.isEmpty() && delegate_->attachmentAt(entry, visualRect(index), at, &attachment, &part, &fraction)) {
            emit attachmentActivated(id, attachment, part, fraction);
            return;
        }
        if (const auto emoji = delegate_->reactionAt(entry, visualRect(index), at)) {
            emit reactionClicked(id, *emoji);
            return;
        }
        if (!id.isEmpty()) {
            emit messageActivated(id, QCursor::pos());
        }
    });
}

void ChatTranscriptList::mousePressEvent(QMouseEvent *event)
{
    // The mouse's back and forward buttons belong to the page (its back request).
    if (event->button() == Qt::BackButton || event->button() == Qt::ForwardButton) {
        // An ignored event goes on to the parent widget; swallowing it here would break going back
        // with the mouse.
        event->ignore();
        return;
    }
    // Each press starts clean, so a flag or a drag left from an earlier press cannot touch this
    // one.
    swallowClick_ = false;
    scrub_.reset();
    if (event->button() == Qt::LeftButton && !context_.selecting) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid()) {
            const ChatEntry &entry = model_->entryAt(index.row());
            int attachment = -1;
            int part = 0;
            double fraction = 0;
            if (!entry.message.id.isEmpty()
                && delegate_->attachmentAt(entry, visualRect(index), event->position(), &attachment, &part, &fraction)) {
                if (ChatAttachments::Part(part) == ChatAttachments::Part::waveform) {
                    // A press on a waveform might be a click or a drag; the message's id is kept
                    // rather than its row, since rows can be replaced before the button comes up.
                    scrub_ = Scrub{entry.message.id, attachment, event->position().toPoint(), false};
                }
                const ChatAttachmentView view = chatAttachmentView(entry.message.attachments.at(attachment));
                if (view == ChatAttachmentView::audio || view == ChatAttachmentView::video) {
                    // Told at the press already, ahead of the click that will play it.
                    emit playableMediaPressed();
                }
            }
        }
    }
    // The base class notes the pressed row here and needs it to report a click on release.
    QAbstractItemView::mousePressEvent(event);
}

void ChatTranscriptList::mouseMoveEvent(QMouseEvent *event)
{
    QAbstractItemView::mouseMoveEvent(event);
    if (scrub_ && (event->buttons() & Qt::LeftButton)) {
        // Below the system's drag distance the press stays a click, so a slightly shaking hand can
        // still start playback at a point.
        if (!scrub_->dragging && (event->position().toPoint() - scrub_->pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
            scrub_->dragging = true;
        }
        // Looked up afresh with every move; when the message has no row any more, nothing is
        // reported.
        const int row = model_->rowOfMessage(scrub_->messageId);
        if (scrub_->dragging && row >= 0) {
            const QModelIndex index = model_->index(row, 0);
            if (const auto fraction = delegate_->waveformFraction(model_->entryAt(row), visualRect(index), scrub_->index,
                                                                  event->position())) {
                emit waveformScrubbed(scrub_->messageId, scrub_->index, *fraction);
            }
        }
        // While a waveform is held, the hover stays as it was.
        return;
    }
    updateHover(event->position());
}

// Works out what lies under the pointer and the cursor shape for it. A message counts as hovered
// only over its bubble, whereas chips, which lie outside it, change the cursor but not the hover.
// The hit tests use rowPaint, so the row under the pointer is laid out if it was not yet.
void ChatTranscriptList::updateHover(QPointF position)
{
    const QModelIndex index = indexAt(position.toPoint());
    std::optional<QString> hovered;
    int photo = -1;
    bool retry = false;
    bool quote = false;
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (index.isValid()) {
        const ChatEntry &entry = model_->entryAt(index.row());
        const QRect rect = visualRect(index);
        if (entry.kind == ChatEntry::Kind::bubble && delegate_->bubbleRect(entry, rect).contains(position)) {
            hovered = entry.message.id;
            for (int i = 0; i < entry.message.attachments.size(); ++i) {
                if (isChatImage(entry.message.attachments.at(i)) && delegate_->attachmentViewRect(entry, rect, i).contains(position)) {
                    photo = i;
                }
            }
            retry = delegate_->retryRect(entry, rect).contains(position);
            quote = delegate_->quoteRect(entry, rect).contains(position);
        }
        if (context_.selecting) {
            shape = entry.isMessage() ? Qt::PointingHandCursor : Qt::ArrowCursor;
        } else if (retry || delegate_->linkAt(entry, rect, position) || delegate_->reactionAt(entry, rect, position)
                   || delegate_->chevronRect(entry, rect).contains(position)
                   || delegate_->photoChevronRect(entry, rect, photo).contains(position)
                   || delegate_->quoteRect(entry, rect).contains(position)) {
            shape = Qt::PointingHandCursor;
        } else if (photo >= 0) {
            shape = Qt::PointingHandCursor;
        }
    }
    viewport()->setCursor(shape);
    // Repaints only when something differs. Moves inside one bubble are frequent and would
    // otherwise each cost a frame.
    if (hovered != context_.hoveredId || photo != context_.hoveredPhoto || retry != context_.hoveredRetry
        || quote != context_.hoveredQuote) {
        context_.hoveredId = hovered;
        context_.hoveredPhoto = photo;
        context_.hoveredRetry = retry;
        context_.hoveredQuote = quote;
        viewport()->update();
    }
}

// Called by the delegate while it paints: notes the colour wanted now and answers the one to draw.
// A change of target in mid-fade is handed to retarget, and the answer is `target` itself once the
// fade is over, which is how the delegate knows that the row is at rest.
std::optional<QColor> ChatTranscriptList::fadedFill(const QString &key, const QColor &resting, const QColor &target)
{
    const qint64 now = fadeClock_.elapsed();
    // With reduced motion the colour changes at once, and a fade kept from before is dropped so
    // that it does not resume later.
    if (shouldReduceMotion()) {
        fades_.remove(key);
        return target;
    }
    auto found = fades_.find(key);
    if (found == fades_.end()) {
        // At rest and without a history there is nothing to fade, so untouched rows get no entry.
        if (target == resting) {
            return target;
        }
        // Leaving its resting colour for the first time: from there.
        found = fades_.insert(key, ChatColorFade(resting));
    }
    found->retarget(target, now);
    if (!found->runningAt(now)) {
        fading_.remove(key);
        return target;
    }
    fading_.insert(key);
    if (!fadeFrames_.isActive()) {
        fadeFrames_.start();
    }
    return found->colorAt(now);
}

void ChatTranscriptList::changeEvent(QEvent *event)
{
    QAbstractItemView::changeEvent(event);
    // The delegate gets the font first: relayoutRows reads known heights, and those of the old
    // font have to be gone by then.
    if (event->type() == QEvent::FontChange) {
        delegate_->setBaseFont(font());
        relayoutRows();
    }
}

void ChatTranscriptList::mouseReleaseEvent(QMouseEvent *event)
{
    // Where the click ended, for the row's own hit tests (links, chips, media views).
    lastRelease_ = event->position().toPoint();
    if (scrub_ && scrub_->dragging && event->button() == Qt::LeftButton) {
        // The drag is taken out of scrub_ before the signal goes out, so a slot that calls back
        // into the list finds no drag running.
        const Scrub ended = *std::exchange(scrub_, std::nullopt);
        swallowClick_ = true;
        emit waveformScrubEnded(ended.messageId, ended.index);
    } else {
        scrub_.reset();
    }
    QAbstractItemView::mouseReleaseEvent(event);
}

void ChatTranscriptList::leaveEvent(QEvent *event)
{
    QAbstractItemView::leaveEvent(event);
    if (context_.hoveredId) {
        context_.hoveredId.reset();
        context_.hoveredPhoto = -1;
        context_.hoveredRetry = false;
        context_.hoveredQuote = false;
        viewport()->update();
    }
}

bool ChatTranscriptList::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid()) {
            const ChatEntry &entry = model_->entryAt(index.row());
            if (delegate_->retryRect(entry, visualRect(index)).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), QStringLiteral("Tap to retry"), viewport());
                return true;
            }
            if (const auto emoji = delegate_->reactionAt(entry, visualRect(index), help->pos())) {
                for (const ChatReactionBadge &badge : context_.reactions.value(entry.message.id)) {
                    if (badge.emoji == *emoji && !badge.names.isEmpty()) {
                        QToolTip::showText(help->globalPos(), chatReactionChipTooltip(badge.names), viewport());
                        return true;
                    }
                }
            }
        }
        // Nothing to tell here: a tip still showing from another spot is hidden, and the event
        // counts as handled so the base class does not ask the model for a text.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QAbstractItemView::viewportEvent(event);
}

// Not below 200, like the delegate's sizeHint. Lookups of known heights use this width, and
// another minimum would miss rows measured there.
int ChatTranscriptList::rowWidth() const
{
    return std::max(200, viewport()->width());
}

// Starts the heights over from the entries, with measured values where the delegate knows them and
// estimates elsewhere, and builds the tree that answers rowTop and rowAtY. Callers read the offset
// before this and call applyRange after it, as the total changes. Needed whenever rows, width,
// font, media or card heights change.
void ChatTranscriptList::rebuildHeights()
{
    const auto &entries = model_->entries();
    const int width = rowWidth();
    const qsizetype n = entries.size();
    heights_.assign(size_t(n), 0);
    measured_.assign(size_t(n), 0);
    // One longer than the rows, because a Fenwick tree counts from 1; row i is at i + 1 and slot 0
    // stays 0.
    tree_.assign(size_t(n) + 1, 0);
    measuredCount_ = 0;
    total_ = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const ChatEntry &entry = entries.at(i);
        const std::optional<int> known = delegate_->knownHeight(entry, width);
        heights_[size_t(i)] = known.value_or(ChatEntryDelegate::estimatedHeight(entry));
        measured_[size_t(i)] = known ? 1 : 0;
        measuredCount_ += known ? 1 : 0;
        total_ += heights_[size_t(i)];
        tree_[size_t(i) + 1] += heights_[size_t(i)];
    }
    // Linear Fenwick build.
    for (size_t i = 1; i <= size_t(n); ++i) {
        // `i & (~i + 1)` is the lowest set bit of i, and adding it gives the next slot that covers
        // i. Heights 44, 60 and 100 start as slots 44, 60, 100; slot 1 is added to slot 2, and the
        // tree is 44, 104, 100.
        const size_t parent = i + (i & (~i + 1));
        if (parent <= size_t(n)) {
            tree_[parent] += tree_[i];
        }
    }
}

void ChatTranscriptList::setRowHeight(int row, int height)
{
    const qint64 delta = qint64(height) - heights_[size_t(row)];
    heights_[size_t(row)] = height;
    if (delta == 0) {
        return;
    }
    total_ += delta;
    // Only the slots that cover the row are changed, so a correction costs the logarithm of the
    // row count. In a list of three, making row 0 taller by 6 adds 6 to slots 1 and 2, and the
    // next slot, 4, is past the end.
    for (size_t i = size_t(row) + 1; i < tree_.size(); i += i & (~i + 1)) {
        tree_[i] += delta;
    }
}

// The sum of the heights before the row, in content coordinates; a row past the end answers the
// whole height. With the heights 44, 60 and 100, row 2 starts at slot 2 = 104, and row 3 would
// start at slot 3 + slot 2 = 204.
qint64 ChatTranscriptList::rowTop(int row) const
{
    qint64 sum = 0;
    for (size_t i = size_t(std::clamp<qsizetype>(row, 0, qsizetype(heights_.size()))); i > 0; i -= i & (~i + 1)) {
        sum += tree_[i];
    }
    return sum;
}

int ChatTranscriptList::rowAtY(qint64 y) const
{
    // The last row whose top is at or above y (the row that holds y).
    if (heights_.empty() || y < 0 || y >= total_) {
        return -1;
    }
    size_t pos = 0;
    size_t step = 1;
    // The largest power of two inside the tree, from which the search halves its way down. With
    // slots 44, 104, 100 and y = 110: step 2 takes 104 and leaves 6, step 1 finds 100 > 6, so the
    // answer is row 2.
    while (step * 2 < tree_.size()) {
        step *= 2;
    }
    qint64 rest = y;
    for (; step > 0; step /= 2) {
        if (pos + step < tree_.size() && tree_[pos + step] <= rest) {
            pos += step;
            rest -= tree_[pos];
        }
    }
    return int(pos);
}

qsizetype ChatTranscriptList::measuredRowCount() const
{
    return measuredCount_;
}

int ChatTranscriptList::verticalOffset() const
{
    return verticalScrollBar()->value();
}

// `keptOffset` counts from the bottom, so the same value keeps the newest rows where they are when
// rows above change height. With a total of 5000, a viewport of 600 and an offset of 100, the
// range ends at 4400 and the value is 4300. Content shorter than the viewport gives the range 0 to
// 0.
void ChatTranscriptList::applyRange(double keptOffset)
{
    QScrollBar *bar = verticalScrollBar();
    const qint64 maximum = std::max<qint64>(0, total_ - viewport()->height());
    bar->setPageStep(viewport()->height());
    bar->setRange(0, int(std::min<qint64>(maximum, std::numeric_limits<int>::max())));
    bar->setValue(bar->maximum() - int(std::lround(std::clamp(keptOffset, 0.0, double(bar->maximum())))));
}

void ChatTranscriptList::updateGeometries()
{
    QAbstractItemView::updateGeometries();
    // While measuring, the loop sets the range itself with the offset it kept; doing it here as
    // well would work from half-corrected heights.
    if (!measuring_) {
        const QSignalBlocker blocker(verticalScrollBar());
        applyRange(offset());
    }
}

void ChatTranscriptList::measureVisibleRows()
{
    // Setting the scroll bar can lead back here through its signals and through updateGeometries;
    // the flag stops that second entry.
    if (measuring_ || heights_.empty()) {
        return;
    }
    measuring_ = true;
    const int width = rowWidth();
    const QFont font = this->font();
    // Measuring changes heights above the newest visible row only in effect: the distance from the
    // newest end is kept, so rows grow upward and the rows already seen stay where they are.
    for (int pass = 0; pass < 8; ++pass) {
        const double kept = offset();
        const qint64 top = verticalScrollBar()->value();
        int row = std::max(0, rowAtY(top));
        bool changed = false;
        // One viewport up and down besides the visible rows, so the next frames find them laid out.
        const qint64 margin = viewport()->height();
        // rowAtY answers -1 outside the content, which becomes the first row.
        row = std::max(0, rowAtY(std::max<qint64>(0, top - margin)));
        for (; row < int(heights_.size()) && rowTop(row) < top + viewport()->height() + margin; ++row) {
            if (measured_[size_t(row)]) {
                continue;
            }
            measured_[size_t(row)] = 1;
            ++measuredCount_;
            const int height = delegate_->measuredHeight(model_->entryAt(row), width, font);
            if (height != heights_[size_t(row)]) {
                setRowHeight(row, height);
                changed = true;
            }
        }
        if (!changed) {
            break;
        }
        // Quiet while the value is adjusted: the reader has not scrolled, so listeners should not
        // hear of one.
        const QSignalBlocker blocker(verticalScrollBar());
        applyRange(kept);
    }
    measuring_ = false;
    placeDraftCards();
    viewport()->update();
}

double ChatTranscriptList::maxExtent() const
{
    return verticalScrollBar()->maximum();
}

// The distance from the newest end: 0 at the bottom, maxExtent() at the oldest message. The scroll
// bar counts from the top, hence the subtraction.
double ChatTranscriptList::offset() const
{
    return verticalScrollBar()->maximum() - verticalScrollBar()->value();
}

void ChatTranscriptList::setOffset(double offset)
{
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->maximum() - int(std::lround(std::clamp(offset, 0.0, double(bar->maximum())))));
    // The scroll bar reports a value only when it changes, so the rows are measured here too for
    // the case that it stayed the same.
    measureVisibleRows();
}

void ChatTranscriptList::setEntries(QList<ChatEntry> entries)
{
    // The rows change at once: the reader sees one change, at the end, at the same distance from
    // the newest end.
    const double kept = offset();
    {
        const QSignalBlocker blocker(verticalScrollBar());
        // The order matters: the cards are matched to the new entries, the heights are built from
        // both, and the range comes from the heights. Signals are blocked in between, so nothing
        // reads rows and heights that do not belong together, and one offsetChanged at the end
        // makes up for it.
        model_->setEntries(std::move(entries));
        syncDraftCards();
        rebuildHeights();
        applyRange(kept);
    }
    measureVisibleRows();
    viewport()->update();
    emit offsetChanged(offset(), maxExtent());
}

// layoutBubble sizes the draft's box by this, up to 420 px, and the card is then set to that box
// and asked for its height at that width.
double draftWidth(double width)
{
    return std::min(chatBubbleMaxWidth(width), 420.0);
}

void ChatTranscriptList::setDraftCardFactory(DraftCardFactory factory)
{
    draftFactory_ = std::move(factory);
    if (draftFactory_) {
        context_.draftCardHeight = [this](const MurvexMessage &m, int width) {
            const ChatDraftCard *card = draftCard(m.id);
            // Until a card exists for the message, its row is given a height of 160.
            return card ? card->heightForWidth(width) : 160;
        };
    } else {
        context_.draftCardHeight = {};
    }
    // Cards are created or removed first, because the layout that follows asks them for their
    // heights.
    syncDraftCards();
    relayoutRows();
}

ChatDraftCard *ChatTranscriptList::draftCard(const QString &messageId) const
{
    return draftCards_.value(messageId).data();
}

// Brings the cards in line with the draft entries: one that is there already gets the new message
// and keeps its widget, a new entry gets a card from the factory, and cards without an entry are
// removed. Without a factory `present` stays empty, so all cards go.
void ChatTranscriptList::syncDraftCards()
{
    QSet<QString> present;
    if (draftFactory_) {
        for (const ChatEntry &entry : model_->entries()) {
            if (entry.kind != ChatEntry::Kind::draft) {
                continue;
            }
            present.insert(entry.message.id);
            if (ChatDraftCard *card = draftCard(entry.message.id)) {
                card->setMessage(entry.message);
                continue;
            }
            ChatDraftCard *card = draftFactory_(entry.message);
            if (!card) {
                continue;
            }
            // The viewport becomes the parent, so the card's geometry is in the same coordinates
            // as visualRect. It stays hidden until placeDraftCards has given it a place.
            card->setParent(viewport());
            card->hide();
            connect(card, &ChatDraftCard::heightChanged, this, [this] {
                // The generation is part of a draft's row key, so the old height is no longer
                // found and the row is measured again.
                ++context_.draftGeneration;
                relayoutRows();
            });
            draftCards_.insert(entry.message.id, card);
        }
    }
    for (auto it = draftCards_.begin(); it != draftCards_.end();) {
        if (!present.contains(it.key()) || !it.value()) {
            if (it.value()) {
                // Deleted from the event loop and not at once, so a card whose own signal led to
                // this call is not destroyed while it still runs.
                it.value()->deleteLater();
            }
            it = draftCards_.erase(it);
        } else {
            ++it;
        }
    }
}

void ChatTranscriptList::placeDraftCards()
{
    if (draftCards_.isEmpty()) {
        return;
    }
    const QRect area = viewport()->rect();
    for (auto it = draftCards_.cbegin(); it != draftCards_.cend(); ++it) {
        ChatDraftCard *card = it.value();
        if (!card) {
            continue;
        }
        // A message that has no row any more gives an empty rectangle, and its card is hidden like
        // one that is off screen.
        const int row = model_->rowOfMessage(it.key());
        const QRect rect = row >= 0 ? visualRect(model_->index(row, 0)) : QRect();
        // Only the cards whose rows are on screen are shown; the rest keep their text hidden.
        if (rect.isNull() || !rect.intersects(area) || context_.selecting) {
            card->hide();
            continue;
        }
        const QRect box = delegate_->bubbleRect(model_->entryAt(row), rect).toAlignedRect();
        card->setGeometry(box);
        card->show();
    }
}

// For changes that alter heights but not the entries: fonts and draft cards. Keeps the distance
// from the newest end, as setEntries does.
void ChatTranscriptList::relayoutRows()
{
    const double kept = offset();
    {
        const QSignalBlocker blocker(verticalScrollBar());
        rebuildHeights();
        applyRange(kept);
    }
    measureVisibleRows();
    viewport()->update();
}

// In viewport coordinates, so a row above the top has a negative y. Content positions are 64-bit,
// and the clamp keeps those of a very long transcript within what an int rectangle can hold.
QRect ChatTranscriptList::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= int(heights_.size())) {
        return {};
    }
    const qint64 top = rowTop(index.row()) - verticalScrollBar()->value();
    return QRect(0, int(std::clamp<qint64>(top, -(1 << 30), 1 << 30)), viewport()->width(), heights_[size_t(index.row())]);
}

QModelIndex ChatTranscriptList::indexAt(const QPoint &point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width()) {
        return {};
    }
    // From the viewport to the content by adding the scroll value. Points below the last row give
    // -1 and thus an invalid index.
    const int row = rowAtY(qint64(verticalScrollBar()->value()) + point.y());
    return row >= 0 ? model_->index(row, 0) : QModelIndex();
}

void ChatTranscriptList::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.row() >= int(heights_.size())) {
        return;
    }
    const qint64 top = rowTop(index.row());
    const int height = heights_[size_t(index.row())];
    QScrollBar *bar = verticalScrollBar();
    const qint64 value = bar->value();
    qint64 wanted = value;
    switch (hint) {
    case PositionAtTop: wanted = top; break;
    case PositionAtBottom: wanted = top + height - viewport()->height(); break;
    // For a row 100 px tall at 2000 in a viewport of 600: 2000 - 250 = 1750, which leaves 250 px
    // on each side. The final clamp holds rows near either end within the scroll range.
    case PositionAtCenter: wanted = top - (viewport()->height() - height) / 2; break;
    case EnsureVisible:
        if (top < value) {
            wanted = top;
        } else if (top + height > value + viewport()->height()) {
            wanted = top + height - viewport()->height();
        }
        break;
    }
    bar->setValue(int(std::clamp<qint64>(wanted, 0, bar->maximum())));
}

bool ChatTranscriptList::isGliding() const
{
    return glide_ && glide_->state() == QAbstractAnimation::Running;
}

void ChatTranscriptList::animateToOffset(double target, int milliseconds)
{
    if (glide_) {
        glide_->stop();
    }
    // Stopping does not send `finished`, so the old glide's settling step is dropped by hand;
    // otherwise it would run at the end of the new one.
    afterGlide_ = {};
    const double from = offset();
    // No duration, reduced motion or less than a pixel to go: the list jumps there, and no
    // animation is set up.
    if (milliseconds <= 0 || shouldReduceMotion() || std::abs(from - target) < 1) {
        setOffset(target);
        return;
    }
    if (!glide_) {
        glide_ = new QVariantAnimation(this);
        glide_->setEasingCurve(QEasingCurve::OutCubic);
        connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { setOffset(value.toDouble()); });
        connect(glide_, &QVariantAnimation::finished, this, [this] {
            // Emptied before it is called, because settling scrolls the list and may start or end
            // glides itself.
            if (auto settle = std::exchange(afterGlide_, {})) {
                settle();
            }
        });
    }
    glide_->setDuration(milliseconds);
    glide_->setStartValue(from);
    glide_->setEndValue(target);
    glide_->start();
}

void ChatTranscriptList::wheelEvent(QWheelEvent *event)
{
    // The reader's own scroll wins over a glide.
    if (glide_) {
        glide_->stop();
        afterGlide_ = {};
    }
    QAbstractItemView::wheelEvent(event);
}

void ChatTranscriptList::scrollToRow(int row, double alignment, int milliseconds)
{
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    // Jumps there without motion to learn the offset, goes back, and glides to it.
    if (milliseconds > 0 && !shouldReduceMotion()) {
        // Where the row is brought to, found from here; the glide then goes there, and once there
        // the row is placed again with the heights measured on the way.
        const double from = offset();
        scrollToRow(row, alignment);
        const double target = offset();
        setOffset(from);
        animateToOffset(target, milliseconds);
        // Set after animateToOffset, which clears afterGlide_ when it begins. The persistent index
        // follows the row, and is invalid if the entries were replaced during the glide; the row
        // is then left alone.
        const QPersistentModelIndex index(model_->index(row, 0));
        afterGlide_ = [this, index, alignment] {
            if (index.isValid()) {
                scrollToRow(index.row(), alignment);
            }
        };
        return;
    }
    const QModelIndex index = model_->index(row, 0);
    scrollTo(index, QAbstractItemView::PositionAtTop);
    // The row itself and its neighbours are measured by now; place it again with its true height.
    scrollTo(index, QAbstractItemView::PositionAtTop);
    const QRect rect = visualRect(index);
    const int free = viewport()->height() - rect.height();
    if (free > 0) {
        // The space between the row and the newest (bottom) edge is `alignment` of the free space.
        const int wantedTop = int(free * (1.0 - alignment));
        verticalScrollBar()->setValue(verticalScrollBar()->value() + rect.top() - wantedTop);
    }
}

void ChatTranscriptList::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    // The viewport is marked opaque, so Qt clears nothing beforehand; what is not filled here
    // would show old pixels.
    painter.fillRect(area, chatCanvasOf(appColorScheme()));
    if (heights_.empty()) {
        return;
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const qint64 value = verticalScrollBar()->value();
    // Starts at the first row that touches the exposed area and stops below it, so a frame's cost
    // depends on what is visible and not on the transcript's length.
    for (int row = std::max(0, rowAtY(value + area.top())); row < int(heights_.size()); ++row) {
        const QRect rect = visualRect(model_->index(row, 0));
        if (rect.top() > area.bottom()) {
            break;
        }
        option.rect = rect;
        delegate_->paint(&painter, option, model_->index(row, 0));
    }
}

// Repaints everything instead of shifting the pixels; rows that did not change are copied from
// their cached images.
void ChatTranscriptList::scrollContentsBy(int, int)
{
    viewport()->update();
}

QStringList ChatTranscriptList::visibleMessageIds() const
{
    QStringList ids;
    const QRect area = viewport()->rect();
    const QModelIndex first = indexAt(QPoint(1, 1));
    // When no row lies under the top corner, it starts at row 0 and the overlap test skips what is
    // above the viewport.
    int row = first.isValid() ? first.row() : 0;
    for (; row < model_->rowCount(); ++row) {
        const QRect rect = visualRect(model_->index(row, 0));
        if (rect.top() >= area.bottom()) {
            break;
        }
        if (!(rect.bottom() > area.top() && rect.top() < area.bottom())) {
            continue;
        }
        const ChatEntry &entry = model_->entryAt(row);
        // Messages that are still local are left out; drafts are listed by their id alone.
        if (entry.kind == ChatEntry::Kind::bubble && !entry.message.id.isEmpty() && !entry.message.isLocal()) {
            ids << entry.message.id;
        } else if (entry.kind == ChatEntry::Kind::draft && !entry.message.id.isEmpty()) {
            ids << entry.message.id;
        }
    }
    return ids;
}

std::optional<QString> ChatTranscriptList::stickyDayLabel() const
{
    const QModelIndex first = indexAt(QPoint(1, 1));
    if (!first.isValid()) {
        return std::nullopt;
    }
    // The newest day chip at or above the top row, looking back from it.
    for (int row = first.row(); row >= 0; --row) {
        const ChatEntry &entry = model_->entryAt(row);
        if (entry.kind == ChatEntry::Kind::day) {
            const QRect rect = visualRect(model_->index(row, 0));
            // A day counts only once its own row has scrolled off the top, so its label is not
            // shown twice. While a new day's row is still leaving, the search goes on to the day
            // before.
            if (rect.bottom() <= 0) {
                return entry.label;
            }
        }
    }
    return std::nullopt;
}

QList<QRectF> ChatTranscriptList::visibleDayChipRects() const
{
    QList<QRectF> rects;
    const QRect area = viewport()->rect();
    const QModelIndex first = indexAt(QPoint(1, 1));
    for (int row = first.isValid() ? first.row() : 0; row < model_->rowCount(); ++row) {
        const QRect rect = visualRect(model_->index(row, 0));
        if (rect.top() >= area.bottom()) {
            break;
        }
        const ChatEntry &entry = model_->entryAt(row);
        if (entry.kind == ChatEntry::Kind::day) {
            // The same rectangle that paint uses for the chip, in viewport coordinates, so a
            // caller can tell where a chip really is.
            rects << dayChipRect(entry, rect, font());
        }
    }
    return rects;
}

void ChatTranscriptList::mediaChanged()
{
    const double kept = offset();
    // Raised before the heights are rebuilt, so rows with attachments miss their known height,
    // fall back to an estimate and are measured again near the viewport. Text rows keep theirs.
    ++context_.mediaGeneration;
    {
        const QSignalBlocker blocker(verticalScrollBar());
        rebuildHeights();
        applyRange(kept);
    }
    measureVisibleRows();
    viewport()->update();
}

void ChatTranscriptList::resizeEvent(QResizeEvent *event)
{
    // Read before the base class handles the resize, since the scroll bar's range may change there
    // and the distance with it.
    const double kept = offset();
    QAbstractItemView::resizeEvent(event);
    {
        const QSignalBlocker blocker(verticalScrollBar());
        // Only the width changes how text wraps. When just the height differs, the heights stay
        // and a new range is enough.
        if (viewport()->width() != lastWidth_) {
            lastWidth_ = viewport()->width();
            rebuildHeights();
        }
        applyRange(kept);
    }
    measureVisibleRows();
    placeDraftCards();
    emit offsetChanged(offset(), maxExtent());
}

void ChatTranscriptList::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    const QString id = index.data(ChatTranscriptModel::MessageIdRole).toString();
    // An invalid index gives an empty id as well, so this covers clicks beside the rows as well as
    // those on day and unread rows.
    if (id.isEmpty() || context_.selecting) {
        return;
    }
    const ChatEntry &entry = model_->entryAt(index.row());
    int photo = -1;
    for (int i = 0; i < entry.message.attachments.size(); ++i) {
        if (isChatImage(entry.message.attachments.at(i))
            && delegate_->attachmentViewRect(entry, visualRect(index), i).contains(event->pos())) {
            photo = i;
        }
    }
    // The last argument is the photo under the pointer, or -1 for the message as a whole, as with
    // the chevrons.
    emit messageContextMenu(id, event->globalPos(), photo);
}

} // namespace vardek::murvex
