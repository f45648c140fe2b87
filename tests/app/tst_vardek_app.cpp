// The root view with the router against the fake service: the splash hold, the restore of a
// stored session, the remembered location, the launched course chat, and a staff mention that
// arrives as a desktop notification whose click opens that course's chat.

#include "app/app_router.h"
#include "app/vardek_app.h"
#include "core/router/router.h"
#include "features/auth/application/auth_controller.h"
#include "features/murvex/application/course_chat_providers.h"
#include "support/await.h"
#include "support/chat_test_app.h"
#include "support/enrollments_module.h"
#include "support/fake_platform_services.h"
#include "support/manual_clock.h"
#include "support/test_app.h"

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
        QCOMPARE(view.router().pages().size(), 2); // the outline stays below the module page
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
