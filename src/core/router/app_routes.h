#pragma once

// The app's route paths: builders of the routes with parameters, the public locations, and the
// access rule of the administration paths.

#include <QString>
#include <QStringList>

#include <optional>

namespace vardek {

namespace routes {
inline const QString splash = QStringLiteral("/splash");
inline const QString login = QStringLiteral("/login");
inline const QString forgotPassword = QStringLiteral("/forgot-password");
inline const QString resetPassword = QStringLiteral("/reset-password");
inline const QString changePassword = QStringLiteral("/change-password");
inline const QString home = QStringLiteral("/home");
inline const QString search = QStringLiteral("/search");
inline const QString adminEmailTemplates = QStringLiteral("/admin/email-templates");
inline const QString adminQuestionBank = QStringLiteral("/admin/question-bank");
inline const QString adminAudit = QStringLiteral("/admin/audit");
} // namespace routes

// Reachable without a session ("/splash" is handled on its own).
inline const QStringList publicLocations{routes::login, routes::forgotPassword, routes::resetPassword};

// Path builders; identifiers are inserted as they are.
struct AppRoutes {
    static QString courseOutlinePath(const QString &courseId);
    // "?section=" with the id encoded as a query component, when the id is given and not empty.
    static QString courseModulePath(const QString &courseId, const QString &moduleId,
                                    const std::optional<QString> &sectionId = std::nullopt);
    static QString lessonViewerPath(const QString &courseId, const QString &lessonId);
    static QString courseChatPath(const QString &courseId);
    static QString catalogCourseDetailPath(const QString &courseId);
    static QString adminUserDetailPath(const QString &userId);
    static QString adminCourseDetailPath(const QString &courseId);
};

// Where a signed-in user who opens an administration path must go instead, or nothing.
std::optional<QString> adminDeepLinkRedirect(const QString &path, bool canReadAudit, bool isAdministrator);

// The location to open after sign-in, from the remembered one.
QString restorePendingDeepLink(const std::optional<QString> &remembered, bool canReadAudit, bool isAdministrator);

} // namespace vardek
