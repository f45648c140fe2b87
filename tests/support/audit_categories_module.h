#pragma once

// The audit log and the category writes of the fake provider service.
//
// AuditLogModule, for callers with "audit.read":
//   GET "/audit-logs"   newest first, paged ("page", "limit"); "action" and "entityType" match
//                       exactly; "from" and "to" (ISO-8601 instants) bound "createdAt", both
//                       inclusive. A "from" or "to" that is no instant is a validation error.
// Every answered sign-in ("auth.login", outcome "success" or "FAILURE"), sign-out and change
// (POST, PUT, PATCH, DELETE under "/api/v1" but the token and chat-session calls) appends an
// entry: "<entity>.<verb>" from the path ("/categories/c-1" PATCH: "category.update"), the caller
// from the bearer token. Knobs: a failing page, a delay on every page.
//
// AdminCategoriesModule, writing the tree that CatalogModule serves at GET "/categories":
//   POST "/categories", PATCH "/categories/:id" ("name", "description": text or null to clear,
//   never "parentId"), DELETE "/categories/:id" (refused with 409 CONFLICT while the category has
//   sub-categories or courses, or for every delete after refuseDeletes(true)).
//
//     auto &audit = service.addModule<AuditLogModule>();
//     audit.addEntry(AuditLogModule::entry("a-1", "course.create", "Course", at));
//     auto &categories = service.addModule<AdminCategoriesModule>();  // after CatalogModule
//
// The demo data: 400 entries over the 90 days before now (system entries, both outcomes, actions
// the client does not know), and a three-level category tree, some categories with courses.

#include "support/fake_provider_service.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <chrono>
#include <optional>
#include <vector>

namespace vardek::test {

class AuditLogModule final : public FakeServiceModule {
public:
    void install(FakeProviderService &service) override;
    void seedDemoData(FakeProviderService &service) override;

    // An entry with the keys the service sends; a null userId is a system entry.
    static QJsonObject entry(const QString &id, const QString &action, const QString &entityType, const QDateTime &at,
                             const std::optional<QString> &userId = std::nullopt,
                             const std::optional<QJsonObject> &metadata = std::nullopt);

    // Appends an entry (any JSON object, so tests can send malformed ones); it is the newest.
    void addEntry(const QJsonObject &entry);
    // Newest first.
    QJsonArray entries() const;
    void clearEntries()
    {
        entries_ = {};
        keys_.clear();
    }
    // The page with this number answers 500 (none: every page answers).
    void setFailingPage(std::optional<int> page) { failingPage_ = page; }
    void setPageDelay(std::chrono::milliseconds delay) { pageDelay_ = delay; }

private:
    // What the filters read of an entry, read once when it is added (a page then costs a pass
    // over these, not a parse of every entry's date).
    struct FilterKeys {
        QString action;
        QString entityType;
        // Invalid when "createdAt" is no instant.
        QDateTime createdAt;
    };

    void record(FakeProviderService &service, const RecordedRequest &request, int status);

    QJsonArray entries_; // oldest first
    std::vector<FilterKeys> keys_; // one per entry, in the same order
    std::optional<int> failingPage_;
    std::chrono::milliseconds pageDelay_{0};
    int next_ = 1;
};

class AdminCategoriesModule final : public FakeServiceModule {
public:
    void install(FakeProviderService &service) override;
    void seedDemoData(FakeProviderService &service) override;

    // A category object as the tree and the writes give it.
    static QJsonObject category(const QString &id, const QString &name, const std::optional<QString> &parentId = {},
                                const QJsonArray &children = {}, const std::optional<QString> &description = {});

    void refuseDeletes(bool refuse) { refuseDeletes_ = refuse; }

private:
    FakeProviderService *service_ = nullptr;
    bool refuseDeletes_ = false;
    int next_ = 1;
};

} // namespace vardek::test
