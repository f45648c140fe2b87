#pragma once

// A document server for the ranged reader: HTTP/1.1 on a raw QTcpServer at 127.0.0.1, inside the
// caller's event loop. It serves documents by path with HEAD, GET and "Range: bytes=a-b" (206 and
// Content-Range), and takes per-test knobs that a real server shows now and then: HEAD refused
// (405), Range ignored (200 with the whole file), a short 206, a required Authorization value
// (401 otherwise), a body that stalls after N bytes, a connection dropped after N bytes, a
// changed Content-Range, redirects. Scripted replies take precedence over the documents, one use
// each, in order. Every request is recorded.
//
// QtHttpServer cannot stall a body half-way, which is why this is a raw socket server.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace vardek::test {

class FakeRangeServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;
        // The connection it came on: 1 for the first accepted, and so on.
        int connection = 0;
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
    };

    struct Reply {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // The Content-Length sent; the body's size when none.
        std::optional<qint64> contentLength;
        // Send only this many body bytes, then keep the connection open and silent.
        std::optional<qint64> stallAfter;
        // Send only this many body bytes, then close the connection.
        std::optional<qint64> dropAfter;
        // Close the connection without any answer.
        bool dropAtOnce = false;
        // Keep the connection open and never answer.
        bool hang = false;
        // Send the head this many bytes at a time, one piece per turn of the event loop (as a
        // slow or hostile server trickles it), then the body.
        std::optional<int> headPiece;
    };

    struct Knobs {
        // HEAD answered with this status (and no length) when not 200.
        int headStatus = 200;
        // HEAD answered 200 without a Content-Length.
        bool headWithoutLength = false;
        // A Range header is ignored: 200 with the whole document.
        bool ignoreRange = false;
        // A 206 body this many bytes shorter than asked (its Content-Length says so too).
        qint64 shortBy = 0;
        // Content-Range sent instead of the true one; an empty value leaves the header out.
        std::optional<QByteArray> contentRange;
        // Requests whose Authorization differs from this are answered 401.
        std::optional<QByteArray> requiredAuthorization;
        // Bodies of GET answers stall after this many bytes.
        std::optional<qint64> stallAfter;
        // Connections of GET answers are dropped after this many body bytes.
        std::optional<qint64> dropAfter;
    };

    explicit FakeRangeServer(QObject *parent = nullptr);
    ~FakeRangeServer() override;

    bool listen(quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port>" + path.
    QUrl url(const QString &path) const;

    void addDocument(const QByteArray &path, QByteArray bytes);
    void setKnobs(const Knobs &knobs) { knobs_ = knobs; }
    Knobs &knobs() { return knobs_; }
    // The next matching request (any method when empty) gets this reply instead.
    void enqueue(Reply reply, const QByteArray &method = {});
    // Answers every request to `path` with a redirect to `location`.
    void addRedirect(const QByteArray &path, const QByteArray &location, int status = 302);
    void clearRedirects() { redirects_.clear(); }

    const QList<Request> &requests() const { return requests_; }
    int requestCount(const QByteArray &method = {}) const;
    // The Range headers of the GET requests, in order.
    QList<QByteArray> ranges() const;
    qint64 bodyBytesSent() const { return bodyBytesSent_; }
    void clearRecord();
    // Open connections (stalled ones included), and every connection accepted so far.
    int openConnections() const;
    int acceptedConnections() const { return accepted_; }
    // Closes every connection (stalled ones included).
    void dropAll();

    // A well-formed reply of the document for a request.
    Reply documentReply(const Request &request, const QByteArray &document) const;

signals:
    void requestReceived(const vardek::test::FakeRangeServer::Request &request);

private:
    struct Connection;
    void onNewConnection();
    void onReadable(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);
    void write(QTcpSocket *socket, const Request &request, const Reply &reply);
    void sendNow(QTcpSocket *socket, const QByteArray &head, const QByteArray &body);

    QTcpServer *server_ = nullptr;
    QHash<QByteArray, QByteArray> documents_;
    QHash<QByteArray, QPair<QByteArray, int>> redirects_;
    QList<QPair<QByteArray, Reply>> script_;
    Knobs knobs_;
    QList<Request> requests_;
    QHash<QTcpSocket *, QByteArray> buffers_;
    QHash<QTcpSocket *, int> serials_;
    int accepted_ = 0;
    qint64 bodyBytesSent_ = 0;
};

} // namespace vardek::test
