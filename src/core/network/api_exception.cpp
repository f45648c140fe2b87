/*
 * Builds the failure's fields, its printable text and its two ready-made network failures.
 */
#include "core/network/api_exception.h"

namespace vardek {

// what_ is declared last, so toString() finds the code, message and status already filled.
ApiException::ApiException(ErrorCode errorCode, QString message, int statusCode, QJsonValue details)
    : errorCode_(errorCode),
      message_(std::move(message)),
      statusCode_(statusCode),
      details_(std::move(details)),
      what_(toString().toStdString())
{
}

ApiException ApiException::network(QString message)
{
    return ApiException(ErrorCode::networkError, std::move(message));
}

ApiException ApiException::unknownOutcome(QString message)
{
    ApiException exception(ErrorCode::networkError, std::move(message));
    // Set after construction; what_ stays right because toString() leaves this flag out.
    exception.outcomeUnknown_ = true;
    return exception;
}

QString ApiException::toString() const
{
    return QStringLiteral("ApiException(%1, %2): %3").arg(wireValue(errorCode_), QString::number(statusCode_), message_);
}

} // namespace vardek
