#include "app/app_router.h"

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

namespace vardek::app {

namespace {

// A route at the path; its page is set by the caller.
RouteDefinition routeAt(const QString &path, QList<RouteDefinition> children = {})
{
    RouteDefinition route;
    route.path = path;
    route.children = std::move(children);
    return route;
}

// A route whose page is a screen without route parameters.
template <typename Screen>
RouteDefinition screen(const QString &path, state::Container &container)
{
    RouteDefinition route;
    route.path = path;
    route.build = [&container](const RouteMatch &) -> QWidget * { return new Screen(container); };
    return route;
}

} // namespace

QList<RouteDefinition> appRouteTable(state::Container &container)
{
    RouteDefinition splash = routeAt(routes::splash);
    splash.build = [](const RouteMatch &) -> QWidget * { return new SplashScreen; };
    splash.transition = [](const RouteMatch &) { return PageTransition::fade(); };

    RouteDefinition login = routeAt(routes::login);
    login.build = [&container](const RouteMatch &) -> QWidget * {
        return new auth::LoginScreen(container, container.read(skipLoginEntranceProvider));
    };
    // The logo flies in from the splash unless the page was reached from another location.
    login.transition = [&container](const RouteMatch &) {
        return PageTransition::brandLogoFlight(container.read(skipLoginEntranceProvider) || shouldReduceMotion());
    };

    RouteDefinition catalogCourse = routeAt(QStringLiteral("/catalog/courses/:courseId"));
    catalogCourse.build = [&container](const RouteMatch &match) -> QWidget * {
        return new catalog::CourseDetailScreen(container, match.param(QStringLiteral("courseId")));
    };

    RouteDefinition courseModule = routeAt(QStringLiteral("modules/:moduleId"));
    courseModule.build = [&container](const RouteMatch &match) -> QWidget * {
        const QString section = match.location.queryValue(QStringLiteral("section"));
        return new course_content::CourseModuleScreen(container, match.param(QStringLiteral("courseId")),
                                                      match.param(QStringLiteral("moduleId")),
                                                      section.isNull() ? std::nullopt : std::optional<QString>(section));
    };
    RouteDefinition courseOutline = routeAt(QStringLiteral("/courses/:courseId"), {courseModule});
    courseOutline.build = [&container](const RouteMatch &match) -> QWidget * {
        return new course_content::CourseOutlineScreen(container, match.param(QStringLiteral("courseId")));
    };

    RouteDefinition courseChat = routeAt(QStringLiteral("/courses/:courseId/chat"));
    courseChat.build = [&container](const RouteMatch &match) -> QWidget * {
        return new murvex::CourseChatScreen(container, match.param(QStringLiteral("courseId")));
    };

    RouteDefinition adminUser = routeAt(QStringLiteral("/admin/users/:userId"));
    adminUser.build = [&container](const RouteMatch &match) -> QWidget * {
        std::optional<admin_users::AdminUser> initial;
        if (match.extra.canConvert<admin_users::AdminUser>()) {
            initial = match.extra.value<admin_users::AdminUser>();
        }
        return new admin_users::AdminUserDetailScreen(container, match.param(QStringLiteral("userId")), initial);
    };

    RouteDefinition lesson = routeAt(QStringLiteral("/courses/:courseId/lessons/:lessonId"));
    // One player per course: moving between lessons of a course keeps the page.
    lesson.pageKey = [](const RouteMatch &match) {
        return course_content::LessonViewerScreen::pageKey(match.param(QStringLiteral("courseId")));
    };
    lesson.build = [&container](const RouteMatch &match) -> QWidget * {
        return new course_content::LessonViewerScreen(container, match.param(QStringLiteral("courseId")),
                                                      match.param(QStringLiteral("lessonId")), nullptr, Clock::system(),
                                                      container.read(course_content::legacySiteProvider));
    };
    RouteDefinition questionBank = routeAt(routes::adminQuestionBank);
    questionBank.build = [&container](const RouteMatch &) -> QWidget * {
        return new assessments::QuestionBankScreen(container, false);
    };
    RouteDefinition auditLog = routeAt(routes::adminAudit);
    auditLog.build = [&container](const RouteMatch &) -> QWidget * {
        return new admin_audit::AdministratorAuditScreen(container, false);
    };
    RouteDefinition courseBuilder = routeAt(QStringLiteral("/admin/courses/:courseId"));
    courseBuilder.build = [&container](const RouteMatch &match) -> QWidget * {
        return new admin_courses::AdminCourseDetailScreen(container, match.param(QStringLiteral("courseId")));
    };
    RouteDefinition emailTemplates = routeAt(routes::adminEmailTemplates);
    emailTemplates.build = [&container](const RouteMatch &match) -> QWidget * {
        const QString courseId = match.location.queryValue(QStringLiteral("courseId"));
        return new admin_courses::CourseEmailTemplatesScreen(
            container, courseId.isEmpty() ? std::nullopt : std::optional<QString>(courseId));
    };
    return {
        splash,
        login,
        screen<auth::ForgotPasswordScreen>(routes::forgotPassword, container),
        screen<auth::ResetPasswordScreen>(routes::resetPassword, container),
        screen<auth::ChangePasswordScreen>(routes::changePassword, container),
        screen<shell::AppShell>(routes::home, container),
        catalogCourse,
        courseOutline,
        lesson,
        courseChat,
        screen<search::SearchScreen>(routes::search, container),
        adminUser,
        courseBuilder,
        emailTemplates,
        questionBank,
        auditLog,
    };
}

const state::Provider<std::shared_ptr<Router>> appRouterProvider{
    [](state::Ref &ref) {
        state::Container &container = ref.container();
        const auto memory = ref.read(pendingDeepLinkProvider);
        const auto hold = ref.read(splashHoldProvider);
        const std::weak_ptr<SplashHold> weakHold = hold;

        auto redirect = [&container, memory, weakHold](const RouteLocation &location) {
            const auto session = container.read(auth::authControllerProvider);
            const auto splash = weakHold.lock();
            auto result = appRedirect(location, session, splash && splash->isReleased(), *memory);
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
        ref.listen(auth::authControllerProvider, [weakRouter](const auto *, const auto &) {
            if (auto r = weakRouter.lock()) {
                r->refresh();
            }
        });
        QObject::connect(hold.get(), &SplashHold::released, router.get(), &Router::refresh);
        return router;
    },
    {.name = "appRouterProvider"}};

void openLaunchedCourseChat(Router &router, const QString &courseId)
{
    const QString path = AppRoutes::courseChatPath(courseId);
    if (router.currentLocation().path != path) {
        router.push(path);
    }
}

} // namespace vardek::app

namespace vardek {

const state::Provider<std::shared_ptr<Router>> routerProvider{
    [](state::Ref &ref) { return ref.watch(app::appRouterProvider); }, {.name = "routerProvider"}};

} // namespace vardek
