/*
 * Reads a constant, a value derived from a settable counter and an asynchronous family through one
 * Container, so caching, rebuilding after a set and coroutine results are checked together.
 */
#include "core/state/bind.h"
#include "support/await.h"

#include <QTest>

using namespace vardek;
using namespace vardek::state;

namespace {
inline const Provider<int> baseProvider{[](Ref &) { return 1; }};
inline const StateProvider<int> counterProvider{[](Ref &) { return 0; }};
inline const Provider<int> doubledProvider{[](Ref &ref) { return ref.watch(counterProvider) * 2; }};
inline const FutureProviderFamily<QString, QString> echoProvider{
    [](Ref, QString arg) -> QCoro::Task<QString> { co_return arg + QStringLiteral("!"); }};
} // namespace

class ProvidersSmokeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAndWatches()
    {
        Container c;
        QCOMPARE(c.read(baseProvider), 1);
        QCOMPARE(c.read(doubledProvider), 0);
        setState(c, counterProvider, 3);
        // The read above built this with counter 0; setting 3 must make it build again, giving 3 *
        // 2 = 6.
        QCOMPARE(c.read(doubledProvider), 6);
        // The coroutine has no wait in it, so the first read must already hold data.
        auto v = c.read(echoProvider(QStringLiteral("a")));
        QVERIFY(v.hasValue());
        QCOMPARE(*v.valueOrNull(), QStringLiteral("a!"));
    }
};

QTEST_GUILESS_MAIN(ProvidersSmokeTest)
#include "tst_providers_smoke.moc"
