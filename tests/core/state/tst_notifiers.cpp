// Notifier<S>: state, setState, notifierOf, fresh instances on invalidation and overrides.

#include "core/state/providers.h"
#include "state_test_support.h"

#include <QTest>

#include <set>

using namespace vardek;
using namespace vardek::state;
using vardek::test::turnEventLoop;

namespace {

// Checks how a notifier object lives beside the state it holds. Each test makes its own Container,
// gets the notifier through notifierOf, changes the state through it, and compares what listeners
// heard with what the container reads back. CartNotifier enters its id in a shared set when
// constructed and removes it when destroyed, so a test can see when an invalidated instance is
// really deleted. That happens only once the event loop turns, so a test copies the id first and
// looks it up afterwards.
std::set<int> liveNotifiers;
// Not reset between tests, so an id is not reused and a lookup in liveNotifiers cannot mistake a
// later notifier for an earlier one.
int nextNotifierId = 0;

class CartNotifier : public Notifier<int> {
public:
    CartNotifier() : id_(nextNotifierId++) { liveNotifiers.insert(id_); }
    ~CartNotifier() override { liveNotifiers.erase(id_); }

    int build() override { return 0; }
    void add(int count) { setState(state() + count); }
    // Empties the cart by starting over, then still looks at itself.
    int resetAndReportId()
    {
        // The object has to outlive this call, because the next line still reads a member.
        // Deletion is left to the event loop; deleting at once would make that read touch freed
        // memory.
        ref().invalidateSelf();
        return id_;
    }
    int id() const { return id_; }

private:
    int id_;
};
inline const NotifierProvider<CartNotifier> cartProvider;

// A state without operator==: every setState notifies.
struct Position {
    int x = 0;
};
class PositionNotifier : public Notifier<Position> {
public:
    Position build() override { return {}; }
};
inline const NotifierProvider<PositionNotifier> positionProvider;

inline const StateProvider<QString> languageProvider{[](Ref &) { return QStringLiteral("en"); }};
int greeterBuilds = 0;
class GreeterNotifier : public Notifier<QString> {
public:
    QString build() override
    {
        ++greeterBuilds;
        // watch, not read, ties the notifier to the language: a new language runs build() again
        // and its result becomes the state.
        return ref().watch(languageProvider) == QStringLiteral("fr") ? QStringLiteral("bonjour")
                                                                     : QStringLiteral("hello");
    }
};
inline const NotifierProvider<GreeterNotifier> greeterProvider;

// Replaces only the starting state. add() is inherited, so adding 1 gives 99 + 1 = 100.
class FakeCartNotifier : public CartNotifier {
public:
    int build() override { return 99; }
};

} // namespace

class NotifiersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { greeterBuilds = 0; }

    void setStateNotifiesListeners()
    {
        Container c;
        QStringList heard;
        auto sub = c.listen(cartProvider, [&](const int *p, const int &n) { heard << vardek::test::change(p, n); });
        auto &cart = notifierOf(c, cartProvider);
        // Until an invalidation, asking again gives the same object, so the reference may be kept
        // across the writes below.
        QCOMPARE(&notifierOf(c, cartProvider), &cart);
        cart.add(2);
        cart.add(3);
        QCOMPARE(heard, (QStringList{QStringLiteral("0->2"), QStringLiteral("2->5")}));
        QCOMPARE(c.read(cartProvider), 5);
        QCOMPARE(cart.state(), 5);
    }

    void equalStatesNotifyOnlyWhenComparable_data()
    {
        QTest::addColumn<bool>("comparable");
        QTest::addColumn<int>("calls");
        // Both rows write a state equal to the built one. The int is compared and dropped, giving
        // 0 calls; Position cannot be compared, so the write counts as a change.
        QTest::newRow("state with ==") << true << 0;
        QTest::newRow("state without ==") << false << 1;
    }
    void equalStatesNotifyOnlyWhenComparable()
    {
        QFETCH(bool, comparable);
        QFETCH(int, calls);
        Container c;
        int heard = 0;
        if (comparable) {
            // The subscription ends with this branch, so the write has to happen inside it to be
            // heard.
            auto sub = c.listen(cartProvider, [&](const int *, const int &) { ++heard; });
            notifierOf(c, cartProvider).setState(0);
        } else {
            auto sub = c.listen(positionProvider, [&](const Position *, const Position &) { ++heard; });
            notifierOf(c, positionProvider).setState(Position{0});
        }
        QCOMPARE(heard, calls);
    }

    void invalidateGivesAFreshNotifier()
    {
        Container c;
        auto sub = c.listen(cartProvider, [](const int *, const int &) {});
        auto &old = notifierOf(c, cartProvider);
        old.add(4);
        // Copied now because old dangles after the event loop turns, and the last check still
        // needs the id.
        const int oldId = old.id();

        c.invalidate(cartProvider);
        auto &fresh = notifierOf(c, cartProvider);
        QVERIFY(fresh.id() != oldId);
        QCOMPARE(c.read(cartProvider), 0);

        // The old one is unmounted: its writes are ignored and it no longer reads the state.
        QVERIFY(!old.mounted());
        old.setState(50);
        QCOMPARE(c.read(cartProvider), 0);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, old.state());

        // It is deleted from the event loop, not at once.
        QVERIFY(liveNotifiers.count(oldId));
        turnEventLoop();
        QVERIFY(!liveNotifiers.count(oldId));
    }

    void aMethodMayInvalidateItsOwnProvider()
    {
        Container c;
        auto sub = c.listen(cartProvider, [](const int *, const int &) {});
        auto &cart = notifierOf(c, cartProvider);
        cart.add(1);
        const int id = cart.id();
        QCOMPARE(cart.resetAndReportId(), id);
        // The count of 1 went with the old instance; the fresh build starts from 0.
        QCOMPARE(c.read(cartProvider), 0);
        turnEventLoop();
        QVERIFY(!liveNotifiers.count(id));
    }

    void aWatchedDependencyRebuildsTheNotifier()
    {
        Container c;
        QStringList heard;
        auto sub = c.listen(greeterProvider, [&](const QString *, const QString &next) { heard << next; });
        setState(c, languageProvider, QStringLiteral("fr"));
        QCOMPARE(heard, QStringList{QStringLiteral("bonjour")});
        // One build for listen and one for the change to French. The first greeting is not in
        // heard, since listen reports only changes unless told otherwise.
        QCOMPARE(greeterBuilds, 2);
    }

    void overrideWithAFakeNotifier()
    {
        Container c;
        // Set before the first read, so no real CartNotifier is built in this container. The
        // override is a factory that hands over ownership of what it makes.
        c.overrideWith(cartProvider, [] { return std::make_unique<FakeCartNotifier>(); });
        QCOMPARE(c.read(cartProvider), 99);
        notifierOf(c, cartProvider).add(1);
        QCOMPARE(c.read(cartProvider), 100);
    }
};

QTEST_GUILESS_MAIN(NotifiersTest)
#include "tst_notifiers.moc"
