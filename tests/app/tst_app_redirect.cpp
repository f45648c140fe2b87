// Where a user may be: the path builders, the administration access rule, the restore of the
// remembered location and the redirect by session state.

#include "app/app_redirect.h"
#include "core/router/app_routes.h"

#include <QTest>

using namespace vardek;
using namespace vardek::auth;
using Session = state::AsyncValue<AuthState>;

namespace {

// Builds a user in which only the roles and permissions vary. The id is "u1" for every caller, so
// a test that cares who is signed in has to overwrite it, as signedInAs does further down.
AuthenticatedUser user(QStringList roles, QStringList permissions)
{
    AuthenticatedUser u;
    u.id = QStringLiteral("u1");
    u.email = QStringLiteral("u@example.test");
    u.firstName = QStringLiteral("U");
    u.lastName = QStringLiteral("Ser");
    u.roles = std::move(roles);
    u.permissions = std::move(permissions);
    return u;
}

// Turns the session word of a table row into a session value. A word without a branch of its own,
// such as "student", falls through to the last line and gives a signed-in Student with no
// permissions.
Session sessionOf(const QString &kind)
{
    if (kind == "loading") {
        return Session::loading();
    }
    if (kind == "failed") {
        // make_exception_ptr wraps the error without throwing it, so the failed state can be built
        // like the other states.
        return Session::error(std::make_exception_ptr(std::runtime_error("restore failed")));
    }
    if (kind == "signed-out") {
        // Signed out is data, not an error: the session is settled and has no user. The redirect
        // table treats it differently from "failed", which remembers no location.
        return Session::data(AuthState::signedOut());
    }
    // The starting point for all signed-in kinds. The branches below either replace this user as a
    // whole or, for "must-change", keep the Student role and only set the flag.
    AuthenticatedUser u = user({QStringLiteral("Student")}, {});
    if (kind == "admin") {
        u = user({QStringLiteral("Administrator")}, {});
    } else if (kind == "admin+audit") {
        u = user({QStringLiteral("Administrator")}, {QStringLiteral("audit.read")});
    } else if (kind == "student+audit") {
        // No role at all, only the permission. That way the audit row of the table shows that the
        // permission alone opens the page.
        u = user({}, {QStringLiteral("audit.read")});
    } else if (kind == "must-change") {
        u.mustChangePassword = true;
    }
    return Session::data(AuthState::signedIn(u));
}

} // namespace

