/*
 * Runs a scriptable HTTP/1.x server on the loopback interface, inside the Qt event loop. Each
 * Connection parses its socket's bytes into requests, queues them and hands them one at a time to
 * dispatch(), which records the request and chooses a script, a route or the fallback. deliver()
 * then sends the chosen response, at once or after a delay on the given clock, and an answer that
 * keeps the connection open releases the next queued request. The server owns its connections and
 * removes a finished one on a later turn.
 */
#include "support/fake_http_server.h"

#include "core/async/clock.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QPointer>
#include <QTimer>

namespace vardek::test {

namespace {

// Applies while the blank line ending the head is still missing; more buffered bytes than this
// give 431.
constexpr qsizetype maxHeadSize = 64 * 1024;
// Limits both a declared Content-Length and the running total of a chunked body; more gives 413.
constexpr qint64 maxBodySize = 64LL * 1024 * 1024;

QByteArray normalisedMethod(const QByteArray &method)
{
    return method.trimmed().toUpper();
}

// Compares case-sensitively, so both sides must have gone through normalisedMethod(). Only the
// wanted side may be the wildcard.
bool methodMatches(const QByteArray &wanted, const QByteArray &actual)
{
    return wanted == "*" || wanted == actual;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Content Too Large";
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // A status without an entry still gets a phrase, so the status line keeps its three parts.
    default: return "Status";
    }
}

// Decodes one query component: "+" is a blank (as form-encoded queries have it), then percent
// escapes.
QString decodeQueryComponent(QByteArray text)
{
    // Must come before the percent decoding, or an escaped plus would turn into a blank too:
    // "a%2Bb+c" has to give "a+b c".
    text.replace('+', ' ');
    return QUrl::fromPercentEncoding(text);
}

// Fills the decoded path and query of a request from its target.
void decodeTarget(RecordedRequest &request)
{
    const QByteArray &target = request.target;
    const qsizetype mark = target.indexOf('?');
    // The path is decoded before it is matched, so an escaped slash separates segments: "/a%2Fb"
    // matches as "/a/b". A "+" stays a plus here.
    request.path = QUrl::fromPercentEncoding(mark < 0 ? target : target.left(mark));
    if (mark < 0) {
        return;
    }
    for (const QByteArray &pair : target.mid(mark + 1).split('&')) {
        if (pair.isEmpty()) {
            continue;
        }
        // Only the first "=" splits: "k=a=b" gives "k" and "a=b", while a bare "k" gives "k" with
        // an empty value.
        const qsizetype eq = pair.indexOf('=');
        request.query.append({decodeQueryComponent(eq < 0 ? pair : pair.left(eq)),
                              decodeQueryComponent(eq < 0 ? QByteArray() : pair.mid(eq + 1))});
    }
}

// A JSON value of any kind as compact text (QJsonDocument holds only objects and arrays).
QByteArray jsonText(const QJsonValue &value)
{
    if (value.isObject()) {
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    }
    if (value.isArray()) {
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    }
    // A scalar is wrapped in an array and the two brackets are cut off again: true becomes
    // "[true]", then "true".
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

// --- HttpHeaders

void HttpHeaders::add(const QByteArray &name, const QByteArray &value)
{
    // Names may repeat: values() gives all of them in order, value() just the first.
    entries_.append({name, value});
}

void HttpHeaders::set(const QByteArray &name, const QByteArray &value)
{
    // Drops every entry of that name, whatever its case, so exactly one remains, at the end of the
    // list.
    remove(name);
    add(name, value);
}

void HttpHeaders::remove(const QByteArray &name)
{
    entries_.removeIf([&](const Entry &e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; });
}

bool HttpHeaders::contains(const QByteArray &name) const
{
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry &e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QByteArray HttpHeaders::value(const QByteArray &name, const QByteArray &fallback) const
{
    for (const auto &e : entries_) {
        if (e.first.compare(name, Qt::CaseInsensitive) == 0) {
            return e.second;
        }
    }
    return fallback;
}

QList<QByteArray> HttpHeaders::values(const QByteArray &name) const
{
    QList<QByteArray> result;
    for (const auto &e : entries_) {
        if (e.first.compare(name, Qt::CaseInsensitive) == 0) {
            result.append(e.second);
        }
    }
    return result;
}

// --- RecordedRequest

QString RecordedRequest::queryValue(const QString &key) const
{
    // The first of several equal keys wins. hasQuery() tells a missing key from one with an empty
    // value.
    for (const auto &[k, v] : query) {
        if (k == key) {
            return v;
        }
    }
    return {};
}

bool RecordedRequest::hasQuery(const QString &key) const
{
    return std::any_of(query.begin(), query.end(), [&](const auto &pair) { return pair.first == key; });
}

QString RecordedRequest::bearerToken() const
{
    const QByteArray value = header("Authorization").trimmed();
    // The value is already trimmed, so a scheme without a token is "Bearer", 6 characters, and
    // fails the length test. The scheme's case does not matter.
    if (value.size() < 7 || value.left(7).compare("Bearer ", Qt::CaseInsensitive) != 0) {
        return {};
    }
    return QString::fromLatin1(value.mid(7).trimmed());
}

QJsonValue RecordedRequest::json() const
{
    QJsonParseError error{};
    // The brackets let a bare scalar parse as well. The size test then turns away an empty body
    // (no element) and text such as "1,2" (two elements).
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + body + "]", &error);
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1) {
        // Undefined marks an unreadable body and stays distinct from a body that is a JSON null.
        return QJsonValue(QJsonValue::Undefined);
    }
    return wrapped.array().first();
}

QJsonObject RecordedRequest::jsonObject() const
{
    // A body that is not an object, or not JSON, gives an empty object.
    return json().toObject();
}

// --- DateHeader

DateHeader DateHeader::current(HttpDateForm form)
{
    DateHeader h;
    h.kind_ = Kind::Current;
    h.form_ = form;
    return h;
}

DateHeader DateHeader::fixed(const QDateTime &instant, HttpDateForm form)
{
    DateHeader h;
    h.kind_ = Kind::Fixed;
    h.form_ = form;
    h.instant_ = instant;
    return h;
}

DateHeader DateHeader::raw(const QByteArray &text)
{
    DateHeader h;
    h.kind_ = Kind::Raw;
    h.text_ = text;
    return h;
}

DateHeader DateHeader::absent()
{
    DateHeader h;
    h.kind_ = Kind::Absent;
    return h;
}

// Only the Current kind uses `now`; no value means that the header is left out of the answer.
std::optional<QByteArray> DateHeader::textAt(const QDateTime &now) const
{
    switch (kind_) {
    case Kind::Current: return format(now, form_);
    case Kind::Fixed: return format(instant_, form_);
    case Kind::Raw: return text_;
    case Kind::Absent: return std::nullopt;
    }
    return std::nullopt;
}

QByteArray DateHeader::format(const QDateTime &instant, HttpDateForm form)
{
    // Fixed English names, because the header must not follow the locale of the machine.
    static const char *const shortDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const longDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                           "Friday", "Saturday", "Sunday"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDateTime utc = instant.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    // dayOfWeek() runs from 1 (Monday) to 7 (Sunday), so Sunday gives index 6. The instant must be
    // valid, since its day and month index the tables.
    const int weekday = d.dayOfWeek() - 1;
    const char *month = months[d.month() - 1];
    switch (form) {
    case HttpDateForm::ImfFixdate:
        return QByteArray(shortDays[weekday]) + ", " + QByteArray::number(d.day()).rightJustified(2, '0') + ' '
            + month + ' ' + QByteArray::number(d.year()).rightJustified(4, '0') + ' '
            + t.toString(QStringLiteral("HH:mm:ss")).toLatin1() + " GMT";
    // Here the year keeps two digits: 2024 % 100 gives "24", and 2005 gives "05".
    case HttpDateForm::Rfc850:
        return QByteArray(longDays[weekday]) + ", " + QByteArray::number(d.day()).rightJustified(2, '0') + '-'
            + month + '-' + QByteArray::number(d.year() % 100).rightJustified(2, '0') + ' '
            + t.toString(QStringLiteral("HH:mm:ss")).toLatin1() + " GMT";
    // The day is padded with a blank instead of a zero (5 becomes " 5"), and no zone is written
    // although the time is UTC.
    case HttpDateForm::Asctime:
        return QByteArray(shortDays[weekday]) + ' ' + month + ' ' + QByteArray::number(d.day()).rightJustified(2, ' ')
            + ' ' + t.toString(QStringLiteral("HH:mm:ss")).toLatin1() + ' ' + QByteArray::number(d.year());
    }
    return {};
}

// --- FakeResponse

FakeResponse FakeResponse::json(int status, const QJsonValue &body)
{
    FakeResponse r;
    r.status = status;
    r.body = jsonText(body);
    r.headers.set("Content-Type", "application/json; charset=utf-8");
    return r;
}

FakeResponse FakeResponse::text(int status, const QByteArray &body, const QByteArray &contentType)
{
    FakeResponse r;
    r.status = status;
    r.body = body;
    r.headers.set("Content-Type", contentType);
    return r;
}

FakeResponse FakeResponse::empty(int status)
{
    // Carries no Content-Type; serialise() still announces a length of 0 where the status allows a
    // body.
    FakeResponse r;
    r.status = status;
    return r;
}

FakeResponse FakeResponse::drop()
{
    FakeResponse r;
    // deliver() aborts the connection for this kind and reports the request as answered with
    // status 0.
    r.kind = Kind::Drop;
    return r;
}

FakeResponse FakeResponse::stream(int status, HttpHeaders headers,
                                  std::function<void(std::shared_ptr<FakeStreamWriter>)> onStream)
{
    FakeResponse r;
    r.kind = Kind::Stream;
    r.status = status;
    r.headers = std::move(headers);
    // Called once the head has been written, so the callback writes body bytes only.
    r.onStream = std::move(onStream);
    return r;
}

FakeResponse FakeResponse::hang()
{
    FakeResponse r;
    // The connection stays open and silent: its later requests are queued but not dispatched, and
    // requestAnswered is not emitted.
    r.kind = Kind::Hang;
    return r;
}

FakeResponse FakeResponse::fromRoute()
{
    FakeResponse r;
    // Meant for scripts: the route or the fallback answers, and of the script only its delay
    // counts.
    r.kind = Kind::FromRoute;
    return r;
}

FakeResponse FakeResponse::withHeader(const QByteArray &name, const QByteArray &value) const
{
    // Works on a copy, so one base response can be varied for several scripts.
    FakeResponse r = *this;
    r.headers.set(name, value);
    return r;
}

FakeResponse FakeResponse::withDelay(std::chrono::milliseconds by) const
{
    FakeResponse r = *this;
    // Replaces an earlier delay; the adding of a script's delay to a route's happens in
    // dispatch().
    r.delay = by;
    return r;
}

// --- Server internals

struct FakeHttpServer::Route {
    QByteArray method;
    QString pattern;
    Handler handler;
};

struct FakeHttpServer::Script {
    QByteArray method;
    QString pattern;
    FakeResponse response;
    int remaining; // -1: for ever
};

// One accepted connection: parses requests as bytes arrive and answers them one at a time.
class FakeHttpServer::Connection {
public:
    Connection(FakeHttpServer *server, QTcpSocket *socket, int id) : server_(server), socket_(socket), id_(id)
    {
        QObject::connect(socket_, &QTcpSocket::readyRead, &context_, [this] { onReadyRead(); });
        QObject::connect(socket_, &QTcpSocket::disconnected, &context_, [this] { finish(); });
    }

