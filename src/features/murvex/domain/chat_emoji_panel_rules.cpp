/*
 * Holds the fixed emoji tables and works out what the picker shows and where it sits. One table,
 * built on first use, feeds both the category lists and the keyword lookup, so an emoji added
 * there turns up in the panel and in search alike. Searching walks the categories in display order
 * and puts the caller's recent list in place of the empty first one. The geometry functions keep
 * no state: the popover choice feeds the preferred width and the frame, and a region's width alone
 * decides the grid.
 */
#include "features/murvex/domain/chat_emoji_panel_rules.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace vardek::murvex {

namespace {

struct Fixed {
    const char16_t *emoji;
    const char *keywords;
};

const QList<QList<Fixed>> &fixedTables()
{
    // The order of these four lists matters: chatEmojiCategories picks them by index and gives
    // each its icon and label.
    static const QList<QList<Fixed>> tables{
        {{u"😀", "grinning smile happy"}, {u"😁", "beaming grin smile happy"}, {u"😂", "joy laugh tear"},
         {u"🤣", "rofl laugh"}, {u"😃", "smile happy"}, {u"😄", "smile happy"}, {u"😅", "sweat smile"},
         {u"😆", "laugh smile"}, {u"😉", "wink"}, {u"😊", "blush smile"}, {u"😋", "yum"}, {u"😎", "cool sunglasses"},
         {u"😍", "heart eyes love"}, {u"😘", "kiss"}, {u"🥰", "love smile"}, {u"😗", "kiss"}, {u"🙂", "smile"},
         {u"🤗", "hug"}, {u"🤩", "star struck"}, {u"🤔", "think"}, {u"😐", "neutral"}, {u"😑", "expressionless"},
         {u"🙄", "roll eyes"}, {u"😏", "smirk"}, {u"😣", "persevere"}, {u"😥", "sad relieved"},
         {u"😮", "open mouth surprised"}, {u"😯", "hushed surprised"}, {u"😪", "sleepy"}, {u"😫", "tired"},
         {u"😴", "sleep"}, {u"😌", "relieved"}, {u"😜", "wink tongue"}, {u"😝", "tongue"}, {u"😒", "unamused"},
         {u"😓", "sweat"}, {u"😔", "pensive sad"}, {u"😕", "confused"}, {u"🙃", "upside down"}, {u"😲", "astonished"},
         {u"\u2639\uFE0F", "frown sad"}, {u"😖", "confounded"}, {u"😞", "disappointed sad"}, {u"😟", "worried"},
         {u"😤", "triumph angry"}, {u"😢", "cry sad tear"}, {u"😭", "sob cry"}, {u"😦", "frown"}, {u"😨", "fearful"},
         {u"😩", "weary"}, {u"🤯", "exploding mind blown"}, {u"😬", "grimace"}, {u"😱", "scream"}, {u"😳", "flushed"},
         {u"🤪", "zany"}, {u"😡", "rage angry"}, {u"😠", "angry"}, {u"😷", "mask sick"}, {u"🤒", "thermometer sick"},
         {u"🤢", "sick"}, {u"🤧", "sneeze"}, {u"😇", "halo angel"}, {u"🥳", "party"}, {u"🥺", "pleading"}},
        {{u"👍", "thumb up yes"}, {u"👎", "thumb down no"}, {u"👌", "ok"}, {u"\u270C\uFE0F", "victory peace"},
         {u"🤞", "fingers crossed"}, {u"👏", "clap"}, {u"🙌", "raised hands"}, {u"🙏", "pray thanks"},
         {u"💪", "muscle strong"}},
        {{u"\u2764\uFE0F", "red heart love"}, {u"🧡", "orange heart"}, {u"💛", "yellow heart"}, {u"💚", "green heart"},
         {u"💙", "blue heart"}, {u"💜", "purple heart"}, {u"🖤", "black heart"}, {u"💔", "broken heart"},
         {u"💕", "two hearts"}, {u"💖", "sparkling heart"}, {u"💗", "growing heart"}, {u"💘", "heart arrow cupid"}},
        {{u"🔥", "fire hot"}, {u"✨", "sparkles"}, {u"⭐", "star"}, {u"🎉", "party tada"}, {u"💯", "hundred"},
         {u"✅", "check yes"}, {u"❌", "cross no"}, {u"👀", "eyes look"}, {u"💬", "speech"}, {u"📎", "paperclip"},
         {u"📷", "camera photo"}},
    };
    return tables;
}

const QHash<QString, QString> &keywordTable()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const QList<Fixed> &list : fixedTables()) {
            for (const Fixed &f : list) {
                t.insert(QString::fromUtf16(f.emoji), QString::fromLatin1(f.keywords));
            }
        }
        return t;
    }();
    return table;
}

QStringList emojiOf(const QList<Fixed> &list)
{
    QStringList out;
    for (const Fixed &f : list) {
        out << QString::fromUtf16(f.emoji);
    }
    return out;
}

} // namespace

