/*
 * Builds the paths of course, catalog and admin pages and decides where a remembered deep link may
 * lead. restorePendingDeepLink relies on adminDeepLinkRedirect for the access rules, where none
 * means that the path may stay.
 */
#include "core/router/app_routes.h"

#include "core/router/route_location.h"

#include <QUrl>

namespace vardek {

QString AppRoutes::courseOutlinePath(const QString &courseId)
{
    return QStringLiteral("/courses/") + courseId;
}

QString AppRoutes::courseModulePath(const QString &courseId, const QString &moduleId,
                                    const std::optional<QString> &sectionId)
{
    QString path = QStringLiteral("/courses/") + courseId + QStringLiteral("/modules/") + moduleId;
    // The section is percent-encoded so that a character such as & or # cannot end the value:
    // "a&b" gives "?section=a%26b". An empty section adds no query.
    if (sectionId && !sectionId->isEmpty()) {
        path += QStringLiteral("?section=") + QString::fromUtf8(QUrl::toPercentEncoding(*sectionId));
    }
    return path;
}

QString AppRoutes::lessonViewerPath(const QString &courseId, const QString &lessonId)
{
    return QStringLiteral("/courses/") + courseId + QStringLiteral("/lessons/") + lessonId;
}

QString AppRoutes::courseChatPath(const QString &courseId)
{
    return QStringLiteral("/courses/") + courseId + QStringLiteral("/chat");
}

QString AppRoutes::catalogCourseDetailPath(const QString &courseId)
{
    return QStringLiteral("/catalog/courses/") + courseId;
}

QString AppRoutes::adminUserDetailPath(const QString &userId)
{
    return QStringLiteral("/admin/users/") + userId;
}

QString AppRoutes::adminCourseDetailPath(const QString &courseId)
{
    return QStringLiteral("/admin/courses/") + courseId;
}

std::optional<QString> adminDeepLinkRedirect(const QString &path, bool canReadAudit, bool isAdministrator)
{
    // Decided by canReadAudit alone and before the general admin rule, so a reader who is no
    // administrator gets in and an administrator without that right does not. The added slash
    // keeps out paths that merely begin with the same letters.
    if (path == routes::adminAudit || path.startsWith(routes::adminAudit + QLatin1Char('/'))) {
        return canReadAudit ? std::nullopt : std::optional<QString>(routes::home);
    }
    if (!isAdministrator && path.startsWith(QStringLiteral("/admin"))) {
        return routes::home;
    }
    return std::nullopt;
}

QString restorePendingDeepLink(const std::optional<QString> &remembered, bool canReadAudit, bool isAdministrator)
{
    if (!remembered || remembered->isEmpty() || *remembered == routes::splash) {
        return routes::home;
    }
    // The checks use the path alone, while the whole remembered location is returned at the end,
    // query included.
    const QString path = RouteLocation::parse(*remembered).path;
    if (publicLocations.contains(path)) {
        return routes::home;
    }
    if (const auto redirect = adminDeepLinkRedirect(path, canReadAudit, isAdministrator)) {
        return *redirect;
    }
    return *remembered;
}

} // namespace vardek
