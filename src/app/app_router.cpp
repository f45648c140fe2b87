/*
 * Pairs route patterns with the screens they build and sets up the router that shows them. The
 * redirect reads the current session and splash hold and passes them to appRedirect with the
 * shared memory; for the location that remains, the matching route's builder makes the page. A new
 * session state or the release of the splash refreshes the router, so the decision is taken again
 * without a navigation. The container is captured by reference throughout, so it has to outlive
 * the router.
 */
#include "app/app_router.h"

#include "app/app_route_paths.h"
#include "core/router/app_routes.h"
#include "core/widgets/brand/splash_screen.h"
#include "core/widgets/base/motion.h"
#include "features/administration/assessments/presentation/question_bank_screen.h"
#include "features/administration/audit/presentation/administrator_audit_screen.h"
#include "features/administration/courses/presentation/admin_course_detail_screen.h"
#include "features/administration/courses/presentation/course_email_templates_screen.h"
#include "features/administration/users/presentation/admin_user_detail_screen.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/presentation/password_screens.h"
#include "features/catalog/presentation/course_detail_screen.h"
#include "features/course_content/application/course_content_providers.h"
#include "features/course_content/presentation/screens/course_module_screen.h"
#include "features/course_content/presentation/screens/course_outline_screen.h"
#include "features/murvex/presentation/chat/course_chat_screen.h"
#include "features/course_content/presentation/screens/lesson_viewer_screen.h"
#include "features/search/presentation/search_screen.h"
#include "features/shell/presentation/app_shell.h"

#include <QHash>

#include <functional>

