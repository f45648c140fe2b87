#include "core/async/clock.h"

#include "core/async/shared_future.h"

#include <QObject>
#include <QTimerEvent>

#include <algorithm>
#include <map>
#include <utility>

namespace vardek {

namespace {

using Deadline = std::chrono::steady_clock::time_point;

class QueuedTimer;

// The time limits of one thread on one event-loop timer. Requests and keychain calls each set a
// limit that is nearly always stopped long before it runs out; an event-loop timer of its own
// for each would be registered and unregistered with the dispatcher every time. Here a limit is
// an entry in a list in deadline order, and the one timer is set for the earliest entry: a later
// limit, or a stopped one, leaves it as it is. When it fires, every entry that is due is called
// in deadline order (limits with the same deadline in the order they were set), and the timer is
// set for the next.
class TimerQueue final : public QObject {
public:
    using Entries = std::multimap<Deadline, QueuedTimer *>;

    Entries::iterator add(Deadline deadline, QueuedTimer *timer)
    {
        const auto position = entries_.emplace(deadline, timer);
        if (timerId_ == 0 || deadline < armedFor_) {
            arm(deadline);
        }
        return position;
    }

    void remove(Entries::iterator position) { entries_.erase(position); }

    static const std::shared_ptr<TimerQueue> &ofThisThread()
    {
        thread_local const std::shared_ptr<TimerQueue> queue = std::make_shared<TimerQueue>();
        return queue;
    }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void arm(Deadline deadline)
    {
        disarm();
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        armedFor_ = deadline;
        timerId_ = startTimer(std::clamp(wait, std::chrono::milliseconds(0), kLongestWait), Qt::PreciseTimer);
    }

    void disarm()
    {
        if (timerId_ != 0) {
            killTimer(std::exchange(timerId_, 0));
        }
    }

    // A deadline further off is reached in several waits.
    static constexpr std::chrono::milliseconds kLongestWait = std::chrono::hours(24);

    Entries entries_;
    // The event-loop timer (0: none), set for armedFor_.
    int timerId_ = 0;
    Deadline armedFor_;
};

class QueuedTimer final : public TimerHandle {
public:
    QueuedTimer(std::chrono::milliseconds delay, std::function<void()> fn)
        : queue_(TimerQueue::ofThisThread()), fn_(std::move(fn)),
          position_(queue_->add(std::chrono::steady_clock::now() + delay, this))
    {
    }

    ~QueuedTimer() override
    {
        if (queued_) {
            queue_->remove(position_);
        }
    }

    // Called by the queue, which has taken the entry out already. The function may destroy this
    // handle.
    void fire()
    {
        queued_ = false;
        const std::function<void()> fn = std::move(fn_);
        fn();
    }

private:
    std::shared_ptr<TimerQueue> queue_;
    std::function<void()> fn_;
    TimerQueue::Entries::iterator position_;
    bool queued_ = true;
};

void TimerQueue::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timerId_) {
        QObject::timerEvent(event);
        return;
    }
    disarm();
    const Deadline now = std::chrono::steady_clock::now();
    // One at a time: a called function may set or stop other limits.
    while (!entries_.empty() && entries_.begin()->first <= now) {
        QueuedTimer *due = entries_.begin()->second;
        entries_.erase(entries_.begin());
        due->fire();
    }
    if (!entries_.empty() && (timerId_ == 0 || entries_.begin()->first < armedFor_)) {
        arm(entries_.begin()->first);
    }
}

class SystemClock final : public Clock {
public:
    QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc(); }

    std::unique_ptr<TimerHandle> schedule(std::chrono::milliseconds delay, std::function<void()> fn) override
    {
        return std::make_unique<QueuedTimer>(delay, std::move(fn));
    }
};

} // namespace

QCoro::Task<> Clock::sleep(std::chrono::milliseconds delay)
{
    SharedPromise<void> done;
    auto handle = schedule(delay, [done]() mutable { done.trySetValue(); });
    co_await done.future();
}

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

} // namespace vardek
