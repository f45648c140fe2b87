#pragma once

// The quiz feature's providers: the repository, the student's attempts of a quiz lesson, the
// intro's start flag, the controller of one open attempt and the local draft store.
//
// Session-scoped (reset by the session reset, in this order): quizAttemptHistoryProvider and the
// whole quizAttemptControllerProvider family. Kept across sessions: the repository, the draft store and
// the start flags.

#include "core/async/clock_provider.h"
#include "core/network/network_providers.h"
#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "platform/app_support_directory.h"
#include "features/quizzes/application/quiz_attempt_controller.h"
#include "features/quizzes/application/quiz_draft_store.h"
#include "features/quizzes/data/quiz_repository_impl.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <tuple>

namespace vardek::quizzes {

// Course id and lesson id of a quiz lesson.
using CourseLessonKey = std::tuple<QString, QString>;

// The one QuizRepository, over the ApiClient of apiClientProvider (watched).
inline const state::Provider<std::shared_ptr<QuizRepository>> quizRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<QuizRepository> {
        return std::make_shared<QuizRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "quizRepositoryProvider"}};

// The student's own attempts of a quiz lesson, in the service's order; released when no screen
// watches it. Reloaded by invalidation only: the session reset, the intro after an attempt page
// closed and the intro's "Retry".
inline const state::FutureProviderFamily<CourseLessonKey, QList<QuizAttempt>> quizAttemptHistoryProvider{
    [](state::Ref ref, CourseLessonKey key) -> QCoro::Task<QList<QuizAttempt>> {
        const auto repository = ref.watch(quizRepositoryProvider);
        co_return co_await repository->listOwnAttempts(std::get<0>(key), std::get<1>(key));
    },
    {.autoDispose = true,
     .name = "quizAttemptHistoryProvider",
     .sessionRank = state::session_rank::quizzesAndAssignments + 1}};

// Whether the intro of the lesson is starting or resuming an attempt (its page open); false at
// first, dropped with the intro.
inline const state::StateProviderFamily<CourseLessonKey, bool> quizStartInFlightProvider{
    [](state::Ref &, const CourseLessonKey &) { return false; },
    {.autoDispose = true, .name = "quizStartInFlightProvider"}};

// One attempt while its page is open, keyed by (course, lesson, review attempt id or none).
inline const state::AsyncNotifierProviderFamily<AttemptKey, QuizAttemptController> quizAttemptControllerProvider{
    {.autoDispose = true,
     .name = "quizAttemptControllerProvider",
     .sessionRank = state::session_rank::quizzesAndAssignments + 2}};

// The one QuizDraftStore for the whole run ("quiz-drafts.json" in the application-support
// directory); not part of the session reset. Flushes when the provider ends.
inline const state::Provider<std::shared_ptr<QuizDraftStore>> quizDraftStoreProvider{
    [](state::Ref &ref) {
        auto store = std::make_shared<QuizDraftStore>(&applicationSupportDirectory, ref.read(clockProvider));
        ref.onDispose([store] { store->dispose(); });
        return store;
    },
    {.name = "quizDraftStoreProvider"}};

} // namespace vardek::quizzes
