#pragma once

// The look of a side-rail item and of the collapse tab by state.

#include "core/theme/app_text_style.h"

#include <QColor>

namespace vardek {

struct RailItemLook {
    QColor content;    // icon and label
    QColor background; // the rounded box
};

// Selected: primary content on on-surface at 6 %. Hovered: on-surface content on on-surface at
// 4 %. Otherwise on-surface-variant on transparent. Selection wins over hover.
RailItemLook railItemLook(bool selected, bool hovered);

// Label-large in the content colour, weight 600 when selected and 500 otherwise, letter spacing
// −0.1.
AppTextStyle railItemLabelStyle(bool selected, const QColor &content);

// The collapse tab's fill: surface container while hovered, surface otherwise.
QColor railCollapseTabFill(bool hovered);

} // namespace vardek
