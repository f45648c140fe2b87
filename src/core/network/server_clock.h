#pragma once

// The provider's clock as learned from the "date" header of its service's answers, so that its
// deadlines (quiz time limits, due dates) are judged on its time. One offset for the whole
// program, zero at start; every observed answer of the provider's service replaces it (the last
// answer wins). Only ApiClient teaches it: another service (the chat's) keeps a ServiceClock of
// its own, so that a difference between two servers' clocks never moves a quiz countdown.

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>

namespace vardek {

class Clock;

// The clock of one service: the offset between its "date" headers and the device's clock, zero
// at start, replaced by every observed answer.
class ServiceClock {
public:
    // Learns the offset from an HTTP "date" header. Missing, empty or unparsable text changes
    // nothing.
    void observe(const std::optional<QString> &httpDate);
    // The current time on the service's clock (device time in UTC plus the offset).
    QDateTime now() const;
    // Service time minus device time.
    std::chrono::microseconds offset() const { return offset_; }
    // Back to offset zero.
    void reset()
    {
        offset_ = std::chrono::microseconds(0);
        lastText_.clear();
        lastInstant_.reset();
    }

private:
    std::chrono::microseconds offset_{0};
    // The last "date" text observed and the instant it gave (none: not a date).
    QString lastText_;
    std::optional<QDateTime> lastInstant_;
};

class ServerClock {
public:
    ServerClock() = delete;

    // Learns the offset from an HTTP "date" header. Missing, empty or unparsable text changes
    // nothing.
    static void observe(const std::optional<QString> &httpDate);
    // The current time on the server's clock (device time in UTC plus the offset).
    static QDateTime now();
    // Server time minus device time.
    static std::chrono::microseconds offset();

    // The three forms of an HTTP date (IMF-fixdate "Sun, 06 Nov 1994 08:49:37 GMT", the obsolete
    // RFC 850 form "Sunday, 06-Nov-94 08:49:37 GMT" and the asctime form
    // "Sun Nov  6 08:49:37 1994"), taken exactly, as a UTC instant. A two-digit year is the
    // latest year with those digits that is not more than 50 years after `reference`.
    static std::optional<QDateTime> parseHttpDate(QStringView text, const QDateTime &reference);

    // For tests: the device clock (nullptr: the system clock) and a return to offset zero.
    static void setDeviceClock(Clock *clock);
    static void resetForTests();
};

} // namespace vardek
