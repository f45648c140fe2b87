#include "core/utils/app_date_format.h"

#include <QLocale>

namespace vardek {

namespace {

// The English date symbols, made on the first call of the process; later calls give the same.
const QLocale &ensureLocale()
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english;
}

QString formatLocal(const QDateTime &instant, const QString &pattern)
{
    // English names ("Mar", "AM") whatever the system's language. In these patterns "h" together
    // with "AP" is the hour from 1 to 12.
    return ensureLocale().toString(instant.toLocalTime(), pattern);
}

} // namespace

QString AppDateFormat::full(const QDateTime &instant)
{
    return formatLocal(instant, QStringLiteral("d MMM yyyy, h:mm AP"));
}

QString AppDateFormat::fullPrecise(const QDateTime &instant)
{
    return formatLocal(instant, QStringLiteral("d MMM yyyy, h:mm:ss AP"));
}

QString AppDateFormat::date(const QDateTime &instant)
{
    return formatLocal(instant, QStringLiteral("d MMM yyyy"));
}

QString AppDateFormat::monthDay(const QDateTime &instant)
{
    return formatLocal(instant, QStringLiteral("d MMM"));
}

QString AppDateFormat::time(const QDateTime &instant)
{
    return formatLocal(instant, QStringLiteral("h:mm AP"));
}

QString AppDateFormat::contextual(const QDateTime &instant)
{
    return contextual(instant, QDateTime::currentDateTime());
}

QString AppDateFormat::contextual(const QDateTime &instant, const QDateTime &now)
{
    // Calendar days, not 24-hour periods: the day before a clock change is 23 or 25 hours long.
    const QDate day = instant.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today) {
        return QStringLiteral("Today, ") + time(instant);
    }
    if (day.daysTo(today) == 1) {
        return QStringLiteral("Yesterday");
    }
    if (day.year() == today.year()) {
        return monthDay(instant);
    }
    return date(instant);
}

} // namespace vardek
