/*
 * Turns HTTP date texts into UTC instants and keeps how far a service's clock is from the
 * device's. An observed text goes through up to three strict parsers; each walks it with a Reader
 * and hands the fields to assemble, which alone decides whether they make an instant. The offset
 * learnt from that instant is added to the device time whenever the service's time is asked for.
 * The ServerClock functions share one ServiceClock, while the device clock is common to all
 * ServiceClock objects.
 */
#include "core/network/server_clock.h"

#include "core/async/clock.h"

#include <array>

namespace vardek {

namespace {

// Borrowed, never deleted here: whoever sets a clock must keep it alive until it is replaced or
// cleared.
Clock *g_deviceClock = nullptr;

ServiceClock &providerClock()
{
    static ServiceClock clock;
    return clock;
}

Clock &deviceClock()
{
    return g_deviceClock ? *g_deviceClock : Clock::system();
}

constexpr std::array<const char *, 7> kDayNames = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<const char *, 7> kLongDayNames = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                                       "Friday", "Saturday", "Sunday"};
constexpr std::array<const char *, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A cursor over the text that matches exact pieces; any mismatch makes ok() false for good.
class Reader {
public:
    explicit Reader(QStringView text) : text_(text) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == text_.size(); }

    void literal(QStringView expected)
    {
        if (ok_ && text_.mid(pos_).startsWith(expected)) {
            pos_ += expected.size();
        } else {
            ok_ = false;
        }
    }

    void literal(QChar expected) { literal(QStringView(&expected, 1)); }

    // Exactly `count` ASCII digits.
    int digits(int count)
    {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (!ok_ || pos_ >= text_.size() || text_[pos_] < u'0' || text_[pos_] > u'9') {
                ok_ = false;
                return 0;
            }
            value = value * 10 + (text_[pos_].unicode() - u'0');
            ++pos_;
        }
        return value;
    }

    // The index of the name that comes next (case-sensitive), or -1.
    template <std::size_t N>
    int oneOf(const std::array<const char *, N> &names)
    {
        if (ok_) {
            for (std::size_t i = 0; i < N; ++i) {
                const QLatin1StringView name(names[i]);
                // No name in these tables is the beginning of another in the same table, so the
                // first match is the only one.
                if (text_.mid(pos_).startsWith(name)) {
                    pos_ += name.size();
                    return static_cast<int>(i);
                }
            }
        }
        ok_ = false;
        return -1;
    }

    // asctime's day: two digits, or a space and one digit.
    int paddedDay()
    {
        // In "Nov  6" the caller has already taken the first space; this one is the padding.
        if (ok_ && pos_ < text_.size() && text_[pos_] == u' ') {
            ++pos_;
            return digits(1);
        }
        return digits(2);
    }

private:
    QStringView text_;
    qsizetype pos_ = 0;
    bool ok_ = true;
};

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

TimeOfDay readTime(Reader &reader)
{
    TimeOfDay time;
    time.hour = reader.digits(2);
    reader.literal(u':');
    time.minute = reader.digits(2);
    reader.literal(u':');
    time.second = reader.digits(2);
    return time;
}

