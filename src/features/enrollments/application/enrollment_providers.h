#pragma once

#include "core/network/network_providers.h"
#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "features/enrollments/application/enrollment_list_controller.h"
#include "features/enrollments/data/enrollments_repository_impl.h"

#include <memory>

namespace vardek::enrollments {

// The one EnrollmentsRepository, over the ApiClient of apiClientProvider (watched).
inline const state::Provider<std::shared_ptr<EnrollmentsRepository>> enrollmentsRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<EnrollmentsRepository> {
        return std::make_shared<EnrollmentsRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "enrollmentsRepositoryProvider"}};

// The one paged list of the student's enrolments; kept for the run, reset with the session.
inline const state::AsyncNotifierProvider<EnrollmentListController> enrollmentListControllerProvider{
    {.name = "enrollmentListControllerProvider", .sessionRank = state::session_rank::studentHome + 2}};

} // namespace vardek::enrollments
