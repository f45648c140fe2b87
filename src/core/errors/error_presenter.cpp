/*
 * Chooses the sentence a user reads for a failure and shows it in a snack bar. An ApiException is
 * mapped by its error code: some codes have a fixed text, three build theirs from the exception's
 * details, and the rest keep the exception's own message. Any other exception gets one generic
 * sentence. Both entry forms, exception_ptr and exception reference, lead to the same mapping, and
 * showSnackBar first drops the codes that are reported elsewhere.
 */
#include "core/errors/error_presenter.h"

#include "core/errors/snack_bar.h"
#include "core/utils/app_date_format.h"

#include <QJsonObject>

#include <optional>

namespace vardek {

namespace {

const QString kGenericMessage = QStringLiteral("Something went wrong. Please try again.");

// The detail under key when details is an object and the value is a JSON number without a
// fraction. Qt's JSON reader keeps no trace of how a number was written, so 2.0 reads as 2.
std::optional<qint64> integerDetail(const ApiException &exception, const QString &key)
{
    // Details may be any JSON value, so the shape is checked first; a missing key then reads as
    // undefined and fails the number test below.
    if (!exception.details().isObject()) {
        return std::nullopt;
    }
    const QJsonValue value = exception.details().toObject().value(key);
    // Integral numbers within 64 bits come back as qlonglong, every other number as a double.
    const QVariant variant = value.toVariant();
    // For example, 3 arrives as LongLong and is accepted, while 2.5 stays a double and the string
    // "3" is no number, so both give nothing and the caller falls back to the exception's message.
    if (!value.isDouble() || variant.typeId() != QMetaType::LongLong) {
        return std::nullopt;
    }
    return variant.toLongLong();
}

// Gives nothing when details is no object, the key is missing, the value is not a string or the
// string is not an ISO 8601 date and time, so callers have a single failure case to handle.
std::optional<QDateTime> dateTimeDetail(const ApiException &exception, const QString &key)
{
    if (!exception.details().isObject()) {
        return std::nullopt;
    }
    const QJsonValue value = exception.details().toObject().value(key);
    if (!value.isString()) {
        return std::nullopt;
    }
    QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed;
}

// The sign-in screen shows a device-limit failure in its own dialog.
bool isSilentCode(ErrorCode code)
{
    return code == ErrorCode::deviceLimitExceeded;
}

QString messageForApiException(const ApiException &exception)
{
    // The switch has no default label, so a compiler that checks enum switches can point out a
    // newly added code that has no decision here.
    switch (exception.errorCode()) {
    case ErrorCode::tooManyRequests:
        return QStringLiteral("The server is busy. Wait a moment and try again.");
    case ErrorCode::invalidCredentials:
        return QStringLiteral("Incorrect email or password.");
    case ErrorCode::loginRateLimited:
        return QStringLiteral("Too many attempts. Try again in a few minutes.");
    case ErrorCode::accountDisabled:
        return QStringLiteral("Your account has been disabled. Please contact your administrator.");
    case ErrorCode::invalidResetToken:
        return QStringLiteral("This reset link is invalid or has expired. Please request a new one.");
    // This code is silent in snack bars but still has a sentence, for callers that ask for the
    // text directly.
    case ErrorCode::deviceLimitExceeded:
        return ErrorPresenter::deviceLimitMessage(exception);
    case ErrorCode::deviceProofInvalid:
        return QStringLiteral("This device's registration could not be confirmed. Ask an administrator to log this "
                              "device out, then sign in again.");
    case ErrorCode::fileTooLarge:
        return QStringLiteral("This file is too large to upload.");
    case ErrorCode::quizAttemptLimitReached:
        return ErrorPresenter::quizAttemptLimitMessage(exception);
    case ErrorCode::quizAttemptExpired:
        return QStringLiteral("The time limit for this attempt has expired. It was submitted automatically with "
                              "whatever answers were saved.");
    case ErrorCode::assignmentPastDue:
        return ErrorPresenter::assignmentPastDueMessage(exception);
    case ErrorCode::assignmentAlreadySubmitted:
        return QStringLiteral("This assignment has already been submitted. Wait for your instructor to request a "
                              "resubmission.");
    case ErrorCode::mustChangePassword:
        return QStringLiteral("You must change your password before continuing.");
    case ErrorCode::validationError:
    case ErrorCode::internalServerError:
    case ErrorCode::notFound:
    case ErrorCode::unauthorized:
    case ErrorCode::forbidden:
    case ErrorCode::conflict:
    case ErrorCode::databaseError:
    case ErrorCode::invalidRefreshToken:
    case ErrorCode::refreshTokenReused:
    case ErrorCode::deviceRevoked:
    case ErrorCode::murvexUnavailable:
    case ErrorCode::murvexBotBound:
    case ErrorCode::networkError:
    case ErrorCode::unknown:
        break;
    }
    // The service's own sentence (or the client's for a request without an answer), as it came.
    return exception.message();
}

} // namespace

// An exception_ptr can only be inspected by rethrowing it. The ApiException handler must come
// before the catch-all, and catching by reference avoids slicing a derived exception.
QString ErrorPresenter::messageFor(const std::exception_ptr &error)
{
    if (!error) {
        return kGenericMessage;
    }
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &exception) {
        return messageForApiException(exception);
    } catch (...) {
        return kGenericMessage;
    }
}

