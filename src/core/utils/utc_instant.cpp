/*
 * Converts between ISO-8601 text, QDateTime and a signed count of microseconds since the epoch.
 * Parsing reads the text from left to right with Scanner, lets QDateTime turn the fields into
 * milliseconds, and adds the fraction last because QDateTime cannot hold it. Writing splits the
 * count again, with floorDiv keeping the remainder non-negative for instants before 1970.
 */
#include "core/utils/utc_instant.h"

#include <QTimeZone>

namespace vardek {

namespace {

// Rounds towards negative infinity, where the built-in division truncates towards zero: for -1 and
// 1000 the quotient is 0 with remainder -1, the signs differ, and the result is -1. b must not be
// zero.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

// A cursor over text that it does not own. take and digits move it only on success, so a caller
// can try one alternative after another at the same position.
class Scanner {
public:
    explicit Scanner(QStringView text) : text_(text) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    // The null character at the end matches no sign or digit, so callers can compare without
    // testing for the end first.
    QChar peek() const { return atEnd() ? QChar() : text_.at(pos_); }
    bool take(QChar c)
    {
        if (!atEnd() && text_.at(pos_) == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Exactly `count` decimal digits.
    std::optional<int> digits(int count)
    {
        if (pos_ + count > text_.size()) {
            return std::nullopt;
        }
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const QChar c = text_.at(pos_ + i);
            // Accepts ASCII digits only; QChar::isDigit would let in digits of other scripts, for
            // which the subtraction below gives wrong values.
            if (c < u'0' || c > u'9') {
                return std::nullopt;
            }
            value = value * 10 + (c.unicode() - u'0');
        }
        pos_ += count;
        return value;
    }
    bool nextIsDigit() const { return !atEnd() && peek() >= u'0' && peek() <= u'9'; }

private:
    QStringView text_;
    qsizetype pos_ = 0;
};

} // namespace

UtcInstant UtcInstant::fromMicroseconds(qint64 microsecondsSinceEpoch)
{
    UtcInstant instant;
    instant.micros_ = microsecondsSinceEpoch;
    return instant;
}

UtcInstant UtcInstant::fromDateTime(const QDateTime &time)
{
    return fromMicroseconds(time.toMSecsSinceEpoch() * 1000);
}

std::optional<UtcInstant> UtcInstant::parseIso8601(QStringView text)
{
    Scanner s(text);
    const auto year = s.digits(4);
    if (!year || !s.take(u'-')) {
        return std::nullopt;
    }
    const auto month = s.digits(2);
    if (!month || !s.take(u'-')) {
        return std::nullopt;
    }
    const auto day = s.digits(2);
    if (!day) {
        return std::nullopt;
    }
    // Rejects days that do not exist, such as 30 February, and the year 0000.
    const QDate date(*year, *month, *day);
    if (!date.isValid()) {
        return std::nullopt;
    }
    int hour = 0;
    int minute = 0;
    int second = 0;
    qint64 fractionMicros = 0;
    bool hasZone = false;
    qint64 offsetSeconds = 0;
    if (!s.atEnd()) {
        if (!s.take(u'T') && !s.take(u't') && !s.take(u' ')) {
            return std::nullopt;
        }
        const auto h = s.digits(2);
        if (!h || !s.take(u':')) {
            return std::nullopt;
        }
        const auto m = s.digits(2);
        if (!m) {
            return std::nullopt;
        }
        hour = *h;
        minute = *m;
        if (s.take(u':')) {
            const auto sec = s.digits(2);
            if (!sec) {
                return std::nullopt;
            }
            second = *sec;
            if (s.take(u'.') || s.take(u',')) {
                if (!s.nextIsDigit()) {
                    return std::nullopt;
                }
                int taken = 0;
                // Digits after the sixth are still consumed, or the end-of-text check below would
                // refuse them. ".1234567" gives 123456, while ".5" gives 5 and is then padded to
                // 500000.
                while (s.nextIsDigit()) {
                    const int digit = *s.digits(1);
                    if (taken < 6) {
                        fractionMicros = fractionMicros * 10 + digit;
                        ++taken;
                    }
                }
                for (; taken < 6; ++taken) {
                    fractionMicros *= 10;
                }
            }
        }
        // Second 60, a leap second, is refused as well.
        if (hour > 23 || minute > 59 || second > 59) {
            return std::nullopt;
        }
        if (s.take(u'Z') || s.take(u'z')) {
            hasZone = true;
        } else if (s.peek() == u'+' || s.peek() == u'-') {
            // When there is no minus the sign must be a plus, which the comma expression consumes
            // before giving 1.
            const int sign = s.take(u'-') ? -1 : (s.take(u'+'), 1);
            const auto oh = s.digits(2);
            if (!oh) {
                return std::nullopt;
            }
            int om = 0;
            if (!s.atEnd()) {
                // The colon is optional: "+0530" and "+05:30" both come to 5 * 3600 + 30 * 60 =
                // 19800 seconds.
                s.take(u':');
                const auto parsed = s.digits(2);
                if (!parsed) {
                    return std::nullopt;
                }
                om = *parsed;
            }
            if (*oh > 23 || om > 59) {
                return std::nullopt;
            }
            hasZone = true;
            offsetSeconds = sign * (*oh * 3600 + om * 60);
        }
        if (!s.atEnd()) {
            return std::nullopt;
        }
    }
    const QTime time(hour, minute, second);
    qint64 msecs = 0;
    if (hasZone) {
        // The fields are read as if they were UTC and the offset is then subtracted: 12:00 at
        // +05:30 becomes 06:30 UTC.
        msecs = QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch() - offsetSeconds * 1000;
    } else {
        // Without a zone the machine's time zone decides, so the same text can mean different
        // instants on different machines.
        const QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid()) {
            return std::nullopt;
        }
        msecs = local.toMSecsSinceEpoch();
    }
    // Only instants whose UTC form has a four-digit year, so that what is written reads back.
    const int utcYear = QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc()).date().year();
    // The offset can push a valid date over the limit: 9999-12-31T23:30-01:00 falls in the year
    // 10000 in UTC.
    if (utcYear < 1 || utcYear > 9999) {
        return std::nullopt;
    }
    return fromMicroseconds(msecs * 1000 + fractionMicros);
}

QDateTime UtcInstant::toDateTime() const
{
    // Drops the microseconds below a millisecond, rounding to the earlier one: -1 microsecond
    // becomes -1 millisecond.
    return QDateTime::fromMSecsSinceEpoch(floorDiv(micros_, 1000), QTimeZone::utc());
}

QString UtcInstant::toIso8601() const
{
    const qint64 msecs = floorDiv(micros_, 1000);
    // Stays within 0 to 999 thanks to the floor: for -1 microsecond, msecs is -1 and this is 999,
    // written as 23:59:59.999999.
    const int extraMicros = static_cast<int>(micros_ - msecs * 1000);
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc());
    QString text = utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    if (extraMicros != 0) {
        // The zero padding keeps the place value: 7 extra microseconds after .123 give .123007,
        // not .1237.
        text += QStringLiteral("%1").arg(extraMicros, 3, 10, QLatin1Char('0'));
    }
    text += QLatin1Char('Z');
    return text;
}

} // namespace vardek
