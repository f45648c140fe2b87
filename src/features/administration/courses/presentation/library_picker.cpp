/*
 * Shows a searchable, paged list of shared sections or lessons in a dialog and gives back the
 * records the user ticked. The picker itself knows only ids and texts: pick() wraps a typed
 * repository search into a fetch of plain rows, remembers each record it passed on, and turns the
 * chosen ids back into records at the end. Typing, scrolling and the first opening all go through
 * load(), which drops answers to superseded searches, and refresh() derives what is visible from
 * the state load() leaves. The selection is separate from the rows, so it survives a new search.
 */
#include "features/administration/courses/presentation/library_picker.h"

#include "core/async/clock.h"
#include "core/async/clock_provider.h"
#include "core/errors/error_presenter.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/fields/search_field.h"
#include "features/administration/courses/application/admin_course_providers.h"

#include <QAbstractListModel>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace vardek::admin_courses {

namespace {

// How long the typed text has to wait before it is searched for.
constexpr auto searchDelay = std::chrono::milliseconds(300);
// Measured in the scroll bar's own units: with a maximum of 500, the next page is asked for from
// 420 on.
constexpr int loadMoreDistance = 80;
// Carries the record's id, which the click handler reads back from the index.
constexpr int idRole = Qt::UserRole + 1;

} // namespace

// Holds the loaded rows and, while a further page is on its way, one extra row after them. With 20
// records and a page loading, rowCount() is 21 and row 20 is the extra one, so code that reads
// rows_ by row number must check the range first.
class LibraryRowsModel final : public QAbstractListModel {
public:
    LibraryRowsModel(const PickerSelection &selection, QObject *parent)
        : QAbstractListModel(parent), selection_(selection)
    {
    }

    const QList<LibraryRow> &rows() const { return rows_; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A valid parent has no children, as a flat list model must report.
        return parent.isValid() ? 0 : int(rows_.size()) + (loadingMore_ ? 1 : 0);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid()) {
            return {};
        }
        if (index.row() >= rows_.size()) {
            // The next page on its way.
            // The row holds the picker's progress ring (an index widget); it has no text.
            switch (role) {
            case Qt::SizeHintRole:
                return QSize(0, 40);
            default:
                return {};
            }
        }
        const LibraryRow &row = rows_.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return QString(row.title + QLatin1Char('\n') + row.subtitle);
        case idRole:
            return row.id;
        case Qt::CheckStateRole:
            // The tick is looked up by id in the live selection, so a record that turns up again
            // in another search is still ticked.
            return selection_.contains(row.id) ? Qt::Checked : Qt::Unchecked;
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Rows are enabled but neither selectable nor checkable by the view; ticking goes through
        // the picker's click handler, which keeps the selection, the row and the Add button in
        // step.
        return index.isValid() && index.row() < rows_.size() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    // Replaces everything for a new search. The loading flag is cleared inside the reset because
    // rowCount() depends on it, and the extra row has to vanish together with the old rows.
    void setRows(QList<LibraryRow> rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        index_.clear();
        for (qsizetype i = 0; i < rows_.size(); ++i) {
            index_.insert(rows_.at(i).id, i);
        }
        loadingMore_ = false;
        endResetModel();
    }

    // Adds a further page. The extra row is removed first, so that the new rows start exactly at
    // rows_.size(): with 20 rows and 10 new ones, row 20 is taken out and then 20 to 29 are
    // inserted. An empty page only removes the extra row.
    void appendRows(const QList<LibraryRow> &rows)
    {
        setLoadingMore(false);
        if (rows.isEmpty()) {
            return;
        }
        beginInsertRows({}, int(rows_.size()), int(rows_.size() + rows.size() - 1));
        for (const LibraryRow &row : rows) {
            // Taken before the append, when the size is still the position the new row will get.
            index_.insert(row.id, rows_.size());
            rows_.append(row);
        }
        endInsertRows();
    }

    // The flag changes between the begin and end calls because it alone adds or removes the row in
    // rowCount(). A call that changes nothing returns early; refresh() depends on that, since it
    // calls this each time.
    void setLoadingMore(bool loading)
    {
        if (loading == loadingMore_) {
            return;
        }
        const int row = int(rows_.size());
        if (loading) {
            beginInsertRows({}, row, row);
            loadingMore_ = true;
            endInsertRows();
        } else {
            beginRemoveRows({}, row, row);
            loadingMore_ = false;
            endRemoveRows();
        }
    }

