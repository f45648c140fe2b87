#pragma once

// A student signed in on the fake service with a number of enrolments, and ways to watch the
// shared enrolment list as a screen would.

#include "core/router/router_provider.h"
#include "features/auth/domain/auth_state.h"
#include "features/enrollments/application/enrollment_providers.h"
#include "support/enrollments_module.h"
#include "support/manual_clock.h"
#include "support/test_app.h"

#include <QLabel>
#include <QTest>

#include <functional>

namespace vardek::test {

// A router over the locations the student home leads to, standing at "/home"; screens under test
// navigate with it through routerProvider.
inline std::shared_ptr<Router> studentHomeRouter()
{
    const auto page = [](const RouteMatch &m) -> QWidget * { return new QLabel(m.pattern); };
    QList<RouteDefinition> routes;
    for (const char *path : {"/home", "/search", "/courses/:courseId", "/courses/:courseId/chat",
                             "/courses/:courseId/lessons/:lessonId", "/catalog/courses/:courseId"}) {
        routes << RouteDefinition{QString::fromLatin1(path), page, {}, {}, {}};
    }
    auto router = std::make_shared<Router>(routes, QStringLiteral("/home"), [](const RouteLocation &) {
        return std::optional<QString>();
    });
    router->start();
    return router;
}

struct EnrollmentFixture {
    ManualClock clock;
    TestApp app{TestApp::Options{.clock = &clock}};
    std::shared_ptr<Router> router = [this] {
        auto r = studentHomeRouter();
        app.container->overrideWithValue(routerProvider, r);
        return r;
    }();

    QString location() const { return router->currentLocation().toString(); }

    // course-001 … course-<count>; statusOf gives each one's status by its number (from 1).
    void seedStudent(int count, const std::function<QString(int)> &statusOf = {})
    {
        QJsonArray list;
        for (int i = 1; i <= count; ++i) {
            list.append(EnrollmentsModule::record(EnrollmentSeed{
                .userId = app.student().id,
                .courseId = courseId(i),
                .status = statusOf ? statusOf(i) : QStringLiteral("ACTIVE"),
                .progressPercent = i % 100,
            }));
        }
        app.enrollments().setEnrollments(app.student().id, list);
    }

    static QString courseId(int n) { return QStringLiteral("course-%1").arg(n, 3, 10, QLatin1Char('0')); }

    void signIn(const FakeUser &user)
    {
        app.storeSession(user);
        app.authState();
    }

    state::Container &container() { return *app.container; }
    enrollments::EnrollmentListController &controller()
    {
        return state::notifierOf(container(), enrollments::enrollmentListControllerProvider);
    }
    state::AsyncValue<enrollments::EnrollmentListState> list()
    {
        return container().read(enrollments::enrollmentListControllerProvider);
    }
    // The items' course ids, in list order.
    QStringList courseIds()
    {
        QStringList ids;
        const auto value = list();
        if (const auto *state = value.valueOrNull()) {
            for (const auto &e : state->items) {
                ids << e.courseId;
            }
        }
        return ids;
    }
    int enrollmentRequests() const { return app.service.count("GET", QStringLiteral("/enrollments")); }
    // Holds the next "/enrollments" answer until the clock has moved by `by`.
    void holdNextAnswer(std::chrono::milliseconds by)
    {
        app.service.script("GET", QStringLiteral("/enrollments"), FakeResponse::fromRoute().withDelay(by));
    }
};

} // namespace vardek::test
