/*
 * Measures and paints a chip-shaped button by hand: icon, label and an optional arrow in one row.
 * The setters store a change and ask for a repaint or a new measurement; sizeHint() and
 * paintEvent() then work out the same horizontal positions independently, so a change to a gap or
 * a width must be made in both.
 */
#include "features/administration/reports/presentation/report_filter_chip.h"

#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace vardek::admin_reports {

namespace {

constexpr int chipIconSize = 16;
constexpr int maxLabelWidth = 168;

// Created on first use, because a QFont should not be built before the application object exists.
// Measuring and painting share it, so the widths agree.
const QFont &chipFont()
{
    static const QFont font = AppTheme::ui(14, 600).font;
    return font;
}

} // namespace

FilterChipButton::FilterChipButton(ReportGlyph icon, bool withArrow, QWidget *parent)
    : QAbstractButton(parent), icon_(icon), withArrow_(withArrow)
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// An unchanged label returns early and causes no layout pass. A new one can change the width,
// hence updateGeometry() besides update().
void FilterChipButton::setLabel(const QString &label)
{
    if (label == text()) {
        return;
    }
    setText(label);
    setAccessibleName(label);
    updateGeometry();
    update();
}

// Marking changes colours but not the size, so a repaint is enough.
void FilterChipButton::setMarked(bool marked)
{
    if (marked != marked_) {
        marked_ = marked;
        update();
    }
}

void FilterChipButton::setActionEnabled(bool enabled)
{
    setEnabled(enabled);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// With an arrow, a label of 100 px gives 12 + 16 + 8 + 100 + 4 + 16 + 12 = 168 px; a label of 300
// px counts as 168 and gives 236.
QSize FilterChipButton::sizeHint() const
{
    const QFontMetrics metrics(chipFont());
    const int label = std::min(maxLabelWidth, metrics.horizontalAdvance(text()));
    const int width = 12 + chipIconSize + 8 + label + (withArrow_ ? 4 + chipIconSize : 0) + 12;
    return {width, 9 + std::max(chipIconSize, metrics.height()) + 9};
}

void FilterChipButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme scheme = AppTheme::colorScheme();
    QColor border = scheme.outlineVariant;
    QColor fill = scheme.surfaceContainerHighest;
    QColor iconColour = scheme.onSurfaceVariant;
    QColor labelColour = scheme.onSurface;
    if (marked_) {
        border = scheme.primary;
        border.setAlphaF(0.35);
        fill = scheme.primary;
        fill.setAlphaF(0.08);
        iconColour = scheme.primary;
        labelColour = scheme.primary;
    }
    // Half a pixel inwards, a 1 px pen covers whole pixels and is not cut off at the widget's
    // edge.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, 6, 6);
    if (hasFocus()) {
        painter.setPen(QPen(scheme.primary, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 5, 5);
    }
    const qreal dpr = devicePixelRatioF();
    int x = 12;
    const int iconTop = (height() - chipIconSize) / 2;
    painter.drawPixmap(QRect(x, iconTop, chipIconSize, chipIconSize), tintedPixmap(reportGlyph(icon_), chipIconSize, iconColour, dpr));
    x += chipIconSize + 8;
    const QFontMetrics metrics(chipFont());
    const int labelWidth = std::min(maxLabelWidth, metrics.horizontalAdvance(text()));
    painter.setFont(chipFont());
    painter.setPen(labelColour);
    // A label that fits is drawn whole (the room is its advance, which rendering may exceed by
    // a fraction of a pixel); a longer one ends with an ellipsis at 168 px.
    const bool fits = metrics.horizontalAdvance(text()) <= maxLabelWidth;
    // The 4 extra px lie in the gap before the arrow, or in the right padding, so they never reach
    // another element.
    painter.drawText(QRect(x, 0, labelWidth + (fits ? 4 : 0), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     fits ? text() : metrics.elidedText(text(), Qt::ElideRight, labelWidth));
    // For a 100 px label starting at 36, the arrow starts at 140 and ends at 156, which leaves the
    // 12 px of padding.
    if (withArrow_) {
        x += labelWidth + 4;
        painter.drawPixmap(QRect(x, iconTop, chipIconSize, chipIconSize),
                           tintedPixmap(reportGlyph(ReportGlyph::expandMore), chipIconSize, iconColour, dpr));
    }
}

} // namespace vardek::admin_reports
