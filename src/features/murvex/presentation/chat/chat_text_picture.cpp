/*
 * Turns a laid-out chat text into a picture of glyph runs, backgrounds and emoji that can be
 * painted without laying out the message again. Placeholder characters first take the place of
 * each emoji in the text, and formats widen them to the emoji's advance. Once the caller has laid
 * out the text with those formats, chatTextPicture records where everything goes and
 * paintChatTextPicture draws it. Two process-wide caches without locks, one of glyph images and
 * one of emoji shapes, are shared by all pictures.
 */
#include "features/murvex/presentation/chat/chat_text_picture.h"

#include "features/murvex/presentation/chat/chat_emoji_font.h"

#include <QCache>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace vardek::murvex {

namespace {

struct RenderedGlyph {
    QImage image;
    QPointF offset; // from the glyph's origin on the baseline to the image's top left
};

QCache<QString, RenderedGlyph> &glyphCache()
{
    // Each entry costs 1, so this holds 4000 images and then drops the least recently used.
    static QCache<QString, RenderedGlyph> cache(4000);
    return cache;
}

// The reference points into the cache and may dangle after a later insertion, so use it before the
// next lookup.
const RenderedGlyph &renderedGlyph(const QRawFont &font, quint32 index, qreal ratio)
{
    // The separator keeps neighbouring numbers apart: size 1 with index 12 must not equal size 11
    // with index 2.
    const QString key = font.familyName() + QLatin1Char('\x1f') + QString::number(font.pixelSize()) + QLatin1Char('\x1f')
                        + QString::number(index) + QLatin1Char('\x1f') + QString::number(ratio);
    if (const RenderedGlyph *found = glyphCache().object(key)) {
        return *found;
    }
    auto *glyph = new RenderedGlyph;
    const QRectF box = font.boundingRect(index).adjusted(-1, -1, 1, 1);
    // The image is measured in device pixels, rounded up: a glyph 20.2 wide gains a 1 px margin on
    // both sides, and 22.2 at ratio 2 gives 45 pixels.
    const QSize size(std::max(1, int(std::ceil(box.width() * ratio))), std::max(1, int(std::ceil(box.height() * ratio))));
    glyph->image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    glyph->image.setDevicePixelRatio(ratio);
    glyph->image.fill(Qt::transparent);
    glyph->offset = box.topLeft();
    {
        QPainter painter(&glyph->image);
        QGlyphRun one;
        one.setRawFont(font);
        one.setGlyphIndexes({index});
        // Moves the glyph so that its box starts at the image's corner; offset undoes this when
        // painting. A box starting at (-1, -19) puts the origin at (1, 19) in the image.
        one.setPositions({-box.topLeft()});
        painter.drawGlyphRun(QPointF(0, 0), one);
    }
    // The cache takes ownership. A single entry is far below the limit, so the lookup that follows
    // finds it.
    glyphCache().insert(key, glyph);
    return *glyphCache().object(key);
}

// Draws the glyphs of `run` from the cache of rendered glyphs, the run placed at `at`.
void paintRenderedGlyphs(QPainter &painter, QPointF at, const QGlyphRun &run, qreal ratio)
{
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
        const RenderedGlyph &glyph = renderedGlyph(run.rawFont(), indexes.at(i), ratio);
        painter.drawImage(at + positions.at(i) + glyph.offset, glyph.image);
    }
}

bool isColorEmojiFont(const QRawFont &font)
{
    return font.familyName().contains(QLatin1String("emoji"), Qt::CaseInsensitive);
}

// The blank that stands in for an emoji (a neutral for the text's direction) and what fills the
// rest of its cluster (no width, no break).
constexpr QChar kStandIn(0x25A1);
constexpr QChar kFiller(0x2060);

// An emoji cluster laid out in the colour font once: its glyph runs, placed from its left end on
// the baseline, and its advance.
struct ClusterShape {
    QList<QGlyphRun> runs;
    double advance = 0;
};