    ~Connection()
    {
        // Marked as finished first, so that nothing below reports back to the server.
        finished_ = true;
        // The delayed answer holds a bare pointer to this connection, so its timer handle is given
        // up before the socket goes.
        pendingAnswer_.reset();
        // Must precede abort(), whose disconnected signal would otherwise run finish() during
        // destruction.
        socket_->disconnect(&context_);
        socket_->abort();
        // The socket has no parent, so this connection has to delete it.
        socket_->deleteLater();
    }

    int id() const { return id_; }
    bool isOpen() const { return !finished_; }

    // Writes an answer and goes on with the next request, unless the connection must close.
    void answer(const QByteArray &bytes, bool keepAlive)
    {
        socket_->write(bytes);
        if (!keepAlive) {
            // busy_ stays set as well, so requests already queued behind this one are not
            // dispatched.
            closeAfterWriting_ = true;
            // Unlike abort(), this lets the bytes just written go out before the socket closes.
            socket_->disconnectFromHost();
            return;
        }
        busy_ = false;
        // Go on outside the caller's stack (the caller may be a signal handler).
        QTimer::singleShot(0, &context_, [this] { processNext(); });
    }

    // Closes the connection at once, without an answer.
    void abort()
    {
        // May already run finish() through the disconnected signal; the call below covers a socket
        // that emits none, and a second finish() does nothing.
        socket_->abort();
        finish();
    }

