#pragma once

// An instant with microseconds, read from and written as ISO-8601 text in UTC. QDateTime keeps
// milliseconds only; records that the service stamps with microseconds keep them here, so that
// they are written back as they came.

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace vardek {

class UtcInstant {
public:
    UtcInstant() = default;
    static UtcInstant fromMicroseconds(qint64 microsecondsSinceEpoch);
    static UtcInstant fromDateTime(const QDateTime &time);

    // ISO-8601 date-time text: "YYYY-MM-DD", then "T" (or a blank) and "HH:MM", optionally ":SS"
    // and a fraction (a point or a comma and any number of digits; microseconds are kept, further
    // digits dropped), then "Z", an offset "±HH", "±HHMM" or "±HH:MM", or nothing (local time).
    // A date alone is midnight local time. None for anything else, out-of-range fields included,
    // and for instants whose UTC year is not between 1 and 9999.
    static std::optional<UtcInstant> parseIso8601(QStringView text);

    qint64 microsecondsSinceEpoch() const { return micros_; }
    QDateTime toDateTime() const;

    // "YYYY-MM-DDTHH:MM:SS.mmm" in UTC, then three more digits of microseconds only when they
    // are not zero, then "Z".
    QString toIso8601() const;

    friend bool operator==(const UtcInstant &, const UtcInstant &) = default;
    friend auto operator<=>(const UtcInstant &, const UtcInstant &) = default;

private:
    qint64 micros_ = 0;
};

} // namespace vardek
