/*
 * Works out the look of a tile's mark and background from the theme, and breaks its title into
 * lines for both measuring and painting.
 */
#include "core/widgets/pick_list_style.h"

#include "core/theme/app_theme.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

namespace vardek {

PickMarkLook pickMarkLook(qreal selectedProgress)
{
    // Progress outside 0 to 1 is clamped. At 0.5 the fill and check have half opacity and the
    // border is midway between its two colours.
    const qreal t = std::clamp<qreal>(selectedProgress, 0, 1);
    const AppColorScheme scheme = AppTheme::colorScheme();
    return PickMarkLook{
        .fill = AppColorMath::withOpacity(scheme.primary, t),
        .border = AppColorMath::lerp(scheme.outline, scheme.primary, t),
        .check = AppColorMath::withOpacity(scheme.onPrimary, t),
    };
}

QColor pickTileBackground(bool selected)
{
    return selected ? AppTheme::colorScheme().primaryContainer : AppColors::transparent;
}

QStringList pickListTitleLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty() || maxLines <= 0) {
        return lines;
    }
    // Keeps the wrapping width positive for very narrow tiles.
    width = std::max(width, 1);
    QTextLayout layout(text, font);
    QTextOption option;
    // A word too long for the line is broken inside instead of running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        // With maxLines 2, the first line wraps normally and the second takes all the remaining
        // text; with 1, the whole title is elided at once.
        if (lines.size() == maxLines - 1) {
            // The last line allowed takes the rest of the text, cut with an ellipsis.
            const QString rest = text.mid(line.textStart()).simplified();
            lines.append(QFontMetrics(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace vardek
