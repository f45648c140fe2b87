#pragma once

// A signed-in app against the fake service with one small course of content:
//   "course-1" (modular): module "m1" "Anatomy" with section "s1" (lessons "l1" video, "l2"
//   text) and section "s2" (lesson "l3" quiz); module "m2" "Physiology" with section "s3"
//   (lessons "l4" pdf, "l5" assignment); a loose section "s4" (lesson "l6" slides).
// The student has completed "l1" and is in the middle of "l4".

#include "core/router/router.h"
#include "core/router/router_provider.h"
#include "features/auth/domain/auth_state.h"
#include "support/course_content_module.h"
#include "support/manual_clock.h"
#include "support/test_app.h"

#include <QTest>

#include <memory>

namespace vardek::test {

class CourseContentFixture {
public:
    CourseContentFixture() : app(std::make_unique<TestApp>()) { seed(); }

    state::Container &container() { return *app->container; }
    CourseContentModule &content() { return app->courseContent(); }
    FakeProviderService &service() { return app->service; }

    void signIn(const FakeUser &user)
    {
        app->storeSession(user);
        app->authState();
    }

    void seed()
    {
        using M = CourseContentModule;
        M &c = content();
        c.addLesson({"l1", "Welcome video", "VIDEO"});
        c.addLesson({"l2", "Reading the skeleton", "TEXT"});
        c.addLesson({"l3", "Bones quiz", "QUIZ"});
        c.addLesson({"l4", "Heart handout", "PDF"});
        c.addLesson({"l5", "Case write-up", "ASSIGNMENT"});
        c.addLesson({"l6", "Extra slides", "POWERPOINT"});
        c.addSection({.id = "s1", .title = "Bones", .backgroundColorKey = "sky", .badgeColorKey = "teal"});
        c.addSection({.id = "s2", .title = "Joints"});
        c.addSection({.id = "s3", .title = "The heart", .badgeColorKey = "rose"});
        c.addSection({.id = "s4", .title = "Extra"});
        c.linkLesson("s1", "l1");
        c.linkLesson("s1", "l2");
        c.linkLesson("s2", "l3");
        c.linkLesson("s3", "l4");
        c.linkLesson("s3", "l5");
        c.linkLesson("s4", "l6");
        c.addModule("course-1", {.id = "m1", .title = "Anatomy", .backgroundColorKey = "blue"});
        c.addModule("course-1", {.id = "m2", .title = "Physiology"});
        c.linkSection("course-1", "s1", QString("m1"));
        c.linkSection("course-1", "s2", QString("m1"));
        c.linkSection("course-1", "s3", QString("m2"));
        c.linkSection("course-1", "s4");
        c.setProgress(app->student().id, "l1", {"COMPLETED", 100});
        c.setProgress(app->student().id, "l4", {"IN_PROGRESS", 30, std::nullopt, 4});
    }

    // A router with the course routes (pages are plain widgets), started at "/home".
    static std::shared_ptr<Router> recordingRouter()
    {
        auto page = [](const RouteMatch &) { return new QWidget; };
        RouteDefinition outline{.path = "/courses/:courseId", .build = page};
        outline.children = {RouteDefinition{.path = "modules/:moduleId", .build = page}};
        auto router = std::make_shared<Router>(
            QList<RouteDefinition>{{.path = "/home", .build = page},
                                   outline,
                                   {.path = "/courses/:courseId/lessons/:lessonId", .build = page},
                                   {.path = "/admin/courses/:courseId", .build = page}},
            "/home", [](const RouteLocation &) { return std::optional<QString>(); });
        router->start();
        return router;
    }

    std::unique_ptr<TestApp> app;
};

} // namespace vardek::test
