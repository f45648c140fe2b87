#include "core/pdf/pdf_http_client.h"

#include "core/async/shared_future.h"
#include "core/pdf/pdf_address.h"
#include "core/pdf/pdf_errors.h"
#include "core/pdf/pdf_http_wire.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTcpSocket>
#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#include <QSslSocket>
#endif

#include <algorithm>
#include <cstring>

namespace vardek {

namespace {
// How far an inbox has been looked through for the end of its head.
struct HeadScan {
    qsizetype line = 0;    // the start of the first line not seen whole yet
    qsizetype scanned = 0; // bytes looked at so far
};

} // namespace

// One connection to an origin: idle, or carrying one exchange.
struct PdfHttpClient::Connection {
    QString origin;
    QPointer<QTcpSocket> socket;
    std::shared_ptr<Exchange> exchange;
    // Bytes of the answer not read yet (its head while it is incomplete).
    QByteArray inbox;
    // How far the inbox has been looked through for the head's end.
    HeadScan headScan;
    bool dead = false;
};

struct PdfHttpClient::Exchange {
    QByteArray method;
    QUrl url;
    QByteArray request;
    std::shared_ptr<Connection> connection;
    SharedPromise<void> head;
    std::unique_ptr<TimerHandle> headTimer;
    bool headArrived = false;
    PdfHttpHead answer;
    PdfHttpBodyFraming framing;
    qint64 bodyLeft = 0;
    PdfHttpChunkedDecoder chunks;
    // Body bytes that came and the reader has not taken yet.
    QByteArray body;
    bool sawAnswerByte = false;
    // The request went out on a connection that was open before it (kept alive, or opened
    // ahead), which the server may have closed meanwhile: sent once more when it closes before
    // any byte of the answer.
    bool mayResend = false;
    bool resent = false;
    bool finished = false;
    // Set when this side stopped the transfer on purpose (enough bytes, the answer dropped):
    // the connection is given up, and that is no failure.
    bool stoppedByReader = false;
    bool closedByClient = false;
    std::exception_ptr failure;
    // The body reader's pump, called on every new piece of the body and at the end.
    std::function<void()> onData;
    std::shared_ptr<qint64> bytesReceived;
    // Gives the connection up (set by the client that owns it).
    std::function<void()> abortTransfer;

    void stop()
    {
        stoppedByReader = true;
        if (!finished && abortTransfer) {
            finished = true;
            abortTransfer();
        }
    }

    QByteArray takeAvailable()
    {
        QByteArray chunk = std::move(body);
        body = QByteArray();
        *bytesReceived += chunk.size();
        return chunk;
    }
};

namespace {

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString timeoutText(std::chrono::milliseconds timeout)
{
    return QStringLiteral("PDF request timed out after %1 ms.").arg(timeout.count());
}

// The head is read in pieces of this size at most.
constexpr qint64 kHeadPiece = 16 * 1024;

// Whether `inbox` holds a whole head (the empty line after its first line), or more than a head
// may hold (the parser calls that malformed). Looks only at the bytes not looked at before, so
// each byte of a head is looked at once however it comes; `examined` counts them.
bool headHasEnded(const QByteArray &inbox, HeadScan &scan, qint64 &examined)
{
    while (true) {
        const qsizetype newline = inbox.indexOf('\n', scan.scanned);
        if (newline < 0) {
            examined += inbox.size() - scan.scanned;
            scan.scanned = inbox.size();
            return inbox.size() > kPdfHttpMaxHeadBytes;
        }
        examined += newline + 1 - scan.scanned;
        const qsizetype lineStart = scan.line;
        scan.line = scan.scanned = newline + 1;
        const qsizetype length = newline - lineStart - (newline > lineStart && inbox.at(newline - 1) == '\r' ? 1 : 0);
        if ((lineStart > 0 && length == 0) || scan.line > kPdfHttpMaxHeadBytes) {
            return true;
        }
    }
}

std::exception_ptr unreadableAnswer()
{
    return std::make_exception_ptr(PdfConnectionError(QStringLiteral("The document server's answer could not be read.")));
}

} // namespace

PdfHttpClient::PdfHttpClient(Clock &clock, QString legacySiteOrigin)
    : clock_(clock), legacySiteOrigin_(std::move(legacySiteOrigin))
{
}

PdfHttpClient::~PdfHttpClient()
{
    close();
}

void PdfHttpClient::close()
{
    if (closed_) {
        return;
    }
    closed_ = true;
    const auto live = std::move(live_);
    live_.clear();
    const auto connections = connections_;
    for (const auto &connection : connections) {
        drop(connection);
    }
    for (const auto &exchange : live) {
        exchange->closedByClient = true;
        exchange->headTimer.reset();
        if (!exchange->failure) {
            exchange->failure = std::make_exception_ptr(PdfClientClosedError());
        }
        exchange->finished = true;
        exchange->abortTransfer = nullptr;
        // Waiting readers resume from the event loop, not inside close().
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [exchange] {
                exchange->head.trySetException(exchange->failure);
                if (exchange->onData) {
                    exchange->onData();
                }
            },
            Qt::QueuedConnection);
    }
}

