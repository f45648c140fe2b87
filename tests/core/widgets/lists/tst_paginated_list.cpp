// The paged list: when it asks for the next page (the 240 px threshold, never while loading,
// after a failure or without more pages), its footer, its empty state, the rows it adds around
// the items, a controller driving it page by page, and what a next page costs: the model takes a
// grown list without comparing items, and the view measures only the rows it has not measured.

#include "core/widgets/base/motion.h"
#include "core/state/paginated_list_controller.h"
#include "core/widgets/lists/paginated_list_rules.h"
#include "core/widgets/lists/paginated_list_view.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_skeletons.h"
#include "support/await.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTest>

#include <algorithm>
#include <memory>
#include <set>

using namespace vardek;

namespace {

constexpr int rowHeight = 50;

// Rows 50 px high at any width.
class FixedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The width is the one the view offers, so only the height is fixed and the tests can work out
    // positions from it.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(option.rect.width(), rowHeight);
    }
};

// Rows as high as the number in their height role, and a record of the rows measured.
class MeasuredRowDelegate : public QStyledItemDelegate {
public:
    static constexpr int heightRole = Qt::UserRole + 1;
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Each call is recorded, so a row measured twice appears twice here. A row without a
        // height role would get height 0.
        measured.append(index.row());
        return QSize(option.rect.width(), index.data(heightRole).toInt());
    }
    // Mutable because sizeHint() is const and still has to keep the record.
    mutable QList<int> measured;
};

// An item that counts how often it is compared.
struct Compared {
    // One counter for all items, so a test sets it to 0 just before the step it wants to measure.
    static inline int comparisons = 0;
    int value = 0;
    friend bool operator==(const Compared &a, const Compared &b)
    {
        ++comparisons;
        return a.value == b.value;
    }
};

// Consecutive numbers: numbers(10, 10) gives 10 to 19, which is the second page of a list that
// starts at 0.
QList<int> numbers(int from, int count)
{
    QList<int> list;
    for (int i = 0; i < count; ++i) {
        list.append(from + i);
    }
    return list;
}

// A paged controller over pages of 10 numbers; the test answers each page request by hand.
class NumbersController : public PagedListController<int> {
public:
    // The controller starts with its first page loaded, the numbers 0 to 9, so the first request
    // is for page two.
    explicit NumbersController(int totalPages) : totalPages_(totalPages)
    {
        state_.meta = PaginationMeta{totalPages * 10, 10, 1, totalPages};
        state_.items = numbers(0, 10);
    }

    const PagedListState<int> &pagedState() const override { return state_; }
    // Must be set before loadMore(), retry() or answer() is used: they call it unchecked, and an
    // empty std::function throws.
    std::function<void()> changed;
    int requests = 0;

    void loadMore() override
    {
        // The list may ask many times while the reader scrolls. A call is dropped when there is no
        // further page, when one is on its way, or after a failure, so requests counts only those
        // that went out.
        if (!state_.hasMore() || state_.loadingMore || state_.loadMoreFailed) {
            return;
        }
        ++requests;
        state_.loadingMore = true;
        // Called before any answer comes, so the view learns at once that a page is loading and
        // stops asking.
        changed();
    }

    void retry() override
    {
        // The failure has to be cleared first, or loadMore() would return at its guard and nothing
        // would be requested.
        state_.loadMoreFailed = false;
        changed();
        loadMore();
    }

    // Ends the running request by hand. On failure the items and the page number stay as they
    // were, so a retry asks for the same page.
    void answer(bool ok)
    {
        state_.loadingMore = false;
        if (ok) {
            // The new numbers continue from the present size: with 10 items loaded the page brings
            // 10 to 19.
            state_.items += numbers(int(state_.items.size()), 10);
            state_.meta->currentPage += 1;
        } else {
            state_.loadMoreFailed = true;
        }
        changed();
    }

private:
    int totalPages_;
    PagedListState<int> state_;
};