    // Repaints the row of the record, wherever it is.
    void rowChanged(const QString &id)
    {
        // A chosen record may not be among the present rows, for instance after another search;
        // then there is nothing to repaint.
        const auto found = index_.constFind(id);
        if (found != index_.cend()) {
            const QModelIndex at = index(int(*found));
            Q_EMIT dataChanged(at, at, {Qt::CheckStateRole});
        }
    }

private:
    // The picker's own selection, not a copy, so data() sees a toggle at once and the view only
    // needs rowChanged() to repaint.
    const PickerSelection &selection_;
    QList<LibraryRow> rows_;
    QHash<QString, qsizetype> index_;
    bool loadingMore_ = false;
};

// Builds the three alternative views (message, list, progress ring) in one stack, sets their first
// state and starts reading the first page without a query.
LibraryPicker::LibraryPicker(Texts texts, Fetch fetch, Clock &clock, QWidget *parent)
    : QWidget(parent), texts_(std::move(texts)), fetch_(std::move(fetch)), clock_(clock)
{
    search_ = new AppSearchField(texts_.searchHint, true);
    connect(search_, &QLineEdit::textChanged, this, &LibraryPicker::onQueryChanged);
    message_ = styledLabel(QString(), AppTheme::ui(14, 400, AppTheme::colorScheme().onSurfaceVariant));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setContentsMargins(24, 24, 24, 24);
    message_->setMinimumHeight(120);
    list_ = new QListView;
    list_->setMaximumHeight(280);
    list_->setMinimumHeight(200);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setUniformItemSizes(true);
    model_ = new LibraryRowsModel(selection_, list_);
    list_->setModel(model_);
    // The extra loading row has no id, so a click on it gives an empty string and is ignored.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex &index) {
        const QString id = index.data(idRole).toString();
        if (!id.isEmpty()) {
            toggle(id);
        }
    });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });
    waiting_ = new AppLoadingIndicator(AppProgressRing::Size::centred, 16);
    waiting_->setObjectName(QStringLiteral("library-picker-loading"));
    waiting_->setMinimumHeight(120);
    stack_ = new QStackedWidget;
    stack_->addWidget(message_);
    stack_->addWidget(list_);
    stack_->addWidget(waiting_);

    auto *hint = styledLabel(texts_.hint, AppTheme::ui(14, 400, AppTheme::colorScheme().onSurfaceVariant));
    hint->setWordWrap(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(hint);
    column->addWidget(search_);
    column->addWidget(stack_, 1);
    cancel_ = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [this] {
        if (AppModalRoute *route = AppModalRoute::of(this)) {
            route->closeWith();
        }
    });
    add_ = new AppButton(QStringLiteral("Add"), AppButtonVariant::primary);
    // The ids are read at the click, so the dialog's result is the selection as it stands at that
    // moment. Cancel closes without a result.
    connect(add_, &QAbstractButton::clicked, this, [this] {
        if (AppModalRoute *route = AppModalRoute::of(this)) {
            route->closeWith(QVariant(selection_.ids()));
        }
    });
    auto *frame = new AppDialogFrame(texts_.title, content, {cancel_, add_});
    frame->setMaxWidth(440);
    frame->setHeightFactor(0.85);
    // The list scrolls by itself; a scrolling frame around it would compete with it, and
    // onScroll() watches only the list's own bar.
    frame->setScrollable(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    refresh();
    // Put off to the event loop, because the dialog is not on screen while its constructor runs.
    // With the field as context, the call is dropped if the field is gone by then.
    QTimer::singleShot(0, search_, [field = search_] { field->setFocus(Qt::OtherFocusReason); });
    load(QPointer<LibraryPicker>(this), std::nullopt, false);
}

LibraryPicker::~LibraryPicker() = default;

const QList<LibraryRow> &LibraryPicker::rows() const
{
    return model_->rows();
}

// Schedules a search for the trimmed text. Text that is blank after trimming becomes no query at
// all, which lists the library unfiltered as at the first opening.
void LibraryPicker::onQueryChanged(const QString &text)
{
    const QString query = text.trimmed();
    debounce_ = clock_.schedule(searchDelay, [this, query] {
        debounce_.reset();
        load(QPointer<LibraryPicker>(this), query.isEmpty() ? std::nullopt : std::optional<QString>(query), false);
    });
}

