#pragma once

// The decisions of a paged list as pure functions.

namespace vardek {

namespace PaginatedListMetrics {
// A next page is asked for this close to the end of the list.
inline constexpr int loadMoreThreshold = 240;
inline constexpr int defaultPadding = 16;
inline constexpr int defaultSeparator = 12;
inline constexpr int footerMargin = 16;
inline constexpr int footerSkeletonHeight = 56;
inline constexpr int footerSkeletonRadius = 8;
} // namespace PaginatedListMetrics

// Whether a change of the scroll position asks for the next page: only while there are more
// pages, none is being loaded and the last request did not fail, and only at or past the
// maximum scroll extent minus 240 px.
bool shouldLoadMore(bool hasMore, bool isLoadingMore, bool loadMoreFailed, int position, int maxExtent);

// What the end of a non-empty list shows.
enum class PagedFooter {
    // "Couldn't load more. Retry".
    retry,
    // A placeholder bar while further pages exist.
    loading,
    // The list is complete.
    none,
};

PagedFooter pagedFooter(bool hasMore, bool loadMoreFailed);

} // namespace vardek
