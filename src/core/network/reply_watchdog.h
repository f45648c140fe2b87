#pragma once

// The time limits of one network reply by phase: connecting (until a TLS handshake is done),
// sending the body, and receiving the answer. Every sign of progress in a phase starts its limit
// again; when a limit runs out with no progress, the reply is aborted and `timedOut()` says so.
// Both transports (the provider's service and the chat service) watch their replies with it.
// `watchAnswerLength` bounds the size of an answer the same way for both.

#include "core/async/clock.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkReply;

namespace vardek {

struct ReplyPhaseLimits {
    std::chrono::milliseconds connect{0};
    std::chrono::milliseconds send{0};
    std::chrono::milliseconds receive{0};
};

class ReplyWatchdog {
public:
    enum class Start { receiving, sending };

    // Watches `reply` from now on, in the phase `start`. `hasBody` says whether a finished TLS
    // handshake moves on to sending or straight to receiving. `onUpload` (optional) is told of every
    // piece of the body that has left.
    ReplyWatchdog(QNetworkReply *reply, Clock &clock, ReplyPhaseLimits limits, Start start, bool hasBody,
                  std::function<void(qint64 sent, qint64 total)> onUpload = {});
    // Stops watching: no limit fires afterwards.
    ~ReplyWatchdog();

    ReplyWatchdog(const ReplyWatchdog &) = delete;
    ReplyWatchdog &operator=(const ReplyWatchdog &) = delete;

    // Whether a limit ran out and aborted the reply.
    bool timedOut() const;
    // Stops the timer and the watching connections (the reply has ended).
    void stop();

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Calls `cutOff` as soon as the answer of `reply` is known to be longer than `limit` bytes: from its
// Content-Length, else as its bytes arrive (for an answer read whole at its end, where what is
// waiting is what has arrived). `cutOff` aborts the reply and records why; it may be called again
// for later bytes until it has.
void watchAnswerLength(QNetworkReply *reply, qint64 limit, std::function<void()> cutOff);

} // namespace vardek
