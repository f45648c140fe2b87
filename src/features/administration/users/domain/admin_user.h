#pragma once

// The administrators' records of user accounts, roles and the service's bulk jobs, as
// "/users", "/roles", "/users/bulk-import" and "/users/bulk-export" send them. Read strictly with
// core/network/json_read.h: a missing or mistyped required key fails the whole record.

#include "core/network/json_write.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vardek::admin_users {

enum class AdminUserStatus { active, disabled };

// "ACTIVE", "DISABLED".
QString wireValue(AdminUserStatus status);
// The member whose wire value equals the text exactly (case matters); any other text is active.
AdminUserStatus adminUserStatusFromWireValue(const QString &text);

struct RoleSummary {
    QString id{};
    QString name{};

    static RoleSummary fromJson(const QJsonObject &json);
    friend bool operator==(const RoleSummary &, const RoleSummary &) = default;
};

inline const QString administratorRoleName = QStringLiteral("Administrator");
inline const QString studentRoleName = QStringLiteral("Student");

struct AdminUser {
    QString id{};
    QString email{};
    QString firstName{};
    QString lastName{};
    std::optional<QString> phone{};
    AdminUserStatus status = AdminUserStatus::active;
    bool isEmailVerified = false;
    // Any JSON number, truncated; 2 when absent or null.
    qint64 maxDevices = 2;
    // None: the user never signed in.
    std::optional<QDateTime> lastLoginAt{};
    QDateTime createdAt{};
    QDateTime updatedAt{};
    QList<RoleSummary> roles{};

    static AdminUser fromJson(const QJsonObject &json);

    // First name, one space, last name, untrimmed.
    QString fullName() const { return firstName + QLatin1Char(' ') + lastName; }
    // The role names in order, joined by ", ".
    QString roleNames() const;
    // Roles are recognised by their exact names.
    bool hasRoleNamed(const QString &name) const;
    bool isAdministrator() const { return hasRoleNamed(administratorRoleName); }
    bool isStudent() const { return hasRoleNamed(studentRoleName); }
    // The users to whom a device limit applies.
    bool isSubjectToDeviceCap() const { return isStudent() || isAdministrator(); }
    QStringList roleIds() const;

    friend bool operator==(const AdminUser &, const AdminUser &) = default;
};

// The body of a create or an update. It never carries a password.
struct AdminUserInput {
    QString email{};
    QString firstName{};
    QString lastName{};
    std::optional<QString> phone{};
    std::optional<qint64> maxDevices{};
    QStringList roleIds{};

    // Keys in the service's order: "email", "firstName", "lastName", "phone" only when present
    // and not empty, "maxDevices" only when present, "roleIds".
    json::OrderedJsonObject toCreateJson() const;
    // The same, with "phone" always: JSON null when absent, which clears the stored phone.
    json::OrderedJsonObject toUpdateJson() const;
};

enum class BulkJobState { processing, completed, failed };

// "completed" and "failed" exactly; every other text is processing.
BulkJobState bulkJobStateFromWireValue(const QString &text);

template <typename R>
struct BulkJobStatus {
    QString jobId{};
    BulkJobState state = BulkJobState::processing;
    std::optional<R> result{};

    bool isFinished() const { return state != BulkJobState::processing; }

    // "result" absent or null: none; otherwise it must be an object that resultFromJson reads.
    static BulkJobStatus fromJson(const QJsonObject &json, const std::function<R(const QJsonObject &)> &resultFromJson);
};

struct BulkExportResult {
    qint64 rowCount = 0;
    std::optional<QString> downloadUrl{};

    static BulkExportResult fromJson(const QJsonObject &json);
    friend bool operator==(const BulkExportResult &, const BulkExportResult &) = default;
};

struct BulkImportRowError {
    qint64 row = 0;
    QString message{};

    static BulkImportRowError fromJson(const QJsonObject &json);
    friend bool operator==(const BulkImportRowError &, const BulkImportRowError &) = default;
};

struct BulkImportResult {
    qint64 totalRows = 0;
    qint64 successCount = 0;
    qint64 failureCount = 0;
    QList<BulkImportRowError> errors{};

    static BulkImportResult fromJson(const QJsonObject &json);
    friend bool operator==(const BulkImportResult &, const BulkImportResult &) = default;
};

// The job id of an enqueue answer ("jobId", required text).
QString jobIdFromJson(const QJsonObject &json);

} // namespace vardek::admin_users

// Carried as the extra value of the workspace route.
Q_DECLARE_METATYPE(vardek::admin_users::AdminUser)
