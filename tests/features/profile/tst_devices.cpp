// Registered devices: the record, the account page's texts, and the list from the service.

#include "core/network/json_read.h"
#include "features/profile/application/profile_providers.h"
#include "features/profile/domain/account_rules.h"
#include "features/auth/domain/auth_state.h"
#include "support/await.h"
#include "support/test_app.h"

#include <QJsonDocument>
#include <QTest>

using namespace vardek;
using namespace vardek::profile;
using namespace vardek::test;

namespace {
// The default is Undefined because a default-constructed QJsonValue is JSON null. Undefined leaves
// the "isCurrent" key out, while null is inserted as a value, so a test can send either case.
QJsonObject device(const QJsonValue &isCurrent = QJsonValue(QJsonValue::Undefined))
{
    QJsonObject json{{"id", "device-1"},
                     {"platform", "IOS"},
                     {"deviceName", "Amara's iPhone"},
                     {"registeredAt", "2025-12-01T10:00:00.000Z"},
                     {"lastSeenAt", "2026-01-13T18:45:00.000Z"}};
    if (!isCurrent.isUndefined()) {
        json.insert("isCurrent", isCurrent);
    }
    return json;
}
} // namespace

// A slot whose name ends in "_data" fills the table for the slot it is named after. That slot then
// runs once per row and fetches its columns by name, so column names and QFETCH variables must
// match.
class DevicesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void currentOnlyForTheJsonTrue_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("isCurrent");
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("false") << QJsonValue(false) << false;
        // This row reaches the parser without the key, the next one with the key set to null. Both
        // must read as not current, without an error.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("null") << QJsonValue() << false;
        // Neither the string "true" nor the number 1 is a JSON boolean. Converting them loosely
        // would mark a device as the caller's own.
        QTest::newRow("text true") << QJsonValue("true") << false;
        QTest::newRow("one") << QJsonValue(1) << false;
    }
    void currentOnlyForTheJsonTrue()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, isCurrent);
        QCOMPARE(RegisteredDevice::fromJson(device(value)).isCurrent, isCurrent);
    }

    void readsPlatformNameAndTimes()
    {
        RegisteredDevice d = RegisteredDevice::fromJson(device());
        QCOMPARE(d.platform, DevicePlatform::ios);
        QCOMPARE(d.deviceName, "Amara's iPhone");
        // The "Z" in the sample makes 18:45 a UTC time. Reading it as local time would fail here
        // on a machine in another zone.
        QCOMPARE(d.lastSeenAt, QDateTime(QDate(2026, 1, 13), QTime(18, 45), Qt::UTC));
        QJsonObject json = device();
        // Inserting under an existing key replaces its value. An unknown platform falls back to
        // desktop, and a null name is read as no name.
        json.insert("platform", "PLAYSTATION");
        json.insert("deviceName", QJsonValue());
        d = RegisteredDevice::fromJson(json);
        QCOMPARE(d.platform, DevicePlatform::desktop);
        QVERIFY(!d.deviceName);
        // With no name to show, the title is the platform's label, here that of the desktop
        // fallback.
        QCOMPARE(deviceTitle(d.deviceName, d.platform), "Desktop");
        // The unknown platform and the null name were accepted above, so the exception can only
        // come from the missing time, which has no fallback.
        json.remove("lastSeenAt");
        QVERIFY_THROWS_EXCEPTION(JsonReadError, RegisteredDevice::fromJson(json));
    }

    void texts_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("1") << 1
                           << "Up to 1 device can be registered to your account at a time. Ask an administrator to "
                              "reset a device if you need a new one.";
        QTest::newRow("3") << 3
                           << "Up to 3 devices can be registered to your account at a time. Ask an administrator to "
                              "reset a device if you need a new one.";
    }
    void texts()
    {
        QFETCH(int, limit);
        QFETCH(QString, sentence);
        QCOMPARE(deviceLimitSentence(limit), sentence);
    }

    void labelsAndInitials_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("label");
        // The wire text goes through the enum and comes out as a label, so a row fails if either
        // mapping is wrong.
        QTest::newRow("ANDROID") << "ANDROID" << "Android";
        QTest::newRow("IOS") << "IOS" << "iOS";
        QTest::newRow("WEB") << "WEB" << "Web";
        QTest::newRow("DESKTOP") << "DESKTOP" << "Desktop";
    }
    void labelsAndInitials()
    {
        QFETCH(QString, wire);
        QFETCH(QString, label);
        QCOMPARE(platformLabel(DevicePlatform::fromWireValue(wire)), label);
        QCOMPARE(deviceCountText(2, 2), "2 / 2");
    }

    // The service's devices in its order, the caller's own one current.
    void readsTheAccountsDevices()
    {
        TestApp app;
        // This session registers a second device for the same student. It is issued before the
        // app's own session is stored, which puts the phone at index 0 and the app's device at
        // index 1.
        const IssuedSession phone = app.service.issueSession(app.student().id, "7f3c2a10-5b8e-4d21-9c44-0e6a1b2c3d4e");
        app.service.device(phone.deviceId)->deviceName = "Amara's iPhone";
        app.service.device(phone.deviceId)->platform = "IOS";
        app.storeSession(app.student());
        app.authState();
        app.container->read(myDevicesProvider);
        // The read above starts the request. The macro keeps the event loop running until the
        // answer has been taken in.
        QTRY_VERIFY(!app.container->read(myDevicesProvider).isLoading());
        const QList<RegisteredDevice> devices = *app.container->read(myDevicesProvider).valueOrNull();
        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices.at(0).deviceName, "Amara's iPhone");
        QVERIFY(!devices.at(0).isCurrent);
        QCOMPARE(devices.at(1).platform, DevicePlatform::desktop);
        QVERIFY(devices.at(1).isCurrent);
    }

    void oneUnreadableDeviceFailsTheList()
    {
        TestApp app;
        app.storeSession(app.student());
        app.authState();
        QJsonObject broken = device();
        broken.remove("id");
        // The first record is complete and only the second lacks its id. The provider must end in
        // an error and not in a list of one device.
        app.service.script("GET", "/devices/me", FakeProviderService::ok(QJsonArray{device(), broken}));
        app.container->read(myDevicesProvider);
        QTRY_VERIFY(!app.container->read(myDevicesProvider).isLoading());
        QVERIFY(app.container->read(myDevicesProvider).isError());
    }
};

// No widgets are used here, so a core application is enough; it still provides the event loop that
// the waiting macros need.
QTEST_GUILESS_MAIN(DevicesTest)
#include "tst_devices.moc"
