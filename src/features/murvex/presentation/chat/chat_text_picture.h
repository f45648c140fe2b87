#pragma once

// A laid-out message text as glyph runs with their colours, ready to draw many times. Colour
// emoji are drawn from a cache of rendered glyphs: the font's bitmaps are decoded and scaled once
// per glyph and size instead of at every frame.
//
// Emoji are laid out as stand-ins: a blank of the text's own font, widened to the colour emoji's
// advance, followed by word joiners for the rest of the cluster's code units, so that every
// position in the text stays where it is. Shaping the colour font itself would decode each emoji's
// bitmap again at every layout (the font's advances come from its bitmaps).

#include <QColor>
#include <QGlyphRun>
#include <QList>
#include <QRectF>
#include <QTextLayout>

class QPainter;

namespace vardek::murvex {

// An emoji cluster's stand-in in a text.
struct ChatEmojiSpot {
    int start = 0;
    int length = 0;
    QString cluster;
    friend bool operator==(const ChatEmojiSpot &, const ChatEmojiSpot &) = default;
};

// Appends `emoji` (one or more emoji clusters) to `text` as stand-ins of the same length; answers
// where they went.
QList<ChatEmojiSpot> appendChatEmojiStandIns(QString &text, const QString &emoji);
// The formats that give the stand-ins of `spots` their room in a text of `font`, for emoji drawn
// `pixelSize` high.
QList<QTextLayout::FormatRange> chatEmojiStandInFormats(const QList<ChatEmojiSpot> &spots, const QFont &font, int pixelSize);

struct ChatTextPicture {
    struct Run {
        QGlyphRun glyphs;
        QColor color;
        bool emoji = false;
    };
    struct Emoji {
        QPointF origin; // the cluster's left end on the baseline
        QString cluster;
    };
    QList<Run> runs;
    QList<std::pair<QRectF, QColor>> backgrounds;
    QList<Emoji> emoji;
    int emojiPixelSize = 18;
};

// The runs of `layout` (laid out already) with the colours of `formats`, `ink` elsewhere, and the
// emoji of `spots` in place of their stand-ins.
ChatTextPicture chatTextPicture(const QTextLayout &layout, const QList<QTextLayout::FormatRange> &formats,
                                const QColor &ink, const QList<ChatEmojiSpot> &spots = {}, int emojiPixelSize = 18);
void paintChatTextPicture(QPainter &painter, QPointF at, const ChatTextPicture &picture);
// Rendered emoji glyphs kept now (for tests).
int chatEmojiGlyphCacheSize();

} // namespace vardek::murvex
