#pragma once

class QWidget;

namespace vardek {

// The height `widget` wants at `width`: its height for that width when it has one, else its size
// hint's height, kept within its minimum and maximum heights.
int preferredHeightFor(const QWidget *widget, int width);

} // namespace vardek
