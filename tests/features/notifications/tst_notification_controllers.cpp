// The notification list and the unread count against the fake service: paging, the generation
// that drops stale answers, marking read, and the 60 s poll on a manual clock.

#include "core/network/api_exception.h"
#include "features/notifications/application/notification_providers.h"
#include "features/auth/domain/auth_state.h"
#include "support/await.h"
#include "support/manual_clock.h"
#include "support/notifications_module.h"
#include "support/test_app.h"

#include <QTest>

using namespace vardek;
using namespace vardek::notifications;
using namespace vardek::test;
using namespace std::chrono_literals;

namespace {

// A signed-in student with `count` notifications, of which the first `unread` are unread.
struct Fixture {
    explicit Fixture(int count = 45, int unread = 10)
    {
        module().setNotifications(app.student().id, NotificationsModule::sample(count, unread));
        app.storeSession(app.student());
        app.authState();
    }

    NotificationsModule &module() { return *app.service.module<NotificationsModule>(); }
    NotificationListController &list() { return state::notifierOf(*app.container, notificationListControllerProvider); }
    state::AsyncValue<NotificationListState> listValue() { return app.container->read(notificationListControllerProvider); }
    // The list once its first page is in.
    void waitLoaded()
    {
        list();
        QTRY_VERIFY_WITH_TIMEOUT(listValue().hasValue() || listValue().hasError(), 10000);
    }
    NotificationListState loadedList()
    {
        waitLoaded();
        return *listValue().valueOrNull();
    }
    std::optional<int> count()
    {
        const auto value = app.container->read(unreadCountControllerProvider);
        return value.hasValue() ? std::optional<int>(*value.valueOrNull()) : std::nullopt;
    }
    int listRequests() const { return app.service.count("GET", "/notifications"); }
    int countRequests() const { return app.service.count("GET", "/notifications/unread-count"); }
    QStringList ids()
    {
        QStringList ids;
        const auto value = listValue();
        for (const auto &n : value.valueOrNull()->items) {
            ids << n.id;
        }
        return ids;
    }
    // The next answer of the list waits until the clock has moved on by `delay`.
    void holdNextListAnswer(std::chrono::seconds delay)
    {
        app.service.script("GET", "/notifications", FakeResponse::fromRoute().withDelay(delay));
    }
    // Waits until the service has received `n` list requests.
    void waitForListRequests(int n) { QTRY_COMPARE_WITH_TIMEOUT(listRequests(), n, 10000); }

    ManualClock clock;
    TestApp app{TestApp::Options{.clock = &clock}};
};

} // namespace

class NotificationControllersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsThreePagesThenStops()
    {
        Fixture f(45, 0);
        NotificationListState s = f.loadedList();
        QCOMPARE(s.items.size(), 20);
        QCOMPARE(f.app.service.last("GET", "/notifications")->queryValue("limit"), "20");
        await(f.list().loadMore());
        await(f.list().loadMore());
        s = *f.listValue().valueOrNull();
        QCOMPARE(s.items.size(), 45);
        QCOMPARE(s.items.last().id, "n-45");
        QCOMPARE(s.meta->currentPage, 3);
        QCOMPARE(f.app.service.last("GET", "/notifications")->queryValue("page"), "3");
        await(f.list().loadMore());
        QCOMPARE(f.listRequests(), 3);
    }

    void failedLoadMoreKeepsItemsUntilRetried()
    {
        Fixture f(45, 0);
        f.loadedList();
        f.app.service.script("GET", "/notifications", FakeProviderService::failure(500, "INTERNAL_ERROR", "Down"));
        await(f.list().loadMore());
        QCOMPARE(f.listValue().valueOrNull()->items.size(), 20);
        QVERIFY(f.listValue().valueOrNull()->loadMoreFailed);
        await(f.list().loadMore());
        QCOMPARE(f.listRequests(), 2); // no new request after a failure
        await(f.list().retryLoadMore());
        QCOMPARE(f.listValue().valueOrNull()->items.size(), 40);
        QVERIFY(!f.listValue().valueOrNull()->loadMoreFailed);
    }

    // A failed refresh shows the error (marks do nothing meanwhile); the next refresh brings the
    // list back.
    void failedRefreshReplacesTheList()
    {
        Fixture f;
        f.loadedList();
        f.app.service.script("GET", "/notifications", FakeProviderService::failure(500, "INTERNAL_ERROR", "Down"));
        await(f.list().refresh());
        QVERIFY(f.listValue().isError());
        await(f.list().markAllRead());
        await(f.list().markRead("n-1"));
        QVERIFY(f.listValue().isError());
        QCOMPARE(f.app.service.count("PATCH", "/notifications/read-all"), 0);
        QCOMPARE(f.app.service.count("PATCH", "/notifications/n-1/read"), 0);
        await(f.list().refresh());
        QCOMPARE(f.listValue().valueOrNull()->items.size(), 20);
        QVERIFY(!f.listValue().hasError());
    }

    // A page asked for before a refresh belongs to the list the refresh replaces: when the
    // refresh lands first, the page is dropped and the new list goes on from its own page 1.
    void loadMoreAnswerAfterARefreshIsDropped()
    {
        Fixture f(45, 0);
        f.loadedList();
        // The page answers after 10 s, the refresh after 5 s.
        f.holdNextListAnswer(10s);
        f.holdNextListAnswer(5s);
        auto loadMore = f.list().loadMore();
        f.waitForListRequests(2);
        auto refresh = f.list().refresh();
        f.waitForListRequests(3);
        QVERIFY(f.listValue().valueOrNull()->loadingMore);
        f.clock.advance(5s);
        await(std::move(refresh));
        f.clock.advance(5s);
        await(std::move(loadMore));
        NotificationListState s = *f.listValue().valueOrNull();
        QCOMPARE(s.items.size(), 20);
        QCOMPARE(s.meta->currentPage, 1);
        QVERIFY(!s.loadingMore);
        await(f.list().loadMore());
        QCOMPARE(f.listValue().valueOrNull()->items.size(), 40);
        QCOMPARE(f.listValue().valueOrNull()->items.at(20).id, "n-21");
    }

    // While a refresh is under way the list on screen is about to be replaced: its next page is
    // not asked for, and the refreshed list pages on once it has landed.
    void loadMoreWhileARefreshIsPendingAsksNothing()
    {
        Fixture f(45, 0);
        f.loadedList();
        f.holdNextListAnswer(5s);
        auto refresh = f.list().refresh();
        f.waitForListRequests(2);
        await(f.list().loadMore());
        QCOMPARE(f.listRequests(), 2);
        QVERIFY(!f.listValue().valueOrNull()->loadingMore);
        f.clock.advance(5s);
        await(std::move(refresh));
        await(f.list().loadMore());
        QCOMPARE(f.listValue().valueOrNull()->items.size(), 40);
    }

    // A notification marked read while a next page loads stays read once the page lands.
    void markReadDuringALoadMoreSurvivesThePage()
    {
        Fixture f(45, 10);
        f.loadedList();
        f.holdNextListAnswer(5s);
        auto loadMore = f.list().loadMore();
        f.waitForListRequests(2);
        await(f.list().markRead("n-1"));
        f.clock.advance(5s);
        await(std::move(loadMore));
        const NotificationListState s = *f.listValue().valueOrNull();
        QCOMPARE(s.items.size(), 40);
        QVERIFY(s.items.first().isRead);
        QVERIFY(!s.items.at(1).isRead);
    }

    // Marking one read replaces that item by the service's record and re-reads the count; an id
    // that is not loaded (page 3 here) is still sent and changes no item.
    void markReadReplacesTheItem_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("unreadAfter");
        QTest::newRow("loaded") << "n-2" << 9;
        QTest::newRow("not loaded") << "n-44" << 10;
    }
    void markReadReplacesTheItem()
    {
        QFETCH(QString, id);
        QFETCH(int, unreadAfter);
        Fixture f(45, 10);
        f.module().setNotifications(f.app.student().id, [] {
            QJsonArray list = NotificationsModule::sample(45, 10);
            list.replace(43, NotificationsModule::notification("n-44", false));
            return list;
        }());
        f.loadedList();
        auto subscription = f.app.container->listen(unreadCountControllerProvider, [](auto, auto) {});
        QTRY_COMPARE(f.count(), std::optional<int>(11));
        const int countReads = f.countRequests();
        await(f.list().markRead(id));
        QCOMPARE(f.app.service.count("PATCH", "/notifications/" + id + "/read"), 1);
        int unread = 0;
        const auto value = f.listValue();
        for (const auto &n : value.valueOrNull()->items) {
            unread += n.isRead ? 0 : 1;
        }
        QCOMPARE(unread, unreadAfter);
        QTRY_COMPARE(f.countRequests(), countReads + 1);
        QTRY_COMPARE(f.count(), std::optional<int>(10));
    }

    void failedMarkReadLeavesTheList()
    {
        Fixture f;
        const NotificationListState before = f.loadedList();
        f.app.service.script("PATCH", "/notifications/:id/read", FakeProviderService::failure(500, "INTERNAL_ERROR", "Down"));
        QVERIFY_THROWS_EXCEPTION(ApiException, await(f.list().markRead("n-1")));
        QCOMPARE(*f.listValue().valueOrNull(), before);
    }

    void markAllReadSendsOnceAndMarksEveryItem()
    {
        Fixture f(45, 25);
        f.loadedList();
        await(f.list().loadMore());
        f.app.service.script("PATCH", "/notifications/read-all", FakeResponse::fromRoute().withDelay(1s));
        auto first = f.list().markAllRead();
        auto second = f.list().markAllRead();
        QVERIFY(second.isReady());
        QTRY_COMPARE(f.app.service.count("PATCH", "/notifications/read-all"), 1);
        f.clock.advance(1s);
        await(std::move(first));
        QCOMPARE(f.app.service.count("PATCH", "/notifications/read-all"), 1);
        const auto value = f.listValue();
        for (const auto &n : value.valueOrNull()->items) {
            QVERIFY(n.isRead);
            QVERIFY(n.readAt.has_value());
        }
        QCOMPARE(f.listValue().valueOrNull()->items.size(), 40);
        // Everything is read: the request still goes out.
        await(f.list().markAllRead());
        QCOMPARE(f.app.service.count("PATCH", "/notifications/read-all"), 2);
    }

    void failedMarkAllReadLeavesTheListAndFreesTheButton()
    {
        Fixture f;
        const NotificationListState before = f.loadedList();
        f.app.service.script("PATCH", "/notifications/read-all", FakeProviderService::failure(503, "SERVICE_UNAVAILABLE", "Busy"));
        QVERIFY_THROWS_EXCEPTION(ApiException, await(f.list().markAllRead()));
        QCOMPARE(*f.listValue().valueOrNull(), before);
        await(f.list().markAllRead());
        QCOMPARE(f.app.service.count("PATCH", "/notifications/read-all"), 2);
    }

    // The poll every 60 s: a change from the count this controller read before refreshes the
    // list; the same count, a failed poll, or a count first read by a rebuild do not.
    void pollRefreshesTheListOnlyOnAChange_data()
    {
        QTest::addColumn<int>("unreadAtPoll"); // -1: the poll fails
        QTest::addColumn<int>("refreshes");
        QTest::addColumn<int>("countAfter");
        QTest::newRow("3 then 3") << 3 << 0 << 3;
        QTest::newRow("3 then 4") << 4 << 1 << 4;
        QTest::newRow("3 then 0") << 0 << 1 << 0;
        QTest::newRow("poll fails") << -1 << 0 << 3;
    }
    void pollRefreshesTheListOnlyOnAChange()
    {
        QFETCH(int, unreadAtPoll);
        QFETCH(int, refreshes);
        QFETCH(int, countAfter);
        Fixture f(30, 3);
        f.loadedList();
        auto subscription = f.app.container->listen(unreadCountControllerProvider, [](auto, auto) {});
        QTRY_COMPARE(f.count(), std::optional<int>(3));
        if (unreadAtPoll >= 0) {
            f.module().setNotifications(f.app.student().id, NotificationsModule::sample(30, unreadAtPoll));
        } else {
            f.app.service.script("GET", "/notifications/unread-count", FakeProviderService::failure(500, "INTERNAL_ERROR", "Down"));
        }
        const int listReads = f.listRequests();
        const int countReads = f.countRequests();
        f.clock.advance(59s);
        QCOMPARE(f.countRequests(), countReads);
        f.clock.advance(1s);
        QTRY_COMPARE(f.countRequests(), countReads + 1);
        QTRY_COMPARE(f.listRequests(), listReads + refreshes);
        processEventsFor(100ms);
        QCOMPARE(f.listRequests(), listReads + refreshes);
        QCOMPARE(f.count(), std::optional<int>(countAfter));
        // The period goes on.
        f.clock.advance(60s);
        QTRY_COMPARE(f.countRequests(), countReads + 2);
    }

    // Marking read rebuilds the count: the rebuild's read (4 after 3) refreshes nothing, and the
    // new period starts from the rebuild.
    void countReadByARebuildCausesNoRefresh()
    {
        Fixture f(30, 3);
        f.loadedList();
        auto subscription = f.app.container->listen(unreadCountControllerProvider, [](auto, auto) {});
        QTRY_COMPARE(f.count(), std::optional<int>(3));
        f.clock.advance(30s);
        f.module().append(f.app.student().id, NotificationsModule::notification("n-new-1", false));
        f.module().append(f.app.student().id, NotificationsModule::notification("n-new-2", false));
        await(f.list().markRead("n-1"));
        QTRY_COMPARE(f.count(), std::optional<int>(4));
        const int listReads = f.listRequests();
        const int countReads = f.countRequests();
        f.clock.advance(30s); // the old period would have ended here
        processEventsFor(100ms);
        QCOMPARE(f.countRequests(), countReads);
        f.clock.advance(30s);
        QTRY_COMPARE(f.countRequests(), countReads + 1);
        processEventsFor(100ms);
        QCOMPARE(f.listRequests(), listReads);
    }

    void sessionResetEndsThePoll()
    {
        Fixture f(30, 3);
        f.app.container->read(unreadCountControllerProvider);
        QTRY_COMPARE(f.count(), std::optional<int>(3));
        f.app.container->invalidate(unreadCountControllerProvider);
        const int countReads = f.countRequests();
        f.clock.advance(120s);
        processEventsFor(100ms);
        QCOMPARE(f.countRequests(), countReads);
    }
};

QTEST_GUILESS_MAIN(NotificationControllersTest)
#include "tst_notification_controllers.moc"
