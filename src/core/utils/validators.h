#pragma once

// The rules of the form fields, with their messages. Each returns the message to show, or nothing
// when the value is acceptable. A null text (no value) counts as empty; none of them throws.
// Lengths are counted in UTF-16 code units.

#include <QString>

#include <optional>

namespace vardek {

class Validators {
public:
    Validators() = delete;

    // Trimmed: empty gives "Email is required"; then it must be some characters, "@", some
    // characters, ".", some characters, none of them white space or "@".
    static std::optional<QString> email(const QString &value);
    // Trimmed: empty gives the caller's message; longer than maxLength (when given) gives the
    // at-most message.
    static std::optional<QString> requiredField(const QString &value, const QString &requiredMessage,
                                                std::optional<int> maxLength = std::nullopt);
    // Trimmed and longer than max: "Must be at most N characters". Empty is acceptable.
    static std::optional<QString> maxLength(const QString &value, int max);
    // Not trimmed: required, 8 to 128 characters, and somewhere an ASCII lower-case letter, an
    // ASCII upper-case letter and a digit 0-9.
    static std::optional<QString> newPassword(const QString &value);
};

} // namespace vardek
