#pragma once

// The look of the kit's search fields as plain data: the boxed search field (regular and
// compact) and the underlined line search of the catalog heading.

#include "core/theme/app_states.h"
#include "core/theme/app_text_style.h"

#include <QMargins>

namespace vardek {

struct SearchFieldLook {
    int fixedHeight = 0;  // 0: the natural height (padding and one line of text)
    QMargins padding;     // around the text, the icon box excluded
    int iconSize = 20;
    int iconBoxWidth = 40; // the space before the text that holds the centred icon
    qreal radius = 8;
    QColor fill;
    AppBorder border;
    QColor iconColor;
    AppTextStyle textStyle;
};

// The boxed search field. Regular: the theme's field (radius 8, 1 px border, 2 px accent when
// focused) with 16 px of padding and a 20 px icon. Compact: 36 high, body small text, padding
// 12 left and right and 8 above and below, an 18 px icon, filled with the surface colour,
// radius 6, 1 px outline-variant border, 1.5 px primary when focused.
SearchFieldLook searchFieldLook(bool compact, bool focused, bool enabled);

struct LineSearchLook {
    QMargins padding;      // 0 left and right, 14 above, 12 below
    int iconSize = 20;
    int iconBoxWidth = 36;
    int minHeight = 40;
    QColor underline;
    qreal underlineWidth = 1;
    QColor iconColor;
    QColor cursorColor;
    int cursorWidth = 2;
    AppTextStyle textStyle;
    QColor hintColor;
};

// The underlined search: body large text, 1 px outline-variant underline (1.4 px on-surface when
// focused), a 20 px icon in the secondary text colour, a 2 px cursor in the on-surface colour.
LineSearchLook lineSearchLook(bool focused);

} // namespace vardek
