#pragma once

// How the answers of the provider's service read: the envelope of a successful answer, the
// failure body and the exception it becomes, and which failed refreshes end the session. Pure
// functions of what came over the wire, for ApiClient (and the fuzz target that feeds them
// anything).

#include "core/network/api_exception.h"
#include "core/network/error_code.h"
#include "core/network/http_transport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace vardek::service_answer {

// A successful answer's body: its JSON value, null when empty, the text itself when not JSON.
QJsonValue decodeSuccessBody(const QByteArray &body);
// {"success": true, "data": value} gives value; anything else stays as it is.
QJsonValue unwrapEnvelope(const QJsonValue &body);
// The failure body as an object; none when it is not a JSON object. A redirect is a failure of
// its own whose body is never read.
std::optional<QJsonObject> failureObject(const HttpOutcome &outcome);
// The code of a failed answer whose body is a JSON object (UNKNOWN when its "errorCode" is
// missing, not text or not a known code); none for any other failure.
std::optional<ErrorCode> extractErrorCode(const HttpOutcome &outcome);
// The exception a failure reaches the caller as.
ApiException toApiException(const HttpOutcome &outcome);
// Whether a failed token refresh ends the session (code: extractErrorCode of the failure).
bool refreshFailureEndsSession(const HttpOutcome &outcome, std::optional<ErrorCode> code);

} // namespace vardek::service_answer
