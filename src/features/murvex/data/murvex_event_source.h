#pragma once

// The chat service's live events, read from its server-sent-event stream. `connect` opens one
// stream for a realtime handle and reports each event as {"event": name, "data": value} (the data
// decoded as JSON, or the raw text when it is not JSON), with two pseudo-events: "open" once the
// service accepted the connection and "heartbeat" for every comment line. Reconnecting is the
// callers' business.

#include "core/async/clock.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QStringDecoder;

namespace vardek::murvex {

// Why a stream failed. The message never carries the stream's token.
struct MurvexStreamError {
    enum class Kind { status, timeout, decoding, tooLarge, transport };
    Kind kind = Kind::transport;
    QString message;
    // The events address without its token.
    QUrl address;
    std::optional<int> status;
};

struct MurvexStreamHandlers {
    std::function<void(const QJsonObject &event)> onEvent;
    std::function<void(const MurvexStreamError &error)> onError;
    std::function<void()> onDone;
};

// A running stream; destroying it cancels the stream (no handler is called afterwards).
class MurvexEventSubscription {
public:
    virtual ~MurvexEventSubscription() = default;
};

class MurvexEventSource {
public:
    virtual ~MurvexEventSource() = default;
    virtual std::unique_ptr<MurvexEventSubscription> connect(QString url, QString token, MurvexStreamHandlers handlers) = 0;
};

// The address `connect` requests: the path with "/events" appended (unless it ends with it),
// the address's query kept and "token" set.
QUrl murvexEventsUri(const QString &url, const QString &token);
// The address without its "token" (for errors and logs).
QUrl murvexEventsUriForLog(const QUrl &address);

// Reads the event-stream framing from bytes as they arrive (any split, even one byte at a time).
class MurvexSseParser {
public:
    // Largest block (bytes between two blank lines) it accepts.
    static constexpr qsizetype kMaxBlockBytes = 4 * 1024 * 1024;

    enum class Failure { none, decoding, tooLarge };

    explicit MurvexSseParser(std::function<void(const QJsonObject &event)> onEvent);
    ~MurvexSseParser();

    // Feeds bytes; answers the failure that ends the stream, if any. Stops early (answering none)
    // when stopRequested() was set by the event handler.
    Failure feed(const QByteArray &bytes);
    // The body has ended: a block without its closing blank line is dropped. Answers a decoding
    // failure when the body ended inside a UTF-8 sequence.
    Failure finish();
    // Lines completed so far (the idle limit counts from each).
    qint64 lines() const { return lines_; }
    void requestStop() { stop_ = true; }

private:
    Failure takeLine(QString line);

    std::function<void(const QJsonObject &)> onEvent_;
    std::unique_ptr<QStringDecoder> decoder_;
    QString partial_;
    bool pendingCr_ = false;
    QString eventName_ = QStringLiteral("message");
    QString data_;
    qint64 lines_ = 0;
    bool stop_ = false;
};

// The stream over a plain HTTP client of its own (no bearer header, no refresh). Time limits on
// the clock: 30 s for the answer's head (a stream whose head never comes fails without opening),
// then 45 s between two lines.
class MurvexSseClient final : public MurvexEventSource {
public:
    struct Options {
        Clock *clock = nullptr;
        std::chrono::milliseconds headLimit{30000};
        std::chrono::milliseconds idleLimit{45000};
    };

    MurvexSseClient();
    explicit MurvexSseClient(Options options);

    std::unique_ptr<MurvexEventSubscription> connect(QString url, QString token, MurvexStreamHandlers handlers) override;

private:
    Options options_;
};

} // namespace vardek::murvex
