#pragma once

// The global search's providers: the repository and one result list per type, kept for the
// sign-in session (the last results survive closing the page) and reset by the session reset.

#include "core/network/network_providers.h"
#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "features/search/application/search_result_list_controller.h"
#include "features/search/data/search_repository.h"

#include <memory>

namespace vardek::search {

inline const state::Provider<std::shared_ptr<SearchRepository>> searchRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<SearchRepository> {
        return std::make_shared<SearchRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "searchRepositoryProvider"}};

inline const state::AsyncNotifierProvider<CourseSearchController> courseSearchControllerProvider{
    {.name = "courseSearchControllerProvider", .sessionRank = state::session_rank::catalogAndSearch + 4}};
inline const state::AsyncNotifierProvider<LessonSearchController> lessonSearchControllerProvider{
    {.name = "lessonSearchControllerProvider", .sessionRank = state::session_rank::catalogAndSearch + 5}};

} // namespace vardek::search
