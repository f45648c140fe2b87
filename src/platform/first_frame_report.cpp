#include "platform/first_frame_report.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace vardek {

namespace {

// Watches the application's events for the first paint inside one window, then removes itself.
// An application-wide filter because an opaque central widget can cover the whole window, and
// then the window itself gets no paint event at all.
class FirstPaintWatcher final : public QObject {
public:
    FirstPaintWatcher(QWidget &window, std::function<void()> report)
        : QObject(&window), window_(&window), report_(std::move(report))
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == window_) {
            qApp->removeEventFilter(this);
            // The frame is flushed after the paint events of this pass; report on the next turn.
            QTimer::singleShot(0, this, [this] {
                report_();
                deleteLater();
            });
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
    std::function<void()> report_;
};

} // namespace

std::optional<qint64> millisecondsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // The command name (field 2) may hold spaces and parentheses: count fields after its last ')'.
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0) {
        return std::nullopt;
    }
    const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
    // Field 22, the start time in clock ticks since boot, is the 20th after the name.
    constexpr qsizetype kStartTimeIndex = 19;
    bool ok = false;
    const qint64 startTicks = fields.size() > kStartTimeIndex ? fields.at(kStartTimeIndex).toLongLong(&ok) : 0;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    timespec now = {};
    if (!ok || ticksPerSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
        return std::nullopt;
    }
    const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    return nowMs - startTicks * 1000 / ticksPerSecond;
}

qint64 monotonicMicroseconds()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void onFirstFrame(QWidget &window, std::function<void()> report)
{
    new FirstPaintWatcher(window, std::move(report));
}

bool reportFirstFrameWhenAsked(QWidget &window)
{
    if (qEnvironmentVariableIsEmpty(kReportFirstFrameVariable)) {
        return false;
    }
    onFirstFrame(window, [] {
        const auto elapsed = millisecondsSinceProcessStart();
        std::printf("first-frame %lld %lld\n", elapsed ? static_cast<long long>(*elapsed) : -1LL,
                    static_cast<long long>(monotonicMicroseconds()));
        std::fflush(stdout);
    });
    return true;
}

} // namespace vardek
