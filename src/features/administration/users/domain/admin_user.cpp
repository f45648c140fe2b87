/*
 * Translates between the service's JSON and the domain types of users, roles and bulk jobs.
 * Reading is strict about required fields, where a missing or mistyped value throws, but lenient
 * about status words, where an unknown text falls back to a default. Writing goes through one
 * shared body builder, so create and update differ only in how they treat the phone.
 */
#include "features/administration/users/domain/admin_user.h"

#include "core/network/json_read.h"

#include <QJsonArray>

#include <cmath>

namespace vardek::admin_users {

QString wireValue(AdminUserStatus status)
{
    return status == AdminUserStatus::disabled ? QStringLiteral("DISABLED") : QStringLiteral("ACTIVE");
}

// The match is exact: any text but "DISABLED", even "disabled", reads as active.
AdminUserStatus adminUserStatusFromWireValue(const QString &text)
{
    return text == QLatin1String("DISABLED") ? AdminUserStatus::disabled : AdminUserStatus::active;
}

RoleSummary RoleSummary::fromJson(const QJsonObject &json)
{
    return RoleSummary{.id = json::requireString(json, u"id"), .name = json::requireString(json, u"name")};
}

namespace {

// Any JSON number, truncated toward zero; 2 when absent or null. Another type fails the read.
qint64 maxDevicesOf(const QJsonObject &json)
{
    // QJsonObject::value answers Undefined for a missing key, so absent and null are told apart
    // from a wrong type here.
    const QJsonValue value = json.value(u"maxDevices");
    if (value.isUndefined() || value.isNull()) {
        return 2;
    }
    if (!value.isDouble()) {
        throw JsonReadError(QStringLiteral("maxDevices"), QStringLiteral("expected a number, found ") + json::describe(value));
    }
    // 3.9 becomes 3 and -3.9 becomes -3. No lower bound is applied, so zero and negative limits
    // pass through as read.
    const double number = value.toDouble();
    // Outside the range of the integer type: not a device limit the service can mean.
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) {
        throw JsonReadError(QStringLiteral("maxDevices"), QStringLiteral("expected an integer in range"));
    }
    // The range test must come first, since converting a double that does not fit into qint64 is
    // undefined behaviour. The bound of 9.2e18 lies just under the type's maximum of about
    // 9.223e18.
    return static_cast<qint64>(std::trunc(number));
}

// An optional date-time: absent or null is none; present text must parse.
std::optional<QDateTime> optionalStrictDateTime(const QJsonObject &json, QStringView key)
{
    // The presence test comes first because requireDateTime is for a value that must be there.
    // Malformed text therefore fails the whole user instead of passing for "never logged in".
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return json::requireDateTime(json, key);
}

} // namespace

AdminUser AdminUser::fromJson(const QJsonObject &json)
{
    return AdminUser{
        .id = json::requireString(json, u"id"),
        .email = json::requireString(json, u"email"),
        .firstName = json::requireString(json, u"firstName"),
        .lastName = json::requireString(json, u"lastName"),
        .phone = json::optionalString(json, u"phone"),
        .status = adminUserStatusFromWireValue(json::requireString(json, u"status")),
        .isEmailVerified = json::requireBool(json, u"isEmailVerified"),
        .maxDevices = maxDevicesOf(json),
        .lastLoginAt = optionalStrictDateTime(json, u"lastLoginAt"),
        .createdAt = json::requireDateTime(json, u"createdAt"),
        .updatedAt = json::requireDateTime(json, u"updatedAt"),
        .roles = json::readList(json, u"roles", &RoleSummary::fromJson),
    };
}

// Roles keep the order the service sent: "A" and "B" give "A, B", and no roles give an empty text.
QString AdminUser::roleNames() const
{
    QStringList names;
    for (const RoleSummary &role : roles) {
        names.append(role.name);
    }
    return names.join(QStringLiteral(", "));
}

// Compares the whole name, case included.
bool AdminUser::hasRoleNamed(const QString &name) const
{
    return std::any_of(roles.begin(), roles.end(), [&](const RoleSummary &role) { return role.name == name; });
}

