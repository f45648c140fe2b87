// The router's reading of locations: RouteLocation, the matching of the app's route table
// (path parameters) and the redirect's rules for remembered and administration paths.

#include "app/app_redirect.h"
#include "app/app_route_paths.h"
#include "core/router/app_routes.h"
#include "core/router/route_location.h"
#include "core/router/router.h"
#include "targets/fuzz_input.h"

using namespace vardek;

namespace {

Router &appRoutes()
{
    static Router router(app::appRoutePaths(), routes::splash, {}, 5);
    return router;
}

} // namespace

int fuzzRouteLocation(const uint8_t *data, size_t size)
{
    const QString text = fuzz::text(data, size);

    const RouteLocation location = RouteLocation::parse(text);
    VARDEK_FUZZ_CHECK(!location.path.isEmpty());
    VARDEK_FUZZ_CHECK(RouteLocation::parse(location.toString()) == location);
    (void)location.queryValue(QStringLiteral("section"));
    (void)location.queryValue(text);

    const QList<RouteMatch> matches = appRoutes().match(location);
    VARDEK_FUZZ_CHECK(!matches.isEmpty() && matches.size() <= 2);

    // An identifier that is one path segment comes back as the route's parameter.
    if (!text.isEmpty() && !text.contains(u'/') && !text.contains(u'?')) {
        const QList<RouteMatch> chat = appRoutes().match(RouteLocation::parse(AppRoutes::courseChatPath(text)));
        VARDEK_FUZZ_CHECK(chat.size() == 1 && chat.last().param(QStringLiteral("courseId")) == text);
    }
    (void)AppRoutes::courseModulePath(text, text, text);

    for (const bool audit : {false, true}) {
        for (const bool administrator : {false, true}) {
            (void)adminDeepLinkRedirect(location.path, audit, administrator);
            (void)restorePendingDeepLink(text, audit, administrator);
        }
    }
    RedirectMemory memory;
    const auto signedOut = state::AsyncValue<auth::AuthState>::data(auth::AuthState::signedOut());
    (void)appRedirect(location, signedOut, true, memory);
    return 0;
}
