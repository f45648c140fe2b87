// The dashboard summary: its two variants, strict reading, the provider that keeps it for the
// session, and the Home tab's rules (greeting, name, sentence, cover labels).

#include "core/network/json_read.h"
#include "features/auth/domain/auth_state.h"
#include "features/dashboard/application/dashboard_providers.h"
#include "features/dashboard/domain/dashboard_rules.h"
#include "features/enrollments/domain/enrollment.h"
#include "support/await.h"
#include "support/enrollments_module.h"
#include "support/test_app.h"

#include <QTest>

using namespace vardek;
using namespace vardek::dashboard;
using test::EnrollmentsModule;
using test::EnrollmentSeed;

// Checks the dashboard below the screen, with no widgets: DashboardSummary::fromJson on hand-made
// answers, dashboardProvider against the fake service, and the plain functions that turn a time, a
// user, a count or an enrolment into text. Most tests are table-driven, with a _data slot filling
// the rows that the slot of the same name fetches. The two answer builders supply complete valid
// payloads, which the tests use whole or change by a key. The declaration here lets Tone be a
// table column, and it has to stand outside any namespace.
Q_DECLARE_METATYPE(vardek::dashboard::LearningCoverStatus::Tone)

namespace {

// A complete student answer. The malformed cases change one key of it, so it must stay valid by
// itself, or they would fail for the wrong reason.
QJsonObject studentAnswer(const QString &role = "STUDENT")
{
    return QJsonObject{
        {"role", role},
        {"enrolledCourseCount", 4},
        {"coursesInProgress", 2},
        {"coursesCompleted", 1},
        {"unreadNotificationCount", 3},
        {"upcomingAssignments",
         QJsonArray{EnrollmentsModule::upcomingAssignment("course-001", "lesson-1", "Essay",
                                                          QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC))}},
    };
}

// The administrator variant, with a student key that must be ignored.
QJsonObject administratorAnswer()
{
    // The stray coursesInProgress is text where a student answer has a number, so it cannot pass
    // for a usable count. One status key is in lower case to show that the keys are kept as sent.
    return QJsonObject{
        {"role", "ADMINISTRATOR"},
        {"totalUsers", 12},
        {"totalStudents", 10},
        {"usersByRole", QJsonArray{QJsonObject{{"roleName", "Student"}, {"userCount", 10}}}},
        {"coursesByStatus", QJsonObject{{"PUBLISHED", 7}, {"draft", 2}}},
        {"activeEnrollmentCount", 30},
        {"expiredEnrollmentCount", 4},
        {"registeredDeviceCount", 15},
        {"pendingQuizGradingCount", 2},
        {"pendingAssignmentGradingCount", 1},
        {"emailsSentCount", 99},
        {"recentActivity", QJsonArray{QJsonObject{{"id", "a1"},
                                                  {"action", "USER_LOGIN"},
                                                  {"entityType", "User"},
                                                  {"entityId", QJsonValue::Null},
                                                  {"userId", "u1"},
                                                  {"createdAt", "2026-01-05T09:00:00.000Z"}}}},
        {"coursesInProgress", "ignored"},
    };
}

// Only the first name is filled in, as it is the one field these greeting tests vary.
auth::AuthenticatedUser userNamed(const QString &firstName)
{
    auth::AuthenticatedUser user;
    user.firstName = firstName;
    return user;
}

} // namespace

class DashboardSummaryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The role is matched exactly and by case: only "ADMINISTRATOR" selects the administrator
    // variant, and any other text in these rows falls back to the student one.
    void readsTheVariantTheRoleNames_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("student");
        QTest::newRow("STUDENT") << "STUDENT" << true;
        QTest::newRow("lower-case administrator is a student") << "administrator" << true;
        QTest::newRow("unknown role is a student") << "INSTRUCTOR" << true;
        QTest::newRow("ADMINISTRATOR") << "ADMINISTRATOR" << false;
    }
    void readsTheVariantTheRoleNames()
    {
        QFETCH(QString, role);
        QFETCH(bool, student);
        QJsonObject json = studentAnswer(role);
        // The administrator row needs other keys altogether, so the whole payload is swapped; it
        // carries the same role as the row.
        if (!student) {
            json = administratorAnswer();
        }
        const DashboardSummary summary = DashboardSummary::fromJson(json);
        // Exactly one of the two variants is filled, so callers can tell them apart by which one
        // has a value.
        QCOMPARE(summary.student.has_value(), student);
        QCOMPARE(summary.administrator.has_value(), !student);
        if (student) {
            QCOMPARE(summary.role, DashboardRole::student);
            QCOMPARE(summary.student->coursesInProgress, 2);
            QCOMPARE(summary.student->upcomingAssignments.size(), 1);
            QCOMPARE(summary.student->upcomingAssignments.first().title, "Essay");
        } else {
            QCOMPARE(summary.administrator->coursesByStatus.value("draft"), 2);
            QCOMPARE(summary.administrator->coursesByStatus.value("PUBLISHED"), 7);
            // A JSON null for the entity id is accepted and becomes an empty optional, not an
            // error or an empty string.
            QCOMPARE(summary.administrator->recentActivity.first().entityId, std::nullopt);
            QCOMPARE(summary.administrator->emailsSentCount, 99);
        }
    }

    // Each row damages one key of a valid answer; an Undefined value means that the key is left
    // out.
    void malformedSummaryFails_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // An unknown role is read as a student, but a role that is absent is an error.
        QTest::newRow("missing role") << "role" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("missing student count") << "coursesInProgress" << QJsonValue(QJsonValue::Undefined);
        // A count of 1.5 is refused, not rounded or cut to 1.
        QTest::newRow("fractional count") << "coursesCompleted" << QJsonValue(1.5);
        QTest::newRow("assignments not a list") << "upcomingAssignments" << QJsonValue("none");
        // One incomplete entry fails the whole summary; it is not dropped from the list.
        QTest::newRow("assignment without a due time")
            << "upcomingAssignments" << QJsonValue(QJsonArray{QJsonObject{{"assignmentId", "a"}, {"title", "t"}}});
    }
    void malformedSummaryFails()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject json = studentAnswer();
        // The key goes first in every case, and only a defined value is put back, so a single
        // table covers both missing and wrong values.
        json.remove(key);
        if (!value.isUndefined()) {
            json[key] = value;
        }
        QVERIFY_THROWS_EXCEPTION(JsonReadError, DashboardSummary::fromJson(json));
    }

    // Changes the service's answer behind the provider's back, then shows that the old value stays
    // until the provider is invalidated.
    void providerReadsOnceAndAgainAfterInvalidation()
    {
        test::TestApp app;
        app.storeSession(app.student());
        app.authState();
        app.enrollments().setDashboard(app.student().id, studentAnswer());
        // Held until the end of the test, so the provider has a listener throughout, as it would
        // with a screen showing it.
        auto subscription = app.container->listen(dashboardProvider, [](auto, auto &) {});
        QTRY_VERIFY(app.container->read(dashboardProvider).isData());
        QCOMPARE(app.container->read(dashboardProvider).valueOrNull()->student->coursesInProgress, 2);

        QJsonObject changed = studentAnswer();
        changed["coursesInProgress"] = 5;
        app.enrollments().setDashboard(app.student().id, changed);
        // Gives an unwanted second request time to appear; without the wait, a count of 1 would
        // prove little.
        test::processEventsFor(std::chrono::milliseconds(50));
        QCOMPARE(app.service.count("GET", "/dashboard"), 1);

        app.container->invalidate(dashboardProvider);
        // The polled expression dereferences valueOrNull(), so it needs the provider to keep its
        // earlier value, 2 in progress, while the new answer with 5 is on its way.
        QTRY_COMPARE(app.container->read(dashboardProvider).valueOrNull()->student->coursesInProgress, 5);
        // Two in total: the first read and one for the invalidation. The repeated reads while
        // polling cost no request.
        QCOMPARE(app.service.count("GET", "/dashboard"), 2);
    }

    // No answer is set here, so the variant comes from the fake service's own reply to an
    // administrator's session, not from administratorAnswer().
    void administratorGetsItsVariant()
    {
        test::TestApp app;
        app.storeSession(app.admin());
        app.authState();
        auto subscription = app.container->listen(dashboardProvider, [](auto, auto &) {});
        QTRY_VERIFY(app.container->read(dashboardProvider).isData());
        const DashboardSummary summary = *app.container->read(dashboardProvider).valueOrNull();
        QCOMPARE(summary.role, DashboardRole::administrator);
        QCOMPARE(summary.administrator->totalUsers, 2);
    }

    // The rows hold the first and last minute of each part of the day: morning from 00:00,
    // afternoon from 12:00, evening from 17:00 to midnight.
    void greeting_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("greeting");
        QTest::newRow("00:00") << QTime(0, 0) << "Good morning";
        QTest::newRow("11:59") << QTime(11, 59) << "Good morning";
        QTest::newRow("12:00") << QTime(12, 0) << "Good afternoon";
        QTest::newRow("16:59") << QTime(16, 59) << "Good afternoon";
        QTest::newRow("17:00") << QTime(17, 0) << "Good evening";
        QTest::newRow("23:59") << QTime(23, 59) << "Good evening";
    }
    void greeting()
    {
        QFETCH(QTime, time);
        QFETCH(QString, greeting);
        // The time is passed in as local time, so the rule is tested without a clock or a
        // container.
        const QDateTime local(QDate(2026, 3, 5), time, Qt::LocalTime);
        QCOMPARE(welcomeTitle(local, userNamed("Amara")), greeting + ", Amara");
    }

    // Blanks matter only for deciding whether there is a name: "   " gives "there", while " Amara
    // " is returned with its spaces.
    void welcomeName_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("name");
        QTest::newRow("first name") << true << "Amara" << "Amara";
        QTest::newRow("kept as stored") << true << " Amara " << " Amara ";
        QTest::newRow("blanks only") << true << "   " << "there";
        QTest::newRow("empty") << true << "" << "there";
        QTest::newRow("no user") << false << "" << "there";
    }
    void welcomeName()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, firstName);
        QFETCH(QString, name);
        // The namespace is spelled out because this slot has the same name as the function and
        // would hide it.
        QCOMPARE(dashboard::welcomeName(signedIn ? std::optional(userNamed(firstName)) : std::nullopt), name);
    }

    // The singular is for exactly 1. A negative count is neither raised to 0 nor treated as none,
    // so -1 appears in the sentence as it is.
    void subtitle_data()
    {
        QTest::addColumn<int>("inProgress");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("0") << 0 << QString::fromUtf8("Pick up a course when you\u2019re ready.");
        QTest::newRow("1") << 1 << "You have 1 course in progress.";
        QTest::newRow("3") << 3 << "You have 3 courses in progress.";
        QTest::newRow("-1") << -1 << "You have -1 courses in progress.";
    }
    void subtitle()
    {
        QFETCH(int, inProgress);
        QFETCH(QString, sentence);
        QCOMPARE(welcomeSubtitle(inProgress), sentence);
    }

    // An expired or cancelled status decides the label before progress is looked at: EXPIRED at 60
    // shows no percentage and no bar. Otherwise progress decides, not the word COMPLETED: 80 gives
    // "80%" with a bar of 0.8, and 100 or more gives "Completed".
    void coverStatus_data()
    {
        using Tone = LearningCoverStatus::Tone;
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("progress");
        QTest::addColumn<QString>("label");
        QTest::addColumn<Tone>("tone");
        QTest::addColumn<double>("bar"); // -1: none
        QTest::newRow("expired") << "EXPIRED" << 60 << "Expired" << Tone::locked << -1.0;
        QTest::newRow("cancelled") << "CANCELLED" << 0 << "Cancelled" << Tone::locked << -1.0;
        QTest::newRow("active at 100") << "ACTIVE" << 100 << "Completed" << Tone::completed << 1.0;
        QTest::newRow("completed below 100 shows its percentage") << "COMPLETED" << 80 << "80%" << Tone::progress << 0.8;
        // Zero progress still has its "0%" label, but an absent bar instead of an empty one.
        QTest::newRow("active at 0: no bar") << "ACTIVE" << 0 << "0%" << Tone::progress << -1.0;
        QTest::newRow("active at 37") << "ACTIVE" << 37 << "37%" << Tone::progress << 0.37;
        // The bar is capped at 1.0, where 120 / 100 would give 1.2.
        QTest::newRow("above 100: full bar") << "ACTIVE" << 120 << "Completed" << Tone::completed << 1.0;
    }
    void coverStatus()
    {
        QFETCH(QString, status);
        QFETCH(int, progress);
        QFETCH(QString, label);
        QFETCH(LearningCoverStatus::Tone, tone);
        QFETCH(double, bar);
        // The enrolment is made by parsing a service record, so the status text takes the same way
        // in as a real answer.
        const auto e = enrollments::Enrollment::fromJson(EnrollmentsModule::record(
            EnrollmentSeed{.userId = "u", .courseId = "c", .status = status, .progressPercent = progress}));
        const LearningCoverStatus cover = learningCoverStatus(e);
        QCOMPARE(cover.label, label);
        QCOMPARE(cover.tone, tone);
        // A missing bar becomes -1, which no real share of 0 to 1 can equal, so one double column
        // can express both. QCOMPARE allows doubles a tiny relative difference, which suits values
        // such as 0.37.
        QCOMPARE(cover.progressBar.value_or(-1.0), bar);
    }
};

QTEST_MAIN(DashboardSummaryTest)
#include "tst_dashboard_summary.moc"
