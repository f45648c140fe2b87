#pragma once

// How `AppFilterBar` arranges itself for the width it is given.

namespace vardek {

inline constexpr double filterBarWideWidth = 600;
inline constexpr int filterBarSearchHeight = 44;
inline constexpr int filterBarSearchMaxWidth = 520;

struct FilterBarLayout {
    bool controlsBelowSearch = false; // anything under the search (8 px below it)
    bool singleRow = false;           // filters, sort menu and summary share one row
    bool filterRow = false;           // the sideways-scrolling row of filters is shown
    bool controlsRow = false;         // narrow: sort menu and summary on a row of their own
};

// From 600 wide everything under the search shares one row; narrower, the sort menu and the
// summary go on a row of their own under the filters.
FilterBarLayout filterBarLayout(double width, bool hasFilters, bool hasSortMenu, bool hasSummary);

// The search's width: at most 520 unless compact.
double filterBarSearchWidth(double width, bool compact);

} // namespace vardek