std::optional<QDateTime> assemble(const Reader &reader, int year, int month, int day, const TimeOfDay &time)
{
    // The parsers read all their fields without checking each one, so a failed reader must be
    // caught here before its numbers are used. Text left over after the last field is refused too.
    if (!reader.ok() || !reader.atEnd()) {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    // A leap second (":60") is read as the first second of the next minute.
    const bool leapSecond = time.second == 60;
    // QTime has no second 60, so 23:59:60 is built as 23:59:59 and the second added below carries
    // it to 00:00:00 of the next day.
    const QTime clock(time.hour, time.minute, leapSecond ? 59 : time.second);
    if (!date.isValid() || !clock.isValid() || time.second > 60) {
        return std::nullopt;
    }
    QDateTime instant(date, clock, Qt::UTC);
    return leapSecond ? instant.addSecs(1) : instant;
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<QDateTime> parseImfFixdate(QStringView text)
{
    Reader reader(text);
    reader.oneOf(kDayNames);
    reader.literal(u", ");
    const int day = reader.digits(2);
    reader.literal(u' ');
    // The table counts from 0 and QDate from 1, so "Nov" gives 10 + 1 = 11. An unknown name gives
    // 0, but the reader has failed by then.
    const int month = reader.oneOf(kMonths) + 1;
    reader.literal(u' ');
    const int year = reader.digits(4);
    reader.literal(u' ');
    const TimeOfDay time = readTime(reader);
    reader.literal(u" GMT");
    return assemble(reader, year, month, day, time);
}

// "Sunday, 06-Nov-94 08:49:37 GMT"
std::optional<QDateTime> parseRfc850(QStringView text, const QDateTime &reference)
{
    Reader reader(text);
    reader.oneOf(kLongDayNames);
    reader.literal(u", ");
    const int day = reader.digits(2);
    reader.literal(u'-');
    const int month = reader.oneOf(kMonths) + 1;
    reader.literal(u'-');
    const int twoDigitYear = reader.digits(2);
    reader.literal(u' ');
    const TimeOfDay time = readTime(reader);
    reader.literal(u" GMT");
    const int referenceYear = reference.toUTC().date().year();
    int year = referenceYear - referenceYear % 100 + twoDigitYear;
    // With a reference in 2024, "94" first becomes 2094, which is past 2074, and so ends as 1994.
    if (year > referenceYear + 50) {
        year -= 100;
    }
    return assemble(reader, year, month, day, time);
}

// "Sun Nov  6 08:49:37 1994"
std::optional<QDateTime> parseAsctime(QStringView text)
{
    Reader reader(text);
    reader.oneOf(kDayNames);
    reader.literal(u' ');
    const int month = reader.oneOf(kMonths) + 1;
    reader.literal(u' ');
    const int day = reader.paddedDay();
    reader.literal(u' ');
    const TimeOfDay time = readTime(reader);
    reader.literal(u' ');
    const int year = reader.digits(4);
    return assemble(reader, year, month, day, time);
}

} // namespace

std::optional<QDateTime> ServerClock::parseHttpDate(QStringView text, const QDateTime &reference)
{
    // Each try starts a new Reader at the beginning, so a failed one leaves nothing behind. The
    // forms already differ after the third letter (a comma, another letter or a space), so no text
    // fits two of them.
    if (auto instant = parseImfFixdate(text)) {
        return instant;
    }
    if (auto instant = parseRfc850(text, reference)) {
        return instant;
    }
    return parseAsctime(text);
}

void ServiceClock::observe(const std::optional<QString> &httpDate)
{
    if (!httpDate || httpDate->isEmpty()) {
        return;
    }
    const QDateTime deviceNow = deviceClock().nowUtc();
    // Answers within the same second carry the same text: it is read once.
    if (*httpDate != lastText_) {
        // A text that is no date is remembered as well, as an empty instant, so its repeats are
        // not parsed again.
        lastInstant_ = ServerClock::parseHttpDate(*httpDate, deviceNow);
        lastText_ = *httpDate;
    }
    if (!lastInstant_) {
        return;
    }
    // Worked out anew even for a repeated text, because the device time has moved on: for a header
    // of 12:00:05, a device at 12:00:00.000 gives 5000 ms and at 12:00:00.500 gives 4500 ms.
    offset_ = std::chrono::milliseconds(deviceNow.msecsTo(*lastInstant_));
}

QDateTime ServiceClock::now() const
{
    // Loses nothing: the offset is only ever set from whole milliseconds or to zero.
    const auto offsetMs = std::chrono::duration_cast<std::chrono::milliseconds>(offset_);
    return deviceClock().nowUtc().addMSecs(offsetMs.count());
}

void ServerClock::observe(const std::optional<QString> &httpDate)
{
    providerClock().observe(httpDate);
}

QDateTime ServerClock::now()
{
    return providerClock().now();
}

std::chrono::microseconds ServerClock::offset()
{
    return providerClock().offset();
}

void ServerClock::setDeviceClock(Clock *clock)
{
    // The offset already learnt stays as it was, measured against the previous clock, until the
    // next observed date or a reset.
    g_deviceClock = clock;
}

void ServerClock::resetForTests()
{
    providerClock().reset();
    g_deviceClock = nullptr;
}

} // namespace vardek
