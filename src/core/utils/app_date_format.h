#pragma once

// Every date and time the user sees, in one fixed English style and in local time, whatever the
// system's language. An instant in UTC (or at any offset) is converted to local time first; an
// instant already in local time is used as it is.

#include <QDateTime>
#include <QString>

namespace vardek {

class AppDateFormat {
public:
    AppDateFormat() = delete;

    // "4 Mar 2025, 2:07 PM"
    static QString full(const QDateTime &instant);
    // "4 Mar 2025, 2:07:09 PM"
    static QString fullPrecise(const QDateTime &instant);
    // "4 Mar 2025"
    static QString date(const QDateTime &instant);
    // "4 Mar"
    static QString monthDay(const QDateTime &instant);
    // "2:07 PM"
    static QString time(const QDateTime &instant);

    // By the instant's local calendar day, compared with now: "Today, " and the time on the same
    // day; "Yesterday" on the day before (a day of 23 or 25 hours across a clock change still has
    // a day before); the day and month within the same year; otherwise the date with the year.
    // Later days read the same way (a later day of the same year is its day and month).
    static QString contextual(const QDateTime &instant);
    static QString contextual(const QDateTime &instant, const QDateTime &now);
};

} // namespace vardek
