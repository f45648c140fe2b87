// The mutes and the desktop alert service against the fakes: the mute races, the alert rules as a
// signed-in student meets them, and one live event through to a notification on a private D-Bus
// with the fake notification server, whose click opens the course's chat.

#include "support/chat_test_app.h"

#include "core/network/network_providers.h"
#include "features/enrollments/application/enrollment_providers.h"
#include "platform/freedesktop_notifier.h"
#include "support/enrollments_module.h"
#include "support/fake_notification_server.h"
#include "support/fake_platform_services.h"
#include "support/private_session_bus.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QTest>

using namespace vardek;
using namespace vardek::murvex;
using namespace vardek::test;

namespace {

const QString kCourse = QStringLiteral("course-001");
const QString kGroup = QStringLiteral("group-course-001");
const QString kConversation = QStringLiteral("conversation-course-001");

// The student signed in with an enrolment whose course has a chat, the group on the chat fake.
void prepareStudent(ChatTestApp &t)
{
    const QString chatUser = t.signInStudent();
    t.app.enrollments().addEnrollment(t.app.student().id,
                                      EnrollmentsModule::record({.userId = t.app.student().id,
                                                                 .courseId = kCourse,
                                                                 .courseTitle = QStringLiteral("Algebra I"),
                                                                 .murvexGroupId = kGroup}));
    t.chat.addGroup(kGroup, QStringLiteral("Algebra I"));
    t.chat.addMember(kGroup, chatUser, QStringLiteral("Amara Okafor"));
    t.chat.addMember(kGroup, QStringLiteral("murvex-staff"), QStringLiteral("Dr Vale"), true);
    QCOMPARE(t.app.authState().status, auth::AuthStatus::authenticated);
}

QJsonObject newMessage(const QString &id, const QString &content, const QString &sender = QStringLiteral("murvex-staff"))
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("message.new")},
                       {QStringLiteral("conversationId"), kConversation},
                       {QStringLiteral("message"), QJsonObject{{QStringLiteral("id"), id},
                                                               {QStringLiteral("content"), content},
                                                               {QStringLiteral("senderUserId"), sender},
                                                               {QStringLiteral("senderName"), QStringLiteral("Dr Vale")}}}};
}

} // namespace

