/*
 * Reads the question library page by page and attaches library questions to quizzes. The filter
 * setters store their value and then reload page 1. reloadFirstPage and loadMore give the base
 * class a closure with its own copy of the repository and the query, so a filter changed later
 * does not alter a read already prepared. addQuestionToQuiz works on the container alone and needs
 * no list controller.
 */
#include "features/administration/assessments/application/question_providers.h"

#include "core/network/api_exception.h"
#include "core/state/container.h"

namespace vardek::assessments {

namespace {

// The parameters are copies kept in the coroutine frame, so the read does not depend on the
// controller's members. Search and type are written into the result, which ties the list to the
// query that produced it.
QCoro::Task<QuestionBankListState> fetchPage(std::shared_ptr<AdminQuestionsRepository> repository,
                                             std::optional<QString> search, std::optional<QuestionType> type)
{
    const QuestionSearch options{.limit = QuestionBankListController::pageSize, .type = type, .bankId = std::nullopt};
    QuestionBankListState list;
    list.search = search;
    list.type = type;
    auto read = repository->searchQuestions(1, search, options);
    PaginatedResult<AdminQuestion> page = co_await std::move(read);
    list.items = std::move(page.items);
    list.meta = page.meta;
    co_return list;
}

} // namespace

// The two flags are overwritten, not kept: a call that omits failed clears an earlier
// loadMoreFailed.
QuestionBankListState QuestionBankListState::copyWith(std::optional<SharedList<AdminQuestion>> newItems,
                                                      std::optional<PaginationMeta> newMeta, bool loading,
                                                      bool failed) const
{
    return QuestionBankListState{
        .items = newItems ? std::move(*newItems) : items,
        .meta = newMeta ? *newMeta : meta,
        .search = search,
        .type = type,
        .isLoadingMore = loading,
        .loadMoreFailed = failed,
    };
}

QCoro::Task<QuestionBankListState> QuestionBankListController::build()
{
    // Set before the first read, because the closures in reloadFirstPage and loadMore copy this
    // pointer.
    repository_ = ref().watch(adminQuestionsRepositoryProvider);
    return fetchPage(repository_, search_, type_);
}

QCoro::Task<> QuestionBankListController::setSearch(std::optional<QString> search)
{
    search_ = std::move(search);
    return reloadFirstPage();
}

QCoro::Task<> QuestionBankListController::setType(std::optional<QuestionType> type)
{
    type_ = type;
    return reloadFirstPage();
}

QCoro::Task<> QuestionBankListController::reloadFirstPage()
{
    auto fetch = [repository = repository_, search = search_, type = type_] {
        return fetchPage(repository, search, type);
    };
    return readFirstPage(std::move(fetch));
}

QCoro::Task<> QuestionBankListController::loadMore()
{
    auto fetch = [repository = repository_, search = search_, type = type_](int page) {
        return repository->searchQuestions(page, search, QuestionSearch{.limit = pageSize, .type = type, .bankId = std::nullopt});
    };
    return readNextPage(std::move(fetch));
}

QCoro::Task<> addQuestionToQuiz(state::Container &container, QString lessonId, QString questionId)
{
    const auto repository = container.read(adminQuestionsRepositoryProvider);
    // The container outlives every screen; the caller's screen may be gone when this ends.
    state::Container *owner = &container;
    const QString quizId = co_await repository->resolveQuizId(lessonId);
    try {
        co_await repository->attachQuestion(quizId, questionId);
    } catch (const ApiException &error) {
        // Only a 409 is translated. The bare throw passes any other ApiException on with its
        // original type.
        if (error.statusCode() == 409) {
            throw QuestionAlreadyInQuizException();
        }
        throw;
    }
    owner->invalidate(quizQuestionsProvider(quizId));
}

} // namespace vardek::assessments
