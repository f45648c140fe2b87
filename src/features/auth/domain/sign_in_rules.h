#pragma once

// Rules of the sign-in and password pages that do not depend on widgets.

#include <QJsonValue>
#include <QString>

#include <optional>

namespace vardek::auth {

// The wait the service asks for after too many sign-in attempts: the "retryAfterSeconds" detail
// rounded to the nearest second (halves away from zero) and kept within 1 … 3600; 30 when the
// details carry no number.
int retryAfterSeconds(const QJsonValue &details);

// "Too many attempts. Try again in 45 seconds." / "… in 1:30."
QString retryCountdownText(int seconds);

// The checklist under a new password.
struct PasswordChecklist {
    bool longEnough = false; // at least 8 characters
    bool hasUppercase = false;
    bool hasLowercase = false;
    bool hasDigit = false;

    bool allMet() const { return longEnough && hasUppercase && hasLowercase && hasDigit; }
};
PasswordChecklist passwordChecklist(const QString &password);

// The confirmation of a new password must repeat it exactly (nothing is trimmed): "Passwords do
// not match" otherwise.
std::optional<QString> passwordConfirmationError(const QString &newPassword, const QString &confirmation);

// The text with every white-space character taken out (what the e-mail field accepts).
QString withoutWhitespace(const QString &text);

} // namespace vardek::auth
