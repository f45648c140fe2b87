#pragma once

// Checks shared by the tests that run qtkeychain against a real (or a missing) keychain service.

#include "core/storage/qt_keychain_backend.h"
#include "core/storage/secure_storage.h"
#include "support/await.h"
#include "support/private_session_bus.h"

#include <QDirIterator>
#include <QSettings>
#include <QTest>

namespace vardek::test {

// The files under the folder whose bytes contain the text.
inline QStringList filesContaining(const QString &folder, const QByteArray &text)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text)) {
            found << file.fileName();
        }
    }
    return found;
}

// Makes qtkeychain pick its backend as on a desktop of this kind (it decides once per process,
// from these variables, at its first job): "" for none in particular, "KDE4" for KWallet.
inline void pretendDesktop(const QByteArray &desktop)
{
    for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "KDE_FULL_SESSION", "KDE_SESSION_VERSION"}) {
        qunsetenv(name);
    }
    if (desktop == "KDE4") {
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        qputenv("KDE_SESSION_VERSION", "4");
    }
}

// With no keychain service every call of the backend fails.
inline void checkBackendCallsFail(const QString &secret)
{
    QtKeychainBackend keychain;
    QVERIFY_THROWS_EXCEPTION(KeychainError, await(keychain.write(QStringLiteral("auth.access_token"), secret)));
    QVERIFY_THROWS_EXCEPTION(KeychainError, await(keychain.read(QStringLiteral("auth.access_token"))));
    QVERIFY_THROWS_EXCEPTION(KeychainError, await(keychain.remove(QStringLiteral("auth.access_token"))));
}

// The store reports failed reads (so the session owner signs the user out) and drops writes
// without an error; the device identifier lives on in its file.
inline void checkStoreReadsFailAndWritesAreDropped(const QString &secret)
{
    SecureStorage storage(std::make_shared<QtKeychainBackend>());
    await(storage.saveTokens(secret, secret));
    await(storage.saveDeviceProof(secret, QStringLiteral("ana@example.com")));
    QVERIFY(await(storage.readAccessTokenResult()) == (StoredRead{std::nullopt, true}));
    QCOMPARE(await(storage.readRefreshToken()), std::nullopt);
    QCOMPARE(await(storage.readCachedUser()), std::nullopt);
    QCOMPARE(await(storage.readDeviceProof(QStringLiteral("ana@example.com"))), std::nullopt);
    await(storage.clearSession());
    const QString identifier = await(storage.readOrCreateDeviceIdentifier());
    QVERIFY(SecureStorage::isWellFormedDeviceIdentifier(identifier));
    QCOMPARE(await(storage.readOrCreateDeviceIdentifier()), identifier);
}

// No file holds the secret, and qtkeychain's plain-text fallback (a settings file named after
// the service) was never written.
inline void checkNothingInTheClear(const PrivateSessionBus &bus, const QString &secret)
{
    const QString fallback = QSettings(QString::fromLatin1(QtKeychainBackend::kServiceName)).fileName();
    QVERIFY2(fallback.startsWith(bus.clientHomePath()), qPrintable(fallback));
    QVERIFY2(!QFileInfo::exists(fallback), qPrintable(fallback));
    QCOMPARE(filesContaining(bus.rootPath(), secret.toUtf8()), QStringList());
    QCOMPARE(filesContaining(bus.rootPath(), secret.toUtf8().toBase64()), QStringList());
}

} // namespace vardek::test
