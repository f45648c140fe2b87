// Notification ids derived from text: fixed values (they must agree between runs and with every
// other place that derives them), the zero case, and the course summary's key.

#include "core/notifications/course_chat_notification_id.h"

#include <QTest>

using namespace vardek;

class CourseChatNotificationIdTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void idsAreStable_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("id");

        // 32-bit FNV-1a of the UTF-8 bytes, low 31 bits.
        QTest::newRow("empty key") << "" << 18652613;
        QTest::newRow("one letter, high bit dropped") << "a" << 1678518572;
        QTest::newRow("a word, high bit dropped") << "foobar" << 1067252072;
        QTest::newRow("a message id") << "msg-1" << 1231102756;
        QTest::newRow("non-ASCII text hashes its UTF-8 bytes") << QStringLiteral("\u00e9") << 513665217;
        // Its hash is 0x80000000: the low 31 bits are 0, which is no valid id.
        QTest::newRow("a zero id becomes 1") << "qqk42v" << 1;
    }

    void idsAreStable()
    {
        QFETCH(QString, key);
        QTEST(courseChatNotificationId(key), "id");
    }

    void aCoursesSummaryIdIsThatOfItsCourseKey()
    {
        QCOMPARE(courseChatCourseNotificationId(QStringLiteral("course-a")), 2039434793);
        QCOMPARE(courseChatCourseNotificationId(QStringLiteral("course-a")),
                 courseChatNotificationId(QStringLiteral("course:course-a")));
        QVERIFY(courseChatCourseNotificationId(QStringLiteral("course-a"))
                != courseChatNotificationId(QStringLiteral("course-a")));
    }
};

QTEST_MAIN(CourseChatNotificationIdTest)
#include "tst_course_chat_notification_id.moc"
