#pragma once

// The failures of the ranged document reads. HttpStatusException is the only one that carries an
// HTTP status (a 401 is what the reader's retry rule reacts to); the others say what else went
// wrong: a time-out, an answer of the wrong length, a reader used too early, a closed client, or
// an address the reader refuses. None of them carries a token or a header value.

#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace vardek {

class PdfReadError : public std::runtime_error {
public:
    explicit PdfReadError(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

// An answer outside what the reader accepts, with its status when one came.
class HttpStatusException : public PdfReadError {
public:
    HttpStatusException(const QString &message, std::optional<int> statusCode)
        : PdfReadError(message), statusCode_(statusCode)
    {
    }
    std::optional<int> statusCode() const { return statusCode_; }

private:
    std::optional<int> statusCode_;
};

// No answer (or no complete body) within the time-out.
class PdfTimeoutError : public PdfReadError {
public:
    PdfTimeoutError(const QString &message, std::chrono::milliseconds duration)
        : PdfReadError(message), duration_(duration)
    {
    }
    std::chrono::milliseconds duration() const { return duration_; }

private:
    std::chrono::milliseconds duration_;
};

// An answer of the wrong length.
class PdfFormatError : public PdfReadError {
public:
    using PdfReadError::PdfReadError;
};

// The reader used in a state that does not allow it ("PDF size has not been probed yet.").
class PdfStateError : public PdfReadError {
public:
    using PdfReadError::PdfReadError;
};

// The reader's HTTP client was closed; nothing was sent, or the transfer was aborted.
class PdfClientClosedError : public PdfReadError {
public:
    PdfClientClosedError() : PdfReadError(QStringLiteral("The document reader was closed.")) {}
};

// The connection failed before a complete answer (refused, dropped, TLS refused, too many
// redirects).
class PdfConnectionError : public PdfReadError {
public:
    using PdfReadError::PdfReadError;
};

// An address that the reader does not read (another scheme, or plain http to a host that is
// neither loopback nor the legacy site).
class PdfAddressError : public PdfReadError {
public:
    using PdfReadError::PdfReadError;
};

} // namespace vardek
