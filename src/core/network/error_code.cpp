/*
 * Translates failure codes to their wire texts and back. Both directions rest on the one switch in
 * wireValue: the reverse lookup compares the text with what wireValue gives for each entry of
 * kAllErrorCodes, so there is no second table to keep in step. Text that matches nothing becomes
 * `unknown` instead of an error.
 */
#include "core/network/error_code.h"

namespace vardek {

QString wireValue(ErrorCode code)
{
    // Without a default branch a compiler can warn when a new member has no case here.
    switch (code) {
    case ErrorCode::validationError: return QStringLiteral("VALIDATION_ERROR");
    case ErrorCode::internalServerError: return QStringLiteral("INTERNAL_SERVER_ERROR");
    case ErrorCode::notFound: return QStringLiteral("NOT_FOUND");
    case ErrorCode::unauthorized: return QStringLiteral("UNAUTHORIZED");
    case ErrorCode::forbidden: return QStringLiteral("FORBIDDEN");
    case ErrorCode::conflict: return QStringLiteral("CONFLICT");
    case ErrorCode::tooManyRequests: return QStringLiteral("TOO_MANY_REQUESTS");
    case ErrorCode::databaseError: return QStringLiteral("DATABASE_ERROR");
    case ErrorCode::invalidCredentials: return QStringLiteral("INVALID_CREDENTIALS");
    case ErrorCode::loginRateLimited: return QStringLiteral("LOGIN_RATE_LIMITED");
    case ErrorCode::accountDisabled: return QStringLiteral("ACCOUNT_DISABLED");
    case ErrorCode::invalidRefreshToken: return QStringLiteral("INVALID_REFRESH_TOKEN");
    case ErrorCode::refreshTokenReused: return QStringLiteral("REFRESH_TOKEN_REUSED");
    case ErrorCode::invalidResetToken: return QStringLiteral("INVALID_RESET_TOKEN");
    case ErrorCode::deviceLimitExceeded: return QStringLiteral("DEVICE_LIMIT_EXCEEDED");
    case ErrorCode::deviceRevoked: return QStringLiteral("DEVICE_REVOKED");
    case ErrorCode::deviceProofInvalid: return QStringLiteral("DEVICE_PROOF_INVALID");
    case ErrorCode::fileTooLarge: return QStringLiteral("FILE_TOO_LARGE");
    case ErrorCode::quizAttemptLimitReached: return QStringLiteral("QUIZ_ATTEMPT_LIMIT_REACHED");
    case ErrorCode::quizAttemptExpired: return QStringLiteral("QUIZ_ATTEMPT_EXPIRED");
    case ErrorCode::assignmentPastDue: return QStringLiteral("ASSIGNMENT_PAST_DUE");
    case ErrorCode::assignmentAlreadySubmitted: return QStringLiteral("ASSIGNMENT_ALREADY_SUBMITTED");
    case ErrorCode::mustChangePassword: return QStringLiteral("MUST_CHANGE_PASSWORD");
    case ErrorCode::murvexUnavailable: return QStringLiteral("MURVEX_UNAVAILABLE");
    case ErrorCode::murvexBotBound: return QStringLiteral("MURVEX_BOT_BOUND");
    case ErrorCode::networkError: return QStringLiteral("NETWORK_ERROR");
    case ErrorCode::unknown: return QStringLiteral("UNKNOWN");
    }
    // Reached just for a value that is no declared member, such as one made by a cast.
    return QStringLiteral("UNKNOWN");
}

ErrorCode errorCodeFromWireValue(const std::optional<QString> &text)
{
    // No text and unrecognised text end alike, so a caller cannot tell them apart from the result.
    if (!text) {
        return ErrorCode::unknown;
    }
    // A member left out of kAllErrorCodes is never found here, even with a case in wireValue: its
    // text would come back as `unknown`. "NOT_FOUND" matches at the third entry; "not_found"
    // matches none.
    for (ErrorCode code : kAllErrorCodes) {
        if (wireValue(code) == *text) {
            return code;
        }
    }
    return ErrorCode::unknown;
}

} // namespace vardek
