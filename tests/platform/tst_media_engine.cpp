// The media engine: started once; a failure leaves it unavailable with a reason, never stops the
// caller; libmpv itself starts here.

#include "platform/media_engine.h"

#include <QRegularExpression>
#include <QTest>

#include <clocale>

#include <mpv/client.h>

using namespace vardek;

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
        int starts = 0;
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

        QCOMPARE(starts, 1);
        QVERIFY(!engine.isAvailable());
        QCOMPARE(engine.handle(), nullptr);
        QCOMPARE(engine.unavailableReason(), reason);
    }

    void libmpvStartsAndStaysIdle()
    {
        // As QApplication leaves it: the locale of the environment.
        std::setlocale(LC_ALL, "");
        MediaEngine engine;
        QVERIFY(!engine.isAvailable());

        engine.start();

        QVERIFY2(engine.isAvailable(), qPrintable(engine.unavailableReason()));
        QCOMPARE(engine.unavailableReason(), QString());
        QCOMPARE(QByteArray(std::setlocale(LC_NUMERIC, nullptr)), QByteArray("C"));
        char *idle = mpv_get_property_string(engine.handle(), "idle-active");
        QCOMPARE(QByteArray(idle), QByteArray("yes"));
        mpv_free(idle);
    }
};

QTEST_MAIN(MediaEngineTest)
#include "tst_media_engine.moc"
