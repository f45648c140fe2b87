#pragma once

// The administrators' category tree, shared by the course list's category choices and the
// category screens.

#include "core/network/network_providers.h"
#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "features/administration/categories/data/admin_categories_repository.h"

#include <memory>

namespace vardek::admin_categories {

inline const state::Provider<std::shared_ptr<AdminCategoriesRepository>> adminCategoriesRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<AdminCategoriesRepository> {
        return std::make_shared<AdminCategoriesRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "adminCategoriesRepositoryProvider"}};

// The tree as GET "/categories" gives it, kept for the whole run until invalidated.
inline const state::FutureProvider<QList<CategoryNode>> adminCategoryTreeProvider{
    [](state::Ref ref) -> QCoro::Task<QList<CategoryNode>> {
        auto repository = ref.watch(adminCategoriesRepositoryProvider);
        co_return co_await repository->getTree();
    },
    {.name = "adminCategoryTreeProvider", .sessionRank = state::session_rank::administration + 4}};

} // namespace vardek::admin_categories
