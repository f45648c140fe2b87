// The rules of the form fields (core/utils/validators.h) and of the sign-in and password pages,
// on any text; two texts for the rules that compare them (split at the first byte 0x00).

#include "core/utils/validators.h"
#include "features/auth/domain/sign_in_rules.h"
#include "targets/fuzz_input.h"

using namespace vardek;

int fuzzValidators(const uint8_t *data, size_t size)
{
    const auto [first, second] = fuzz::split(fuzz::bytes(data, size));
    const QString value = QString::fromUtf8(first);
    const QString other = QString::fromUtf8(second);

    (void)Validators::email(value);
    (void)Validators::requiredField(value, QStringLiteral("Required"));
    (void)Validators::requiredField(value, QStringLiteral("Required"), int(other.size()));
    (void)Validators::maxLength(value, int(other.size()));
    const std::optional<QString> newPassword = Validators::newPassword(value);
    const auth::PasswordChecklist checklist = auth::passwordChecklist(value);
    // A password that passes the field's rule meets every line of the checklist under it.
    VARDEK_FUZZ_CHECK(newPassword || checklist.allMet());

    VARDEK_FUZZ_CHECK(!auth::passwordConfirmationError(value, value));
    (void)auth::passwordConfirmationError(value, other);

    const QString compact = auth::withoutWhitespace(value);
    VARDEK_FUZZ_CHECK(auth::withoutWhitespace(compact) == compact);
    (void)auth::retryCountdownText(int(qChecksum(first)) % 4000);
    return 0;
}
