/*
 * Declares the repository that answers user-administration calls over HTTP through a shared
 * ApiClient. Callers work with the abstract AdminUsersRepository, and the one addition here is a
 * static query builder that needs no client or instance.
 */
#pragma once

#include "features/administration/users/data/admin_users_repository.h"

#include <memory>

namespace vardek {
class ApiClient;
}

namespace vardek::admin_users {

class AdminUsersRepositoryImpl final : public AdminUsersRepository {
public:
    explicit AdminUsersRepositoryImpl(std::shared_ptr<ApiClient> api);

    // Default arguments follow the static type of the call, so this one repeats the base's. If
    // they differed, a call through the base and one through this class would send different
    // options.
    QCoro::Task<PaginatedResult<AdminUser>> search(int page, std::optional<QString> searchText,
                                                   UserSearchOptions options = {}) override;
    QCoro::Task<AdminUser> getById(QString userId) override;
    QCoro::Task<AdminUser> create(AdminUserInput input) override;
    QCoro::Task<AdminUser> update(QString userId, AdminUserInput input) override;
    QCoro::Task<> setPassword(QString userId, QString password, bool mustChangePassword) override;
    QCoro::Task<AdminUser> disable(QString userId) override;
    QCoro::Task<AdminUser> enable(QString userId) override;
    QCoro::Task<QList<RoleSummary>> listRoles() override;
    QCoro::Task<QString> enqueueBulkImport(QString filePath) override;
    QCoro::Task<BulkJobStatus<BulkImportResult>> getBulkImportStatus(QString jobId) override;
    QCoro::Task<QString> enqueueBulkExport(std::optional<QString> searchText,
                                           std::optional<AdminUserStatus> status) override;
    QCoro::Task<BulkJobStatus<BulkExportResult>> getBulkExportStatus(QString jobId) override;

    // The query of a search, as sent.
    static QVariantMap searchQuery(int page, const std::optional<QString> &searchText, const UserSearchOptions &options);

private:
    // Shared ownership keeps the client alive for as long as this repository exists.
    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::admin_users