QString ErrorPresenter::messageFor(const std::exception &error)
{
    // The pointer form of dynamic_cast gives null on a mismatch instead of throwing, so other
    // exceptions fall through to the generic text and their what() is never shown.
    if (const auto *exception = dynamic_cast<const ApiException *>(&error)) {
        return messageForApiException(*exception);
    }
    return kGenericMessage;
}

QString ErrorPresenter::deviceLimitMessage(const ApiException &exception)
{
    const auto maxDevices = integerDetail(exception, QStringLiteral("maxDevices"));
    // With maxDevices 3 the text reads "You've reached the 3-device limit"; without a usable
    // number the exception's own message is returned, so no sentence appears with a gap in it.
    if (!maxDevices) {
        return exception.message();
    }
    return QStringLiteral("You've reached the %1-device limit for this account. Ask an administrator to reset a "
                          "device or raise your limit.")
        .arg(*maxDevices);
}

QString ErrorPresenter::quizAttemptLimitMessage(const ApiException &exception)
{
    const auto maxAttempts = integerDetail(exception, QStringLiteral("maxAttempts"));
    if (!maxAttempts) {
        return exception.message();
    }
    return QStringLiteral("You've used all %1 attempt(s) for this quiz.").arg(*maxAttempts);
}

QString ErrorPresenter::assignmentPastDueMessage(const ApiException &exception)
{
    const auto dueAt = dateTimeDetail(exception, QStringLiteral("dueAt"));
    // A missing or unparsable dueAt falls back to the exception's message, as the two limit
    // messages above do for their numbers.
    if (!dueAt) {
        return exception.message();
    }
    return QStringLiteral("The due date for this assignment (%1) has passed and late submissions are not allowed.")
        .arg(AppDateFormat::full(*dueAt));
}

bool ErrorPresenter::isSilent(const std::exception_ptr &error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so null is answered first. It counts
    // as not silent, which means showSnackBar still shows the generic sentence for it.
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &exception) {
        return isSilentCode(exception.errorCode());
    } catch (...) {
        return false;
    }
}

void ErrorPresenter::showSnackBar(QWidget *context, const std::exception_ptr &error)
{
    // The widget is tested first because it is dereferenced to find the host; with null nothing is
    // shown.
    if (context && !isSilent(error)) {
        SnackBarHost::of(*context).show(SnackBarContent{.message = messageFor(error)});
    }
}

void ErrorPresenter::showSnackBar(QWidget *context, const std::exception &error)
{
    const auto *exception = dynamic_cast<const ApiException *>(&error);
    // The same rule as in the exception_ptr overload, without a rethrow. The cast result must be
    // tested before its code is read, since it is null for any exception other than an
    // ApiException; those always get a bar.
    if (context && !(exception && isSilentCode(exception->errorCode()))) {
        SnackBarHost::of(*context).show(SnackBarContent{.message = messageFor(error)});
    }
}

} // namespace vardek
