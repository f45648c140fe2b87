/*
 * Turns the state of rail items and the collapse tab into colours and text styles, reading the
 * theme on each call and storing nothing.
 */
#include "core/widgets/navigation/side_rail_style.h"

#include "core/theme/app_theme.h"

namespace vardek {

RailItemLook railItemLook(bool selected, bool hovered)
{
    const AppColorScheme scheme = AppTheme::colorScheme();
    if (selected) {
        return {scheme.primary, AppColorMath::withOpacity(scheme.onSurface, 0.06)};
    }
    if (hovered) {
        return {scheme.onSurface, AppColorMath::withOpacity(scheme.onSurface, 0.04)};
    }
    return {scheme.onSurfaceVariant, AppColors::transparent};
}

AppTextStyle railItemLabelStyle(bool selected, const QColor &content)
{
    // The caller passes the content colour of railItemLook(), which keeps label and icon alike.
    AppTextStyle style = AppTheme::textStyle(AppTextRole::labelLarge).withWeight(selected ? 600 : 500).withColor(content);
    // Absolute spacing counts in pixels, not as a percentage.
    style.font.setLetterSpacing(QFont::AbsoluteSpacing, -0.1);
    return style;
}

QColor railCollapseTabFill(bool hovered)
{
    const AppColorScheme scheme = AppTheme::colorScheme();
    return hovered ? scheme.surfaceContainer : scheme.surface;
}

} // namespace vardek
