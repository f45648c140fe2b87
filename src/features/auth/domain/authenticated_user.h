#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace vardek::auth {

// The signed-in user, shared by the whole program. Its JSON form is also the keychain's cached
// user.
struct AuthenticatedUser {
    QString id;
    QString email;
    QString firstName;
    QString lastName;
    bool mustChangePassword = false;
    int maxDevices = 2;
    QStringList roles;
    QStringList permissions;

    // Throws JsonReadError when a required key is missing or of another type.
    static AuthenticatedUser fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    QString fullName() const { return firstName + QLatin1Char(' ') + lastName; }
    bool hasRole(const QString &name) const { return roles.contains(name); }
    bool hasPermission(const QString &name) const { return permissions.contains(name); }
    bool isAdministrator() const
    {
        return hasRole(QStringLiteral("Administrator")) || hasPermission(QStringLiteral("users.delete"));
    }
    bool canReadAudit() const { return hasPermission(QStringLiteral("audit.read")); }

    AuthenticatedUser copyWith(int newMaxDevices) const
    {
        AuthenticatedUser copy = *this;
        copy.maxDevices = newMaxDevices;
        return copy;
    }

    friend bool operator==(const AuthenticatedUser &, const AuthenticatedUser &) = default;
};

} // namespace vardek::auth
