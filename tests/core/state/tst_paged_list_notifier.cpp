// The paged-list notifier with reads that finish when the test says so: what a next page leaves
// on the list when it succeeds or fails with no refresh, with a refresh still on its way, and
// after a refresh has landed. The feature tests meet these orders through the fake service; the
// failed pages around a refresh are only here.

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
};

QTEST_GUILESS_MAIN(PagedListNotifierTest)
#include "tst_paged_list_notifier.moc"
