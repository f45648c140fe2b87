/*
 * Paints the small lesson symbols and wraps each paint function in a fixed-size widget, so that
 * other painting code can draw the same picture without creating a widget. Glyphs are drawn in a
 * 24-unit grid; the public functions first paint the background in real pixels, then move and
 * scale the painter so that the grid lands in the right place. The glyph helpers leave pen, brush
 * and font changed, and rely on the save and restore around them in the callers.
 */
#include "features/course_content/presentation/widgets/lesson_type_icon.h"

#include "core/theme/app_colors.h"
#include "features/course_content/presentation/widgets/course_cards_style.h"

#include <QPainter>
#include <QPainterPath>

namespace vardek::course_content {

// Text breaks out of the switch to the grey at the end, which also serves any value without a
// case, so the function always returns a colour.
QColor lessonTypeColor(LessonType type)
{
    switch (type) {
    case LessonType::video:
    case LessonType::quiz:
        return argbColor(0xFF1C65B4);
    case LessonType::pdf:
    case LessonType::powerPoint:
        return argbColor(0xFF13457A);
    case LessonType::assignment:
        return argbColor(0xFF0E325A);
    case LessonType::text:
        break;
    }
    return argbColor(0xFF6B6B6B);
}

namespace {

// The icon glyphs, drawn on a 24-unit grid.
void drawIconGlyph(QPainter &painter, LessonType type, const QColor &color)
{
    // The width is in grid units and scales with the glyph: at a glyph size of 20 the stroke is
    // 1.8 × 20 / 24 = 1.5 px.
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (type) {
    case LessonType::video: {
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        QPainterPath play(QPointF(10, 8.5));
        play.lineTo(16, 12);
        play.lineTo(10, 15.5);
        play.closeSubpath();
        // The brush is set only after the circle is drawn, so the circle stays hollow and just the
        // triangle is filled.
        painter.setBrush(color);
        painter.drawPath(play);
        break;
    }
    case LessonType::pdf: {
        painter.drawRoundedRect(QRectF(7, 3, 13, 16), 1.5, 1.5);
        painter.drawLine(QPointF(4, 7), QPointF(4, 21));
        painter.drawLine(QPointF(4, 21), QPointF(16, 21));
        QFont font = painter.font();
        // Also in grid units: 5 becomes 10 px on screen at a glyph size of 48.
        font.setPixelSize(5);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRectF(7, 8, 13, 7), Qt::AlignCenter, QStringLiteral("PDF"));
        break;
    }
    case LessonType::powerPoint: {
        painter.drawRoundedRect(QRectF(3, 4, 18, 13), 1.5, 1.5);
        painter.drawLine(QPointF(12, 17), QPointF(12, 21));
        painter.drawLine(QPointF(8, 21), QPointF(16, 21));
        QPainterPath play(QPointF(10.5, 8));
        play.lineTo(14.5, 10.5);
        play.lineTo(10.5, 13);
        play.closeSubpath();
        painter.setBrush(color);
        painter.drawPath(play);
        break;
    }
    case LessonType::quiz: {
        // The two lines form an L, the visible left and bottom edges of a sheet lying behind the
        // main one.
        painter.drawLine(QPointF(4, 7), QPointF(4, 21));
        painter.drawLine(QPointF(4, 21), QPointF(16, 21));
        painter.drawRoundedRect(QRectF(7, 3, 13, 15), 1.5, 1.5);
        QPainterPath mark(QPointF(11.5, 8));
        // Two curves make the hook of the question mark, ending at y 12. The point below it
        // becomes a dot 1.8 units wide through the pen's round cap.
        mark.cubicTo(11.5, 6, 15.5, 6, 15.5, 8.2);
        mark.cubicTo(15.5, 10, 13.5, 10, 13.5, 12);
        painter.drawPath(mark);
        painter.drawPoint(QPointF(13.5, 14.8));
        break;
    }
    case LessonType::assignment: {
        painter.drawRoundedRect(QRectF(5, 4, 14, 17), 2, 2);
        painter.drawRoundedRect(QRectF(9, 2.5, 6, 3), 1, 1);
        painter.drawLine(QPointF(8.5, 10), QPointF(15.5, 10));
        painter.drawLine(QPointF(8.5, 13.5), QPointF(15.5, 13.5));
        painter.drawLine(QPointF(8.5, 17), QPointF(13, 17));
        break;
    }
    case LessonType::text: {
        painter.drawRoundedRect(QRectF(5, 3, 14, 18), 2, 2);
        painter.drawLine(QPointF(8.5, 8), QPointF(15.5, 8));
        painter.drawLine(QPointF(8.5, 11.5), QPointF(15.5, 11.5));
        painter.drawLine(QPointF(8.5, 15), QPointF(13, 15));
        break;
    }
    }
}

// The tile glyphs, 24-unit grid, 1.8 wide strokes.
void drawTileGlyph(QPainter &painter, LessonType type, const QColor &color)
{
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (type == LessonType::quiz) {
        // Three list rows, 6 units apart; the round cap turns each point at x 4 into a bullet.
        for (double y : {6.0, 12.0, 18.0}) {
            painter.drawLine(QPointF(8, y), QPointF(19, y));
            painter.drawPoint(QPointF(4, y));
        }
        return;
    }
    if (type == LessonType::video) {
        painter.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        QPainterPath play(QPointF(10, 9));
        play.lineTo(16, 12);
        play.lineTo(10, 15);
        play.closeSubpath();
        painter.setBrush(color);
        painter.drawPath(play);
        return;
    }
    // Every type other than quiz and video gets this page. The outline starts at the cut corner,
    // runs left, down and around with bottom corners rounded by 1.5 units, and returns along the
    // diagonal from (19, 9) to (14, 3).
    QPainterPath page(QPointF(14, 3));
    page.lineTo(6, 3);
    page.lineTo(6, 20.5);
    page.quadTo(6, 22, 7.5, 22);
    page.lineTo(17.5, 22);
    page.quadTo(19, 22, 19, 20.5);
    page.lineTo(19, 9);
    page.lineTo(14, 3);
    painter.drawPath(page);
    QPainterPath fold(QPointF(14, 3));
    fold.lineTo(14, 9);
    fold.lineTo(20, 9);
    painter.drawPath(fold);
}

} // namespace

