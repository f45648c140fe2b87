/*
 * Checks form text one rule at a time and returns the message of the first rule that fails, so the
 * order of the tests decides what the user reads. Trimming happens on a copy: a value that passes
 * may still have blanks around it, and a caller that stores it has to trim it itself.
 */
#include "core/utils/validators.h"

#include <QRegularExpression>

#include <algorithm>

namespace vardek {

namespace {

QString atMostMessage(int max)
{
    return QStringLiteral("Must be at most %1 characters").arg(max);
}

// Both bounds are included, and an empty text gives false.
bool containsAny(const QString &value, char16_t first, char16_t last)
{
    return std::any_of(value.cbegin(), value.cend(), [first, last](QChar c) {
        return c.unicode() >= first && c.unicode() <= last;
    });
}

} // namespace

std::optional<QString> Validators::email(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) {
        return QStringLiteral("Email is required");
    }
    // Case-sensitive, over the whole value; "\s" covers Unicode white space as well.
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    if (!pattern.match(trimmed).hasMatch()) {
        return QStringLiteral("Enter a valid email address");
    }
    return std::nullopt;
}

std::optional<QString> Validators::requiredField(const QString &value, const QString &requiredMessage,
                                                 std::optional<int> maxLength)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) {
        return requiredMessage;
    }
    // A text of exactly the maximum length passes.
    if (maxLength && trimmed.size() > *maxLength) {
        return atMostMessage(*maxLength);
    }
    return std::nullopt;
}

std::optional<QString> Validators::maxLength(const QString &value, int max)
{
    if (value.trimmed().size() > max) {
        return atMostMessage(max);
    }
    return std::nullopt;
}

std::optional<QString> Validators::newPassword(const QString &value)
{
    if (value.isEmpty()) {
        return QStringLiteral("Password is required");
    }
    // A character outside the basic plane, such as an emoji, takes two code units, so four of them
    // already reach 8.
    if (value.size() < 8) {
        return QStringLiteral("Password must be at least 8 characters");
    }
    if (value.size() > 128) {
        return QStringLiteral("Password must be at most 128 characters");
    }
    // Accented letters count towards the length but not as a letter of either case: "Éclairs1" has
    // 8 characters and is refused for lacking an upper-case letter.
    if (!containsAny(value, u'a', u'z') || !containsAny(value, u'A', u'Z') || !containsAny(value, u'0', u'9')) {
        return QStringLiteral("Password must contain an uppercase letter, a lowercase letter, and a number");
    }
    return std::nullopt;
}

} // namespace vardek
