// The paged-list notifier with reads that finish when the test says so: what a next page leaves
// on the list when it succeeds or fails with no refresh, with a refresh still on its way, and
// after a refresh has landed. The feature tests meet these orders through the fake service; the
// failed pages around a refresh are only here. And a next page costs the page: the items held
// are not copied, however long the list and whoever keeps the states before.

#include "core/state/paged_list_notifier.h"
#include "core/state/paginated_list_controller.h"
#include "state_test_support.h"
#include "support/await.h"

#include <QTest>

using namespace vardek;

namespace {

using Page = PaginatedResult<int>;
using List = PagedListState<int>;

Page pageOf(QList<int> items, int currentPage)
{
    Page page;
    page.items = std::move(items);
    page.meta = PaginationMeta{.totalItems = 6, .itemsPerPage = 2, .currentPage = currentPage, .totalPages = 3};
    return page;
}

// Every read after the build waits for the next gate.
test::Gates<Page> *gates = nullptr;

QCoro::Task<Page> readGated()
{
    co_return co_await gates->next();
}

QCoro::Task<List> readFirstGated()
{
    co_return List::fromPage(co_await readGated());
}

class NumberList final : public state::PagedListNotifier<List, int> {
public:
    QCoro::Task<List> build() override { co_return List::fromPage(pageOf({1, 2}, 1)); }

    QCoro::Task<> refresh()
    {
        auto fetch = [] { return readFirstGated(); };
        return readFirstPage(std::move(fetch));
    }
    QCoro::Task<> loadMore()
    {
        auto fetch = [](int) { return readGated(); };
        return readNextPage(std::move(fetch));
    }
};
inline const state::AsyncNotifierProvider<NumberList> numberListProvider{{.name = "numberListProvider"}};

} // namespace

// Named: a coroutine frame of a type from an unnamed namespace draws a linkage warning.
namespace paged_list_test {

// An item that counts its copies.
struct Tracked {
    static inline int copies = 0;
    int value = 0;
    Tracked(int v = 0) : value(v) {}
    Tracked(const Tracked &other) : value(other.value) { ++copies; }
    Tracked(Tracked &&) noexcept = default;
    Tracked &operator=(const Tracked &other)
    {
        value = other.value;
        ++copies;
        return *this;
    }
    Tracked &operator=(Tracked &&) noexcept = default;
    friend bool operator==(const Tracked &, const Tracked &) = default;
};
using TrackedList = PagedListState<Tracked>;

PaginatedResult<Tracked> trackedPage(int currentPage, int count)
{
    PaginatedResult<Tracked> page;
    page.items.reserve(count);
    for (int i = 0; i < count; ++i) {
        page.items.emplaceBack((currentPage - 1) * count + i);
    }
    page.meta = PaginationMeta{.totalItems = 100 * count, .itemsPerPage = count, .currentPage = currentPage, .totalPages = 100};
    return page;
}

// A list whose first page holds 1,000 items and whose next pages 20, answered at once.
class TrackedListNotifier final : public state::PagedListNotifier<TrackedList, Tracked> {
public:
    QCoro::Task<TrackedList> build() override
    {
        TrackedList list = TrackedList::fromPage(trackedPage(1, 1000));
        list.meta->itemsPerPage = 20;
        list.meta->currentPage = 50;
        co_return list;
    }
    QCoro::Task<> loadMore()
    {
        auto fetch = [](int page) -> QCoro::Task<PaginatedResult<Tracked>> { co_return trackedPage(page, 20); };
        return readNextPage(std::move(fetch));
    }
};
inline const state::AsyncNotifierProvider<TrackedListNotifier> trackedListProvider{{.name = "trackedListProvider"}};

} // namespace paged_list_test

using namespace paged_list_test;

class PagedListNotifierTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nextPageAroundARefresh_data()
    {
        QTest::addColumn<bool>("pageArrives");
        QTest::addColumn<QString>("refresh"); // "none", "pending" or "landed" when the page answers
        QTest::addColumn<QList<int>>("items");
        QTest::addColumn<bool>("loadMoreFailed");
        QTest::newRow("appended") << true << "none" << QList<int>{1, 2, 3, 4} << false;
        QTest::newRow("failed: the items stay") << false << "none" << QList<int>{1, 2} << true;
        QTest::newRow("refresh pending: dropped") << true << "pending" << QList<int>{1, 2} << false;
        QTest::newRow("refresh pending: a failure is not shown") << false << "pending" << QList<int>{1, 2} << false;
        QTest::newRow("refresh landed: dropped") << true << "landed" << QList<int>{7, 8} << false;
        QTest::newRow("refresh landed: a failure is not shown") << false << "landed" << QList<int>{7, 8} << false;
    }
    void nextPageAroundARefresh()
    {
        QFETCH(bool, pageArrives);
        QFETCH(QString, refresh);
        QFETCH(QList<int>, items);
        QFETCH(bool, loadMoreFailed);
        test::Gates<Page> pageGates;
        gates = &pageGates;
        state::Container container;
        auto subscription = container.listen(numberListProvider, [](auto, auto &) {});
        QTRY_VERIFY(container.read(numberListProvider).isData());
        NumberList &list = state::notifierOf(container, numberListProvider);

        auto nextPage = list.loadMore();
        QVERIFY(container.read(numberListProvider).valueOrNull()->loadingMore);
        std::optional<QCoro::Task<>> refreshing;
        if (refresh != QLatin1String("none")) {
            refreshing.emplace(list.refresh());
        }
        if (refresh == QLatin1String("landed")) {
            pageGates.succeed(1, pageOf({7, 8}, 1));
            test::await(std::move(*refreshing));
        }
        if (pageArrives) {
            pageGates.succeed(0, pageOf({3, 4}, 2));
        } else {
            pageGates.fail(0, "no answer");
        }
        test::await(std::move(nextPage));

        const auto value = container.read(numberListProvider);
        QVERIFY(value.isData());
        QCOMPARE(value.valueOrNull()->items, items);
        QVERIFY(!value.valueOrNull()->loadingMore);
        QCOMPARE(value.valueOrNull()->loadMoreFailed, loadMoreFailed);
        if (refresh == QLatin1String("pending")) {
            pageGates.succeed(1, pageOf({7, 8}, 1));
            test::await(std::move(*refreshing));
            QCOMPARE(container.read(numberListProvider).valueOrNull()->items, (QList<int>{7, 8}));
        }
        gates = nullptr;
    }

    void aNextPageCopiesNoItemHeld()
    {
        state::Container container;
        // What a screen does: it keeps every state it was shown.
        QList<TrackedList> shown;
        auto subscription = container.listen(trackedListProvider, [&shown](auto, const state::AsyncValue<TrackedList> &value) {
            if (value.valueOrNull()) {
                shown.append(*value.valueOrNull());
            }
        });
        QTRY_VERIFY(container.read(trackedListProvider).isData());
        TrackedListNotifier &list = state::notifierOf(container, trackedListProvider);
        for (int page = 0; page < 3; ++page) {
            Tracked::copies = 0;
            test::await(list.loadMore());
            QCOMPARE(Tracked::copies, 0);
        }
        const state::AsyncValue<TrackedList> value = container.read(trackedListProvider);
        const TrackedList &now = *value.valueOrNull();
        QCOMPARE(now.items.size(), 1060);
        QCOMPARE(now.items.at(1059).value, 1059);
        QCOMPARE(now.meta->currentPage, 53);
        // The states shown before still hold what they held.
        QVERIFY(shown.size() >= 4);
        QCOMPARE(shown.first().items.size(), 1000);
        QVERIFY(shown.last().items.continues(shown.first().items));
    }
};

QTEST_GUILESS_MAIN(PagedListNotifierTest)
#include "tst_paged_list_notifier.moc"
