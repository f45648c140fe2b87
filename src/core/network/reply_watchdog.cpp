#include "core/network/reply_watchdog.h"

#include <QNetworkReply>

namespace vardek {

struct ReplyWatchdog::State : std::enable_shared_from_this<State> {
    enum class Phase { connecting, sending, receiving };

    State(QNetworkReply *watched, Clock &c, ReplyPhaseLimits l) : reply(watched), clock(c), limits(l) {}

    QPointer<QNetworkReply> reply;
    Clock &clock;
    ReplyPhaseLimits limits;
    std::unique_ptr<TimerHandle> timer;
    // When the current phase's limit runs out (milliseconds since the epoch, on the clock).
    // Progress only moves it; the timer checks it when it fires.
    qint64 deadline = 0;
    Phase phase = Phase::receiving;
    bool timedOut = false;
    QList<QMetaObject::Connection> connections;

    std::chrono::milliseconds limitOf(Phase p) const
    {
        return p == Phase::connecting ? limits.connect : p == Phase::sending ? limits.send : limits.receive;
    }

    // Moves to a phase and starts its limit again.
    void enter(Phase p)
    {
        phase = p;
        const auto limit = limitOf(p);
        deadline = clock.nowUtc().toMSecsSinceEpoch() + limit.count();
        if (!timer) {
            schedule(limit);
        }
    }

    void schedule(std::chrono::milliseconds delay)
    {
        std::weak_ptr<State> weak = weak_from_this();
        timer = clock.schedule(delay, [weak] {
            auto self = weak.lock();
            if (!self || !self->reply) {
                return;
            }
            const qint64 left = self->deadline - self->clock.nowUtc().toMSecsSinceEpoch();
            // Leave this timer's callback before replacing or aborting anything.
            if (left > 0) {
                QMetaObject::invokeMethod(self->reply.data(), [weak, left] {
                    if (auto self = weak.lock()) {
                        self->schedule(std::chrono::milliseconds(left));
                    }
                }, Qt::QueuedConnection);
                return;
            }
            self->timedOut = true;
            QMetaObject::invokeMethod(self->reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
        });
    }

    void stop()
    {
        timer.reset();
        for (const auto &connection : std::exchange(connections, {})) {
            QObject::disconnect(connection);
        }
    }
};

ReplyWatchdog::ReplyWatchdog(QNetworkReply *reply, Clock &clock, ReplyPhaseLimits limits, Start start, bool hasBody,
                             std::function<void(qint64, qint64)> onUpload)
    : state_(std::make_shared<State>(reply, clock, limits))
{
    using Phase = State::Phase;
    state_->enter(start == Start::sending ? Phase::sending : Phase::receiving);

    std::weak_ptr<State> weak = state_;
    auto progress = [weak](Phase phase) {
        if (auto self = weak.lock()) {
            self->enter(phase);
        }
    };
    auto &connections = state_->connections;
    // Only a TLS connection says when it has been made (the handshake is done); a plain one
    // (loopback only) is made at once or refused at once, so it needs no limit of its own.
    if (reply->url().scheme() == QLatin1String("https")) {
        connections << QObject::connect(reply, &QNetworkReply::socketStartedConnecting,
                                        [progress] { progress(Phase::connecting); });
        connections << QObject::connect(reply, &QNetworkReply::encrypted, [progress, weak, hasBody] {
            if (auto self = weak.lock(); self && self->phase == Phase::connecting) {
                progress(hasBody ? Phase::sending : Phase::receiving);
            }
        });
    }
    // Without a body nothing leaves that could start the send limit again.
    if (hasBody || onUpload) {
        connections << QObject::connect(reply, &QNetworkReply::uploadProgress,
                                        [progress, weak, onUpload = std::move(onUpload)](qint64 sent, qint64 total) {
            if (!weak.lock() || sent <= 0) {
                return;
            }
            if (onUpload) {
                onUpload(sent, total);
            }
            // Every piece of the body that leaves starts the send limit again; once all of it has
            // left, the answer is awaited.
            progress(total > 0 && sent >= total ? Phase::receiving : Phase::sending);
        });
    }
    connections << QObject::connect(reply, &QNetworkReply::metaDataChanged, [progress] { progress(Phase::receiving); });
    connections << QObject::connect(reply, &QNetworkReply::downloadProgress,
                                    [progress](qint64, qint64) { progress(Phase::receiving); });
}

ReplyWatchdog::~ReplyWatchdog()
{
    state_->stop();
}

bool ReplyWatchdog::timedOut() const
{
    return state_->timedOut;
}

void ReplyWatchdog::stop()
{
    state_->stop();
}

void watchAnswerLength(QNetworkReply *reply, qint64 limit, std::function<void()> cutOff)
{
    auto check = [cutOff = std::move(cutOff), limit](qint64 length) {
        if (length > limit) {
            cutOff();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, check] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) {
            check(length.toLongLong());
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, check] { check(reply->bytesAvailable()); });
}

} // namespace vardek
