#pragma once

// Follows a job of the service: reads its state at once and then every 2 s until the state is no
// longer processing or stop() is called. A failed reading is ignored (the next tick reads
// again); the timer does not wait for a reading in flight. Time comes from the Clock, so tests
// drive it by hand.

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

    void start()
    {
        stop();
        running_ = std::make_shared<bool>(true);
        tick(running_);
    }

    void stop()
    {
        if (running_) {
            *running_ = false;
            running_.reset();
        }
        timer_.reset();
    }

    bool isRunning() const { return running_ && *running_; }
    int readings() const { return readings_; }

private:
    void tick(std::shared_ptr<bool> running)
    {
        if (!*running) {
            return;
        }
        timer_ = clock_.schedule(bulkJobPollInterval, [this, running] { tick(running); });
        ++readings_;
        readOnce(read_, running, onStatus_, [this, running] {
            if (*running) {
                stop();
            }
        });
    }

    // Holds its own copies: the poller may be gone when the answer arrives (running is then false).
    static QCoro::Task<> readOnce(Read read, std::shared_ptr<bool> running, OnStatus onStatus,
                                  std::function<void()> finished)
    {
        std::optional<BulkJobStatus<R>> status;
        try {
            status = co_await read();
        } catch (...) {
        }
        if (!status || !*running) {
            co_return;
        }
        onStatus(*status);
        if (*running && status->isFinished()) {
            finished();
        }
    }

    Clock &clock_;
    Read read_;
    OnStatus onStatus_;
    std::shared_ptr<bool> running_;
    std::unique_ptr<TimerHandle> timer_;
    int readings_ = 0;
};

} // namespace vardek::admin_users
