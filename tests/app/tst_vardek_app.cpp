// The root view with the router against the fake service: the splash hold, the restore of a
// stored session, the remembered location, a forced end of the session, the launched course chat,
// and a staff mention that arrives as a desktop notification whose click opens that course's chat.

#include "app/app_route_paths.h"
#include "app/app_router.h"
#include "core/router/app_routes.h"
#include "app/vardek_app.h"
#include "core/router/navigator.h"
#include "core/router/router.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/auth/application/auth_controller.h"
#include "features/murvex/application/course_chat_providers.h"
#include "features/murvex/presentation/chat/chat_transcript_view.h"
#include "features/murvex/presentation/chat/course_chat_screen.h"
#include "features/notifications/presentation/notification_bell_button.h"
#include "features/notifications/presentation/notification_slide_panel.h"
#include "features/shell/presentation/app_shell.h"
#include "platform/file_picker.h"
#include "support/await.h"
#include "support/catalog_module.h"
#include "support/chat_test_app.h"
#include "support/course_content_module.h"
#include "support/enrollments_module.h"
#include "support/fake_platform_services.h"
#include "support/manual_clock.h"
#include "support/test_app.h"

#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace vardek;
using namespace vardek::test;
using namespace std::chrono_literals;

namespace {

QString location(app::VardekApp &view)
{
    return view.router().currentLocation().toString();
}

void launch(app::VardekApp &view, const QString &courseId)
{
    state::setState(view.container(), murvex::courseChatLaunchCourseIdProvider, std::optional<QString>(courseId));
}

} // namespace

class VardekAppTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signedOutUserSeesTheSplashFor600Ms()
    {
        ManualClock clock;
        TestApp app({.clock = &clock});
        app::VardekApp view(*app.container);
        app.authState();
        QCOMPARE(location(view), QStringLiteral("/splash"));
        clock.advance(599ms);
        QCOMPARE(location(view), QStringLiteral("/splash"));
        clock.advance(1ms);
        QCOMPARE(location(view), QStringLiteral("/login"));
        QVERIFY(!app.container->read(app::skipLoginEntranceProvider));
    }

    void storedSessionGoesHomeWithoutWaiting()
    {
        ManualClock clock;
        TestApp app({.clock = &clock});
        app.storeSession(app.student());
        app::VardekApp view(*app.container);
        QCOMPARE(location(view), QStringLiteral("/splash"));
        QCOMPARE(app.authState().status, auth::AuthStatus::authenticated);
        QTRY_COMPARE(location(view), QStringLiteral("/home"));
    }

    void rememberedLocationOpensAfterSignIn()
    {
        ManualClock clock;
        TestApp app({.clock = &clock});
        app::VardekApp view(*app.container);
        app.authState();
        view.router().go(QStringLiteral("/courses/c1/modules/m1?section=s%201"));
        QCOMPARE(location(view), QStringLiteral("/login"));
        QVERIFY(app.container->read(app::skipLoginEntranceProvider));

        await(app.auth().login(app.student().email, app.student().password));
        QTRY_COMPARE(location(view), QStringLiteral("/courses/c1/modules/m1?section=s%201"));
        // The outline stays below the module page, and home below the outline.
        QCOMPARE(view.router().pages().size(), 3);
        QCOMPARE(view.router().pages().first().location.path, QStringLiteral("/home"));
    }

    // The page a session ended on belongs to its user: another user who signs in next goes home
    // and records no view of the previous user's lesson; the same user comes back to it, with home
    // below it to go back to.
    void theNextUserDoesNotLandOnThePreviousUsersPage()
    {
        TestApp app;
        CourseContentModule &content = app.courseContent();
        content.addLesson({.id = QStringLiteral("l1"), .title = QStringLiteral("Reading")});
        content.addSection({.id = QStringLiteral("s1"), .title = QStringLiteral("Week 1")});
        content.linkLesson(QStringLiteral("s1"), QStringLiteral("l1"));
        content.linkSection(QStringLiteral("c1"), QStringLiteral("s1"));
        const IssuedSession session = app.storeSession(app.student());
        app::VardekApp view(*app.container);
        view.resize(1280, 800);
        QTRY_COMPARE(location(view), QStringLiteral("/home"));
        view.router().push(QStringLiteral("/courses/c1/lessons/l1"));
        QTRY_COMPARE(content.views().size(), 1);

        // The service ends the session (the device was reset).
        app.service.revokeDevice(session.deviceId);
        app.service.expireAccessTokens();
        QVERIFY_THROWS_EXCEPTION(ApiException, await(app.api->get(QStringLiteral("/auth/me"))));
        QTRY_COMPARE(location(view), QStringLiteral("/login"));

        await(app.auth().login(app.admin().email, app.admin().password));
        QTRY_COMPARE(location(view), QStringLiteral("/home"));
        QCOMPARE(view.router().pages().size(), 1);
        processEventsFor(100ms);
        QCOMPARE(content.views().size(), 1);

        // Signed out from home, then the student again: home, since the lesson was consumed.
        await(app.auth().logout());
        QTRY_COMPARE(location(view), QStringLiteral("/login"));
        await(app.auth().login(app.student().email, app.student().password));
        QTRY_COMPARE(location(view), QStringLiteral("/home"));
    }

    // A page reached by a remembered location can always go back home: the chat, alone on the
    // stack the sign-in opened, goes home on every back request of the navigator (its own back
    // call, Alt+Left, the mouse's back button over the transcript), as its header's back does.
    void aRememberedChatGoesBackHome_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("the router's pop") << "router";
        QTest::newRow("the navigator's back") << "navigator";
        QTest::newRow("Alt+Left") << "keys";
        QTest::newRow("the mouse's back button over the transcript") << "mouse";
    }
    void aRememberedChatGoesBackHome()
    {
        QFETCH(QString, request);
        ChatTestApp t;
        const QString me = t.signInStudent();
        t.groupWith(QStringLiteral("g1"), me, 3);
        QJsonObject course = CatalogModule::courseJson(QStringLiteral("c1"), QStringLiteral("Algebra course"));
        course.insert(QStringLiteral("murvexGroupId"), QStringLiteral("g1"));
        t.app.service.module<CatalogModule>()->addCourse(course);
        const IssuedSession session = t.app.storeSession(t.app.student());
        app::VardekApp view(t.c());
        view.resize(1280, 800);
        view.show();
        QTRY_COMPARE(location(view), QStringLiteral("/home"));
        view.router().push(QStringLiteral("/courses/c1/chat"));
        t.app.service.revokeDevice(session.deviceId);
        t.app.service.expireAccessTokens();
        QVERIFY_THROWS_EXCEPTION(ApiException, await(t.app.api->get(QStringLiteral("/auth/me"))));
        QTRY_COMPARE(location(view), QStringLiteral("/login"));

        await(t.app.auth().login(t.app.student().email, t.app.student().password));
        QTRY_COMPARE(location(view), QStringLiteral("/courses/c1/chat"));
        QCOMPARE(view.router().pages().size(), 2);
        auto *navigator = view.findChild<Navigator *>();
        QVERIFY(navigator);
        murvex::CourseChatThread *thread = nullptr;
        QTRY_VERIFY((thread = view.findChild<murvex::CourseChatThread *>()) && thread->isVisible());
        QTRY_COMPARE(thread->transcript()->transcriptModel()->rowCount(), 4);
        if (request == QLatin1String("router")) {
            view.router().pop();
        } else if (request == QLatin1String("navigator")) {
            navigator->pop();
        } else if (request == QLatin1String("keys")) {
            view.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&view));
            thread->transcript()->setFocus();
            QTest::keySequence(&view, QKeySequence::Back);
        } else {
            QTest::mouseClick(thread->transcript()->viewport(), Qt::BackButton, Qt::NoModifier, QPoint(40, 40));
        }
        QTRY_COMPARE(location(view), QStringLiteral("/home"));
        QCOMPARE(view.router().pages().size(), 1);
    }

    // A forced end of the session (the refresh refused: the device was reset) takes the shell's
    // overlays with it, the bell's panel and a dialog that cannot be dismissed by its barrier among
    // them, and the providers that only the outgoing shell watched send nothing more.
    void sessionEndClosesTheShellAndItsOverlays_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::newRow("student, with the bell's panel open") << false;
        QTest::newRow("administrator") << true;
    }
    void sessionEndClosesTheShellAndItsOverlays()
    {
        QFETCH(bool, administrator);
        TestApp app;
        FakeHttpServer &server = app.service.server();
        int answered = 0;
        connect(&server, &FakeHttpServer::requestAnswered, this, [&answered] { ++answered; });
        const IssuedSession session = app.storeSession(administrator ? app.admin() : app.student());
        app::VardekApp view(*app.container);
        view.resize(1280, 800);
        view.show();
        QTRY_COMPARE(location(view), QStringLiteral("/home"));
        auto *appShell = view.findChild<shell::AppShell *>();
        QVERIFY(appShell);
        QPointer<QWidget> shellView = appShell->shell();

        QPointer<notifications::NotificationPanelHost> panel;
        if (!administrator) {
            auto *bell = view.findChild<notifications::NotificationBellButton *>();
            QVERIFY(bell);
            bell->click();
            panel = view.findChild<notifications::NotificationPanelHost *>();
            QVERIFY(panel);
        }
        const AppModalBuilder builder = [](AppModalRoute &) -> QWidget * { return new QLabel(QStringLiteral("Sure?")); };
        (void)openAppModal(shellView, builder, AppModalRoute::Options{.barrierDismissible = false});
        // And, for the student, one opened from the panel.
        if (panel) {
            (void)openAppModal(panel->panel(), builder, AppModalRoute::Options{});
        }
        // And the desktop's file dialog, opened for the shell (as its pages' upload buttons do).
        QtFilePicker picker;
        FilePicker::OpenOptions pickOptions;
        pickOptions.owner = shellView.data();
        const SharedFuture<QStringList> picked = share(picker.pickFiles(pickOptions));
        QPointer<QFileDialog> fileDialog;
        QTRY_VERIFY((fileDialog = view.window()->findChild<QFileDialog *>()) != nullptr);
        const QList<AppModalRoute *> routes = view.findChildren<AppModalRoute *>();
        QCOMPARE(routes.size(), panel ? 2 : 1);
        QList<QPointer<AppModalRoute>> dialogs(routes.begin(), routes.end());
        // The shell's own reads have all been sent and answered.
        processEventsFor(100ms);
        QTRY_COMPARE(answered, int(server.requests().size()));

        // The next request meets a reset device; its refresh is refused and the session ends. The
        // probe is marked: under load it may reach the service after a read of the shell has
        // already started the refresh.
        app.service.revokeDevice(session.deviceId);
        app.service.expireAccessTokens();
        const QVariantMap probeMark{{QStringLiteral("probe"), QStringLiteral("1")}};
        const SharedFuture<QJsonValue> probe = share(app.api->get(QStringLiteral("/auth/me"), probeMark));
        QTRY_COMPARE(location(view), QStringLiteral("/login"));
        QVERIFY_THROWS_EXCEPTION(ApiException, awaitFuture(probe));
        QCOMPARE(app.service.count("POST", "/auth/refresh"), 1);
        const qsizetype refused = app.service.last("POST", "/auth/refresh")->sequence;

        for (const QPointer<AppModalRoute> &dialog : dialogs) {
            QTRY_VERIFY(!dialog);
        }
        QTRY_VERIFY(!panel);
        QTRY_VERIFY(!shellView);
        QCOMPARE(awaitFuture(picked), QStringList());
        QTRY_VERIFY(!fileDialog);
        processEventsFor(200ms);
        QStringList after;
        for (const RecordedRequest &request : server.requests()) {
            const bool isProbe = request.query.contains(std::pair(QStringLiteral("probe"), QStringLiteral("1")));
            if (request.sequence > refused && !isProbe) {
                after << QString::fromLatin1(request.method) + u' ' + request.path;
            }
        }
        QVERIFY2(after.isEmpty(), qPrintable(after.join(QStringLiteral(", "))));
    }

    // The table's patterns come without pages; every route and child route gets its own, and the
    // lesson player keeps one page for the lessons of a course.
    void everyRouteOfTheTableHasItsPage()
    {
        TestApp app;
        const QList<RouteDefinition> table = app::appRouteTable(*app.container);
        QCOMPARE(table.size(), app::appRoutePaths().size());
        for (const RouteDefinition &route : table) {
            QVERIFY2(route.build, qPrintable(route.path));
            for (const RouteDefinition &child : route.children) {
                QVERIFY2(child.build, qPrintable(child.path));
            }
        }
        const Router router(table, routes::splash, {}, 5);
        const QList<RouteMatch> first = router.match(RouteLocation::parse(QStringLiteral("/courses/c1/lessons/l1")));
        const QList<RouteMatch> second = router.match(RouteLocation::parse(QStringLiteral("/courses/c1/lessons/l2")));
        QCOMPARE(first.last().pageKey, second.last().pageKey);
        QVERIFY(router.match(RouteLocation::parse(QStringLiteral("/courses/c2/lessons/l1"))).last().pageKey
                != first.last().pageKey);
    }

    void launchedCourseChatIsPushedOnce()
    {
        TestApp app;
        app.storeSession(app.student());
        app::VardekApp view(*app.container);
        QTRY_COMPARE(location(view), QStringLiteral("/home"));

        launch(view, QStringLiteral("c1"));
        QCOMPARE(app.container->read(murvex::courseChatLaunchCourseIdProvider), std::optional<QString>());
        QTRY_COMPARE(location(view), QStringLiteral("/courses/c1/chat"));
        QCOMPARE(view.router().pages().size(), 2);

        // Already shown: nothing is pushed.
        launch(view, QStringLiteral("c1"));
        processEventsFor(20ms);
        QCOMPARE(view.router().pages().size(), 2);

        // Another course's chat goes above; back returns to the first.
        launch(view, QStringLiteral("c2"));
        QTRY_COMPARE(location(view), QStringLiteral("/courses/c2/chat"));
        view.router().pop();
        QCOMPARE(location(view), QStringLiteral("/courses/c1/chat"));

        // The same course again after leaving it opens it again.
        view.router().pop();
        launch(view, QStringLiteral("c1"));
        QTRY_COMPARE(location(view), QStringLiteral("/courses/c1/chat"));

        // An empty id does nothing.
        launch(view, QString());
        processEventsFor(20ms);
        QCOMPARE(location(view), QStringLiteral("/courses/c1/chat"));
    }

    void aStaffMentionIsADesktopNotificationWhoseClickOpensTheChat()
    {
        FakePlatformServices platform;
        ChatTestApp t;
        const QString course = QStringLiteral("course-001");
        const QString conversation = QStringLiteral("conversation-course-001");
        const QString chatUser = t.signInStudent();
        t.app.enrollments().addEnrollment(t.app.student().id,
                                          EnrollmentsModule::record({.userId = t.app.student().id,
                                                                     .courseId = course,
                                                                     .courseTitle = QStringLiteral("Algebra I"),
                                                                     .murvexGroupId = QStringLiteral("group-course-001")}));
        t.chat.addGroup(QStringLiteral("group-course-001"), QStringLiteral("Algebra I"));
        t.chat.addMember(QStringLiteral("group-course-001"), chatUser, QStringLiteral("Amara Okafor"));
        t.chat.addMember(QStringLiteral("group-course-001"), QStringLiteral("murvex-staff"), QStringLiteral("Dr Vale"),
                         true);

        // The root view keeps the alert service running while the student is signed in.
        app::VardekApp view(t.c());
        QTRY_COMPARE(location(view), QStringLiteral("/home"));
        QTRY_COMPARE(t.chat.openStreams(), 1);

        const QString content = QStringLiteral("@[Amara Okafor](vardek:%1) the notes are up").arg(chatUser);
        const QJsonObject message{{QStringLiteral("id"), QStringLiteral("staff-1")},
                                  {QStringLiteral("content"), content},
                                  {QStringLiteral("senderUserId"), QStringLiteral("murvex-staff")},
                                  {QStringLiteral("senderName"), QStringLiteral("Dr Vale")}};
        const QJsonObject event{{QStringLiteral("type"), QStringLiteral("message.new")},
                                {QStringLiteral("conversationId"), conversation},
                                {QStringLiteral("message"), message}};
        t.chat.emitEvent(conversation, QStringLiteral("message.new"), event);

        QTRY_COMPARE(platform.notifier->shown().size(), 1);
        const DesktopNotification shown = platform.notifier->shown().first();
        QCOMPARE(shown.title, QStringLiteral("Algebra I"));
        QCOMPARE(shown.payload, course);
        QVERIFY(platform.notifier->click(shown.id));
        QTRY_COMPARE(location(view), QStringLiteral("/courses/course-001/chat"));
    }
};

QTEST_MAIN(VardekAppTest)
#include "tst_vardek_app.moc"
