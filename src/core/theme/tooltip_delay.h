#pragma once

// A widget's own delay before its tooltips show, for the theme's style (an item view's viewport,
// for the tooltips of its cells). Widgets without one wait AppTheme::tooltipDelayMs.

class QWidget;

namespace vardek {

void setTooltipDelay(QWidget *widget, int milliseconds);
// The widget's own delay, else AppTheme::tooltipDelayMs.
int tooltipDelayFor(const QWidget *widget);

} // namespace vardek
