#pragma once

// An HTTP/1.1 server for tests and the demo service. It listens on 127.0.0.1 only and runs inside
// the caller's event loop (no threads), so a test drives it with the same loop that drives the
// client under test.
//
// - Routes: a handler per method and path pattern; a segment ":name" captures a path parameter.
// - Scripted answers: queued per method and pattern, they take precedence over the route for a
//   number of uses or for ever: a fixed answer, an answer after a delay, a dropped connection, a
//   request that is never answered, or the route's own answer after a delay.
// - A Date header on every answer: IMF-fixdate of the clock's time by default; the RFC 850 or
//   asctime form, a fixed instant, any raw text, or none on request.
// - Every request is recorded (method, path, decoded query, headers, body, arrival order).
//
// Handlers run when the request arrives; a delay holds back only the writing of the answer. The
// query is decoded as forms are: "+" reads as a blank.
//
// Keep-alive is the default for HTTP/1.1; several connections are served side by side, and the
// requests of one connection are answered in order. Bodies may come with Content-Length or in
// chunks.
//
// Note on dropped connections: QNetworkAccessManager re-sends a request by itself (up to twice)
// when a kept-alive connection closes before any byte of the answer. When the client must see the
// failure, script the drop for three uses or for ever.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTcpServer;

namespace vardek {
class Clock;
}

namespace vardek::test {

// Header fields in the order given; names are compared without regard to case.
class HttpHeaders {
public:
    using Entry = std::pair<QByteArray, QByteArray>;

    void add(const QByteArray &name, const QByteArray &value);
    // Replaces every field of that name with one field.
    void set(const QByteArray &name, const QByteArray &value);
    void remove(const QByteArray &name);

    bool contains(const QByteArray &name) const;
    // The first field of that name, or the fallback.
    QByteArray value(const QByteArray &name, const QByteArray &fallback = {}) const;
    QList<QByteArray> values(const QByteArray &name) const;
    const QList<Entry> &entries() const { return entries_; }
    bool isEmpty() const { return entries_.isEmpty(); }

private:
    QList<Entry> entries_;
};

// One request as the server received it.
struct RecordedRequest {
    int sequence = -1;     // arrival order on this server, from 0
    int connectionId = -1; // the connection that carried it, from 1
    QByteArray method;
    QByteArray target;     // the request target as sent (path and query, still encoded)
    QString path;          // decoded path without the query
    QList<std::pair<QString, QString>> query; // decoded query pairs in their order
    HttpHeaders headers;
    QByteArray body;
    QDateTime receivedAt;  // by the server's clock
    QHash<QString, QString> params; // path parameters of the route or script that matched

    QByteArray header(const QByteArray &name) const { return headers.value(name); }
    bool hasHeader(const QByteArray &name) const { return headers.contains(name); }
    // The first value of the query key, or a null string.
    QString queryValue(const QString &key) const;
    bool hasQuery(const QString &key) const;
    QString param(const QString &name) const { return params.value(name); }
    // The token of an "Authorization: Bearer …" header, or a null string.
    QString bearerToken() const;
    // The body read as JSON; undefined when it is not JSON.
    QJsonValue json() const;
    // The body read as a JSON object; empty when it is not one.
    QJsonObject jsonObject() const;
};

// The three forms of an HTTP date.
enum class HttpDateForm {
    ImfFixdate, // Sun, 06 Nov 1994 08:49:37 GMT
    Rfc850,     // Sunday, 06-Nov-94 08:49:37 GMT
    Asctime,    // Sun Nov  6 08:49:37 1994
};

// What the Date header of every answer carries.
class DateHeader {
public:
    // The clock's current time (the default: IMF-fixdate).
    static DateHeader current(HttpDateForm form = HttpDateForm::ImfFixdate);
    // Always the same instant.
    static DateHeader fixed(const QDateTime &instant, HttpDateForm form = HttpDateForm::ImfFixdate);
    // Exactly this text, for instance one that is no date at all.
    static DateHeader raw(const QByteArray &text);
    // No Date header.
    static DateHeader absent();

    // The header's text at the given current time, or nothing when absent.
    std::optional<QByteArray> textAt(const QDateTime &now) const;

