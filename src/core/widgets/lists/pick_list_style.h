#pragma once

// The look rules of AppPickList and AppPickListTile.

#include "core/theme/app_states.h"

#include <QColor>
#include <QFont>
#include <QStringList>

namespace vardek {

namespace AppPickListMetrics {
inline constexpr int listRadius = 10;
inline constexpr int tileMarginHorizontal = 6;
inline constexpr int tileMarginVertical = 2;
inline constexpr int tileRadius = 8;
inline constexpr int tilePaddingLeft = 10;
inline constexpr int tilePaddingTop = 10;
inline constexpr int tilePaddingRight = 12;
inline constexpr int tilePaddingBottom = 10;
inline constexpr int gap = 12;         // after the mark and after the leading view
inline constexpr int subtitleGap = 2;
inline constexpr int markSize = 20;
inline constexpr int markRadius = 6;
inline constexpr qreal markBorder = 1.5;
inline constexpr int checkSize = 14;
inline constexpr int markDurationMs = 140;
inline constexpr int titleLines = 4;             // without a subtitle
inline constexpr int titleLinesWithSubtitle = 2;
inline constexpr int dividerIndent = 16;
inline constexpr qreal dividerAlpha = 0.7;
} // namespace AppPickListMetrics

// The check box of a multiple-choice tile at a point of its animation: 0 unselected (transparent,
// 1.5 px outline border), 1 selected (primary fill and border, the check in on-primary).
struct PickMarkLook {
    QColor fill;
    QColor border;
    QColor check; // transparent when no check shows
};
PickMarkLook pickMarkLook(qreal selectedProgress);

// The tile's background: the primary container colour when selected, transparent otherwise.
QColor pickTileBackground(bool selected);

// The title's lines for a width: word-wrapped, at most `maxLines`, the last one ending in an
// ellipsis when text is left over.
QStringList pickListTitleLines(const QString &text, const QFont &font, int width, int maxLines);

} // namespace vardek
