// The debouncer on a manual clock: a burst runs once after its quiet period, steady triggers run
// at least once per maximum wait, and runNow and cancel.

#include "core/async/debouncer.h"
#include "support/manual_clock.h"

#include <QTest>

using namespace vardek;
using namespace vardek::test;
using namespace std::chrono_literals;

class DebouncerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aBurstRunsOnceAfterItsQuietPeriod()
    {
        ManualClock clock;
        int runs = 0;
        Debouncer debouncer(clock, 200ms, 1000ms, [&] { ++runs; });
        debouncer.trigger();
        clock.advance(150ms);
        debouncer.trigger();
        clock.advance(199ms);
        QCOMPARE(runs, 0);
        clock.advance(1ms);
        QCOMPARE(runs, 1);
        QVERIFY(!debouncer.isPending());
        clock.advance(5s);
        QCOMPARE(runs, 1);
    }

    // Triggers every `every` ms up to 3 s, with a quiet period of 200 ms and a maximum wait: the
    // runs, at the clock's times since the first trigger.
    void steadyTriggersRunAtTheMaximumWait_data()
    {
        QTest::addColumn<int>("every");
        QTest::addColumn<int>("maxWait");
        QTest::addColumn<QList<qint64>>("runsAt");
        QTest::newRow("every 150 ms") << 150 << 1000 << QList<qint64>{1000, 2050, 3100};
        QTest::newRow("every 100 ms") << 100 << 1000 << QList<qint64>{1000, 2000, 3000, 3200};
        // Slower than the quiet period: each trigger runs on its own.
        QTest::newRow("every 300 ms") << 300 << 1000 << QList<qint64>{200, 500, 800, 1100, 1400, 1700, 2000, 2300, 2600, 2900, 3200};
        // No maximum wait: only the quiet period after the last trigger.
        QTest::newRow("no maximum wait") << 150 << 0 << QList<qint64>{3200};
    }

    void steadyTriggersRunAtTheMaximumWait()
    {
        QFETCH(int, every);
        QFETCH(int, maxWait);
        QFETCH(QList<qint64>, runsAt);
        ManualClock clock;
        const QDateTime start = clock.nowUtc();
        QList<qint64> runs;
        Debouncer debouncer(clock, 200ms, std::chrono::milliseconds(maxWait),
                            [&] { runs.append(start.msecsTo(clock.nowUtc())); });
        for (int at = 0; at <= 3000 - every; at += every) {
            debouncer.trigger();
            clock.advance(std::chrono::milliseconds(every));
        }
        debouncer.trigger();
        clock.advance(5s);
        QCOMPARE(runs, runsAt);
    }

    void runNowAndCancel()
    {
        ManualClock clock;
        int runs = 0;
        Debouncer debouncer(clock, 200ms, 1000ms, [&] { ++runs; });
        debouncer.runNow();
        QCOMPARE(runs, 0); // nothing waits
        debouncer.trigger();
        debouncer.runNow();
        QCOMPARE(runs, 1);
        clock.advance(1s);
        QCOMPARE(runs, 1);
        debouncer.trigger();
        debouncer.cancel();
        clock.advance(2s);
        QCOMPARE(runs, 1);
        QCOMPARE(clock.pendingTimers(), 0);
    }

    // A trigger from inside the action starts a new burst.
    void aTriggerDuringTheActionWaitsAgain()
    {
        ManualClock clock;
        int runs = 0;
        std::unique_ptr<Debouncer> debouncer;
        debouncer = std::make_unique<Debouncer>(clock, 200ms, 1000ms, [&] {
            if (++runs == 1) {
                debouncer->trigger();
            }
        });
        debouncer->trigger();
        clock.advance(200ms);
        QCOMPARE(runs, 1);
        QVERIFY(debouncer->isPending());
        clock.advance(200ms);
        QCOMPARE(runs, 2);
    }
};

QTEST_GUILESS_MAIN(DebouncerTest)
#include "tst_debouncer.moc"
