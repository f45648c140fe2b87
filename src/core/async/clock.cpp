#include "core/async/clock.h"

#include "core/async/shared_future.h"

#include <QTimer>

namespace vardek {

namespace {

class QTimerHandle final : public TimerHandle {
public:
    QTimerHandle(std::chrono::milliseconds delay, std::function<void()> fn)
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [fn = std::move(fn)] { fn(); });
        timer_.start(delay);
    }

private:
    QTimer timer_;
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
