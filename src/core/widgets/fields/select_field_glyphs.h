#pragma once

// The small icons of the kit's fields, filters and pick lists, painted in one colour into a
// square box: the search magnifier, the drop-down arrow of select fields, the expand-more chevron
// of filter menus, the check mark of check boxes and the radio marks.

#include <QColor>
#include <QRectF>

class QPainter;

namespace vardek {

enum class FieldGlyph {
    search,
    dropDown,       // a rounded downward triangle
    expandMore,     // a downward chevron
    check,          // a rounded check mark
    radioChecked,   // a ring with a dot
    radioUnchecked, // a ring
};

// Paints the glyph centred in `box`, scaled from a 24 px design to the box's shorter side.
void paintFieldGlyph(QPainter &painter, FieldGlyph glyph, const QRectF &box, const QColor &color);

} // namespace vardek
