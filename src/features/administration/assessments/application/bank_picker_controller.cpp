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
    view_.attached = std::move(attachedQuestionIds);
    for (const AdminQuestion &question : quizQuestions) {
        view_.attached.insert(question.id);
    }
    view_.quizQuestions = std::move(quizQuestions);
}

bool BankPickerController::allVisibleSelected() const
{
    const QStringList ids = selectable();
    if (ids.isEmpty()) {
        return false;
    }
    for (const QString &id : ids) {
        if (!selection_.contains(id)) {
            return false;
        }
    }
    return true;
}

bool BankPickerController::someVisibleSelected() const
{
    if (allVisibleSelected()) {
        return false;
    }
    for (const QString &id : selectable()) {
        if (selection_.contains(id)) {
            return true;
        }
    }
    return false;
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

void BankPickerController::start()
{
    loadCategories();
    reload();
}

QCoro::Task<> BankPickerController::loadCategories()
{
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
    ++generation_;
    loading_ = true;
    loadingMore_ = false;
    error_.reset();
    view_.loaded.clear();
    lastPage_ = 0;
    hasMore_ = false;
    Q_EMIT changed();
    co_await fetch(generation_, true);
}

QCoro::Task<> BankPickerController::loadMore()
{
    if (loading_ || loadingMore_ || !hasMore_) {
        co_return;
    }
    loadingMore_ = true;
    Q_EMIT changed();
    co_await fetch(generation_, false);
}

bool BankPickerController::wantsMore(int remainingScroll) const
{
    return !closed_ && !loading_ && !loadingMore_ && hasMore_ && view_.filter != BankFilter::attached
           && remainingScroll < 320;
}

QCoro::Task<> BankPickerController::fetch(int generation, bool reset)
{
    const QPointer<BankPickerController> self(this);
    const auto repository = repository_;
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
    if (!self || closed_ || generation != generation_) {
        co_return;
    }
    if (failure) {
        error_ = ErrorPresenter::messageFor(failure);
    } else {
        if (reset) {
            view_.loaded = result->items;
        } else {
            view_.loaded.append(result->items);
        }
        lastPage_ = int(result->meta.currentPage);
        hasMore_ = result->meta.currentPage < result->meta.totalPages;
        view_.total = result->meta.totalItems;
    }
    loading_ = false;
    loadingMore_ = false;
    Q_EMIT changed();
}

void BankPickerController::setSearch(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    view_.search = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    reload();
}

void BankPickerController::setBank(std::optional<QString> bankId)
{
    if (bulkRunning_) {
        return;
    }
    view_.bankId = std::move(bankId);
    reload();
}

void BankPickerController::setFilter(BankFilter filter)
{
    view_.filter = filter;
    Q_EMIT changed();
}

void BankPickerController::toggleSelected(const QString &questionId)
{
    if (bulkRunning_ || view_.attached.contains(questionId)) {
        return;
    }
    if (!selection_.removeOne(questionId)) {
        selection_.append(questionId);
    }
    Q_EMIT changed();
}

void BankPickerController::toggleSelectAllVisible()
{
    if (bulkRunning_) {
        return;
    }
    const QStringList ids = selectable();
    if (allVisibleSelected()) {
        for (const QString &id : ids) {
            selection_.removeAll(id);
        }
    } else {
        for (const QString &id : ids) {
            if (!selection_.contains(id)) {
                selection_.append(id);
            }
        }
    }
    Q_EMIT changed();
}

void BankPickerController::appendToQuiz(const QString &questionId)
{
    view_.attached.insert(questionId);
    selection_.removeAll(questionId);
    for (const AdminQuestion &question : std::as_const(view_.quizQuestions)) {
        if (question.id == questionId) {
            return;
        }
    }
    for (const AdminQuestion &question : std::as_const(view_.loaded)) {
        if (question.id == questionId) {
            view_.quizQuestions.append(question);
            return;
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
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        co_await repository->attachQuestion(quizId, questionId);
    } catch (...) {
        failure = std::current_exception();
    }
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
    Q_EMIT changed();
    co_return AttachOutcome{failure};
}

QCoro::Task<std::optional<BulkAddOutcome>> BankPickerController::attachSelected(
    std::function<QCoro::Task<bool>(int count)> confirm)
{
    const QStringList ids = pendingIds();
    if (ids.isEmpty() || bulkRunning_) {
        co_return std::nullopt;
    }
    const QPointer<BankPickerController> self(this);
    if (ids.size() > confirmAbove) {
        bool agreed = false;
        if (confirm) {
            agreed = co_await confirm(int(ids.size()));
        }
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
    Q_EMIT changed();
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
        if (!self || closed_) {
            // The list of the quiz still follows what was added.
            if (outcome.added > 0) {
                container->invalidate(quizQuestionsProvider(quizId));
            }
            outcome.interrupted = true;
            co_return outcome;
        }
        if (ok) {
            appendToQuiz(id);
        }
        ++bulkDone_;
        Q_EMIT changed();
    }
    container->invalidate(quizQuestionsProvider(quizId));
    bulkRunning_ = false;
    Q_EMIT changed();
    co_return outcome;
}

void BankPickerController::close()
{
    closed_ = true;
}

} // namespace vardek::assessments
