#pragma once

// A laid-out message text as glyph runs with their colours, ready to draw many times. Colour
// emoji are drawn from a cache of rendered glyphs: the font's bitmaps are decoded and scaled once
// per glyph and size instead of at every frame.

#include <QColor>
#include <QGlyphRun>
#include <QList>
#include <QRectF>
#include <QTextLayout>

class QPainter;

namespace vardek::murvex {

struct ChatTextPicture {
    struct Run {
        QGlyphRun glyphs;
        QColor color;
        bool emoji = false;
    };
    QList<Run> runs;
    QList<std::pair<QRectF, QColor>> backgrounds;
};

// The runs of `layout` (laid out already) with the colours of `formats`, `ink` elsewhere.
ChatTextPicture chatTextPicture(const QTextLayout &layout, const QList<QTextLayout::FormatRange> &formats,
                                const QColor &ink);
void paintChatTextPicture(QPainter &painter, QPointF at, const ChatTextPicture &picture);
// Rendered emoji glyphs kept now (for tests).
int chatEmojiGlyphCacheSize();

} // namespace vardek::murvex
