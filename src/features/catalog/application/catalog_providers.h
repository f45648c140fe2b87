#pragma once

// The catalog's providers: the repository, the Explore list, one course by id and the category
// tree. All live for the whole run and are reset by the session reset.

#include "core/network/network_providers.h"
#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "features/catalog/application/course_list_controller.h"
#include "features/catalog/data/catalog_repository_impl.h"

#include <QList>
#include <QString>

#include <memory>

namespace vardek::catalog {

// The one CatalogRepository, over the ApiClient of apiClientProvider (watched).
inline const state::Provider<std::shared_ptr<CatalogRepository>> catalogRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<CatalogRepository> {
        return std::make_shared<CatalogRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "catalogRepositoryProvider"}};

inline const state::AsyncNotifierProvider<CourseListController> courseListControllerProvider{
    {.name = "courseListControllerProvider", .sessionRank = state::session_rank::catalogAndSearch + 1}};

// A course by id, kept for the run (not released when unwatched); a screen reloads one by
// invalidating its member. Read by the catalog course page, the course outline and module pages
// and the course chat.
inline const state::FutureProviderFamily<QString, Course> courseDetailProvider{
    [](state::Ref ref, QString courseId) -> QCoro::Task<Course> {
        auto repository = ref.watch(catalogRepositoryProvider);
        co_return co_await repository->getCourseById(courseId);
    },
    {.name = "courseDetailProvider", .sessionRank = state::session_rank::catalogAndSearch + 2}};

inline const state::FutureProvider<QList<Category>> categoryTreeProvider{
    [](state::Ref ref) -> QCoro::Task<QList<Category>> {
        auto repository = ref.watch(catalogRepositoryProvider);
        co_return co_await repository->getCategoryTree();
    },
    {.name = "categoryTreeProvider", .sessionRank = state::session_rank::catalogAndSearch + 3}};

} // namespace vardek::catalog
