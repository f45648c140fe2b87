// Auto-released providers: released (onDispose run, element removed) once nothing watches or
// listens to them, after the event loop turns or on releaseUnobserved().

#include "core/state/providers.h"
#include "state_test_support.h"

#include <QTest>

#include <functional>
#include <optional>

using namespace vardek;
using namespace vardek::state;
using vardek::test::turnEventLoop;

namespace {

// Checks when a container drops providers marked for automatic release. A test puts such a
// provider into use through its own Container, ends the subscription or makes none, triggers a
// release by turning the event loop or calling releaseUnobserved(), and asks exists() what is
// left. Builders log a name here through onDispose, so a test can compare which elements went and
// in what order. The list is emptied before each run, while the gates and the revision counter
// below carry their state on.
QStringList disposed;

// Called from inside a build. The name is captured by value because the callback runs long after
// the builder's temporary string is gone.
void trackDisposal(Ref &ref, const QString &name)
{
    ref.onDispose([name] { disposed << name; });
}

constexpr ProviderOptions released{.autoDispose = true};

inline const StateProvider<int> chatProvider{[](Ref &ref) {
                                                 trackDisposal(ref, QStringLiteral("chat"));
                                                 return 0;
                                             },
                                             released};
// Reading this creates two elements, since the build also watches chatProvider: with chat at 0 the
// result is 1. While this element exists it counts as an observer of chat.
inline const Provider<int> chatViewProvider{[](Ref &ref) {
                                                trackDisposal(ref, QStringLiteral("chatView"));
                                                return ref.watch(chatProvider) + 1;
                                            },
                                            released};
// Lives for the whole run, and keeps what it watches.
inline const Provider<int> keeperProvider{[](Ref &ref) { return ref.watch(chatProvider); }};

inline const ProviderFamily<QString, QString> roomProvider{[](Ref &ref, const QString &id) {
                                                               trackDisposal(ref, QStringLiteral("room:") + id);
                                                               return id;
                                                           },
                                                           released};

// Each build yields a new number, so rebuilding a member after invalidation changes its value and
// its listener gets called. A constant result would leave the listener silent.
int roomRevision = 0;
inline const ProviderFamily<QString, int> roomRevisionProvider{[](Ref &, const QString &) { return ++roomRevision; },
                                                               released};

// Watches one of two providers, chosen by a mode.
inline const StateProvider<bool> useLeftProvider{[](Ref &) { return true; }};
inline const Provider<int> leftSideProvider{[](Ref &ref) {
                                                trackDisposal(ref, QStringLiteral("left"));
                                                return 1;
                                            },
                                            released};
inline const Provider<int> rightSideProvider{[](Ref &ref) {
                                                 trackDisposal(ref, QStringLiteral("right"));
                                                 return 2;
                                             },
                                             released};
// Only the branch taken is watched, so the dependencies are those of the latest build. Mode true
// gives 1 and holds the left provider; after a switch to false the rebuild gives 2 and lets go of
// the left.
inline const Provider<int> sideProvider{[](Ref &ref) {
    return ref.watch(useLeftProvider) ? ref.watch(leftSideProvider) : ref.watch(rightSideProvider);
}};

class ComposerNotifier : public Notifier<QString> {
public:
    QString build() override
    {
        trackDisposal(ref(), QStringLiteral("composer"));
        return QString();
    }
};
inline const NotifierProvider<ComposerNotifier> composerProvider{released};

vardek::test::Gates<int> gates;
// Ref is taken by value because the coroutine can outlive the call that started it. Disposal is
// tracked before the co_await, as a build released while waiting at its gate would not reach a
// later line.
inline const FutureProvider<int> unreadCountProvider{[](Ref ref) -> QCoro::Task<int> {
                                                         trackDisposal(ref, QStringLiteral("unread"));
                                                         co_return co_await gates.next();
                                                     },
                                                     released};

} // namespace

class AutoDisposeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. Elements still alive at the
    // end of a test log their names when its container is destroyed, so the list can be non-empty
    // by then.
    void init() { disposed.clear(); }

    void releasedOnceNothingListens_data()
    {
        QTest::addColumn<bool>("byEventLoop");
        QTest::newRow("event loop turns") << true;
        QTest::newRow("releaseUnobserved") << false;
    }
    void releasedOnceNothingListens()
    {
        QFETCH(bool, byEventLoop);
        Container c;
        auto sub = c.listen(chatProvider, [](const int *, const int &) {});
        turnEventLoop();
        c.releaseUnobserved();
        QVERIFY(c.exists(chatProvider));

        sub.close();
        // Not at once: a screen that rebinds in the same turn keeps it.
        QVERIFY(c.exists(chatProvider));
        if (byEventLoop) {
            turnEventLoop();
        } else {
            c.releaseUnobserved();
        }
        QVERIFY(!c.exists(chatProvider));
        QCOMPARE(disposed, QStringList{QStringLiteral("chat")});
    }

    void useWithoutSubscribingReleasesToo_data()
    {
        QTest::addColumn<std::function<void(Container &)>>("use");
        QTest::newRow("read") << std::function<void(Container &)>([](Container &c) { c.read(chatViewProvider); });
        QTest::newRow("notifierOf") << std::function<void(Container &)>([](Container &c) {
            notifierOf(c, composerProvider).setState(QStringLiteral("typing"));
        });
        QTest::newRow("setState") << std::function<void(Container &)>([](Container &c) { setState(c, chatProvider, 3); });
        QTest::newRow("family member read")
            << std::function<void(Container &)>([](Container &c) { c.read(roomProvider(QStringLiteral("r1"))); });
    }
    void useWithoutSubscribingReleasesToo()
    {
        QFETCH(std::function<void(Container &)>, use);
        Container c;
        use(c);
        QCOMPARE(disposed.size(), 0);
        turnEventLoop();
        QVERIFY(!c.exists(chatViewProvider));
        QVERIFY(!c.exists(chatProvider));
        QVERIFY(!c.exists(composerProvider));
        QVERIFY(!c.exists(roomProvider));
        // The read row builds chatView and, through its watch, chat, hence 2; the other rows build
        // a single element. QByteArray makes this a comparison of text, not of char pointers.
        QCOMPARE(disposed.size(), QTest::currentDataTag() == QByteArray("read") ? 2 : 1);
    }

    void keptWhileALiveDependentWatchesIt()
    {
        Container c;
        QCOMPARE(c.read(keeperProvider), 0);
        turnEventLoop();
        QVERIFY(c.exists(chatProvider));
        setState(c, chatProvider, 4);
        QCOMPARE(c.read(keeperProvider), 4);

        // Once the dependent's build is thrown away, nothing holds it.
        c.invalidate(keeperProvider);
        // Invalidating drops the keeper's watch, and nothing reads the keeper afterwards, so it
        // does not rebuild and watch chat again. A read before this turn would keep chat alive.
        turnEventLoop();
        QVERIFY(!c.exists(chatProvider));
        QCOMPARE(disposed, QStringList{QStringLiteral("chat")});
    }

    void releaseCascadesToUnobservedDependencies()
    {
        Container c;
        auto sub = c.listen(chatViewProvider, [](const int *, const int &) {});
        sub.close();
        // One call is enough for both: removing chatView takes away the last observer of chat,
        // which then goes in the same call. The expected list fixes that order, dependent first.
        c.releaseUnobserved();
        QVERIFY(!c.exists(chatViewProvider));
        QVERIFY(!c.exists(chatProvider));
        QCOMPARE(disposed, (QStringList{QStringLiteral("chatView"), QStringLiteral("chat")}));
    }

    void listeningAgainBeforeTheTurnKeepsIt()
    {
        Container c;
        auto sub = c.listen(chatProvider, [](const int *, const int &) {});
        setState(c, chatProvider, 9);
        sub.close();
        // The new subscription is made before the event loop turns, so the release finds a
        // listener. Reading 9 rather than 0 shows that the element was not rebuilt.
        sub = c.listen(chatProvider, [](const int *, const int &) {});
        turnEventLoop();
        QVERIFY(c.exists(chatProvider));
        QCOMPARE(c.read(chatProvider), 9);
        QVERIFY(disposed.isEmpty());
    }

    void aReleasedProviderStartsAfreshOnItsNextUse()
    {
        Container c;
        setState(c, chatProvider, 9);
        turnEventLoop();
        QCOMPARE(c.read(chatProvider), 0);
    }

    void familyMembersAreReleasedOneByOne()
    {
        Container c;
        auto subA = c.listen(roomProvider(QStringLiteral("a")), [](const QString *, const QString &) {});
        auto subB = c.listen(roomProvider(QStringLiteral("b")), [](const QString *, const QString &) {});
        subA.close();
        turnEventLoop();
        QVERIFY(!c.exists(roomProvider(QStringLiteral("a"))));
        QVERIFY(c.exists(roomProvider(QStringLiteral("b"))));
        QVERIFY(c.exists(roomProvider));
        subB.close();
        turnEventLoop();
        QVERIFY(!c.exists(roomProvider));
        QCOMPARE(disposed, (QStringList{QStringLiteral("room:a"), QStringLiteral("room:b")}));
    }

    void invalidatingAFamilyWhileAListenerReleasesMembers()
    {
        Container c;
        // "a" comes first; its listener releases what nothing observes, "b" among them.
        auto sub = c.listen(roomRevisionProvider(QStringLiteral("a")),
                            [&](const int *, const int &) { c.releaseUnobserved(); });
        // Read without a subscription, so b exists but is unobserved when the family is
        // invalidated. The rebuild of a then calls the listener, which removes b while the
        // invalidation is still under way.
        c.read(roomRevisionProvider(QStringLiteral("b")));
        c.invalidate(roomRevisionProvider);
        QVERIFY(c.exists(roomRevisionProvider(QStringLiteral("a"))));
        QVERIFY(!c.exists(roomRevisionProvider(QStringLiteral("b"))));
    }

    void aDependencyNoLongerWatchedIsReleased()
    {
        Container c;
        QStringList heard;
        auto sub = c.listen(sideProvider, [&](const int *, const int &next) { heard << QString::number(next); });
        setState(c, useLeftProvider, false);
        turnEventLoop();
        QCOMPARE(heard, QStringList{QStringLiteral("2")});
        QVERIFY(!c.exists(leftSideProvider));
        QVERIFY(c.exists(rightSideProvider));
        QCOMPARE(disposed, QStringList{QStringLiteral("left")});
    }

    void aReleasedAsyncBuildNeverLands()
    {
        Container c;
        // Taken before listening, because listening starts the build and that claims the next
        // gate; the count read afterwards would no longer name this build's gate.
        const int first = gates.opened();
        auto sub = c.listen(unreadCountProvider, [](const AsyncValue<int> *, const AsyncValue<int> &) {});
        QVERIFY(c.read(unreadCountProvider).isLoading());
        sub.close();
        c.releaseUnobserved();
        QVERIFY(!c.exists(unreadCountProvider));
        QCOMPARE(disposed, QStringList{QStringLiteral("unread")});
        // Completes the abandoned wait: the late 12 must not bring the released element back.
        gates.succeed(first, 12);
        QVERIFY(!c.exists(unreadCountProvider));
    }

    void releaseWaitsForAnElementStillBeingBuilt()
    {
        Container c;
        // The build itself asks for a release: the element it belongs to must survive its build.
        c.overrideWith(chatViewProvider, [](Ref &ref) {
            ref.container().releaseUnobserved();
            return 5;
        });
        // During this read nothing watches or listens to the element, so only the fact that it is
        // being built protects it from the nested release. The later call, made with the build
        // finished, removes it.
        QCOMPARE(c.read(chatViewProvider), 5);
        QVERIFY(c.exists(chatViewProvider));
        c.releaseUnobserved();
        QVERIFY(!c.exists(chatViewProvider));
    }
};

QTEST_GUILESS_MAIN(AutoDisposeTest)
#include "tst_auto_dispose.moc"
