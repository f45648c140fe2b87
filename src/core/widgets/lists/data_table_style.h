#pragma once

// The geometry and row colours of `AppDataTable`.

#include <QColor>
#include <QList>
#include <QMargins>

namespace vardek {

inline constexpr int dataTableHeadingHeight = 44;
inline constexpr int dataTableRowMinHeight = 44;
inline constexpr int dataTableRowMaxHeight = 52;
inline constexpr int dataTableColumnSpacing = 24;
inline constexpr double dataTableRowHighlightAlpha = 0.55;

struct DataTableRowState {
    bool selected = false;
    bool pressed = false;
};

// A data row's colour: the accent-soft colour at 55 % when selected or pressed, otherwise
// transparent. Hover changes nothing.
QColor dataTableRowColor(DataTableRowState state);

// The heading row's fill: the scheme's surface-container-low colour.
QColor dataTableHeadingColor();

// A data row's height for content `contentHeight` high: 44 to 52.
int dataTableRowHeight(int contentHeight);

// Half the column spacing on each inner side; nothing before the first or after the last column.
QMargins dataTableCellPadding(int column, int columnCount);

// Column widths: each at least its content width; when the table is wider than the sum, the
// extra is shared equally. `contentWidths` include the cells' padding.
QList<int> dataTableColumnWidths(const QList<int> &contentWidths, int tableWidth);

} // namespace vardek
