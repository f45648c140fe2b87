#pragma once

// Text styles: the font (family "Inter", pixel size, exact weight, letter spacing), the colour and
// the line height as a multiple of the size.

#include <QColor>
#include <QFont>

#include <optional>

namespace vardek {

struct AppTextStyle {
    QFont font;
    QColor color;
    // Line height as a multiple of the pixel size; none keeps the font's own line spacing.
    std::optional<qreal> lineHeight;

    int pixelSize() const { return font.pixelSize(); }
    int weight() const { return font.weight(); }
    // In pixels, to the font's precision of 1/64 px.
    qreal letterSpacing() const { return font.letterSpacing(); }
    // The height of one line in pixels: lineHeight × size, or the font's line spacing.
    qreal lineHeightPx() const;

    AppTextStyle withColor(const QColor &color) const;
    AppTextStyle withWeight(int weight) const;
    AppTextStyle withSize(int pixelSize) const;

    // A CSS-like declaration block for style sheets and rich text:
    // "font-family: 'Inter'; font-size: 14px; font-weight: 600; color: #171717; …".
    QString css() const;
};

// The roles of the type scale.
enum class AppTextRole {
    displayLarge,
    displayMedium,
    displaySmall,
    headlineLarge,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
    labelSmall,
};

} // namespace vardek
