/*
 * Converts the user record from and to JSON. Reading is strict about most fields but lenient about
 * "maxDevices" and "roles", which may be absent or null. toJson() writes the same keys that
 * fromJson() reads, so a field added to one must be added to the other, or it is lost when a
 * stored user is read back.
 */
#include "features/auth/domain/authenticated_user.h"

#include "core/network/json_read.h"

#include <QJsonArray>

#include <cmath>

namespace vardek::auth {

namespace {

// Same value as the member's default in the header; change both together.
constexpr int kDefaultMaxDevices = 2;

// A number (truncated to an integer) or null; absent or null gives the default.
int readMaxDevices(const QJsonObject &json)
{
    const QJsonValue value = json.value(QStringLiteral("maxDevices"));
    if (value.isUndefined() || value.isNull()) {
        return kDefaultMaxDevices;
    }
    // The limit of 1e9 keeps the cast below within the range of int. Zero and negative numbers
    // pass.
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || std::abs(value.toDouble()) > 1e9) {
        throw JsonReadError(QStringLiteral("maxDevices"),
                            QStringLiteral("expected a number, found %1").arg(json::describe(value)));
    }
    // Cuts towards zero: 3.9 gives 3.
    return static_cast<int>(std::trunc(value.toDouble()));
}

// A list of texts or null; absent or null gives no roles.
QStringList readRoles(const QJsonObject &json)
{
    // Checked first because "roles" may be missing, while requireStringList() is meant for keys
    // that must be there, as with "permissions".
    const QJsonValue value = json.value(QStringLiteral("roles"));
    if (value.isUndefined() || value.isNull()) {
        return {};
    }
    return json::requireStringList(json, u"roles");
}

} // namespace

AuthenticatedUser AuthenticatedUser::fromJson(const QJsonObject &json)
{
    return AuthenticatedUser{
        .id = json::requireString(json, u"id"),
        .email = json::requireString(json, u"email"),
        .firstName = json::requireString(json, u"firstName"),
        .lastName = json::requireString(json, u"lastName"),
        .mustChangePassword = json::requireBool(json, u"mustChangePassword"),
        .maxDevices = readMaxDevices(json),
        .roles = readRoles(json),
        .permissions = json::requireStringList(json, u"permissions"),
    };
}

QJsonObject AuthenticatedUser::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("email"), email},
        {QStringLiteral("firstName"), firstName},
        {QStringLiteral("lastName"), lastName},
        {QStringLiteral("mustChangePassword"), mustChangePassword},
        {QStringLiteral("maxDevices"), maxDevices},
        {QStringLiteral("roles"), QJsonArray::fromStringList(roles)},
        {QStringLiteral("permissions"), QJsonArray::fromStringList(permissions)},
    };
}

} // namespace vardek::auth
