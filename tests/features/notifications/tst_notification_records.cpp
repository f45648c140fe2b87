// Notification records, where a notification leads, and what the bell and its panel show.

#include "core/network/json_read.h"
#include "features/notifications/application/notification_target.h"
#include "features/notifications/domain/app_notification.h"
#include "features/notifications/domain/notification_display_rules.h"

#include <QJsonDocument>
#include <QTest>

using namespace vardek;
using namespace vardek::notifications;

namespace {
// Checks the notification record, the location it leads to and the display rules of the bell and
// panel as plain function calls, with no widgets and no service. All but the complete-record test
// are table driven: a _data slot fills rows, and Qt runs the slot of the same name once for each.
// The record tests start from one complete JSON object, and some swap a single key before reading
// it, so a changed result can only come from that key. QTEST_GUILESS_MAIN is enough because
// nothing here needs a screen.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Every key that a test removes or replaces is present here. The two times differ in form, one
// with milliseconds and one without, so reading this record covers both.
const char *const kComplete = R"({"id": "n-1", "type": "QUIZ", "title": "Quiz open", "body": "Module 2",
    "isRead": true, "readAt": "2026-01-14T10:00:00.000Z",
    "metadata": {"courseId": "course-001", "lessonId": "lesson-7", "courseTitle": "Planning"},
    "createdAt": "2026-01-14T08:30:00Z"})";
} // namespace

class NotificationRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typeFromWireValue_data()
    {
        QTest::addColumn<QString>("wire");
        // The type is carried as an int, so QFETCH and QCOMPARE need no meta-type or text form for
        // the notification type.
        QTest::addColumn<int>("type");
        QTest::newRow("SYSTEM") << "SYSTEM" << int(NotificationType::system);
        QTest::newRow("ASSIGNMENT") << "ASSIGNMENT" << int(NotificationType::assignment);
        QTest::newRow("QUIZ") << "QUIZ" << int(NotificationType::quiz);
        QTest::newRow("ENROLLMENT") << "ENROLLMENT" << int(NotificationType::enrollment);
        // Matching is exact, so "quiz" is as unknown as "GRADE". Unknown text falls back to system
        // instead of failing the record, whereas a type that is not text at all does fail it (see
        // "type number" below).
        QTest::newRow("lower case") << "quiz" << int(NotificationType::system);
        QTest::newRow("unknown") << "GRADE" << int(NotificationType::system);
    }
    void typeFromWireValue()
    {
        QFETCH(QString, wire);
        QFETCH(int, type);
        QCOMPARE(int(NotificationType::fromWireValue(wire)), type);
    }

    void readsACompleteRecordAndWritesItBack()
    {
        const AppNotification n = AppNotification::fromJson(parse(kComplete));
        QCOMPARE(n.id, "n-1");
        QCOMPARE(int(n.type), int(NotificationType::quiz));
        QVERIFY(n.isRead);
        QCOMPARE(n.readAt, QDateTime(QDate(2026, 1, 14), QTime(10, 0), Qt::UTC));
        QCOMPARE(n.createdAt, QDateTime(QDate(2026, 1, 14), QTime(8, 30), Qt::UTC));
        QCOMPARE(n.courseId(), "course-001");
        QCOMPARE(n.lessonId(), "lesson-7");
        QCOMPARE(n.courseTitle(), "Planning");
        // The round trip alone would accept a value that is misread the same way both times. The
        // field checks above pin the values, and this line then pins that toJson writes what
        // fromJson accepts.
        QCOMPARE(AppNotification::fromJson(n.toJson()), n);
    }

    // Optional keys read as absent; a required key missing or mistyped, or a time that does not
    // parse, fails the record (and with it the page).
    void requiredAndOptionalKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: key removed
        QTest::addColumn<bool>("fails");
        QTest::newRow("readAt missing") << "readAt" << QJsonValue(QJsonValue::Undefined) << false;
        // A default QJsonValue is null, which is a different case from Undefined: here the key
        // stays in the object with a null value.
        QTest::newRow("readAt null") << "readAt" << QJsonValue() << false;
        // Optional covers only a missing or null key. Text that is present but is no time still
        // fails the record.
        QTest::newRow("readAt garbage") << "readAt" << QJsonValue("yesterday") << true;
        QTest::newRow("metadata null") << "metadata" << QJsonValue() << false;
        QTest::newRow("metadata missing") << "metadata" << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("id missing") << "id" << QJsonValue(QJsonValue::Undefined) << true;
        QTest::newRow("type number") << "type" << QJsonValue(3) << true;
        QTest::newRow("body null") << "body" << QJsonValue() << true;
        QTest::newRow("isRead text") << "isRead" << QJsonValue("true") << true;
        QTest::newRow("createdAt garbage") << "createdAt" << QJsonValue("soon") << true;
    }
    void requiredAndOptionalKeys()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, fails);
        QJsonObject json = parse(kComplete);
        if (value.isUndefined()) {
            json.remove(key);
        } else {
            json.insert(key, value);
        }
        bool threw = false;
        try {
            // The result is dropped, as only the throw matters. Just JsonReadError is caught, so
            // an exception of another kind escapes and fails the test instead of counting as a
            // rejected record.
            AppNotification::fromJson(json);
        } catch (const JsonReadError &) {
            threw = true;
        }
        QCOMPARE(threw, fails);
    }

    void targets_data()
    {
        QTest::addColumn<QJsonValue>("metadata");
        QTest::addColumn<QString>("location"); // empty: nowhere
        QTest::newRow("course and lesson")
            << QJsonValue(QJsonObject{{"courseId", "course-001"}, {"lessonId", "lesson-7"}})
            << "/courses/course-001/lessons/lesson-7";
        QTest::newRow("course only") << QJsonValue(QJsonObject{{"courseId", "course-001"}}) << "/courses/course-001";
        // A lesson is addressed only beneath its course, so a lesson id alone leads nowhere.
        QTest::newRow("lesson only") << QJsonValue(QJsonObject{{"lessonId", "lesson-7"}}) << "";
        QTest::newRow("metadata null") << QJsonValue() << "";
        // Wrong types inside metadata do not fail the record, unlike those of the top-level keys:
        // the record is read and merely has no target.
        QTest::newRow("course id not text") << QJsonValue(QJsonObject{{"courseId", 12}}) << "";
        QTest::newRow("course id empty") << QJsonValue(QJsonObject{{"courseId", ""}}) << "";
        // An id must be usable as one path segment. A bad course id drops the whole target, even
        // though the lesson id beside it is fine.
        QTest::newRow("course id with a path")
            << QJsonValue(QJsonObject{{"courseId", "../admin/users"}, {"lessonId", "l"}}) << "";
        // A bad lesson id costs only the lesson part, so the notification still opens its course.
        QTest::newRow("lesson id with a query")
            << QJsonValue(QJsonObject{{"courseId", "course-001"}, {"lessonId", "x?y=1"}}) << "/courses/course-001";
    }
    void targets()
    {
        QFETCH(QJsonValue, metadata);
        QFETCH(QString, location);
        QJsonObject json = parse(kComplete);
        json.insert("metadata", metadata);
        // value_or turns "no target" into an empty string, which lets one text column express both
        // outcomes.
        QCOMPARE(notificationTargetLocation(AppNotification::fromJson(json)).value_or(QString()), location);
    }

    void bell_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("0") << 0 << "" << "Notifications";
        QTest::newRow("1") << 1 << "1" << "1 unread";
        QTest::newRow("9") << 9 << "9" << "9 unread";
        // The badge stops counting after 9 while the tooltip keeps the exact number: 10 gives "9+"
        // and "10 unread".
        QTest::newRow("10") << 10 << "9+" << "10 unread";
        QTest::newRow("120") << 120 << "9+" << "120 unread";
    }
    void bell()
    {
        QFETCH(int, count);
        QFETCH(QString, badge);
        QFETCH(QString, tooltip);
        QCOMPARE(bellBadgeLabel(count), badge);
        QCOMPARE(bellTooltip(count), tooltip);
    }

    void panelPlacement_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QRectF>("anchor"); // null: none
        QTest::addColumn<QRectF>("expected"); // left, top, width, maximum height
        // The bell spans x 400 to 440, so a 360 wide panel starts at 440 - 360 = 80. Its top is
        // the bell's bottom plus 6, 50 + 6 = 56, and its greatest height is 72 % of 800, 576.
        QTest::newRow("under the bell, right edges aligned")
            << QSizeF(500, 800) << QRectF(400, 10, 40, 40) << QRectF(80, 56, 360, 576);
        // Right alignment would give 140 - 360 = -220, so the left edge is held at 8.
        QTest::newRow("bell near the left edge: kept 8 px in")
            << QSizeF(500, 800) << QRectF(100, 10, 40, 40) << QRectF(8, 56, 360, 576);
        QTest::newRow("no anchor: under the app bar at the right")
            << QSizeF(1200, 800) << QRectF() << QRectF(832, 62, 360, 576);
        QTest::newRow("560 high, top 60: 72 % of the height")
            << QSizeF(900, 560) << QRectF(800, 14, 40, 40) << QRectF(480, 60, 360, 403.2);
        // The bell's bottom plus 6 would be 546, but the top may not pass 560 - 180 = 380. The
        // room left above an 8 px margin is 560 - 380 - 8 = 172, which is less than 72 % of the
        // height and so wins.
        QTest::newRow("top pushed down to H - 180")
            << QSizeF(900, 560) << QRectF(800, 500, 40, 40) << QRectF(480, 380, 360, 172);
        QTest::newRow("narrow window: W - 16 wide") << QSizeF(300, 800) << QRectF() << QRectF(8, 62, 284, 576);
    }
    void panelPlacement()
    {
        QFETCH(QSizeF, window);
        QFETCH(QRectF, anchor);
        QFETCH(QRectF, expected);
        // A null rectangle in the table becomes a null pointer, the form in which the function is
        // told that there is no anchor.
        const auto p =
            notificationPanelPlacement(window.width(), window.height(), 0, anchor.isNull() ? nullptr : &anchor);
        // QRectF compares its coordinates approximately, which the 403.2 row needs because 560 *
        // 0.72 is not exact in floating point.
        QCOMPARE(QRectF(p.left, p.top, p.width, p.maxHeight), expected);
    }
};

QTEST_GUILESS_MAIN(NotificationRecordsTest)
#include "tst_notification_records.moc"
