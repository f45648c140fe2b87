#pragma once

// The small line icons of the annotated viewer's bars and tool cursors, drawn with QPainter so
// that they scale cleanly: tools (draw, highlight, note, eraser), navigation (sidebar, minus,
// plus, full screen on and off), close, share, the curriculum list and the three-dot menu.

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QRectF>

namespace vardek::pdf {

enum class ViewerGlyph {
    draw,
    highlight,
    note,
    eraser,
    editNote,
    sidebarOpen,
    sidebarClosed,
    minus,
    plus,
    fullscreen,
    fullscreenExit,
    close,
    share,
    list,
    moreHorizontal,
};

// Draws the glyph into the square `box` with strokes of `color`.
void paintViewerGlyph(QPainter &painter, ViewerGlyph glyph, const QRectF &box, const QColor &color);
// The glyph as a pixmap of size × size logical pixels.
QPixmap viewerGlyphPixmap(ViewerGlyph glyph, int size, const QColor &color, qreal devicePixelRatio = 1.0);

} // namespace vardek::pdf