class TestChatAlerts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aMuteMadeDuringARefreshWins()
    {
        ChatTestApp t;
        prepareStudent(t);
        auto sub = t.c().listen(chatMutesProvider, [](const auto *, const auto &) {});
        QTRY_VERIFY(t.c().read(chatMutesProvider).isData());
        auto &mutes = state::notifierOf(t.c(), chatMutesProvider);
        t.app.service.script("GET", QStringLiteral("/chat/mutes"), FakeResponse::fromRoute().withDelay(std::chrono::milliseconds(300)));
        auto refreshing = share(mutes.refresh());
        auto again = share(mutes.refresh());
        await(mutes.setMuted(kGroup, true));
        awaitFuture(refreshing);
        awaitFuture(again);
        QCOMPARE(t.app.service.count("GET", QStringLiteral("/chat/mutes")), 2); // the build's and one refresh
        QVERIFY(t.c().read(chatMutesProvider).valueOrNull()->contains(kGroup));

        t.app.service.script("PUT", QStringLiteral("/chat/mutes"), FakeResponse::drop(), 3);
        QVERIFY_THROWS_EXCEPTION(ApiException, await(mutes.setMuted(kGroup, false)));
        QVERIFY(t.c().read(chatMutesProvider).valueOrNull()->contains(kGroup));
    }

    // The mutes built again (as when the session changes) while a mute the notifier before sent
    // is on its way: the new build does not load until the mute is answered, so no answer from
    // before it lands.
    void aNewBuildWaitsForAMuteOnItsWay()
    {
        ManualClock clock;
        ChatTestApp t(&clock);
        prepareStudent(t);
        auto sub = t.c().listen(chatMutesProvider, [](const auto *, const auto &) {});
        QTRY_VERIFY(t.c().read(chatMutesProvider).isData());
        auto &mutes = state::notifierOf(t.c(), chatMutesProvider);
        // The mute's answer is held until the clock moves on.
        t.app.service.script("PUT", QStringLiteral("/chat/mutes"), FakeResponse::fromRoute().withDelay(std::chrono::milliseconds(1000)));
        auto muting = share(mutes.setMuted(kGroup, true));
        QTRY_COMPARE(t.app.service.count("PUT", QStringLiteral("/chat/mutes")), 1);
        t.c().invalidate(chatMutesProvider);
        // A read of the test's own through the same client: once it is back, a load the new build
        // had sent at once has reached the service too.
        const auto api = t.c().read(apiClientProvider);
        await(api->get(QStringLiteral("/chat/mutes")));
        const QDateTime muteAnswered = clock.nowUtc().addMSecs(1000);
        clock.advance(std::chrono::milliseconds(1000));
        QTRY_VERIFY(muting.isReady());
        QTRY_VERIFY(t.c().read(chatMutesProvider).isData());
        QVERIFY(t.c().read(chatMutesProvider).valueOrNull()->contains(kGroup));
        // The new build's load came after the mute's answer.
        QVERIFY(t.app.service.last("GET", QStringLiteral("/chat/mutes"))->receivedAt >= muteAnswered);
    }

    void aRefreshWhileAMuteIsOnItsWayDoesNotUndoIt()
    {
        ChatTestApp t;
        prepareStudent(t);
        auto sub = t.c().listen(chatMutesProvider, [](const auto *, const auto &) {});
        QTRY_VERIFY(t.c().read(chatMutesProvider).isData());
        auto &mutes = state::notifierOf(t.c(), chatMutesProvider);
        // The service answers the refresh from before the mute (it reached another of its nodes first).
        t.app.service.script("PUT", QStringLiteral("/chat/mutes"), FakeResponse::fromRoute().withDelay(std::chrono::milliseconds(300)));
        t.app.service.script("GET", QStringLiteral("/chat/mutes"), FakeProviderService::ok(QJsonArray()));
        auto muting = share(mutes.setMuted(kGroup, true));
        await(mutes.refresh());
        QCOMPARE(t.app.service.count("GET", QStringLiteral("/chat/mutes")), 2);
        QVERIFY(t.c().read(chatMutesProvider).valueOrNull()->contains(kGroup));
        awaitFuture(muting);
        QVERIFY(t.c().read(chatMutesProvider).valueOrNull()->contains(kGroup));
        // Once answered, a refresh lands again.
        await(mutes.refresh());
        QCOMPARE(t.app.service.count("GET", QStringLiteral("/chat/mutes")), 3);
        QVERIFY(t.c().read(chatMutesProvider).valueOrNull()->contains(kGroup));
    }

    void freshMutesAreNotFetchedAgain()
    {
        ManualClock clock;
        ChatTestApp t(&clock);
        prepareStudent(t);
        auto sub = t.c().listen(chatMutesProvider, [](const auto *, const auto &) {});
        QTRY_VERIFY(t.c().read(chatMutesProvider).isData());
        auto &mutes = state::notifierOf(t.c(), chatMutesProvider);
        clock.advance(std::chrono::milliseconds(14900));
        await(mutes.refreshIfStale());
        QCOMPARE(t.app.service.count("GET", QStringLiteral("/chat/mutes")), 1);
        clock.advance(std::chrono::milliseconds(100));
        await(mutes.refreshIfStale());
        QCOMPARE(t.app.service.count("GET", QStringLiteral("/chat/mutes")), 2);
        // Resume and focus within 2 s refresh once.
        mutes.focus()->fire();
        mutes.focus()->fire();
        QTRY_COMPARE(t.app.service.count("GET", QStringLiteral("/chat/mutes")), 3);
    }

    // No chat session can be had (the exchange keeps failing): the alerts never ask the chat
    // service without a credential, and each try waits longer than the last, up to a minute.
    void withoutAChatSessionNothingIsAskedAndTriesBackOff()
    {
        ManualClock clock;
        ChatTestApp t(&clock);
        t.app.service.scriptForever("POST", QStringLiteral("/auth/murvex-session"),
                                    FakeResponse::json(503, QJsonObject{{QStringLiteral("message"), QStringLiteral("down")}}));
        prepareStudent(t);
        // The restore's own exchange fails and leaves no chat session.
        await(t.c().read(murvexSessionExchangerProvider)->settled());
        QTRY_VERIFY(t.key(murvex::murvexAccessTokenKey.name).isEmpty());
        const int before = t.app.service.count("POST", QStringLiteral("/auth/murvex-session"));
        auto alerts = t.c().listen(courseChatAlertsProvider, [](const auto *, const auto &) {});
        const auto service = t.c().read(courseChatAlertsProvider);
        QTRY_COMPARE(t.app.service.count("POST", QStringLiteral("/auth/murvex-session")), before + 1);
        const int pauses[] = {5, 10, 20, 40, 60, 60};
        for (int i = 0; i < 6; ++i) {
            QTRY_VERIFY(service->isPausing());
            clock.advance(std::chrono::seconds(pauses[i]) - std::chrono::milliseconds(1));
            QCoreApplication::processEvents();
            QCOMPARE(service->connectionAttempts(), 1 + i);
            clock.advance(std::chrono::milliseconds(1));
            QTRY_COMPARE(service->connectionAttempts(), 2 + i);
            QTRY_COMPARE(t.app.service.count("POST", QStringLiteral("/auth/murvex-session")), before + 2 + i);
        }
        QCOMPARE(t.app.service.server().count("GET", QStringLiteral("/api/realtime/token")), 0);
    }

    // A stream the service refuses is tried again after growing pauses, not every 2 s; one that
    // stayed open a while is reopened after 2 s.
    void aFailingStreamBacksOff()
    {
        ManualClock clock;
        ChatTestApp t(&clock);
        prepareStudent(t);
        await(t.c().read(murvexSessionExchangerProvider)->settled());
        t.chat.sse.status = 500;
        auto alerts = t.c().listen(courseChatAlertsProvider, [](const auto *, const auto &) {});
        const auto service = t.c().read(courseChatAlertsProvider);
        const auto attempts = [&t] { return t.app.service.server().count("GET", QStringLiteral("/api/realtime/token")); };
        QTRY_COMPARE(attempts(), 1);
        const int pauses[] = {5, 10, 20, 40, 60, 60};
        for (int i = 0; i < 6; ++i) {
            QTRY_VERIFY(service->isPausing());
            clock.advance(std::chrono::seconds(pauses[i]) - std::chrono::milliseconds(1));
            QCoreApplication::processEvents();
            QCOMPARE(service->connectionAttempts(), 1 + i);
            clock.advance(std::chrono::milliseconds(1));
            QTRY_COMPARE(service->connectionAttempts(), 2 + i);
            QTRY_COMPARE(attempts(), 2 + i);
        }
        // The service takes the stream again; it stays open a minute, then drops: 2 s.
        QTRY_VERIFY(service->isPausing());
        t.chat.sse.status = 200;
        clock.advance(std::chrono::seconds(60));
        QTRY_COMPARE(t.chat.openStreams(), 1);
        QTRY_VERIFY(service->isStreamOpen());
        const int open = attempts();
        clock.advance(std::chrono::seconds(40));
        t.chat.closeStreams();
        QTRY_COMPARE(t.chat.openStreams(), 0);
        QTRY_VERIFY(service->isPausing());
        const int made = service->connectionAttempts();
        clock.advance(std::chrono::milliseconds(1999));
        QCoreApplication::processEvents();
        QCOMPARE(service->connectionAttempts(), made);
        clock.advance(std::chrono::milliseconds(1));
        QTRY_COMPARE(service->connectionAttempts(), made + 1);
        QTRY_COMPARE(attempts(), open + 1);
    }

    void alertRulesForASignedInStudent()
    {
        FakePlatformServices platform;
        ChatTestApp t;
        prepareStudent(t);
        auto alerts = t.c().listen(courseChatAlertsProvider, [](const auto *, const auto &) {});
        QTRY_COMPARE(t.chat.openStreams(), 1);
        QTRY_COMPARE(platform.notifier->initializeCalls(), 1);

        t.chat.emitEvent(kConversation, QStringLiteral("message.new"), newMessage(QStringLiteral("a1"), QStringLiteral("Welcome all")));
        QTRY_COMPARE(platform.notifier->shown().size(), 1);
        const DesktopNotification shown = platform.notifier->shown().first();
        QCOMPARE(shown.title, QStringLiteral("Algebra I"));
        QCOMPARE(shown.subtitle, QStringLiteral("Dr Vale"));
        QCOMPARE(shown.body, QStringLiteral("Welcome all"));
        QCOMPARE(shown.payload, kCourse);
        QTRY_COMPARE(t.c().read(courseChatActivityProvider(kCourse)), 1);

        // The same message again (updated) alerts nothing new; the viewer's own never alerts.
        QJsonObject updated = newMessage(QStringLiteral("a1"), QStringLiteral("Welcome all!"));
        updated.insert(QStringLiteral("type"), QStringLiteral("message.updated"));
        t.chat.emitEvent(kConversation, QStringLiteral("message.updated"), updated);
        t.chat.emitEvent(kConversation, QStringLiteral("message.new"),
                         newMessage(QStringLiteral("a2"), QStringLiteral("mine"), t.key(murvex::murvexUserIdKey.name)));
        // The conversation on screen is not alerted but still counted.
        state::setState(t.c(), openCourseChatConversationProvider, std::optional<QString>(kConversation));
        t.chat.emitEvent(kConversation, QStringLiteral("message.new"), newMessage(QStringLiteral("a3"), QStringLiteral("seen")));
        QTRY_COMPARE(t.c().read(courseChatActivityProvider(kCourse)), 2);
        state::setState(t.c(), openCourseChatConversationProvider, std::optional<QString>());

        // Muted: a plain message stays quiet, a mention of the viewer breaks through.
        await(state::notifierOf(t.c(), chatMutesProvider).setMuted(kGroup, true));
        t.chat.emitEvent(kConversation, QStringLiteral("message.new"), newMessage(QStringLiteral("a4"), QStringLiteral("quiet")));
        const QString mention = QStringLiteral("@[Amara Okafor](vardek:%1) please look").arg(t.key(murvex::murvexUserIdKey.name));
        t.chat.emitEvent(kConversation, QStringLiteral("message.new"), newMessage(QStringLiteral("a5"), mention));
        QTRY_COMPARE(platform.notifier->shown().size(), 2);
        QCOMPARE(platform.notifier->shown().last().body, QStringLiteral("mentioned you"));

        // A click opens the course's chat.
        QVERIFY(platform.notifier->click(platform.notifier->shown().last().id));
        QTRY_COMPARE(t.c().read(courseChatLaunchCourseIdProvider), std::optional<QString>(kCourse));
    }

    void anEventReachesTheNotificationServerAndItsClickOpensTheChat()
    {
        const QStringList missing = PrivateSessionBus::missingPrograms(PrivateSessionBus::SecretService::none);
        if (!missing.isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("needs %1 (scripts/install-deps installs them)").arg(missing.join(", "))));
        }
        PrivateSessionBus bus(PrivateSessionBus::SecretService::none);
        QVERIFY2(bus.isReady(), qPrintable(bus.errorString()));
        FakeNotificationServer server;
        QVERIFY2(server.start(bus.address()), qPrintable(server.errorString()));

        PlatformServices services;
        auto notifier = std::make_shared<FreedesktopNotifier>(QDBusConnection::connectToBus(bus.address(), QStringLiteral("chat-alerts-test")));
        services.add<ServiceRole::desktopNotifications>(notifier);
        ScopedPlatformServices installed(services);

        ChatTestApp t;
        prepareStudent(t);
        auto alerts = t.c().listen(courseChatAlertsProvider, [](const auto *, const auto &) {});
        QTRY_COMPARE(t.chat.openStreams(), 1);
        const QString mention = QStringLiteral("@[Amara Okafor](vardek:%1) see the notes").arg(t.key(murvex::murvexUserIdKey.name));
        t.chat.emitEvent(kConversation, QStringLiteral("message.new"), newMessage(QStringLiteral("b1"), mention));
        QTRY_COMPARE(server.received().size(), 1);
        QCOMPARE(server.received().first().summary, QStringLiteral("Algebra I"));
        QVERIFY(server.received().first().body.contains(QLatin1String("@Amara Okafor see the notes")));
        QVERIFY(server.invokeAction(server.received().first().id, QStringLiteral("default")));
        QTRY_COMPARE(t.c().read(courseChatLaunchCourseIdProvider), std::optional<QString>(kCourse));
    }
};

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("halvora-vardek"));
    TestChatAlerts test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_chat_alerts.moc"
