#pragma once

// The platform keychain through qtkeychain: the Secret Service (or KWallet) on Linux, the
// Keychain on macOS, the Credential Store on Windows. All keys live under one service name.
//
// Nothing is ever written in the clear: qtkeychain's plain-text fallback is switched off for
// every job, so a machine without a keychain service gets errors, not a settings file.

#include "core/storage/keychain_backend.h"

namespace vardek {

class QtKeychainBackend final : public KeychainBackend {
public:
    static constexpr char kServiceName[] = "Halvora Vardek";

    explicit QtKeychainBackend(QString service = QString::fromLatin1(kServiceName));

    QString service() const { return service_; }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString service_;
};

} // namespace vardek
