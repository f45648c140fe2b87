/*
 * An explicit padding wins outright, even all zeros; only nullopt gives the default.
 */
#include "core/widgets/panels/panel_style.h"

namespace vardek {

QMargins appPanelChildPadding(bool hasHeader, const std::optional<QMargins> &padding)
{
    if (padding) {
        return *padding;
    }
    return QMargins(20, hasHeader ? 16 : 20, 20, 20);
}

} // namespace vardek
