// Creation on first read, read / watch / listen, invalidation, overrides and the container's end.

#include "core/state/providers.h"
#include "state_test_support.h"

#include <QMap>
#include <QTest>

#include <memory>
#include <optional>

using namespace vardek;
using namespace vardek::state;
using vardek::test::change;

namespace {

// Builds and disposals per provider name, reset before each test.
QMap<QString, int> builds;
// A name that was never disposed has no entry; value() then gives 0 without adding one.
QMap<QString, int> disposals;

// Called at the start of a build. It counts the build and registers a callback that counts its
// end, so a provider built twice and still alive shows 2 builds and 1 disposal. The name is
// captured by value because the callback runs long after this function has returned.
void track(Ref &ref, const QString &name)
{
    ++builds[name];
    ref.onDispose([name] { ++disposals[name]; });
}

inline const StateProvider<int> counterProvider{[](Ref &ref) {
    track(ref, QStringLiteral("counter"));
    return 0;
}};
inline const Provider<int> doubledProvider{[](Ref &ref) {
    track(ref, QStringLiteral("doubled"));
    return ref.watch(counterProvider) * 2;
}};
inline const Provider<int> quadrupledProvider{[](Ref &ref) {
    track(ref, QStringLiteral("quadrupled"));
    return ref.watch(doubledProvider) * 2;
}};
// Uses read, so counter is not a dependency: the value stays 100 when counter becomes 5, and 105
// would appear only after a rebuild.
inline const Provider<int> readOnceProvider{[](Ref &ref) {
    track(ref, QStringLiteral("readOnce"));
    return ref.read(counterProvider) + 100;
}};

// A diamond: counter -> left, right -> sum.
inline const Provider<int> leftProvider{[](Ref &ref) { return ref.watch(counterProvider) + 1; }};
inline const Provider<int> rightProvider{[](Ref &ref) { return ref.watch(counterProvider) * 10; }};
// Shows both inputs in one text, so a build from mismatched ones would be visible. Counter 2 gives
// left 3 and right 20, hence "3+20".
inline const Provider<QString> sumProvider{[](Ref &ref) {
    track(ref, QStringLiteral("sum"));
    const int left = ref.watch(leftProvider);
    const int right = ref.watch(rightProvider);
    return QStringLiteral("%1+%2").arg(left).arg(right);
}};

// counter -> parity -> label: a change of counter that keeps the parity stops at parity.
inline const Provider<int> parityProvider{[](Ref &ref) { return ref.watch(counterProvider) % 2; }};
inline const Provider<QString> parityLabelProvider{[](Ref &ref) {
    track(ref, QStringLiteral("label"));
    return ref.watch(parityProvider) == 0 ? QStringLiteral("even") : QStringLiteral("odd");
}};

// A new value on every build.
int stampSequence = 0;
// Since two builds never give equal values within a test, a rebuild cannot be hidden by the rule
// that equal values do not notify. The first build gives 1.
inline const Provider<int> stampProvider{[](Ref &ref) {
    track(ref, QStringLiteral("stamp"));
    return ++stampSequence;
}};
// The factor tells the two providers apart in the expectations: stamp 1 shows here as 100, stamp 2
// as 200.
inline const Provider<int> stampViewProvider{[](Ref &ref) { return ref.watch(stampProvider) * 100; }};

inline const Provider<QString> baseUrlProvider{[](Ref &) { return QStringLiteral("https://service.example"); }};
inline const Provider<QString> loginUrlProvider{
    [](Ref &ref) { return ref.watch(baseUrlProvider) + QStringLiteral("/login"); }};

// A service behind an interface, swapped for a fake in tests.
class Speaker {
public:
    virtual ~Speaker() = default;
    virtual QString say() const = 0;
};
class LoudSpeaker final : public Speaker {
public:
    QString say() const override { return QStringLiteral("HELLO"); }
};
class FakeSpeaker final : public Speaker {
public:
    QString say() const override { return QStringLiteral("fake"); }
};
// The declared return type turns the pointer to LoudSpeaker into one to the interface, which lets
// an override supply another Speaker.
inline const Provider<std::shared_ptr<Speaker>> speakerProvider{
    [](Ref &) -> std::shared_ptr<Speaker> { return std::make_shared<LoudSpeaker>(); }};
inline const Provider<QString> announcementProvider{[](Ref &ref) { return ref.watch(speakerProvider)->say(); }};

// Each name is a provider of its own with its own counter key, such as "greeting:ana", so members
// can be counted separately.
inline const ProviderFamily<QString, QString> greetingProvider{[](Ref &ref, const QString &name) {
    track(ref, QStringLiteral("greeting:") + name);
    return QStringLiteral("hello ") + name;
}};

class CounterNotifier : public Notifier<int> {
public:
    int build() override
    {
        track(ref(), QStringLiteral("notifier"));
        return 5;
    }
    void increment() { setState(state() + 1); }
};
inline const NotifierProvider<CounterNotifier> counterNotifierProvider;

// Its disposal reads a provider that nobody created before.
inline const Provider<int> lateProvider{[](Ref &ref) {
    track(ref, QStringLiteral("late"));
    return 7;
}};
int lateValueSeenOnDispose = 0;
inline const Provider<int> readsOnDisposeProvider{[](Ref &ref) {
    // Fetched while the build runs, because container() throws on a Ref that is no longer mounted.
    // The callback keeps the pointer instead of the Ref.
    Container *container = &ref.container();
    ref.onDispose([container] { lateValueSeenOnDispose = container->read(lateProvider); });
    return 1;
}};

// Only state providers can be set from outside.
template <typename P>
concept Settable = requires(Container &c, const P &p) { setState(c, p, typename P::Value{}); };
static_assert(Settable<StateProvider<int>>);
static_assert(Settable<FamilyMember<StateProviderFamily<QString, int>>>);
static_assert(!Settable<Provider<int>>);
static_assert(!Settable<FamilyMember<ProviderFamily<QString, int>>>);

} // namespace

class ProvidersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before every test function and every data row. Containers from the
    // previous test add disposals as they go out of scope, so the counts have to be cleared here;
    // resetting stampSequence makes the first stamp 1 again.
    void init()
    {
        builds.clear();
        disposals.clear();
        stampSequence = 0;
        lateValueSeenOnDispose = 0;
    }

    void createdOnFirstReadAndOnlyOnce()
    {
        Container c;
        QVERIFY(!c.exists(doubledProvider));
        // Asked twice on purpose: the second answer shows that the first question did not create
        // the provider.
        QVERIFY(!c.exists(doubledProvider));
        QCOMPARE(builds.value(QStringLiteral("doubled")), 0);

        QCOMPARE(c.read(doubledProvider), 0);
        QVERIFY(c.exists(doubledProvider));
        // Watching creates the dependency too.
        QVERIFY(c.exists(counterProvider));
        QCOMPARE(c.read(doubledProvider), 0);
        QCOMPARE(builds.value(QStringLiteral("doubled")), 1);
        QCOMPARE(builds.value(QStringLiteral("counter")), 1);
    }

    void containersAreIndependent()
    {
        Container a;
        Container b;
        // Written before anything in this container has read counter, so setting a state does not
        // need an earlier read.
        setState(a, counterProvider, 4);
        QCOMPARE(a.read(doubledProvider), 8);
        QCOMPARE(b.read(doubledProvider), 0);
    }

    void readDoesNotSubscribe()
    {
        Container c;
        QCOMPARE(c.read(readOnceProvider), 100);
        setState(c, counterProvider, 5);
        QCOMPARE(c.read(readOnceProvider), 100);
        QCOMPARE(builds.value(QStringLiteral("readOnce")), 1);
    }

    void watchPropagatesThroughAChain()
    {
        Container c;
        QStringList heard;
        auto sub = c.listen(quadrupledProvider, [&](const int *p, const int &n) { heard << change(p, n); });
        // The change passes through both steps before setState returns: counter 1, doubled 2,
        // quadrupled 4.
        setState(c, counterProvider, 1);
        QCOMPARE(heard, QStringList{QStringLiteral("0->4")});
        setState(c, counterProvider, 3);
        QCOMPARE(heard, (QStringList{QStringLiteral("0->4"), QStringLiteral("4->12")}));
        QCOMPARE(c.read(doubledProvider), 6);
        // One build for listen and one for each of the two changes.
        QCOMPARE(builds.value(QStringLiteral("quadrupled")), 3);
    }

    void diamondRebuildsOnceWithConsistentInputs()
    {
        Container c;
        QStringList heard;
        auto sub = c.listen(sumProvider, [&](const QString *, const QString &next) { heard << next; });
        setState(c, counterProvider, 1);
        setState(c, counterProvider, 2);
        // Never a mix of an old left and a new right.
        QCOMPARE(heard, (QStringList{QStringLiteral("2+10"), QStringLiteral("3+20")}));
        // One build for listen and one per change. Rebuilding separately for left and for right
        // would give 1 + 2 * 2 = 5.
        QCOMPARE(builds.value(QStringLiteral("sum")), 3);
    }

    void anUnchangedValueStopsTheChange()
    {
        Container c;
        QStringList heard;
        auto sub = c.listen(parityLabelProvider, [&](const QString *, const QString &next) { heard << next; });
        // 0 and 2 are both even, so parity is recomputed to the same 0 and the label is neither
        // rebuilt nor announced.
        setState(c, counterProvider, 2);
        QCOMPARE(builds.value(QStringLiteral("label")), 1);
        QVERIFY(heard.isEmpty());
        setState(c, counterProvider, 3);
        QCOMPARE(builds.value(QStringLiteral("label")), 2);
        QCOMPARE(heard, QStringList{QStringLiteral("odd")});
    }

    void unobservedDependentsBuildOnTheirNextRead()
    {
        Container c;
        QCOMPARE(c.read(quadrupledProvider), 0);
        // Nothing listens here, so two changes in a row only leave the chain out of date. The next
        // read builds each provider once, from the latest counter: 3 * 2 * 2 = 12, with 2 builds
        // in total instead of 3.
        setState(c, counterProvider, 2);
        setState(c, counterProvider, 3);
        QCOMPARE(builds.value(QStringLiteral("doubled")), 1);
        QCOMPARE(builds.value(QStringLiteral("quadrupled")), 1);
        QCOMPARE(c.read(quadrupledProvider), 12);
        QCOMPARE(builds.value(QStringLiteral("doubled")), 2);
        QCOMPARE(builds.value(QStringLiteral("quadrupled")), 2);
    }

    void listenDeliversPreviousAndNext_data()
    {
        QTest::addColumn<bool>("fireImmediately");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("changes only") << false << QStringList{QStringLiteral("0->1"), QStringLiteral("1->2")};
        // The immediate call has no previous value: the listener gets a null pointer, which
        // change() writes as "none".
        QTest::newRow("fire immediately")
            << true << QStringList{QStringLiteral("none->0"), QStringLiteral("0->1"), QStringLiteral("1->2")};
    }
    void listenDeliversPreviousAndNext()
    {
        QFETCH(bool, fireImmediately);
        QFETCH(QStringList, expected);
        Container c;
        QStringList heard;
        auto sub = c.listen(
            counterProvider, [&](const int *p, const int &n) { heard << change(p, n); }, fireImmediately);
        setState(c, counterProvider, 1);
        setState(c, counterProvider, 2);
        QCOMPARE(heard, expected);
    }

    void equalValuesDoNotNotify()
    {
        Container c;
        int calls = 0;
        auto sub = c.listen(counterProvider, [&](const int *, const int &) { ++calls; });
        // 0 is already the built value, so this write is not a change; nor is the second write of
        // 1 below.
        setState(c, counterProvider, 0);
        QCOMPARE(calls, 0);
        setState(c, counterProvider, 1);
        setState(c, counterProvider, 1);
        QCOMPARE(calls, 1);
    }

    void subscriptionEnds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close") << QStringLiteral("close");
        QTest::newRow("destroyed") << QStringLiteral("destroy");
        QTest::newRow("assigned over") << QStringLiteral("assign");
        QTest::newRow("moved away and destroyed") << QStringLiteral("move");
    }
    void subscriptionEnds()
    {
        QFETCH(QString, how);
        Container c;
        int calls = 0;
        // Held in an optional so that one row can destroy the subscription in the middle of the
        // test.
        auto sub = std::make_optional(c.listen(counterProvider, [&](const int *, const int &) { ++calls; }));
        setState(c, counterProvider, 1);
        QCOMPARE(calls, 1);
        QVERIFY(sub->isActive());

        if (how == QStringLiteral("close")) {
            sub->close();
            QVERIFY(!sub->isActive());
            // Closing a second time must do no harm.
            sub->close();
        } else if (how == QStringLiteral("destroy")) {
            sub.reset();
        } else if (how == QStringLiteral("assign")) {
            *sub = Subscription();
            QVERIFY(!sub->isActive());
        } else {
            // Moving hands the registration over: the source turns inactive at once, and the
            // listener is removed when the new holder is destroyed.
            std::optional<Subscription> other(std::move(*sub));
            QVERIFY(!sub->isActive());
            QVERIFY(other->isActive());
            other.reset();
        }
        // Whichever way the subscription ended, this change must not reach the listener, so calls
        // stays at 1.
        setState(c, counterProvider, 2);
        QCOMPARE(calls, 1);
    }

    // A rebuild follows at once only if a listener is reached, directly or through a dependent. A
    // dependent nobody listens to does not count, so that row stays at 1 build until the next
    // read.
    void invalidate_data()
    {
        QTest::addColumn<QString>("observer");
        QTest::addColumn<int>("buildsRightAfter");
        QTest::newRow("listened") << QStringLiteral("listener") << 2;
        QTest::newRow("watched by a listened dependent") << QStringLiteral("dependent") << 2;
        QTest::newRow("watched by an unobserved dependent") << QStringLiteral("unobserved dependent") << 1;
        QTest::newRow("nothing") << QString() << 1;
    }
    void invalidate()
    {
        QFETCH(QString, observer);
        QFETCH(int, buildsRightAfter);
        Container c;
        QStringList heard;
        // Declared outside the branches so that the subscription is still active when the provider
        // is invalidated.
        std::optional<Subscription> sub;
        if (observer == QStringLiteral("listener")) {
            sub = c.listen(stampProvider, [&](const int *p, const int &n) { heard << change(p, n); });
        } else if (observer == QStringLiteral("dependent")) {
            sub = c.listen(stampViewProvider, [&](const int *p, const int &n) { heard << change(p, n); });
        } else if (observer == QStringLiteral("unobserved dependent")) {
            QCOMPARE(c.read(stampViewProvider), 100);
        } else {
            QCOMPARE(c.read(stampProvider), 1);
        }

        c.invalidate(stampProvider);
        // The old value is disposed right away in all four rows, even where the rebuild waits for
        // a read.
        QCOMPARE(disposals.value(QStringLiteral("stamp")), 1);
        QCOMPARE(builds.value(QStringLiteral("stamp")), buildsRightAfter);
        if (observer == QStringLiteral("listener")) {
            QCOMPARE(heard, QStringList{QStringLiteral("1->2")});
        } else if (observer == QStringLiteral("dependent")) {
            QCOMPARE(heard, QStringList{QStringLiteral("100->200")});
        }

        // From here the rows agree. Where a listener was reached this read returns the value
        // already built; otherwise it builds stamp 2 now. The later counts show that neither read
        // causes a further build or disposal.
        QCOMPARE(c.read(stampProvider), 2);
        QCOMPARE(c.read(stampViewProvider), 200);
        QCOMPARE(builds.value(QStringLiteral("stamp")), 2);
        QCOMPARE(disposals.value(QStringLiteral("stamp")), 1);
    }

    void invalidateReturnsAStateProviderToItsInitialValue()
    {
        Container c;
        QStringList heard;
        auto sub = c.listen(counterProvider, [&](const int *p, const int &n) { heard << change(p, n); });
        setState(c, counterProvider, 7);
        c.invalidate(counterProvider);
        QCOMPARE(c.read(counterProvider), 0);
        QCOMPARE(c.read(doubledProvider), 0);
        QCOMPARE(heard, (QStringList{QStringLiteral("0->7"), QStringLiteral("7->0")}));
        // Only the invalidation disposes. Setting the state to 7 replaced the value without ending
        // the build that registered the callback.
        QCOMPARE(disposals.value(QStringLiteral("counter")), 1);
    }

    void invalidatingWhatWasNeverCreatedDoesNothing()
    {
        Container c;
        c.invalidate(stampProvider);
        // Given the family itself, invalidate is aimed at its members, of which there are none
        // yet. Naming one member on the next line does not create it either.
        c.invalidate(greetingProvider);
        c.invalidate(greetingProvider(QStringLiteral("ana")));
        QVERIFY(!c.exists(stampProvider));
        QVERIFY(!c.exists(greetingProvider));
        QCOMPARE(builds.value(QStringLiteral("stamp")), 0);
    }

    void overrideWithReplacesTheBuilderInOneContainer()
    {
        Container overridden;
        // Only the base URL is replaced. The login URL keeps its own builder and picks up the new
        // base because it watches it.
        overridden.overrideWith(baseUrlProvider, [](Ref &) { return QStringLiteral("http://127.0.0.1:8080"); });
        QCOMPARE(overridden.read(loginUrlProvider), QStringLiteral("http://127.0.0.1:8080/login"));
        Container plain;
        QCOMPARE(plain.read(loginUrlProvider), QStringLiteral("https://service.example/login"));
    }

    void overrideWithValue()
    {
        Container c;
        c.overrideWithValue(baseUrlProvider, QStringLiteral("http://localhost"));
        // One value for the whole family: every name gets "hi", and the zero count below shows
        // that the family's own builder did not run.
        c.overrideWithValue(greetingProvider, QStringLiteral("hi"));
        QCOMPARE(c.read(loginUrlProvider), QStringLiteral("http://localhost/login"));
        QCOMPARE(c.read(greetingProvider(QStringLiteral("ana"))), QStringLiteral("hi"));
        QCOMPARE(c.read(greetingProvider(QStringLiteral("bo"))), QStringLiteral("hi"));
        QCOMPARE(builds.value(QStringLiteral("greeting:ana")), 0);
    }

    void overrideAServiceWithAFake()
    {
        Container real;
        QCOMPARE(real.read(announcementProvider), QStringLiteral("HELLO"));
        Container faked;
        faked.overrideWithValue(speakerProvider, std::make_shared<FakeSpeaker>());
        QCOMPARE(faked.read(announcementProvider), QStringLiteral("fake"));
    }

    void containerDestructionDisposesEverythingOnce()
    {
        // On the heap so that the container can end in the middle of the test while the
        // subscriptions live on.
        auto c = std::make_unique<Container>();
        QCOMPARE(c->read(quadrupledProvider), 0);
        c->read(greetingProvider(QStringLiteral("ana")));
        c->read(greetingProvider(QStringLiteral("bo")));
        // The notifier's state goes from 5 to 6 without a rebuild, so a single disposal is still
        // expected for it.
        notifierOf(*c, counterNotifierProvider).increment();
        int calls = 0;
        auto outliving = c->listen(stampProvider, [&](const int *, const int &) { ++calls; });
        auto alsoOutliving = c->listen(counterProvider, [&](const int *, const int &) { ++calls; });

        c.reset();
        // Each is disposed exactly once, including counter and doubled, which others depend on.
        for (const auto *name : {"counter", "doubled", "quadrupled", "greeting:ana", "greeting:bo", "notifier", "stamp"}) {
            QCOMPARE(disposals.value(QString::fromLatin1(name)), 1);
        }
        QVERIFY(!outliving.isActive());
        // A subscription may outlive its container: it is inactive by then, and closing it must
        // not reach into the destroyed container.
        outliving.close();
        QCOMPARE(calls, 0);
    }

    void disposalMayReadAProviderCreatedDuringTheContainersEnd()
    {
        auto c = std::make_unique<Container>();
        c->read(readsOnDisposeProvider);
        c.reset();
        // Providers must still be buildable while the container is ending. The one created that
        // late is part of the cleanup too, so it also shows one build and one disposal.
        QCOMPARE(lateValueSeenOnDispose, 7);
        QCOMPARE(builds.value(QStringLiteral("late")), 1);
        QCOMPARE(disposals.value(QStringLiteral("late")), 1);
    }

    void aFailingDisposalCallbackDoesNotStopTheOthers()
    {
        auto c = std::make_unique<Container>();
        // The throwing callback is registered between two counting ones. Whichever end the
        // container starts from, one counter comes after the throw, so the two together show that
        // the rest still run.
        c->overrideWith(stampProvider, [](Ref &ref) {
            track(ref, QStringLiteral("before"));
            ref.onDispose([] { throw std::runtime_error("socket already closed"); });
            track(ref, QStringLiteral("after"));
            return 1;
        });
        c->read(stampProvider);
        // Has to be announced before the call that logs it. It also serves as a check, since Qt
        // Test reports a failure when an announced message does not come. It covers one message,
        // hence the second announcement further down.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("socket already closed")));
        c->invalidate(stampProvider);
        QCOMPARE(disposals.value(QStringLiteral("after")), 1);

        // Builds again and so registers a new set of callbacks, this time run by the container's
        // destruction. Each counter then reaches 2, one for each way of ending.
        c->read(stampProvider);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("socket already closed")));
        c.reset();
        QCOMPARE(disposals.value(QStringLiteral("before")), 2);
        QCOMPARE(disposals.value(QStringLiteral("after")), 2);
    }

    void refRefusesUseAfterItsBuild()
    {
        Container c;
        std::optional<Ref> kept;
        c.overrideWith(stampProvider, [&kept](Ref &ref) {
            // Copies the Ref out so that it can be tried after the build has returned.
            kept = ref;
            return 1;
        });
        c.read(stampProvider);
        // Returning from the build does not unmount the Ref; it stays usable until the value is
        // invalidated.
        QVERIFY(kept->mounted());
        c.invalidate(stampProvider);
        QVERIFY(!kept->mounted());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, kept->read(counterProvider));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, kept->watch(counterProvider));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, kept->container());
        // Harmless once unmounted: a late disposal callback runs at once.
        bool ran = false;
        kept->onDispose([&ran] { ran = true; });
        QVERIFY(ran);
        // Does nothing on an unmounted Ref. Throwing here, as the calls above do, would fail the
        // test.
        kept->invalidateSelf();
    }

    void aBuildThatThrowsIsRetriedOnTheNextRead()
    {
        Container c;
        bool fail = true;
        // Captured by reference, so clearing the flag later changes what the same builder does on
        // its next run.
        c.overrideWith(stampProvider, [&fail](Ref &) {
            if (fail) {
                throw std::runtime_error("no value today");
            }
            return 3;
        });
        // The exception passes from stamp through the watching provider to the reader with its
        // type intact.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, c.read(stampViewProvider));
        fail = false;
        // No invalidate is needed in between: the failure is not kept as a result in either
        // provider, so both build now and give 3 * 100 = 300.
        QCOMPARE(c.read(stampViewProvider), 300);
    }
};

QTEST_GUILESS_MAIN(ProvidersTest)
#include "tst_providers.moc"
