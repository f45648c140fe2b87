/*
 * Paints a navigation icon for a given progress and wraps that painting in a small widget.
 * paintRailPieceIcon() sets up the painter, then either draws a dashboard, chart or book part by
 * part, or draws a ready-made glyph that moves as a whole. The drawing helpers work in grid units
 * and rely on the scale set there. The widget only stores the values and asks for a repaint when
 * one of them changes.
 */
#include "core/widgets/navigation/nav_icon.h"

#include "core/theme/app_colors.h"
#include "core/widgets/navigation/nav_icon_geometry.h"
#include "core/widgets/navigation/nav_icon_glyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vardek {

namespace {

// Widths are in grid units, since the painter is already scaled: 1.7 on a 20 px icon comes out at
// about 1.42 px.
QPen roundPen(const QColor &color, double width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Draws a shape filled when selected and outlined otherwise.
void paintPart(QPainter &painter, const QPainterPath &shape, const QColor &color, bool selected)
{
    if (selected) {
        painter.fillPath(shape, color);
    } else {
        painter.strokePath(shape, roundPen(color, 1.7));
    }
}

// Each tile gets the same progress; dashboardTileRect() gives it its own time window, which makes
// the tiles move in turn.
void paintDashboard(QPainter &painter, double progress, const QColor &color, bool selected)
{
    for (int tile = 0; tile < 4; ++tile) {
        QPainterPath shape;
        shape.addRoundedRect(dashboardTileRect(tile, progress), dashboardTileRadius, dashboardTileRadius);
        paintPart(painter, shape, color, selected);
    }
}

void paintChart(QPainter &painter, double progress, const QColor &color, bool selected)
{
    for (int bar = 0; bar < 3; ++bar) {
        QPainterPath shape;
        shape.addRoundedRect(chartBarRect(bar, progress), chartBarRadius, chartBarRadius);
        paintPart(painter, shape, color, selected);
    }
}

// A page from `inner` to `outer` (x), whose two outer corners are curved.
QPainterPath bookPage(double inner, double outer)
{
    constexpr double top = 4.5;
    constexpr double bottom = 19.5;
    constexpr double curve = 1.5;
    // The sign pointing from the spine to the outer edge lets one path serve both pages: the left
    // page's top edge ends at 3.5 + 1.5 = 5, the right one's at 20.5 - 1.5 = 19.
    const double toward = outer > inner ? 1.0 : -1.0;
    QPainterPath page(QPointF(inner, top));
    page.lineTo(outer - toward * curve, top);
    page.quadTo(outer, top, outer, top + curve);
    page.lineTo(outer, bottom - curve);
    page.quadTo(outer, bottom, outer - toward * curve, bottom);
    page.lineTo(inner, bottom);
    page.closeSubpath();
    return page;
}

void paintBook(QPainter &painter, double progress, const QColor &color, bool selected)
{
    // The true argument combines this with the transform already set; replacing it would lose the
    // icon's position and scale.
    painter.setTransform(bookTransform(progress), true);
    // The pages stop at 11.2 and 12.8, leaving a gap for the spine line at x = 12.
    QPainterPath pages = bookPage(11.2, 3.5);
    pages.addPath(bookPage(12.8, 20.5));
    if (selected) {
        QColor tint = color;
        // Scaling the colour's own alpha keeps a translucent colour in proportion. The light tint
        // leaves the text lines visible on a selected book.
        tint.setAlphaF(color.alphaF() * 0.14);
        painter.fillPath(pages, tint);
    }
    painter.strokePath(pages, roundPen(color, selected ? 2.1 : 1.7));
    painter.setPen(roundPen(color, selected ? 1.8 : 1.5));
    painter.drawLine(QLineF(12, 5.2, 12, 18.8));
    painter.setPen(roundPen(color, selected ? 1.5 : 1.25));
    for (int index = 0; index < 4; ++index) {
        painter.drawLine(bookTextLine(index, progress));
    }
}

void paintGlyph(QPainter &painter, RailIconKind kind, const QColor &color, bool selected)
{
    const RailGlyphArt &art = railGlyphArt(kind, selected);
    // Either part of the art may be empty. The outline goes on top of the fill.
    if (!art.fill.isEmpty()) {
        painter.fillPath(art.fill, color);
    }
    if (!art.outline.isEmpty()) {
        painter.strokePath(art.outline, roundPen(color, art.strokeWidth));
    }
}

} // namespace

void paintRailPieceIcon(QPainter &painter, QPointF topLeft, double size, RailIconKind kind, double progress,
                        const QColor &color, bool selected)
{
    const double p = clampRailIconProgress(progress);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(topLeft);
    // The pose is worked out in pixels, so it must be combined before the grid scale below;
    // afterwards its lift and centre would be scaled a second time. Painted icons are left out
    // because their helpers move the parts themselves.
    if (!isPaintedRailIcon(kind) && p > 0.0) {
        painter.setTransform(railGlyphTransform(railGlyphPose(kind, p, size), size), true);
    }
    painter.scale(size / railIconGrid, size / railIconGrid);
    switch (kind) {
    case RailIconKind::dashboard:
        paintDashboard(painter, p, color, selected);
        break;
    case RailIconKind::chart:
        paintChart(painter, p, color, selected);
        break;
    case RailIconKind::book:
        paintBook(painter, p, color, selected);
        break;
    default:
        paintGlyph(painter, kind, color, selected);
        break;
    }
    // Undoes the transforms, pens and render hint set above, so the caller's painter is left as it
    // was.
    painter.restore();
}

AnimatedRailPieceIcon::AnimatedRailPieceIcon(RailIconKind kind, double size, QWidget *parent)
    : QWidget(parent), kind_(kind), color_(AppColors::textMuted), size_(size)
{
    // Clicks and hovering pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AnimatedRailPieceIcon::setKind(RailIconKind kind)
{
    if (kind_ != kind) {
        kind_ = kind;
        update();
    }
}

void AnimatedRailPieceIcon::setProgress(double progress)
{
    const double clamped = clampRailIconProgress(progress);
    // Comparing the clamped value avoids repaints outside the range: going from 1.2 to 1.5 changes
    // nothing, as both are stored as 1.
    if (progress_ != clamped) {
        progress_ = clamped;
        update();
    }
}

void AnimatedRailPieceIcon::setColor(const QColor &color)
{
    if (color_ != color) {
        color_ = color;
        update();
    }
}

void AnimatedRailPieceIcon::setSelected(bool selected)
{
    if (selected_ != selected) {
        selected_ = selected;
        update();
    }
}

void AnimatedRailPieceIcon::setIconSize(double size)
{
    if (size_ != size) {
        size_ = size;
        // The size hint follows the icon size, so the layout has to be told as well.
        updateGeometry();
        update();
    }
}

QSize AnimatedRailPieceIcon::sizeHint() const
{
    // A fractional size is rounded up so the icon is not cut off: 20.5 asks for 21 px.
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void AnimatedRailPieceIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Centres the icon when the widget is larger than the icon.
    const QPointF topLeft((width() - size_) / 2.0, (height() - size_) / 2.0);
    paintRailPieceIcon(painter, topLeft, size_, kind_, progress_, color_, selected_);
}

} // namespace vardek
