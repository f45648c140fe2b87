/*
 * Holds the rules of the sign-in and password pages as plain functions without state: the wait
 * after a rate limit and its text, the password checks, and the cleaning of typed text.
 */
#include "features/auth/domain/sign_in_rules.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace vardek::auth {

int retryAfterSeconds(const QJsonValue &details)
{
    constexpr int kDefault = 30;
    // Details that are not an object become an empty one, so they end in the default too, as does
    // a number sent as text.
    const QJsonValue value = details.toObject().value(QStringLiteral("retryAfterSeconds"));
    if (!value.isDouble() || !std::isfinite(value.toDouble())) {
        return kDefault;
    }
    const double rounded = std::round(value.toDouble()); // halves away from zero
    // Clamped before the cast, so a huge number cannot overflow int: 0 gives 1, 2.5 gives 3, 7200
    // gives 3600.
    return static_cast<int>(std::clamp(rounded, 1.0, 3600.0));
}

QString retryCountdownText(int seconds)
{
    // 59 gives "59 seconds", 60 gives "1:00", 125 gives "2:05".
    const QString wait = seconds < 60
                             ? QStringLiteral("%1 seconds").arg(seconds)
                             : QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("Too many attempts. Try again in %1.").arg(wait);
}

PasswordChecklist passwordChecklist(const QString &password)
{
    PasswordChecklist checklist;
    checklist.longEnough = password.size() >= 8;
    for (const QChar c : password) {
        // Only A to Z count; an accented capital does not.
        checklist.hasUppercase |= c >= QLatin1Char('A') && c <= QLatin1Char('Z');
        checklist.hasLowercase |= c >= QLatin1Char('a') && c <= QLatin1Char('z');
        checklist.hasDigit |= c >= QLatin1Char('0') && c <= QLatin1Char('9');
    }
    return checklist;
}

std::optional<QString> passwordConfirmationError(const QString &newPassword, const QString &confirmation)
{
    if (confirmation == newPassword) {
        return std::nullopt;
    }
    return QStringLiteral("Passwords do not match");
}

QString withoutWhitespace(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        // Drops inner white space as well, unlike trimmed(): "ab 12" becomes "ab12".
        if (!c.isSpace()) {
            kept.append(c);
        }
    }
    return kept;
}

} // namespace vardek::auth
