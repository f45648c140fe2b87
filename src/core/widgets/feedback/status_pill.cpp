/*
 * Paints a pill-shaped label with an optional leading dot and elides the text to the width the
 * layout gives it. The setters store a value and ask for a repaint, and those that change the
 * width also tell the layout. Size hints and painting share the same paddings, dot size and font,
 * so a pill at its hinted width has room for its full label.
 */
#include "core/widgets/feedback/status_pill.h"

#include "core/theme/app_theme.h"
#include "core/widgets/panels/panel_text_metrics.h"

#include <QFontMetrics>
#include <QPainter>

namespace vardek {

using namespace StatusPillMetrics;

StatusPill::StatusPill(QString label, PillTone tone, bool dot, QWidget *parent)
    : QWidget(parent), label_(std::move(label)), tone_(tone), dot_(dot)
{
    // Shrinks to its content, and below it (eliding the label) when the space is narrow.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void StatusPill::setLabel(const QString &label)
{
    label_ = label;
    updateGeometry();
    update();
}

void StatusPill::setTone(PillTone tone)
{
    tone_ = tone;
    // The tone affects colours only, so the layout need not measure again.
    update();
}

void StatusPill::setDot(bool dot)
{
    dot_ = dot;
    updateGeometry();
    update();
}

PillColors StatusPill::colors() const
{
    // Looked up at each call rather than stored, so a repaint picks up the tones then in force.
    return statusPillColors(tone_, AppTonesContext::tones(this));
}

QFont StatusPill::labelFont() const
{
    return AppTheme::textStyle(AppTextRole::labelMedium).withWeight(labelWeight).font;
}

int StatusPill::labelWidthAvailable() const
{
    // With a dot, a pill 69 wide leaves 69 - 18 - 11 = 40 for the text. The result is negative
    // when the pill is narrower than its padding and dot, so callers clamp it to 0.
    return width() - 2 * paddingHorizontal - (dot_ ? dotSize + dotGap : 0);
}

QString StatusPill::shownLabel() const
{
    return QFontMetrics(labelFont()).elidedText(label_, Qt::ElideRight, std::max(0, labelWidthAvailable()));
}

QSize StatusPill::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    const int width = 2 * paddingHorizontal + (dot_ ? dotSize + dotGap : 0) + textAdvance(labelFont(), label_);
    return {width, metrics.height() + 2 * paddingVertical};
}

QSize StatusPill::minimumSizeHint() const
{
    const QFontMetrics metrics(labelFont());
    // Room for the dot and an ellipsis.
    const int width = 2 * paddingHorizontal + (dot_ ? dotSize + dotGap : 0) +
                      textAdvance(labelFont(), QStringLiteral("…"));
    return {width, metrics.height() + 2 * paddingVertical};
}

void StatusPill::paintEvent(QPaintEvent *)
{
    const PillColors pill = colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const qreal radius = box.height() / 2; // fully rounded ends
    painter.setPen(Qt::NoPen);
    painter.setBrush(pill.background);
    painter.drawRoundedRect(box, radius, radius);

    qreal x = paddingHorizontal;
    if (dot_) {
        painter.setBrush(pill.foreground);
        // Centred vertically: in a pill 22 high the 6 px dot starts at y = 8.
        painter.drawEllipse(QRectF(x, (box.height() - dotSize) / 2, dotSize, dotSize));
        x += dotSize + dotGap;
    }
    painter.setFont(labelFont());
    painter.setPen(pill.foreground);
    painter.drawText(QRectF(x, 0, std::max(0, labelWidthAvailable()), box.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, shownLabel());
}

} // namespace vardek
