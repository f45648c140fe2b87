// The media engine: started once, on a worker thread; a failure leaves it unavailable with a
// reason, never stops the caller; libmpv itself starts here, opened at run time.

#include "platform/media_engine.h"
#include "platform/mpv_library.h"
#include "support/await.h"

#include <QRegularExpression>
#include <QSemaphore>
#include <QTest>

#include <clocale>

using namespace vardek;
using vardek::test::await;

class MediaEngineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void failuresLeaveTheEngineUnavailable_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the library refuses") << true << "libmpv could not start: audio init failed (test)";
        QTest::newRow("the library gives no player") << false << "The media engine gave no player.";
    }

    void failuresLeaveTheEngineUnavailable()
    {
        QFETCH(bool, throws);
        QFETCH(QString, reason);
        std::atomic<int> starts = 0;
        MediaEngine engine([&]() -> MediaEngine::Handle {
            ++starts;
            if (throws) {
                throw MediaEngineError(QStringLiteral("libmpv could not start: audio init failed (test)"));
            }
            return MediaEngine::Handle(nullptr, nullptr);
        });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("media engine unavailable")));

        engine.start();
        engine.start();

        QCOMPARE(await(engine.whenStarted()), false);
        QCOMPARE(starts.load(), 1);
        QVERIFY(!engine.isAvailable());
        QCOMPARE(engine.handle(), nullptr);
        QCOMPARE(engine.unavailableReason(), reason);
    }

    void theStartDoesNotHoldUpTheCaller()
    {
        QSemaphore release;
        static int player = 0;
        MediaEngine engine([&]() -> MediaEngine::Handle {
            release.acquire();
            return MediaEngine::Handle(reinterpret_cast<mpv_handle *>(&player), [](mpv_handle *) {});
        });
        QCOMPARE(engine.unavailableReason(), QStringLiteral("The media engine has not been started."));

        engine.start();

        // Back at once, while the worker is still opening the library.
        QVERIFY(!engine.isAvailable());
        QCOMPARE(engine.unavailableReason(), QStringLiteral("The media engine is starting."));
        release.release();
        QCOMPARE(await(engine.whenStarted()), true);
        QCOMPARE(engine.handle(), reinterpret_cast<mpv_handle *>(&player));
        QCOMPARE(engine.unavailableReason(), QString());
    }

    void anEngineNeverStartedIsUnavailableAtOnce()
    {
        MediaEngine engine;
        QCOMPARE(await(engine.whenStarted()), false);
        QVERIFY(!engine.isAvailable());
    }

    void libmpvStartsAndStaysIdle()
    {
        // As QApplication leaves it: the locale of the environment.
        std::setlocale(LC_ALL, "");
        MediaEngine engine;

        engine.start();

        QCOMPARE(QByteArray(std::setlocale(LC_NUMERIC, nullptr)), QByteArray("C"));
        QVERIFY2(await(engine.whenStarted()), qPrintable(engine.unavailableReason()));
        QCOMPARE(engine.unavailableReason(), QString());
        const MpvLibrary *mpv = MpvLibrary::load();
        QVERIFY(mpv);
        char *idle = mpv->getPropertyString(engine.handle(), "idle-active");
        QCOMPARE(QByteArray(idle), QByteArray("yes"));
        mpv->free(idle);
    }
};

QTEST_MAIN(MediaEngineTest)
#include "tst_media_engine.moc"
