/*
 * Fetches one page of audit entries by turning page and filters into a query and parsing the JSON
 * object that comes back.
 */
#include "features/administration/audit/data/admin_audit_repository.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"

namespace vardek::admin_audit {

AdminAuditRepositoryImpl::AdminAuditRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<PaginatedResult<AuditLogEntry>> AdminAuditRepositoryImpl::search(int page, AuditFilters filters)
{
    // The coroutine's own reference keeps the client alive while the request is suspended.
    const auto api = api_;
    const QVariantMap query = auditLogQuery(page, pageSize, filters);
    const QJsonValue data = co_await api->get(QStringLiteral("/audit-logs"), query);
    co_return PaginatedResult<AuditLogEntry>::fromJson(json::expectObject(data), &AuditLogEntry::fromJson);
}

} // namespace vardek::admin_audit
