#include "core/async/clock.h"

#include "core/async/shared_future.h"

#include <QObject>
#include <QTimerEvent>

#include <utility>

namespace vardek {

namespace {

// A timer of the event loop's own, without a QTimer and its signal: requests and keychain calls
// each start one for their time limit, nearly always stopped before it fires.
class QTimerHandle final : public QObject, public TimerHandle {
public:
    QTimerHandle(std::chrono::milliseconds delay, std::function<void()> fn) : fn_(std::move(fn))
    {
        id_ = startTimer(delay, Qt::PreciseTimer);
    }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != id_) {
            return;
        }
        killTimer(std::exchange(id_, 0));
        // The function may destroy this handle.
        const std::function<void()> fn = std::move(fn_);
        fn();
    }

private:
    std::function<void()> fn_;
    int id_ = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc(); }

    std::unique_ptr<TimerHandle> schedule(std::chrono::milliseconds delay, std::function<void()> fn) override
    {
        return std::make_unique<QTimerHandle>(delay, std::move(fn));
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
