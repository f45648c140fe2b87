#pragma once

// The attach-from-library pickers: the whole library of sections or lessons, searched 300 ms
// after the last key, the next page 80 px before the end, any number of records chosen. They
// close with the chosen records in the order chosen ("Add"), or with none ("Cancel", the
// barrier). A generation counter drops answers that a newer search overtook.

#include "core/network/pagination.h"
#include "features/administration/courses/domain/library_picker_rules.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QListView;
class QStackedWidget;

namespace vardek {
class AppButton;
class AppSearchField;
class Clock;
class TimerHandle;
} // namespace vardek

namespace vardek::state {
class Container;
}

namespace vardek::admin_courses {

// One row of a picker: the record's id, title and subtitle.
struct LibraryRow {
    QString id;
    QString title;
    QString subtitle;
};

class LibraryRowsModel;

// The rows are a model whose rows change only where they changed: a page appends its rows, a
// choice repaints its row, a new search replaces them.
class LibraryPicker : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString hint;
        QString searchHint;
        QString empty;
    };
    // Reads one page of rows for a query (none: the whole library).
    using Fetch = std::function<QCoro::Task<PaginatedResult<LibraryRow>>(int page, std::optional<QString> query)>;

    LibraryPicker(Texts texts, Fetch fetch, Clock &clock, QWidget *parent = nullptr);
    ~LibraryPicker() override;

    const PickerSelection &selection() const { return selection_; }
    const QList<LibraryRow> &rows() const;
    bool isLoading() const { return loading_; }
    bool isLoadingMore() const { return loadingMore_; }
    std::optional<QString> error() const { return error_; }
    void toggle(const QString &id);
    // Loads the next page with the query in force (when there is one and none is loading).
    void loadMore();

    AppSearchField *searchField() const { return search_; }
    QListView *list() const { return list_; }
    AppButton *addButton() const { return add_; }
    AppButton *cancelButton() const { return cancel_; }
    QLabel *message() const { return message_; }
    // The ring shown while a first page loads with no rows yet.
    QWidget *loadingView() const { return waiting_; }

private:
    void onQueryChanged(const QString &text);
    static QCoro::Task<> load(QPointer<LibraryPicker> self, std::optional<QString> query, bool append);
    void refresh();
    void onScroll();

    Texts texts_;
    Fetch fetch_;
    Clock &clock_;
    std::unique_ptr<TimerHandle> debounce_;
    LibraryRowsModel *model_;
    PickerSelection selection_;
    bool loading_ = false;
    bool loadingMore_ = false;
    bool hasMore_ = false;
    int page_ = 1;
    int generation_ = 0;
    std::optional<QString> query_;
    std::optional<QString> error_;
    AppSearchField *search_;
    QStackedWidget *stack_;
    QLabel *message_;
    QWidget *waiting_;
    QListView *list_;
    AppButton *cancel_;
    AppButton *add_;
};

// The chosen library sections or lessons, in the order chosen; none when cancelled.
QCoro::Task<std::optional<QList<AdminSection>>> showAttachSectionDialog(QWidget *context, state::Container &container);
QCoro::Task<std::optional<QList<AdminLesson>>> showAttachLessonDialog(QWidget *context, state::Container &container);

} // namespace vardek::admin_courses
