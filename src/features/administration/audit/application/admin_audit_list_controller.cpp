/*
 * Loads the audit log page by page for the list state. build() takes the repository and reads page
 * 1; the later reads reuse that repository, so they rely on build() having run. Page reads go
 * through the base notifier, which is handed a fetch function.
 */
#include "features/administration/audit/application/admin_audit_providers.h"

namespace vardek::admin_audit {

namespace {

QCoro::Task<AdminAuditListState> firstPage(std::shared_ptr<AdminAuditRepository> repository, AuditFilters filters)
{
    PaginatedResult<AuditLogEntry> page = co_await repository->search(1, filters);
    co_return AdminAuditListState{.items = std::move(page.items), .meta = page.meta, .filters = filters};
}

} // namespace

QCoro::Task<AdminAuditListState> AdminAuditListController::build()
{
    repository_ = ref().watch(adminAuditRepositoryProvider);
    return firstPage(repository_, filters_);
}

QCoro::Task<> AdminAuditListController::applyFilters(AuditFilters filters)
{
    // Stored before the reload, which copies filters_ into its fetch.
    filters_ = std::move(filters);
    return reloadFirstPage();
}

QCoro::Task<> AdminAuditListController::reloadFirstPage()
{
    auto fetch = [repository = repository_, filters = filters_] { return firstPage(repository, filters); };
    return readFirstPage(std::move(fetch));
}

QCoro::Task<> AdminAuditListController::loadMore()
{
    // Captured copies keep the request's filters fixed if filters_ changes meanwhile.
    auto fetch = [repository = repository_, filters = filters_](int page) { return repository->search(page, filters); };
    return readNextPage(std::move(fetch));
}

} // namespace vardek::admin_audit
