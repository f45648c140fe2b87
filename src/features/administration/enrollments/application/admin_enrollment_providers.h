#pragma once

// The providers of the administrators' enrolments. The rosters are kept for the session (their
// filters survive leaving the roster); one user's enrolments are released when unwatched.

#include "core/network/network_providers.h"
#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "features/administration/enrollments/application/admin_enrollment_list_controller.h"
#include "features/administration/enrollments/data/admin_enrollments_repository_impl.h"

#include <memory>

namespace vardek::admin_enrollments {

// The one AdminEnrollmentsRepository, over the ApiClient of apiClientProvider (watched).
inline const state::Provider<std::shared_ptr<AdminEnrollmentsRepository>> adminEnrollmentsRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<AdminEnrollmentsRepository> {
        return std::make_shared<AdminEnrollmentsRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "adminEnrollmentsRepositoryProvider"}};

// The roster of one course, by course id.
inline const state::AsyncNotifierProviderFamily<QString, AdminEnrollmentListController>
    adminEnrollmentListControllerProvider{
        {.name = "adminEnrollmentListControllerProvider", .sessionRank = state::session_rank::administration + 12}};

// The enrolments of one user, by user id.
inline const state::AsyncNotifierProviderFamily<QString, AdminUserEnrollmentListController>
    adminUserEnrollmentsProvider{{.autoDispose = true,
                                  .name = "adminUserEnrollmentsProvider",
                                  .sessionRank = state::session_rank::administration + 13}};

} // namespace vardek::admin_enrollments
