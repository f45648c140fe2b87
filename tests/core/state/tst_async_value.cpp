// Asynchronous providers: loading -> data / error, reloads that keep the previous value, builds
// that are outdated, and AsyncNotifier's rules.

#include "core/state/providers.h"
#include "state_test_support.h"

#include <QTest>

#include <memory>
#include <set>

using namespace vardek;
using namespace vardek::state;
using vardek::test::turnEventLoop;

namespace {

// Runs asynchronous providers whose builds wait on gates, so each test decides when a build ends
// and in which order. Each build or add() that reaches its wait opens the next gate: index 0 is
// the first wait of the test, 1 the second, and so on. Completing a gate resumes the waiting
// coroutine at once, which is why results are compared without turning the event loop. show()
// renders a state as its status followed by the error and value it holds, so one string such as
// error(timeout; 7) checks all three.
QString show(const AsyncValue<int> &v)
{
    QString error;
    if (v.hasError()) {
        try {
            // The message inside an exception_ptr can be reached just by throwing it again. An
            // exception not derived from std::exception would escape from here.
            std::rethrow_exception(v.error());
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    }
    QStringList parts;
    if (!error.isEmpty()) {
        parts << error;
    }
    if (v.hasValue()) {
        parts << QString::number(*v.valueOrNull());
    }
    // Loading is tested first, so a reload that still holds 3 is shown as loading(3) and not as
    // data.
    const QString status = v.isLoading() ? QStringLiteral("loading") : v.isData() ? QStringLiteral("data")
                                                                                  : QStringLiteral("error");
    return parts.isEmpty() ? status : status + QLatin1Char('(') + parts.join(QStringLiteral("; ")) + QLatin1Char(')');
}

vardek::test::Gates<int> gates;

inline const StateProvider<int> multiplierProvider{[](Ref &) { return 1; }};
// Watches before its first wait, as every asynchronous build must.
inline const FutureProvider<int> scoreProvider{[](Ref ref) -> QCoro::Task<int> {
    // Ref is taken by value because the coroutine outlives the call that started it; a reference
    // parameter could dangle after the first wait.
    const int multiplier = ref.watch(multiplierProvider);
    // Each run opens a gate of its own. With a multiplier of 2 and a gate completed with 8, the
    // score is 16.
    co_return multiplier * co_await gates.next();
}};
inline const Provider<QString> scoreLabelProvider{[](Ref &ref) { return show(ref.watch(scoreProvider)); }};
// The lambda contains no co_await or co_return, so it is a plain function that throws before there
// is a task to hold the exception.
inline const FutureProvider<int> failsAtOnceProvider{
    [](Ref) -> QCoro::Task<int> { throw std::runtime_error("refused"); }};

// Lets a test see which notifiers are still alive.
std::set<int> liveNotifiers;
// Ids are not reused, so a new notifier can be told from a deleted one even if it gets the same
// address.
int nextNotifierId = 0;

class ScoreNotifier : public AsyncNotifier<int> {
public:
    ScoreNotifier() : id_(nextNotifierId++) { liveNotifiers.insert(id_); }
    ~ScoreNotifier() override { liveNotifiers.erase(id_); }

    QCoro::Task<int> build() override { co_return co_await gates.next(); }

    // Adds what the service answers to the current score.
    QCoro::Task<> add()
    {
        // Held in the coroutine's frame, this keeps the notifier from being deleted while the
        // method waits, so its members can still be used afterwards.
        auto alive = keepAlive();
        const int delta = co_await gates.next();
        // Counted before the mounted check, so a test can see that the method ran to its end even
        // on a notifier that has been replaced.
        addsFinished++;
        if (!mounted()) {
            co_return;
        }
        // The state is read after the wait, so the answer is added to the score as it is now: 10 +
        // 5 gives 15. requireValue() throws if there is no score yet.
        setData(state().requireValue() + delta);
    }

    int id() const { return id_; }
    static inline int addsFinished = 0;

private:
    int id_;
};
inline const AsyncNotifierProvider<ScoreNotifier> scoreNotifierProvider;

} // namespace

class AsyncValueTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row, so gate indexes start at 0 again. liveNotifiers and
    // the ids carry on, which is why tests look up a specific id and do not count.
    void init()
    {
        gates = {};
        ScoreNotifier::addsFinished = 0;
    }