void LibraryPicker::loadMore()
{
    // Passes the query of the rows already listed, not the text now in the field, so that a
    // further page continues the same result while a newly typed search is still waiting.
    load(QPointer<LibraryPicker>(this), query_, true);
}

// Reads one page: the first page of a new search, or the next page if `append` is set. The picker
// comes in as a QPointer because the dialog can close during the wait. A new search raises the
// generation while an append keeps it, so an append waiting under generation 3 is dropped when a
// search makes it 4.
QCoro::Task<> LibraryPicker::load(QPointer<LibraryPicker> self, std::optional<QString> query, bool append)
{
    if (!self) {
        co_return;
    }
    int page = 1;
    int generation = self->generation_;
    if (append) {
        // Scrolling can ask many times while one page is under way; only the first request goes
        // through.
        if (!self->hasMore_ || self->loadingMore_) {
            co_return;
        }
        page = self->page_ + 1;
        self->loadingMore_ = true;
    } else {
        generation = ++self->generation_;
        self->query_ = query;
        // Cleared until the answer is in, which also keeps an append from starting while the first
        // page of the new search is loading.
        self->hasMore_ = false;
        self->loading_ = true;
        self->loadingMore_ = false;
        self->error_.reset();
    }
    self->refresh();
    // A copy held by this coroutine. The fetch is itself a coroutine that uses its captures after
    // its own wait, so the callable must live until the answer, even if the picker is deleted
    // before that.
    const Fetch fetch = self->fetch_;
    std::optional<PaginatedResult<LibraryRow>> answer;
    std::optional<QString> failure;
    try {
        answer = co_await fetch(page, query);
    } catch (...) {
        // Only noted here, so that the check below also covers failures and an outdated search
        // cannot show its error.
        failure = ErrorPresenter::messageFor(std::current_exception());
    }
    // Nothing is reset on this path: the newer search has already set the loading flags for
    // itself.
    if (!self || self->generation_ != generation) {
        co_return;
    }
    self->loading_ = false;
    self->loadingMore_ = false;
    if (answer) {
        if (append) {
            self->model_->appendRows(answer->items);
        } else {
            self->model_->setRows(answer->items);
        }
        self->page_ = answer->meta.currentPage;
        // The answer's own numbers decide: page 2 of 5 leaves more to load, page 5 of 5 ends the
        // list, and so does an empty result with fewer pages than the current one.
        self->hasMore_ = answer->meta.currentPage < answer->meta.totalPages;
    } else {
        self->error_ = failure;
    }
    self->refresh();
}

// The selection changes first, since the repaint and the Add button both read from it.
void LibraryPicker::toggle(const QString &id)
{
    selection_.toggle(id);
    model_->rowChanged(id);
    refresh();
}

void LibraryPicker::onScroll()
{
    const QScrollBar *bar = list_->verticalScrollBar();
    // A maximum of 0 means that the rows fit without scrolling, so there is no bottom to come
    // near. The loading flags keep the bar's many changes from starting further requests.
    if (hasMore_ && !loading_ && !loadingMore_ && bar->maximum() > 0 && bar->value() >= bar->maximum() - loadMoreDistance) {
        loadMore();
    }
}

// Brings the widgets in line with the state. It can be called at any time and repeatedly, so
// callers change the fields first and then call it.
void LibraryPicker::refresh()
{
    const QList<LibraryRow> &rows = model_->rows();
    const bool moreRow = loadingMore_ && !error_;
    model_->setLoadingMore(moreRow);
    if (moreRow) {
        // A small ring in the last row while the next page is on its way.
        const QModelIndex last = model_->index(model_->rowCount() - 1);
        // A toggle during the wait comes through here again; the ring already in place is kept.
        if (!list_->indexWidget(last)) {
            auto *ring = new AppLoadingIndicator(AppProgressRing::Size::small, 10);
            ring->setObjectName(QStringLiteral("library-picker-more"));
            ring->ring()->setMetrics({18, 2});
            list_->setIndexWidget(last, ring);
        }
    }
    // The order matters. The large ring appears only with no rows to show, so a new search leaves
    // the old rows visible until its answer. An error comes before the rows, and the empty text is
    // left for a finished search without results.
    if (loading_ && rows.isEmpty()) {
        stack_->setCurrentWidget(waiting_);
    } else if (error_) {
        message_->setText(*error_);
        stack_->setCurrentWidget(message_);
    } else if (!rows.isEmpty()) {
        stack_->setCurrentWidget(list_);
    } else {
        message_->setText(texts_.empty);
        stack_->setCurrentWidget(message_);
    }
    // Both follow the selection, and Add stays disabled while nothing is chosen.
    add_->setLabel(selection_.addLabel());
    add_->setActionEnabled(!selection_.isEmpty());
}

