#pragma once

// The width a text needs in a font, rounded up, so that a widget sized by it never elides its
// own text (integer advances can round down below what elision measures).

#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include <cmath>

namespace vardek {

inline int textAdvance(const QFont &font, const QString &text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

} // namespace vardek