    void valueStates_data()
    {
        QTest::addColumn<AsyncValue<int>>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("reloading");
        const auto failure = std::make_exception_ptr(std::runtime_error("boom"));
        const auto data = AsyncValue<int>::data(3);
        const auto error = AsyncValue<int>::error(failure);
        QTest::newRow("loading") << AsyncValue<int>::loading() << QStringLiteral("loading") << false;
        QTest::newRow("data") << data << QStringLiteral("data(3)") << false;
        QTest::newRow("error") << error << QStringLiteral("error(boom)") << false;
        QTest::newRow("reloading data") << data.asReloading() << QStringLiteral("loading(3)") << true;
        // A retry after an error loads afresh: the error does not stay beside the loading.
        QTest::newRow("reloading after an error") << error.asReloading() << QStringLiteral("loading") << false;
        // A failure can carry the last value along. This is an error and not a reload, so
        // isReloading() is false although a value is present.
        QTest::newRow("error beside previous data")
            << error.withPreviousValue(data) << QStringLiteral("error(boom; 3)") << false;
        QTest::newRow("reload of an error beside data")
            << error.withPreviousValue(data).asReloading() << QStringLiteral("loading") << false;
    }
    void valueStates()
    {
        QFETCH(AsyncValue<int>, value);
        QFETCH(QString, shown);
        QFETCH(bool, reloading);
        QCOMPARE(show(value), shown);
        QCOMPARE(value.isReloading(), reloading);
        // A value wins over an error, so error(boom; 3) still returns 3. Without a value the
        // stored exception is thrown again, and plain loading gives a logic_error.
        if (value.hasValue()) {
            QCOMPARE(value.requireValue(), 3);
        } else if (value.hasError()) {
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, value.requireValue());
        } else {
            QVERIFY_THROWS_EXCEPTION(std::logic_error, value.requireValue());
        }
    }

    void goesFromLoadingToDataOrError_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("data") << true << QStringList{QStringLiteral("loading"), QStringLiteral("data(7)")};
        QTest::newRow("error") << false << QStringList{QStringLiteral("loading"), QStringLiteral("error(offline)")};
    }
    void goesFromLoadingToDataOrError()
    {
        QFETCH(bool, succeeds);
        QFETCH(QStringList, expected);
        Container c;
        QStringList heard;
        // The final true calls the listener at once with the current state. Without it the first
        // entry heard would be the outcome, as in the reload test below.
        auto sub = c.listen(
            scoreProvider, [&](const AsyncValue<int> *, const AsyncValue<int> &next) { heard << show(next); }, true);
        succeeds ? gates.succeed(0, 7) : gates.fail(0, "offline");
        QCOMPARE(heard, expected);
        QCOMPARE(show(c.read(scoreProvider)), expected.last());
    }

    void aBuildThatThrowsAtOnceIsAnError()
    {
        Container c;
        QCOMPARE(show(c.read(failsAtOnceProvider)), QStringLiteral("error(refused)"));
    }

    void reloadKeepsThePreviousValue_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("listened");
        QTest::addColumn<int>("expected");
        QTest::newRow("invalidate, listened") << QStringLiteral("invalidate") << true << 8;
        QTest::newRow("invalidate, unobserved") << QStringLiteral("invalidate") << false << 8;
        QTest::newRow("watched dependency changes") << QStringLiteral("dependency") << true << 16;
    }
    void reloadKeepsThePreviousValue()
    {
        QFETCH(QString, trigger);
        QFETCH(bool, listened);
        QFETCH(int, expected);
        Container c;
        QStringList heard;
        std::optional<Subscription> sub;
        if (listened) {
            sub = c.listen(scoreProvider,
                           [&](const AsyncValue<int> *, const AsyncValue<int> &next) { heard << show(next); });
        } else {
            c.read(scoreProvider);
        }
        gates.succeed(0, 7);

        trigger == QStringLiteral("invalidate") ? c.invalidate(scoreProvider) : setState(c, multiplierProvider, 2);
        // This read also makes sure that the second build has started, since completing gate 1
        // before it is opened would throw out_of_range.
        const auto reloading = c.read(scoreProvider);
        QVERIFY(reloading.isLoading());
        QVERIFY(reloading.isReloading());
        QCOMPARE(*reloading.valueOrNull(), 7);

        gates.succeed(1, 8);
        // The changed dependency is picked up by the new build, so 8 arrives as 2 * 8 = 16. After
        // a plain invalidate the multiplier is still 1.
        QCOMPARE(show(c.read(scoreProvider)), QStringLiteral("data(%1)").arg(expected));
        if (listened) {
            QCOMPARE(heard, (QStringList{QStringLiteral("data(7)"), QStringLiteral("loading(7)"),
                                         QStringLiteral("data(%1)").arg(expected)}));
        }
    }

    // A reset (a change of user) is a first build again: nothing of the earlier data is shown while
    // it loads, nor handed to a listener as the value before; an asynchronous notifier likewise.
    void resetDropsThePreviousValue_data()
    {
        QTest::addColumn<bool>("notifier");
        QTest::newRow("future provider") << false;
        QTest::newRow("async notifier") << true;
    }
    void resetDropsThePreviousValue()
    {
        QFETCH(bool, notifier);
        Container c;
        QStringList heard;
        int withoutPrevious = 0;
        const auto onChange = [&](const AsyncValue<int> *previous, const AsyncValue<int> &next) {
            heard << show(next);
            withoutPrevious += previous == nullptr;
        };
        std::optional<Subscription> sub;
        sub = notifier ? c.listen(scoreNotifierProvider, onChange) : c.listen(scoreProvider, onChange);
        gates.succeed(0, 7);

        notifier ? c.reset(scoreNotifierProvider) : c.reset(scoreProvider);
        const auto loading = notifier ? c.read(scoreNotifierProvider) : c.read(scoreProvider);
        QCOMPARE(show(loading), QStringLiteral("loading"));
        QVERIFY(!loading.isReloading());

        gates.succeed(1, 8);
        QCOMPARE(heard, (QStringList{QStringLiteral("data(7)"), QStringLiteral("loading"), QStringLiteral("data(8)")}));
        // Of the three calls, just the one for the loading after the reset has no previous value.
        // data(7) follows the first loading, and data(8) follows the loading after the reset.
        QCOMPARE(withoutPrevious, 1);
    }

    void aFailedReloadKeepsThePreviousValueBesideTheError()
    {
        Container c;
        // Listening to the label keeps the chain observed, so each state of the score has to pass
        // through a synchronous provider as well.
        auto sub = c.listen(scoreLabelProvider, [](const QString *, const QString &) {});
        gates.succeed(0, 7);
        c.invalidate(scoreProvider);
        gates.fail(1, "timeout");
        const auto value = c.read(scoreProvider);
        QVERIFY(value.isError());
        QCOMPARE(*value.valueOrNull(), 7);
        QCOMPARE(c.read(scoreLabelProvider), QStringLiteral("error(timeout; 7)"));

        // Another reload after the failure (a retry) loads afresh: neither the error it answers nor
        // the data beside it stays while it runs.
        c.invalidate(scoreProvider);
        QCOMPARE(c.read(scoreLabelProvider), QStringLiteral("loading"));
        gates.succeed(2, 9);
        QCOMPARE(c.read(scoreLabelProvider), QStringLiteral("data(9)"));
    }

    void anOutdatedBuildNeverLands_data()
    {
        QTest::addColumn<bool>("newerFinishesFirst");
        QTest::newRow("newer finishes first") << true;
        QTest::newRow("older finishes first") << false;
    }
    void anOutdatedBuildNeverLands()
    {
        QFETCH(bool, newerFinishesFirst);
        Container c;
        QStringList heard;
        auto sub = c.listen(scoreProvider, [&](const AsyncValue<int> *, const AsyncValue<int> &next) { heard << show(next); });
        c.invalidate(scoreProvider);
        // A provider with a listener builds again as soon as it is invalidated, without waiting
        // for a read.
        QCOMPARE(gates.opened(), 2);
        if (newerFinishesFirst) {
            gates.succeed(1, 2);
            gates.succeed(0, 1);
            QCOMPARE(heard, QStringList{QStringLiteral("data(2)")});
        } else {
            gates.fail(0, "late");
            // The late failure is dropped, and the restart itself is not heard either, because the
            // state went from loading to loading.
            QVERIFY(heard.isEmpty());
            gates.succeed(1, 2);
            QCOMPARE(heard, QStringList{QStringLiteral("data(2)")});
        }
        QCOMPARE(show(c.read(scoreProvider)), QStringLiteral("data(2)"));
    }

    void overrideWithValueOfAFutureProvider_data()
    {
        QTest::addColumn<AsyncValue<int>>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("data") << AsyncValue<int>::data(5) << QStringLiteral("data(5)");
        QTest::newRow("error") << AsyncValue<int>::error(std::make_exception_ptr(std::runtime_error("down")))
                               << QStringLiteral("error(down)");
    }
    void overrideWithValueOfAFutureProvider()
    {
        QFETCH(AsyncValue<int>, value);
        QFETCH(QString, shown);
        Container c;
        c.overrideWithValue(scoreProvider, value);
        QCOMPARE(c.read(scoreLabelProvider), shown);
        // No gate was opened, so the override replaces the build and does not merely hide its
        // result.
        QCOMPARE(gates.opened(), 0);
    }

    void asyncNotifierGoesFromLoadingToData()
    {
        Container c;
        QStringList heard;
        auto sub = c.listen(
            scoreNotifierProvider, [&](const AsyncValue<int> *, const AsyncValue<int> &next) { heard << show(next); },
            true);
        gates.succeed(0, 10);
        QCOMPARE(heard, (QStringList{QStringLiteral("loading"), QStringLiteral("data(10)")}));

        notifierOf(c, scoreNotifierProvider).add();
        gates.succeed(1, 5);
        QCOMPARE(show(c.read(scoreNotifierProvider)), QStringLiteral("data(15)"));
    }

    void setStateDuringTheBuildWinsOverItsOutcome_data()
    {
        QTest::addColumn<bool>("buildSucceeds");
        QTest::newRow("build succeeds later") << true;
        QTest::newRow("build fails later") << false;
    }
    void setStateDuringTheBuildWinsOverItsOutcome()
    {
        QFETCH(bool, buildSucceeds);
        Container c;
        auto sub = c.listen(scoreNotifierProvider, [](const AsyncValue<int> *, const AsyncValue<int> &) {});
        // The value is set while gate 0 is still pending. Whatever that build later delivers, a
        // result or an error, must not overwrite 42.
        notifierOf(c, scoreNotifierProvider).setData(42);
        buildSucceeds ? gates.succeed(0, 1) : gates.fail(0, "lost");
        QCOMPARE(show(c.read(scoreNotifierProvider)), QStringLiteral("data(42)"));
    }

    void equalStatesDoNotNotify()
    {
        Container c;
        int calls = 0;
        auto sub = c.listen(scoreNotifierProvider, [&](const AsyncValue<int> *, const AsyncValue<int> &) { ++calls; });
        gates.succeed(0, 3);
        notifierOf(c, scoreNotifierProvider).setData(3);
        // The one call is for the build's data(3). Setting an equal value afterwards changes
        // nothing and is not reported.
        QCOMPARE(calls, 1);
    }

    void invalidateGivesAFreshNotifierAndTheOldOneUnmounts()
    {
        Container c;
        auto sub = c.listen(scoreNotifierProvider, [](const AsyncValue<int> *, const AsyncValue<int> &) {});
        gates.succeed(0, 10);
        auto &old = notifierOf(c, scoreNotifierProvider);
        // The id is copied now because the reference is no longer valid once the old notifier has
        // been deleted.
        const int oldId = old.id();
        // Runs as far as its wait and opens gate 1. The fresh build therefore gets gate 2.
        old.add();
        QCOMPARE(gates.opened(), 2);

        c.invalidate(scoreNotifierProvider);
        auto &fresh = notifierOf(c, scoreNotifierProvider);
        QVERIFY(fresh.id() != oldId);
        QVERIFY(fresh.mounted());
        // The new notifier starts loading but still shows the old one's 10 as the previous value.
        QCOMPARE(show(c.read(scoreNotifierProvider)), QStringLiteral("loading(10)"));

        // Deleted from the event loop, but its running method keeps it until it ends.
        turnEventLoop();
        QVERIFY(liveNotifiers.count(oldId));
        // The old add() resumes, finds its notifier unmounted and returns without setting a score.
        // With its end the last hold on the notifier goes, so the deletion follows at once.
        gates.succeed(1, 5);
        QCOMPARE(ScoreNotifier::addsFinished, 1);
        QVERIFY(!liveNotifiers.count(oldId));
        QCOMPARE(show(c.read(scoreNotifierProvider)), QStringLiteral("loading(10)"));

        gates.succeed(2, 20);
        QCOMPARE(show(c.read(scoreNotifierProvider)), QStringLiteral("data(20)"));
    }

    void buildsPendingWhenTheContainerEndsNeverLand()
    {
        auto c = std::make_unique<Container>();
        auto future = c->listen(scoreProvider, [](const AsyncValue<int> *, const AsyncValue<int> &) {});
        auto notifier = c->listen(scoreNotifierProvider, [](const AsyncValue<int> *, const AsyncValue<int> &) {});
        const int notifierId = notifierOf(*c, scoreNotifierProvider).id();
        // This is the reset of the unique_ptr and destroys the container; it is not the provider
        // reset used in the tests above. Both subscriptions outlive it.
        c.reset();
        QVERIFY(liveNotifiers.count(notifierId));
        // Both builds now end with no container to report to. The notifier was kept just by its
        // waiting build, so it must be gone afterwards.
        gates.succeed(0, 1);
        gates.succeed(1, 2);
        QVERIFY(!liveNotifiers.count(notifierId));
        QVERIFY(!future.isActive());
    }

    void aNotifierReplacedDuringItsBuildNeverLands()
    {
        Container c;
        auto sub = c.listen(scoreNotifierProvider, [](const AsyncValue<int> *, const AsyncValue<int> &) {});
        const int firstId = notifierOf(c, scoreNotifierProvider).id();
        c.invalidate(scoreNotifierProvider);
        // The first build's notifier lives on until its build ends.
        turnEventLoop();
        QVERIFY(liveNotifiers.count(firstId));
        // Gate 0 belongs to the replaced notifier. Its value is dropped, and the provider goes on
        // loading until gate 1 completes.
        gates.succeed(0, 1);
        QVERIFY(!liveNotifiers.count(firstId));
        QVERIFY(c.read(scoreNotifierProvider).isLoading());
        gates.succeed(1, 2);
        QCOMPARE(show(c.read(scoreNotifierProvider)), QStringLiteral("data(2)"));
    }
};

// Futures and posted events need an application object but no windows, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(AsyncValueTest)
#include "tst_async_value.moc"