    // There is no way back: processNext() dispatches nothing more on this connection.
    void hang() { hung_ = true; }
    QTcpSocket *socket() const { return socket_; }

    void setPendingAnswer(std::unique_ptr<TimerHandle> handle) { pendingAnswer_ = std::move(handle); }
    bool keepAliveRequested(const RecordedRequest &request) const
    {
        const QByteArray connection = request.header("Connection").toLower();
        // HTTP/1.0 closes unless the client asks to keep the connection; later versions keep it
        // unless the client asks to close.
        if (http10_) {
            return connection.contains("keep-alive");
        }
        return !connection.contains("close");
    }

private:
    // A request goes from Head to Body, or from Head through ChunkSize and ChunkData in turns
    // until a chunk of size 0 leads to ChunkTrailer; completing it leads back to Head.
    enum class Phase { Head, Body, ChunkSize, ChunkData, ChunkTrailer };

    void onReadyRead()
    {
        if (closeAfterWriting_ || finished_) {
            // Bytes arriving after the closing answer are read and thrown away.
            socket_->readAll();
            return;
        }
        buffer_.append(socket_->readAll());
        // One read may hold several requests, or the end of one and the start of the next; all
        // complete ones are queued before any is dispatched.
        while (parseOne()) {
        }
        processNext();
    }

