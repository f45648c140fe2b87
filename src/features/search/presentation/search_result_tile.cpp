/*
 * Paints search hits as cards and works out how tall each card has to be. Both jobs share one text
 * routine, drawLines(), which breaks text into lines and can measure without drawing: sizeHint()
 * uses it to reserve height, and paint() uses it first to centre the text block, then to draw it.
 * The hit comes from a callback on the model index, and two further callbacks supply the tap state
 * and the status text. The same mark drawing also serves the icon function.
 */
#include "features/search/presentation/search_result_tile.h"

#include "core/theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextLayout>

#include <cmath>

namespace vardek::search {

namespace {

AppTextStyle titleStyle() { return AppTheme::textStyle(AppTextRole::titleSmall).withWeight(600); }
AppTextStyle statusStyle()
{
    return AppTheme::textStyle(AppTextRole::labelMedium).withColor(AppTheme::colorScheme().onSurfaceVariant);
}
AppTextStyle snippetStyle()
{
    return AppTheme::textStyle(AppTextRole::bodySmall).withColor(AppTheme::colorScheme().onSurfaceVariant);
}

// Up to maxLines lines of text in the width; the last one elided. Gives the height used.
qreal drawLines(QPainter *painter, const QString &text, const AppTextStyle &style, const QPointF &origin,
                qreal width, int maxLines, bool draw = true)
{
    const QFontMetricsF metrics(style.font);
    QTextLayout layout(text, style.font);
    layout.beginLayout();
    qreal y = 0;
    for (int line = 0; line < maxLines; ++line) {
        QTextLine textLine = layout.createLine();
        if (!textLine.isValid()) {
            break;
        }
        // Setting the width is what breaks the line; its start and length mean nothing before
        // this.
        textLine.setLineWidth(width);
        QString part = text.mid(textLine.textStart(), textLine.textLength());
        // When text is left over after the last allowed line, everything from that line's start is
        // elided to the width, so the reader sees that more follows.
        if (line == maxLines - 1 && textLine.textStart() + textLine.textLength() < text.size()) {
            part = metrics.elidedText(text.mid(textLine.textStart()), Qt::ElideRight, width);
        }
        // Without drawing, the painter is not touched, so a measuring call may pass none.
        if (draw) {
            painter->setFont(style.font);
            painter->setPen(style.color);
            painter->drawText(QPointF(origin.x(), origin.y() + y + metrics.ascent()), part.trimmed());
        }
        y += metrics.lineSpacing();
    }
    layout.endLayout();
    return y;
}

void drawMark(QPainter *painter, const QRectF &box, SearchResultType type, const QColor &color)
{
    // The glyph stays 18 px whatever the box: in a 40 px square it starts 20 - 9 = 11 px from the
    // edges.
    const QRectF glyph(box.center() - QPointF(9, 9), QSizeF(18, 18));
    painter->setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    if (type == SearchResultType::course) {
        // A mortarboard outline.
        QPainterPath cap;
        cap.moveTo(glyph.left() + 1, glyph.top() + 7);
        cap.lineTo(glyph.center().x(), glyph.top() + 2);
        cap.lineTo(glyph.right() - 1, glyph.top() + 7);
        cap.lineTo(glyph.center().x(), glyph.top() + 12);
        cap.closeSubpath();
        painter->drawPath(cap);
        painter->drawLine(QPointF(glyph.left() + 5, glyph.top() + 9.5), QPointF(glyph.left() + 5, glyph.top() + 14));
        painter->drawLine(QPointF(glyph.right() - 5, glyph.top() + 9.5), QPointF(glyph.right() - 5, glyph.top() + 14));
    } else {
        // A page with lines.
        painter->drawRoundedRect(glyph.adjusted(3, 1, -3, -1), 2, 2);
        for (int i = 0; i < 3; ++i) {
            const qreal y = glyph.top() + 6 + i * 3.5;
            painter->drawLine(QPointF(glyph.left() + 6, y), QPointF(glyph.right() - 6, y));
        }
    }
}

void drawTrailing(QPainter *painter, const QRectF &box, bool tappable, const QColor &color)
{
    painter->setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    if (tappable) {
        QPainterPath chevron;
        chevron.moveTo(box.center() + QPointF(-2.5, -5));
        chevron.lineTo(box.center() + QPointF(2.5, 0));
        chevron.lineTo(box.center() + QPointF(-2.5, 5));
        painter->drawPath(chevron);
    } else {
        // A link broken in two.
        painter->drawArc(QRectF(box.center() + QPointF(-8, -3), QSizeF(7, 6)), 90 * 16, 180 * 16);
        // Angles count in sixteenths of a degree, anticlockwise: from the bottom (-90) half a turn
        // gives the right half of the link, as the arc above, from the top (90), gives the left.
        painter->drawArc(QRectF(box.center() + QPointF(1, -3), QSizeF(7, 6)), -90 * 16, 180 * 16);
        painter->drawLine(box.center() + QPointF(-1, -7), box.center() + QPointF(1, 7));
    }
}

} // namespace

QIcon searchResultTypeIcon(SearchResultType type, const QColor &color, int size)
{
    // Twice the pixels at a device ratio of 2: size 18 gives a 36 x 36 pixmap that is still drawn
    // in 18 x 18 units.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawMark(&painter, QRectF(0, 0, size, size), type, color);
    painter.end();
    return QIcon(pixmap);
}

SearchResultTile::SearchResultTile(ItemOf itemOf, bool dense, QObject *parent)
    : QStyledItemDelegate(parent), itemOf_(std::move(itemOf)), dense_(dense)
{
}

QSize SearchResultTile::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SearchResultItem *item = itemOf_(index);
    const int below = dense_ ? 8 : 10;
    const int padV = dense_ ? 10 : 14;
    const int padH = dense_ ? 12 : 16;
    const int square = dense_ ? 36 : 40;
    // A view may ask before it has given the row a width; 400 then stands in.
    const int width = option.rect.width() > 0 ? option.rect.width() : 400;
    qreal text = QFontMetricsF(titleStyle().font).lineSpacing();
    if (item) {
        // What is left beside the paddings, the square, the trailing mark and two gaps: a 400 px
        // row, not dense, leaves 400 - 32 - 40 - 12 - 18 - 12 = 286.
        const qreal textWidth = width - 2 * padH - square - 12 - 18 - 12;
        if (status_ && !status_(*item).isEmpty()) {
            text += 2 + QFontMetricsF(statusStyle().font).lineSpacing();
        }
        if (!item->snippet.isEmpty()) {
            text += 2 + drawLines(nullptr, item->snippet, snippetStyle(), {}, textWidth, dense_ ? 2 : 4, false);
        }
    }
    // The square sets the least height: not dense, 40 + 28 + 10 = 78 px even for a lone title line
    // shorter than 40.
    return QSize(width, int(std::ceil(qMax<qreal>(square, text))) + 2 * padV + below);
}