QStringList AdminUser::roleIds() const
{
    QStringList ids;
    for (const RoleSummary &role : roles) {
        ids.append(role.id);
    }
    return ids;
}

namespace {

// Builds both request bodies, with the keys in the order they are added here.
json::OrderedJsonObject inputBody(const AdminUserInput &input, bool forUpdate)
{
    json::OrderedJsonObject body;
    body.add(u"email", input.email).add(u"firstName", input.firstName).add(u"lastName", input.lastName);
    if (forUpdate) {
        // An update names the phone even when there is none: null tells the service to clear it,
        // while a missing key could leave the old number in place. An empty but present text goes
        // out as "".
        body.add(u"phone", input.phone ? QJsonValue(*input.phone) : QJsonValue(QJsonValue::Null));
    } else if (input.phone && !input.phone->isEmpty()) {
        body.add(u"phone", *input.phone);
    }
    // Without a limit the key is left out, so saving the user form does not send one.
    if (input.maxDevices) {
        body.add(u"maxDevices", QJsonValue(*input.maxDevices));
    }
    // Always present, even for an empty list, which is written as [].
    body.add(u"roleIds", QJsonValue(QJsonArray::fromStringList(input.roleIds)));
    return body;
}

} // namespace

json::OrderedJsonObject AdminUserInput::toCreateJson() const
{
    return inputBody(*this, false);
}

json::OrderedJsonObject AdminUserInput::toUpdateJson() const
{
    return inputBody(*this, true);
}

// An unknown word counts as processing, so a state this code does not know is not mistaken for an
// end of the job.
BulkJobState bulkJobStateFromWireValue(const QString &text)
{
    if (text == QLatin1String("completed")) {
        return BulkJobState::completed;
    }
    if (text == QLatin1String("failed")) {
        return BulkJobState::failed;
    }
    return BulkJobState::processing;
}

template <typename R>
BulkJobStatus<R> BulkJobStatus<R>::fromJson(const QJsonObject &json,
                                            const std::function<R(const QJsonObject &)> &resultFromJson)
{
    BulkJobStatus status{
        .jobId = json::requireString(json, u"jobId"),
        .state = bulkJobStateFromWireValue(json::requireString(json, u"state")),
    };
    // The result is optional for every state. When it is absent or null, status.result stays
    // empty, so callers must test it even for a completed job; a result that is present must
    // parse.
    const QJsonValue result = json.value(u"result");
    if (!result.isUndefined() && !result.isNull()) {
        status.result = json::readObject(json, u"result", resultFromJson);
    }
    return status;
}

// fromJson is a template defined in this .cpp, so it links only for the types instantiated here. A
// new kind of job result needs its own line.
template struct BulkJobStatus<BulkExportResult>;
template struct BulkJobStatus<BulkImportResult>;

// The row count is required but the address is not, so a finished export can come without a link
// to open.
BulkExportResult BulkExportResult::fromJson(const QJsonObject &json)
{
    return BulkExportResult{.rowCount = json::requireInt64(json, u"rowCount"),
                            .downloadUrl = json::optionalString(json, u"downloadUrl")};
}

BulkImportRowError BulkImportRowError::fromJson(const QJsonObject &json)
{
    return BulkImportRowError{.row = json::requireInt64(json, u"row"), .message = json::requireString(json, u"message")};
}

// The three counts are taken as sent and not checked against each other or against the number of
// errors.
BulkImportResult BulkImportResult::fromJson(const QJsonObject &json)
{
    return BulkImportResult{
        .totalRows = json::requireInt64(json, u"totalRows"),
        .successCount = json::requireInt64(json, u"successCount"),
        .failureCount = json::requireInt64(json, u"failureCount"),
        .errors = json::readList(json, u"errors", &BulkImportRowError::fromJson),
    };
}

// Reads the answer of both enqueue calls. A missing id throws, so no job is followed without one.
QString jobIdFromJson(const QJsonObject &json)
{
    return json::requireString(json, u"jobId");
}

} // namespace vardek::admin_users
