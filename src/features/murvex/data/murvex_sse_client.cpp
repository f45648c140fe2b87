/*
 * Live chat events are received over one long HTTP GET, split into Server-Sent Events blocks and
 * handed to the listener as JSON objects. connect builds the address, starts an SseStream and
 * returns a subscription whose destruction cancels it. The reply's signals drive onHead,
 * onReadyRead and onFinished; bytes pass through MurvexSseParser and come back through deliver.
 * One timer limits first the wait for the answer and then the silence between lines. ended_ is the
 * shared guard: once it is set, no handler is called, so a stream reports at most one of onError
 * and onDone. Nothing here reconnects.
 */
#include "features/murvex/data/murvex_event_source.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QUrlQuery>

namespace vardek::murvex {

Q_LOGGING_CATEGORY(lcMurvexSse, "vardek.chat.events", QtInfoMsg)

QUrl murvexEventsUri(const QString &url, const QString &token)
{
    QUrl address(url);
    // The path ends in one "/events" whether or not the url has it: "/rt/" and "/rt" give
    // "/rt/events", "/rt/events/" gives "/rt/events", and an empty path gives "/events".
    QString path = address.path();
    if (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    if (!path.endsWith(QLatin1String("/events"))) {
        path += QStringLiteral("/events");
    }
    // QUrl does not accept a relative path together with a host, so the slash must be there before
    // setPath.
    if (!path.startsWith(QLatin1Char('/'))) {
        path.prepend(QLatin1Char('/'));
    }
    address.setPath(path);
    QUrlQuery query(address);
    // A token already in the url is removed first, so that the address does not carry two.
    query.removeAllQueryItems(QStringLiteral("token"));
    // QUrlQuery leaves a plus sign as it is, and many servers read that as a space. Encoding the
    // token first sends "a+b" as "a%2Bb".
    query.addQueryItem(QStringLiteral("token"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
    address.setQuery(query);
    return address;
}

QUrl murvexEventsUriForLog(const QUrl &address)
{
    QUrl copy = address;
    QUrlQuery query(copy);
    query.removeAllQueryItems(QStringLiteral("token"));
    // A null string removes the query with its question mark. Other query items stay in the logged
    // address.
    copy.setQuery(query.isEmpty() ? QString() : query.query());
    return copy;
}

// ---------------------------------------------------------------------------------------------
// Framing

MurvexSseParser::MurvexSseParser(std::function<void(const QJsonObject &)> onEvent)
    : onEvent_(std::move(onEvent)), decoder_(std::make_unique<QStringDecoder>(QStringDecoder::Utf8))
{
}

// Defined here because unique_ptr needs the complete QStringDecoder type to delete it.
MurvexSseParser::~MurvexSseParser() = default;

MurvexSseParser::Failure MurvexSseParser::feed(const QByteArray &bytes)
{
    if (bytes.isEmpty()) {
        return Failure::none;
    }
    // The decoder keeps its state between calls, so a character split over two network chunks is
    // put together: C3 at the end of one and A9 at the start of the next give one "é".
    const QString text = decoder_->decode(bytes);
    if (decoder_->hasError()) {
        return Failure::decoding;
    }
    for (const QChar c : text) {
        // Checked for each character because takeLine may run the listener, and a listener that
        // cancels must not get the later events of the same chunk.
        if (stop_) {
            return Failure::none;
        }
        // The flag outlives the call: with "\r" at the end of one chunk and "\n" at the start of
        // the next, the pair still counts as one line end. Otherwise the LF would read as a blank
        // line and end the block early.
        if (pendingCr_) {
            pendingCr_ = false;
            if (c == QLatin1Char('\n')) {
                continue; // the LF of a CR LF
            }
        }
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            pendingCr_ = c == QLatin1Char('\r');
            // partial_ is emptied before the line is handled, so the next line starts from nothing
            // whatever the listener does.
            const Failure failure = takeLine(std::exchange(partial_, QString()));
            if (failure != Failure::none) {
                return failure;
            }
            continue;
        }
        partial_ += c;
    }
    // A block (or a line) that never ends must not grow without bound.
    if (partial_.size() + data_.size() > kMaxBlockBytes) {
        return Failure::tooLarge;
    }
    return Failure::none;
}

MurvexSseParser::Failure MurvexSseParser::takeLine(QString line)
{
    // Every line counts, also blank and ignored ones; onReadyRead compares this number to see
    // whether the stream is alive.
    ++lines_;
    // A comment line is reported at once as a heartbeat. It leaves data_ and eventName_ alone, so
    // it may stand in the middle of a block.
    if (line.startsWith(QLatin1Char(':'))) {
        onEvent_(QJsonObject{{QStringLiteral("event"), QStringLiteral("heartbeat")},
                             {QStringLiteral("data"), QJsonObject{{QStringLiteral("type"), QStringLiteral("heartbeat")}}}});
        return Failure::none;
    }
    if (line.isEmpty()) {
        // A blank line ends the block. Without data nothing is reported, but the event name still
        // goes back to "message".
        if (!data_.isEmpty()) {
            QJsonParseError error;
            // QJsonDocument takes only an object or an array at the top, so the data is wrapped in
            // brackets to let a bare value through: 5 becomes [5] and is read as 5. The size check
            // keeps 1,2 from passing as one value; it is delivered as text, like anything else
            // that is not JSON.
            const QJsonDocument document = QJsonDocument::fromJson("[" + data_.toUtf8() + "]", &error);
            QJsonValue value;
            if (error.error == QJsonParseError::NoError && document.isArray() && document.array().size() == 1) {
                value = document.array().at(0);
            } else {
                value = data_;
            }
            const QJsonObject event{{QStringLiteral("event"), eventName_}, {QStringLiteral("data"), value}};
            // The block's state is reset before the listener runs, so the parser is ready for the
            // next block whatever the listener does.
            data_.clear();
            eventName_ = QStringLiteral("message");
            onEvent_(event);
            return Failure::none;
        }
        data_.clear();
        eventName_ = QStringLiteral("message");
        return Failure::none;
    }
    if (line.startsWith(QLatin1String("event:"))) {
        eventName_ = line.mid(6).trimmed();
        return Failure::none;
    }
    if (line.startsWith(QLatin1String("data:"))) {
        // Several data lines make one value joined by line feeds: "data: a" and "data: b" give
        // "a\nb".
        if (!data_.isEmpty()) {
            data_ += QLatin1Char('\n');
        }
        data_ += QStringView(line).mid(5).trimmed();
        if (data_.size() > kMaxBlockBytes) {
            return Failure::tooLarge;
        }
        return Failure::none;
    }
    // Other fields, such as id and retry, are ignored, so no position for resuming is kept. They
    // still count as a sign of life through lines_.
    return Failure::none;
}

MurvexSseParser::Failure MurvexSseParser::finish()
{
    // Flush the decoder: a body that ends inside a UTF-8 sequence is malformed.
    (void)decoder_->decode(QByteArray());
    if (decoder_->hasError()) {
        return Failure::decoding;
    }
    return Failure::none;
}

// ---------------------------------------------------------------------------------------------
// The stream

namespace {

class SseStream final : public std::enable_shared_from_this<SseStream> {
public:
    SseStream(MurvexSseClient::Options options, QUrl address, MurvexStreamHandlers handlers)
        : options_(options),
          clock_(options.clock ? *options.clock : Clock::system()),
          address_(std::move(address)),
          handlers_(std::move(handlers)),
          parser_([this](const QJsonObject &event) { deliver(event); })
    {
        // A redirect to another scheme, host or port is not followed.
        manager_.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        QNetworkRequest request(address_);
        request.setRawHeader("Accept", "text/event-stream");
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        // Live events must come from the network, and the two cookie settings below keep the
        // request from sending or storing cookies.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        reply_ = manager_.get(request);
        QObject::connect(reply_, &QNetworkReply::metaDataChanged, &context_, [this] { onHead(); });
        QObject::connect(reply_, &QNetworkReply::readyRead, &context_, [this] { onReadyRead(); });
        QObject::connect(reply_, &QNetworkReply::finished, &context_, [this] { onFinished(); });
    }

    void start()
    {
        // This cannot be done in the constructor, where weak_from_this is still empty. The weak
        // pointer keeps the timer from holding the stream alive.
        std::weak_ptr<SseStream> weak = weak_from_this();
        timer_ = clock_.schedule(options_.headLimit, [weak] {
            if (auto self = weak.lock()) {
                self->onHeadTimeout();
            }
        });
    }

    // The listener cancelled: nothing is reported any more.
    void cancel()
    {
        // cancel may be called from inside the listener while feed is still looping; the stop
        // request makes that loop leave before its next character.
        parser_.requestStop();
        close();
    }

    ~SseStream()
    {
        ended_ = true;
        timer_.reset();
        if (reply_) {
            // abort makes the reply emit finished, so the connections are cut first; otherwise
            // onFinished would run on an object being destroyed.
            reply_->disconnect(&context_);
            reply_->abort();
        }
    }

private:
    void onHead()
    {
        // The listener may drop the subscription while it is called, and with it the last owner;
        // this reference keeps the stream alive until the method returns. The other signal
        // handlers do the same.
        const auto self = shared_from_this();
        if (ended_ || opened_) {
            return;
        }
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Without a status there is no answer to judge yet; a connection that failed is reported
        // by onFinished.
        if (!status.isValid()) {
            return;
        }
        const int code = status.toInt();
        if (code < 200 || code > 299) {
            fail(MurvexStreamError{MurvexStreamError::Kind::status,
                                   QStringLiteral("Realtime stream failed (%1)").arg(code), logAddress(), code});
            return;
        }
        opened_ = true;
        // The idle timer must be set before the listener runs. If the listener cancels on "open",
        // close clears the timer; set afterwards, it would stay armed on an ended stream.
        armIdle();
        deliver(QJsonObject{{QStringLiteral("event"), QStringLiteral("open")},
                            {QStringLiteral("data"), QJsonObject{{QStringLiteral("type"), QStringLiteral("open")}}}});
    }

    void onReadyRead()
    {
        const auto self = shared_from_this();
        if (ended_) {
            return;
        }
        // If data is seen before the head was handled, the head is handled first, so "open" comes
        // before any event of the body.
        if (!opened_) {
            onHead();
            if (ended_ || !opened_) {
                return;
            }
        }
        const qint64 linesBefore = parser_.lines();
        const auto failure = parser_.feed(reply_->readAll());
        // The listener may have cancelled during feed; reply_ is then null and no failure may be
        // reported.
        if (ended_) {
            return;
        }
        // Only a finished line restarts the idle limit. Bytes that trickle in without a line end
        // do not, while heartbeats do.
        if (parser_.lines() != linesBefore) {
            armIdle();
        }
        if (failure == MurvexSseParser::Failure::decoding) {
            fail(MurvexStreamError{MurvexStreamError::Kind::decoding,
                                   QStringLiteral("Realtime stream sent malformed text."), logAddress(), std::nullopt});
        } else if (failure == MurvexSseParser::Failure::tooLarge) {
            fail(MurvexStreamError{MurvexStreamError::Kind::tooLarge,
                                   QStringLiteral("Realtime stream sent an event larger than 4 MiB."), logAddress(),
                                   std::nullopt});
        }
    }

    void onFinished()
    {
        const auto self = shared_from_this();
        if (ended_) {
            return;
        }
        // A reply can finish with its head not yet handled, and a status such as 403 must be
        // reported as a status error, not as a transport one.
        if (!opened_) {
            onHead();
            if (ended_) {
                return;
            }
        }
        // Bytes still in the reply are delivered before the end is reported, so the last events
        // are not lost.
        if (opened_ && reply_->bytesAvailable() > 0) {
            onReadyRead();
            if (ended_) {
                return;
            }
        }
        const auto error = reply_->error();
        // Once the stream is open, the server closing the connection is a normal end and leads to
        // onDone. Other errors, or an end without an opened stream, are reported as transport
        // failures.
        if (!opened_ || (error != QNetworkReply::NoError && error != QNetworkReply::RemoteHostClosedError)) {
            fail(MurvexStreamError{MurvexStreamError::Kind::transport,
                                   QStringLiteral("Realtime stream failed (no answer)"), logAddress(), std::nullopt});
            return;
        }
        if (parser_.finish() == MurvexSseParser::Failure::decoding) {
            fail(MurvexStreamError{MurvexStreamError::Kind::decoding,
                                   QStringLiteral("Realtime stream sent malformed text."), logAddress(), std::nullopt});
            return;
        }
        end();
    }

    void onHeadTimeout()
    {
        if (ended_ || opened_) {
            return;
        }
        fail(MurvexStreamError{MurvexStreamError::Kind::timeout,
                               QStringLiteral("Realtime stream did not answer in time."), logAddress(), std::nullopt});
    }

    void armIdle()
    {
        std::weak_ptr<SseStream> weak = weak_from_this();
        // The new handle replaces the one in timer_, so the first call ends the head limit and
        // later calls start the silence limit afresh.
        timer_ = clock_.schedule(options_.idleLimit, [weak] {
            auto self = weak.lock();
            if (self && !self->ended_) {
                self->fail(MurvexStreamError{MurvexStreamError::Kind::timeout,
                                       QStringLiteral("Realtime stream was silent for 45 s."), self->logAddress(),
                                       std::nullopt});
            }
        });
    }

    void deliver(const QJsonObject &event)
    {
        if (ended_) {
            parser_.requestStop();
            return;
        }
        if (handlers_.onEvent) {
            handlers_.onEvent(event);
        }
        if (ended_) {
            // The listener cancelled the stream while taking the event.
            parser_.requestStop();
        }
    }

    QUrl logAddress() const { return murvexEventsUriForLog(address_); }

    // Ends the stream once; the reply is closed and the handlers are not called again.
    void close()
    {
        // ended_ is set first, so whatever runs from here on finds the stream ended.
        ended_ = true;
        timer_.reset();
        if (reply_) {
            reply_->disconnect(&context_);
            QPointer<QNetworkReply> reply = reply_;
            reply_ = nullptr;
            // close can run inside one of the reply's own signals, so abort and deletion wait for
            // the event loop. The QPointer covers the case where manager_ is destroyed first and
            // takes the reply with it.
            QMetaObject::invokeMethod(reply.data(), [reply] {
                if (reply) {
                    reply->abort();
                    reply->deleteLater();
                }
            }, Qt::QueuedConnection);
        }
    }

    void fail(const MurvexStreamError &error)
    {
        if (ended_) {
            return;
        }
        // The address in the error comes from logAddress, so the token does not reach the log.
        qCInfo(lcMurvexSse).noquote() << "live events ended:" << error.message << error.address.toString();
        // The handler is copied and called after close, so it finds the stream ended and may drop
        // the subscription or connect again from inside the call.
        auto onError = handlers_.onError;
        close();
        if (onError) {
            onError(error);
        }
    }

    void end()
    {
        if (ended_) {
            return;
        }
        auto onDone = handlers_.onDone;
        close();
        if (onDone) {
            onDone();
        }
    }

    MurvexSseClient::Options options_;
    // Only a reference is kept, so a clock passed in the options must outlive the stream.
    Clock &clock_;
    QUrl address_;
    MurvexStreamHandlers handlers_;
    MurvexSseParser parser_;
    // Owns the reply: destroying the stream also deletes a reply whose queued deletion has not run
    // yet.
    QNetworkAccessManager manager_;
    QPointer<QNetworkReply> reply_;
    // The receiver of the reply's connections, since the stream is no QObject; disconnecting it
    // cuts all three at once.
    QObject context_;
    std::unique_ptr<TimerHandle> timer_;
    bool opened_ = false;
    bool ended_ = false;
};

class SseSubscription final : public MurvexEventSubscription {
public:
    explicit SseSubscription(std::shared_ptr<SseStream> stream) : stream_(std::move(stream)) {}
    // Cancelling here, and not just letting go of the pointer, matters when the stream is inside a
    // handler and kept alive by it: no further event may follow.
    ~SseSubscription() override { stream_->cancel(); }

private:
    std::shared_ptr<SseStream> stream_;
};

} // namespace

MurvexSseClient::MurvexSseClient() : MurvexSseClient(Options{}) {}

MurvexSseClient::MurvexSseClient(Options options) : options_(options) {}

std::unique_ptr<MurvexEventSubscription> MurvexSseClient::connect(QString url, QString token,
                                                                  MurvexStreamHandlers handlers)
{
    auto stream = std::make_shared<SseStream>(options_, murvexEventsUri(url, token), std::move(handlers));
    stream->start();
    // The subscription is the lasting owner of the stream, so a caller that drops it ends the
    // stream without onDone or onError.
    return std::make_unique<SseSubscription>(std::move(stream));
}

} // namespace vardek::murvex