// Each table test is a pair: Qt Test calls the slot ending in _data first and then runs the slot
// of the same name once per row. The functions under test are called directly, without a window or
// a router. The only state carried from one redirect to the next is a RedirectMemory, which each
// test creates afresh, so rows don't influence each other and may be reordered.
class AppRedirectTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pathBuilders()
    {
        QCOMPARE(AppRoutes::courseOutlinePath("c1"), QStringLiteral("/courses/c1"));
        QCOMPARE(AppRoutes::courseModulePath("c1", "m1"), QStringLiteral("/courses/c1/modules/m1"));
        // A null section gives the same path as leaving the argument out; no bare "?section=" may
        // remain at the end.
        QCOMPARE(AppRoutes::courseModulePath("c1", "m1", QString()), QStringLiteral("/courses/c1/modules/m1"));
        // The section is percent-encoded: the space becomes %20 and the ampersand %26. Left as it
        // is, the "&" would end the value at "a b" and start a second query item.
        QCOMPARE(AppRoutes::courseModulePath("c1", "m1", QStringLiteral("a b&c")),
                 QStringLiteral("/courses/c1/modules/m1?section=a%20b%26c"));
        QCOMPARE(AppRoutes::lessonViewerPath("c1", "l1"), QStringLiteral("/courses/c1/lessons/l1"));
        QCOMPARE(AppRoutes::courseChatPath("c1"), QStringLiteral("/courses/c1/chat"));
        QCOMPARE(AppRoutes::catalogCourseDetailPath("c1"), QStringLiteral("/catalog/courses/c1"));
        QCOMPARE(AppRoutes::adminUserDetailPath("u1"), QStringLiteral("/admin/users/u1"));
        QCOMPARE(AppRoutes::adminCourseDetailPath("c1"), QStringLiteral("/admin/courses/c1"));
    }

    // The columns follow the arguments of adminDeepLinkRedirect: the audit permission, then the
    // administrator role. The two are independent, and the rows set one without the other to show
    // which of them each path asks for.
    void adminAccessRule_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("audit");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("expected"); // empty: no redirect

        QTest::newRow("audit with permission") << "/admin/audit" << true << false << "";
        QTest::newRow("audit child with permission") << "/admin/audit/42" << true << false << "";
        // The role doesn't stand in for the permission: an administrator without it is sent home
        // from the audit page, and the next row extends that to the pages below it.
        QTest::newRow("admin without audit permission") << "/admin/audit" << false << true << "/home";
        QTest::newRow("below audit without permission") << "/admin/audit/42" << false << true << "/home";
        QTest::newRow("admin page as admin") << "/admin/users/u2" << false << true << "";
        QTest::newRow("admin page as student") << "/admin/users/u2" << false << false << "/home";
        // Any path that begins with "/admin" falls under the rule, even if its first segment is
        // longer. "/administration" therefore goes home for a user with neither flag.
        QTest::newRow("longer first segment") << "/administration" << false << false << "/home";
        // The audit part is matched up to the end of its segment. If "/admin/auditing" counted as
        // audit, this administrator without the permission would land on "/home" instead of
        // staying.
        QTest::newRow("auditing prefix is not audit") << "/admin/auditing" << false << true << "";
        QTest::newRow("other page") << "/home" << false << false << "";
    }

    void adminAccessRule()
    {
        QFETCH(QString, path);
        QFETCH(bool, audit);
        QFETCH(bool, admin);
        QFETCH(QString, expected);
        // No redirect becomes a null string here, and Qt compares a null and an empty QString as
        // equal, so it matches the empty column.
        QCOMPARE(adminDeepLinkRedirect(path, audit, admin).value_or(QString()), expected);
    }

    void restoreRememberedLocation_data()
    {
        QTest::addColumn<QString>("remembered"); // "-" for none
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("expected");

        QTest::newRow("nothing") << "-" << false << "/home";
        QTest::newRow("empty") << "" << false << "/home";
        QTest::newRow("splash") << "/splash" << false << "/home";
        QTest::newRow("forgot password") << "/forgot-password" << false << "/home";
        // The page has to be recognised by its path alone. Comparing the whole text with
        // "/reset-password" would miss it because of the query and restore a page meant for
        // signed-out users.
        QTest::newRow("reset password with query") << "/reset-password?token=t" << false << "/home";
        // A location that may be restored comes back whole. Dropping the query would open the
        // module without its section.
        QTest::newRow("module with query") << "/courses/c1/modules/m1?section=s1" << false
                                           << "/courses/c1/modules/m1?section=s1";
        QTest::newRow("user page as student") << "/admin/users/u2" << false << "/home";
        QTest::newRow("user page as admin") << "/admin/users/u2" << true << "/admin/users/u2";
    }

    void restoreRememberedLocation()
    {
        QFETCH(QString, remembered);
        QFETCH(bool, admin);
        QFETCH(QString, expected);
        // The dash keeps "nothing remembered" apart from "an empty text remembered", which are
        // separate rows. The middle argument below is false throughout, so the rows vary only the
        // location and the administrator flag.
        const std::optional<QString> value = remembered == "-" ? std::nullopt : std::optional<QString>(remembered);
        QCOMPARE(restorePendingDeepLink(value, false, admin), expected);
    }

    // The state table of the redirect: session state × where the user is.
    void redirectTable_data()
    {
        // The first four columns are the input, with pendingBefore placed in the memory before the
        // call. The last three are checked afterwards: the returned path, what the memory still
        // holds, and whether the login page skips its entrance.
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("splashReleased");
        QTest::addColumn<QString>("pendingBefore"); // "-" for none
        QTest::addColumn<QString>("expected");      // "" = stay
        QTest::addColumn<QString>("pendingAfter");  // "-" for none
        QTest::addColumn<bool>("skipEntrance");

        // While the session is loading, the splash page is the only place to stay. Other locations
        // are sent there, and the pages worth returning to are remembered on the way; login and
        // change-password are not.
        QTest::newRow("loading at splash") << "loading" << "/splash" << false << "-" << "" << "-" << false;
        QTest::newRow("loading at login") << "loading" << "/login" << false << "-" << "/splash" << "-" << false;
        QTest::newRow("loading at page, query remembered")
            << "loading" << "/courses/c1?x=1" << false << "-" << "/splash" << "/courses/c1?x=1" << false;
        // The roles aren't known yet, so an administration page is remembered without a check. The
        // access rule is applied later, when the location is restored.
        QTest::newRow("loading at admin") << "loading" << "/admin/users/u1" << false << "-" << "/splash"
                                          << "/admin/users/u1" << false;
        QTest::newRow("loading at change-password (never remembered)")
            << "loading" << "/change-password" << false << "-" << "/splash" << "-" << false;

        // After a failed restore every page but login leads to login. Unlike a signed-out session,
        // it leaves nothing in the memory, not even for "/home".
        QTest::newRow("failed at login") << "failed" << "/login" << false << "-" << "" << "-" << false;
        QTest::newRow("failed at splash") << "failed" << "/splash" << false << "-" << "/login" << "-" << false;
        QTest::newRow("failed at forgot") << "failed" << "/forgot-password" << false << "-" << "/login" << "-" << false;
        QTest::newRow("failed at page") << "failed" << "/home" << false << "-" << "/login" << "-" << false;

        // The forced password change comes before the remembered location: "/home" is still in the
        // memory afterwards, so it can be used once the password has been changed.
        QTest::newRow("must change at splash") << "must-change" << "/splash" << false << "/home" << "/change-password"
                                               << "/home" << false;
        QTest::newRow("must change at change") << "must-change" << "/change-password" << false << "-" << "" << "-" << false;
        QTest::newRow("must change at page") << "must-change" << "/courses/c1" << false << "-" << "/change-password"
                                             << "-" << false;

        QTest::newRow("signed in at splash, nothing remembered")
            << "student" << "/splash" << false << "-" << "/home" << "-" << false;
        // Restoring moves the location out of the memory: it is returned as the target and
        // pendingAfter is empty. If it stayed, a later visit to splash or login would jump there
        // again.
        QTest::newRow("signed in at splash restores and consumes")
            << "student" << "/splash" << false << "/courses/c1/modules/m1?section=s1"
            << "/courses/c1/modules/m1?section=s1" << "-" << false;
        QTest::newRow("signed in at login") << "student" << "/login" << false << "/courses/c1" << "/courses/c1" << "-" << false;
        QTest::newRow("signed in at reset") << "student" << "/reset-password" << false << "-" << "/home" << "-" << false;
        // An ordinary page neither uses nor clears the memory: "/x" goes in and comes out
        // unchanged, and the user stays where they are.
        QTest::newRow("signed in at page stays") << "student" << "/courses/c1" << false << "/x" << "" << "/x" << false;
        QTest::newRow("signed in at change-password stays") << "student" << "/change-password" << false << "-" << ""
                                                            << "-" << false;
        QTest::newRow("student at admin") << "student" << "/admin/users/u2" << false << "-" << "/home" << "-" << false;
        QTest::newRow("admin at admin") << "admin" << "/admin/users/u2" << false << "-" << "" << "-" << false;
        QTest::newRow("admin at audit without permission") << "admin" << "/admin/audit" << false << "-" << "/home" << "-" << false;
        QTest::newRow("admin with audit at audit") << "admin+audit" << "/admin/audit" << false << "-" << "" << "-" << false;
        QTest::newRow("student with audit at audit") << "student+audit" << "/admin/audit" << false << "-" << "" << "-" << false;
        // A remembered page that the user may not open is replaced by "/home" but still consumed,
        // so it doesn't wait for the next sign-in.
        QTest::newRow("student restores a user page to home")
            << "student" << "/splash" << false << "/admin/users/u2" << "/home" << "-" << false;
        QTest::newRow("admin restores a user page") << "admin" << "/splash" << false << "/admin/users/u2"
                                                    << "/admin/users/u2" << "-" << false;

        // For a signed-out user the splash page stays until it is released. This row and the next
        // differ only in that flag: false gives no redirect, true gives "/login".
        QTest::newRow("signed out at splash, held") << "signed-out" << "/splash" << false << "-" << "" << "-" << false;
        QTest::newRow("signed out at splash, released") << "signed-out" << "/splash" << true << "-" << "/login" << "-" << false;
        QTest::newRow("signed out at login") << "signed-out" << "/login" << false << "-" << "" << "-" << false;
        QTest::newRow("signed out at forgot") << "signed-out" << "/forgot-password" << true << "-" << "" << "-" << false;
        // The query is remembered in its encoded form, with "%20" intact, so it can be used as a
        // location again. Being taken away from a page also sets skipLoginEntrance, which the rows
        // starting at splash leave false.
        QTest::newRow("signed out at module with query")
            << "signed-out" << "/courses/c1/modules/m1?section=s%201" << false << "-" << "/login"
            << "/courses/c1/modules/m1?section=s%201" << true;
        QTest::newRow("signed out at change-password: not remembered")
            << "signed-out" << "/change-password" << true << "-" << "/login" << "-" << true;
        QTest::newRow("signed out keeps an earlier location over change-password")
            << "signed-out" << "/change-password" << true << "/courses/c1" << "/login" << "/courses/c1" << true;
    }

    void redirectTable()
    {
        QFETCH(QString, session);
        QFETCH(QString, location);
        QFETCH(bool, splashReleased);
        QFETCH(QString, pendingBefore);
        QFETCH(QString, expected);
        QFETCH(QString, pendingAfter);
        QFETCH(bool, skipEntrance);

        RedirectMemory memory;
        if (pendingBefore != "-") {
            memory.pendingDeepLink = pendingBefore;
        }
        // The memory is passed by reference and changed by the call, which is why the checks below
        // look at it as well as at the returned path.
        const auto result = appRedirect(RouteLocation::parse(location), sessionOf(session), splashReleased, memory);
        QCOMPARE(result.value_or(QString()), expected);
        QCOMPARE(memory.pendingDeepLink.value_or(QStringLiteral("-")), pendingAfter);
        QCOMPARE(memory.skipLoginEntrance, skipEntrance);
    }

    // A location left behind when a session ends belongs to that session's user: the next user who
    // signs in goes home (no page of the previous user, no lesson view recorded for them), the same
    // user returns to it. A location asked for before anybody signed in is anyone's.
    void rememberedLocationBelongsToItsUser_data()
    {
        QTest::addColumn<QString>("before"); // who was signed in before the location was remembered, "-" for nobody
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("expected");

        QTest::newRow("another user goes home") << "u1" << "u2" << "/home";
        QTest::newRow("the same user returns") << "u1" << "u1" << "/courses/c1/lessons/l1";
        QTest::newRow("nobody before: anyone") << "-" << "u2" << "/courses/c1/lessons/l1";
    }
    void rememberedLocationBelongsToItsUser()
    {
        QFETCH(QString, before);
        QFETCH(QString, next);
        QFETCH(QString, expected);
        // The users differ in nothing but their id, so a different outcome between rows can only
        // come from comparing ids.
        const auto signedInAs = [](const QString &id) {
            AuthenticatedUser u = user({QStringLiteral("Student")}, {});
            u.id = id;
            return Session::data(AuthState::signedIn(u));
        };
        const RouteLocation lesson = RouteLocation::parse("/courses/c1/lessons/l1");
        RedirectMemory memory;
        if (before != "-") {
            // All calls in this test share one memory, and this one lets it learn who was at the
            // lesson. Staying put is the expected answer, since a signed-in student may be there.
            QCOMPARE(appRedirect(lesson, signedInAs(before), true, memory), std::nullopt);
        }
        // The session ends (or nobody is signed in yet) at the lesson.
        QCOMPARE(appRedirect(lesson, sessionOf("signed-out"), true, memory),
                 std::optional<QString>(QStringLiteral("/login")));
        // Signing in at login is the moment of decision. With "u1" before and "u2" now the lesson
        // is dropped for "/home"; with "u1" both times it is returned.
        QCOMPARE(appRedirect(RouteLocation::parse("/login"), signedInAs(next), true, memory),
                 std::optional<QString>(expected));
        QVERIFY(!memory.pendingDeepLink);
        // Consumed either way: a later sign-in of anyone goes home.
        QCOMPARE(appRedirect(RouteLocation::parse("/login"), signedInAs(before == "-" ? next : before), true, memory),
                 std::optional<QString>(QStringLiteral("/home")));
    }

    // The page below a stack that would have only one: home, for a signed-in user's pages.
    void stackBase_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("bottom");
        QTest::addColumn<QString>("expected"); // "" = none

        QTest::newRow("chat") << "student" << "/courses/c1/chat" << "/home";
        QTest::newRow("lesson") << "student" << "/courses/c1/lessons/l1" << "/home";
        QTest::newRow("outline below a module") << "student" << "/courses/c1" << "/home";
        QTest::newRow("administrator's page") << "admin" << "/admin/users/u2" << "/home";
        // Home must not get a second home page below it. Change-password and splash stand alone
        // too, because they are not pages to go back from.
        QTest::newRow("home itself") << "student" << "/home" << "";
        QTest::newRow("change password") << "student" << "/change-password" << "";
        QTest::newRow("splash") << "student" << "/splash" << "";
        // The same course page that gets a base for a student gets none here: without a user who
        // is free to move around, going back to home would lead to a page they can't have yet.
        QTest::newRow("signed out") << "signed-out" << "/courses/c1" << "";
        QTest::newRow("must change password") << "must-change" << "/courses/c1" << "";
        QTest::newRow("loading") << "loading" << "/courses/c1" << "";
    }
    void stackBase()
    {
        QFETCH(QString, session);
        QFETCH(QString, bottom);
        QFETCH(QString, expected);
        QCOMPARE(stackBaseFor(RouteLocation::parse(bottom), sessionOf(session)).value_or(QString()), expected);
    }

    // A password change signs the user out while at "/change-password"; the next sign-in must not
    // lead back there.
    void passwordChangeDoesNotLeadBackToChangePassword()
    {
        // One memory serves both steps. The first call must leave no location in it; otherwise the
        // second would return "/change-password" instead of "/home".
        RedirectMemory memory;
        QCOMPARE(appRedirect(RouteLocation::parse("/change-password"), sessionOf("signed-out"), true, memory),
                 std::optional<QString>(QStringLiteral("/login")));
        QCOMPARE(appRedirect(RouteLocation::parse("/login"), sessionOf("student"), true, memory),
                 std::optional<QString>(QStringLiteral("/home")));
    }
};

// Runs with a QCoreApplication only, so the test needs no display. Code that creates widgets can't
// be tested from here.
QTEST_GUILESS_MAIN(AppRedirectTest)
#include "tst_app_redirect.moc"
