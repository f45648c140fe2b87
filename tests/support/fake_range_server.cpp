/*
 * Requests arrive as raw bytes per socket and are cut into heads at each blank line, then
 * recorded, announced by signal, answered and written out. The answer is chosen in a fixed order:
 * scripted reply, redirect, authorization check, stored document. The buffer map doubles as the
 * list of live connections: whoever ends a connection removes its entry, and the parsing loop
 * checks for that entry before it touches the buffer again. Reply bodies may point straight into a
 * stored document, so they are written out while that document is still held.
 */
#include "support/fake_range_server.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/uio.h>
#endif

namespace vardek::test {

namespace {

// A status outside this list still gets a non-empty phrase, so scripted replies can use any
// number.
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

// The first match wins when a header is repeated. A missing header and an empty one both give an
// empty value; hasHeader() tells them apart.
QByteArray FakeRangeServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

bool FakeRangeServer::Request::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

FakeRangeServer::FakeRangeServer(QObject *parent) : QObject(parent), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &FakeRangeServer::onNewConnection);
}

FakeRangeServer::~FakeRangeServer()
{
    // The sockets are children of server_, which QObject's destructor deletes only after the maps
    // here are gone, so they are detached while the maps still exist.
    dropAll();
}

bool FakeRangeServer::listen(quint16 port)
{
    // With port 0 the system picks a free port, so port() and url() are meaningful only after this
    // succeeds.
    return server_->listen(QHostAddress::LocalHost, port);
}

quint16 FakeRangeServer::port() const
{
    return server_->serverPort();
}

QUrl FakeRangeServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void FakeRangeServer::addDocument(const QByteArray &path, QByteArray bytes)
{
    documents_.insert(path, std::move(bytes));
}

void FakeRangeServer::enqueue(Reply reply, const QByteArray &method)
{
    script_.append({method, std::move(reply)});
}

void FakeRangeServer::addRedirect(const QByteArray &path, const QByteArray &location, int status)
{
    redirects_.insert(path, {location, status});
}

int FakeRangeServer::requestCount(const QByteArray &method) const
{
    int count = 0;
    for (const Request &request : requests_) {
        // The condition groups as (empty || equal) ? 1 : 0, so an empty method counts every
        // request.
        count += method.isEmpty() || request.method == method ? 1 : 0;
    }
    return count;
}

QList<QByteArray> FakeRangeServer::ranges() const
{
    QList<QByteArray> result;
    for (const Request &request : requests_) {
        if (request.method == "GET") {
            // A GET without a Range header adds an empty entry, which keeps the list's indexes in
            // step with the GET requests.
            result.append(request.header("range"));
        }
    }
    return result;
}

void FakeRangeServer::clearRecord()
{
    // The connection count and the queued replies are left alone, so serial numbers keep rising
    // across a clear.
    requests_.clear();
    bodyBytesSent_ = 0;
}

int FakeRangeServer::openConnections() const
{
    return static_cast<int>(buffers_.size());
}

void FakeRangeServer::dropAll()
{
    // The keys are copied first because the map is emptied before the sockets are closed.
    const auto sockets = buffers_.keys();
    buffers_.clear();
    for (QTcpSocket *socket : sockets) {
        // Disconnecting comes before abort(), which emits disconnected; otherwise the handler from
        // onNewConnection() would run in the middle of this loop.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void FakeRangeServer::onNewConnection()
{
    // One newConnection signal can stand for several waiting sockets, so the queue is drained.
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        buffers_.insert(socket, {});
        serials_.insert(socket, ++accepted_);
        // As a document server does: a body's last short segment is not held back until the
        // segments before it are acknowledged.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            buffers_.remove(socket);
            serials_.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeRangeServer::onReadable(QTcpSocket *socket)
{
    if (!buffers_.contains(socket)) {
        return;
    }
    // This reference points into the map and holds only while the socket's entry stays there.
    QByteArray &buffer = buffers_[socket];
    buffer += socket->readAll();
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        // An incomplete head stays in the buffer, and the next readyRead continues from it.
        if (end < 0) {
            return;
        }
        const QByteArray head = buffer.left(end);
        // The head is removed before it is answered, so several requests arriving in one read are
        // handled one by one, in order.
        buffer.remove(0, end + 4);
        const QList<QByteArray> lines = head.split('\n');
        // value() gives an empty array when a part is absent, so a malformed request line leaves
        // method or path empty instead of reading out of range.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        Request request;
        request.connection = serials_.value(socket);
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0) {
                request.headers.append(QPair<QByteArray, QByteArray>(line.left(colon).trimmed(), line.mid(colon + 1).trimmed()));
            }
        }
        // Recording comes before answering, so requests that are then hung or dropped are counted
        // too, and a directly connected slot can still queue a reply or change the knobs for this
        // very request.
        requests_.append(request);
        emit requestReceived(request);
        answer(socket, request);
        // The answer may have closed the connection and removed the entry, after which the buffer
        // reference is dead.
        if (!buffers_.contains(socket)) {
            return;
        }
    }
}

