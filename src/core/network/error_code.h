#pragma once

// The failure codes of the provider's service. Each member has a fixed wire value; the order of
// the members is the order in which errorCodeFromWireValue searches.

#include <QString>

#include <array>
#include <optional>

namespace vardek {

enum class ErrorCode {
    validationError,
    internalServerError,
    notFound,
    unauthorized,
    forbidden,
    conflict,
    tooManyRequests,
    databaseError,
    invalidCredentials,
    loginRateLimited,
    accountDisabled,
    invalidRefreshToken,
    refreshTokenReused,
    invalidResetToken,
    deviceLimitExceeded,
    deviceRevoked,
    deviceProofInvalid,
    fileTooLarge,
    quizAttemptLimitReached,
    quizAttemptExpired,
    assignmentPastDue,
    assignmentAlreadySubmitted,
    mustChangePassword,
    murvexUnavailable,
    murvexBotBound,
    networkError,
    unknown,
};

// Every member, in declaration order.
inline constexpr std::array<ErrorCode, 27> kAllErrorCodes = {
    ErrorCode::validationError,      ErrorCode::internalServerError,
    ErrorCode::notFound,             ErrorCode::unauthorized,
    ErrorCode::forbidden,            ErrorCode::conflict,
    ErrorCode::tooManyRequests,      ErrorCode::databaseError,
    ErrorCode::invalidCredentials,   ErrorCode::loginRateLimited,
    ErrorCode::accountDisabled,      ErrorCode::invalidRefreshToken,
    ErrorCode::refreshTokenReused,   ErrorCode::invalidResetToken,
    ErrorCode::deviceLimitExceeded,  ErrorCode::deviceRevoked,
    ErrorCode::deviceProofInvalid,   ErrorCode::fileTooLarge,
    ErrorCode::quizAttemptLimitReached, ErrorCode::quizAttemptExpired,
    ErrorCode::assignmentPastDue,    ErrorCode::assignmentAlreadySubmitted,
    ErrorCode::mustChangePassword,   ErrorCode::murvexUnavailable,
    ErrorCode::murvexBotBound,       ErrorCode::networkError,
    ErrorCode::unknown,
};

// "VALIDATION_ERROR", "NOT_FOUND", …
QString wireValue(ErrorCode code);

// The first member whose wire value equals the text exactly (case-sensitive); `unknown` for no
// text or no match.
ErrorCode errorCodeFromWireValue(const std::optional<QString> &text);

} // namespace vardek
