// qtkeychain on a KDE session whose KWallet does not answer. This is where qtkeychain has a
// plain-text fallback (a settings file); it must stay switched off: every call fails, and nothing
// is written in the clear.

#include "keychain_test_checks.h"

using namespace vardek;
using namespace vardek::test;

class WithoutKWalletTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        const QStringList missing = PrivateSessionBus::missingPrograms(PrivateSessionBus::SecretService::none);
        if (!missing.isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("needs %1 (scripts/install-deps installs it)").arg(missing.join(", "))));
        }
        pretendDesktop("KDE4");
        bus_ = std::make_unique<PrivateSessionBus>(PrivateSessionBus::SecretService::none);
        QVERIFY2(bus_->isReady(), qPrintable(bus_->errorString()));
    }

    void backendCallsFail() { checkBackendCallsFail(secret_); }
    void storeReadsFailAndWritesAreDropped() { checkStoreReadsFailAndWritesAreDropped(secret_); }
    void nothingLandsOnDiskInTheClear() { checkNothingInTheClear(*bus_, secret_); }

private:
    std::unique_ptr<PrivateSessionBus> bus_;
    const QString secret_ = QStringLiteral("eyJ.never-in-the-clear.%1").arg(QUuid::createUuid().toString(QUuid::Id128));
};

QTEST_GUILESS_MAIN(WithoutKWalletTest)
#include "tst_qt_keychain_without_kwallet.moc"
