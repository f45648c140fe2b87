// The system clock's timers: all the limits of a thread share one event-loop timer, so these
// check that each still fires once, in deadline order, never before its delay, and never after
// its handle has gone, also when a firing function sets or stops others.

#include "core/async/clock.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTest>

#include <memory>

using namespace vardek;
using namespace std::chrono_literals;

namespace {
QCoro::Task<> sleepThenSet(std::chrono::milliseconds delay, bool *done)
{
    co_await Clock::system().sleep(delay);
    *done = true;
}
} // namespace

class SystemClockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void limitsFireInDeadlineOrder()
    {
        Clock &clock = Clock::system();
        QStringList fired;
        // Set first and furthest off: the shared timer waits for it until a nearer one comes.
        auto far = clock.schedule(10s, [&] { fired << QStringLiteral("far"); });
        auto c = clock.schedule(60ms, [&] { fired << QStringLiteral("c"); });
        auto a = clock.schedule(20ms, [&] { fired << QStringLiteral("a"); });
        auto b = clock.schedule(40ms, [&] { fired << QStringLiteral("b"); });
        auto a2 = clock.schedule(20ms, [&] { fired << QStringLiteral("a2"); });
        QTRY_COMPARE_WITH_TIMEOUT(fired.size(), 4, 5000);
        QCOMPARE(fired, (QStringList{"a", "a2", "b", "c"}));
    }

    void aLimitNeverFiresBeforeItsDelay()
    {
        QElapsedTimer elapsed;
        elapsed.start();
        qint64 firedAfter = -1;
        auto handle = Clock::system().schedule(50ms, [&] { firedAfter = elapsed.elapsed(); });
        QTRY_VERIFY_WITH_TIMEOUT(firedAfter >= 0, 5000);
        QVERIFY2(firedAfter >= 50, qPrintable(QString::number(firedAfter)));
    }

    // The shared timer stays set for a stopped limit and then finds nothing due; the later limits
    // still come.
    void aStoppedLimitNeverFires()
    {
        Clock &clock = Clock::system();
        int stoppedCalls = 0;
        bool laterFired = false;
        auto stopped = clock.schedule(5ms, [&] { ++stoppedCalls; });
        auto later = clock.schedule(40ms, [&] { laterFired = true; });
        stopped.reset();
        QTRY_VERIFY_WITH_TIMEOUT(laterFired, 5000);
        QCOMPARE(stoppedCalls, 0);
    }

    void aFiringFunctionMaySetAndStopOthers()
    {
        Clock &clock = Clock::system();
        QStringList fired;
        std::unique_ptr<TimerHandle> first;
        std::unique_ptr<TimerHandle> sameTime;
        std::unique_ptr<TimerHandle> setInside;
        first = clock.schedule(10ms, [&] {
            fired << QStringLiteral("first");
            sameTime.reset();
            first.reset(); // its own handle
            setInside = clock.schedule(0ms, [&] { fired << QStringLiteral("set inside"); });
        });
        sameTime = clock.schedule(10ms, [&] { fired << QStringLiteral("same time"); });
        QTRY_COMPARE_WITH_TIMEOUT(fired.size(), 2, 5000);
        QCOMPARE(fired, (QStringList{"first", "set inside"}));
        QVERIFY(!first);
    }

    void sleepCompletesAfterItsDelay()
    {
        QElapsedTimer elapsed;
        elapsed.start();
        bool done = false;
        QCoro::Task<> task = sleepThenSet(30ms, &done);
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QVERIFY(elapsed.elapsed() >= 30);
    }
};

QTEST_GUILESS_MAIN(SystemClockTest)
#include "tst_system_clock.moc"
