// Leaving a course page: back one page when the router can pop, else a location or the user's
// list of all courses (the administrator's "Courses" tab, the student's "My learning" tab).

#include "core/router/router_provider.h"
#include "features/auth/domain/auth_state.h"
#include "features/shell/application/all_courses_navigation.h"
#include "features/shell/application/shell_tab_providers.h"
#include "support/test_app.h"

#include <QTest>

using namespace vardek;

namespace {

// Checks how the user leaves a course page, on a small router that starts at /search with blank
// pages. Each test puts this router into the container before calling the navigation functions,
// then reads the location and, where it matters, the page count and the shell tabs. The tab is
// chosen along with the move to /home, so most of the tests look at both. Popping comes first in
// backToAllCourses() and popOrOpen(), and leaves the tabs as they are.
std::shared_ptr<Router> router()
{
    auto page = [](const RouteMatch &) { return new QWidget; };
    auto r = std::make_shared<Router>(QList<RouteDefinition>{{.path = "/home", .build = page},
                                                             {.path = "/courses/:courseId", .build = page},
                                                             {.path = "/search", .build = page}},
                                      "/search", [](const RouteLocation &) { return std::optional<QString>(); });
    r->start();
    return r;
}

} // namespace

class AllCoursesNavigationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void returnsToTheTabOfTheUsersShell_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<int>("adminTab");
        QTest::addColumn<int>("studentTab");
        // Each row also names the other shell's tab, which must stay at its start value: home for
        // the student shell, overview for the administrators'.
        QTest::newRow("administrator: Courses") << true << int(shell::AdminTab::courses) << int(shell::StudentTab::home);
        QTest::newRow("student: My learning") << false << int(shell::AdminTab::overview) << int(shell::StudentTab::learning);
    }

    void returnsToTheTabOfTheUsersShell()
    {
        QFETCH(bool, administrator);
        QFETCH(int, adminTab);
        QFETCH(int, studentTab);
        test::TestApp app;
        const auto r = router();
        app.container->overrideWithValue(routerProvider, r);
        app.storeSession(administrator ? app.admin() : app.student());
        app.authState();
        r->push("/courses/c1");

        shell::returnToAllCourses(*app.container);

        QCOMPARE(int(app.container->read(shell::adminShellTabProvider)), adminTab);
        QCOMPARE(int(app.container->read(shell::studentShellTabProvider)), studentTab);
        // The stack is replaced by "/home", even though a page could have been popped.
        QCOMPARE(r->pages().size(), 1);
        QCOMPARE(r->currentLocation().path, QString("/home"));
    }

    // authState() still settles the session, here with no user; the result is then the same tab as
    // for a signed-in student.
    void withoutAUserTheStudentTabIsChosen()
    {
        test::TestApp app;
        const auto r = router();
        app.container->overrideWithValue(routerProvider, r);
        app.authState();
        shell::returnToAllCourses(*app.container);
        QCOMPARE(app.container->read(shell::studentShellTabProvider), shell::StudentTab::learning);
    }

    // The first call finds two pages and pops to /search, leaving the administrators' tab alone.
    // The second finds a single page, so it goes to /home and selects Courses.
    void backPopsWhenItCan()
    {
        test::TestApp app;
        const auto r = router();
        app.container->overrideWithValue(routerProvider, r);
        app.storeSession(app.admin());
        app.authState();
        r->push("/courses/c1");
        shell::backToAllCourses(*app.container);
        QCOMPARE(r->currentLocation().path, QString("/search"));
        QCOMPARE(app.container->read(shell::adminShellTabProvider), shell::AdminTab::overview);
        shell::backToAllCourses(*app.container);
        QCOMPARE(r->currentLocation().path, QString("/home"));
        QCOMPARE(app.container->read(shell::adminShellTabProvider), shell::AdminTab::courses);
    }

    // The given location counts just when nothing can be popped: the first call ignores it and
    // returns to /search, the second opens /courses/c2. That page replaces /search instead of
    // being pushed above it, hence one page.
    void popOrOpen()
    {
        test::TestApp app;
        const auto r = router();
        app.container->overrideWithValue(routerProvider, r);
        r->push("/courses/c1");
        shell::popOrOpen(*app.container, "/courses/c2");
        QCOMPARE(r->currentLocation().path, QString("/search"));
        shell::popOrOpen(*app.container, "/courses/c2");
        QCOMPARE(r->currentLocation().path, QString("/courses/c2"));
        QCOMPARE(r->pages().size(), 1);
    }
};

QTEST_MAIN(AllCoursesNavigationTest)
#include "tst_all_courses_navigation.moc"
