#pragma once

// The light palette of the application and the colour scheme built from it. There is one light
// theme and no dark one; every colour a widget draws comes from here, from AppTones or from the
// text styles.

#include <QColor>
#include <QString>

namespace vardek {

// A colour from a 32-bit ARGB value (alpha in the top byte).
constexpr QColor argbColor(quint32 argb)
{
    return QColor(int((argb >> 16) & 0xff), int((argb >> 8) & 0xff), int(argb & 0xff), int(argb >> 24));
}

namespace AppColors {
// All default text, on-surface, inverse surface, snack-bar and tooltip backgrounds.
inline constexpr QColor ink = argbColor(0xFF171717);
// Primary and secondary colour, focus rings, selected states, badges, progress.
inline constexpr QColor accent = argbColor(0xFF1C65B4);
// Filled buttons while pressed.
inline constexpr QColor accentPressed = argbColor(0xFF175394);
// On primary/secondary containers; tertiary.
inline constexpr QColor accentStrong = argbColor(0xFF13457A);
// Primary and secondary containers; selected table rows (at 55 %).
inline constexpr QColor accentSoft = argbColor(0xFFEDF2F8);
// Inverse primary.
inline constexpr QColor accentLight = argbColor(0xFF579BE5);
// On-surface-variant, small body text, small labels, unselected navigation.
inline constexpr QColor textMuted = argbColor(0xFF6B6B6B);
// Outline, hint text, disabled prefix icons.
inline constexpr QColor textFaint = argbColor(0xFF8A8A8A);
// Outline-variant, dividers, field, card, chip and menu borders.
inline constexpr QColor border = argbColor(0xFFE7E5E2);
// Outlined-button and checkbox borders.
inline constexpr QColor borderStrong = argbColor(0xFFD9D6D2);
// Surface container, table heading row, progress track, outlined button pressed.
inline constexpr QColor surfaceSoft = argbColor(0xFFF3F2F0);
inline constexpr QColor surfaceHigh = argbColor(0xFFEFEDE9);
inline constexpr QColor surfaceHighest = argbColor(0xFFE8E6E2);
// Error colour, error borders and texts.
inline constexpr QColor danger = argbColor(0xFFB42318);
// Error container.
inline constexpr QColor dangerSoft = argbColor(0xFFF8E6E4);
// Popup-menu and dialog shadow (ink with alpha 0x14).
inline constexpr QColor shadow = argbColor(0x14171717);
// Surfaces, canvas, page background, on-primary, on-error.
inline constexpr QColor white = argbColor(0xFFFFFFFF);
inline constexpr QColor transparent = argbColor(0x00000000);
} // namespace AppColors

// The colour roles that widgets draw with. Roles the palette does not set keep the usual light
// defaults (shadow and scrim black).
struct AppColorScheme {
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor surface;
    QColor onSurface;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor inversePrimary;
    QColor shadow;
    QColor scrim;
};

// The application's colour scheme (light).
constexpr AppColorScheme appColorScheme()
{
    using namespace AppColors;
    return AppColorScheme{
        .primary = accent,
        .onPrimary = white,
        .primaryContainer = accentSoft,
        .onPrimaryContainer = accentStrong,
        .secondary = accent,
        .onSecondary = white,
        .secondaryContainer = accentSoft,
        .onSecondaryContainer = accentStrong,
        .tertiary = accentStrong,
        .onTertiary = white,
        .error = danger,
        .onError = white,
        .errorContainer = dangerSoft,
        .onErrorContainer = danger,
        .surface = white,
        .onSurface = ink,
        .surfaceContainerLowest = white,
        .surfaceContainerLow = white,
        .surfaceContainer = surfaceSoft,
        .surfaceContainerHigh = surfaceHigh,
        .surfaceContainerHighest = surfaceHighest,
        .onSurfaceVariant = textMuted,
        .outline = textFaint,
        .outlineVariant = border,
        .inverseSurface = ink,
        .onInverseSurface = white,
        .inversePrimary = accentLight,
        .shadow = argbColor(0xFF000000),
        .scrim = argbColor(0xFF000000),
    };
}

// Colour arithmetic used by the state rules.
namespace AppColorMath {
// `color` with its alpha set to `opacity` (0..1), as a fraction of full opacity.
QColor withOpacity(const QColor &color, qreal opacity);
// `over` laid over `under` by the alpha of `over` (the result is as opaque as `under` allows).
QColor alphaBlend(const QColor &over, const QColor &under);
// Channel-wise linear blend of a and b at t (0 gives a, 1 gives b), alpha included.
QColor lerp(const QColor &a, const QColor &b, qreal t);
// The colour for style sheets and rich text: "#rrggbb" when opaque, else "rgba(r, g, b, a)".
QString css(const QColor &color);
} // namespace AppColorMath

} // namespace vardek