namespace vardek::app {

namespace {

// What a route shows: its page, and when it has them its page key and its transition.
struct RoutePage {
    std::function<QWidget *(const RouteMatch &)> build;
    std::function<QString(const RouteMatch &)> pageKey;
    std::function<PageTransition(const RouteMatch &)> transition;
};

// The page of a screen without route parameters.
template <typename Screen>
RoutePage screen(state::Container &container)
{
    // Keeps a reference to the container, not a copy, and creates the screen when the builder is
    // called rather than when the table is made.
    return {.build = [&container](const RouteMatch &) -> QWidget * { return new Screen(container); }};
}

// Gives every route of `routes` and of their children its page, found by its full pattern.
void givePages(QList<RouteDefinition> &routes, const QHash<QString, RoutePage> &pages, const QString &parent = {})
{
    // Works in place and carries the joined pattern down: parent "/courses/:courseId" and child
    // "modules/:moduleId" look up "/courses/:courseId/modules/:moduleId". Top-level paths are
    // taken as they are, which avoids a doubled slash.
    for (RouteDefinition &route : routes) {
        const QString pattern = parent.isEmpty() ? route.path : parent + QLatin1Char('/') + route.path;
        // A pattern without an entry yields an empty RoutePage rather than an error, so the route
        // ends up with no builder. Keys and patterns have to match letter for letter, parameter
        // names included.
        const RoutePage page = pages.value(pattern);
        route.build = page.build;
        route.pageKey = page.pageKey;
        route.transition = page.transition;
        givePages(route.children, pages, pattern);
    }
}

} // namespace

QList<RouteDefinition> appRouteTable(state::Container &container)
{
    // Filled by pattern in any order; the order in which routes are tried comes from
    // appRoutePaths, as a hash keeps none.
    QHash<QString, RoutePage> pages;
    pages[routes::splash] = {
        .build = [](const RouteMatch &) -> QWidget * { return new SplashScreen; },
        .transition = [](const RouteMatch &) { return PageTransition::fade(); },
    };
    pages[routes::login] = {
        .build = [&container](const RouteMatch &) -> QWidget * {
            // Read when the page is built, so the redirect has to set the provider before the
            // router opens login.
            return new auth::LoginScreen(container, container.read(skipLoginEntranceProvider));
        },
        // The logo flies in from the splash unless the page was reached from another location.
        .transition = [&container](const RouteMatch &) {
            return PageTransition::brandLogoFlight(container.read(skipLoginEntranceProvider) || shouldReduceMotion());
        },
    };
    pages[routes::forgotPassword] = screen<auth::ForgotPasswordScreen>(container);
    pages[routes::resetPassword] = screen<auth::ResetPasswordScreen>(container);
    pages[routes::changePassword] = screen<auth::ChangePasswordScreen>(container);
    pages[routes::home] = screen<shell::AppShell>(container);
    pages[QStringLiteral("/catalog/courses/:courseId")].build = [&container](const RouteMatch &match) -> QWidget * {
        return new catalog::CourseDetailScreen(container, match.param(QStringLiteral("courseId")));
    };
    pages[QStringLiteral("/courses/:courseId")].build = [&container](const RouteMatch &match) -> QWidget * {
        return new course_content::CourseOutlineScreen(container, match.param(QStringLiteral("courseId")));
    };
    pages[QStringLiteral("/courses/:courseId/modules/:moduleId")].build = [&container](const RouteMatch &match) -> QWidget * {
        // A null section means none was given, while an empty but non-null one is still passed on
        // to the screen.
        const QString section = match.location.queryValue(QStringLiteral("section"));
        return new course_content::CourseModuleScreen(container, match.param(QStringLiteral("courseId")),
                                                      match.param(QStringLiteral("moduleId")),
                                                      section.isNull() ? std::nullopt : std::optional<QString>(section));
    };
    pages[QStringLiteral("/courses/:courseId/lessons/:lessonId")] = {
        .build = [&container](const RouteMatch &match) -> QWidget * {
            return new course_content::LessonViewerScreen(container, match.param(QStringLiteral("courseId")),
                                                          match.param(QStringLiteral("lessonId")), nullptr, Clock::system(),
                                                          container.read(course_content::legacySiteProvider));
        },
        // One player per course: moving between lessons of a course keeps the page.
        .pageKey = [](const RouteMatch &match) {
            return course_content::LessonViewerScreen::pageKey(match.param(QStringLiteral("courseId")));
        },
    };
    pages[QStringLiteral("/courses/:courseId/chat")].build = [&container](const RouteMatch &match) -> QWidget * {
        return new murvex::CourseChatScreen(container, match.param(QStringLiteral("courseId")));
    };
    pages[routes::search] = screen<search::SearchScreen>(container);
    pages[QStringLiteral("/admin/users/:userId")].build = [&container](const RouteMatch &match) -> QWidget * {
        std::optional<admin_users::AdminUser> initial;
        // The extra may carry the user record along with the navigation; when it holds nothing or
        // another type, the screen gets the id alone.
        if (match.extra.canConvert<admin_users::AdminUser>()) {
            initial = match.extra.value<admin_users::AdminUser>();
        }
        return new admin_users::AdminUserDetailScreen(container, match.param(QStringLiteral("userId")), initial);
    };
    pages[QStringLiteral("/admin/courses/:courseId")].build = [&container](const RouteMatch &match) -> QWidget * {
        return new admin_courses::AdminCourseDetailScreen(container, match.param(QStringLiteral("courseId")));
    };
    pages[routes::adminEmailTemplates].build = [&container](const RouteMatch &match) -> QWidget * {
        // Unlike the section above, an empty courseId counts as absent, so "?courseId=" opens the
        // screen without a course.
        const QString courseId = match.location.queryValue(QStringLiteral("courseId"));
        return new admin_courses::CourseEmailTemplatesScreen(
            container, courseId.isEmpty() ? std::nullopt : std::optional<QString>(courseId));
    };
    pages[routes::adminQuestionBank].build = [&container](const RouteMatch &) -> QWidget * {
        return new assessments::QuestionBankScreen(container, false);
    };
    pages[routes::adminAudit].build = [&container](const RouteMatch &) -> QWidget * {
        return new admin_audit::AdministratorAuditScreen(container, false);
    };

    QList<RouteDefinition> table = appRoutePaths();
    givePages(table, pages);
    return table;
}

const state::Provider<std::shared_ptr<Router>> appRouterProvider{
    [](state::Ref &ref) {
        state::Container &container = ref.container();
        // Shared with the redirect by pointer, so what one run remembers is there for the next.
        const auto memory = ref.read(pendingDeepLinkProvider);
        const auto hold = ref.read(splashHoldProvider);
        // Held weakly so that the redirect does not keep the hold alive; once it is gone, the
        // splash counts as not released.
        const std::weak_ptr<SplashHold> weakHold = hold;

        auto redirect = [&container, memory, weakHold](const RouteLocation &location) {
            const auto session = container.read(auth::authControllerProvider);
            const auto splash = weakHold.lock();
            auto result = appRedirect(location, session, splash && splash->isReleased(), *memory);
            // appRedirect sets a plain flag, which is copied here to the provider that the login
            // page and its transition read. The test on the provider's value keeps later runs from
            // setting it again, and nothing here turns it back to false.
            if (memory->skipLoginEntrance && !container.read(skipLoginEntranceProvider)) {
                state::setState(container, skipLoginEntranceProvider, true);
            }
            return result;
        };
        auto router = std::make_shared<Router>(appRouteTable(container), routes::splash, redirect, 5);
        // A signed-in user's page always has the shells below it: back leads home.
        router->setStackBase([&container](const RouteLocation &bottom) {
            return stackBaseFor(bottom, container.read(auth::authControllerProvider));
        });

        // The refresh signal: every new session state, and the release of the splash hold.
        const std::weak_ptr<Router> weakRouter = router;
        // The listener holds the router weakly, since a strong pointer here would keep it alive
        // for as long as the subscription lasts.
        ref.listen(auth::authControllerProvider, [weakRouter](const auto *, const auto &) {
            if (auto r = weakRouter.lock()) {
                r->refresh();
            }
        });
        // Qt drops this connection when either object is destroyed, so no weak pointer is needed.
        QObject::connect(hold.get(), &SplashHold::released, router.get(), &Router::refresh);
        return router;
    },
    {.name = "appRouterProvider"}};

void openLaunchedCourseChat(Router &router, const QString &courseId)
{
    // A launch for the course chat that is already the current location pushes nothing, which
    // avoids a second copy on the stack. A query does not count, as paths alone are compared.
    const QString path = AppRoutes::courseChatPath(courseId);
    if (router.currentLocation().path != path) {
        router.push(path);
    }
}

} // namespace vardek::app

namespace vardek {

// Hands out the same router under a name outside the app namespace; watch makes it follow if
// appRouterProvider is rebuilt.
const state::Provider<std::shared_ptr<Router>> routerProvider{
    [](state::Ref &ref) { return ref.watch(app::appRouterProvider); }, {.name = "routerProvider"}};

} // namespace vardek
