#pragma once

// The rules of the page app bar: what stands at its start, its height and where its title goes.

#include "core/theme/app_text_style.h"

#include <QColor>

namespace vardek {

struct AppPageAppBarMetrics {
    static constexpr int toolbarHeight = 52;
    static constexpr int dividerHeight = 1;
    // The box at the bar's start that holds the back button, the brand mark or a leading view.
    static constexpr int leadingWidth = 56;
    static constexpr int brandMarkSize = 28;
    static constexpr int brandMarkLeft = 12;
    // Space before (and after) the title when the owner gives none.
    static constexpr double defaultTitleSpacing = 24;
    // Below this window width the shells show no side rail, so their own pages show the brand mark.
    static constexpr double brandMarkMaxWindowWidth = 900;
};

enum class AppBarLeading {
    none,
    custom,     // the owner's leading view
    brandMark,  // a shell's own page in a narrow window
    backButton, // a pushed page that can be popped
};

// The owner's leading view when given. Otherwise, on the shells' own pages
// (automaticallyImplyLeading false), the brand mark in windows narrower than 900 px. Otherwise
// the back button when the page can be popped, else nothing.
AppBarLeading appBarLeading(bool hasLeading, bool automaticallyImplyLeading, double windowWidth, bool canPop);

// 52 px, or 53 with the line under the bar.
constexpr int appBarHeight(bool showBottomDivider)
{
    return AppPageAppBarMetrics::toolbarHeight + (showBottomDivider ? AppPageAppBarMetrics::dividerHeight : 0);
}

struct AppBarTitleSpan {
    double left = 0;
    double width = 0;
};

// Where the title may stand in a bar of `barWidth`: after the leading box and the title spacing,
// and the title spacing before the actions.
AppBarTitleSpan appBarTitleSpan(double barWidth, double leadingWidth, double actionsWidth, double titleSpacing);

// The bar's title: 16 px, weight 600, letter spacing −0.2, on-surface.
AppTextStyle appBarTitleStyle();
// The bar's fill and its bottom line.
QColor appBarBackground();
QColor appBarDivider();

} // namespace vardek
