/*
 * Works out how a pick row looks from plain values: the check box's colours at a point of its
 * animation, the row's background, and the wrapped, shortened lines of its title. Nothing is
 * stored between calls, so the same input can be measured and painted separately.
 */
#include "core/widgets/lists/pick_list_style.h"

#include "core/theme/app_theme.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

namespace vardek {

PickMarkLook pickMarkLook(qreal selectedProgress)
{
    // At 0.5 the fill and the check are half opaque and the border is midway between its two
    // colours.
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
    width = std::max(width, 1);
    // The layout breaks lines at line separators, not at newlines.
    QString prepared = text;
    prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(prepared, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // The line takes in its text when the width is set, so textLength is read after this.
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The last line allowed takes the rest of the text up to a line break, and ends in
            // an ellipsis when anything is left over.
            QString rest = prepared.mid(line.textStart());
            const auto isBreak = [](QChar c) { return c == QChar::LineSeparator || c == QChar::ParagraphSeparator; };
            const auto found = std::find_if(rest.cbegin(), rest.cend(), isBreak);
            const qsizetype lineBreak = found == rest.cend() ? -1 : found - rest.cbegin();
            // Two lines of A, break, B, break, C give "A" and "B…"; with nothing but space after
            // the second break, the last line is a plain "B".
            const bool cutAtBreak = lineBreak >= 0 && !rest.mid(lineBreak).trimmed().isEmpty();
            rest = (lineBreak >= 0 ? rest.left(lineBreak) : rest).simplified();
            if (cutAtBreak) {
                rest += QStringLiteral("…");
            }
            // Text that is too wide for the line gets its ellipsis here.
            lines.append(QFontMetrics(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(prepared.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace vardek
