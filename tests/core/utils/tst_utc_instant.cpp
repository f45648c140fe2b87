// ISO-8601 instants with microseconds.

#include "core/utils/utc_instant.h"

#include <QTest>
#include <QTimeZone>

using namespace vardek;

class UtcInstantTest : public QObject {
    Q_OBJECT

private slots:
    // Each text is parsed and written back. Output is in UTC with three fraction digits, or with
    // six as soon as the part below a millisecond is not zero.
    void readsAndWritesInUtc_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("milliseconds") << "2026-01-15T09:00:00.123Z" << "2026-01-15T09:00:00.123Z";
        QTest::newRow("no fraction") << "2026-01-15T09:00:00Z" << "2026-01-15T09:00:00.000Z";
        QTest::newRow("microseconds") << "2026-01-15T09:00:00.000001Z" << "2026-01-15T09:00:00.000001Z";
        // The seventh digit is cut off, not rounded: 1234569 gives 123456 and not 123457.
        QTest::newRow("extra digits dropped") << "2026-01-15T09:00:00.1234569Z" << "2026-01-15T09:00:00.123456Z";
        QTest::newRow("one digit") << "2026-01-15T09:00:00.5Z" << "2026-01-15T09:00:00.500Z";
        // The offset is subtracted to reach UTC: 10:30 minus 1:30 is 09:00. A negative one is
        // added, so 04:00 at -0500 in the next row is 09:00 as well.
        QTest::newRow("offset with colon") << "2026-01-15T10:30:00+01:30" << "2026-01-15T09:00:00.000Z";
        QTest::newRow("offset compact") << "2026-01-15T04:00:00-0500" << "2026-01-15T09:00:00.000Z";
        QTest::newRow("offset hours") << "2026-01-15T11:00:00+02" << "2026-01-15T09:00:00.000Z";
        QTest::newRow("across midnight") << "2026-01-01T00:30:00+01:00" << "2025-12-31T23:30:00.000Z";
        QTest::newRow("blank and comma") << "2026-01-15 09:00:00,25Z" << "2026-01-15T09:00:00.250Z";
        QTest::newRow("no seconds") << "2026-01-15T09:00Z" << "2026-01-15T09:00:00.000Z";
        // One microsecond before the epoch, where a count from 1970 is negative and splitting it
        // by rounding towards zero would spoil the fraction.
        QTest::newRow("before 1970") << "1969-12-31T23:59:59.999999Z" << "1969-12-31T23:59:59.999999Z";
    }

    void readsAndWritesInUtc()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        const auto instant = UtcInstant::parseIso8601(text);
        QVERIFY(instant);
        QCOMPARE(instant->toIso8601(), written);
    }

    void refusesWhatIsNoDateTime_data()
    {
        QTest::addColumn<QString>("text");
        // Each text breaks one rule, such as one-digit months, days the calendar lacks, hour 24, a
        // point without digits or text after the end. The text also names its row, so a failure
        // shows the culprit.
        for (const char *bad : {"", "yesterday", "2026-1-15T09:00:00Z", "2026-02-30T00:00:00Z", "2026-01-15T24:00:00Z",
                                "2026-01-15T09:60:00Z", "2026-01-15T09:00:00.Z", "2026-01-15T09:00:00+25:00",
                                "2026-01-15T09:00:00Zjunk", "2026-01-15X09:00:00Z", "2026-01-15T09"}) {
            QTest::newRow(bad) << QString::fromLatin1(bad);
        }
    }

    void refusesWhatIsNoDateTime()
    {
        QFETCH(QString, text);
        QVERIFY(!UtcInstant::parseIso8601(text));
    }

    void dateTimeConversions()
    {
        // QDateTime resolves milliseconds only, so a whole number of them survives the round trip
        // unchanged.
        const QDateTime time(QDate(2026, 1, 15), QTime(9, 0, 0, 250), QTimeZone::utc());
        const UtcInstant instant = UtcInstant::fromDateTime(time);
        QCOMPARE(instant.toDateTime(), time);
        QCOMPARE(instant.toIso8601(), QStringLiteral("2026-01-15T09:00:00.250Z"));
        // A date alone means midnight in local time, not in UTC. The expected value is computed in
        // the machine's own zone, so the check holds wherever it runs.
        QCOMPARE(UtcInstant::parseIso8601(u"2026-01-15")->toDateTime(),
                 QDateTime(QDate(2026, 1, 15), QTime(0, 0), Qt::LocalTime).toUTC());
    }
};

QTEST_GUILESS_MAIN(UtcInstantTest)
#include "tst_utc_instant.moc"