    // Parses as much of the buffer as forms one request; true when it completed one.
    bool parseOne()
    {
        // phase_, remaining_ and current_ survive between reads, so a request may be split at any
        // byte. False means that more bytes are needed or that the request was refused.
        switch (phase_) {
        case Phase::Head: {
            const qsizetype end = buffer_.indexOf("\r\n\r\n");
            if (end < 0) {
                if (buffer_.size() > maxHeadSize) {
                    refuse(431);
                }
                return false;
            }
            if (!parseHead(buffer_.left(end))) {
                refuse(400);
                return false;
            }
            // The extra 4 are the two line ends that close the head.
            buffer_.remove(0, end + 4);
            // A client that sends this header may hold its body back until the interim answer
            // comes, so it is written straight away, ahead of the queue.
            if (current_.headers.value("Expect").toLower() == "100-continue") {
                socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            const QByteArray transfer = current_.headers.value("Transfer-Encoding").toLower();
            // Chunked encoding is tested first, so a Content-Length beside it is ignored.
            if (transfer.contains("chunked")) {
                phase_ = Phase::ChunkSize;
                return parseOne();
            }
            bool ok = true;
            // A missing length counts as 0, which completes a request without a body at once.
            const QByteArray length = current_.headers.value("Content-Length", "0").trimmed();
            remaining_ = length.toLongLong(&ok);
            if (!ok || remaining_ < 0) {
                refuse(400);
                return false;
            }
            if (remaining_ > maxBodySize) {
                refuse(413);
                return false;
            }
            phase_ = Phase::Body;
            return parseOne();
        }
        case Phase::Body: {
            // The body is taken in one piece once it is all there; remaining_ is not counted down
            // meanwhile.
            if (buffer_.size() < remaining_) {
                return false;
            }
            current_.body = buffer_.left(remaining_);
            buffer_.remove(0, remaining_);
            completeRequest();
            return true;
        }
        case Phase::ChunkSize: {
            const qsizetype end = buffer_.indexOf("\r\n");
            if (end < 0) {
                return false;
            }
            QByteArray line = buffer_.left(end);
            buffer_.remove(0, end + 2);
            // Chunk extensions are ignored: "1A;x=y" is cut to "1A", which is 26 bytes in
            // hexadecimal.
            if (const qsizetype semicolon = line.indexOf(';'); semicolon >= 0) {
                line.truncate(semicolon);
            }
            bool ok = false;
            remaining_ = line.trimmed().toLongLong(&ok, 16);
            // The limit applies to the bytes collected so far plus this chunk, before the chunk is
            // buffered in full. Text that is not a hexadecimal number gives 400.
            if (!ok || remaining_ < 0 || current_.body.size() + remaining_ > maxBodySize) {
                refuse(ok ? 413 : 400);
                return false;
            }
            phase_ = remaining_ == 0 ? Phase::ChunkTrailer : Phase::ChunkData;
            return parseOne();
        }
        case Phase::ChunkData: {
            // The 2 is the line end after the data: a chunk of 5 waits for 7 bytes, appends 5 and
            // removes 7.
            if (buffer_.size() < remaining_ + 2) {
                return false;
            }
            current_.body.append(buffer_.left(remaining_));
            buffer_.remove(0, remaining_ + 2);
            phase_ = Phase::ChunkSize;
            return parseOne();
        }
        case Phase::ChunkTrailer: {
            const qsizetype end = buffer_.indexOf("\r\n");
            if (end < 0) {
                return false;
            }
            buffer_.remove(0, end + 2);
            // An empty line (end is 0) closes the trailer and with it the request.
            if (end > 0) {
                return parseOne(); // a trailer field; ignored
            }
            completeRequest();
            return true;
        }
        }
        return false;
    }

    bool parseHead(const QByteArray &head)
    {
        current_ = RecordedRequest{};
        // Splitting at the line feed leaves a carriage return on each line, which the trimming
        // below removes.
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        // Exactly three parts are wanted, so a target with a raw blank in it is refused.
        if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
            return false;
        }
        current_.method = normalisedMethod(requestLine[0]);
        current_.target = requestLine[1];
        http10_ = requestLine[2] == "HTTP/1.0";
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Refuses a line without a colon as well as one with an empty name.
            if (colon <= 0) {
                return false;
            }
            current_.headers.add(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        }
        // Only targets that start with a slash are taken; a full URL or "*" as the target gives
        // 400.
        return !current_.method.isEmpty() && current_.target.startsWith('/');
    }

