#pragma once

// The font the chat draws emoji with: the colour emoji font first, then the text's own family,
// so that an emoji never comes from a text font's monochrome drawing of it.

#include <QFont>

namespace vardek::murvex {

inline QFont chatEmojiFont(QFont base, int pixelSize)
{
    QStringList families{QStringLiteral("Noto Color Emoji")};
    families += base.families().isEmpty() ? QStringList{base.family()} : base.families();
    base.setFamilies(families);
    base.setPixelSize(pixelSize);
    return base;
}

} // namespace vardek::murvex
