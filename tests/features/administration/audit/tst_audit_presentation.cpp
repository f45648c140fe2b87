// What the audit log and the overview show of an entry: the label, icon and colours of an action,
// and the compact time since it happened on the app's clock.

#include "features/administration/shared/presentation/audit_presentation.h"
#include "support/manual_clock.h"

#include <QTest>

using namespace vardek;
using namespace vardek::admin_shared;
using namespace std::chrono_literals;

// Checks how an entry is put into words and colours, with tables of inputs and exact results and
// no fixture between tests. auditVisualFor takes an action and an entity type and gives label,
// icon and colours; the rows pin how the action is split into subject and verb and when the entity
// type steps in. relativeTimeOf takes a time and a clock, and its rows sit on either side of each
// change of unit. The clock is set by hand, so no result depends on the hour of the run.
class AuditPresentationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The icon travels as an int, so KitGlyph needs no metatype declaration; labels() casts it the
    // same way.
    void labels_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("entityType");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("icon");
        QTest::newRow("dotted create") << "course.create" << "Course" << "Course created" << int(KitGlyph::addCircleOutline);
        // Without a dot the whole action is the verb, so the entity type has to supply the
        // subject.
        QTest::newRow("bare verb takes the entity type") << "create" << "Lesson" << "Lesson created" << int(KitGlyph::addCircleOutline);
        // A dot with nothing before it counts as no subject, which leads to the same label as the
        // bare verb.
        QTest::newRow("empty subject text") << ".create" << "Lesson" << "Lesson created" << int(KitGlyph::addCircleOutline);
        QTest::newRow("verb in any case") << "Course.UPDATE" << "Course" << "Course updated" << int(KitGlyph::edit);
        // The last dot divides: "update" is the verb and "course.section" the subject, its dot
        // read as a space. The "X" must not appear, as the action names a subject itself.
        QTest::newRow("nested subject") << "course.section.update" << "X" << "Course section updated" << int(KitGlyph::edit);
        QTest::newRow("underscores read as spaces") << "course_section.delete" << "X" << "Course section deleted" << int(KitGlyph::deleteOutline);
        QTest::newRow("remove is a delete") << "device.remove" << "Device" << "Device deleted" << int(KitGlyph::deleteOutline);
        // Access turns the order round: the entity type goes first, in the letters it came in. The
        // next row shows the subject of the action standing in when the type is empty.
        QTest::newRow("access keeps the entity type") << "lesson.access" << "LESSON" << "LESSON viewed" << int(KitGlyph::visibility);
        QTest::newRow("access without entity type") << "lesson.access" << "" << "Lesson viewed" << int(KitGlyph::visibility);
        QTest::newRow("auth login") << "auth.login" << "User" << "User signed in" << int(KitGlyph::login);
        // Signing in has a fixed label: neither the "user" before the dot nor the type "Session"
        // changes it.
        QTest::newRow("user login") << "user.login" << "Session" << "User signed in" << int(KitGlyph::login);
        QTest::newRow("logout") << "auth.logout" << "User" << "User signed out" << int(KitGlyph::logout);
        QTest::newRow("publish") << "course.publish" << "Course" << "Course published" << int(KitGlyph::rocketLaunch);
        QTest::newRow("archive") << "course.archive" << "Course" << "Course archived" << int(KitGlyph::inventory);
        QTest::newRow("enroll whatever the type") << "enrollment.enroll" << "Anything" << "Student enrolled" << int(KitGlyph::howToReg);
        // An unknown verb is not dropped. The whole action becomes the label, with dots and
        // underscores as spaces and a capital first letter.
        QTest::newRow("unknown action") << "report.export_started" << "Report" << "Report export started" << int(KitGlyph::history);
        // Nothing is left once the separators are gone, so the action is shown as it came and the
        // label is not blank.
        QTest::newRow("only separators") << "._." << "X" << "._." << int(KitGlyph::history);
        // An empty action stays empty: the entity type does not step in without a verb.
        QTest::newRow("empty action") << "" << "Course" << "" << int(KitGlyph::history);
    }
    void labels()
    {
        QFETCH(QString, action);
        QFETCH(QString, entityType);
        QFETCH(QString, label);
        QFETCH(int, icon);
        const AuditVisual visual = auditVisualFor(action, entityType);
        QCOMPARE(visual.label, label);
        QCOMPARE(int(visual.icon), icon);
    }

    // The tiles' colours are fixed pairs, whatever the theme.
    void colours()
    {
        QCOMPARE(auditVisualFor("course.create", "Course").background, QColor(0xE6, 0xF2, 0xEA));
        QCOMPARE(auditVisualFor("course.create", "Course").foreground, QColor(0x2F, 0x6F, 0x4A));
        // The subject "x" and an empty entity type are enough, because the colours depend on the
        // verb.
        QCOMPARE(auditVisualFor("x.delete", "").foreground, QColor(0xB4, 0x23, 0x18));
        QCOMPARE(auditVisualFor("x.update", "").background, QColor(0xF8, 0xF0, 0xDC));
        QCOMPARE(auditVisualFor("auth.login", "").foreground, QColor(0x13, 0x45, 0x7A));
        QCOMPARE(auditVisualFor("report.run", "").background, QColor(0xED, 0xF2, 0xF8));
        QCOMPARE(auditVisualFor("auth.logout", "").foreground, QColor(0x6B, 0x6B, 0x6B));
    }

    // The ages come in pairs around each limit, so a comparison off by one fails a row. From seven
    // days on a date in local time replaces the age.
    void relativeTimes_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("expected");
        const qint64 minute = 60;
        const qint64 hour = 60 * minute;
        const qint64 day = 24 * hour;
        // An entry may be ahead of the clock. Here it is dated 09:05 while the clock shows 09:00,
        // and it must not give a negative age.
        QTest::newRow("in the future") << qint64(-300) << "just now";
        QTest::newRow("59 s") << qint64(59) << "just now";
        QTest::newRow("60 s") << minute << "1m ago";
        QTest::newRow("59 min") << 59 * minute << "59m ago";
        QTest::newRow("60 min") << hour << "1h ago";
        // Units are cut off, not rounded: 1439 minutes are 23 full hours.
        QTest::newRow("23 h 59 min") << 23 * hour + 59 * minute << "23h ago";
        QTest::newRow("24 h") << day << "yesterday";
        // "yesterday" means 24 to under 48 hours, not the calendar day: 47 hours before 09:00 UTC
        // on the 15th is 10:00 on the 13th.
        QTest::newRow("47 h") << 47 * hour << "yesterday";
        QTest::newRow("48 h") << 2 * day << "2d ago";
        // 167 hours hold six full days, so this is the last row before the date takes over.
        QTest::newRow("6 d 23 h") << 6 * day + 23 * hour << "6d ago";
        // 15 Jan 2026 09:00 UTC less seven days.
        QTest::newRow("7 d") << 7 * day << QDateTime(QDate(2026, 1, 8), QTime(9, 0), Qt::UTC).toLocalTime().toString("d MMM");
    }
    void relativeTimes()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        test::ManualClock clock(QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC));
        QCOMPARE(relativeTimeOf(clock.nowUtc().addSecs(-secondsAgo), clock), expected);
    }

    // The time follows the clock it is given, not the system's.
    void followsTheClock()
    {
        test::ManualClock clock(QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC));
        // The time stays the same while the clock moves on 300 seconds, so the change in the text
        // can come from the clock alone.
        const QDateTime at = clock.nowUtc();
        QCOMPARE(relativeTimeOf(at, clock), QString("just now"));
        clock.advance(std::chrono::minutes(5));
        QCOMPARE(relativeTimeOf(at, clock), QString("5m ago"));
    }
};

// Texts, colours and times need no window, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(AuditPresentationTest)
#include "tst_audit_presentation.moc"
