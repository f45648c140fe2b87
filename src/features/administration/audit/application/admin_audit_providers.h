#pragma once

// The audit log's list: one for the run, shared by the shell's tab and the "/admin/audit" page,
// reset with the session (which also clears its filters).

#include "core/network/network_providers.h"
#include "core/state/paged_list_notifier.h"
#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "core/state/shared_list.h"
#include "features/administration/audit/data/admin_audit_repository.h"

#include <memory>
#include <optional>

namespace vardek::admin_audit {

inline const state::Provider<std::shared_ptr<AdminAuditRepository>> adminAuditRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<AdminAuditRepository> {
        return std::make_shared<AdminAuditRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "adminAuditRepositoryProvider"}};

struct AdminAuditListState {
    SharedList<AuditLogEntry> items{};
    std::optional<PaginationMeta> meta{};
    bool loadingMore = false;
    // Set by a failed next page; the screen shows no footer for it and asks again on scrolling.
    bool loadMoreFailed = false;
    // The filters this list was read with.
    AuditFilters filters{};

    bool hasNextPage() const { return meta && meta->hasMore(); }
    AdminAuditListState copyWith(std::optional<SharedList<AuditLogEntry>> newItems, std::optional<PaginationMeta> newMeta,
                                 bool newLoadingMore, bool newLoadMoreFailed) const
    {
        return AdminAuditListState{newItems ? std::move(*newItems) : items, newMeta ? newMeta : meta, newLoadingMore,
                                   newLoadMoreFailed, filters};
    }
    friend bool operator==(const AdminAuditListState &, const AdminAuditListState &) = default;
};

// Pages land in the order of state::PagedListNotifier: a reload or new filters start a generation,
// the list on screen stays until its first page (or failure) lands, and an older reload or
// load-more that ends later is dropped.
class AdminAuditListController final : public state::PagedListNotifier<AdminAuditListState, AuditLogEntry> {
public:
    QCoro::Task<AdminAuditListState> build() override;

    // Stores the filters and reads page 1 with them.
    QCoro::Task<> applyFilters(AuditFilters filters);
    QCoro::Task<> reloadFirstPage();
    QCoro::Task<> loadMore();

    const AuditFilters &filters() const { return filters_; }

private:
    AuditFilters filters_;
    std::shared_ptr<AdminAuditRepository> repository_;
};

inline const state::AsyncNotifierProvider<AdminAuditListController> adminAuditListControllerProvider{
    {.name = "adminAuditListControllerProvider", .sessionRank = state::session_rank::administration + 3}};

} // namespace vardek::admin_audit
