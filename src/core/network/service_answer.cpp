#include "core/network/service_answer.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vardek::service_answer {

namespace {

const QString kUnexpectedError = QStringLiteral("An unexpected error occurred.");
const QString kTimedOut = QStringLiteral("The request timed out. Please check your connection and try again.");
const QString kCheckConnection = QStringLiteral("Please check your connection");
const QString kNetworkError = QStringLiteral("A network error occurred. Please try again.");
const QString kOutcomeUnknown = QStringLiteral(
    "The connection was lost before the service answered, so this may or may not have been saved.");
const QString kAnswerTooLarge = QStringLiteral("The service's answer was too large to read.");
const QString kRedirectNotFollowed =
    QStringLiteral("The service answered with a redirect to another address, which the app does not follow.");

// Any JSON value (an object, a list, a number, text, null), or none when the body is not JSON.
// An object or a list is read as it stands; any other value inside a list of one, since a JSON
// document holds only those two.
std::optional<QJsonValue> parseJson(const QByteArray &body)
{
    QJsonParseError error;
    const QByteArrayView text = QByteArrayView(body).trimmed();
    if (text.startsWith('{') || text.startsWith('[')) {
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError) {
            return std::nullopt;
        }
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    }
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1) {
        return std::nullopt;
    }
    return document.array().at(0);
}

// The sentence of a failure without an answer.
QString networkErrorMessage(HttpOutcome::NoAnswer noAnswer)
{
    switch (noAnswer) {
    case HttpOutcome::NoAnswer::timedOut: return kTimedOut;
    case HttpOutcome::NoAnswer::noConnection: return kCheckConnection;
    default: return kNetworkError;
    }
}

} // namespace

// A successful answer's body: its JSON value, null when empty, the text itself when not JSON.
QJsonValue decodeSuccessBody(const QByteArray &body)
{
    if (QByteArrayView(body).trimmed().isEmpty()) {
        return QJsonValue(QJsonValue::Null);
    }
    if (auto value = parseJson(body)) {
        return *value;
    }
    return QJsonValue(QString::fromUtf8(body));
}

// {"success": true, "data": value} gives value; anything else stays as it is.
QJsonValue unwrapEnvelope(const QJsonValue &body)
{
    if (!body.isObject()) {
        return body;
    }
    const QJsonObject object = body.toObject();
    const QJsonValue success = object.value(u"success");
    if (success.isBool() && success.toBool() && object.contains(u"data")) {
        return object.value(u"data");
    }
    return body;
}

// The failure body as an object; none when it is not a JSON object. A redirect is a failure of
// its own whose body is never read.
std::optional<QJsonObject> failureObject(const HttpOutcome &outcome)
{
    if (!outcome.status || outcome.isRedirect()) {
        return std::nullopt;
    }
    const auto value = parseJson(outcome.body);
    if (!value || !value->isObject()) {
        return std::nullopt;
    }
    return value->toObject();
}

// The code of a failed answer whose body is a JSON object (UNKNOWN when its "errorCode" is
// missing, not text or not a known code); none for any other failure.
std::optional<ErrorCode> extractErrorCode(const HttpOutcome &outcome)
{
    const auto object = failureObject(outcome);
    if (!object) {
        return std::nullopt;
    }
    const QJsonValue code = object->value(u"errorCode");
    return errorCodeFromWireValue(code.isString() ? std::optional(code.toString()) : std::nullopt);
}

ApiException toApiException(const HttpOutcome &outcome)
{
    if (outcome.outcomeUnknown) {
        return ApiException::unknownOutcome(kOutcomeUnknown);
    }
    switch (outcome.noAnswer) {
    case HttpOutcome::NoAnswer::timedOut:
    case HttpOutcome::NoAnswer::noConnection:
    case HttpOutcome::NoAnswer::other: return ApiException::network(networkErrorMessage(outcome.noAnswer));
    case HttpOutcome::NoAnswer::refusedRedirect: return ApiException(ErrorCode::unknown, kRedirectNotFollowed, 0);
    case HttpOutcome::NoAnswer::tooLarge: return ApiException(ErrorCode::unknown, kAnswerTooLarge, 0);
    case HttpOutcome::NoAnswer::none: break;
    }
    const int status = outcome.status.value_or(0);
    if (outcome.isRedirect()) {
        return ApiException(ErrorCode::unknown, kRedirectNotFollowed, status);
    }
    const auto object = failureObject(outcome);
    if (!object) {
        return ApiException(ErrorCode::unknown, kUnexpectedError, status);
    }
    const QJsonValue message = object->value(u"message");
    const QJsonValue details = object->value(u"details");
    return ApiException(*extractErrorCode(outcome), message.isString() ? message.toString() : kUnexpectedError,
                        status, details.isUndefined() ? QJsonValue(QJsonValue::Null) : details);
}

bool refreshFailureEndsSession(const HttpOutcome &outcome, std::optional<ErrorCode> code)
{
    if (!outcome.status) {
        return false;
    }
    const int status = *outcome.status;
    if (status == 429 || status >= 500) {
        return false;
    }
    if (code == ErrorCode::tooManyRequests || code == ErrorCode::networkError) {
        return false;
    }
    if (code == ErrorCode::invalidRefreshToken || code == ErrorCode::refreshTokenReused
        || code == ErrorCode::deviceRevoked || code == ErrorCode::accountDisabled) {
        return true;
    }
    return status == 401 || status == 403;
}

} // namespace vardek::service_answer
