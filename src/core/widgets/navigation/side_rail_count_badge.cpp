/*
 * Turns a count into a pill that is sized to its text. setCount resizes, shows or hides the widget
 * and requests a repaint; sizeHint and paintEvent use the same text and style, so the pill fits
 * what is drawn.
 */
#include "core/widgets/navigation/side_rail_count_badge.h"

#include "core/theme/app_theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vardek {

namespace {

constexpr int badgeHeight = 16;
constexpr int maxShownCount = 999;
constexpr double textInset = 4;

AppTextStyle badgeTextStyle()
{
    return AppTheme::textStyle(AppTextRole::labelSmall).withColor(AppTheme::colorScheme().onPrimary);
}

} // namespace

QString countBadgeText(int count)
{
    if (count <= 0) {
        return {};
    }
    // 999 is still shown in full; 1000 becomes "999+".
    return count > maxShownCount ? QStringLiteral("%1+").arg(maxShownCount) : QString::number(count);
}

CountBadge::CountBadge(QWidget *parent) : QWidget(parent)
{
    // Clicks on the badge go to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void CountBadge::setCount(int count)
{
    if (count == count_) {
        return;
    }
    count_ = count;
    resize(sizeHint());
    setVisible(count_ > 0);
    update();
}

QSize CountBadge::sizeHint() const
{
    const double textWidth = QFontMetricsF(badgeTextStyle().font).horizontalAdvance(text());
    // Never narrower than high, so a short text gives a circle; a text 20.3 px wide gives
    // ceil(28.3) = 29 px.
    return {std::max(badgeHeight, int(std::ceil(textWidth + 2 * textInset))), badgeHeight};
}

void CountBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::colorScheme().primary);
    const QRectF box = rect();
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const AppTextStyle style = badgeTextStyle();
    painter.setFont(style.font);
    painter.setPen(style.color);
    painter.drawText(box, Qt::AlignCenter, text());
}

} // namespace vardek
