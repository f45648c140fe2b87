// The display wake lock over the desktop's screen saver service, against a stand-in service on a
// private session bus.

#include "platform/display_wake_lock.h"
#include "support/await.h"
#include "support/private_session_bus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

#include <memory>

using namespace vardek;
using namespace vardek::test;

// What a desktop's screen saver answers: a cookie per Inhibit; UnInhibit ends it.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // A QMap sorts by cookie and the cookies only grow, so values() lists the reasons in the order
    // of the Inhibit calls.
    QMap<uint, QString> active;  // cookie -> reason
    QStringList applications;
    QList<uint> ended;

public Q_SLOTS:
    uint Inhibit(const QString &application, const QString &reason)
    {
        applications.append(application);
        active.insert(++lastCookie_, reason);
        return lastCookie_;
    }

    void UnInhibit(uint cookie)
    {
        // Both members change within one call, so a test that has waited for ended can check
        // active at once.
        ended.append(cookie);
        active.remove(cookie);
    }

private:
    // Incremented before use, so the first cookie is 41. init() leaves it alone, so the count runs
    // on from test to test.
    uint lastCookie_ = 40;
};

// One bus, one service connection and one fake serve all the tests here. The fake lives in the
// test's own thread, so waiting with the QTRY_ macros or processEventsFor() is also what lets it
// answer.
class DisplayWakeLockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        const QStringList missing = PrivateSessionBus::missingPrograms(PrivateSessionBus::SecretService::none);
        // A skip in initTestCase() skips the whole class, so the tests need no check of their own.
        if (!missing.isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("needs %1 (scripts/install-deps installs them)").arg(missing.join(", "))));
        }
        bus_ = std::make_unique<PrivateSessionBus>(PrivateSessionBus::SecretService::none);
        QVERIFY2(bus_->isReady(), qPrintable(bus_->errorString()));
        // The lock is expected to pass this name on as the application of its Inhibit call.
        QCoreApplication::setApplicationName(QStringLiteral("Halvora Vardek"));

        // The service lives on a connection of its own, as another program's would.
        service_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_->address(), QStringLiteral("screen-saver")));
        QVERIFY(service_->isConnected());
        // The object is exported before the name is claimed, so that nobody can find the service
        // while its path still has no object.
        QVERIFY(service_->registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver_,
                                         QDBusConnection::ExportAllSlots));
        QVERIFY(service_->registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    }

    void cleanupTestCase()
    {
        // Still null when initTestCase() skipped or failed before it made the connection.
        if (service_) {
            QDBusConnection::disconnectFromBus(QStringLiteral("screen-saver"));
        }
    }

    void init()
    {
        screenSaver_.active.clear();
        screenSaver_.applications.clear();
        screenSaver_.ended.clear();
    }

    void aHoldKeepsTheDisplayOnUntilReleased()
    {
        ScreenSaverWakeLock lock;

        auto hold = lock.keepDisplayOn(QStringLiteral("Playing a video"));
        QTRY_COMPARE(screenSaver_.active.values(), QStringList{QStringLiteral("Playing a video")});
        QCOMPARE(screenSaver_.applications, QStringList{QStringLiteral("Halvora Vardek")});
        const uint cookie = screenSaver_.active.firstKey();

        hold.reset();

        QTRY_COMPARE(screenSaver_.ended, QList<uint>{cookie});
        QVERIFY(screenSaver_.active.isEmpty());
    }

    void aHoldReleasedBeforeTheServiceAnsweredIsUndoneWhenItAnswers()
    {
        ScreenSaverWakeLock lock;

        // The hold is gone within the same statement, before the test is back in its event loop.
        // The cookie needed to undo it comes with the answer, so the lock has to remember the
        // release until then.
        lock.keepDisplayOn(QStringLiteral("Playing a video")).reset();

        QTRY_COMPARE(screenSaver_.ended.size(), 1);
        QVERIFY(screenSaver_.active.isEmpty());
    }

    void holdsAreIndependent()
    {
        ScreenSaverWakeLock lock;
        auto first = lock.keepDisplayOn(QStringLiteral("first video"));
        auto second = lock.keepDisplayOn(QStringLiteral("second video"));
        // Both must be in place before one is released; otherwise the second could not be seen to
        // survive it.
        QTRY_COMPARE(screenSaver_.active.size(), 2);

        first.reset();

        QTRY_COMPARE(screenSaver_.ended.size(), 1);
        QCOMPARE(screenSaver_.active.values(), QStringList{QStringLiteral("second video")});
    }

    void withoutTheServiceOrABusHoldingDoesNothing()
    {
        // Only the name goes; the object stays exported on its connection. The name is claimed
        // again below, so that a test run after this one finds the service.
        QVERIFY(service_->unregisterService(QStringLiteral("org.freedesktop.ScreenSaver")));
        {
            // The bus answers the Inhibit with an error, and the release has nothing to undo.
            ScreenSaverWakeLock lock;
            auto hold = lock.keepDisplayOn(QStringLiteral("Playing a video"));
            // Nothing is expected to change that could be waited for, so a fixed time lets the
            // error arrive.
            processEventsFor(std::chrono::milliseconds(100));
            hold.reset();
            processEventsFor(std::chrono::milliseconds(100));
        }
        QVERIFY(service_->registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        QVERIFY(screenSaver_.applications.isEmpty());

        // A QDBusConnection with an unknown name is a disconnected one. The caller still gets a
        // hold that is not null, and need not tell the cases apart.
        ScreenSaverWakeLock disconnected(QDBusConnection(QStringLiteral("no such connection")));
        QVERIFY(disconnected.keepDisplayOn(QStringLiteral("Playing a video")));
    }

private:
    // Declared before the connection, so that the bus is destroyed after it.
    std::unique_ptr<PrivateSessionBus> bus_;
    std::unique_ptr<QDBusConnection> service_;
    FakeScreenSaver screenSaver_;
};

QTEST_MAIN(DisplayWakeLockTest)
#include "tst_display_wake_lock.moc"
