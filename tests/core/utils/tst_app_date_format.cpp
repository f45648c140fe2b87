// Runs in the time zone Europe/Berlin (UTC+1 in winter, UTC+2 in summer) with German as the
// default locale, so that conversions to local time, clock changes and English names all show.

#include "core/utils/app_date_format.h"

#include <QTest>

#include <ctime>

using namespace vardek;

namespace {

// The fields are read as wall-clock time in the zone of the process, which main sets before any
// test runs.
QDateTime local(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

// The same fields read as UTC, so utc(2025, 3, 4, 13, 7) and local(2025, 3, 4, 14, 7) name one
// instant in winter.
QDateTime utc(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

} // namespace

class AppDateFormatTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this once before the other tests. With German as the default, a formatter that
    // used the default locale would write "Mai" for "May" and fail.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Noon UTC must read 13:00 in January and 14:00 in July. Checking both seasons also
        // catches a zone with a fixed offset of one hour, which would pass the first line alone.
        QVERIFY2(utc(2025, 1, 15, 12, 0).toLocalTime().time().hour() == 13, "the test needs TZ=Europe/Berlin");
        QVERIFY2(utc(2025, 7, 15, 12, 0).toLocalTime().time().hour() == 14, "the test needs TZ=Europe/Berlin");
    }

    void patterns_data()
    {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("fullPrecise");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("monthDay");
        QTest::addColumn<QString>("time");
        // 13:07:09 UTC is 14:07:09 in Berlin in March, before the clocks change, hence 2:07 PM.
        QTest::newRow("afternoon, from UTC") << utc(2025, 3, 4, 13, 7, 9) << "4 Mar 2025, 2:07 PM"
                                             << "4 Mar 2025, 2:07:09 PM" << "4 Mar 2025" << "4 Mar" << "2:07 PM";
        QTest::newRow("local time stays as it is") << local(2025, 3, 4, 14, 7, 9) << "4 Mar 2025, 2:07 PM"
                                                   << "4 Mar 2025, 2:07:09 PM" << "4 Mar 2025" << "4 Mar"
                                                   << "2:07 PM";
        // The shift by one hour moves the date as well, and hour 0 has to be written as 12 AM.
        QTest::newRow("UTC 23:30 is the next local day") << utc(2025, 3, 4, 23, 30) << "5 Mar 2025, 12:30 AM"
                                                         << "5 Mar 2025, 12:30:00 AM" << "5 Mar 2025" << "5 Mar"
                                                         << "12:30 AM";
        // Hour 12 stays 12 and takes PM, the counterpart to midnight above.
        QTest::newRow("noon") << local(2025, 10, 1, 12, 0) << "1 Oct 2025, 12:00 PM" << "1 Oct 2025, 12:00:00 PM"
                              << "1 Oct 2025" << "1 Oct" << "12:00 PM";
        QTest::newRow("summer time, English month") << utc(2025, 5, 20, 7, 5, 3) << "20 May 2025, 9:05 AM"
                                                    << "20 May 2025, 9:05:03 AM" << "20 May 2025" << "20 May"
                                                    << "9:05 AM";
        // 20:00 at five hours behind UTC is 01:00 UTC on 1 January and 02:00 in Berlin, so day,
        // month and year all change.
        QTest::newRow("another offset") << QDateTime(QDate(2025, 12, 31), QTime(20, 0), Qt::OffsetFromUTC, -5 * 3600)
                                        << "1 Jan 2026, 2:00 AM" << "1 Jan 2026, 2:00:00 AM" << "1 Jan 2026"
                                        << "1 Jan" << "2:00 AM";
    }
    // QTEST compares the result with the named column of the current row, so each instant is
    // checked against all five patterns.
    void patterns()
    {
        QFETCH(QDateTime, instant);
        QTEST(AppDateFormat::full(instant), "full");
        QTEST(AppDateFormat::fullPrecise(instant), "fullPrecise");
        QTEST(AppDateFormat::date(instant), "date");
        QTEST(AppDateFormat::monthDay(instant), "monthDay");
        QTEST(AppDateFormat::time(instant), "time");
    }

