#pragma once

// A typed key of the keychain. Each feature declares the keys it owns beside its code, and reads
// and writes them through the one store (SecureStorage::read / write / remove), so they share its
// queue, its time limits and its silence about failures:
//
//     inline constexpr KeychainKey<bool> railExpandedKey{"shell.rail_expanded"};
//     co_await storage->write(railExpandedKey, true);
//     const std::optional<bool> expanded = co_await storage->read(railExpandedKey);
//
// KeychainCodec<T> says how a value is written as text and read back; a text it cannot read
// gives no value.

#include <QString>

#include <optional>

namespace vardek {

template <typename T>
struct KeychainCodec;

// The text as stored.
template <>
struct KeychainCodec<QString> {
    static QString encode(const QString &value) { return value; }
    static std::optional<QString> decode(const QString &text) { return text; }
};

// "true" or "false", exactly.
template <>
struct KeychainCodec<bool> {
    static QString encode(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    static std::optional<bool> decode(const QString &text)
    {
        if (text == QLatin1String("true")) {
            return true;
        }
        if (text == QLatin1String("false")) {
            return false;
        }
        return std::nullopt;
    }
};

// A decimal integer (QString::toInt).
template <>
struct KeychainCodec<int> {
    static QString encode(int value) { return QString::number(value); }
    static std::optional<int> decode(const QString &text)
    {
        bool ok = false;
        const int value = text.toInt(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    }
};

template <typename T>
struct KeychainKey {
    using Value = T;
    // The key's name in the keychain, such as "shell.rail_expanded".
    const char *name;

    QString text() const { return QString::fromLatin1(name); }
};

// Keys made of a prefix and a part (one per user, per lesson, …): family.at(part).
template <typename T>
struct KeychainKeyFamily {
    using Value = T;
    const char *prefix;

    QString text(const QString &part) const { return QString::fromLatin1(prefix) + part; }
};

} // namespace vardek