QCache<QString, ClusterShape> &clusterShapes()
{
    // The shapes hold the font's engine, which must go before the application's fonts do.
    static QCache<QString, ClusterShape> *cache = [] {
        // Never deleted, so no static destructor runs for it; the routine below empties it when
        // the application object is destroyed.
        auto *made = new QCache<QString, ClusterShape>(2000);
        qAddPostRoutine([] { clusterShapes().clear(); });
        return made;
    }();
    return *cache;
}

// Lays the cluster out on the first request for a size and reuses the result. As with the glyph
// images, the reference is good only until the next insertion into this cache.
const ClusterShape &clusterShape(const QString &cluster, int pixelSize)
{
    QCache<QString, ClusterShape> &cache = clusterShapes();
    const QString key = cluster + QLatin1Char('\x1f') + QString::number(pixelSize);
    if (const ClusterShape *found = cache.object(key)) {
        return *found;
    }
    auto *shape = new ClusterShape;
    QTextLayout layout(cluster, chatEmojiFont(QFont(), pixelSize));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        // Wide enough that the cluster never wraps.
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    if (line.isValid()) {
        shape->advance = line.naturalTextWidth();
        for (QGlyphRun run : layout.glyphRuns()) {
            QList<QPointF> positions = run.positions();
            for (QPointF &at : positions) {
                // The layout measures from the top of the line; taking off the ascent puts the
                // baseline at 0, so with an ascent of 18 a glyph at y 18 moves to 0.
                at.ry() -= line.ascent();
            }
            run.setPositions(positions);
            shape->runs.append(run);
        }
    }
    // A cluster that gave no line is kept too, with no runs and an advance of 0.
    cache.insert(key, shape);
    return *cache.object(key);
}

} // namespace

QList<ChatEmojiSpot> appendChatEmojiStandIns(QString &text, const QString &emoji)
{
    QList<ChatEmojiSpot> spots;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, emoji);
    qsizetype from = 0;
    // At the end toNextBoundary returns -1, which stops the loop; an empty string yields no spots.
    for (qsizetype to = clusters.toNextBoundary(); to > from; from = to, to = clusters.toNextBoundary()) {
        const QString cluster = emoji.mid(from, to - from);
        spots.append({int(text.size()), int(cluster.size()), cluster});
        text += kStandIn;
        text += QString(cluster.size() - 1, kFiller);
    }
    return spots;
}

QList<QTextLayout::FormatRange> chatEmojiStandInFormats(const QList<ChatEmojiSpot> &spots, const QFont &font, int pixelSize)
{
    QList<QTextLayout::FormatRange> formats;
    formats.reserve(spots.size());
    const double blank = QFontMetricsF(font).horizontalAdvance(kStandIn);
    for (const ChatEmojiSpot &spot : spots) {
        QTextCharFormat room;
        room.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        // Letter spacing is added to the character's own advance: a 12 px blank and a 24 px emoji
        // need 12 more. It goes negative when the blank is the wider one, and font must be the one
        // the text is laid out in.
        room.setFontLetterSpacing(clusterShape(spot.cluster, pixelSize).advance - blank);
        formats.append({spot.start, 1, room});
    }
    return formats;
}