    // Formats a UTC instant in one of the three forms, with English names.
    static QByteArray format(const QDateTime &instant, HttpDateForm form);

private:
    enum class Kind { Current, Fixed, Raw, Absent };
    Kind kind_ = Kind::Current;
    HttpDateForm form_ = HttpDateForm::ImfFixdate;
    QDateTime instant_;
    QByteArray text_;
};

// The writing end of a long-lived answer (a server-sent-event stream): bytes go out as written;
// close() ends the body by closing the connection.
class FakeStreamWriter {
public:
    virtual ~FakeStreamWriter() = default;
    virtual bool isOpen() const = 0;
    virtual void write(const QByteArray &bytes) = 0;
    virtual void close() = 0;
};

// An answer of a route handler or a script.
struct FakeResponse {
    enum class Kind {
        Answer,    // send status, headers and body
        FromRoute, // let the route's handler answer (scripts only; keeps the script's delay)
        Drop,      // close the connection without an answer
        Hang,      // keep the connection open and never answer
        Stream,    // send status and headers, then hand the body's writer to onStream
    };

    Kind kind = Kind::Answer;
    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    std::chrono::milliseconds delay{0}; // on the server's clock, before the answer (or the drop)
    std::function<void(std::shared_ptr<FakeStreamWriter>)> onStream;

    static FakeResponse json(int status, const QJsonValue &body);
    static FakeResponse text(int status, const QByteArray &body,
                             const QByteArray &contentType = "text/plain; charset=utf-8");
    static FakeResponse empty(int status);
    static FakeResponse drop();
    static FakeResponse hang();
    static FakeResponse fromRoute();
    // A long-lived body without a length; the connection closes when the writer closes.
    static FakeResponse stream(int status, HttpHeaders headers,
                               std::function<void(std::shared_ptr<FakeStreamWriter>)> onStream);

    FakeResponse withHeader(const QByteArray &name, const QByteArray &value) const;
    FakeResponse withDelay(std::chrono::milliseconds by) const;
};

class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeResponse(const RecordedRequest &)>;

    // clock: drives delays and the Date header; null means the system clock.
    explicit FakeHttpServer(Clock *clock = nullptr, QObject *parent = nullptr);
    ~FakeHttpServer() override;

    // Listens on 127.0.0.1 (port 0: any free port). False when the port is taken.
    bool listen(quint16 port = 0);
    void close();
    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>".
    QUrl baseUrl() const;

    Clock &clock() const { return *clock_; }

    // Routes. method "*" matches every method. A later route for the same method and pattern
    // replaces the earlier one; otherwise the first route added that matches answers.
    void route(const QByteArray &method, const QString &pattern, Handler handler);
    // Answers requests that no route matches (default: 404 with a short text).
    void setFallback(Handler handler);

    // Scripted answers for requests that match method and pattern, used before the route:
    // each script answers `times` requests, scripts of one method and pattern in the order given.
    void script(const QByteArray &method, const QString &pattern, FakeResponse response, int times = 1);
    void scriptForever(const QByteArray &method, const QString &pattern, FakeResponse response);
    void clearScripts();
    void clearScripts(const QByteArray &method, const QString &pattern);
    // Uses left of the scripts for method and pattern; -1 when one of them is for ever.
    int pendingScripts(const QByteArray &method, const QString &pattern) const;

    void setDateHeader(DateHeader header);
    DateHeader dateHeader() const { return dateHeader_; }

    // The record of requests, in arrival order.
    const QList<RecordedRequest> &requests() const { return requests_; }
    // The recorded requests whose method and path match (method "*" matches every method).
    QList<RecordedRequest> requests(const QByteArray &method, const QString &pattern) const;
    int count(const QByteArray &method, const QString &pattern) const;
    std::optional<RecordedRequest> last(const QByteArray &method, const QString &pattern) const;
    void clearRequests();

    int connectionsAccepted() const { return connectionsAccepted_; }
    int openConnections() const;
    // Closes every open connection, including hung ones.
    void closeAllConnections();

    // Whether a path matches a pattern; fills the parameters when given.
    static bool matches(const QString &pattern, const QString &path, QHash<QString, QString> *params = nullptr);

Q_SIGNALS:
    // A request has arrived (after it was recorded).
    void requestReceived(const vardek::test::RecordedRequest &request);
    // An answer was written; status 0 when the connection was dropped instead.
    void requestAnswered(const vardek::test::RecordedRequest &request, int status);

private:
    struct Route;
    struct Script;
    class Connection;
    friend class Connection;

    void onNewConnection();
    void dispatch(Connection *connection, RecordedRequest request);
    void deliver(Connection *connection, const RecordedRequest &request, FakeResponse response);
    QByteArray serialise(const FakeResponse &response, bool keepAlive) const;
    void connectionFinished(Connection *connection);

    Clock *clock_;
    QTcpServer *tcp_;
    std::vector<Route> routes_;
    std::vector<Script> scripts_;
    Handler fallback_;
    DateHeader dateHeader_;
    QList<RecordedRequest> requests_;
    std::vector<std::unique_ptr<Connection>> connections_;
    int connectionsAccepted_ = 0;
    int nextSequence_ = 0;
};

} // namespace vardek::test
