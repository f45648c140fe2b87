#pragma once

// The rules of the tab strip: the look of a tab by selection and the geometry of a tab button.

#include "core/theme/app_text_style.h"

#include <QColor>
#include <QRectF>

namespace vardek {

struct AppTabsMetrics {
    static constexpr int labelBoxHeight = 38;
    static constexpr int underlineHeight = 2;
    static constexpr int horizontalInset = 12;
};

// Label-large: weight 600 in on-surface when selected, 500 in on-surface-variant otherwise.
AppTextStyle appTabLabelStyle(bool selected);
// Primary under the selected tab, transparent under the others.
QColor appTabUnderlineColor(bool selected);
// The 1 px line along the bottom of the whole strip.
QColor appTabsBaseLine();

// A tab button for a label `labelWidth` px wide: the label box (38 px high) and below it the
// underline, exactly as wide as the label, both inset 12 px left and right.
QRectF appTabLabelRect(double labelWidth);
QRectF appTabUnderlineRect(double labelWidth);
double appTabButtonWidth(double labelWidth);

} // namespace vardek
