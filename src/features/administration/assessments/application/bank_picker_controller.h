#pragma once

// What the bank picker holds and does, without widgets: the bank's questions page by page (100 a
// page) under a bank, a search and a membership filter, the banks, the selection in the order it
// was made, and adding questions to the quiz one at a time or many one after another.
//
// Every search or bank change starts a generation: an answer of an older one, or one that arrives
// after the picker closed, is dropped. One add runs at a time; a bulk add sends its requests
// strictly one after another, keeps going past failures (they stay selected) and stops at once
// when the picker closes. The quiz's question list is invalidated after any add that succeeded.
//
// A next page that fails is not asked again by itself (no scroll or fill check retries it): its
// error shows at the end of the list until retryMore() or a new search. The visible list, its
// counts and the questions by id are kept as they change, so that a change costs the list once,
// not once per question or per selected question.

#include "core/state/container.h"
#include "features/administration/assessments/domain/question_pickers.h"

#include <QObject>
#include <QPointer>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::assessments {

class AdminQuestionsRepository;

// How a bulk add ended.
struct BulkAddOutcome {
    int added = 0;
    int failed = 0;
    // The picker closed before the end: nothing is reported.
    bool interrupted = false;
};

// How a single add ended: no error, or the failure for the snack bar.
struct AttachOutcome {
    std::exception_ptr error;
};

class BankPickerController : public QObject {
    Q_OBJECT
public:
    static constexpr int pageSize = 100;
    // More than this many asks before adding.
    static constexpr int confirmAbove = 20;

    BankPickerController(state::Container &container, QString quizId, QSet<QString> attachedQuestionIds,
                         QList<AdminQuestion> quizQuestions, QObject *parent = nullptr);

    const QString &quizId() const { return quizId_; }
    const BankPickerView &view() const { return view_; }
    const QStringList &selection() const { return selection_; }
    bool isSelected(const QString &questionId) const { return selected_.contains(questionId); }
    const QList<QuestionCategory> &categories() const { return categories_; }
    bool isLoading() const { return loading_; }
    bool isLoadingMore() const { return loadingMore_; }
    bool hasMore() const { return hasMore_; }
    // How many pages have landed since the picker opened (any search).
    int pagesLanded() const { return pagesLanded_; }
    const std::optional<QString> &error() const { return error_; }
    // Why the last next page failed, while it has not been asked again.
    const std::optional<QString> &moreError() const { return moreError_; }
    const std::optional<QString> &singleAdd() const { return singleAdd_; }
    bool isBulkRunning() const { return bulkRunning_; }
    int bulkDone() const { return bulkDone_; }
    int bulkCount() const { return bulkCount_; }

    // Derived lists and counts.
    const QStringList &visibleIds() const { return visibleIds_; }
    QList<AdminQuestion> visible() const;
    QStringList selectable() const;
    bool hasSelectable() const { return selectableCount_ > 0; }
    bool allVisibleSelected() const;
    bool someVisibleSelected() const;
    int onQuizCount() const { return int(onQuizIds_.size()); }
    qint64 available() const { return std::max<qint64>(0, view_.total - onQuizIds_.size()); }
    // A loaded or quiz question by id, or null.
    const AdminQuestion *question(const QString &questionId) const;
    // The selected ids not on the quiz, in selection order.
    QStringList pendingIds() const;

    // Loads the banks (a failure leaves them empty) and the first page.
    void start();
    QCoro::Task<> loadCategories();
    // A new generation from page 1.
    QCoro::Task<> reload();
    // The next page, unless one is loading or none is left.
    QCoro::Task<> loadMore();
    // Asks again for the next page that failed.
    QCoro::Task<> retryMore();
    // Whether the next page should be read now: not under "On this quiz", nothing loading, more
    // left, no failed next page waiting for a retry, and the list can scroll by less than 320 px
    // past what is shown.
    bool wantsMore(int remainingScroll) const;
    void setSearch(const QString &typed);
    void setBank(std::optional<QString> bankId);
    void setFilter(BankFilter filter);
    void toggleSelected(const QString &questionId);
    void toggleSelectAllVisible();

    // Adds one question (nothing when it is on the quiz, another add runs or a bulk add runs);
    // the failure, if any, for the snack bar.
    QCoro::Task<AttachOutcome> attachOne(QString questionId);
    // Adds the pending ids one after another; `confirm` is asked first when there are more than
    // 20 (a false answer adds nothing). None when nothing was to be added or it was refused.
    QCoro::Task<std::optional<BulkAddOutcome>> attachSelected(std::function<QCoro::Task<bool>(int count)> confirm);

    // The picker closed: every answer from now on is dropped.
    void close();
    bool isClosed() const { return closed_; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> fetch(int generation, bool reset);
    void appendToQuiz(const QString &questionId);
    void select(const QString &questionId);
    void deselect(const QString &questionId);
    // The quiz's questions in scope, after the bank or search changed.
    void rescope();
    // The visible list and its counts, then changed().
    void notify();

    state::Container *container_;
    std::shared_ptr<AdminQuestionsRepository> repository_;
    QString quizId_;
    BankPickerView view_;
    QStringList selection_;
    QSet<QString> selected_;
    QList<QuestionCategory> categories_;
    QHash<QString, qsizetype> loadedIndex_;
    QHash<QString, qsizetype> quizIndex_;
    QStringList onQuizIds_;
    QStringList visibleIds_;
    int selectableCount_ = 0;
    int selectedSelectableCount_ = 0;
    int lastPage_ = 0;
    int pagesLanded_ = 0;
    bool loading_ = false;
    bool loadingMore_ = false;
    bool hasMore_ = false;
    std::optional<QString> error_;
    std::optional<QString> moreError_;
    int generation_ = 0;
    std::optional<QString> singleAdd_;
    bool bulkRunning_ = false;
    int bulkDone_ = 0;
    int bulkCount_ = 0;
    bool closed_ = false;
};

} // namespace vardek::assessments
