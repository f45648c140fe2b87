#pragma once

// Course administration on the fake provider service, over the store the catalog reads
// (CatalogModule). Administrators only (others get 403 FORBIDDEN):
//   GET    "/courses"                  (the catalog's route) every status for administrators, with
//                                      "status" and "categoryId" filters; students see published
//                                      courses only
//   POST   "/courses"                  {"title", …} creates a draft ("title" required: 400)
//   PATCH  "/courses/:id"              applies the keys given (null clears)
//   DELETE "/courses/:id"
//   POST   "/courses/:id/publish"      publishes; a course named by failPublish() answers 400
//   POST   "/courses/:id/archive"
//   POST   "/courses/:id/cover-image"  multipart with one part "file": sets "coverImageUrl" to an
//                                      address on the service, outside "/api/v1" and without
//                                      sign-in, that serves the file with its Content-Type
//                                      (GET "/media/covers/:file", 404 for any other name)
//   GET, PUT, DELETE "/courses/:id/email-templates/:kind" (the four course kinds) and
//                                      "/email-templates/:kind" (WELCOME, FORGOT_PASSWORD): the
//                                      template in force ({"kind", "subject", "body", "isCustom"});
//                                      PUT {"subject", "body"} stores a custom one, DELETE drops it
// Unknown ids answer 404. Statuses, delays and dropped connections are scripted per route on the
// service (service.script(…)). The demo data makes some courses drafts and some archived, and
// one draft whose publish fails.

#include "support/fake_provider_service.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

namespace vardek::test {

class CatalogModule;

class AdminCoursesModule final : public FakeServiceModule {
public:
    void install(FakeProviderService &service) override;
    void seedDemoData(FakeProviderService &service) override;

    // Publishing this course fails with 400 VALIDATION_ERROR.
    void failPublish(const QString &courseId) { failPublish_.insert(courseId); }
    // Sets a stored course's "status" wire value.
    void setStatus(const QString &courseId, const QString &status);
    // The last cover's file name and bytes.
    const QString &lastCoverFileName() const { return lastCoverFileName_; }
    const QByteArray &lastCoverBytes() const { return lastCoverBytes_; }

    // A custom e-mail template; an empty course id for the platform kinds.
    void setCustomEmailTemplate(const QString &courseId, const QString &kind, const QString &subject,
                                const QString &body);
    QJsonObject emailTemplate(const QString &courseId, const QString &kind) const;
    // The built-in subject and body of each kind.
    static const QHash<QString, std::pair<QString, QString>> &builtInEmailTemplates();
    static bool isCourseEmailKind(const QString &kind);

    static constexpr const char *publishFailure = "Add at least one section before publishing.";

private:
    CatalogModule &catalog() const;
    // Index in the catalog's store, or -1.
    qsizetype indexOf(const QString &courseId) const;
    QJsonObject store(qsizetype index, QJsonObject course);

    FakeProviderService *service_ = nullptr;
    QSet<QString> failPublish_;
    QString lastCoverFileName_;
    QByteArray lastCoverBytes_;
    // The uploaded covers by the file name of their address: content type and bytes.
    QHash<QString, std::pair<QByteArray, QByteArray>> covers_;
    int coverUploads_ = 0;
    int created_ = 0;
    QHash<QString, std::pair<QString, QString>> customEmailTemplates_;
};

} // namespace vardek::test