const QList<ChatEmojiCategory> &chatEmojiCategories()
{
    static const QList<ChatEmojiCategory> categories{
        {{}, QStringLiteral("🕘"), QStringLiteral("recent")},
        {emojiOf(fixedTables().at(0)), QStringLiteral("😀"), QStringLiteral("smileys faces")},
        {emojiOf(fixedTables().at(1)), QStringLiteral("👍"), QStringLiteral("hands gestures")},
        {emojiOf(fixedTables().at(2)), QStringLiteral("\u2764\uFE0F"), QStringLiteral("hearts love")},
        {emojiOf(fixedTables().at(3)), QStringLiteral("💡"), QStringLiteral("symbols objects")},
    };
    return categories;
}

QString chatEmojiKeywords(const QString &emoji)
{
    return keywordTable().value(emoji);
}

QStringList chatEmojiSearch(const QString &query, const QStringList &recent)
{
    const QString q = query.trimmed().toLower();
    QStringList out;
    if (q.isEmpty()) {
        return out;
    }
    for (const ChatEmojiCategory &category : chatEmojiCategories()) {
        // The recent category is recognised by its icon, so the icon here and in
        // chatEmojiCategories must change together, or searches stop seeing the recent list.
        const QStringList &list = category.icon == QStringView(u"🕘") ? recent : category.emoji;
        // A query found in the label takes the whole category: "love" is part of "hearts love" and
        // so brings in every heart, the broken one included.
        const bool whole = category.label.contains(q);
        for (const QString &emoji : list) {
            // A recent emoji outside the fixed tables has no keywords, so it matches through the
            // label "recent" or by being typed itself.
            const bool match = whole || chatEmojiKeywords(emoji).contains(q) || emoji.contains(q);
            if (match && !emoji.isEmpty() && !out.contains(emoji)) {
                out << emoji;
            }
        }
    }
    return out;
}

ChatEmojiGrid chatEmojiGrid(double width)
{
    const double a = std::max(width - 18, 0.0);
    // n cells need 40n + 4(n - 1), so adding one gap to the room lets it be divided by 44. At
    // width 416 the room is 398, and 402 / 44 gives 9 columns with a right margin of 16.
    const int n = std::max(int(std::floor((a + kEmojiGap) / (kEmojiCell + kEmojiGap))), 1);
    const double right = std::max(width - 8 - (kEmojiCell * n + kEmojiGap * (n - 1)), 10.0);
    // Cells shrink only when not even one full cell fits: at width 50 the single column keeps the
    // margins of 8 and 10 and becomes 32 wide.
    const double cell = std::min(kEmojiCell, std::max(0.0, (width - 8 - right - kEmojiGap * (n - 1)) / n));
    return ChatEmojiGrid{n, right, cell};
}

bool emojiPanelUsesPopover(bool desktop, double windowWidth)
{
    return desktop && windowWidth >= 480;
}

double emojiPanelPreferredWidth(bool popover, double windowWidth)
{
    return popover ? 416 : std::min(windowWidth - 16, 520.0);
}

EmojiPanelFrame emojiPanelFrame(const QRectF &anchor, const EmojiPanelInsets &p, bool popover, const QSizeF &s, const QRectF &shell,
                       double keyboardInset)
{
    const QRectF r = shell.isNull() ? anchor : shell;
    // The keyboard and the bottom inset overlap at the window's edge, so the larger one counts,
    // not their sum.
    const double b = std::max(p.bottom, keyboardInset);
    const double x1 = s.width() - p.right - 8;
    const double x0 = p.left + 8;
    const double wa = std::max(x1 - x0, 0.0);
    double w = popover ? 416 : std::min(r.width(), 520.0);
    if (wa > 0) {
        w = std::min(w, wa);
    }
    const double y0 = p.top + 8;
    const double y1 = s.height() - b - 8;
    const double ha = r.top() - 8 - y0;
    const double hb = y1 - r.bottom() - 8;
    // Above wins as soon as the full panel height fits there, even when there is more room below.
    const bool above = ha >= kEmojiPanelHeight || ha >= hb;
    const double h0 = std::max(above ? ha : hb, 0.0);
    const double f = std::max(y1 - y0, 0.0);
    // With less than 160 on the better side, the panel takes the window's free height instead and
    // may cover the shell. In a window 300 high without insets and a shell from 100 to 250, the 84
    // above is too little, so the panel becomes 284 high at top 8.
    const double h = h0 >= 160 ? std::min(h0, kEmojiPanelHeight) : std::min(f, kEmojiPanelHeight);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    const double top = std::clamp(above ? r.top() - 8 - h : r.bottom() + 8, y0, std::max(y0, y1 - h));
    // A popover lines up with the button, the wide form with the shell. In a window 1000 wide
    // without insets, a button at 700 gives left 576, so that 416 still ends 8 before the edge.
    const double left = std::clamp(popover ? anchor.left() : r.left(), x0, std::max(x0, x1 - w));
    return QRectF(left, top, w, h);
}

} // namespace vardek::murvex
