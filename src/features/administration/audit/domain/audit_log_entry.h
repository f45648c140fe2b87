#pragma once

// The provider's audit entries as the audit log reads them, the filters of the list, and what the
// list's request and the detail sheet make of them.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace vardek::admin_audit {

struct AuditLogEntry {
    QString id;
    // None: the entry was made by the system.
    std::optional<QString> userId;
    QString action;
    QString entityType;
    std::optional<QString> entityId;
    std::optional<QString> ipAddress;
    std::optional<QString> userAgent;
    std::optional<QJsonObject> metadata;
    QDateTime createdAt;

    // "id", "action", "entityType" (texts) and "createdAt" (an ISO-8601 text) are required; the
    // others are texts (the metadata an object) or null/absent. Anything else fails the read.
    static AuditLogEntry fromJson(const QJsonObject &json);

    // The metadata's "outcome" when it is a text; none otherwise.
    std::optional<QString> outcome() const;

    friend bool operator==(const AuditLogEntry &, const AuditLogEntry &) = default;
};

struct AuditFilters {
    std::optional<QString> action{};
    std::optional<QString> entityType{};
    // Local midnight of the chosen days.
    std::optional<QDateTime> from{};
    std::optional<QDateTime> to{};

    bool isEmpty() const { return !action && !entityType && !from && !to; }
    friend bool operator==(const AuditFilters &, const AuditFilters &) = default;
};

// The query of one page of "/audit-logs": "page", "limit", "action" and "entityType" when given
// and not empty, "from" and "to" as UTC instants with milliseconds. "to" names a whole local day:
// it is sent as that day's last millisecond, so that the day itself is included.
QVariantMap auditLogQuery(int page, int limit, const AuditFilters &filters);

// The metadata as JSON with two-space indentation; "(none)" without metadata.
QString auditMetadataText(const std::optional<QJsonObject> &metadata);

} // namespace vardek::admin_audit