void PdfHttpClient::connectAhead(const QUrl &url)
{
    if (closed_ || !isAllowedDocumentAddress(url, legacySiteOrigin_) || idleConnection(documentOrigin(url))) {
        return;
    }
    openConnection(url);
}

std::shared_ptr<PdfHttpClient::Connection> PdfHttpClient::idleConnection(const QString &origin) const
{
    for (const auto &connection : connections_) {
        if (!connection->dead && !connection->exchange && connection->origin == origin) {
            return connection;
        }
    }
    return nullptr;
}

std::shared_ptr<PdfHttpClient::Connection> PdfHttpClient::openConnection(const QUrl &url)
{
    auto connection = std::make_shared<Connection>();
    connection->origin = documentOrigin(url);
    const bool secure = url.scheme() == QLatin1String("https");
    QTcpSocket *socket = nullptr;
#if QT_CONFIG(ssl)
    if (secure) {
        auto *ssl = new QSslSocket;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        configuration.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
        ssl->setSslConfiguration(configuration);
        socket = ssl;
    }
#endif
    if (!socket) {
        socket = new QTcpSocket;
    }
    connection->socket = socket;
    connections_.push_back(connection);
    std::weak_ptr<Connection> weak = connection;
    QObject::connect(socket, &QTcpSocket::connected, socket,
                     [socket] { socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, weak] {
        if (auto c = weak.lock()) {
            onReadable(c);
        }
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, weak] {
        if (auto c = weak.lock()) {
            onEnded(c);
        }
    });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [this, weak] {
        if (auto c = weak.lock()) {
            onEnded(c);
        }
    });
    const int port = documentPort(url);
#if QT_CONFIG(ssl)
    if (secure) {
        static_cast<QSslSocket *>(socket)->connectToHostEncrypted(url.host(), static_cast<quint16>(port));
        return connection;
    }
#else
    if (secure) {
        // No TLS in this build: the connection fails as a refused one would.
        QMetaObject::invokeMethod(socket, [this, weak] {
            if (auto c = weak.lock()) {
                onEnded(c);
            }
        }, Qt::QueuedConnection);
        return connection;
    }
#endif
    socket->connectToHost(url.host(), static_cast<quint16>(port));
    return connection;
}

void PdfHttpClient::drop(const std::shared_ptr<Connection> &connection)
{
    if (connection->dead) {
        return;
    }
    connection->dead = true;
    connections_.erase(std::remove(connections_.begin(), connections_.end(), connection), connections_.end());
    if (QTcpSocket *socket = connection->socket) {
        // Nothing of it reaches this client any more; the abort itself runs from the event loop,
        // never inside the socket's own signal.
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        QMetaObject::invokeMethod(
            socket,
            [socket] {
                socket->abort();
                socket->deleteLater();
            },
            Qt::QueuedConnection);
    }
    connection->socket = nullptr;
    connection->inbox.clear();
}

void PdfHttpClient::release(const std::shared_ptr<Connection> &connection, bool reusable)
{
    connection->exchange.reset();
    if (!reusable || !connection->inbox.isEmpty() || closed_) {
        drop(connection);
        return;
    }
    // One idle connection per origin is enough: one request at a time.
    for (const auto &other : connections_) {
        if (other != connection && !other->exchange && other->origin == connection->origin) {
            drop(connection);
            return;
        }
    }
}