    void completeRequest()
    {
        queue_.append(std::move(current_));
        current_ = RecordedRequest{};
        // The parser is ready for the next request even though this one has not been answered yet.
        phase_ = Phase::Head;
    }

    void processNext()
    {
        // Keeps answers in request order: nothing is dispatched while an earlier request waits for
        // its answer.
        if (busy_ || hung_ || finished_ || closeAfterWriting_ || queue_.isEmpty()) {
            return;
        }
        // Set before the call, because an answer without delay clears it inside dispatch(); set
        // afterwards, it would block the connection for good.
        busy_ = true;
        server_->dispatch(this, queue_.takeFirst());
    }

    // Answers a request that could not be read and closes the connection.
    void refuse(int status)
    {
        // Bypasses dispatch(), so a refused request is neither recorded nor signalled. Callers
        // return false right after.
        FakeResponse r = FakeResponse::text(status, reasonPhrase(status));
        socket_->write(server_->serialise(r, false));
        closeAfterWriting_ = true;
        buffer_.clear();
        socket_->disconnectFromHost();
    }

    void finish()
    {
        // Both the disconnected signal and abort() lead here; only the first call reaches the
        // server.
        if (finished_) {
            return;
        }
        finished_ = true;
        server_->connectionFinished(this);
    }

    FakeHttpServer *server_;
    QTcpSocket *socket_;
    // Receiver of the socket's signals and of deferred calls: none reaches a destroyed connection.
    QObject context_;
    int id_;
    QByteArray buffer_;
    Phase phase_ = Phase::Head;
    // The declared body length in the Body phase, the size of the current chunk in the chunk
    // phases.
    qint64 remaining_ = 0;
    RecordedRequest current_;
    // Requests fully read but not yet dispatched, oldest first.
    QList<RecordedRequest> queue_;
    bool http10_ = false;
    // True from the dispatch of a request until its answer is written with the connection kept
    // open.
    bool busy_ = false;
    bool hung_ = false;
    bool closeAfterWriting_ = false;
    bool finished_ = false;
    // One handle is enough, since a connection has at most one request in progress.
    std::unique_ptr<TimerHandle> pendingAnswer_;
};

// --- FakeHttpServer

FakeHttpServer::FakeHttpServer(Clock *clock, QObject *parent)
    : QObject(parent), clock_(clock ? clock : &Clock::system()), tcp_(new QTcpServer(this))
{
    connect(tcp_, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
    fallback_ = [](const RecordedRequest &request) {
        // Names the method and path, so that a test's failure output shows which route was not set
        // up.
        return FakeResponse::text(404, "No route for " + request.method + ' ' + request.path.toUtf8() + '\n');
    };
}

FakeHttpServer::~FakeHttpServer()
{
    connections_.clear();
}

bool FakeHttpServer::listen(quint16 port)
{
    // Port 0 lets the system choose a free port, which port() then reports.
    return tcp_->listen(QHostAddress::LocalHost, port);
}

void FakeHttpServer::close()
{
    // Stops accepting first, then aborts what is open.
    tcp_->close();
    closeAllConnections();
}

bool FakeHttpServer::isListening() const
{
    return tcp_->isListening();
}

quint16 FakeHttpServer::port() const
{
    return tcp_->serverPort();
}

QUrl FakeHttpServer::baseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    // The port is known only while the server listens, so the address is of use only after
    // listen().
    url.setPort(port());
    return url;
}

void FakeHttpServer::route(const QByteArray &method, const QString &pattern, Handler handler)
{
    const QByteArray m = normalisedMethod(method);
    // The same method and pattern replace the handler in place. Order matters, since dispatch()
    // takes the first match: "/a/:x" registered before "/a/b" also answers "/a/b".
    for (auto &r : routes_) {
        if (r.method == m && r.pattern == pattern) {
            r.handler = std::move(handler);
            return;
        }
    }
    routes_.push_back(Route{m, pattern, std::move(handler)});
}

void FakeHttpServer::setFallback(Handler handler)
{
    fallback_ = std::move(handler);
}

void FakeHttpServer::script(const QByteArray &method, const QString &pattern, FakeResponse response, int times)
{
    // Must be caught here, because a negative count stored in a script means that it does not run
    // out.
    if (times <= 0) {
        return;
    }
    scripts_.push_back(Script{normalisedMethod(method), pattern, std::move(response), times});
}

void FakeHttpServer::scriptForever(const QByteArray &method, const QString &pattern, FakeResponse response)
{
    // It is not used up, so later scripts matching the same requests stay hidden until this one is
    // cleared.
    scripts_.push_back(Script{normalisedMethod(method), pattern, std::move(response), -1});
}

void FakeHttpServer::clearScripts()
{
    scripts_.clear();
}

void FakeHttpServer::clearScripts(const QByteArray &method, const QString &pattern)
{
    const QByteArray m = normalisedMethod(method);
    // Compares the pattern text itself instead of matching it, so "*" removes only scripts
    // registered with "*".
    std::erase_if(scripts_, [&](const Script &s) { return s.method == m && s.pattern == pattern; });
}

int FakeHttpServer::pendingScripts(const QByteArray &method, const QString &pattern) const
{
    const QByteArray m = normalisedMethod(method);
    int total = 0;
    for (const auto &s : scripts_) {
        if (s.method == m && s.pattern == pattern) {
            // One endless script makes the whole answer -1; otherwise the counts add up, so
            // scripts for 2 and 3 times give 5.
            if (s.remaining < 0) {
                return -1;
            }
            total += s.remaining;
        }
    }
    return total;
}

void FakeHttpServer::setDateHeader(DateHeader header)
{
    dateHeader_ = std::move(header);
}

QList<RecordedRequest> FakeHttpServer::requests(const QByteArray &method, const QString &pattern) const
{
    const QByteArray m = normalisedMethod(method);
    QList<RecordedRequest> result;
    for (const auto &r : requests_) {
        // Here the pattern is matched against recorded paths, so placeholders and the "*" method
        // work as they do for routes.
        if (methodMatches(m, r.method) && matches(pattern, r.path)) {
            result.append(r);
        }
    }
    return result;
}

int FakeHttpServer::count(const QByteArray &method, const QString &pattern) const
{
    return static_cast<int>(requests(method, pattern).size());
}

std::optional<RecordedRequest> FakeHttpServer::last(const QByteArray &method, const QString &pattern) const
{
    const QByteArray m = normalisedMethod(method);
    // Walks backwards, so the newest match is found first.
    for (auto it = requests_.crbegin(); it != requests_.crend(); ++it) {
        if (methodMatches(m, it->method) && matches(pattern, it->path)) {
            return *it;
        }
    }
    return std::nullopt;
}

void FakeHttpServer::clearRequests()
{
    requests_.clear();
}

int FakeHttpServer::openConnections() const
{
    // A finished connection stays in the list until a later turn, hence the test for open ones.
    return static_cast<int>(std::count_if(connections_.begin(), connections_.end(),
                                          [](const auto &c) { return c->isOpen(); }));
}

void FakeHttpServer::closeAllConnections()
{
    // abort() removes the connection from the list later; iterate over a snapshot.
    std::vector<Connection *> open;
    for (const auto &c : connections_) {
        if (c->isOpen()) {
            open.push_back(c.get());
        }
    }
    for (Connection *c : open) {
        c->abort();
    }
}

bool FakeHttpServer::matches(const QString &pattern, const QString &path, QHash<QString, QString> *params)
{
    const QStringList want = pattern.split(QLatin1Char('/'));
    const QStringList have = path.split(QLatin1Char('/'));
    // Counts must agree, so a trailing slash matters: "/a/" splits into three parts, "/a" into
    // two.
    if (want.size() != have.size()) {
        return false;
    }
    QHash<QString, QString> found;
    for (qsizetype i = 0; i < want.size(); ++i) {
        // With "/a/:id" the path "/a/7" gives id = 7. A lone ":" is compared literally.
        if (want[i].startsWith(QLatin1Char(':')) && want[i].size() > 1) {
            if (have[i].isEmpty()) {
                return false;
            }
            found.insert(want[i].mid(1), have[i]);
        } else if (want[i] != have[i]) {
            return false;
        }
    }
    // Written only on a full match, so a failed attempt leaves the caller's parameters as they
    // were.
    if (params) {
        *params = std::move(found);
    }
    return true;
}

void FakeHttpServer::onNewConnection()
{
    // One signal may stand for several waiting connections.
    while (QTcpSocket *socket = tcp_->nextPendingConnection()) {
        // The socket arrives as a child of the TCP server; without a parent it belongs to the
        // Connection alone.
        socket->setParent(nullptr);
        ++connectionsAccepted_;
        connections_.push_back(std::make_unique<Connection>(this, socket, connectionsAccepted_));
    }
}

void FakeHttpServer::dispatch(Connection *connection, RecordedRequest request)
{
    request.sequence = nextSequence_++;
    request.connectionId = connection->id();
    request.receivedAt = clock_->nowUtc();
    decodeTarget(request);

    // The script that will answer, and the path parameters of the script or the route.
    Script *script = nullptr;
    for (auto &s : scripts_) {
        // The first matching script in the order of registration wins, so several scripts for one
        // route play in sequence.
        if (methodMatches(s.method, request.method) && matches(s.pattern, request.path, &request.params)) {
            script = &s;
            break;
        }
    }
    const Route *route = nullptr;
    // Routes are searched only when no script matches or the script defers to them; a matching
    // route then replaces the script's path parameters.
    if (!script || script->response.kind == FakeResponse::Kind::FromRoute) {
        for (const auto &r : routes_) {
            if (methodMatches(r.method, request.method) && matches(r.pattern, request.path, &request.params)) {
                route = &r;
                break;
            }
        }
    }

    std::optional<FakeResponse> scripted;
    if (script) {
        // Copied before the count goes down, because erasing used-up scripts leaves `script`
        // dangling.
        scripted = script->response;
        if (script->remaining > 0 && --script->remaining == 0) {
            std::erase_if(scripts_, [](const Script &s) { return s.remaining == 0; });
        }
    }
    // Copied too, so a slot or the handler itself may change routes or the fallback during this
    // request.
    Handler handler = route ? route->handler : fallback_;

    // Recorded before the signal and the handler run, so both find this request in the log, and so
    // do tests when it hangs or is dropped.
    requests_.append(request);
    Q_EMIT requestReceived(request);

    FakeResponse response;
    if (scripted && scripted->kind != FakeResponse::Kind::FromRoute) {
        response = std::move(*scripted);
    } else {
        response = handler(request);
        if (scripted) {
            // Both delays count: 50 ms from the route and 200 ms from the script make 250 ms.
            response.delay += scripted->delay;
        }
    }
    deliver(connection, request, std::move(response));
}

void FakeHttpServer::deliver(Connection *connection, const RecordedRequest &request, FakeResponse response)
{
    // Captures copies of the request and response, since it may run long after this call has
    // returned.
    auto send = [this, connection, request, response]() {
        switch (response.kind) {
        case FakeResponse::Kind::Drop:
            Q_EMIT requestAnswered(request, 0);
            connection->abort();
            return;
        case FakeResponse::Kind::Hang:
            connection->hang();
            return;
        case FakeResponse::Kind::Stream: {
            // No further request on this connection; the body runs until the writer closes it.
            connection->hang();
            QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status)
                              + "\r\n";
            HttpHeaders headers = response.headers;
            // A Date set on the response itself wins. The clock is read when the head is sent, so
            // after any delay.
            if (!headers.contains("Date")) {
                if (auto date = dateHeader_.textAt(clock_->nowUtc())) {
                    headers.add("Date", *date);
                }
            }
            // Closing the connection is what marks the end of the body.
            headers.set("Connection", "close");
            for (const auto &[name, value] : headers.entries()) {
                head += name + ": " + value + "\r\n";
            }
            head += "\r\n";
            class Writer final : public FakeStreamWriter {
            public:
                explicit Writer(QTcpSocket *socket) : socket_(socket) {}
                bool isOpen() const override { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }
                void write(const QByteArray &bytes) override
                {
                    if (isOpen()) {
                        socket_->write(bytes);
                        // Pushes the bytes out now instead of leaving them for the event loop, so
                        // a test controls when each piece leaves.
                        socket_->flush();
                    }
                }
                void close() override
                {
                    if (socket_) {
                        socket_->disconnectFromHost();
                    }
                }

            private:
                // Becomes null when the socket is deleted, so a writer kept by a test may outlive
                // the connection; its calls then do nothing.
                QPointer<QTcpSocket> socket_;
            };
            auto writer = std::make_shared<Writer>(connection->socket());
            writer->write(head);
            Q_EMIT requestAnswered(request, response.status);
            if (response.onStream) {
                response.onStream(writer);
            }
            return;
        }
        case FakeResponse::Kind::Answer:
        // A handler that itself returns fromRoute() ends up here and is sent like a plain answer.
        case FakeResponse::Kind::FromRoute: {
            // Either side can end the connection: the client by its request, the test by a
            // "Connection: close" header on the response.
            const bool keepAlive = connection->keepAliveRequested(request)
                && response.headers.value("Connection").toLower() != "close";
            FakeResponse sent = response;
            if (request.method == "HEAD") {
                // Set before the body is cleared, so a HEAD for a 12-byte body announces 12 and
                // sends none; serialise() keeps a length that is already there.
                sent.headers.set("Content-Length", QByteArray::number(sent.body.size()));
                sent.body.clear();
            }
            connection->answer(serialise(sent, keepAlive), keepAlive);
            Q_EMIT requestAnswered(request, response.status);
            return;
        }
        }
    };
    if (response.delay.count() > 0) {
        // The connection keeps the handle, which ties the waiting answer to its lifetime; the wait
        // runs on the server's clock.
        connection->setPendingAnswer(clock_->schedule(response.delay, send));
    } else {
        // Runs inside dispatch(), so the answer is written before that call returns.
        send();
    }
}

