/*
 * Builds the header's two text styles by copying a theme role and overriding parts of the copy, so
 * the theme's own styles stay unchanged.
 */
#include "core/widgets/pages/page_header_style.h"

#include "core/theme/app_theme.h"

namespace vardek {

AppTextStyle pageHeaderTitleStyle(bool compact)
{
    AppTextStyle style = AppTheme::textStyle(AppTextRole::headlineMedium)
                             .withSize(compact ? 30 : 40)
                             .withWeight(700)
                             .withColor(AppTheme::colorScheme().onSurface);
    // A multiple of the font size: 40 px gives lines of 42 px, 30 px gives 31.5.
    style.lineHeight = 1.05;
    style.font.setLetterSpacing(QFont::AbsoluteSpacing, -1.2);
    return style;
}

AppTextStyle pageHeaderSubtitleStyle()
{
    AppTextStyle style =
        AppTheme::textStyle(AppTextRole::bodyMedium).withColor(AppTheme::colorScheme().onSurfaceVariant);
    style.lineHeight = 1.45;
    return style;
}

} // namespace vardek
