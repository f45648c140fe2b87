// The media engine: starting it opens nothing; a warm-up (or the first wait for it) opens libmpv
// once, on a worker thread; a failure leaves it unavailable with a reason, never stops the
// caller.

#include "platform/media_engine.h"
#include "platform/mpv_library.h"
#include "support/await.h"

#include <QRegularExpression>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <clocale>

using namespace vardek;
using vardek::test::await;

// Drives MediaEngine with open functions that count, throw or block, so most of its states can be
// seen without libmpv; the last test opens the real library. start() only makes the engine ready,
// warmUp() or whenStarted() sets off the single open, and whenStarted() gives its outcome as true
// or false. The reasons are compared word for word, so new wording in the engine needs the same
// change here.
class MediaEngineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startingOpensNothing()
    {
        // Atomic because the open function runs on a worker thread.
        std::atomic<int> opens = 0;
        MediaEngine engine([&] { ++opens; });

        engine.start();
        QCoreApplication::processEvents();
        // Lets an open that was queued by mistake finish, so that it would be counted below.
        QThreadPool::globalInstance()->waitForDone();

        QCOMPARE(opens.load(), 0);
        QVERIFY(!engine.isAvailable());
        QCOMPARE(engine.unavailableReason(), QStringLiteral("The media engine opens when something is about to play."));
    }

    void failuresLeaveTheEngineUnavailable()
    {
        std::atomic<int> opens = 0;
        MediaEngine engine([&] {
            ++opens;
            throw MediaEngineError(QStringLiteral("libmpv could not be loaded: no such file (test)"));
        });
        // Has to come before the warning. Qt Test also fails the test if the message does not
        // appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("media engine unavailable")));

        engine.start();
        engine.warmUp();
        // The second call must not open again, even though the first one fails.
        engine.warmUp();

        QCOMPARE(await(engine.whenStarted()), false);
        QCOMPARE(opens.load(), 1);
        QVERIFY(!engine.isAvailable());
        QCOMPARE(engine.unavailableReason(), QStringLiteral("libmpv could not be loaded: no such file (test)"));
    }

    void theOpenDoesNotHoldUpTheCaller()
    {
        // Holds the worker inside the open, so the "starting" state lasts until the test releases
        // it.
        QSemaphore release;
        std::atomic<int> opens = 0;
        MediaEngine engine([&] {
            ++opens;
            release.acquire();
        });
        engine.start();

        engine.warmUp();

        // Back at once, while the worker is still opening the library.
        QVERIFY(!engine.isAvailable());
        QCOMPARE(engine.unavailableReason(), QStringLiteral("The media engine is starting."));
        release.release();
        QCOMPARE(await(engine.whenStarted()), true);
        QCOMPARE(opens.load(), 1);
        QVERIFY(engine.isAvailable());
        QCOMPARE(engine.unavailableReason(), QString());
    }

    void anEngineNeverStartedOpensNothing()
    {
        std::atomic<int> opens = 0;
        MediaEngine engine([&] { ++opens; });

        engine.warmUp();

        // Without start() the wait ends with false instead of hanging.
        QCOMPARE(await(engine.whenStarted()), false);
        QCOMPARE(opens.load(), 0);
        QVERIFY(!engine.isAvailable());
        QCOMPARE(engine.unavailableReason(), QStringLiteral("The media engine has not been started."));
    }

    void libmpvOpensWhenAsked()
    {
        // As QApplication leaves it: the locale of the environment.
        std::setlocale(LC_ALL, "");
        MediaEngine engine;

        engine.start();

        // libmpv refuses to run unless numbers use the "C" locale, so start() must set it before
        // the library opens.
        QCOMPARE(QByteArray(std::setlocale(LC_NUMERIC, nullptr)), QByteArray("C"));
        QVERIFY2(await(engine.whenStarted()), qPrintable(engine.unavailableReason()));
        QCOMPARE(engine.unavailableReason(), QString());
        QVERIFY(MpvLibrary::load());
    }
};

QTEST_MAIN(MediaEngineTest)
#include "tst_media_engine.moc"