void SearchResultTile::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SearchResultItem *item = itemOf_(index);
    if (!item) {
        return;
    }
    const AppColorScheme colors = AppTheme::colorScheme();
    // These sizes repeat those of sizeHint(); change them in both, or the card no longer fits the
    // height reserved for it.
    const int below = dense_ ? 8 : 10;
    const int padV = dense_ ? 10 : 14;
    const int padH = dense_ ? 12 : 16;
    const int square = dense_ ? 36 : 40;
    const bool tappable = tappable_ ? tappable_(*item) : true;
    const QString status = status_ ? status_(*item) : QString();

    // The view's painter is shared by its rows, so the opacity, pen and brush set here must be
    // undone at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The half pixel puts the 1 px border on whole pixels, and the bottom leaves out the gap below
    // the card.
    const QRectF card = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -below - 0.5);
    if (tappable && (option.state & QStyle::State_MouseOver)) {
        painter->setOpacity(0.94);
    }
    QPainterPath shape;
    shape.addRoundedRect(card, 12, 12);
    painter->fillPath(shape, colors.surface);
    painter->setPen(QPen(colors.outlineVariant, 1));
    painter->drawPath(shape);

    const QRectF inner = card.adjusted(padH, padV, -padH, -padV);
    const QRectF markBox(inner.left(), inner.center().y() - square / 2.0, square, square);
    QColor tint = colors.primary;
    tint.setAlphaF(0.08);
    painter->setPen(Qt::NoPen);
    painter->setBrush(tint);
    painter->drawRoundedRect(markBox, 6, 6);
    drawMark(painter, markBox, item->type, colors.primary);

    const QRectF trailing(inner.right() - 18, inner.center().y() - 9, 18, 18);
    drawTrailing(painter, trailing, tappable, colors.onSurfaceVariant);

    const qreal left = markBox.right() + 12;
    const qreal width = trailing.left() - 12 - left;
    // The text block's whole height is summed first, so that it can be centred beside the square;
    // drawing starts only after.
    qreal height = QFontMetricsF(titleStyle().font).lineSpacing();
    if (!status.isEmpty()) {
        height += 2 + QFontMetricsF(statusStyle().font).lineSpacing();
    }
    const int snippetLines = dense_ ? 2 : 4;
    if (!item->snippet.isEmpty()) {
        height += 2 + drawLines(painter, item->snippet, snippetStyle(), {}, width, snippetLines, false);
    }
    qreal y = inner.center().y() - height / 2;
    y += drawLines(painter, item->title, titleStyle(), QPointF(left, y), width, 1);
    if (!status.isEmpty()) {
        y += 2 + drawLines(painter, status, statusStyle(), QPointF(left, y + 2), width, 1);
    }
    if (!item->snippet.isEmpty()) {
        drawLines(painter, item->snippet, snippetStyle(), QPointF(left, y + 2), width, snippetLines);
    }
    painter->restore();
}

} // namespace vardek::search
