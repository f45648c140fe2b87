/*
 * Turns a text style into a line height in pixels, changed copies and CSS text. The copying
 * methods leave the original untouched, so their calls can be chained.
 */
#include "core/theme/app_text_style.h"

#include "core/theme/app_colors.h"

#include <QFontMetricsF>

namespace vardek {

// The multiple needs a font sized in pixels, as QFont::pixelSize() is -1 for one sized in points.
// A 16 px font at 1.5 gives 24.
qreal AppTextStyle::lineHeightPx() const
{
    if (lineHeight) {
        return *lineHeight * font.pixelSize();
    }
    return QFontMetricsF(font).height();
}

AppTextStyle AppTextStyle::withColor(const QColor &newColor) const
{
    AppTextStyle copy = *this;
    copy.color = newColor;
    return copy;
}

AppTextStyle AppTextStyle::withWeight(int newWeight) const
{
    AppTextStyle copy = *this;
    copy.font.setWeight(QFont::Weight(newWeight));
    return copy;
}

AppTextStyle AppTextStyle::withSize(int newPixelSize) const
{
    AppTextStyle copy = *this;
    copy.font.setPixelSize(newPixelSize);
    return copy;
}

QString AppTextStyle::css() const
{
    QString text = QStringLiteral("font-family: '%1'; font-size: %2px; font-weight: %3; color: %4;")
                       .arg(font.family())
                       .arg(font.pixelSize())
                       .arg(font.weight())
                       .arg(AppColorMath::css(color));
    if (font.letterSpacing() != 0) {
        text += QStringLiteral(" letter-spacing: %1px;").arg(font.letterSpacing());
    }
    if (lineHeight) {
        // Rounded to whole pixels: 15 × 1.55 = 23.25 is written as 23px.
        text += QStringLiteral(" line-height: %1px;").arg(qRound(*lineHeight * font.pixelSize()));
    }
    return text;
}

} // namespace vardek
