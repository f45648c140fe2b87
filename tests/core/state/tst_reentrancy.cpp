// Re-entrant use from listeners and builds: no crash, no endless loop, consistent values.

#include "core/state/providers.h"
#include "state_test_support.h"

#include <QTest>

#include <optional>

using namespace vardek;
using namespace vardek::state;
using vardek::test::change;

namespace {

inline const StateProvider<int> counterProvider{[](Ref &) { return 0; }};
inline const Provider<int> doubledProvider{[](Ref &ref) { return ref.watch(counterProvider) * 2; }};
// Doubles as the provider's value, so each rebuild gives a different number and its listeners have
// a change to hear.
int otherBuilds = 0;
inline const Provider<int> otherProvider{[](Ref &) { return ++otherBuilds; }};

// Self-invalidations still to come. A test sets it before the first read, because that read runs
// the builds.
int selfInvalidations = 0;
int selfInvalidatingBuilds = 0;
// Asks for a rebuild during its build a given number of times.
inline const Provider<int> restlessProvider{[](Ref &ref) {
    ++selfInvalidatingBuilds;
    if (selfInvalidations > 0) {
        --selfInvalidations;
        ref.invalidateSelf();
    }
    // The value names the build that was kept: with 3 invalidations, builds 1 to 3 each ask again
    // and build 4 settles, giving 4.
    return selfInvalidatingBuilds;
}};
inline const Provider<int> neverSettlesProvider{[](Ref &ref) {
    ref.invalidateSelf();
    return ++selfInvalidatingBuilds;
}};

// Its disposal callback invalidates the provider itself.
int selfResettingBuilds = 0;
// The callback runs after the build has returned, so it holds the container's address and not the
// build's `ref` parameter. The container must still exist when the callback runs.
inline const Provider<int> selfResettingProvider{[](Ref &ref) {
    ++selfResettingBuilds;
    Container *container = &ref.container();
    ref.onDispose([container] { container->invalidate(selfResettingProvider); });
    return ref.watch(counterProvider) + 1;
}};

// Each attempt waits at its own gate, settled by index: attempt 1 at gate 0, attempt 2 at gate 1.
vardek::test::Gates<int> gates;
int attempts = 0;
// Retries itself once after a failed wait.
inline const FutureProvider<int> retryingProvider{[](Ref ref) -> QCoro::Task<int> {
    // Kept in a local because `attempts` moves on when the retry starts, while this coroutine
    // still needs its own number.
    const int attempt = ++attempts;
    try {
        co_return co_await gates.next();
    } catch (const std::exception &) {
        // The state may have gone away during the wait, so `mounted()` is asked before `ref` is
        // used. The attempt check limits the retries to one; a second failure stays an error.
        if (attempt == 1 && ref.mounted()) {
            ref.invalidateSelf();
        }
        throw;
    }
}};

} // namespace

class ReentrancyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each data row. The counters are globals, and expectations
    // such as "other 1->2" hold only when they start from zero.
    void init()
    {
        otherBuilds = 0;
        selfInvalidations = 0;
        selfInvalidatingBuilds = 0;
        attempts = 0;
        selfResettingBuilds = 0;
        gates = {};
    }

    void aListenerInvalidatesAnotherProvider()
    {
        Container c;
        QStringList heard;
        auto other = c.listen(otherProvider, [&](const int *p, const int &n) { heard << QStringLiteral("other ") + change(p, n); });
        // Listening has already built `otherProvider` as 1, so the two invalidations from here
        // must produce 2 and then 3.
        auto counter = c.listen(counterProvider, [&](const int *, const int &) { c.invalidate(otherProvider); });
        setState(c, counterProvider, 1);
        setState(c, counterProvider, 2);
        QCOMPARE(heard, (QStringList{QStringLiteral("other 1->2"), QStringLiteral("other 2->3")}));
    }

    void aListenerChangesWhatItListensTo()
    {
        Container c;
        QStringList first;
        QStringList second;
        // Caps whatever is set at 10.
        auto capper = c.listen(counterProvider, [&](const int *p, const int &n) {
            first << change(p, n);
            // This check ends the recursion: 50 leads to a nested set of 10, and 10 is not above
            // 10.
            if (n > 10) {
                setState(c, counterProvider, 10);
            }
        });
        // Must be registered after `capper`: the nested set then replaces 50 before this
        // listener's turn comes.
        auto watcher = c.listen(counterProvider, [&](const int *p, const int &n) { second << change(p, n); });
        // Keeps the derived provider listened to, so it takes part in both the outer and the
        // nested change and must end at 10 * 2 = 20.
        auto doubled = c.listen(doubledProvider, [](const int *, const int &) {});
        setState(c, counterProvider, 50);
        QCOMPARE(c.read(counterProvider), 10);
        QCOMPARE(c.read(doubledProvider), 20);
        QCOMPARE(first, (QStringList{QStringLiteral("0->50"), QStringLiteral("50->10")}));
        // The later listener hears the final value only, never a value already replaced.
        QCOMPARE(second, QStringList{QStringLiteral("50->10")});
    }

    void aListenerClosesItsOwnSubscription_data()
    {
        QTest::addColumn<bool>("destroyInsteadOfClose");
        QTest::newRow("close") << false;
        QTest::newRow("destroy") << true;
    }
    void aListenerClosesItsOwnSubscription()
    {
        QFETCH(bool, destroyInsteadOfClose);
        Container c;
        int selfCalls = 0;
        int laterCalls = 0;
        // An optional, so that the callback can destroy its own subscription with `reset()`. It is
        // declared before the listener because the callback refers to it.
        std::optional<Subscription> self;
        self = c.listen(counterProvider, [&, destroyInsteadOfClose](const int *, const int &) {
            destroyInsteadOfClose ? self.reset() : self->close();
            // Counted after the subscription is closed or destroyed. `selfCalls` is reached
            // through the running callback's captures, so the callback object has to stay alive
            // until it returns.
            ++selfCalls;
        });
        auto later = c.listen(counterProvider, [&](const int *, const int &) { ++laterCalls; });
        setState(c, counterProvider, 1);
        setState(c, counterProvider, 2);
        QCOMPARE(selfCalls, 1);
        QCOMPARE(laterCalls, 2);
    }

    void aListenerClosesALaterListener()
    {
        Container c;
        int laterCalls = 0;
        // Declared first because the callback of `first` refers to it, and filled afterwards so
        // that its listener comes second in the order.
        Subscription later;
        auto first = c.listen(counterProvider, [&](const int *, const int &) { later.close(); });
        later = c.listen(counterProvider, [&](const int *, const int &) { ++laterCalls; });
        setState(c, counterProvider, 1);
        // The closing happens within the same notification, before the second listener's turn, so
        // even the change under way must not reach it.
        QCOMPARE(laterCalls, 0);
    }

    void aListenerAddedDuringANotificationHearsOnlyLaterChanges()
    {
        Container c;
        QStringList heard;
        std::optional<Subscription> added;
        auto first = c.listen(counterProvider, [&](const int *, const int &) {
            // Without this guard the second change would subscribe again and replace the listener
            // whose messages are checked.
            if (!added) {
                added = c.listen(counterProvider, [&](const int *p, const int &n) { heard << change(p, n); });
            }
        });
        setState(c, counterProvider, 1);
        setState(c, counterProvider, 2);
        // The listener is added during 0->1 and must not hear that change; its first message is
        // 1->2.
        QCOMPARE(heard, QStringList{QStringLiteral("1->2")});
    }

    void aListenerOfTheSourceReadsAConsistentDependent()
    {
        Container c;
        // No doubled value here is negative, so -1 would show that the listener did not run.
        int seen = -1;
        // Listened to beforehand, so the dependent already holds 0 when the counter changes. The
        // read inside the notification must give 4 * 2 = 8 and not that old 0.
        auto doubled = c.listen(doubledProvider, [](const int *, const int &) {});
        auto counter = c.listen(counterProvider, [&](const int *, const int &) { seen = c.read(doubledProvider); });
        setState(c, counterProvider, 4);
        QCOMPARE(seen, 8);
    }

    void aBuildThatInvalidatesItselfBuildsOnceMore_data()
    {
        QTest::addColumn<int>("invalidations");
        QTest::newRow("once") << 1;
        QTest::newRow("three times") << 3;
    }
    void aBuildThatInvalidatesItselfBuildsOnceMore()
    {
        QFETCH(int, invalidations);
        selfInvalidations = invalidations;
        Container c;
        QCOMPARE(c.read(restlessProvider), invalidations + 1);
        // The value is the build count, so an equal second read proves that reading again started
        // no build.
        QCOMPARE(c.read(restlessProvider), invalidations + 1);
    }

    void aBuildThatAlwaysInvalidatesItselfStops()
    {
        Container c;
        // Has to be set up before the read that causes the warning. Qt Test also fails the
        // function if the expected message does not arrive.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is invalidated again during each of its builds")));
        const int value = c.read(neverSettlesProvider);
        // The exact build limit is left open: the value must show more than one build, and the
        // next read must not add another.
        QVERIFY(value > 1);
        QCOMPARE(c.read(neverSettlesProvider), value);
    }

    void aDisposalCallbackInvalidatesItsOwnProvider()
    {
        Container c;
        QStringList heard;
        auto sub = c.listen(selfResettingProvider, [&](const int *p, const int &n) { heard << change(p, n); });
        setState(c, counterProvider, 1);
        setState(c, counterProvider, 2);
        // The counter is still 2, so this rebuild gives 3 again and the listener hears nothing.
        // That is why three messages go with five builds: the first one, three changes and this
        // invalidation.
        c.invalidate(selfResettingProvider);
        setState(c, counterProvider, 3);
        QCOMPARE(heard, (QStringList{QStringLiteral("1->2"), QStringLiteral("2->3"), QStringLiteral("3->4")}));
        // One build per change and one for the invalidation: the callback's request is the same one.
        QCOMPARE(selfResettingBuilds, 5);
    }

    void anAsyncBuildMayInvalidateItselfAfterItsWait()
    {
        Container c;
        QStringList heard;
        auto sub = c.listen(retryingProvider, [&](const AsyncValue<int> *, const AsyncValue<int> &next) {
            heard << (next.isLoading() ? QStringLiteral("loading") : next.isData() ? QStringLiteral("data") : QStringLiteral("error"));
        });
        // Failing the gate resumes the first attempt at once, and its invalidation starts the
        // second before this call returns, so the count needs no waiting.
        gates.fail(0, "flaky");
        QCOMPARE(attempts, 2);
        gates.succeed(1, 4);
        QCOMPARE(*c.read(retryingProvider).valueOrNull(), 4);
        // The failed first attempt must not show as an error, nor its retry as another loading
        // state.
        QCOMPARE(heard, QStringList{QStringLiteral("data")});
    }
};

QTEST_GUILESS_MAIN(ReentrancyTest)
#include "tst_reentrancy.moc"
