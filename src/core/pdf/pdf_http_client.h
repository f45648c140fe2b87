#pragma once

// The plain HTTP client of the ranged document reads (not the provider's REST client): one per
// reader, with its own connection pool. It sends exactly the headers it is given (plus Host and
// "Accept-Encoding: identity"), waits for an answer's head within a time-out, and lets the caller
// read the body as a stream (the bounded reads are pdf_byte_range.cpp's, each with a time-out).
// `close` aborts every transfer and refuses later requests without sending anything.
//
// It speaks HTTP/1.1 itself (pdf_http_wire.h) over a QTcpSocket, or a QSslSocket with the
// system's verification for https, on the thread that uses it (the main loop): a block's bytes go
// from the socket to the reader without a network thread between them, which is what a block's
// time mostly was. One connection per origin is kept alive between requests; a request that
// finds its kept-alive connection closed by the server before any byte of the answer is sent once
// more on a new connection.
//
// Redirects are followed here, by hand: at most five, each to an address the reader may read,
// and the caller's headers (the Authorization header and the legacy site's) go along only while
// the redirect stays on the first address's origin. The Range header always goes along.

#include "core/async/clock.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include <qcoro/qcorotask.h>


namespace vardek {

// Request headers by name (as given by the headers provider).
using PdfHeaders = QMap<QByteArray, QByteArray>;

// The same headers as text (as the repositories give them), UTF-8 both ways.
inline PdfHeaders pdfHeadersOf(const QMap<QString, QString> &headers)
{
    PdfHeaders out;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        out.insert(it.key().toUtf8(), it.value().toUtf8());
    }
    return out;
}

inline QMap<QString, QString> textHeadersOf(const PdfHeaders &headers)
{
    QMap<QString, QString> out;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        out.insert(QString::fromUtf8(it.key()), QString::fromUtf8(it.value()));
    }
    return out;
}

class PdfHttpAnswer;

class PdfHttpClient {
public:
    static constexpr int kMaxRedirects = 5;

    // legacySiteOrigin: the one origin besides loopback that may be read over plain http.
    explicit PdfHttpClient(Clock &clock, QString legacySiteOrigin);
    ~PdfHttpClient();

    PdfHttpClient(const PdfHttpClient &) = delete;
    PdfHttpClient &operator=(const PdfHttpClient &) = delete;

    // Sends the request and completes with the answer's head once it has come (status and
    // headers; the body is read through the answer). `headers` are the caller's (they follow a
    // redirect only on the same origin); `range` is the Range header's value, if any. Fails with
    // PdfTimeoutError when no head came within `timeout`, PdfConnectionError when the
    // connection failed, PdfAddressError for a refused address, PdfClientClosedError once closed.
    QCoro::Task<std::shared_ptr<PdfHttpAnswer>> send(QByteArray method, QUrl url, PdfHeaders headers,
                                                     std::optional<QByteArray> range,
                                                     std::chrono::milliseconds timeout);

    // Gives, for a body of the given length (Content-Length), an empty array with room for it
    // that the body is read into, or a null array (the body then gets new memory as it comes).
    using BodyRoom = std::function<QByteArray(qint64 length)>;
    void setBodyRoom(BodyRoom room) { bodyRoom_ = std::move(room); }

    // Starts the connection to the address's origin, when none is open, so that the first
    // request finds it ready; sends nothing. Ignored for an address the reader refuses and once
    // closed.
    void connectAhead(const QUrl &url);

    // Aborts every transfer (their readers fail), closes every connection and refuses every
    // later request. Idempotent.
    void close();
    bool isClosed() const { return closed_; }

    // Requests sent so far (redirect hops included) and body bytes received; for benchmarks.
    qint64 requestCount() const { return requestCount_; }
    qint64 bytesReceived() const { return *bytesReceived_; }
    // Bytes of answer heads looked at while waiting for their end and parsing them: about once
    // each, however the server splits a head.
    qint64 headBytesExamined() const { return headBytesExamined_; }

private:
    friend class PdfHttpAnswer;
    struct Exchange;
    struct Connection;
    QCoro::Task<std::shared_ptr<PdfHttpAnswer>> sendOnce(QByteArray method, QUrl url, PdfHeaders headers,
                                                         std::optional<QByteArray> range,
                                                         std::chrono::milliseconds timeout);
    std::shared_ptr<Connection> idleConnection(const QString &origin) const;
    std::shared_ptr<Connection> openConnection(const QUrl &url);
    void start(const std::shared_ptr<Exchange> &exchange);
    void onReadable(const std::shared_ptr<Connection> &connection);
    void onEnded(const std::shared_ptr<Connection> &connection);
    // The exchange on the connection has its whole answer: the connection is idle again, or
    // closed when it cannot carry another request.
    void release(const std::shared_ptr<Connection> &connection, bool reusable);
    void drop(const std::shared_ptr<Connection> &connection);
    void fail(const std::shared_ptr<Exchange> &exchange, std::exception_ptr failure);

    Clock &clock_;
    QString legacySiteOrigin_;
    BodyRoom bodyRoom_;
    bool closed_ = false;
    qint64 requestCount_ = 0;
    qint64 headBytesExamined_ = 0;
    std::shared_ptr<qint64> bytesReceived_ = std::make_shared<qint64>(0);
    std::unordered_set<std::shared_ptr<Exchange>> live_;
    std::vector<std::shared_ptr<Connection>> connections_;
};

// One answer: status, headers, and its body as a stream.
class PdfHttpAnswer {
public:
    ~PdfHttpAnswer();

    int status() const { return status_; }
    // The value of a header (name without regard to case), or a null array.
    QByteArray header(const QByteArray &name) const;
    // The content length that the transport reports, if any (the answer's framing).
    std::optional<qint64> transportLength() const { return transportLength_; }
    // The clock of the client that sent the request.
    Clock &clock() const { return *clock_; }

    // The body as a stream, for readers of their own (pdf_byte_range.cpp). `listen` makes
    // `onChunk` the one listener and calls it at once, then on every new piece of the body and at
    // its end; a null listener stops listening. `takeChunk` gives the bytes that came since the
    // last call (moved, not copied). Once `bodyEnded`, `bodyError` tells why when it was no normal
    // end (the transfer's failure, or PdfClientClosedError), null otherwise. `cancel` stops
    // listening and the transfer: the connection is given up, which is no failure.
    void listen(std::function<void()> onChunk);
    QByteArray takeChunk();
    bool bodyEnded() const;
    std::exception_ptr bodyError() const;
    void cancel();

private:
    friend class PdfHttpClient;
    struct Body;
    PdfHttpAnswer() = default;

    int status_ = 0;
    QList<QPair<QByteArray, QByteArray>> headers_;
    std::optional<qint64> transportLength_;
    std::shared_ptr<PdfHttpClient::Exchange> exchange_;
    Clock *clock_ = nullptr;
};

} // namespace vardek
