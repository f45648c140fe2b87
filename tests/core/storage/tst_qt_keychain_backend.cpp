// A real round trip through qtkeychain to a gnome-keyring on a private session bus.

#include "keychain_test_checks.h"

#include "features/murvex/data/murvex_session_keys.h"

#include <QJsonObject>

using namespace vardek;
using namespace vardek::test;

class QtKeychainBackendTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests. A skip or a failure here keeps all of them from running, so they
    // can rely on a ready bus.
    void initTestCase()
    {
        const QStringList missing = PrivateSessionBus::missingPrograms(PrivateSessionBus::SecretService::gnomeKeyring);
        if (!missing.isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("needs %1 (scripts/install-deps installs them)").arg(missing.join(", "))));
        }
        // Must come before the first keychain job of the process, or the variables of the desktop
        // running the test would decide the backend.
        pretendDesktop("");
        bus_ = std::make_unique<PrivateSessionBus>(PrivateSessionBus::SecretService::gnomeKeyring);
        QVERIFY2(bus_->isReady(), qPrintable(bus_->errorString()));
    }

    void backendWritesReadsAndDeletes()
    {
        QtKeychainBackend keychain;
        const QString key = QStringLiteral("test.round_trip");
        // The accented letters check that text outside ASCII survives the trip, and the random
        // part keeps the value from matching anything stored earlier.
        const QString secret = QStringLiteral("eyJhbGciOi.ünïcødé-secret.%1").arg(QUuid::createUuid().toString());

        // An absent key reads as no value and does not throw, unlike a keychain that cannot be
        // reached.
        QCOMPARE(vardek::test::await(keychain.read(key)), std::nullopt);
        vardek::test::await(keychain.write(key, secret));
        QCOMPARE(vardek::test::await(keychain.read(key)), std::optional<QString>(secret));
        // Writing to a key that exists replaces its value.
        vardek::test::await(keychain.write(key, QStringLiteral("second")));
        QCOMPARE(vardek::test::await(keychain.read(key)), std::optional<QString>(QStringLiteral("second")));
        vardek::test::await(keychain.remove(key));
        QCOMPARE(vardek::test::await(keychain.read(key)), std::nullopt);
        // Deleting an absent key succeeds.
        vardek::test::await(keychain.remove(key));
    }

    void emptyTextIsStoredAsSuch()
    {
        QtKeychainBackend keychain;
        vardek::test::await(keychain.write(QStringLiteral("test.empty"), QString()));
        // Tells an empty entry from an absent one, which would be nullopt. A null and an empty
        // QString compare equal, so the test does not tell those two apart.
        QCOMPARE(vardek::test::await(keychain.read(QStringLiteral("test.empty"))), std::optional<QString>(QString()));
    }

    void servicesDoNotSeeEachOthersKeys()
    {
        QtKeychainBackend ours;
        // Uses the same key name under another service name, so only the service keeps the two
        // entries apart.
        QtKeychainBackend other(QStringLiteral("Another program"));
        vardek::test::await(other.write(QStringLiteral("auth.access_token"), QStringLiteral("theirs")));
        QCOMPARE(vardek::test::await(ours.read(QStringLiteral("auth.access_token"))), std::nullopt);
        // The tests share one keyring, so the foreign entry is taken out again.
        vardek::test::await(other.remove(QStringLiteral("auth.access_token")));
    }

    void secureStorageRoundTrip()
    {
        SecureStorage storage(std::make_shared<QtKeychainBackend>());
        const QString access = QStringLiteral("access.%1").arg(QUuid::createUuid().toString());
        // These writes are started without waiting for them. The reads below must still see their
        // values, so the storage has to keep its calls in order.
        storage.saveTokens(access, QStringLiteral("refresh-1"));
        storage.saveCachedUser(QJsonObject{{QStringLiteral("id"), QStringLiteral("u1")}});
        // The chat service's session: keys a feature ties to the session.
        storage.writeTexts({{QString::fromLatin1(murvex::murvexAccessTokenKey.name), QStringLiteral("m-access")},
                            {QString::fromLatin1(murvex::murvexUserIdKey.name), QStringLiteral("m-user")}});

        // The second field tells whether the read failed: false with a value here, and false
        // without one after the session is cleared.
        QVERIFY(vardek::test::await(storage.readAccessTokenResult()) == (StoredRead{access, false}));
        QCOMPARE(vardek::test::await(storage.readRefreshToken()), std::optional<QString>("refresh-1"));
        QCOMPARE(vardek::test::await(storage.readCachedUser()),
                 std::optional<QJsonObject>(QJsonObject{{QStringLiteral("id"), QStringLiteral("u1")}}));
        QCOMPARE(vardek::test::await(storage.read(murvex::murvexUserIdKey)), std::optional<QString>("m-user"));
        // This key was not written with the other two, so it must read as absent and not as an
        // error.
        QCOMPARE(vardek::test::await(storage.read(murvex::murvexRefreshTokenKey)), std::nullopt);

        const QString identifier = vardek::test::await(storage.readOrCreateDeviceIdentifier());
        QVERIFY(SecureStorage::isWellFormedDeviceIdentifier(identifier));
        QCOMPARE(vardek::test::await(storage.readOrCreateDeviceIdentifier()), identifier);

        // The secrets are in the keyring, which is encrypted: no file holds them in the clear.
        QCOMPARE(filesContaining(bus_->rootPath(), access.toUtf8()), QStringList());

        // Must also remove the feature's keys written through `writeTexts`, not just the tokens
        // and the cached user.
        vardek::test::await(storage.clearSession());
        QVERIFY(vardek::test::await(storage.readAccessTokenResult()) == (StoredRead{std::nullopt, false}));
        QCOMPARE(vardek::test::await(storage.readCachedUserResult()).value, std::nullopt);
        QCOMPARE(vardek::test::await(storage.read(murvex::murvexAccessTokenKey)), std::nullopt);
        // The device identifier survives the end of a session.
        QCOMPARE(vardek::test::await(storage.readOrCreateDeviceIdentifier()), identifier);
    }

private:
    // Created in `initTestCase` and shared by the tests; it stays null when the needed programs
    // are missing.
    std::unique_ptr<PrivateSessionBus> bus_;
};

QTEST_GUILESS_MAIN(QtKeychainBackendTest)
#include "tst_qt_keychain_backend.moc"
