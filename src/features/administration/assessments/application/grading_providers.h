#pragma once

// Grading as the screens share it: the repository, the look-ups from a lesson to its quiz or
// assignment, and the paged lists of a quiz's attempts and an assignment's submissions, each
// keyed by (id, pendingOnly).
//
// The lists derive from state::PagedListNotifier, so a next page that arrives after the list was
// rebuilt is dropped instead of being appended to the new list. A failed next page only ends the
// loading flag; the next call asks for the same page again.

#include "core/network/network_providers.h"
#include "core/state/paged_list_notifier.h"
#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "features/administration/assessments/data/admin_grading_repository_impl.h"
#include "features/administration/users/application/admin_users_providers.h"

#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

namespace vardek::state {
class Container;
}

namespace vardek::assessments {

inline const state::Provider<std::shared_ptr<AdminGradingRepository>> adminGradingRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<AdminGradingRepository> {
        return std::make_shared<AdminGradingRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "adminGradingRepositoryProvider"}};

inline const state::FutureProviderFamily<QString, QString> quizIdForGradingProvider{
    [](state::Ref ref, QString lessonId) -> QCoro::Task<QString> {
        auto repository = ref.watch(adminGradingRepositoryProvider);
        co_return co_await repository->resolveQuizId(lessonId);
    },
    {.name = "quizIdForGradingProvider", .sessionRank = state::session_rank::gradingAndPeople + 1}};

// The assignment of an assignment lesson, with the highest score the lesson allows.
inline const state::FutureProviderFamily<QString, GradedAssignment> assignmentIdForLessonProvider{
    [](state::Ref ref, QString lessonId) -> QCoro::Task<GradedAssignment> {
        auto repository = ref.watch(adminGradingRepositoryProvider);
        co_return co_await repository->resolveAssignment(lessonId);
    },
    {.name = "assignmentIdForLessonProvider", .sessionRank = state::session_rank::gradingAndPeople + 2}};

// The name of a student in the grading lists (the user's first and last name), read once for
// the lists on screen and released with them.
inline const state::FutureProviderFamily<QString, QString> gradingStudentNameProvider{
    [](state::Ref ref, QString userId) -> QCoro::Task<QString> {
        auto repository = ref.watch(admin_users::adminUsersRepositoryProvider);
        const admin_users::AdminUser user = co_await repository->getById(userId);
        co_return user.fullName();
    },
    {.autoDispose = true, .name = "gradingStudentNameProvider"}};

inline constexpr int kGradingPageSize = 20;

// The read of one page of a grading list, by row type.
template <typename T>
QCoro::Task<PaginatedResult<T>> readGradingPage(std::shared_ptr<AdminGradingRepository> repository, GradingListKey key,
                                                int page);

template <typename T>
class GradingListController final : public state::PagedListNotifier<GradingPageState<T>, T> {
public:
    explicit GradingListController(GradingListKey key) : key_(std::move(key)) {}

    QCoro::Task<GradingPageState<T>> build() override;
    // Appends the next page; never throws.
    QCoro::Task<> loadMore();
    const GradingListKey &key() const { return key_; }

private:
    GradingListKey key_;
    std::shared_ptr<AdminGradingRepository> repository_;
};

using QuizAttemptListController = GradingListController<AdminQuizAttemptSummary>;
using AssignmentSubmissionListController = GradingListController<AdminAssignmentSubmission>;

inline const state::AsyncNotifierProviderFamily<GradingListKey, QuizAttemptListController> quizAttemptsProvider{
    {.name = "quizAttemptsProvider", .sessionRank = state::session_rank::gradingAndPeople + 3}};
inline const state::AsyncNotifierProviderFamily<GradingListKey, AssignmentSubmissionListController>
    assignmentSubmissionsProvider{
        {.name = "assignmentSubmissionsProvider (grading)", .sessionRank = state::session_rank::gradingAndPeople + 4}};

// Rebuilds both lists of the quiz (pending first, then all).
void refreshQuizAttemptLists(state::Container &container, const QString &quizId);
// The same for an assignment's submissions.
void refreshAssignmentSubmissionLists(state::Container &container, const QString &assignmentId);

extern template class GradingListController<AdminQuizAttemptSummary>;
extern template class GradingListController<AdminAssignmentSubmission>;

} // namespace vardek::assessments
