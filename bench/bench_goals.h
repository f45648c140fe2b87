#pragma once

// What the screen benchmarks share: their output, the median and a percentile of their samples,
// a goal printed with pass or FAIL, the process's resident memory, and a wait on the event loop.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace vardek::bench {

inline QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

inline double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    if (values.empty()) {
        return 0;
    }
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Prints "<name>: <value> <unit> (goal at most <goal>) pass|FAIL"; true when the goal is met.
inline bool report(const QString &name, double value, double goal, const QString &unit)
{
    const bool pass = value <= goal;
    out() << QStringLiteral("%1: %2 %3 (goal at most %4) %5\n")
                 .arg(name)
                 .arg(value, 0, 'f', 2)
                 .arg(unit)
                 .arg(goal, 0, 'f', 2)
                 .arg(pass ? QStringLiteral("pass") : QStringLiteral("FAIL"));
    out().flush();
    return pass;
}

// The process's resident memory now, in MB (VmRSS of /proc/self/status), or -1.
inline double rssMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return -1;
}

// Runs the event loop until `done` holds (true) or `limit` has passed (false).
inline bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
    }
    return true;
}

} // namespace vardek::bench