void PdfHttpClient::fail(const std::shared_ptr<Exchange> &exchange, std::exception_ptr failure)
{
    if (exchange->finished) {
        return;
    }
    live_.erase(exchange);
    exchange->finished = true;
    exchange->headTimer.reset();
    if (!exchange->failure) {
        exchange->failure = failure;
    }
    if (!exchange->headArrived) {
        exchange->head.trySetException(exchange->failure);
    } else if (exchange->onData) {
        exchange->onData();
    }
}

void PdfHttpClient::start(const std::shared_ptr<Exchange> &exchange)
{
    std::shared_ptr<Connection> connection = idleConnection(documentOrigin(exchange->url));
    exchange->mayResend = connection != nullptr && !exchange->resent;
    if (!connection) {
        connection = openConnection(exchange->url);
    }
    connection->exchange = exchange;
    connection->headScan = {};
    exchange->connection = connection;
    std::weak_ptr<Connection> weak = connection;
    std::weak_ptr<Exchange> weakExchange = exchange;
    exchange->abortTransfer = [this, weak, weakExchange] {
        if (auto e = weakExchange.lock()) {
            live_.erase(e);
        }
        if (auto c = weak.lock(); c && !c->dead) {
            c->exchange.reset();
            drop(c);
        }
    };
    // A socket still connecting keeps what is written and sends it once connected.
    connection->socket->write(exchange->request);
}