void paintLessonTypeIcon(QPainter &painter, const QRectF &square, LessonType type, double glyphSize)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = lessonTypeColor(type);
    // Only the background copy is made translucent; the glyph asks for the colour again and stays
    // opaque.
    tint.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(square, 6, 6);
    // Moving before scaling keeps the offset in real pixels. For a 36 px square at the origin and
    // a glyph size of 20, the grid starts at 18 - 10 = 8 and covers 8 to 28 on both axes.
    painter.translate(square.center() - QPointF(glyphSize / 2, glyphSize / 2));
    painter.scale(glyphSize / 24.0, glyphSize / 24.0);
    drawIconGlyph(painter, type, lessonTypeColor(type));
    painter.restore();
}

// An accent replaces the glyph colour in both states, so with an accent only the background tells
// active from inactive. The factor of 0.18 keeps the inactive background close to white.
TileColors lessonTypeTileColors(bool active, const std::optional<QColor> &accent, const QWidget *context)
{
    if (!accent) {
        return active ? TileColors{CourseCardsStyle::brand(context), CourseCardsStyle::surface(context)}
                      : TileColors{CourseCardsStyle::muted(context), CourseCardsStyle::alt(context)};
    }
    return active ? TileColors{*accent, CourseCardsStyle::surface(context)}
                  : TileColors{*accent, CourseCardsStyle::lerp(QColor(Qt::white), *accent, 0.18)};
}

void paintLessonTypeTile(QPainter &painter, QPointF topLeft, LessonType type, bool active,
                         const std::optional<QColor> &accent, const QWidget *context)
{
    const TileColors colors = lessonTypeTileColors(active, accent, context);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(topLeft);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.background);
    painter.drawRoundedRect(QRectF(0, 0, 28, 28), 8, 8);
    // The painter is already at the tile's corner, so 6 px of margin on each side and 16 px of
    // glyph fill the 28 px. Strokes shrink to 1.8 × 16 / 24 = 1.2 px.
    painter.translate(6, 6);
    painter.scale(16.0 / 24.0, 16.0 / 24.0);
    drawTileGlyph(painter, type, colors.glyph);
    painter.restore();
}

void paintSectionColorBadge(QPainter &painter, QPointF topLeft, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // No glyph follows, so the position goes straight into the rectangle and the painter is not
    // moved.
    painter.drawRoundedRect(QRectF(topLeft, QSizeF(12, 12)), 4, 4);
    painter.restore();
}

LessonTypeIcon::LessonTypeIcon(LessonType type, int side, double glyphSize, QWidget *parent)
    : QWidget(parent), type_(type), side_(side), glyph_(glyphSize)
{
    // The fixed size equals what sizeHint reports, so layouts can neither stretch nor squeeze the
    // icon.
    setFixedSize(side, side);
}

// Without a parent, the caller owns the returned widget and has to delete it.
LessonTypeIcon *LessonTypeIcon::fromWireValue(const QString &wireType, double glyphSize, QWidget *parent)
{
    return new LessonTypeIcon(LessonType::fromWireValue(wireType), 36, glyphSize, parent);
}

void LessonTypeIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintLessonTypeIcon(painter, QRectF(rect()), type_, glyph_);
}

LessonTypeTile::LessonTypeTile(LessonType type, bool active, std::optional<QColor> accent, QWidget *parent)
    : QWidget(parent), type_(type), active_(active), accent_(accent)
{
    setFixedSize(28, 28);
}

void LessonTypeTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The widget passes itself as the context for the style colours, which are looked up on each
    // repaint and not stored.
    paintLessonTypeTile(painter, QPointF(0, 0), type_, active_, accent_, this);
}

SectionColorBadge::SectionColorBadge(const QColor &color, QWidget *parent) : QWidget(parent), color_(color)
{
    // Matches the 12 px square painted from the origin, so the badge fills the widget exactly.
    setFixedSize(12, 12);
}

void SectionColorBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSectionColorBadge(painter, QPointF(0, 0), color_);
}

} // namespace vardek::course_content
