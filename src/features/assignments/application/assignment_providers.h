#pragma once

// The assignment pane's providers: the repository, a lesson's own submissions, the text being
// typed in memory and the local text draft store.
//
// Session-scoped (reset by the session reset, after the quiz providers): assignmentSubmissionsProvider
// and assignmentTextDraftProvider. Kept across sessions: the repository and the draft store.

#include "core/async/clock_provider.h"
#include "core/network/network_providers.h"
#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "platform/app_support_directory.h"
#include "features/assignments/application/assignment_text_draft_store.h"
#include "features/assignments/data/assignment_repository_impl.h"

#include <QList>
#include <QString>

#include <memory>
#include <tuple>

namespace vardek::assignments {

// Course id and lesson id of an assignment lesson.
using CourseLessonKey = std::tuple<QString, QString>;

// The one AssignmentRepository, over the ApiClient of apiClientProvider (watched).
inline const state::Provider<std::shared_ptr<AssignmentRepository>> assignmentRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<AssignmentRepository> {
        return std::make_shared<AssignmentRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "assignmentRepositoryProvider"}};

// The student's own submissions of a lesson, in the order sent; released when no screen watches
// them. The pane reloads them after a submission by invalidating the member.
inline const state::FutureProviderFamily<CourseLessonKey, QList<AssignmentSubmission>> assignmentSubmissionsProvider{
    [](state::Ref ref, CourseLessonKey key) -> QCoro::Task<QList<AssignmentSubmission>> {
        const auto repository = ref.watch(assignmentRepositoryProvider);
        co_return co_await repository->listOwnSubmissions(std::get<0>(key), std::get<1>(key));
    },
    {.autoDispose = true,
     .name = "assignmentSubmissionsProvider (assignments)",
     .sessionRank = state::session_rank::quizzesAndAssignments + 3}};

// The assignment text being typed, per course and lesson (initially empty).
inline const state::StateProviderFamily<CourseLessonKey, QString> assignmentTextDraftProvider{
    [](state::Ref &, const CourseLessonKey &) { return QString(); },
    {.name = "assignmentTextDraftProvider", .sessionRank = state::session_rank::quizzesAndAssignments + 4}};

// The one AssignmentTextDraftStore for the whole run ("assignment-text-drafts.json" in the
// application-support directory); not part of the session reset. Flushes when the provider ends.
inline const state::Provider<std::shared_ptr<AssignmentTextDraftStore>> assignmentTextDraftStoreProvider{
    [](state::Ref &ref) {
        auto store = std::make_shared<AssignmentTextDraftStore>(&applicationSupportDirectory, ref.read(clockProvider));
        ref.onDispose([store] { store->dispose(); });
        return store;
    },
    {.name = "assignmentTextDraftStoreProvider"}};

} // namespace vardek::assignments