void PdfHttpClient::onReadable(const std::shared_ptr<Connection> &connection)
{
    if (connection->dead || !connection->socket) {
        return;
    }
    const std::shared_ptr<Exchange> exchange = connection->exchange;
    if (!exchange) {
        // Bytes on an idle connection belong to no request.
        drop(connection);
        return;
    }
    QTcpSocket *socket = connection->socket;
    bool headCame = false;
    bool dataCame = false;
    bool done = false;
    std::exception_ptr failure;
    while (!exchange->headArrived) {
        // The head in small pieces: the body behind it is read straight into the body below.
        if (const qint64 available = socket->bytesAvailable(); available > 0) {
            connection->inbox += socket->read(std::min<qint64>(available, kHeadPiece));
        }
        exchange->sawAnswerByte = exchange->sawAnswerByte || !connection->inbox.isEmpty();
        // The head is parsed once, when its end has come: a head that comes a byte at a time
        // costs its length, not its length squared.
        if (!headHasEnded(connection->inbox, connection->headScan, headBytesExamined_)) {
            if (socket->bytesAvailable() > 0) {
                continue;
            }
            return;
        }
        qsizetype consumed = 0;
        PdfHttpHead head;
        const PdfHttpHeadStatus status = parsePdfHttpHead(connection->inbox, head, consumed);
        headBytesExamined_ += consumed;
        if (status == PdfHttpHeadStatus::incomplete) {
            // (Not reached: the head's end has come.)
            failure = unreadableAnswer();
            break;
        }
        if (status == PdfHttpHeadStatus::malformed || head.status == 101) {
            failure = unreadableAnswer();
            break;
        }
        connection->inbox.remove(0, consumed);
        connection->headScan = {};
        if (head.status >= 100 && head.status < 200) {
            // An interim answer (100, 103): the real one follows.
            if (connection->inbox.isEmpty() && socket->bytesAvailable() == 0) {
                return;
            }
            continue;
        }
        const std::optional<PdfHttpBodyFraming> framing = pdfHttpBodyFraming(exchange->method, head);
        if (!framing) {
            failure = unreadableAnswer();
            break;
        }
        exchange->answer = std::move(head);
        exchange->framing = *framing;
        exchange->bodyLeft = framing->length;
        if (framing->kind == PdfHttpBodyFraming::Kind::length && framing->length > 0 && bodyRoom_) {
            QByteArray room = bodyRoom_(framing->length);
            if (room.capacity() >= framing->length) {
                exchange->body = std::move(room);
            }
        }
        exchange->headArrived = true;
        exchange->headTimer.reset();
        headCame = true;
        if (framing->kind == PdfHttpBodyFraming::Kind::none ||
            (framing->kind == PdfHttpBodyFraming::Kind::length && framing->length == 0)) {
            done = true;
        }
    }
    if (!failure && !done) {
        switch (exchange->framing.kind) {
        case PdfHttpBodyFraming::Kind::length: {
            // What the head's last piece held of the body, then the socket's bytes straight into
            // the same array: each byte is copied once out of the socket.
            const qint64 fromInbox = std::min<qint64>(exchange->bodyLeft, connection->inbox.size());
            const qint64 fromSocket = std::min(exchange->bodyLeft - fromInbox, socket->bytesAvailable());
            if (fromInbox + fromSocket > 0) {
                const qsizetype at = exchange->body.size();
                exchange->body.resize(at + static_cast<qsizetype>(fromInbox + fromSocket));
                std::memcpy(exchange->body.data() + at, connection->inbox.constData(), static_cast<size_t>(fromInbox));
                connection->inbox.remove(0, static_cast<qsizetype>(fromInbox));
                const qint64 read = fromSocket > 0 ? socket->read(exchange->body.data() + at + fromInbox, fromSocket) : 0;
                exchange->body.resize(at + static_cast<qsizetype>(fromInbox + std::max<qint64>(read, 0)));
                exchange->bodyLeft -= fromInbox + std::max<qint64>(read, 0);
            }
            connection->inbox += socket->readAll();
            done = exchange->bodyLeft == 0;
            break;
        }
        case PdfHttpBodyFraming::Kind::chunked: {
            connection->inbox += socket->readAll();
            const qsizetype used = exchange->chunks.feed(connection->inbox, exchange->body);
            if (used < 0) {
                failure = unreadableAnswer();
                break;
            }
            connection->inbox.remove(0, used);
            done = exchange->chunks.isDone();
            break;
        }
        case PdfHttpBodyFraming::Kind::untilClose:
            exchange->body += connection->inbox;
            exchange->body += socket->readAll();
            connection->inbox.clear();
            break;
        case PdfHttpBodyFraming::Kind::none:
            break;
        }
        dataCame = !exchange->body.isEmpty();
    }
    if (failure) {
        exchange->sawAnswerByte = true;
        connection->exchange.reset();
        drop(connection);
        fail(exchange, failure);
        return;
    }
    if (done) {
        // The connection is free before anyone hears of the answer: the next request, sent from
        // within the reader's continuation, finds it.
        live_.erase(exchange);
        exchange->finished = true;
        release(connection, exchange->framing.keepAlive);
    }
    if (headCame) {
        exchange->head.trySetValue();
    }
    if ((dataCame || done) && exchange->onData) {
        exchange->onData();
    }
}

void PdfHttpClient::onEnded(const std::shared_ptr<Connection> &connection)
{
    if (connection->dead) {
        return;
    }
    // What the server sent before it closed is read first.
    if (connection->socket && connection->socket->bytesAvailable() > 0) {
        onReadable(connection);
        if (connection->dead) {
            return;
        }
    }
    const std::shared_ptr<Exchange> exchange = connection->exchange;
    const QString reason = connection->socket ? connection->socket->errorString() : QString();
    connection->exchange.reset();
    drop(connection);
    if (!exchange || exchange->finished) {
        return;
    }
    if (!exchange->sawAnswerByte && exchange->mayResend && !closed_) {
        // The server closed the connection as the request went out: once more, on a new one.
        exchange->resent = true;
        start(exchange);
        return;
    }
    if (exchange->headArrived && exchange->framing.kind == PdfHttpBodyFraming::Kind::untilClose) {
        live_.erase(exchange);
        exchange->finished = true;
        if (exchange->onData) {
            exchange->onData();
        }
        return;
    }
    fail(exchange, std::make_exception_ptr(
                       PdfConnectionError(QStringLiteral("The document connection failed (%1).").arg(reason))));
}

