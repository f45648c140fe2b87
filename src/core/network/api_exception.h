#pragma once

// The one failure type of the provider's service: every verb of ApiClient throws it.
// Its texts come from the service's failure body or from a fixed sentence; a token never
// goes into it.

#include "core/network/error_code.h"

#include <QJsonValue>
#include <QString>

#include <exception>
#include <string>

namespace vardek {

class ApiException : public std::exception {
public:
    ApiException(ErrorCode errorCode, QString message, int statusCode = 0, QJsonValue details = QJsonValue());

    // A failure without an answer: NETWORK_ERROR, status 0, no details.
    static ApiException network(QString message);
    // A request that creates or changes something ended without an answer after it may have
    // reached the service: NETWORK_ERROR, status 0, and isOutcomeUnknown(). Whoever sent it
    // settles it by reading what the service holds before sending anything again.
    static ApiException unknownOutcome(QString message);

    ErrorCode errorCode() const { return errorCode_; }
    // A sentence for the user.
    const QString &message() const { return message_; }
    // The HTTP status of the failed answer; 0 when no answer came.
    int statusCode() const { return statusCode_; }
    // The failure body's "details"; null when it had none.
    const QJsonValue &details() const { return details_; }
    // Whether the service may have done what the request asked (see unknownOutcome).
    bool isOutcomeUnknown() const { return outcomeUnknown_; }

    // "ApiException(" code ", " status "): " message
    QString toString() const;
    const char *what() const noexcept override { return what_.c_str(); }

private:
    ErrorCode errorCode_;
    QString message_;
    int statusCode_;
    QJsonValue details_;
    bool outcomeUnknown_ = false;
    std::string what_;
};

} // namespace vardek
