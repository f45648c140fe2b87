// The rail preference: expanded at first, the stored value once read (unless the user changed it
// first), every change stored.

#include "features/shell/application/rail_expanded_notifier.h"
#include "support/await.h"
#include "support/manual_clock.h"
#include "support/test_app.h"

#include <QTest>

using namespace vardek;
using namespace vardek::test;

namespace {
// Checks how the rail preference and its keychain entry follow each other. The first read of the
// provider gives true at once and starts a keychain read, whose result arrives later through the
// event loop. The tests therefore seed or disturb the keychain before touching the provider, then
// let events or the clock run and read it again.
const QString kKey = QStringLiteral("shell.rail_expanded");
}

class RailPreferenceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hydratesFromTheKeychain_data()
    {
        QTest::addColumn<QString>("stored"); // "-": nothing stored
        QTest::addColumn<bool>("expected");
        QTest::newRow("nothing") << "-" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("true") << "true" << true;
        QTest::newRow("other text is ignored") << "TRUE" << true;
    }

    void hydratesFromTheKeychain()
    {
        QFETCH(QString, stored);
        QFETCH(bool, expected);
        TestApp app;
        if (stored != "-") {
            app.keychain->entries().insert(kKey, stored);
        }
        QVERIFY(app.container->read(shell::railExpandedProvider)); // expanded until read
        // The call count shows that the read has started, not that its value has been applied; the
        // short event run after it gives the value time to arrive.
        QTRY_COMPARE(app.keychain->calls().size(), 1);
        test::processEventsFor(std::chrono::milliseconds(20));
        QCOMPARE(app.container->read(shell::railExpandedProvider), expected);
    }

    // The seeded false is the opposite of the final value, so both a late read and a lost write
    // would show. The two toggles go from true to false and back to true while the read hangs,
    // without waiting for it.
    void aChangeBeforeTheReadWins()
    {
        ManualClock clock;
        TestApp app({.clock = &clock});
        app.keychain->entries().insert(kKey, QStringLiteral("false"));
        app.keychain->hang(MemoryKeychainBackend::Operation::read, kKey);
        auto &rail = state::notifierOf(*app.container, shell::railExpandedProvider);

        auto firstToggle = share(rail.toggle());
        QCOMPARE(app.container->read(shell::railExpandedProvider), false);
        auto secondToggle = share(rail.toggle());
        QCOMPARE(app.container->read(shell::railExpandedProvider), true);
        // The read gives up after its time limit; the writes queued behind it then run.
        clock.advance(std::chrono::seconds(5));
        awaitFuture(secondToggle);
        QCOMPARE(app.container->read(shell::railExpandedProvider), true);
        QCOMPARE(app.keychain->entries().value(kKey), QStringLiteral("true"));
    }

    // With the read failing, the stored false does not reach the provider and the starting value
    // stays.
    void failedReadChangesNothing()
    {
        TestApp app;
        app.keychain->entries().insert(kKey, QStringLiteral("false"));
        app.keychain->failAlways(MemoryKeychainBackend::Operation::read, kKey);
        QVERIFY(app.container->read(shell::railExpandedProvider));
        test::processEventsFor(std::chrono::milliseconds(50));
        QVERIFY(app.container->read(shell::railExpandedProvider));
    }
};

QTEST_GUILESS_MAIN(RailPreferenceTest)
#include "tst_rail_preference.moc"
