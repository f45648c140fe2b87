/*
 * Measures and draws the body of one pick row from a PickTileContent, keeping no state. Both jobs
 * share the same helpers: the text column starts after the mark and an optional leading view, the
 * title is wrapped to the width that is left, and the height is the tallest of mark, leading view
 * and text block plus padding. A caller has to give pickTileBodyHeight and paintPickTileBody the
 * same texts, selection, leading size and width, or the drawing may not fit the measured body.
 */
#include "core/widgets/lists/pick_list_paint.h"

#include "core/theme/app_theme.h"
#include "core/widgets/lists/pick_list_style.h"
#include "core/widgets/fields/select_field_glyphs.h"

#include <QPainter>

#include <algorithm>

namespace vardek {

using namespace AppPickListMetrics;

namespace {

// The weight changes the glyph widths, so measuring has to use the row's own selected state, as
// painting does.
AppTextStyle titleStyle(bool selected)
{
    const AppColorScheme scheme = AppTheme::colorScheme();
    return AppTheme::textStyle(AppTextRole::titleSmall)
        .withWeight(selected ? 600 : 500)
        .withColor(selected ? scheme.onPrimaryContainer : scheme.onSurface);
}

AppTextStyle subtitleStyle()
{
    return AppTheme::textStyle(AppTextRole::bodySmall).withColor(AppTheme::colorScheme().onSurfaceVariant);
}

int textWidth(const PickTileContent &content, int bodyWidth)
{
    // A 308 px body without a leading view leaves 308 - 42 - 12 = 254 px. Kept at 1 or more for
    // bodies narrower than the paddings.
    return std::max(1, bodyWidth - pickTileTextLeft(content) - tilePaddingRight);
}

int textBlockHeight(const PickTileContent &content, int bodyWidth)
{
    const QFontMetrics title(titleStyle(content.selected).font);
    // An empty title still counts as one line.
    int height = int(std::max<qsizetype>(1, pickTileTitleLines(content, bodyWidth).size())) * title.lineSpacing();
    if (!content.subtitle.isEmpty()) {
        height += subtitleGap + QFontMetrics(subtitleStyle().font).height();
    }
    return height;
}

} // namespace

int pickTileTextLeft(const PickTileContent &content)
{
    int x = tilePaddingLeft + markSize;
    // Without a leading view the texts start at 10 + 20 + 12 = 42; a view 32 px wide moves them to
    // 10 + 20 + 12 + 32 + 12 = 86.
    if (!content.leadingSize.isEmpty()) {
        x += gap + content.leadingSize.width();
    }
    return x + gap;
}

QStringList pickTileTitleLines(const PickTileContent &content, int bodyWidth)
{
    const int maxLines = content.subtitle.isEmpty() ? titleLines : titleLinesWithSubtitle;
    return pickListTitleLines(content.title, titleStyle(content.selected).font, textWidth(content, bodyWidth), maxLines);
}

int pickTileBodyHeight(const PickTileContent &content, int bodyWidth)
{
    // A single 16 px line gives way to the 20 px mark: 10 + 20 + 10 = 40. A leading view 32 px
    // high makes it 52.
    int inner = std::max(markSize, textBlockHeight(content, bodyWidth));
    if (!content.leadingSize.isEmpty()) {
        inner = std::max(inner, content.leadingSize.height());
    }
    return tilePaddingTop + inner + tilePaddingBottom;
}

QRect pickTileLeadingRect(const PickTileContent &content, QSize body)
{
    const QSize size = content.leadingSize;
    return QRect(QPoint(tilePaddingLeft + markSize + gap, (body.height() - size.height()) / 2), size);
}

void paintPickTileBody(QPainter &painter, const QRect &body, const PickTileContent &content)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(body.topLeft());
    const QSize size = body.size();
    painter.setPen(Qt::NoPen);
    painter.setBrush(pickTileBackground(content.selected));
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), tileRadius, tileRadius);

    // The mark, centred vertically.
    const QRectF mark(tilePaddingLeft, (size.height() - markSize) / 2.0, markSize, markSize);
    const AppColorScheme scheme = AppTheme::colorScheme();
    if (content.multiple) {
        const PickMarkLook look = pickMarkLook(content.markProgress);
        // The pen straddles its path, so the box is inset by 0.75 to keep the 1.5 px border within
        // the 20 px mark; the radius shrinks with it to 5.25.
        const qreal half = markBorder / 2;
        painter.setPen(QPen(look.border, markBorder));
        painter.setBrush(look.fill);
        painter.drawRoundedRect(mark.adjusted(half, half, -half, -half), markRadius - half, markRadius - half);
        if (look.check.alpha() > 0) {
            paintFieldGlyph(painter, FieldGlyph::check,
                            QRectF(mark.center() - QPointF(checkSize / 2.0, checkSize / 2.0), QSizeF(checkSize, checkSize)),
                            look.check);
        }
    } else {
        // The radio mark follows the selection at once and ignores markProgress.
        paintFieldGlyph(painter, content.selected ? FieldGlyph::radioChecked : FieldGlyph::radioUnchecked, mark,
                        content.selected ? scheme.primary : scheme.outline);
    }
    if (!content.leading.isNull()) {
        // A pixmap of another size is scaled into the rectangle.
        painter.drawPixmap(pickTileLeadingRect(content, size), content.leading);
    }

    // Title and subtitle, as one block centred vertically.
    const AppTextStyle title = titleStyle(content.selected);
    const QFontMetrics titleMetrics(title.font);
    const int left = pickTileTextLeft(content);
    const int width = textWidth(content, size.width());
    // The steps of y below mirror textBlockHeight: one line spacing per title line, then the gap
    // and the subtitle's height. Change both together.
    int y = (size.height() - textBlockHeight(content, size.width())) / 2;
    painter.setFont(title.font);
    painter.setPen(title.color);
    for (const QString &line : pickTileTitleLines(content, size.width())) {
        painter.drawText(QRect(left, y, width, titleMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += titleMetrics.lineSpacing();
    }
    if (!content.subtitle.isEmpty()) {
        const AppTextStyle subtitle = subtitleStyle();
        const QFontMetrics metrics(subtitle.font);
        y += subtitleGap;
        painter.setFont(subtitle.font);
        painter.setPen(subtitle.color);
        painter.drawText(QRect(left, y, width, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(content.subtitle, Qt::ElideRight, width));
    }
    painter.restore();
}

void paintPickTileDivider(QPainter &painter, const QRect &row)
{
    // bottom() is the last pixel row inside the rectangle, which the tile's margin leaves free. In
    // a row 320 wide the line is 288 px long and starts at 16.
    painter.fillRect(QRect(row.left() + dividerIndent, row.bottom(), row.width() - 2 * dividerIndent, 1),
                     AppColorMath::withOpacity(AppTheme::colorScheme().outlineVariant, dividerAlpha));
}

} // namespace vardek