// The model and the delegate are declared before the view, so they are destroyed after it and the
// view never outlives what it shows.
struct ListFixture {
    PagedItemsModel<int> model{[](const int &n, int role) { return role == Qt::DisplayRole ? QVariant(n) : QVariant(); }};
    FixedRowDelegate delegate;
    PaginatedListView view;
    int loadMoreCalls = 0;
    int retryCalls = 0;

    explicit ListFixture(int items, bool hasMore = true)
    {
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        QObject::connect(&view, &PaginatedListView::loadMoreRequested, &view, [this] { ++loadMoreCalls; });
        view.resize(400, 300);
        model.setItems(numbers(0, items));
        // The three flags are whether there are more pages, whether one is loading and whether the
        // last request failed.
        view.setPaging(hasMore, false, false);
        view.show();
        // A constructor cannot fail a test, so a list that never appears ends the whole run.
        if (!QTest::qWaitForWindowExposed(&view)) {
            qFatal("list not exposed");
        }
        // Lays the rows out now, so that the scroll bar has its full range when a test reads it.
        view.listView()->doItemsLayout();
    }

    QScrollBar *bar() const { return view.listView()->verticalScrollBar(); }
};

} // namespace

class TestPaginatedList : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test, so no animation is under way when visibility or positions are
    // checked. cleanup() then takes the override away again.
    void init() { setShouldReduceMotion(true); }
    void cleanup() { setShouldReduceMotion(std::nullopt); }

    void loadMoreRule_data()
    {
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("expected");
        // The same end position as the 1000 passed in loadMoreRule(); the two must be changed
        // together.
        const int max = 1000;
        QTest::newRow("241 px before the end: not yet") << true << false << false << max - 241 << false;
        QTest::newRow("exactly 240 px before the end") << true << false << false << max - 240 << true;
        QTest::newRow("at the end") << true << false << false << max << true;
        // Position 0 is 1000 px from the end, far outside the 240 px.
        QTest::newRow("at the top of a short list") << true << false << false << 0 << false;
        QTest::newRow("no more pages") << false << false << false << max << false;
        QTest::newRow("a page is loading") << true << true << false << max << false;
        QTest::newRow("the last request failed") << true << false << true << max << false;
    }

    void loadMoreRule()
    {
        QFETCH(bool, hasMore);
        QFETCH(bool, loading);
        QFETCH(bool, failed);
        QFETCH(int, position);
        QFETCH(bool, expected);
        QCOMPARE(shouldLoadMore(hasMore, loading, failed, position, 1000), expected);
        // A list shorter than its view: every position counts as near the end.
        QCOMPARE(shouldLoadMore(hasMore, loading, failed, 0, 0), hasMore && !loading && !failed);
    }

    void footerRule_data()
    {
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("expected");
        // The loading footer depends on there being more pages, not on a request being under way.
        QTest::newRow("more pages") << true << false << int(PagedFooter::loading);
        QTest::newRow("failure wins") << true << true << int(PagedFooter::retry);
        QTest::newRow("failure without more pages") << false << true << int(PagedFooter::retry);
        QTest::newRow("complete") << false << false << int(PagedFooter::none);
    }

    void footerRule()
    {
        QFETCH(bool, hasMore);
        QFETCH(bool, failed);
        QFETCH(int, expected);
        QCOMPARE(int(pagedFooter(hasMore, failed)), expected);
    }

    void asksExactlyAtTheThreshold()
    {
        ListFixture f(30);
        const int max = f.bar()->maximum();
        // The list must be long enough for its top to lie well outside the threshold, or the first
        // check for no calls would prove little.
        QVERIFY(max > 600);
        QCOMPARE(f.loadMoreCalls, 0);
        f.bar()->setValue(max - 241);
        QCOMPARE(f.loadMoreCalls, 0);
        f.bar()->setValue(max - 240);
        QCOMPARE(f.loadMoreCalls, 1);
        // Each further move asks again until the owner reports it is loading.
        f.bar()->setValue(max - 200);
        QCOMPARE(f.loadMoreCalls, 2);
        // From here on the owner says it is loading, so moves inside the threshold ask for nothing
        // and the count stays at 2.
        f.view.setPaging(true, true, false);
        f.bar()->setValue(max - 100);
        f.bar()->setValue(max);
        QCOMPARE(f.loadMoreCalls, 2);
    }

    void neverAsksWithoutMorePagesOrAfterAFailure_data()
    {
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<bool>("failed");
        QTest::newRow("no more pages") << false << false;
        QTest::newRow("after a failure") << true << true;
    }

    void neverAsksWithoutMorePagesOrAfterAFailure()
    {
        QFETCH(bool, hasMore);
        QFETCH(bool, failed);
        ListFixture f(30);
        f.view.setPaging(hasMore, false, failed);
        // Steps of 37 px pass through the whole range. They may miss the last position, which is
        // therefore set separately afterwards.
        for (int position = 0; position <= f.bar()->maximum(); position += 37) {
            f.bar()->setValue(position);
        }
        f.bar()->setValue(f.bar()->maximum());
        QCOMPARE(f.loadMoreCalls, 0);
    }

    void aShortFirstPageAsksForNothing()
    {
        // Two rows of 50 px fit in the 300 px view. The rule alone says yes at position 0 of 0,
        // but the list does not ask when there is nothing to scroll.
        ListFixture f(2);
        QCOMPARE(f.bar()->maximum(), 0);
        // Gives events still in the queue time to run, so a late request would be counted too.
        test::processEventsFor(std::chrono::milliseconds(30));
        QCOMPARE(f.loadMoreCalls, 0);
    }

    void footerFollowsThePaging()
    {
        ListFixture f(30);
        int retries = 0;
        QCOMPARE(f.view.footer(), PagedFooter::loading);
        QPushButton *retry = f.view.retryButton();
        // The footer is a row of the list, so it has to be scrolled into view before its parts can
        // be checked.
        f.bar()->setValue(f.bar()->maximum());
        QVERIFY(!retry->isVisible());
        auto *bar = f.view.listView()->findChild<SkeletonBox *>();
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->height(), 56);
        QCOMPARE(bar->radius(), 8.0);
        // The loading bar stands still: no pulse runs beside it.
        QVERIFY(!bar->parentWidget()->findChild<SkeletonPulse *>());

        f.view.setPaging(true, false, true);
        QCOMPARE(f.view.footer(), PagedFooter::retry);
        f.bar()->setValue(f.bar()->maximum());
        QTRY_VERIFY(retry->isVisible());
        QVERIFY(!bar->isVisible());
        QCOMPARE(retry->text(), QStringLiteral("Couldn't load more. Retry"));
        // Scrolling to the very end asks for nothing; the button does.
        const int before = f.loadMoreCalls;
        // Goes away from the end first, because setting a scroll bar to the value it already has
        // sends no signal and would test nothing.
        f.bar()->setValue(0);
        f.bar()->setValue(f.bar()->maximum());
        QCOMPARE(f.loadMoreCalls, before);
        QTest::mouseClick(retry, Qt::LeftButton);
        // Nothing is connected to retryRequested yet, so the button falls back to asking for more
        // in the ordinary way.
        QCOMPARE(f.loadMoreCalls, before + 1);
        // Once retryRequested has a receiver, the button sends that signal instead: retries
        // becomes 1 and loadMoreCalls does not move.
        QObject::connect(&f.view, &PaginatedListView::retryRequested, &f.view, [&retries] { ++retries; });
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(retries, 1);
        QCOMPARE(f.loadMoreCalls, before + 1);

        f.view.setPaging(false, false, false);
        QCOMPARE(f.view.footer(), PagedFooter::none);
        QVERIFY(!retry->isVisible());
        QVERIFY(!bar->isVisible());
    }

    void emptyItemsShowTheEmptyStateEvenWithMorePages()
    {
        // The list says it has more pages although it holds no items; having no items decides, so
        // the header and the loading bar are hidden too.
        ListFixture f(0, true);
        auto *header = new QLabel(QStringLiteral("Header"));
        f.view.setHeader(header);
        f.view.setEmptyState(QStringLiteral("No notifications"), QStringLiteral("You're all caught up."));
        QVERIFY(f.view.isShowingEmptyState());
        QVERIFY(f.view.emptyView()->isVisible());
        QCOMPARE(f.view.emptyView()->title(), QStringLiteral("No notifications"));
        QCOMPARE(f.view.emptyView()->message(), QStringLiteral("You're all caught up."));
        QVERIFY(!header->isVisible());
        QVERIFY(!f.view.findChild<SkeletonBox *>()->isVisible());

        // The view follows the model's own signals, so the empty state goes and comes back without
        // any call on the view.
        f.model.setItems(numbers(0, 3));
        QVERIFY(!f.view.isShowingEmptyState());
        QTRY_VERIFY(header->isVisible());
        f.model.setItems({});
        QVERIFY(f.view.isShowingEmptyState());
    }

    void headerItemsAndFooterAreSeparated()
    {
        // Declared before the fixture, because the separator builder keeps a reference to it and
        // may be called as long as the view lives.
        std::set<int> asked;
        ListFixture f(3, false);
        // Returning nothing leaves the usual separator in place; only row 1 gets its own height.
        f.view.setSeparatorBuilder([&asked](int index) -> std::optional<ListSeparator> {
            asked.insert(index);
            return index == 1 ? std::optional(ListSeparator{20, {}}) : std::nullopt;
        });
        f.view.setHeader(new QLabel(QStringLiteral("Header")));
        // Header, three items, footer: five rows, four separators numbered from the header.
        QCOMPARE(f.view.listView()->model()->rowCount(), 5);
        // Number 4, the footer, is not asked about because no row follows it. The set also hides
        // how often each separator was asked for.
        QTRY_COMPARE(asked, (std::set<int>{0, 1, 2, 3}));

        // The custom separator after row 1 (the first item) is 20 px; the others 12 px.
        const QRect first = f.view.itemRect(0);
        const QRect second = f.view.itemRect(1);
        const QRect third = f.view.itemRect(2);
        // QRect::bottom() is the last pixel inside the rectangle, so one more is taken off to get
        // the gap itself.
        QCOMPARE(second.top() - first.bottom() - 1, 20);
        QCOMPARE(third.top() - second.bottom() - 1, 12);
    }

    void paddingAroundTheItems()
    {
        ListFixture f(5, false);
        const int viewport = f.view.listView()->viewport()->width();
        const QRect first = f.view.itemRect(0);
        QCOMPARE(first.top(), 16);
        QCOMPARE(first.left(), 16);
        // The padding of 16 px on the left and on the right makes up the 32.
        QCOMPARE(first.width(), viewport - 32);
        QCOMPARE(first.height(), rowHeight);
        // The second item starts after the padding, one row and one separator: 16 + 50 + 12 = 78.
        QCOMPARE(f.view.itemRect(1).top(), 16 + rowHeight + 12);

        f.view.setPadding(QMargins(4, 8, 4, 8));
        // New padding may take effect only at the next layout, so the check is repeated until it
        // does.
        QTRY_COMPARE(f.view.itemRect(0).topLeft(), QPoint(4, 8));
    }

    void clickAndEnterActivateItems()
    {
        ListFixture f(5, false);
        QSignalSpy activated(&f.view, &PaginatedListView::itemActivated);
        QTest::mouseClick(f.view.listView()->viewport(), Qt::LeftButton, {}, f.view.itemRect(2).center());
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated[0][0].toInt(), 2);
        // No header is set, so row 1 of the list's model is item 1.
        f.view.listView()->setCurrentIndex(f.view.listView()->model()->index(1, 0));
        QTest::keyClick(f.view.listView(), Qt::Key_Return);
        QCOMPARE(activated.size(), 2);
        QCOMPARE(activated[1][0].toInt(), 1);
    }

    void itemsModelAppendsUpdatesOrResets()
    {
        PagedItemsModel<int> model;
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setItems(numbers(0, 10));
        model.setItems(numbers(0, 20));
        // Filling the empty model counts as an insertion as well, so the two calls give two
        // insertions and no reset.
        QCOMPARE(inserted.size(), 2);
        // The signal carries the parent, the first row and the last row: the second call added
        // rows 10 to 19.
        QCOMPARE(inserted[1][1].toInt(), 10);
        QCOMPARE(inserted[1][2].toInt(), 19);
        QCOMPARE(reset.size(), 0);
        // Same length, one item changed in place.
        QList<int> edited = numbers(0, 20);
        edited[15] = 99;
        model.setItems(edited);
        QCOMPARE(changed.size(), 1);
        // Only the row that differs is reported, so the view need not update the other 19.
        QCOMPARE(changed[0][0].value<QModelIndex>().row(), 15);
        // A new first page (a refresh with other results) resets.
        model.setItems(numbers(100, 10));
        QCOMPARE(reset.size(), 1);
        QCOMPARE(model.item(0), 100);
    }

    void aGrownListAppendsWithoutComparingItems()
    {
        PagedItemsModel<Compared> model;
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        SharedList<Compared> list;
        for (int i = 0; i < 1000; ++i) {
            list.append(Compared{i});
        }
        model.setItems(list);
        // A copy that grows still shares its first 1000 items with the list in the model. That
        // lets the model see an append without looking at the values.
        SharedList<Compared> grown = list;
        grown.append(Compared{1000});
        grown.append(Compared{1001});
        Compared::comparisons = 0;
        model.setItems(grown);
        QCOMPARE(Compared::comparisons, 0);
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(inserted[1][1].toInt(), 1000);
        QCOMPARE(inserted[1][2].toInt(), 1001);
        // The same list again changes nothing; equal items in a list of their own are compared.
        model.setItems(grown);
        QCOMPARE(Compared::comparisons, 0);
        // Going through toList() gives a list that shares nothing with the model's, so each of the
        // 1002 items is compared once. All are equal, so nothing is reset.
        model.setItems(SharedList<Compared>(grown.toList()));
        QCOMPARE(Compared::comparisons, 1002);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(model.rowCount(), 1002);
    }

    void rowsAreMeasuredOnceUntilTheyChange()
    {
        QStandardItemModel items;
        const auto addRow = [&items](int row, int height) {
            auto *item = new QStandardItem(QString::number(height));
            item->setData(height, MeasuredRowDelegate::heightRole);
            items.insertRow(row, item);
        };
        for (int i = 0; i < 10; ++i) {
            // The heights run from 20 to 29, one for each row, so a height tells which row it came
            // from.
            addRow(i, 20 + i);
        }
        MeasuredRowDelegate delegate;
        PaginatedListView view;
        view.setModel(&items);
        view.setItemDelegate(&delegate);
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Every row laid out at the width the list keeps (the scroll bar has come).
        view.listView()->doItemsLayout();
        QCOMPARE(view.itemRect(9).height(), 29);
        // Returns the rows measured since the last call, sorted and without repeats, and clears
        // the record. It shows which rows were measured, not how often.
        const auto measuredSince = [&delegate] {
            QList<int> rows = delegate.measured;
            std::sort(rows.begin(), rows.end());
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
            delegate.measured.clear();
            return rows;
        };
        // Throws away the measuring done while the window came up.
        measuredSince();

        // A next page: only its rows are measured.
        addRow(10, 60);
        addRow(11, 61);
        // The rectangle is asked for before the record is read, because the rows have to be laid
        // out before they count as measured.
        QCOMPARE(view.itemRect(11).height(), 61);
        QCOMPARE(measuredSince(), (QList<int>{10, 11}));

        // A row put between others is measured; the rows after it keep their own heights.
        addRow(3, 45);
        QCOMPARE(view.itemRect(3).height(), 45);
        // The old row 3, 23 px high, is now row 4. Its height moved with it, although it was not
        // measured again.
        QCOMPARE(view.itemRect(4).height(), 23);
        QCOMPARE(view.itemRect(12).height(), 61);
        QCOMPARE(measuredSince(), (QList<int>{3}));

        // A row whose data changed is measured again (at the next layout).
        items.item(5)->setData(70, MeasuredRowDelegate::heightRole);
        // Removing row 0 before the layout moves the changed row from 5 to 4, so the mark that it
        // needs measuring has to move along with it.
        items.removeRow(0);
        QCOMPARE(view.itemRect(4).height(), 70);
        // The old row 1, 21 px high, is now the first and kept its height.
        QCOMPARE(view.itemRect(0).height(), 21);
        QCOMPARE(measuredSince(), (QList<int>{4}));

        // Another width, or the delegate telling that sizes changed, measures every row again.
        const int wide = view.itemRect(0).width();
        view.resize(300, 300);
        QTRY_VERIFY(view.itemRect(0).width() < wide);
        view.listView()->doItemsLayout();
        // Ten rows, three added and one removed leave 12, and a new width makes all their heights
        // out of date.
        QCOMPARE(measuredSince().size(), 12);
        // The signal names one index, but the view takes it to mean that no kept height can be
        // relied on.
        emit delegate.sizeHintChanged(items.index(0, 0));
        QCOMPARE(measuredSince().size(), 12);
        QCOMPARE(view.itemRect(11).height(), 61);
    }

    void controllerDrivesTheListPageByPage()
    {
        NumbersController controller(3);
        PagedItemsModel<int> model;
        FixedRowDelegate delegate;
        PaginatedListView view;
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        QObject::connect(&view, &PaginatedListView::loadMoreRequested, &view, [&controller] { controller.loadMore(); });
        QObject::connect(&view, &PaginatedListView::retryRequested, &view, [&controller] { controller.retry(); });
        // Each change of state is passed on to the model and the view together. It is set before
        // the view is shown, as a request would call it.
        controller.changed = [&] { showPagedState(view, model, controller.pagedState()); };
        controller.changed();
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QScrollBar *bar = view.listView()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);

        // Near the end: one request; further scrolling while it runs asks nothing.
        bar->setValue(bar->maximum());
        QCOMPARE(controller.requests, 1);
        // The request went round in one go: the view asked, the controller marked itself as
        // loading and reported it, and the view took over the new state.
        QVERIFY(view.isLoadingMore());
        bar->setValue(bar->maximum() - 10);
        QCOMPARE(controller.requests, 1);

        // The page arrives and is appended below, where the reader is.
        const int position = bar->value();
        controller.answer(true);
        QCOMPARE(model.rowCount(), 20);
        // The new rows go in below the visible ones, so the scroll position must not move when the
        // page arrives.
        QCOMPARE(bar->value(), position);

        // The next request fails: the items stay and only the retry button loads more.
        bar->setValue(bar->maximum());
        QCOMPARE(controller.requests, 2);
        controller.answer(false);
        QCOMPARE(model.rowCount(), 20);
        QCOMPARE(view.footer(), PagedFooter::retry);
        bar->setValue(bar->maximum());
        // The view is at the end and there is a page left, but the failure keeps scrolling from
        // asking again.
        QCOMPARE(controller.requests, 2);
        QTRY_VERIFY(view.retryButton()->isVisible());
        QTest::mouseClick(view.retryButton(), Qt::LeftButton);
        // The click clears the failure and sends the third request, for the page that failed.
        QCOMPARE(controller.requests, 3);
        controller.answer(true);
        // Three pages of 10. The current page now equals the total, so the controller has no more
        // to offer.
        QCOMPARE(model.rowCount(), 30);

        // The last page: nothing more is asked and the footer is gone.
        QCOMPARE(view.footer(), PagedFooter::none);
        bar->setValue(bar->maximum());
        QCOMPARE(controller.requests, 3);
    }
};

QTEST_MAIN(TestPaginatedList)
#include "tst_paginated_list.moc"