// The layout must already have its lines, and formats and spots must count positions in that
// layout's text.
ChatTextPicture chatTextPicture(const QTextLayout &layout, const QList<QTextLayout::FormatRange> &formats,
                                const QColor &ink, const QList<ChatEmojiSpot> &spots, int emojiPixelSize)
{
    ChatTextPicture picture;
    picture.emojiPixelSize = emojiPixelSize;
    const int length = int(layout.text().size());
    // The text is cut wherever a format or a spot begins or ends, so one colour holds for a whole
    // piece. For 10 characters with a format on 2 to 5 and a spot on 7 to 9 the cuts are 0, 2, 5,
    // 7, 9, 10.
    QList<int> cuts{0, length};
    for (const auto &f : formats) {
        cuts << std::clamp(f.start, 0, length) << std::clamp(f.start + f.length, 0, length);
    }
    for (const ChatEmojiSpot &spot : spots) {
        cuts << std::clamp(spot.start, 0, length) << std::clamp(spot.start + spot.length, 0, length);
        const QTextLine line = layout.lineForTextPosition(spot.start);
        if (line.isValid()) {
            // In right-to-left text the start lies to the right of the end, so the smaller x is
            // the left edge.
            const double x = std::min(line.cursorToX(spot.start), line.cursorToX(spot.start + spot.length));
            picture.emoji.append({QPointF(line.x() + x, line.y() + line.ascent()), spot.cluster});
        }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // Every spot's start is among the cuts, so the piece that begins a spot is known by its start.
    // Its placeholder glyph must not be drawn, as the emoji goes there.
    const auto standIn = [&spots](int from) {
        return std::any_of(spots.begin(), spots.end(), [from](const ChatEmojiSpot &spot) { return spot.start == from; });
    };
    for (int i = 0; i + 1 < cuts.size(); ++i) {
        const int from = cuts.at(i);
        const int to = cuts.at(i + 1);
        if (to <= from || standIn(from)) {
            continue;
        }
        QColor color = ink;
        for (const auto &f : formats) {
            // Of several formats that cover the piece, the last one with a foreground wins;
            // without one the ink stays.
            if (f.start <= from && f.start + f.length >= to && f.format.hasProperty(QTextFormat::ForegroundBrush)) {
                color = f.format.foreground().color();
            }
        }
        for (const QGlyphRun &run : layout.glyphRuns(from, to - from)) {
            picture.runs.append({run, color, isColorEmojiFont(run.rawFont())});
        }
    }
    for (const auto &f : formats) {
        if (!f.format.hasProperty(QTextFormat::BackgroundBrush)) {
            continue;
        }
        for (int l = 0; l < layout.lineCount(); ++l) {
            const QTextLine line = layout.lineAt(l);
            const int start = std::max(f.start, line.textStart());
            const int end = std::min(f.start + f.length, line.textStart() + line.textLength());
            if (end <= start) {
                continue;
            }
            const double x1 = line.cursorToX(start);
            const double x2 = line.cursorToX(end);
            picture.backgrounds.append(
                {QRectF(std::min(x1, x2) + line.x(), line.y(), std::abs(x2 - x1), line.height()), f.format.background().color()});
        }
    }
    return picture;
}

void paintChatTextPicture(QPainter &painter, QPointF at, const ChatTextPicture &picture)
{
    // Backgrounds go first, or they would cover the glyphs.
    for (const auto &background : picture.backgrounds) {
        painter.fillRect(background.first.translated(at), background.second);
    }
    // The ratio is part of the image key, so a screen with another ratio gets its own images
    // rather than scaled ones.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    for (const ChatTextPicture::Run &run : picture.runs) {
        // Plain text takes the run's colour; glyphs from a colour emoji font come from the image
        // cache and ignore it.
        if (!run.emoji) {
            painter.setPen(run.color);
            painter.drawGlyphRun(at, run.glyphs);
            continue;
        }
        paintRenderedGlyphs(painter, at, run.glyphs, ratio);
    }
    for (const ChatTextPicture::Emoji &emoji : picture.emoji) {
        // The shape may be laid out again here if it was evicted. Painting its glyphs inserts only
        // into the other cache, so the shape stays valid through the loop.
        for (const QGlyphRun &run : clusterShape(emoji.cluster, picture.emojiPixelSize).runs) {
            paintRenderedGlyphs(painter, at + emoji.origin, run, ratio);
        }
    }
}

int chatEmojiGlyphCacheSize()
{
    // Counts the glyph images, not the cluster shapes.
    return int(glyphCache().size());
}

} // namespace vardek::murvex
