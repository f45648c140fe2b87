/*
 * Turns the state of a search field into plain look data and paints nothing. The theme is read
 * afresh on each call and the state comes in as flags, so whoever holds a look has to ask again
 * when focus, enabled state or theme changes.
 */
#include "core/widgets/fields/search_field_style.h"

#include "core/theme/app_theme.h"

namespace vardek {

SearchFieldLook searchFieldLook(bool compact, bool focused, bool enabled)
{
    const AppColorScheme scheme = AppTheme::colorScheme();
    SearchFieldLook look;
    if (compact) {
        look.fixedHeight = 36;
        look.padding = QMargins(12, 8, 12, 8);
        look.iconSize = 18;
        look.radius = 6;
        look.fill = scheme.surface;
        look.border = focused ? AppBorder{scheme.primary, 1.5} : AppBorder{scheme.outlineVariant, 1};
        look.textStyle = AppTheme::textStyle(AppTextRole::bodySmall);
    } else {
        look.padding = QMargins(16, 16, 16, 16);
        look.iconSize = 20;
        look.radius = 8;
        look.fill = AppColors::white;
        look.border = focused ? AppBorder{AppColors::accent, 2} : AppBorder{AppColors::border, 1};
        look.textStyle = AppTheme::textStyle(AppTextRole::bodyMedium);
    }
    // Comes after the size branch so that it overrides the focused border of both forms: a
    // disabled field gets the 1 px neutral border even with focused set. Padding, fill and radius
    // stay as chosen above.
    if (!enabled) {
        look.border = AppBorder{AppColors::border, 1};
        look.textStyle.color = disabledInk();
    }
    // The theme's prefix icon colours.
    look.iconColor = !enabled ? AppColors::textFaint : focused ? AppColors::accent : AppColors::textMuted;
    return look;
}

LineSearchLook lineSearchLook(bool focused)
{
    const AppColorScheme scheme = AppTheme::colorScheme();
    LineSearchLook look;
    look.padding = QMargins(0, 14, 0, 12);
    look.underline = focused ? scheme.onSurface : scheme.outlineVariant;
    look.underlineWidth = focused ? 1.4 : 1;
    look.iconColor = scheme.onSurfaceVariant;
    look.cursorColor = scheme.onSurface;
    look.textStyle = AppTheme::textStyle(AppTextRole::bodyLarge).withColor(scheme.onSurface);
    look.hintColor = scheme.onSurfaceVariant;
    return look;
}

} // namespace vardek