    // The current time is passed in as an argument, which keeps the rows independent of the day on
    // which the test runs.
    void contextual_data()
    {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("expected");
        const QDateTime afternoon = local(2025, 3, 4, 15, 0);
        QTest::newRow("shortly after midnight today") << local(2025, 3, 4, 0, 10) << afternoon << "Today, 12:10 AM";
        QTest::newRow("today, given in UTC") << utc(2025, 3, 4, 13, 7) << utc(2025, 3, 4, 14, 0) << "Today, 2:07 PM";
        QTest::newRow("UTC 23:30 is today's local 00:30") << utc(2025, 3, 4, 23, 30) << local(2025, 3, 5, 10, 0)
                                                          << "Today, 12:30 AM";
        QTest::newRow("late yesterday") << local(2025, 3, 3, 23, 50) << afternoon << "Yesterday";
        // Only 23 hours 56 minutes lie between the two, yet the calendar day differs. Counting
        // whole days of elapsed time would wrongly give zero.
        QTest::newRow("early yesterday, less than a day ago by the clock")
            << local(2025, 3, 3, 0, 5) << local(2025, 3, 4, 0, 1) << "Yesterday";
        // About 39 hours back, which is less than two full days, but two calendar days apart and
        // so no longer "Yesterday".
        QTest::newRow("two days ago") << local(2025, 3, 2, 23, 59) << afternoon << "2 Mar";
        QTest::newRow("first of January this year") << local(2025, 1, 1, 9, 0) << afternoon << "1 Jan";
        QTest::newRow("last of December last year") << local(2024, 12, 31, 23, 0) << afternoon << "31 Dec 2024";
        // The neighbouring day is recognised before the year is looked at; otherwise this would
        // read "31 Dec 2024".
        QTest::newRow("yesterday across the new year") << local(2024, 12, 31, 23, 0) << local(2025, 1, 1, 8, 0)
                                                       << "Yesterday";
        // Future days get no word of their own. They follow the same rule as older ones: day and
        // month, plus the year if it differs from the current one.
        QTest::newRow("tomorrow") << local(2025, 3, 5, 9, 0) << afternoon << "5 Mar";
        QTest::newRow("a later day this year") << local(2025, 6, 20, 9, 0) << afternoon << "20 Jun";
        QTest::newRow("next year") << local(2026, 1, 2, 9, 0) << afternoon << "2 Jan 2026";

        // 30 March 2025 has 23 hours (clocks go forward at 02:00), 26 October 2025 has 25.
        QTest::newRow("yesterday was the 23-hour day") << local(2025, 3, 30, 0, 10) << local(2025, 3, 31, 0, 30)
                                                       << "Yesterday";
        // Noon to 08:00 two days later is 43 real hours because of the skipped one, while the
        // dates still differ by two.
        QTest::newRow("the day before the 23-hour day is two days ago")
            << local(2025, 3, 29, 12, 0) << local(2025, 3, 31, 8, 0) << "29 Mar";
        QTest::newRow("yesterday was the 25-hour day") << local(2025, 10, 26, 23, 30) << local(2025, 10, 27, 0, 15)
                                                       << "Yesterday";
        // 25 hours by the clock but only 24 elapsed; by date it is one day back.
        QTest::newRow("today is the 23-hour day") << local(2025, 3, 29, 22, 0) << local(2025, 3, 30, 23, 0)
                                                  << "Yesterday";
    }
    void contextual()
    {
        QFETCH(QDateTime, instant);
        QFETCH(QDateTime, now);
        QTEST(AppDateFormat::contextual(instant, now), "expected");
    }
};

// Written out by hand because the zone has to be in place before the application object exists and
// the first local time is computed.
int main(int argc, char *argv[])
{
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library take over the changed TZ variable.
    tzset();
    QCoreApplication app(argc, argv);
    AppDateFormatTest test;
    // The return value counts the failed tests, so the process ends with 0 only if none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_date_format.moc"
