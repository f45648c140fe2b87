#pragma once

// The provider's audit log: GET "/audit-logs", 20 entries a page, newest first as the service
// orders them. Failures reach the caller as ApiException; a malformed entry fails the whole page
// with JsonReadError.

#include "core/network/pagination.h"
#include "features/administration/audit/domain/audit_log_entry.h"

#include <memory>

#include <qcoro/qcorotask.h>

namespace vardek {
class ApiClient;
}

namespace vardek::admin_audit {

class AdminAuditRepository {
public:
    static constexpr int pageSize = 20;

    virtual ~AdminAuditRepository() = default;

    virtual QCoro::Task<PaginatedResult<AuditLogEntry>> search(int page, AuditFilters filters) = 0;
};

class AdminAuditRepositoryImpl final : public AdminAuditRepository {
public:
    explicit AdminAuditRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<PaginatedResult<AuditLogEntry>> search(int page, AuditFilters filters) override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::admin_audit
