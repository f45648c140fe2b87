/*
 * Builds the vector art of the glyph icons and hands it out from a cache. Small functions return
 * shapes on the icon grid; makeArt() picks the shapes for a kind and passes them to outlined() or
 * filled(), which sort them into an area to fill and lines to stroke. The whole cache is built on
 * the first call of railGlyphArt(), and later calls only look up an entry. Kinds that are painted
 * part by part get empty art.
 */
#include "core/widgets/navigation/nav_icon_glyphs.h"

#include <QPainterPathStroker>
#include <QTransform>

#include <array>
#include <map>

namespace vardek {

namespace {

// The width asArea() gives a line, in grid units.
constexpr double line = 1.7;

QPainterPath circle(double cx, double cy, double r)
{
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

// Takes the four edges, not a width and height.
QPainterPath roundedRect(double left, double top, double right, double bottom, double radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(left, top), QPointF(right, bottom)), radius, radius);
    return path;
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    // addPolygon() leaves the path open; closing it draws the last side and joins the first
    // corner.
    path.closeSubpath();
    return path;
}

QPainterPath segment(QPointF from, QPointF to)
{
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

// The area covered by `path` drawn as a line of the icon's width.
QPainterPath asArea(const QPainterPath &path)
{
    QPainterPathStroker stroker;
    stroker.setWidth(line);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // simplified() merges overlapping pieces of the stroke into one plain area, ready to be united
    // with or cut from other shapes.
    return stroker.createStroke(path).simplified();
}

// The outlined form: the body and its details drawn as lines, with some small solid parts.
RailGlyphArt outlined(const QPainterPath &body, const QPainterPath &details = {}, const QPainterPath &solid = {})
{
    QPainterPath lines = body;
    lines.addPath(details);
    QPainterPath fill = solid;
    // With the default odd-even rule, overlapping solid parts would leave holes.
    fill.setFillRule(Qt::WindingFill);
    return {fill, lines};
}

// The filled form: the body solid, its corners rounded by its own outline, with `cutOut` removed,
// and some further lines.
RailGlyphArt filled(const QPainterPath &body, const QPainterPath &cutOut = {}, const QPainterPath &lines = {})
{
    // The outline is taken from the uncut body, so the edges of a cut-out are not stroked. Callers
    // that want a wider hole must enlarge the cut-out themselves.
    QPainterPath outline = body;
    outline.addPath(lines);
    QPainterPath solid = body;
    solid.setFillRule(Qt::WindingFill);
    return {cutOut.isEmpty() ? solid : solid.subtracted(cutOut), outline};
}

QPainterPath house()
{
    // The door is a notch in the outline, from x = 9.7 to 14.3, so the filled form needs no
    // cut-out for it.
    return polygon({{4.5, 10.2}, {12, 4}, {19.5, 10.2}, {19.5, 19.5}, {14.3, 19.5}, {14.3, 14.6},
                    {9.7, 14.6}, {9.7, 19.5}, {4.5, 19.5}});
}

QPainterPath shoulders(double left, double right, double top, double bottom)
{
    const double middle = (left + right) / 2.0;
    // Sets how steeply the sides rise before they bend inwards. For person() the height is 5.7, so
    // the control points lie 3.53 above the base, at about y = 16.07.
    const double bend = (bottom - top) * 0.62;
    QPainterPath path(QPointF(left, bottom));
    path.cubicTo(left, bottom - bend, middle - (right - left) * 0.25, top, middle, top);
    path.cubicTo(middle + (right - left) * 0.25, top, right, bottom - bend, right, bottom);
    path.closeSubpath();
    return path;
}

QPainterPath person()
{
    QPainterPath path = circle(12, 8, 3.6);
    path.addPath(shoulders(4.8, 19.2, 13.9, 19.6));
    return path;
}

// Stands left of the centre to leave room for the second figure.
QPainterPath frontPerson()
{
    QPainterPath path = circle(9, 8.3, 3.1);
    path.addPath(shoulders(2.8, 15.2, 14.2, 19.6));
    return path;
}

QPainterPath backHead()
{
    return circle(16.4, 8, 2.6);
}

// An open line for the outlined form only; the filled form needs the closed backShoulderArea().
QPainterPath backShoulder()
{
    QPainterPath path(QPointF(16.6, 14.2));
    path.cubicTo(19.3, 14.4, 21.2, 16.3, 21.2, 19.6);
    return path;
}

QPainterPath backShoulderArea()
{
    QPainterPath path(QPointF(16.8, 14.2));
    path.cubicTo(19.5, 14.5, 21.2, 16.4, 21.2, 19.6);
    path.lineTo(17.4, 19.6);
    path.cubicTo(17.4, 17.4, 16.9, 15.6, 15.8, 14.4);
    path.closeSubpath();
    return path;
}

QPainterPath bellBody()
{
    QPainterPath path(QPointF(5, 17.3));
    path.lineTo(6.4, 15.4);
    path.lineTo(6.4, 11);
    path.cubicTo(6.4, 7.9, 8.9, 5.4, 12, 5.4);
    path.cubicTo(15.1, 5.4, 17.6, 7.9, 17.6, 11);
    path.lineTo(17.6, 15.4);
    path.lineTo(19, 17.3);
    path.closeSubpath();
    return path;
}

QPainterPath bellDetails()
{
    QPainterPath path = segment({12, 3.4}, {12, 5.4});
    // Starts a separate subpath, so no line joins the top stem to the arc below the bell.
    path.moveTo(10, 19.8);
    path.cubicTo(10.6, 20.9, 13.4, 20.9, 14, 19.8);
    return path;
}

QPainterPath playTriangle()
{
    // The mean of the three corners is (12, 12), which centres the triangle in its circle by
    // weight, not by width.
    return polygon({{10.2, 8.6}, {15.6, 12}, {10.2, 15.4}});
}

QPainterPath compassNeedle()
{
    // Opposite corners mirror each other through (12, 12), so the needle turns evenly with the
    // icon.
    return polygon({{15.6, 8.4}, {13.4, 13.4}, {8.4, 15.6}, {10.6, 10.6}});
}

// Only the left and bottom edges are drawn, as the front page covers the rest. The path stays open
// and is used for lines, not for filling.
QPainterPath quizBackPage()
{
    QPainterPath path(QPointF(3.8, 7.5));
    path.lineTo(3.8, 18.2);
    path.cubicTo(3.8, 19.3, 4.7, 20.2, 5.8, 20.2);
    path.lineTo(16.5, 20.2);
    return path;
}

// The hook alone; makeArt() adds the dot below it, as a solid or as part of the cut-out.
QPainterPath quizQuestion()
{
    QPainterPath path(QPointF(12.2, 7.9));
    path.cubicTo(12.2, 6.9, 13, 6.1, 14, 6.1);
    path.cubicTo(15, 6.1, 15.8, 6.9, 15.8, 7.9);
    path.cubicTo(15.8, 9.4, 14, 9.4, 14, 11.2);
    return path;
}

QPainterPath gear()
{
    QPainterPath body = circle(12, 12, 6.3);
    for (int tooth = 0; tooth < 8; ++tooth) {
        QPainterPath rect;
        // The tooth reaches down to y = 6.7 while the circle's top is at 5.7, so the two overlap
        // and unite into one outline without inner edges.
        rect.addRect(QRectF(10.4, 2.7, 3.2, 4));
        // Moves the centre to the origin, turns there and moves back, so the top tooth is repeated
        // around (12, 12).
        body = body.united(QTransform().translate(12, 12).rotate(45.0 * tooth).translate(-12, -12).map(rect));
    }
    return body.simplified();
}

QPainterPath screen()
{
    QPainterPath path = roundedRect(2.8, 5, 15.4, 14.4, 1.3);
    path.addPath(roundedRect(16.8, 8.6, 21.8, 19.6, 1.2));
    return path;
}

QPainterPath categoryShapes()
{
    QPainterPath path = polygon({{12, 3}, {16.9, 11.2}, {7.1, 11.2}});
    path.addPath(circle(17.2, 17.2, 3.7));
    path.addPath(roundedRect(3.3, 13.5, 10.7, 20.9, 0.6));
    return path;
}

QPainterPath shield()
{
    QPainterPath path(QPointF(12, 2.8));
    path.lineTo(19.3, 5.7);
    path.lineTo(19.3, 11);
    path.cubicTo(19.3, 15.6, 16.2, 19.4, 12, 20.9);
    path.cubicTo(7.8, 19.4, 4.7, 15.6, 4.7, 11);
    path.lineTo(4.7, 5.7);
    path.closeSubpath();
    return path;
}

QPainterPath magnifier()
{
    QPainterPath path = circle(11.4, 10.8, 2.9);
    // The handle starts at the circle's rim, on the diagonal towards the lower right.
    path.addPath(segment({13.5, 12.9}, {15.6, 15}));
    return path;
}

QPainterPath threeDots()
{
    QPainterPath path = circle(5.5, 12, 2);
    path.addPath(circle(12, 12, 2));
    path.addPath(circle(18.5, 12, 2));
    return path;
}

RailGlyphArt makeArt(RailIconKind kind, bool selected)
{
    switch (kind) {
    case RailIconKind::home:
        return selected ? filled(house()) : outlined(house());
    case RailIconKind::person:
        return selected ? filled(person()) : outlined(person());
    case RailIconKind::people: {
        if (selected) {
            QPainterPath body = frontPerson();
            body.addPath(backHead());
            // Selected, the second figure's shoulder is a closed area, so it can be filled like
            // the rest of the body.
            body.addPath(backShoulderArea());
            return filled(body);
        }
        QPainterPath back = backHead();
        back.addPath(backShoulder());
        return outlined(frontPerson(), back);
    }
    case RailIconKind::bell:
        // The empty second argument means no cut-out; the details are passed as extra lines.
        return selected ? filled(bellBody(), {}, bellDetails()) : outlined(bellBody(), bellDetails());
    case RailIconKind::play:
        // Adding the stroked area widens the hole by half a line, 0.85, on each side and rounds
        // its corners, so it matches the outlined triangle's outer edge.
        return selected ? filled(circle(12, 12, 9), playTriangle().united(asArea(playTriangle())))
                        : outlined(circle(12, 12, 9), playTriangle());
    case RailIconKind::explore: {
        if (selected) {
            RailGlyphArt art = filled(circle(12, 12, 9), compassNeedle().united(asArea(compassNeedle())));
            // Added after the subtraction, because the dot lies inside the needle and would
            // otherwise be cut away with it.
            art.fill.addPath(circle(12, 12, 1.1));
            return art;
        }
        // The needle is passed twice, to be both stroked and filled in the outlined form.
        return outlined(circle(12, 12, 9), compassNeedle(), compassNeedle());
    }
    case RailIconKind::quiz: {
        const QPainterPath page = roundedRect(7.5, 3.5, 20.5, 16.5, 2.2);
        const QPainterPath dot = circle(14, 13.6, 0.95);
        if (selected) {
            // The question mark is turned into an area first, since a bare line has no width to
            // cut out. The back page stays a line in both forms.
            return filled(page, asArea(quizQuestion()).united(dot), quizBackPage());
        }
        QPainterPath details = quizBackPage();
        details.addPath(quizQuestion());
        return outlined(page, details, dot);
    }
    case RailIconKind::settings:
        return selected ? filled(gear(), circle(12, 12, 2.7)) : outlined(gear(), circle(12, 12, 2.7));
    case RailIconKind::devices: {
        const QPainterPath base = segment({1.8, 17.8}, {14.6, 17.8});
        return selected ? filled(screen(), {}, base) : outlined(screen(), base);
    }
    case RailIconKind::shapes:
        return selected ? filled(categoryShapes()) : outlined(categoryShapes());
    case RailIconKind::audit:
        return selected ? filled(shield(), asArea(magnifier())) : outlined(shield(), magnifier());
    case RailIconKind::more:
        // The dots are solid and look the same whether selected or not.
        return outlined({}, {}, threeDots());
    case RailIconKind::dashboard:
    case RailIconKind::chart:
    case RailIconKind::book:
        break;
    }
    // Reached by the three painted kinds, whose empty art makes paintGlyph() draw nothing.
    return {};
}

} // namespace

const RailGlyphArt &railGlyphArt(RailIconKind kind, bool selected)
{
    // A static local is initialised once, even if several threads call this together, so the path
    // operations are not repeated on each frame.
    static const std::map<std::pair<RailIconKind, bool>, RailGlyphArt> cache = [] {
        std::map<std::pair<RailIconKind, bool>, RailGlyphArt> arts;
        for (RailIconKind each : allRailIconKinds) {
            arts.emplace(std::pair(each, false), makeArt(each, false));
            arts.emplace(std::pair(each, true), makeArt(each, true));
        }
        return arts;
    }();
    // at() throws for a kind that is not in allRailIconKinds, so a new kind must be listed there.
    // The reference stays valid because the map is never changed after it is built.
    return cache.at({kind, selected});
}

} // namespace vardek
