#pragma once

// Follows a job of the service: reads its state at once and then every 2 s until the state is no
// longer processing or stop() is called. A failed reading is ignored (the next tick reads
// again). The ticks keep their 2 s pace, but a tick that falls while a reading is still in flight
// starts none: two readings of one job never overlap (the API client would merge the second into
// the first and hand it the older answer). Time comes from the Clock, so tests drive it by hand.

#include "core/async/clock.h"
#include "features/administration/users/domain/admin_user.h"

#include <chrono>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace vardek::admin_users {

inline constexpr std::chrono::milliseconds bulkJobPollInterval{2000};

template <typename R>
class BulkJobPoller {
public:
    using Read = std::function<QCoro::Task<BulkJobStatus<R>>()>;
    using OnStatus = std::function<void(const BulkJobStatus<R> &)>;

    BulkJobPoller(Clock &clock, Read read, OnStatus onStatus)
        : clock_(clock), read_(std::move(read)), onStatus_(std::move(onStatus))
    {
    }
    ~BulkJobPoller() { stop(); }
    BulkJobPoller(const BulkJobPoller &) = delete;
    BulkJobPoller &operator=(const BulkJobPoller &) = delete;

    void startPolling()
    {
        stop();
        running_ = std::make_shared<Run>();
        checkStatus(running_);
    }

    void stop()
    {
        if (running_) {
            running_->active = false;
            running_.reset();
        }
        timer_.reset();
    }

    bool isRunning() const { return running_ && running_->active; }
    // True from the start of a reading until its answer (or failure) has been handled.
    bool isReading() const { return running_ && running_->reading; }
    int readings() const { return readings_; }

private:
    struct Run {
        bool active = true;
        bool reading = false;
    };

    void checkStatus(std::shared_ptr<Run> running)
    {
        if (!running->active) {
            return;
        }
        timer_ = clock_.schedule(bulkJobPollInterval, [this, running] { checkStatus(running); });
        if (running->reading) {
            return;
        }
        running->reading = true;
        ++readings_;
        readOnce(read_, running, onStatus_, [this, running] {
            if (running->active) {
                stop();
            }
        });
    }

    // Holds its own copies: the poller may be gone when the answer arrives (active is then false).
    static QCoro::Task<> readOnce(Read read, std::shared_ptr<Run> running, OnStatus onStatus,
                                  std::function<void()> finished)
    {
        std::optional<BulkJobStatus<R>> status;
        try {
            status = co_await read();
        } catch (...) {
        }
        running->reading = false;
        if (!status || !running->active) {
            co_return;
        }
        onStatus(*status);
        if (running->active && status->isFinished()) {
            finished();
        }
    }

    Clock &clock_;
    Read read_;
    OnStatus onStatus_;
    std::shared_ptr<Run> running_;
    std::unique_ptr<TimerHandle> timer_;
    int readings_ = 0;
};

} // namespace vardek::admin_users
