/*
 * Holds the paging decisions without state, so both answers follow from the arguments alone.
 */
#include "core/widgets/lists/paginated_list_rules.h"

namespace vardek {

bool shouldLoadMore(bool hasMore, bool isLoadingMore, bool loadMoreFailed, int position, int maxExtent)
{
    if (!hasMore || isLoadingMore || loadMoreFailed) {
        return false;
    }
    // With a maxExtent of 1000, positions from 760 on qualify; with 240 or less, position 0 does.
    return position >= maxExtent - PaginatedListMetrics::loadMoreThreshold;
}

PagedFooter pagedFooter(bool hasMore, bool loadMoreFailed)
{
    if (loadMoreFailed) {
        return PagedFooter::retry;
    }
    return hasMore ? PagedFooter::loading : PagedFooter::none;
}

} // namespace vardek
