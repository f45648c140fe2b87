#pragma once

// Every user-administration call of the app: users, roles and the bulk import and export jobs.
// Paths are relative to the service's base path; ids go in percent-encoded as one segment, and an
// empty, "." or ".." id fails before any request (admin_path.h). Every ApiException of the
// client reaches the caller unchanged.

#include "core/network/pagination.h"
#include "features/administration/users/domain/admin_user.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::admin_users {

struct UserSearchOptions {
    int limit = 20;
    std::optional<AdminUserStatus> status{};
    std::optional<QString> roleId{};
    std::optional<QString> sortBy{};
    QString sortOrder = QStringLiteral("desc");
};

class AdminUsersRepository {
public:
    virtual ~AdminUsersRepository() = default;

    // GET "/users": "page", "limit", "search" (present and not empty), "status", "roleId" (also
    // when empty), "sortBy" (present and not empty), "sortOrder".
    virtual QCoro::Task<PaginatedResult<AdminUser>> search(int page, std::optional<QString> searchText,
                                                           UserSearchOptions options = {}) = 0;
    virtual QCoro::Task<AdminUser> getById(QString userId) = 0;
    virtual QCoro::Task<AdminUser> create(AdminUserInput input) = 0;
    virtual QCoro::Task<AdminUser> update(QString userId, AdminUserInput input) = 0;
    virtual QCoro::Task<> setPassword(QString userId, QString password, bool mustChangePassword) = 0;
    virtual QCoro::Task<AdminUser> disable(QString userId) = 0;
    virtual QCoro::Task<AdminUser> enable(QString userId) = 0;
    virtual QCoro::Task<QList<RoleSummary>> listRoles() = 0;
    // Multipart POST of the file as the part "file"; the form is built again from the path for a
    // re-send. A file that cannot be read fails with a clear message before anything is sent.
    virtual QCoro::Task<QString> enqueueBulkImport(QString filePath) = 0;
    virtual QCoro::Task<BulkJobStatus<BulkImportResult>> getBulkImportStatus(QString jobId) = 0;
    // The body holds "search" (present and not empty) and "status" only when given; else {}.
    virtual QCoro::Task<QString> enqueueBulkExport(std::optional<QString> searchText,
                                                   std::optional<AdminUserStatus> status) = 0;
    virtual QCoro::Task<BulkJobStatus<BulkExportResult>> getBulkExportStatus(QString jobId) = 0;
};

} // namespace vardek::admin_users
