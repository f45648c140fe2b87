#include "features/shell/application/all_courses_navigation.h"

#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "features/auth/application/auth_controller.h"
#include "features/shell/application/shell_tab_providers.h"

namespace vardek::shell {

void popOrOpen(state::Container &container, const QString &location)
{
    const auto router = container.read(routerProvider);
    if (router->canPop()) {
        router->pop();
    } else {
        router->go(location);
    }
}

void returnToAllCourses(state::Container &container)
{
    const auto session = container.read(auth::authControllerProvider);
    const auth::AuthState *state = session.valueOrNull();
    if (state && state->user && state->user->isAdministrator()) {
        state::setState(container, adminShellTabProvider, AdminTab::courses);
    } else {
        state::setState(container, studentShellTabProvider, StudentTab::learning);
    }
    container.read(routerProvider)->go(routes::home);
}

void backToAllCourses(state::Container &container)
{
    const auto router = container.read(routerProvider);
    if (router->canPop()) {
        router->pop();
    } else {
        returnToAllCourses(container);
    }
}

} // namespace vardek::shell