// The returned body can alias the document's storage, so the reply must be used before that
// document is changed or destroyed.
FakeRangeServer::Reply FakeRangeServer::documentReply(const Request &request, const QByteArray &document) const
{
    Reply reply;
    const qint64 total = document.size();
    if (request.method == "HEAD") {
        if (knobs_.headStatus != 200) {
            reply.status = knobs_.headStatus;
            reply.contentLength = 0;
            return reply;
        }
        reply.headers.append(QPair<QByteArray, QByteArray>("Accept-Ranges", "bytes"));
        if (knobs_.headWithoutLength) {
            // write() sees this header and leaves out Content-Length.
            reply.headers.append(QPair<QByteArray, QByteArray>("Transfer-Encoding", "chunked"));
        } else {
            reply.contentLength = total;
        }
        return reply;
    }
    reply.headers.append(QPair<QByteArray, QByteArray>("Content-Type", "application/pdf"));
    // Only a single range with both ends matches. "bytes=500-" and "bytes=-500" do not, and get
    // the whole document with 200.
    static const QRegularExpression rangePattern(QStringLiteral("^bytes=(\\d+)-(\\d+)$"));
    const QRegularExpressionMatch match = rangePattern.match(QString::fromLatin1(request.header("range")));
    if (!match.hasMatch() || knobs_.ignoreRange) {
        reply.status = 200;
        reply.body = document;
    } else {
        const qint64 first = match.captured(1).toLongLong();
        // The end is clamped to the document: for 1000 bytes, "bytes=900-1999" gives last = 999, a
        // 100-byte body and "bytes 900-999/1000".
        const qint64 last = std::min(match.captured(2).toLongLong(), total - 1);
        if (first >= total || first > last) {
            reply.status = 416;
            reply.headers.append(QPair<QByteArray, QByteArray>("Content-Range", "bytes */" + QByteArray::number(total)));
            return reply;
        }
        reply.status = 206;
        // The document's own bytes, not a copy (the socket's write copies them once).
        reply.body = QByteArray::fromRawData(document.constData() + first, last - first + 1);
        if (knobs_.shortBy > 0) {
            // Content-Range below still states the full range, so only the body and its
            // Content-Length shrink. The cut is capped at the body's size.
            reply.body.chop(std::min<qint64>(knobs_.shortBy, reply.body.size()));
        }
        const QByteArray contentRange = knobs_.contentRange.value_or(
            "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' + QByteArray::number(total));
        if (!contentRange.isEmpty()) {
            reply.headers.append(QPair<QByteArray, QByteArray>("Content-Range", contentRange));
        }
    }
    // The HEAD and 416 replies have already returned, so these two apply to 200 and 206 answers
    // only.
    reply.stallAfter = knobs_.stallAfter;
    reply.dropAfter = knobs_.dropAfter;
    return reply;
}

void FakeRangeServer::answer(QTcpSocket *socket, const Request &request)
{
    // The first entry that fits the method is taken, whatever the path. With a GET reply queued
    // ahead of a HEAD reply, a HEAD request takes the second and leaves the first waiting.
    for (qsizetype i = 0; i < script_.size(); ++i) {
        if (script_[i].first.isEmpty() || script_[i].first == request.method) {
            const Reply reply = script_.takeAt(i).second;
            write(socket, request, reply);
            return;
        }
    }
    // The query is cut off for the lookup only: "/a.pdf?x=1" finds "/a.pdf", while the recorded
    // request keeps the full path.
    const QByteArray path = request.path.split('?').value(0);
    if (const auto redirect = redirects_.constFind(path); redirect != redirects_.constEnd()) {
        Reply reply;
        reply.status = redirect->second;
        reply.headers.append(QPair<QByteArray, QByteArray>("Location", redirect->first));
        write(socket, request, reply);
        return;
    }
    // Redirects are answered before this check, so they need no authorization. The value is
    // compared byte for byte.
    if (knobs_.requiredAuthorization && request.header("authorization") != *knobs_.requiredAuthorization) {
        Reply reply;
        reply.status = 401;
        reply.headers.append(QPair<QByteArray, QByteArray>("Content-Type", "text/plain"));
        reply.body = request.method == "HEAD" ? QByteArray() : QByteArray("Not authorized.");
        write(socket, request, reply);
        return;
    }
    const auto document = documents_.constFind(path);
    if (document == documents_.constEnd()) {
        Reply reply;
        reply.status = 404;
        reply.body = "Not found.";
        write(socket, request, reply);
        return;
    }
    write(socket, request, documentReply(request, *document));
}

void FakeRangeServer::sendNow(QTcpSocket *socket, const QByteArray &head, const QByteArray &body)
{
#ifdef Q_OS_UNIX
    // As a document server does (writev, sendfile): the head and the body's own bytes go to the
    // kernel in one call, without a copy into the socket's buffer first; only what the kernel
    // does not take now is buffered, and goes when the socket can take more.
    qint64 sent = 0;
    // Going straight to the kernel is allowed only when nothing is queued in the socket; otherwise
    // these bytes would overtake earlier ones.
    if (socket->bytesToWrite() == 0 && socket->socketDescriptor() >= 0) {
        iovec parts[2] = {{const_cast<char *>(head.constData()), static_cast<size_t>(head.size())},
                          {const_cast<char *>(body.constData()), static_cast<size_t>(body.size())}};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = body.isEmpty() ? 1 : 2;
        // MSG_DONTWAIT keeps a full send buffer from blocking the event loop, and MSG_NOSIGNAL
        // turns a closed peer into an error instead of SIGPIPE. An error counts as nothing sent,
        // and the socket then gets everything.
        const ssize_t n = ::sendmsg(static_cast<int>(socket->socketDescriptor()), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        sent = n > 0 ? n : 0;
    }
    if (sent < head.size()) {
        socket->write(head.constData() + sent, head.size() - sent);
        socket->write(body);
    } else if (const qint64 fromBody = sent - head.size(); fromBody < body.size()) {
        socket->write(body.constData() + fromBody, body.size() - fromBody);
    }
#else
    socket->write(head);
    socket->write(body);
#endif
    socket->flush();
}

void FakeRangeServer::write(QTcpSocket *socket, const Request &request, const Reply &reply)
{
    // The buffer entry stays, so the connection still counts as open.
    if (reply.hang) {
        return;
    }
    if (reply.dropAtOnce) {
        // Removing the entry is what tells onReadable() to stop; the socket's own handlers are cut
        // off next, so deletion is scheduled here.
        buffers_.remove(socket);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
    bool chunked = false;
    for (const auto &[name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
        chunked = chunked || name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0;
    }
    if (!chunked) {
        // The length comes from the full body, before any cut: 1000 bytes with stallAfter 300
        // announces 1000 and sends 300, leaving the client waiting for the rest.
        head += "Content-Length: " + QByteArray::number(reply.contentLength.value_or(reply.body.size())) + "\r\n";
    }
    head += "\r\n";
    if (reply.headPiece && *reply.headPiece > 0) {
        // One piece now and the next at the event loop's next turn, until the head is out.
        const QByteArray body = request.method == "HEAD" ? QByteArray() : reply.body;
        const int piece = *reply.headPiece;
        // The function holds a shared pointer to itself so that each timer can call it again;
        // assigning nullptr breaks that cycle when the work ends. For a 100-byte head in pieces of
        // 40, it writes at 0, 40 and 80, and the call at 120 sends the body.
        auto next = std::make_shared<std::function<void(qsizetype)>>();
        *next = [this, socket = QPointer<QTcpSocket>(socket), head, body, piece, next](qsizetype at) {
            // The socket can close or be deleted between two turns, hence the QPointer and the
            // state check.
            if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
                *next = nullptr;
                return;
            }
            if (at >= head.size()) {
                sendNow(socket, {}, body);
                bodyBytesSent_ += body.size();
                *next = nullptr;
                return;
            }
            socket->write(head.mid(at, piece));
            socket->flush();
            QTimer::singleShot(0, this, [next, at, piece] {
                if (*next) {
                    (*next)(at + piece);
                }
            });
        };
        (*next)(0);
        return;
    }
    if (request.method == "HEAD") {
        sendNow(socket, head, {});
        return;
    }
    QByteArray body = reply.body;
    // stallAfter wins when both are set, and the connection then stays open.
    std::optional<qint64> cut = reply.stallAfter ? reply.stallAfter : reply.dropAfter;
    if (cut) {
        body = body.left(*cut);
    }
    if (chunked && !body.isEmpty()) {
        // A chunk's size is written in hexadecimal, so 300 bytes are announced as "12c"; the
        // zero-size chunk ends the body.
        sendNow(socket, head + QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n", {});
    } else {
        sendNow(socket, head, body);
    }
    // Counts body bytes after the cut, without head or chunk framing, as handed over for sending
    // rather than as received by the client.
    bodyBytesSent_ += body.size();
    if (reply.dropAfter && !reply.stallAfter) {
        socket->flush();
        buffers_.remove(socket);
        socket->disconnect(this);
        // Unlike abort(), this lets bytes still queued in the socket go out before closing, so the
        // client can get the part it was meant to see.
        socket->disconnectFromHost();
        socket->deleteLater();
    }
}

} // namespace vardek::test
