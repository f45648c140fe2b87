// The first-frame gate: work waits while the program holds it and runs, in order, once the
// window's first frame is painted (or the fallback passes); without a hold it runs at once.

#include "core/system/first_frame_gate.h"
#include "platform/first_frame_hold.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace vardek;
using namespace std::chrono_literals;

class FirstFrameGateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { FirstFrameGate::open(); }

    void withoutAHoldWorkRunsAtOnce()
    {
        QStringList ran;
        FirstFrameGate::whenOpen(this, [&] { ran << QStringLiteral("now"); });
        QCOMPARE(ran, QStringList{QStringLiteral("now")});
    }

    void heldWorkRunsInOrderAfterTheFirstPaint()
    {
        QWidget window;
        window.resize(200, 200);
        holdUntilPainted(window, 1min);
        QStringList ran;
        auto gone = std::make_unique<QObject>();

        FirstFrameGate::whenOpen(this, [&] { ran << QStringLiteral("first"); });
        FirstFrameGate::whenOpen(gone.get(), [&] { ran << QStringLiteral("of a destroyed owner"); });
        FirstFrameGate::whenOpen(nullptr, [&] {
            ran << QStringLiteral("second");
            // The gate is open while its queue runs: what this queues runs at once.
            FirstFrameGate::whenOpen(this, [&] { ran << QStringLiteral("queued while opening"); });
        });
        gone.reset();
        QCoreApplication::processEvents();
        QVERIFY(FirstFrameGate::isHeld());
        QVERIFY(ran.isEmpty());

        window.show();
        QTRY_VERIFY(!FirstFrameGate::isHeld());

        QCOMPARE(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("queued while opening")}));
    }

    void aWindowThatNeverPaintsOpensTheGateAfterTheFallback()
    {
        QWidget hidden;
        holdUntilPainted(hidden, 20ms);
        bool ran = false;
        FirstFrameGate::whenOpen(this, [&] { ran = true; });

        QTRY_VERIFY(ran);
        QVERIFY(!FirstFrameGate::isHeld());
    }
};

QTEST_MAIN(FirstFrameGateTest)
#include "tst_first_frame_gate.moc"