namespace {

// Opens a picker whose rows carry records of type Record, and maps the chosen ids back.
template <typename Record>
QCoro::Task<std::optional<QList<Record>>> pick(QWidget *context, state::Container &container, LibraryPicker::Texts texts,
                                                std::function<QCoro::Task<PaginatedResult<Record>>(int, std::optional<QString>)> read,
                                                std::function<QString(const Record &)> subtitle)
{
    // Every record a page showed, by id, to give back the chosen ones.
    auto seen = std::make_shared<QHash<QString, Record>>();
    Clock *clock = container.read(clockProvider);
    // The map is shared because the picker copies this closure, and each copy must fill the same
    // map that is read after the dialog closes. It gathers the records of all searches, so one
    // chosen under an earlier query can still be given back. A record seen twice is kept in its
    // latest form.
    const LibraryPicker::Fetch fetch = [read, subtitle, seen](int page, std::optional<QString> query)
        -> QCoro::Task<PaginatedResult<LibraryRow>> {
        const PaginatedResult<Record> records = co_await read(page, query);
        PaginatedResult<LibraryRow> rows;
        // Passed through unchanged, as load() takes the current page and the page count from it.
        rows.meta = records.meta;
        for (const Record &record : records.items) {
            seen->insert(record.id, record);
            rows.items.append(LibraryRow{record.id, record.title, subtitle(record)});
        }
        co_return rows;
    };
    const AppModalBuilder builder = [texts, fetch, clock](AppModalRoute &) -> QWidget * {
        return new LibraryPicker(texts, fetch, *clock);
    };
    const std::optional<QStringList> chosen = co_await showAppDialog<QStringList>(context, builder);
    // Closing without a result and closing with an empty list both come back as nullopt, so
    // callers have one case to handle.
    if (!chosen || chosen->isEmpty()) {
        co_return std::nullopt;
    }
    QList<Record> records;
    for (const QString &id : *chosen) {
        // Chosen ids come from clicked rows, and every row went through the fetch above, so each
        // id has its record in the map. The result keeps the order in which the selection lists
        // its ids.
        records.append(seen->value(id));
    }
    co_return records;
}

} // namespace

// Supplies the section search, subtitle and texts to pick(). The repository search takes a plain
// string, so a missing query is passed as an empty one.
QCoro::Task<std::optional<QList<AdminSection>>> showAttachSectionDialog(QWidget *context, state::Container &container)
{
    auto repository = container.read(adminCourseStructureRepositoryProvider);
    const std::function<QCoro::Task<PaginatedResult<AdminSection>>(int, std::optional<QString>)> read =
        [repository](int page, std::optional<QString> query) {
            return repository->searchSections(page, query.value_or(QString()));
        };
    const std::function<QString(const AdminSection &)> subtitle = &librarySectionSubtitle;
    const LibraryPicker::Texts texts{QStringLiteral("Reuse section from library"),
                                     QStringLiteral("Select one or more shared sections, then tap Add."),
                                     QStringLiteral("Search sections…"), QStringLiteral("No shared sections found.")};
    co_return co_await pick<AdminSection>(context, container, texts, read, subtitle);
}

// The lesson counterpart, with the same paging and result rules. The repository's lesson search
// has one more argument, which is left unset here.
QCoro::Task<std::optional<QList<AdminLesson>>> showAttachLessonDialog(QWidget *context, state::Container &container)
{
    auto repository = container.read(adminCourseStructureRepositoryProvider);
    const std::function<QCoro::Task<PaginatedResult<AdminLesson>>(int, std::optional<QString>)> read =
        [repository](int page, std::optional<QString> query) {
            return repository->searchLessons(page, query.value_or(QString()), std::nullopt);
        };
    const std::function<QString(const AdminLesson &)> subtitle = &libraryLessonSubtitle;
    const LibraryPicker::Texts texts{QStringLiteral("Reuse lesson from library"),
                                     QStringLiteral("Select one or more shared lessons, then tap Add."),
                                     QStringLiteral("Search lessons…"), QStringLiteral("No shared lessons found.")};
    co_return co_await pick<AdminLesson>(context, container, texts, read, subtitle);
}

} // namespace vardek::admin_courses
