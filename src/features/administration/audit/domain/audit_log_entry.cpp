/*
 * Converts audit data at the edges of the feature: service JSON into entries, filters into query
 * parameters, and metadata into readable text. Parsing separates required fields from nullable
 * ones, and the outcome is looked up in the metadata on demand. Instants in the query are written
 * in UTC with milliseconds.
 */
#include "features/administration/audit/domain/audit_log_entry.h"

#include "core/network/json_read.h"
#include "features/administration/courses/domain/nullable_json.h"

#include <QJsonDocument>

namespace vardek::admin_audit {

namespace {

QString utcText(const QDateTime &instant)
{
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

AuditLogEntry AuditLogEntry::fromJson(const QJsonObject &json)
{
    AuditLogEntry entry;
    entry.id = json::requireString(json, u"id");
    entry.userId = admin_courses::nullable::string(json, u"userId");
    entry.action = json::requireString(json, u"action");
    entry.entityType = json::requireString(json, u"entityType");
    entry.entityId = admin_courses::nullable::string(json, u"entityId");
    entry.ipAddress = admin_courses::nullable::string(json, u"ipAddress");
    entry.userAgent = admin_courses::nullable::string(json, u"userAgent");
    entry.metadata = admin_courses::nullable::object(json, u"metadata");
    entry.createdAt = json::requireDateTime(json, u"createdAt");
    return entry;
}

// A missing key yields an undefined value, so it ends as none just like a number or an object
// under "outcome".
std::optional<QString> AuditLogEntry::outcome() const
{
    if (!metadata) {
        return std::nullopt;
    }
    const QJsonValue value = metadata->value(u"outcome");
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

QVariantMap auditLogQuery(int page, int limit, const AuditFilters &filters)
{
    QVariantMap query{{QStringLiteral("page"), page}, {QStringLiteral("limit"), limit}};
    // An empty text counts as no filter, so the parameter is left out instead of being sent blank.
    if (filters.action && !filters.action->isEmpty()) {
        query.insert(QStringLiteral("action"), *filters.action);
    }
    if (filters.entityType && !filters.entityType->isEmpty()) {
        query.insert(QStringLiteral("entityType"), *filters.entityType);
    }
    if (filters.from) {
        query.insert(QStringLiteral("from"), utcText(*filters.from));
    }
    if (filters.to) {
        // The end is inclusive: the local calendar day is stretched to its last millisecond before
        // conversion. At UTC+2, 5 March 10:00 local is sent as 5 March 21:59:59.999 UTC.
        const QDate day = filters.to->toLocalTime().date();
        query.insert(QStringLiteral("to"), utcText(QDateTime(day, QTime(23, 59, 59, 999), Qt::LocalTime)));
    }
    return query;
}

QString auditMetadataText(const std::optional<QJsonObject> &metadata)
{
    if (!metadata) {
        return QStringLiteral("(none)");
    }
    // Qt indents by four spaces; every line's indent is halved. Line breaks inside texts are
    // written escaped, so each line starts with indentation only.
    const QByteArray indented = QJsonDocument(*metadata).toJson(QJsonDocument::Indented);
    QByteArray out;
    out.reserve(indented.size());
    qsizetype start = 0;
    while (start < indented.size()) {
        qsizetype end = indented.indexOf('\n', start);
        if (end < 0) {
            end = indented.size();
        }
        qsizetype spaces = start;
        while (spaces < end && indented.at(spaces) == ' ') {
            ++spaces;
        }
        // Only leading spaces shrink, so a key nested two levels deep goes from 8 spaces to 4.
        out.append((spaces - start) / 2, ' ');
        out.append(indented.constData() + spaces, end - spaces);
        if (end < indented.size()) {
            out.append('\n');
        }
        // Steps past the line break; on a last line without one this exceeds the size and ends the
        // loop.
        start = end + 1;
    }
    // Drops the line break that Qt writes after the closing brace.
    while (out.endsWith('\n')) {
        out.chop(1);
    }
    return QString::fromUtf8(out);
}

} // namespace vardek::admin_audit
