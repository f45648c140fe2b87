// Reading enrolment records: statuses, strict keys, the chat rule of the course summary, and the
// learning state the learning screens show.

#include "core/network/json_read.h"
#include "features/enrollments/domain/enrollment.h"
#include "features/enrollments/domain/learning_state.h"
#include "features/murvex/domain/murvex_message.h"
#include "support/enrollments_module.h"

#include <QTest>

using namespace vardek;
using namespace vardek::enrollments;
using test::EnrollmentsModule;
using test::EnrollmentSeed;

// Checks how enrolment JSON becomes an Enrollment and what is then derived from it. Most tests
// take one valid record, alter a single key and read it again, so a changed result can be traced
// to that key. The later tables pass the parsed enrolment or its course on to hasCourseChat and
// learningStateOf. The metatype declarations let the two enums serve as table columns.
Q_DECLARE_METATYPE(vardek::enrollments::EnrollmentStatus)
Q_DECLARE_METATYPE(vardek::enrollments::LearningState)

namespace {

// A valid record to start from; a test that expects a failure relies on everything except its
// altered key being readable.
QJsonObject sample()
{
    return EnrollmentsModule::record(EnrollmentSeed{.userId = "user-1", .courseId = "course-001"});
}

} // namespace

class EnrollmentRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsEveryField()
    {
        // The fields get distinct values, so a reader that swapped two of them, such as the two
        // dates, would be caught.
        const Enrollment e = Enrollment::fromJson(EnrollmentsModule::record(EnrollmentSeed{
            .id = "enr-9",
            .userId = "user-1",
            .courseId = "course-009",
            .status = "EXPIRED",
            .progressPercent = 45,
            .enrolledAt = QDateTime(QDate(2026, 2, 1), QTime(8, 30), Qt::UTC),
            .expiresAt = QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC),
            .courseTitle = "Negotiation",
            .courseStatus = "ARCHIVED",
            .coverImageUrl = QString("https://cdn.example/cover.png"),
            .murvexGroupId = QString("group-9"),
        }));
        QCOMPARE(e.id, "enr-9");
        QCOMPARE(e.courseId, "course-009");
        QCOMPARE(e.status, EnrollmentStatus::expired);
        QCOMPARE(e.progressPercent, 45);
        QCOMPARE(e.enrolledAt, QDateTime(QDate(2026, 2, 1), QTime(8, 30), Qt::UTC));
        QCOMPARE(e.expiresAt, QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC));
        QCOMPARE(e.course.title, "Negotiation");
        // The status is converted to the plain enum first, so that both sides of the comparison
        // have the same type.
        QCOMPARE(catalog::CourseStatus::Value(e.course.status), catalog::CourseStatus::archived);
        QCOMPARE(e.course.coverImageUrl, QString("https://cdn.example/cover.png"));
        // The seed names only a group; the conversation id comes from the record builder, which
        // forms it from the course id. It shows that the two ids are read separately.
        QCOMPARE(e.course.murvexConversationId, QString("conversation-course-009"));
        // Written back, it reads the same.
        QCOMPARE(Enrollment::fromJson(e.toJson()), e);
    }

    void statusFromWireValue_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<EnrollmentStatus>("status");
        QTest::newRow("active") << "ACTIVE" << EnrollmentStatus::active;
        QTest::newRow("expired") << "EXPIRED" << EnrollmentStatus::expired;
        QTest::newRow("cancelled") << "CANCELLED" << EnrollmentStatus::cancelled;
        QTest::newRow("completed") << "COMPLETED" << EnrollmentStatus::completed;
        // Matching is exact about case: "expired" is treated like any unknown word and falls back
        // to active, which does not lock the course.
        QTest::newRow("lower case reads as active") << "expired" << EnrollmentStatus::active;
        QTest::newRow("unknown reads as active") << "PAUSED" << EnrollmentStatus::active;
    }
    void statusFromWireValue()
    {
        QFETCH(QString, wire);
        QFETCH(EnrollmentStatus, status);
        QJsonObject json = sample();
        json["status"] = wire;
        QCOMPARE(Enrollment::fromJson(json).status, status);
    }

    void expiryIsOptional_data()
    {
        QTest::addColumn<QJsonValue>("expiresAt");
        QTest::addColumn<bool>("present");
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
        // Undefined stands for a key that is not in the record at all, as opposed to one present
        // with the value null. Both must read as no expiry.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("timestamp") << QJsonValue("2026-05-01T12:00:00.000Z") << true;
    }
    void expiryIsOptional()
    {
        QFETCH(QJsonValue, expiresAt);
        QFETCH(bool, present);
        QJsonObject json = sample();
        // The key is taken out first so that the absent row really lacks it, whatever the sample
        // held; the other rows then put their own value in.
        json.remove("expiresAt");
        if (!expiresAt.isUndefined()) {
            json["expiresAt"] = expiresAt;
        }
        QCOMPARE(Enrollment::fromJson(json).expiresAt.has_value(), present);
    }

    void malformedRecordFails_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // A fraction must be rejected, not rounded or cut to 12.
        QTest::newRow("fractional progress") << "progressPercent" << QJsonValue(12.5);
        QTest::newRow("progress as text") << "progressPercent" << QJsonValue("12");
        QTest::newRow("missing course") << "course" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("missing course id") << "courseId" << QJsonValue(QJsonValue::Undefined);
        // Unknown text is tolerated as active, but a status of the wrong JSON type is an error:
        // the fallback applies to words only.
        QTest::newRow("status as number") << "status" << QJsonValue(1);
        QTest::newRow("bad enrolment time") << "enrolledAt" << QJsonValue("yesterday");
    }
    void malformedRecordFails()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject json = sample();
        // Removing the key covers the "missing" rows; rows with a value then write the malformed
        // one in its place.
        json.remove(key);
        if (!value.isUndefined()) {
            json[key] = value;
        }
        // The exception type matters: a record that failed with some other exception would not
        // pass.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, Enrollment::fromJson(json));
    }

    void courseSummaryHasChat_data()
    {
        QTest::addColumn<QString>("courseStatus");
        QTest::addColumn<QJsonValue>("groupId");
        QTest::addColumn<bool>("hasChat");
        QTest::newRow("published with group") << "PUBLISHED" << QJsonValue("group-1") << true;
        QTest::newRow("draft with group") << "DRAFT" << QJsonValue("group-1") << true;
        // Lower case "archived" is not recognised and falls back to draft, so the chat stays. Only
        // the exact "ARCHIVED" in the next row takes it away.
        QTest::newRow("unknown status reads as draft") << "archived" << QJsonValue("group-1") << true;
        QTest::newRow("archived") << "ARCHIVED" << QJsonValue("group-1") << false;
        // An empty group id counts as no group, just like null below.
        QTest::newRow("empty group") << "PUBLISHED" << QJsonValue("") << false;
        QTest::newRow("no group") << "PUBLISHED" << QJsonValue(QJsonValue::Null) << false;
    }
    void courseSummaryHasChat()
    {
        QFETCH(QString, courseStatus);
        QFETCH(QJsonValue, groupId);
        QFETCH(bool, hasChat);
        QJsonObject json = sample();
        // toObject gives a copy, so the edited course has to be stored back into the record or the
        // changes would be lost.
        QJsonObject course = json["course"].toObject();
        course["status"] = courseStatus;
        course["murvexGroupId"] = groupId;
        json["course"] = course;
        QCOMPARE(vardek::murvex::hasCourseChat(Enrollment::fromJson(json).course), hasChat);
    }

    void learningState_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("progress");
        QTest::addColumn<LearningState>("state");
        // The lock is decided before progress: even a finished course is locked once its enrolment
        // has expired.
        QTest::newRow("expired at 100") << "EXPIRED" << 100 << LearningState::locked;
        QTest::newRow("cancelled at 0") << "CANCELLED" << 0 << LearningState::locked;
        // The COMPLETED status is enough by itself; progress of 40 does not turn it back into a
        // course in progress.
        QTest::newRow("completed at 40") << "COMPLETED" << 40 << LearningState::completed;
        QTest::newRow("active at 100") << "ACTIVE" << 100 << LearningState::completed;
        // Completion is a threshold, not an exact match: 100 and 130 are completed, while 99 is
        // still in progress.
        QTest::newRow("active above 100") << "ACTIVE" << 130 << LearningState::completed;
        QTest::newRow("active at 99") << "ACTIVE" << 99 << LearningState::inProgress;
        QTest::newRow("active at 1") << "ACTIVE" << 1 << LearningState::inProgress;
        QTest::newRow("active at 0") << "ACTIVE" << 0 << LearningState::notStarted;
        // Values below 0 are treated like 0, so only 1 to 99 on an active enrolment count as in
        // progress.
        QTest::newRow("active below 0") << "ACTIVE" << -5 << LearningState::notStarted;
    }
    void learningState()
    {
        QFETCH(QString, status);
        QFETCH(int, progress);
        QFETCH(LearningState, state);
        // The out-of-range values 130 and -5 pass through fromJson as well, so the reader accepts
        // them and learningStateOf has to handle them.
        const Enrollment e = Enrollment::fromJson(EnrollmentsModule::record(
            EnrollmentSeed{.userId = "u", .courseId = "c", .status = status, .progressPercent = progress}));
        QCOMPARE(learningStateOf(e), state);
    }
};

QTEST_GUILESS_MAIN(EnrollmentRecordsTest)
#include "tst_enrollment_records.moc"
