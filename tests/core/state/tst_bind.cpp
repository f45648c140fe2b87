// Binding a QObject (a screen) to a provider for the object's lifetime.

#include "core/state/bind.h"
#include "state_test_support.h"

#include <QTest>

#include <memory>

using namespace vardek;
using namespace vardek::state;
using vardek::test::turnEventLoop;

namespace {

// Checks that bind() and listenWhileAlive() tie a provider subscription to a QObject's life. The
// tests count or collect callback calls, change the provider, destroy the object or the container,
// and check that nothing more arrives. Badge watches unread, so binding to badge alone keeps both
// elements in use. This counter goes up when unread is disposed and is reset before each run.
int disposals = 0;
inline const StateProvider<int> unreadProvider{[](Ref &ref) {
                                                   ref.onDispose([] { ++disposals; });
                                                   return 3;
                                               },
                                               ProviderOptions{.autoDispose = true}};
inline const Provider<QString> badgeProvider{[](Ref &ref) { return QString::number(ref.watch(unreadProvider)); },
                                            ProviderOptions{.autoDispose = true}};

} // namespace

class BindTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { disposals = 0; }

    void deliversTheCurrentValueThenEachChange()
    {
        Container c;
        QObject screen;
        QList<int> shown;
        bind(&screen, c, unreadProvider, [&](const int &value) { shown << value; });
        QCOMPARE(shown, QList<int>{3});
        setState(c, unreadProvider, 4);
        // Setting an equal value is not a change, so the second 4 is not delivered: 3 comes on
        // binding, then 4 and 0.
        setState(c, unreadProvider, 4);
        setState(c, unreadProvider, 0);
        QCOMPARE(shown, (QList<int>{3, 4, 0}));
    }

    void endsWithTheObjectAndReleasesTheProvider()
    {
        Container c;
        auto screen = std::make_unique<QObject>();
        int calls = 0;
        bind(screen.get(), c, unreadProvider, [&](const int &) { ++calls; });
        bind(screen.get(), c, badgeProvider, [&](const QString &) { ++calls; });
        QCOMPARE(calls, 2);
        QCOMPARE(screen->findChildren<SubscriptionHolder *>().size(), 1);

        // Destroying the object also deletes its one SubscriptionHolder child, which both bindings
        // share. The callbacks end here, so calls remains at 2, while the elements are released by
        // the event loop turn below.
        screen.reset();
        setState(c, unreadProvider, 9);
        QCOMPARE(calls, 2);
        turnEventLoop();
        QVERIFY(!c.exists(badgeProvider));
        QVERIFY(!c.exists(unreadProvider));
        QCOMPARE(disposals, 1);
    }

    void endsWhenTheObjectIsDeletedLater()
    {
        Container c;
        auto *screen = new QObject;
        int calls = 0;
        bind(screen, c, unreadProvider, [&](const int &) { ++calls; });
        screen->deleteLater();
        // Runs the pending deletion directly, without entering an event loop. The single call
        // counted is the delivery made on binding.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setState(c, unreadProvider, 9);
        QCOMPARE(calls, 1);
    }

    void listenWhileAliveGivesPreviousAndNext_data()
    {
        QTest::addColumn<bool>("fireImmediately");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("changes only") << false << QStringList{QStringLiteral("3->5")};
        QTest::newRow("fire immediately") << true << QStringList{QStringLiteral("none->3"), QStringLiteral("3->5")};
    }
    void listenWhileAliveGivesPreviousAndNext()
    {
        QFETCH(bool, fireImmediately);
        QFETCH(QStringList, expected);
        Container c;
        QStringList heard;
        {
            QObject screen;
            listenWhileAlive(
                &screen, c, unreadProvider, [&](const int *p, const int &n) { heard << vardek::test::change(p, n); },
                fireImmediately);
            setState(c, unreadProvider, 5);
        }
        // The inner scope has destroyed the screen, so 6 is missing from both expected lists.
        setState(c, unreadProvider, 6);
        QCOMPARE(heard, expected);
    }

    void anObjectOutlivingTheContainerIsHarmless()
    {
        // Declared outside the inner scope so that the container is destroyed first. That disposes
        // unread once, and the screen then outlives the container its subscription came from.
        QObject screen;
        int calls = 0;
        {
            Container c;
            bind(&screen, c, badgeProvider, [&](const QString &) { ++calls; });
        }
        QCOMPARE(disposals, 1);
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(BindTest)
#include "tst_bind.moc"
