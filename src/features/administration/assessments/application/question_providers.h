#pragma once

// The question bank as the screens share it: the repository over the shared ApiClient, the
// paged library list, a quiz's questions, the quiz of a quiz lesson, and adding a bank question
// to a quiz.
//
// The library list follows state::PagedListNotifier: every search, type change or refresh
// starts a generation and only its first page lands (the previous list stays on screen
// meanwhile); a next page is read only while nothing else is loading and lands only while no
// newer generation started, so one list never mixes two queries.

#include "core/network/network_providers.h"
#include "core/state/paged_list_notifier.h"
#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "core/state/shared_list.h"
#include "features/administration/assessments/data/admin_questions_repository_impl.h"

#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::assessments {

inline const state::Provider<std::shared_ptr<AdminQuestionsRepository>> adminQuestionsRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<AdminQuestionsRepository> {
        return std::make_shared<AdminQuestionsRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "adminQuestionsRepositoryProvider"}};

// One loaded state of the question library.
struct QuestionBankListState {
    SharedList<AdminQuestion> items;
    PaginationMeta meta;
    // The query that produced the list.
    std::optional<QString> search;
    std::optional<QuestionType> type;
    bool isLoadingMore = false;
    bool loadMoreFailed = false;

    bool hasNextPage() const { return meta.currentPage < meta.totalPages; }
    // Keeps search and type; items and meta when not given.
    QuestionBankListState copyWith(std::optional<SharedList<AdminQuestion>> newItems, std::optional<PaginationMeta> newMeta,
                                   bool loading, bool failed = false) const;
    friend bool operator==(const QuestionBankListState &, const QuestionBankListState &) = default;
};

class QuestionBankListController final : public state::PagedListNotifier<QuestionBankListState, AdminQuestion> {
public:
    // Page 1 of the whole library.
    QCoro::Task<QuestionBankListState> build() override;

    // Stores the search (none, or a trimmed non-empty text) and reloads page 1.
    QCoro::Task<> setSearch(std::optional<QString> search);
    // Stores the type filter (none for all) and reloads page 1.
    QCoro::Task<> setType(std::optional<QuestionType> type);
    // Appends the next page; nothing when none is to be read.
    QCoro::Task<> loadMore();
    // Reloads page 1 with the current query (refresh, retry, after every change).
    QCoro::Task<> reloadFirstPage();

    std::optional<QString> search() const { return search_; }
    std::optional<QuestionType> type() const { return type_; }

    static constexpr int pageSize = 20;

private:
    std::shared_ptr<AdminQuestionsRepository> repository_;
    std::optional<QString> search_;
    std::optional<QuestionType> type_;
};

inline const state::AsyncNotifierProvider<QuestionBankListController> questionBankListControllerProvider{
    {.name = "questionBankListControllerProvider", .sessionRank = state::session_rank::administration + 15}};

// The questions of one quiz, in the service's order.
inline const state::FutureProviderFamily<QString, QList<AdminQuizQuestion>> quizQuestionsProvider{
    [](state::Ref ref, QString quizId) -> QCoro::Task<QList<AdminQuizQuestion>> {
        auto repository = ref.watch(adminQuestionsRepositoryProvider);
        co_return co_await repository->listQuizQuestions(quizId);
    },
    {.name = "quizQuestionsProvider", .sessionRank = state::session_rank::administration + 16}};

// The quiz id of a quiz lesson (not part of the session reset: a lesson's quiz never changes).
inline const state::FutureProviderFamily<QString, QString> quizIdForLessonProvider{
    [](state::Ref ref, QString lessonId) -> QCoro::Task<QString> {
        auto repository = ref.watch(adminQuestionsRepositoryProvider);
        co_return co_await repository->resolveQuizId(lessonId);
    },
    {.name = "quizIdForLessonProvider"}};

// The quiz already holds that question (the service answered 409).
class QuestionAlreadyInQuizException : public std::exception {
public:
    const char *what() const noexcept override { return "This question is already in the quiz."; }
};

// Adds a bank question to the quiz of a quiz lesson: resolves the quiz, attaches the question and
// invalidates that quiz's question list. A 409 throws QuestionAlreadyInQuizException (and
// invalidates nothing); every other failure passes through.
QCoro::Task<> addQuestionToQuiz(state::Container &container, QString lessonId, QString questionId);

} // namespace vardek::assessments
