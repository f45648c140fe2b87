#pragma once

// The administrators' people endpoints of the fake provider service, for administrators only
// (others get 403), over the service's own users and device registry:
//   GET "/users" (search over names and e-mail, "status", "roleId", "sortBy" firstName | email |
//   createdAt | lastLoginAt, "sortOrder", paged), GET/PATCH "/users/:id", POST "/users" (409
//   CONFLICT for an e-mail in use), PATCH "/users/:id/password" | "/disable" | "/enable",
//   GET "/roles";
//   POST "/users/bulk-import" (multipart "file": an .xlsx read with minizip; refused when it is
//   not a zip, has no sheet, no "email" column, or an entry inflating past 50 MB; rows become
//   users or row errors) and GET "/users/bulk-import/:jobId";
//   POST "/users/bulk-export" ({"search", "status"}) and GET "/users/bulk-export/:jobId", whose
//   result names a real workbook (libxlsxwriter) served at "/downloads/<job id>.xlsx";
//   GET "/enrollments" for an administrator (every user's enrolments, filtered by "courseId",
//   "userId", "status" and "search"; others still get their own), POST "/enrollments",
//   POST "/enrollments/:id/renew" | "/cancel" (the enrolments live in EnrollmentsModule, so a
//   student sees what an administrator gave);
//   GET "/devices/:userId", DELETE "/devices/:userId/:deviceId", POST "/devices/:userId/reset".
// Add it after EnrollmentsModule and DevicesModule:
//
//     auto &people = service.addModule<PeopleModule>();
//     people.setUserDetails(userId, {.phone = "+46 70 123 45 67"});
//     people.failEnrollmentNumber(2);   // the second POST "/enrollments" from now answers 500

#include "support/fake_provider_service.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTemporaryDir;

namespace vardek::test {

struct PeopleUserDetails {
    std::optional<QString> phone{};
    bool isEmailVerified = true;
    QDateTime createdAt{}; // 2025-09-01 08:00 UTC when invalid
    QDateTime updatedAt{}; // createdAt when invalid
    std::optional<QDateTime> lastLoginAt{};
};

class PeopleModule final : public FakeServiceModule {
public:
    PeopleModule();
    ~PeopleModule() override;

    void install(FakeProviderService &service) override;
    // 120 users (both roles, none, disabled, never signed in, devices of every platform, some
    // unnamed), enrolments in every status with past, near and no expiry, and a course of 60
    // students ("course-001").
    void seedDemoData(FakeProviderService &service) override;

    // The role record of a role name ("role-administrator" for "Administrator").
    static QJsonObject roleJson(const QString &name);
    static QString roleIdOf(const QString &name);

    void setUserDetails(const QString &userId, PeopleUserDetails details) { details_[userId] = std::move(details); }
    PeopleUserDetails details(const QString &userId) const;
    // The user as "/users" sends it; a null object when there is no such user.
    QJsonObject userJson(const QString &userId) const;

    // --- knobs
    // A delay for every answer of these routes that the function picks (reordered answers).
    void setAnswerDelay(std::function<std::chrono::milliseconds(const RecordedRequest &)> delay)
    {
        answerDelay_ = std::move(delay);
    }
    // The n-th POST "/enrollments" from now (1 = the next) answers 500.
    void failEnrollmentNumber(int n)
    {
        failEnrollmentAt_ = enrollmentPosts_ + n;
    }
    // How many readings of a job answer "processing" before it ends (default 1); -1: forever.
    void setJobPollsUntilDone(int polls) { pollsUntilDone_ = polls; }
    // The next n job readings answer 500 (they do not count as readings).
    void failJobPolls(int n) { failPolls_ = n; }
    // Every new export job ends "failed".
    void setExportFails(bool fails) { exportFails_ = fails; }
    // The next export's result carries no download address.
    void setExportWithoutDownload(bool without) { exportWithoutDownload_ = without; }

    // The path of the last export's workbook on disk (empty before one).
    QString lastExportFile() const { return lastExportFile_; }

    // The workbook named by the request's "file" in `folder`, as a download called downloadName;
    // 404 for a name with "/" or a leading ".", or no such file.
    static FakeResponse servedWorkbook(const QTemporaryDir &folder, const RecordedRequest &request,
                                       const QByteArray &downloadName);

private:
    struct Job {
        QString id;
        bool isImport = false;
        int readings = 0;
        bool fails = false;
        QJsonObject result;
    };

    FakeResponse withDelay(FakeResponse response, const RecordedRequest &request) const;
    QJsonArray filteredUsers(const RecordedRequest &request) const;
    QJsonObject adminEnrollment(const QJsonObject &stored) const;
    FakeResponse listEnrollments(const RecordedRequest &request, AuthContext &context);
    FakeResponse enroll(const RecordedRequest &request);
    FakeResponse changeEnrollment(const RecordedRequest &request, bool renew);
    FakeResponse createUser(const RecordedRequest &request);
    FakeResponse updateUser(const RecordedRequest &request);
    FakeResponse startImport(const RecordedRequest &request);
    FakeResponse startExport(const RecordedRequest &request);
    FakeResponse readJob(const RecordedRequest &request, bool isImport);
    // Finds a stored enrolment by id: the owner's id and the index in the owner's list.
    std::optional<std::pair<QString, qsizetype>> findEnrollment(const QString &id) const;

    FakeProviderService *service_ = nullptr;
    QHash<QString, PeopleUserDetails> details_;
    QHash<QString, Job> jobs_;
    int nextJob_ = 1;
    int nextEnrollment_ = 1;
    int enrollmentPosts_ = 0;
    int failEnrollmentAt_ = -1;
    int pollsUntilDone_ = 1;
    int failPolls_ = 0;
    bool exportFails_ = false;
    bool exportWithoutDownload_ = false;
    QString lastExportFile_;
    std::function<std::chrono::milliseconds(const RecordedRequest &)> answerDelay_;
    std::unique_ptr<QTemporaryDir> exports_;
};

} // namespace vardek::test
