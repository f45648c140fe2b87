/*
 * Works on 8-bit channels and returns new colours: withOpacity() and lerp() round and clamp, while
 * alphaBlend() uses integer division, which rounds down.
 */
#include "core/theme/app_colors.h"

#include <QtMath>

namespace vardek::AppColorMath {

QColor withOpacity(const QColor &color, qreal opacity)
{
    QColor result = color;
    // Replaces the alpha the colour had instead of scaling it: 0.55 gives 140.25, so 140.
    result.setAlpha(qBound(0, qRound(qBound(0.0, opacity, 1.0) * 255), 255));
    return result;
}

QColor alphaBlend(const QColor &over, const QColor &under)
{
    const int alpha = over.alpha();
    if (alpha == 0) {
        return under;
    }
    const int inverse = 255 - alpha;
    const int underAlpha = under.alpha();
    if (underAlpha == 255) {
        return QColor((alpha * over.red() + inverse * under.red()) / 255,
                      (alpha * over.green() + inverse * under.green()) / 255,
                      (alpha * over.blue() + inverse * under.blue()) / 255, 255);
    }
    // The lower colour counts only where the upper lets it through: alphas 128 over 128 give 128 *
    // 127 / 255 = 63, so outAlpha is 191. It is never zero here, since alpha is at least 1.
    const int weightedUnder = underAlpha * inverse / 255;
    const int outAlpha = alpha + weightedUnder;
    return QColor((over.red() * alpha + under.red() * weightedUnder) / outAlpha,
                  (over.green() * alpha + under.green() * weightedUnder) / outAlpha,
                  (over.blue() * alpha + under.blue() * weightedUnder) / outAlpha, outAlpha);
}

QColor lerp(const QColor &a, const QColor &b, qreal t)
{
    // A t outside 0..1 extrapolates until the clamp stops it at 0 or 255.
    const auto channel = [t](int from, int to) { return qBound(0, qRound(from + (to - from) * t), 255); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}

QString css(const QColor &color)
{
    if (color.alpha() == 255) {
        return color.name(QColor::HexRgb);
    }
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

} // namespace vardek::AppColorMath
