/*
 * Computes a widget's wanted height within its own limits.
 */
#include "core/widgets/base/kit_sizing.h"

#include <QWidget>

#include <algorithm>

namespace vardek {

int preferredHeightFor(const QWidget *widget, int width)
{
    const int wanted = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    // std::clamp needs ordered bounds, so the minimum wins over a smaller maximum.
    return std::clamp(wanted, widget->minimumHeight(), std::max(widget->minimumHeight(), widget->maximumHeight()));
}

} // namespace vardek
