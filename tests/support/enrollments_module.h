#pragma once

// The student's enrolments and dashboard on the fake provider service:
//   GET "/enrollments"  the signed-in user's enrolments, paged ("page", "limit", default 20), in
//                       the order they were added ("sortBy" is accepted and not applied);
//   GET "/dashboard"    the signed-in user's summary: the administrator variant for an
//                       administrator, else the student variant worked out from the user's
//                       enrolments and upcoming assignments; a per-user override answers as is.
// Failures and delays are scripted on the service (service.script("GET", "/enrollments", …)).
//
//     auto &enrollments = service.addModule<EnrollmentsModule>();
//     enrollments.addEnrollment(student.id, EnrollmentsModule::record({.userId = student.id,
//                                                                      .courseId = "course-007",
//                                                                      .status = "EXPIRED"}));
//
// The demo data gives "user-student-1" 25 enrolments of "course-001"… in every status, some with
// progress, and three upcoming assignments. The figures seeded are the plan the demo's lesson
// progress follows; the demo answers the courses' completed share (setProgressSource).

#include "support/fake_provider_service.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>

#include <functional>
#include <optional>

namespace vardek::test {

// The parts of an enrolment record that tests vary; record() fills in the rest.
struct EnrollmentSeed {
    QString id{};          // "enrollment-" and the course id when empty
    QString userId{};
    QString courseId{};
    QString status = QStringLiteral("ACTIVE");
    int progressPercent = 0;
    QDateTime enrolledAt{}; // 2026-01-05 09:00 UTC when invalid
    std::optional<QDateTime> expiresAt{};
    QString courseTitle{};  // "Course " and the course id when empty
    QString courseStatus = QStringLiteral("PUBLISHED");
    std::optional<QString> coverImageUrl{};
    std::optional<QString> murvexGroupId{};
};

class EnrollmentsModule final : public FakeServiceModule {
public:
    void install(FakeProviderService &service) override;
    void seedDemoData(FakeProviderService &service) override;

    // An enrolment record as the service sends it.
    static QJsonObject record(const EnrollmentSeed &seed);
    // An upcoming-assignment entry of the student dashboard; the lesson's title is "Lesson <id>"
    // when none is given.
    static QJsonObject upcomingAssignment(const QString &courseId, const QString &lessonId, const QString &title,
                                          const QDateTime &dueAt, const QString &lessonTitle = {});

    // Appends a record (any JSON object, so tests can send malformed ones) to the user's list.
    void addEnrollment(const QString &userId, const QJsonObject &enrollment);
    void setEnrollments(const QString &userId, const QJsonArray &enrollments);
    QJsonArray enrollments(const QString &userId) const { return enrollments_.value(userId); }
    // Where the answers take an enrolment's "progressPercent" from (the demo: the course's
    // completed share, read when the enrolments are answered, so the home pages and the course
    // pages show one figure); none, or a source that gives none, keeps the stored figure.
    using ProgressSource = std::function<std::optional<int>(const QString &userId, const QString &courseId)>;
    void setProgressSource(ProgressSource source) { progressSource_ = std::move(source); }

    void setUpcomingAssignments(const QString &userId, const QJsonArray &assignments);
    QJsonArray upcomingAssignments(const QString &userId) const { return upcoming_.value(userId); }
    // Answers "/dashboard" for this user with exactly this "data".
    void setDashboard(const QString &userId, const QJsonValue &data);
    // Counts the student summary's "unreadNotificationCount" carries.
    void setUnreadNotificationCount(const QString &userId, int count);

    // The user's enrolments as the service answers them (the progress source applied).
    QJsonArray answered(const QString &userId) const;

private:
    QJsonObject studentDashboard(const QString &userId) const;
    QJsonObject administratorDashboard(const FakeProviderService &service) const;

    QHash<QString, QJsonArray> enrollments_;
    QHash<QString, QJsonArray> upcoming_;
    QHash<QString, QJsonValue> dashboardOverrides_;
    QHash<QString, int> unread_;
    ProgressSource progressSource_;
};

} // namespace vardek::test
