/*
 * Builds the pattern tree and leaves the page builders empty for appRouteTable to fill. Pages are
 * looked up there by full pattern, so a pattern changed here must change there too.
 */
#include "app/app_route_paths.h"

#include "core/router/app_routes.h"

namespace vardek::app {

namespace {

RouteDefinition route(const QString &path, QList<RouteDefinition> children = {})
{
    RouteDefinition definition;
    definition.path = path;
    definition.children = std::move(children);
    return definition;
}

} // namespace

// A child pattern carries no leading slash: "modules/:moduleId" under "/courses/:courseId" is
// later joined to "/courses/:courseId/modules/:moduleId".
QList<RouteDefinition> appRoutePaths()
{
    return {
        route(routes::splash),
        route(routes::login),
        route(routes::forgotPassword),
        route(routes::resetPassword),
        route(routes::changePassword),
        route(routes::home),
        route(QStringLiteral("/catalog/courses/:courseId")),
        route(QStringLiteral("/courses/:courseId"), {route(QStringLiteral("modules/:moduleId"))}),
        route(QStringLiteral("/courses/:courseId/lessons/:lessonId")),
        route(QStringLiteral("/courses/:courseId/chat")),
        route(routes::search),
        route(QStringLiteral("/admin/users/:userId")),
        route(QStringLiteral("/admin/courses/:courseId")),
        route(routes::adminEmailTemplates),
        route(routes::adminQuestionBank),
        route(routes::adminAudit),
    };
}

} // namespace vardek::app
