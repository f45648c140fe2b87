/*
 * Keeps the picker's state and runs its requests as coroutines on one object. User actions change
 * the view or the selection and end in notify(), which derives the visible ids and counts again
 * and emits changed(). Search and bank changes go through rescope() and then reload(), which
 * raises the generation before fetch() asks for page 1. Code that resumes after an await first
 * checks that the controller still exists and is not closed, and only then touches members.
 */
#include "features/administration/assessments/application/bank_picker_controller.h"

#include "core/errors/error_presenter.h"
#include "features/administration/assessments/application/question_providers.h"

namespace vardek::assessments {

BankPickerController::BankPickerController(state::Container &container, QString quizId,
                                           QSet<QString> attachedQuestionIds, QList<AdminQuestion> quizQuestions,
                                           QObject *parent)
    : QObject(parent), container_(&container), repository_(container.read(adminQuestionsRepositoryProvider)),
      quizId_(std::move(quizId))
{
    // The given ids and those of the quiz's questions are merged, so an id counts as attached even
    // when its question was not passed along.
    view_.attached = std::move(attachedQuestionIds);
    for (const AdminQuestion &question : quizQuestions) {
        view_.attached.insert(question.id);
    }
    view_.quizQuestions = std::move(quizQuestions);
    for (qsizetype i = 0; i < view_.quizQuestions.size(); ++i) {
        // Maps an id to its position. The positions stay right because the quiz list only ever
        // grows at its end, in appendToQuiz().
        quizIndex_.insert(view_.quizQuestions.at(i).id, i);
    }
    // Must come before notify(), which builds the visible list from the ids found here.
    rescope();
    notify();
}

void BankPickerController::rescope()
{
    onQuizIds_.clear();
    for (const AdminQuestion &question : std::as_const(view_.quizQuestions)) {
        if (matchesScope(question, view_.bankId, view_.search)) {
            onQuizIds_.append(question.id);
        }
    }
}

// Has to follow every change to the view, the selection or the attached set, otherwise the cached
// ids and counts are out of date. With five visible questions, two attached and one of the others
// selected, the counts become 3 selectable and 1 selected.
void BankPickerController::notify()
{
    visibleIds_ = visibleBankQuestionIds(view_, onQuizIds_);
    selectableCount_ = 0;
    selectedSelectableCount_ = 0;
    for (const QString &id : std::as_const(visibleIds_)) {
        if (!view_.attached.contains(id)) {
            ++selectableCount_;
            if (selected_.contains(id)) {
                ++selectedSelectableCount_;
            }
        }
    }
    Q_EMIT changed();
}

// The pointer leads into one of the view's lists, so it is good only until that list changes, for
// instance through a reload or the next page.
const AdminQuestion *BankPickerController::question(const QString &questionId) const
{
    if (const auto loaded = loadedIndex_.constFind(questionId); loaded != loadedIndex_.cend()) {
        return &view_.loaded.at(*loaded);
    }
    if (const auto onQuiz = quizIndex_.constFind(questionId); onQuiz != quizIndex_.cend()) {
        return &view_.quizQuestions.at(*onQuiz);
    }
    return nullptr;
}

QList<AdminQuestion> BankPickerController::visible() const
{
    QList<AdminQuestion> questions;
    questions.reserve(visibleIds_.size());
    for (const QString &id : visibleIds_) {
        if (const AdminQuestion *found = question(id)) {
            questions.append(*found);
        }
    }
    return questions;
}

QStringList BankPickerController::selectable() const
{
    QStringList ids;
    for (const QString &id : visibleIds_) {
        if (!view_.attached.contains(id)) {
            ids.append(id);
        }
    }
    return ids;
}

bool BankPickerController::allVisibleSelected() const
{
    // Without the first test a list with nothing to select would count as fully selected, since 0
    // equals 0.
    return selectableCount_ > 0 && selectedSelectableCount_ == selectableCount_;
}

bool BankPickerController::someVisibleSelected() const
{
    return selectedSelectableCount_ > 0 && selectedSelectableCount_ < selectableCount_;
}

// The set answers look-ups and the list keeps the order of selection; both must change together,
// here and in deselect().
void BankPickerController::select(const QString &questionId)
{
    if (!selected_.contains(questionId)) {
        selected_.insert(questionId);
        selection_.append(questionId);
    }
}

void BankPickerController::deselect(const QString &questionId)
{
    if (selected_.remove(questionId)) {
        selection_.removeOne(questionId);
    }
}

QStringList BankPickerController::pendingIds() const
{
    QStringList ids;
    for (const QString &id : selection_) {
        if (!view_.attached.contains(id)) {
            ids.append(id);
        }
    }
    return ids;
}

// Neither task is awaited, so the categories and the first page load side by side and either may
// arrive first.
void BankPickerController::start()
{
    loadCategories();
    reload();
}

QCoro::Task<> BankPickerController::loadCategories()
{
    // The controller can be destroyed during the await. The guarded pointer tells so afterwards,
    // and the local copy keeps the repository alive for the request.
    const QPointer<BankPickerController> self(this);
    const auto repository = repository_;
    QList<QuestionCategory> found;
    try {
        found = co_await repository->listQuestionCategories();
    } catch (...) {
        co_return;
    }
    if (self && !self->closed_) {
        self->categories_ = found;
        Q_EMIT self->changed();
    }
}

QCoro::Task<> BankPickerController::reload()
{
    // Makes the answer of any fetch still under way stale.
    ++generation_;
    loading_ = true;
    // Cleared here because a next page made stale by the new generation returns early from fetch()
    // and no longer resets this flag itself.
    loadingMore_ = false;
    error_.reset();
    moreError_.reset();
    view_.loaded.clear();
    loadedIndex_.clear();
    lastPage_ = 0;
    hasMore_ = false;
    notify();
    co_await fetch(generation_, true);
}

QCoro::Task<> BankPickerController::loadMore()
{
    if (loading_ || loadingMore_ || !hasMore_) {
        co_return;
    }
    loadingMore_ = true;
    moreError_.reset();
    Q_EMIT changed();
    // Runs under the current generation, so a reload in the meantime drops this page instead of
    // mixing it into the new list.
    co_await fetch(generation_, false);
}

QCoro::Task<> BankPickerController::retryMore()
{
    if (!moreError_) {
        co_return;
    }
    co_await loadMore();
}

bool BankPickerController::wantsMore(int remainingScroll) const
{
    // The test of moreError_ stands here and not in loadMore(): it holds back the automatic checks
    // while retryMore() can still get through.
    return !closed_ && !loading_ && !loadingMore_ && hasMore_ && !moreError_ && view_.filter != BankFilter::attached
           && remainingScroll < 320;
}

QCoro::Task<> BankPickerController::fetch(int generation, bool reset)
{
    const QPointer<BankPickerController> self(this);
    const auto repository = repository_;
    // lastPage_ moves only on success, so when page 3 fails after page 2, the next call asks for
    // page 3 again.
    const int page = reset ? 1 : lastPage_ + 1;
    QuestionSearch options;
    options.limit = pageSize;
    options.bankId = view_.bankId;
    std::optional<PaginatedResult<AdminQuestion>> result;
    std::exception_ptr failure;
    try {
        result = co_await repository->searchQuestions(page, view_.search, options);
    } catch (...) {
        failure = std::current_exception();
    }
    // self comes first, as the other two tests read members. A stale answer leaves the loading
    // flags alone, because they now belong to the newer request.
    if (!self || closed_ || generation != generation_) {
        co_return;
    }
    if (failure) {
        // A first page's failure stands for the list; a next page's waits at its end for Retry.
        (reset ? error_ : moreError_) = ErrorPresenter::messageFor(failure);
    } else {
        if (reset) {
            view_.loaded.clear();
            loadedIndex_.clear();
        }
        for (const AdminQuestion &question : std::as_const(result->items)) {
            // The size before the append is the position the question is about to get: after a
            // full first page of 100, the next one is stored under 100.
            loadedIndex_.insert(question.id, view_.loaded.size());
            view_.loaded.append(question);
        }
        lastPage_ = int(result->meta.currentPage);
        ++pagesLanded_;
        hasMore_ = result->meta.currentPage < result->meta.totalPages;
        view_.total = result->meta.totalItems;
    }
    loading_ = false;
    loadingMore_ = false;
    notify();
}

void BankPickerController::setSearch(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    // Blank text means no search at all, not a search for an empty string.
    view_.search = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    rescope();
    reload();
}

void BankPickerController::setBank(std::optional<QString> bankId)
{
    if (bulkRunning_) {
        return;
    }
    view_.bankId = std::move(bankId);
    rescope();
    reload();
}

// Works on what is already loaded and sends no request.
void BankPickerController::setFilter(BankFilter filter)
{
    view_.filter = filter;
    notify();
}

void BankPickerController::toggleSelected(const QString &questionId)
{
    if (bulkRunning_ || view_.attached.contains(questionId)) {
        return;
    }
    if (selected_.contains(questionId)) {
        deselect(questionId);
    } else {
        select(questionId);
    }
    notify();
}

// A partial selection is completed first and only a full one is cleared: with one of three
// selected, the first call selects all three and the second none. Selected ids that are not
// visible now are kept.
void BankPickerController::toggleSelectAllVisible()
{
    if (bulkRunning_) {
        return;
    }
    const QStringList ids = selectable();
    if (allVisibleSelected()) {
        const QSet<QString> dropped(ids.cbegin(), ids.cend());
        selection_.removeIf([&](const QString &id) { return dropped.contains(id); });
        selected_.subtract(dropped);
    } else {
        for (const QString &id : ids) {
            select(id);
        }
    }
    notify();
}

// Moves a question to the quiz side after its request succeeded. Callers run notify() afterwards,
// since the cached ids and counts are not updated here.
void BankPickerController::appendToQuiz(const QString &questionId)
{
    view_.attached.insert(questionId);
    deselect(questionId);
    // Keeps the quiz list free of duplicates.
    if (quizIndex_.contains(questionId)) {
        return;
    }
    // A new search during the request may have emptied the loaded list. The id is then only
    // recorded as attached.
    if (const auto loaded = loadedIndex_.constFind(questionId); loaded != loadedIndex_.cend()) {
        const AdminQuestion &question = view_.loaded.at(*loaded);
        quizIndex_.insert(questionId, view_.quizQuestions.size());
        view_.quizQuestions.append(question);
        if (matchesScope(question, view_.bankId, view_.search)) {
            onQuizIds_.append(questionId);
        }
    }
}

QCoro::Task<AttachOutcome> BankPickerController::attachOne(QString questionId)
{
    if (view_.attached.contains(questionId) || singleAdd_ || bulkRunning_) {
        co_return AttachOutcome{};
    }
    const QPointer<BankPickerController> self(this);
    const auto repository = repository_;
    state::Container *container = container_;
    const QString quizId = quizId_;
    singleAdd_ = questionId;
    notify();
    std::exception_ptr failure;
    try {
        co_await repository->attachQuestion(quizId, questionId);
    } catch (...) {
        failure = std::current_exception();
    }
    // Done before the check for a closed picker, since the question is on the quiz either way and
    // its list has to be read again.
    if (!failure) {
        container->invalidate(quizQuestionsProvider(quizId));
    }
    if (!self || closed_) {
        co_return AttachOutcome{};
    }
    singleAdd_.reset();
    if (!failure) {
        appendToQuiz(questionId);
    }
    notify();
    co_return AttachOutcome{failure};
}

QCoro::Task<std::optional<BulkAddOutcome>> BankPickerController::attachSelected(
    std::function<QCoro::Task<bool>(int count)> confirm)
{
    // The ids are fixed here, before the question is asked, so the number confirmed is the number
    // sent. Twenty go out at once, 21 ask first.
    const QStringList ids = pendingIds();
    if (ids.isEmpty() || bulkRunning_) {
        co_return std::nullopt;
    }
    const QPointer<BankPickerController> self(this);
    if (ids.size() > confirmAbove) {
        bool agreed = false;
        // With no callback to ask, a large add counts as refused.
        if (confirm) {
            agreed = co_await confirm(int(ids.size()));
        }
        // Checked again because the picker may have closed, or another bulk add begun, while the
        // answer was awaited.
        if (!agreed || !self || closed_ || bulkRunning_) {
            co_return std::nullopt;
        }
    }
    const auto repository = repository_;
    state::Container *container = container_;
    const QString quizId = quizId_;
    bulkRunning_ = true;
    bulkDone_ = 0;
    bulkCount_ = int(ids.size());
    notify();
    BulkAddOutcome outcome;
    for (const QString &id : ids) {
        bool ok = true;
        try {
            co_await repository->attachQuestion(quizId, id);
        } catch (...) {
            ok = false;
        }
        if (ok) {
            ++outcome.added;
        } else {
            ++outcome.failed;
        }
        // Checked after each request and before any member is used; the outcome and the copies
        // above live in the coroutine and remain valid without the controller.
        if (!self || closed_) {
            // The list of the quiz still follows what was added.
            if (outcome.added > 0) {
                container->invalidate(quizQuestionsProvider(quizId));
            }
            outcome.interrupted = true;
            co_return outcome;
        }
        if (ok) {
            // Only successes leave the selection, so the failed ids are still pending for another
            // attempt.
            appendToQuiz(id);
        }
        // Counts failures too, so the progress reaches bulkCount_ in any case.
        ++bulkDone_;
        notify();
    }
    container->invalidate(quizQuestionsProvider(quizId));
    bulkRunning_ = false;
    notify();
    co_return outcome;
}

void BankPickerController::close()
{
    // Cancels nothing: a request under way still finishes, and its coroutine sees the flag when it
    // resumes.
    closed_ = true;
}

} // namespace vardek::assessments
