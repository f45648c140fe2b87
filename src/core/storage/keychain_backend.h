#pragma once

// The platform keychain as SecureStorage sees it: an asynchronous text key-value store.
// Every operation may fail (it throws KeychainError) or, on a bad day, never answer.

#include <QString>

#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace vardek {

class KeychainError : public std::runtime_error {
public:
    explicit KeychainError(const QString &what) : std::runtime_error(what.toStdString()) {}
};

class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;

    // The stored text, or nothing when the key is absent. Throws KeychainError on failure.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Throws KeychainError on failure.
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Deleting an absent key succeeds. Throws KeychainError on failure.
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace vardek
