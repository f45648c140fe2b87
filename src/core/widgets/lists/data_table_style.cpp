/*
 * Holds the table's arithmetic and colour choices as free functions without state, so measuring
 * and painting can share one set of rules.
 */
#include "core/widgets/lists/data_table_style.h"

#include "core/theme/app_theme.h"

#include <algorithm>
#include <numeric>

namespace vardek {

QColor dataTableRowColor(DataTableRowState state)
{
    if (state.selected || state.pressed) {
        return AppColorMath::withOpacity(AppColors::accentSoft, dataTableRowHighlightAlpha);
    }
    return AppColors::transparent;
}

QColor dataTableHeadingColor()
{
    return AppTheme::colorScheme().surfaceContainerLow;
}

// Content 20 high gives 44, 48 gives 48, and 60 gives 52.
int dataTableRowHeight(int contentHeight)
{
    return std::clamp(contentHeight, dataTableRowMinHeight, dataTableRowMaxHeight);
}

// Of three columns the first gets 0 and 12, the second 12 and 12, the last 12 and 0; a single
// column gets none.
QMargins dataTableCellPadding(int column, int columnCount)
{
    const int half = dataTableColumnSpacing / 2;
    return QMargins(column == 0 ? 0 : half, 0, column == columnCount - 1 ? 0 : half, 0);
}

QList<int> dataTableColumnWidths(const QList<int> &contentWidths, int tableWidth)
{
    QList<int> widths = contentWidths;
    const int total = std::accumulate(widths.begin(), widths.end(), 0);
    const int extra = tableWidth - total;
    // Also keeps an empty list from dividing by zero below.
    if (widths.isEmpty() || extra <= 0) {
        return widths;
    }
    const int share = extra / widths.size();
    // Leftover pixels go to the first columns: 100, 200, 100 in 405 become 102, 202, 101.
    int rest = extra % widths.size();
    for (int &width : widths) {
        width += share + (rest > 0 ? 1 : 0);
        rest = std::max(0, rest - 1);
    }
    return widths;
}

} // namespace vardek
