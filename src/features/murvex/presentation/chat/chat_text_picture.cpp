#include "features/murvex/presentation/chat/chat_text_picture.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QRawFont>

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
    static QCache<QString, RenderedGlyph> cache(4000);
    return cache;
}

const RenderedGlyph &renderedGlyph(const QRawFont &font, quint32 index, qreal ratio)
{
    const QString key = font.familyName() + QLatin1Char('\x1f') + QString::number(font.pixelSize()) + QLatin1Char('\x1f')
                        + QString::number(index) + QLatin1Char('\x1f') + QString::number(ratio);
    if (const RenderedGlyph *found = glyphCache().object(key)) {
        return *found;
    }
    auto *glyph = new RenderedGlyph;
    const QRectF box = font.boundingRect(index).adjusted(-1, -1, 1, 1);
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
        one.setPositions({-box.topLeft()});
        painter.drawGlyphRun(QPointF(0, 0), one);
    }
    glyphCache().insert(key, glyph);
    return *glyphCache().object(key);
}

bool isColorEmojiFont(const QRawFont &font)
{
    return font.familyName().contains(QLatin1String("emoji"), Qt::CaseInsensitive);
}

} // namespace

ChatTextPicture chatTextPicture(const QTextLayout &layout, const QList<QTextLayout::FormatRange> &formats,
                                const QColor &ink)
{
    ChatTextPicture picture;
    const int length = int(layout.text().size());
    QList<int> cuts{0, length};
    for (const auto &f : formats) {
        cuts << std::clamp(f.start, 0, length) << std::clamp(f.start + f.length, 0, length);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (int i = 0; i + 1 < cuts.size(); ++i) {
        const int from = cuts.at(i);
        const int to = cuts.at(i + 1);
        if (to <= from) {
            continue;
        }
        QColor color = ink;
        for (const auto &f : formats) {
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
    for (const auto &background : picture.backgrounds) {
        painter.fillRect(background.first.translated(at), background.second);
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    for (const ChatTextPicture::Run &run : picture.runs) {
        if (!run.emoji) {
            painter.setPen(run.color);
            painter.drawGlyphRun(at, run.glyphs);
            continue;
        }
        const QList<quint32> indexes = run.glyphs.glyphIndexes();
        const QList<QPointF> positions = run.glyphs.positions();
        for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
            const RenderedGlyph &glyph = renderedGlyph(run.glyphs.rawFont(), indexes.at(i), ratio);
            painter.drawImage(at + positions.at(i) + glyph.offset, glyph.image);
        }
    }
}

int chatEmojiGlyphCacheSize()
{
    return int(glyphCache().size());
}

} // namespace vardek::murvex