QByteArray FakeHttpServer::serialise(const FakeResponse &response, bool keepAlive) const
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    HttpHeaders headers = response.headers;
    if (!headers.contains("Date")) {
        if (auto date = dateHeader_.textAt(clock_->nowUtc())) {
            headers.add("Date", *date);
        }
    }
    // These statuses carry no body: one set on the response is dropped and no length is added.
    const bool bodyless = response.status == 204 || response.status == 304 || response.status < 200;
    // A length set by the test is kept, so an answer can announce more bytes than it sends.
    if (!bodyless && !headers.contains("Content-Length")) {
        headers.add("Content-Length", QByteArray::number(response.body.size()));
    }
    // Overrides the response's own header, so the text agrees with what Connection::answer() does
    // next.
    headers.set("Connection", keepAlive ? "keep-alive" : "close");
    for (const auto &[name, value] : headers.entries()) {
        out += name + ": " + value + "\r\n";
    }
    out += "\r\n";
    if (!bodyless) {
        out += response.body;
    }
    return out;
}

void FakeHttpServer::connectionFinished(Connection *connection)
{
    // Called from the connection's own socket signals: let it go once the stack has unwound.
    QTimer::singleShot(0, this, [this, connection] {
        // The pointer is only compared, not followed, so nothing happens if the connection has
        // already gone.
        std::erase_if(connections_, [connection](const auto &c) { return c.get() == connection; });
    });
}

} // namespace vardek::test
