// Reduced motion read from the desktop: the settings portal on a private session bus, served by a
// fake portal on its own thread (a blocking call from this thread must find it answering).

#include "core/widgets/base/motion.h"
#include "platform/desktop_motion_settings.h"
#include "support/private_session_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusVariant>
#include <QMutex>
#include <QTest>
#include <QThread>

#include <memory>

using namespace vardek;
using vardek::test::PrivateSessionBus;

namespace {

// The fake takes this well-known name on the private bus, where it cannot collide with the portal
// of the session the test runs in.
constexpr char portalService[] = "org.freedesktop.portal.Desktop";
constexpr char portalPath[] = "/org/freedesktop/portal/desktop";

// Lives on its own thread: Read() runs there while set() and clear() are called from the test's
// thread, so each of them locks the mutex before touching the values. The class info gives the
// interface name under which the slots are exported, and QDBusContext lets Read() answer with an
// error.
class FakeSettingsPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    void set(const QString &group, const QString &key, const QVariant &value)
    {
        QMutexLocker lock(&mutex_);
        // Group and key are joined into one hash key, such as
        // "org.gnome.desktop.interface/enable-animations"; setting it again replaces the value.
        values_.insert(group + QLatin1Char('/') + key, value);
    }

    void clear()
    {
        QMutexLocker lock(&mutex_);
        values_.clear();
    }

public Q_SLOTS:
    // The portal wraps the value in a second variant.
    QDBusVariant Read(const QString &group, const QString &key)
    {
        QMutexLocker lock(&mutex_);
        const auto found = values_.constFind(group + QLatin1Char('/') + key);
        if (found == values_.constEnd()) {
            // Once an error reply is sent, Qt does not send the slot's return value; the empty
            // variant only satisfies the signature.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such setting"));
            return QDBusVariant();
        }
        // The return type is the outer variant and the value inside it is another one, so a reader
        // has to unwrap twice to reach the bool or the number.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*found)));
    }

private:
    QMutex mutex_;
    QHash<QString, QVariant> values_;
};

} // namespace

class DesktopMotionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Installs the reader that asks directly on the calling thread, then starts the private bus
    // the tests share. A skip here skips the tests of the whole class.
    void initTestCase()
    {
        setDesktopMotionReader(&desktopDisablesAnimations);
        if (!PrivateSessionBus::missingPrograms(PrivateSessionBus::SecretService::none).isEmpty()) {
            QSKIP("dbus-daemon is not installed");
        }
        bus_ = std::make_unique<PrivateSessionBus>(PrivateSessionBus::SecretService::none);
        QVERIFY2(bus_->isReady(), qPrintable(bus_->errorString()));
    }

    // Has to stay ahead of the tests that call ensurePortal(): QtTest runs slots in the order they
    // are declared, and once the fake is registered it stays on the bus until the end.
    void noPortalMeansNoAnswer()
    {
        QCOMPARE(desktopDisablesAnimations(), std::nullopt);
        // Clearing the value makes the next shouldReduceMotion() ask the reader; with no answer,
        // motion stays on.
        setShouldReduceMotion(std::nullopt);
        QVERIFY(!shouldReduceMotion());
    }

    void readsTheDesktopSetting_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected"); // -1 no answer, 0 animations on, 1 off
        const QString gnome = QStringLiteral("org.gnome.desktop.interface");
        const QString kde = QStringLiteral("org.kde.kdeglobals.KDE");
        QTest::newRow("GNOME animations off") << gnome << "enable-animations" << QVariant(false) << 1;
        QTest::newRow("GNOME animations on") << gnome << "enable-animations" << QVariant(true) << 0;
        // The two desktops say it in opposite ways: GNOME has a switch that is false when
        // animations are off, KDE a factor that is 0 when they are off.
        QTest::newRow("KDE duration factor 0") << kde << "AnimationDurationFactor" << QVariant(0.0) << 1;
        QTest::newRow("KDE duration factor 1") << kde << "AnimationDurationFactor" << QVariant(1.0) << 0;
        // The empty group makes the test store nothing, so each Read() is answered with the
        // not-found error.
        QTest::newRow("neither setting") << QString() << QString() << QVariant() << -1;
    }

    void readsTheDesktopSetting()
    {
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        QVERIFY(ensurePortal());
        // One portal serves all rows, so what an earlier row stored would otherwise still be
        // answered.
        portal_->clear();
        if (!group.isEmpty()) {
            portal_->set(group, key, value);
        }
        const std::optional<bool> disables = desktopDisablesAnimations();
        QCOMPARE(disables.has_value(), expected >= 0);
        if (expected >= 0) {
            QCOMPARE(*disables, expected == 1);
        }
        // The kit reads it once, on first use after a reset.
        setShouldReduceMotion(std::nullopt);
        // No answer (-1) and animations on (0) both end as false here; only the optional above
        // tells them apart.
        QCOMPARE(shouldReduceMotion(), expected == 1);
        portal_->set(group.isEmpty() ? QStringLiteral("org.gnome.desktop.interface") : group,
                     QStringLiteral("enable-animations"), expected != 1);
        QCOMPARE(shouldReduceMotion(), expected == 1);
    }

    // As the program reads it: on a worker from the start, the first page that animates taking
    // the answer (or waiting for it).
    void theSettingIsReadAheadOnAWorker_data()
    {
        QTest::addColumn<bool>("animationsOn");
        QTest::newRow("animations off") << false;
        QTest::newRow("animations on") << true;
    }

    void theSettingIsReadAheadOnAWorker()
    {
        QFETCH(bool, animationsOn);
        QVERIFY(ensurePortal());
        portal_->clear();
        // Stored before the background reader is made, since its worker may ask the portal at
        // once.
        portal_->set(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), animationsOn);

        // The kept value is not cleared here, so installing a reader must itself drop it: the row
        // with animations off expects true after an earlier test has left false.
        setDesktopMotionReader(readDesktopMotionInBackground());
        const bool reduced = shouldReduceMotion();
        // Put back before the comparison, because a failed QCOMPARE returns at once and would
        // leave the background reader installed.
        setDesktopMotionReader(&desktopDisablesAnimations);

        QCOMPARE(reduced, !animationsOn);
    }

    void cleanupTestCase()
    {
        setShouldReduceMotion(std::nullopt);
        // The thread runs only if ensurePortal() was reached, which is not so when the class was
        // skipped.
        if (thread_.isRunning()) {
            // Taken off the bus first, so that no new call reaches the portal while it is being
            // deleted. The deletion is requested on the portal's own thread, and wait() is needed
            // because a QThread must not be destroyed while it runs.
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
            QMetaObject::invokeMethod(portal_, &QObject::deleteLater);
            thread_.quit();
            thread_.wait();
        }
    }

private:
    // Starts the fake on first use and not in initTestCase(), which leaves the bus without a
    // portal for the first test.
    bool ensurePortal()
    {
        if (portal_) {
            return true;
        }
        portal_ = new FakeSettingsPortal;
        // Moved before it is registered, so its slots run on the other thread. On this one, a
        // blocking call would wait for a reply that only this thread could give. The object has no
        // parent, as moveToThread() requires.
        portal_->moveToThread(&thread_);
        thread_.start();
        QDBusConnection connection = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("fake-portal"));
        // The service name is claimed last: whoever finds the name also finds the object behind
        // it.
        return connection.isConnected() &&
               connection.registerObject(QLatin1String(portalPath), portal_, QDBusConnection::ExportAllSlots) &&
               connection.registerService(QLatin1String(portalService));
    }

    std::unique_ptr<PrivateSessionBus> bus_;
    QThread thread_;
    // Without a parent or an owning pointer; cleanupTestCase() has it deleted.
    FakeSettingsPortal *portal_ = nullptr;
};

QTEST_MAIN(DesktopMotionTest)
#include "tst_desktop_motion.moc"
