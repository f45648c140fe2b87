/*
 * Checks how a DeviceInfo is put together and how it is written as JSON. The build tests plant an
 * identifier and proofs in an in-memory keychain, let DeviceInfoBuilder read them through
 * SecureStorage, take the computer name from a fake source and compare the outcome. The JSON and
 * platform tests work on plain values and need no storage. The last test gets its builder from a
 * state container whose store and name source are overridden.
 */
#include "core/device/device_providers.h"
#include "support/await.h"
#include "support/fake_device_info_source.h"
#include "support/memory_keychain.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::test;

namespace {

const QString kId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// Compact output has no whitespace, so it can be compared byte for byte. QJsonObject keeps its
// keys sorted, so the members come out alphabetically, whatever order they were inserted in.
QByteArray wire(const DeviceInfo &info)
{
    return QJsonDocument(info.toJson()).toJson(QJsonDocument::Compact);
}

struct Fixture {
    // A real temporary folder, so the identifier file that the storage may write stays out of the
    // user's own directories.
    QTemporaryDir appSupport;
    std::shared_ptr<MemoryKeychainBackend> keychain = std::make_shared<MemoryKeychainBackend>();
    std::shared_ptr<SecureStorage> storage;

    Fixture()
    {
        SecureStorage::Options options;
        options.appSupportDirectory = appSupport.path();
        storage = std::make_shared<SecureStorage>(keychain, options);
        // Planted so that builds return a known identifier and a test can compare the whole
        // DeviceInfo. A test of a first sign-in has to clear it.
        keychain->entries()[keychain_keys::kDeviceIdentifier] = kId;
    }
};

} // namespace

class DeviceInfoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void jsonHasItsMembersInOrderAndOmitsUnknownOnes_data()
    {
        QTest::addColumn<DeviceInfo>("info");
        QTest::addColumn<QByteArray>("expected");
        // The initialiser order is identifier, name, platform, proof, while the JSON has the proof
        // before the platform.
        QTest::newRow("everything") << DeviceInfo{"id-1", "studio-pc", DevicePlatform::desktop, "proof-1"}
                                    << QByteArray(R"({"deviceIdentifier":"id-1","deviceName":"studio-pc",)"
                                                  R"("deviceProof":"proof-1","platform":"DESKTOP"})");
        QTest::newRow("no name") << DeviceInfo{"id-1", std::nullopt, DevicePlatform::desktop, "proof-1"}
                                 << QByteArray(R"({"deviceIdentifier":"id-1","deviceProof":"proof-1",)"
                                               R"("platform":"DESKTOP"})");
        QTest::newRow("no proof") << DeviceInfo{"id-1", "studio-pc", DevicePlatform::desktop, std::nullopt}
                                  << QByteArray(R"({"deviceIdentifier":"id-1","deviceName":"studio-pc",)"
                                                R"("platform":"DESKTOP"})");
        // An empty string is a value and keeps its member as "". Only nullopt leaves the member
        // out.
        QTest::newRow("empty name is still a name")
            << DeviceInfo{"id-1", "", DevicePlatform::desktop, std::nullopt}
            << QByteArray(R"({"deviceIdentifier":"id-1","deviceName":"","platform":"DESKTOP"})");
        QTest::newRow("other platform") << DeviceInfo{"id-1", std::nullopt, DevicePlatform::ios, std::nullopt}
                                        << QByteArray(R"({"deviceIdentifier":"id-1","platform":"IOS"})");
    }
    void jsonHasItsMembersInOrderAndOmitsUnknownOnes()
    {
        QFETCH(DeviceInfo, info);
        QFETCH(QByteArray, expected);
        QCOMPARE(wire(info), expected);
    }

    void platformFromWireValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("ANDROID") << "ANDROID" << int(DevicePlatform::android);
        QTest::newRow("IOS") << "IOS" << int(DevicePlatform::ios);
        QTest::newRow("WEB") << "WEB" << int(DevicePlatform::web);
        QTest::newRow("DESKTOP") << "DESKTOP" << int(DevicePlatform::desktop);
        // Matching is exact: "ios" and "WEB " are not recognised and give desktop, just as an
        // unknown or empty text does, so an unexpected value still yields a platform.
        QTest::newRow("lower case") << "ios" << int(DevicePlatform::desktop);
        QTest::newRow("with a blank") << "WEB " << int(DevicePlatform::desktop);
        QTest::newRow("unknown") << "MACOS" << int(DevicePlatform::desktop);
        QTest::newRow("empty") << "" << int(DevicePlatform::desktop);
    }
    void platformFromWireValue()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(int(DevicePlatform::fromWireValue(text)), expected);
    }

    void platformsInOrderWithTheirWireValues()
    {
        QStringList wireValues;
        for (auto value : DevicePlatform::values) {
            wireValues << DevicePlatform(value).wireValue();
        }
        // Compares the whole list, so adding, removing or moving a platform fails here until the
        // expectation is changed too.
        QCOMPARE(wireValues, QStringList({"ANDROID", "IOS", "WEB", "DESKTOP"}));
    }

    // The proof stored for the address, else the last one stored, else none.
    void buildChoosesTheProof_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("address with its own proof, typed differently")
            << " Ana@Example.com " << std::optional<QString>("proof-ana");
        // No entry ends in this address, so the builder falls back to "device.proof".
        QTest::newRow("new address") << "ben@example.com" << std::optional<QString>("proof-last");
        QTest::newRow("blank address") << "" << std::optional<QString>("proof-last");
    }
    void buildChoosesTheProof()
    {
        QFETCH(QString, email);
        QFETCH(std::optional<QString>, expected);
        Fixture f;
        // The keys are spelled out, so renaming one in the storage fails here; proofs already
        // stored under the old name would no longer be found.
        f.keychain->entries()["device.proof.email.ana@example.com"] = "proof-ana";
        f.keychain->entries()["device.proof"] = "proof-last";
        DeviceInfoBuilder builder(f.storage, std::make_shared<FakeDeviceInfoSource>("studio-pc"));
        const DeviceInfo info = vardek::test::await(builder.build(email));
        QCOMPARE(info, (DeviceInfo{kId, "studio-pc", DevicePlatform::desktop, expected}));
    }

    void buildWithoutAnyProofOrName()
    {
        Fixture f;
        // The fake gets no name and the keychain holds only the identifier, so both optional
        // members must be missing from the JSON.
        DeviceInfoBuilder builder(f.storage, std::make_shared<FakeDeviceInfoSource>());
        const DeviceInfo info = vardek::test::await(builder.build("ana@example.com"));
        QCOMPARE(wire(info), "{\"deviceIdentifier\":\"" + kId.toUtf8() + "\",\"platform\":\"DESKTOP\"}");
    }

    void buildOnAFirstSignInCreatesTheIdentifier()
    {
        Fixture f;
        // Drops the identifier that the fixture planted, so the builder has to have one created.
        f.keychain->entries().clear();
        DeviceInfoBuilder builder(f.storage, std::make_shared<FakeDeviceInfoSource>("pc"));
        const DeviceInfo info = vardek::test::await(builder.build("ana@example.com"));
        QVERIFY(SecureStorage::isWellFormedDeviceIdentifier(info.deviceIdentifier));
        // The identifier handed out must also be the one stored, or the next sign-in would show a
        // different device.
        QCOMPARE(f.keychain->entries().value(keychain_keys::kDeviceIdentifier), info.deviceIdentifier);
    }

    void systemSourceGivesTheHostName()
    {
        // The expected name is asked of Qt at run time because it differs from machine to machine.
        QCOMPARE(LinuxDeviceInfoSource().computerName(), QSysInfo::machineHostName());
    }

    void providerBuildsOverTheStoreItWatches()
    {
        Fixture f;
        f.keychain->entries()["device.proof"] = "proof-last";
        state::Container container;
        // Both overrides are set before the builder is read, so it is made over the fixture's
        // store and the fake source.
        container.overrideWithValue(secureStorageProvider, f.storage);
        container.overrideWithValue(deviceInfoSourceProvider,
                                    std::shared_ptr<DeviceInfoSource>(std::make_shared<FakeDeviceInfoSource>("pc")));
        const auto builder = container.read(deviceInfoBuilderProvider);
        // Each part shows where it came from: kId and "proof-last" from the fixture's keychain,
        // "pc" from the fake. This address has no proof of its own here, so the general one is
        // used.
        QCOMPARE(vardek::test::await(builder->build("ana@example.com")),
                 (DeviceInfo{kId, "pc", DevicePlatform::desktop, "proof-last"}));
    }
};

QTEST_GUILESS_MAIN(DeviceInfoTest)
#include "tst_device_info.moc"
