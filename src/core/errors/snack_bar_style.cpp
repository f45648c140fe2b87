/*
 * Picks a bar's background and foreground for its tone and builds the message style from that same
 * pair, so that text and icon share one colour.
 */
#include "core/errors/snack_bar_style.h"

#include "core/theme/app_theme.h"

namespace vardek::snack_bar_style {

SnackBarColors colors(std::optional<FeedbackTone> tone, const AppTones &tones)
{
    const AppColorScheme scheme = AppTheme::colorScheme();
    if (!tone) {
        return {AppColors::ink, AppColors::white};
    }
    switch (*tone) {
    case FeedbackTone::success:
        return {tones.success, AppColors::white};
    case FeedbackTone::info:
        return {scheme.inverseSurface, scheme.onInverseSurface};
    case FeedbackTone::error:
        return {tones.danger, AppColors::white};
    }
    // Reached only with a value outside the enumerators, which then looks like the plain bar.
    return {AppColors::ink, AppColors::white};
}

AppTextStyle messageStyle(const SnackBarColors &colors)
{
    return AppTheme::textStyle(AppTextRole::bodyMedium).withColor(colors.foreground);
}

} // namespace vardek::snack_bar_style