QCoro::Task<std::shared_ptr<PdfHttpAnswer>> PdfHttpClient::send(QByteArray method, QUrl url, PdfHeaders headers,
                                                                 std::optional<QByteArray> range,
                                                                 std::chrono::milliseconds timeout)
{
    const QUrl first = url;
    QUrl current = url;
    for (int hops = 0;; ++hops) {
        if (!isAllowedDocumentAddress(current, legacySiteOrigin_)) {
            throw PdfAddressError(QStringLiteral("The document address is not allowed: only https addresses are read."));
        }
        PdfHeaders sent = isSameDocumentOrigin(current, first) ? headers : PdfHeaders();
        std::shared_ptr<PdfHttpAnswer> answer = co_await sendOnce(method, current, sent, range, timeout);
        if (!isRedirect(answer->status())) {
            co_return answer;
        }
        const QByteArray location = answer->header("location");
        if (location.isEmpty()) {
            throw PdfConnectionError(QStringLiteral("The document server redirected without a location."));
        }
        if (hops == kMaxRedirects) {
            throw PdfConnectionError(QStringLiteral("The document server redirected too often."));
        }
        current = current.resolved(QUrl::fromEncoded(location));
        if (answer->status() == 303 && method != "HEAD") {
            method = "GET";
        }
    }
}

QCoro::Task<std::shared_ptr<PdfHttpAnswer>> PdfHttpClient::sendOnce(QByteArray method, QUrl url, PdfHeaders headers,
                                                                     std::optional<QByteArray> range,
                                                                     std::chrono::milliseconds timeout)
{
    if (closed_) {
        throw PdfClientClosedError();
    }
    PdfWireHeaders wire;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        wire.append({it.key(), it.value()});
    }
    if (range) {
        wire.append({QByteArrayLiteral("Range"), *range});
    }
    // Byte offsets are offsets of the file itself, never of a compressed form of it.
    wire.append({QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity")});
    std::optional<QByteArray> request = pdfHttpRequest(method, url, wire);
    if (!request) {
        throw PdfConnectionError(QStringLiteral("The document request could not be written."));
    }

    auto exchange = std::make_shared<Exchange>();
    exchange->method = method;
    exchange->url = url;
    exchange->request = std::move(*request);
    exchange->bytesReceived = bytesReceived_;
    live_.insert(exchange);
    ++requestCount_;
    start(exchange);

    std::weak_ptr<Exchange> weak = exchange;
    exchange->headTimer = clock_.schedule(timeout, [weak, timeout] {
        auto ex = weak.lock();
        if (!ex || ex->headArrived) {
            return;
        }
        ex->failure = std::make_exception_ptr(PdfTimeoutError(timeoutText(timeout), timeout));
        ex->head.trySetException(ex->failure);
        ex->stop();
    });

    Clock *clock = &clock_;
    const SharedFuture<void> head = exchange->head.future();
    co_await head;

    std::shared_ptr<PdfHttpAnswer> answer(new PdfHttpAnswer);
    answer->exchange_ = exchange;
    answer->clock_ = clock;
    answer->status_ = exchange->answer.status;
    answer->headers_ = exchange->answer.headers;
    answer->transportLength_ = pdfHttpContentLength(exchange->answer);
    co_return answer;
}

PdfHttpAnswer::~PdfHttpAnswer()
{
    if (exchange_ && !exchange_->finished) {
        exchange_->onData = nullptr;
        exchange_->stop();
    }
}

QByteArray PdfHttpAnswer::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers_) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

void PdfHttpAnswer::listen(std::function<void()> onChunk)
{
    exchange_->onData = std::move(onChunk);
    if (exchange_->onData) {
        exchange_->onData();
    }
}

QByteArray PdfHttpAnswer::takeChunk()
{
    return exchange_->takeAvailable();
}

bool PdfHttpAnswer::bodyEnded() const
{
    return exchange_->finished;
}

std::exception_ptr PdfHttpAnswer::bodyError() const
{
    if (exchange_->failure && !exchange_->stoppedByReader) {
        return exchange_->failure;
    }
    if (exchange_->closedByClient) {
        return std::make_exception_ptr(PdfClientClosedError());
    }
    return {};
}

void PdfHttpAnswer::cancel()
{
    exchange_->onData = nullptr;
    exchange_->stop();
}

} // namespace vardek
