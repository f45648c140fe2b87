// One group's conversation against the fake chat service: the first load with the outbox of an
// earlier run, gap filling and the stale reload, the back-off and the poll timer, the table of
// live events, sending through the outbox across a restart, hiding, and two accounts on one
// computer.

#include "support/chat_test_app.h"

#include <QJsonArray>
#include <QTest>

using namespace vardek;
using namespace vardek::murvex;
using namespace vardek::test;

namespace {

using Value = state::AsyncValue<CourseChatState>;

// Stands in for an open chat page. The subscription keeps the group's controller alive, and the
// end of the Watch's scope releases it, which the restart tests rely on. It holds the app by
// reference, so it must be destroyed first.
struct Watch {
    Watch(ChatTestApp &t, const QString &groupId) : t(t), groupId(groupId)
    {
        // The callback is empty because only the listening matters. The tests read the value
        // themselves when they need it.
        subscription = t.c().listen(courseChatControllerProvider(groupId), [](const Value *, const Value &) {});
    }
    // Returns a copy, or nothing while there is no value yet. Take it into a variable before
    // looping over its messages: a range taken straight from the returned value would outlive the
    // copy.
    std::optional<CourseChatState> state() const
    {
        const Value value = t.c().read(courseChatControllerProvider(groupId));
        if (const CourseChatState *s = value.valueOrNull()) {
            return *s;
        }
        return std::nullopt;
    }
    bool loaded() const { return state().has_value(); }
    // Looked up at each call rather than kept, because the container may drop the controller and
    // build another one later.
    CourseChatController &controller() { return state::notifierOf(t.c(), courseChatControllerProvider(groupId)); }
    QStringList ids() const
    {
        QStringList out;
        // A copy that lives through the loop (the state is read by value).
        const std::optional<CourseChatState> s = state();
        for (const auto &m : s->messages) {
            out << m.id;
        }
        return out;
    }
    ChatTestApp &t;
    QString groupId;
    state::Subscription subscription;
};

// The sender is a fixed classmate and not the signed-in student, so these messages count as coming
// from someone else.
QJsonObject chatMessage(const QString &id, const QString &content, const QDateTime &at)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("content"), content},
                       {QStringLiteral("senderUserId"), QStringLiteral("murvex-classmate")},
                       {QStringLiteral("senderName"), QStringLiteral("Bo Lind")},
                       {QStringLiteral("createdAt"), at.toString(Qt::ISODateWithMs)}};
}

} // namespace

// Each test builds its own app, signs in and seeds a group, whose messages are numbered from
// g1-m0000 with the oldest first. A Watch then opens the conversation, and the first value arrives
// through the event loop, so loaded() has to be waited for before state() is dereferenced. After
// that the tests compare the state with the requests the fake service counted, which also shows
// when nothing was asked for.
class TestCourseChatController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Of the 70 messages the first page brings the newest 50, g1-m0020 to g1-m0069, and a cursor.
    // Loading more puts the other 20 before them, and the missing cursor then marks the start of
    // the conversation.
    void firstLoadGoesLive()
    {
        ChatTestApp t;
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 70);
        Watch w(t, QStringLiteral("g1"));
        QTRY_VERIFY(w.loaded());
        QCOMPARE(w.state()->messages.size(), 50);
        QCOMPARE(w.state()->messages.last().id, QStringLiteral("g1-m0069"));
        QVERIFY(w.state()->nextCursor);
        // Loading and going live are separate steps: the messages can be shown before the stream
        // is open, so each one gets its own wait.
        QTRY_VERIFY(w.state()->live);
        QVERIFY(!w.state()->reconnecting);

        await(w.controller().loadMore());
        QCOMPARE(w.state()->messages.size(), 70);
        QVERIFY(!w.state()->nextCursor);
    }

    void reloadFillsAGap()
    {
        ChatTestApp t;
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 10);
        Watch w(t, QStringLiteral("g1"));
        QTRY_VERIFY(w.loaded());
        const QDateTime later = QDateTime(QDate(2026, 1, 11), QTime(9, 0), Qt::UTC);
        for (int i = 0; i < 120; ++i) {
            // The padded numbers and times one second apart give the new messages one clear order.
            t.chat.addMessage(QStringLiteral("g1"), chatMessage(QStringLiteral("n%1").arg(i, 4, 10, QLatin1Char('0')),
                                                                QStringLiteral("later"), later.addSecs(i)));
        }
        // Clears the first load from the count, so the three requests below belong to the reload
        // alone.
        t.app.service.server().clearRequests();
        await(w.controller().reload());
        // Newest page, then two older ones until a shown message is met.
        QCOMPARE(t.app.service.server().count("GET", QStringLiteral("/api/groups/g1/messages")), 3);
        // Pages of 50 bring n0070 to n0119, then n0020 to n0069, then the first 20 together with
        // the 10 already shown. Those 10 are merged by id: 120 + 10 = 130, without duplicates.
        QCOMPARE(w.state()->messages.size(), 130);
        QCOMPARE(w.state()->messages.last().id, QStringLiteral("n0119"));
    }

    void theOpenEventReloadsOnlyAStaleConversation()
    {
        ChatTestApp t;
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 3);
        Watch w(t, QStringLiteral("g1"));
        QTRY_VERIFY(w.loaded());
        // The count is read only once the stream is open. A reload set off by the opening would
        // show up as a second request.
        QTRY_VERIFY(w.state()->live);
        // Opened within 5 s of the first load: no reload.
        QCOMPARE(t.app.service.server().count("GET", QStringLiteral("/api/groups/g1/messages")), 1);
    }

    // The token request fails each time, so the stream cannot open. The test steps through the
    // waits on a manual clock and then lets the stream recover.
    void backoffAndPolling()
    {
        ManualClock clock;
        ChatTestApp t(&clock);
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 3);
        t.app.service.server().scriptForever("GET", QStringLiteral("/api/realtime/token"),
                                             FakeResponse::json(500, QJsonObject{{QStringLiteral("error"), QStringLiteral("down")}}));
        Watch w(t, QStringLiteral("g1"));
        QTRY_VERIFY(w.loaded());
        // The first attempt runs without any wait. Its failure must be counted before the clock
        // moves, because that is when the first delay begins.
        QTRY_COMPARE(w.controller().failureCount(), 1);
        QVERIFY(w.controller().isPolling());
        QTRY_VERIFY(!w.state()->live && !w.state()->reconnecting);

        // The wait doubles from 2 s with each failure. After 32 it would be 64 but is held at 60,
        // and the second 60 shows that it stays there.
        const int expected[] = {2, 4, 8, 16, 32, 60, 60};
        for (int i = 0; i < 7; ++i) {
            const int before = t.app.service.server().count("GET", QStringLiteral("/api/realtime/token"));
            // Stopping 1 ms short and then adding it pins the delay from both sides. Running the
            // event loop in between gives a timer that fired too early the chance to send its
            // request and be seen.
            clock.advance(std::chrono::seconds(expected[i]) - std::chrono::milliseconds(1));
            QCoreApplication::processEvents();
            QCOMPARE(t.app.service.server().count("GET", QStringLiteral("/api/realtime/token")), before);
            clock.advance(std::chrono::milliseconds(1));
            QTRY_COMPARE(t.app.service.server().count("GET", QStringLiteral("/api/realtime/token")), before + 1);
            // The failure from before the loop makes the count i + 2. This wait is needed before
            // the next round: the next delay starts when the failure is handled, not when the
            // request goes out.
            QTRY_COMPARE(w.controller().failureCount(), i + 2);
        }
        // The poll reloads every 30 s while the stream cannot open.
        t.app.service.server().clearRequests();
        // The next attempt to open the stream is 60 s away, so 30 s reach the poll alone.
        clock.advance(std::chrono::seconds(30));
        QTRY_VERIFY(t.app.service.server().count("GET", QStringLiteral("/api/groups/g1/messages")) >= 1);

        // The stream opens: the poll stops and the count starts again.
        t.app.service.server().clearScripts();
        // Together with the 30 s above this passes the waiting attempt, which now gets its token.
        // Going live then ends the poll.
        clock.advance(std::chrono::seconds(60));
        QTRY_VERIFY(w.state()->live);
        QVERIFY(!w.controller().isPolling());
        QCOMPARE(w.controller().failureCount(), 0);
    }

    void liveEvents()
    {
        ChatTestApp t;
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 3);
        t.chat.addGroup(QStringLiteral("g2"));
        Watch w(t, QStringLiteral("g1"));
        QTRY_VERIFY(w.loaded());
        QTRY_VERIFY(w.state()->live);
        // Events are pushed through an open stream, so the fake must hold one before the first is
        // sent.
        QTRY_COMPARE(t.chat.openStreams(), 1);
        const QString conversation = QStringLiteral("conversation-g1");
        const QDateTime at = QDateTime(QDate(2026, 1, 12), QTime(9, 0), Qt::UTC);

        QJsonObject reply = chatMessage(QStringLiteral("x1"), QStringLiteral("answer"), at);
        // The event names the target only by its id. The snippet has to be found in the messages
        // already shown, here "message 1" of g1-m0001.
        reply.insert(QStringLiteral("replyToMessageId"), QStringLiteral("g1-m0001"));
        t.chat.emitEvent(conversation, QStringLiteral("message.new"),
                         QJsonObject{{QStringLiteral("type"), QStringLiteral("message.new")}, {QStringLiteral("conversationId"), conversation},
                                     {QStringLiteral("message"), reply}});
        QTRY_COMPARE(w.state()->messages.last().id, QStringLiteral("x1"));
        QCOMPARE(w.state()->messages.last().replyTo->snippet, QStringLiteral("message 1"));

        t.chat.emitEvent(conversation, QStringLiteral("message.updated"),
                         QJsonObject{{QStringLiteral("type"), QStringLiteral("message.updated")}, {QStringLiteral("conversationId"), conversation},
                                     {QStringLiteral("message"), chatMessage(QStringLiteral("x1"), QStringLiteral("edited"), at)}});
        QTRY_COMPARE(w.state()->messages.last().content, QStringLiteral("edited"));
        // The update carries no reply id. The edit replaces the content, but the reply known from
        // before must survive it.
        QVERIFY(w.state()->messages.last().replyTo);

        t.chat.emitEvent(conversation, QStringLiteral("message.deleted"),
                         QJsonObject{{QStringLiteral("conversationId"), conversation}, {QStringLiteral("resourceId"), QStringLiteral("x1")}});
        // A deleted message keeps its place and is marked with a time, so the list does not get
        // shorter. The event gives its id as resourceId and has no type in its data.
        QTRY_VERIFY(w.state()->messages.last().deletedAt);

        // The data claims another type, and the event still counts as a reaction: the name of the
        // event decides, not the type field.
        t.chat.emitEvent(conversation, QStringLiteral("reaction.updated"),
                         QJsonObject{{QStringLiteral("type"), QStringLiteral("other")}, {QStringLiteral("conversationId"), conversation}});
        QTRY_COMPARE(t.c().read(courseChatReactionPulseProvider(QStringLiteral("g1"))), 1);

        t.chat.emitEvent(conversation, QStringLiteral("typing"),
                         QJsonObject{{QStringLiteral("type"), QStringLiteral("typing")}, {QStringLiteral("conversationId"), conversation}});
        // Without a sender name the text falls back to "Someone".
        QTRY_COMPARE(t.c().read(courseChatTypingProvider(QStringLiteral("g1"))), std::optional<QString>(QStringLiteral("Someone is typing…")));
        t.chat.emitEvent(conversation, QStringLiteral("typing"),
                         QJsonObject{{QStringLiteral("type"), QStringLiteral("typing")}, {QStringLiteral("conversationId"), conversation},
                                     {QStringLiteral("senderName"), QStringLiteral("You")}});

        // Another conversation, unknown kinds and non-object data change nothing.
        const int before = w.state()->messages.size();
        t.chat.emitEvent(QStringLiteral("conversation-g2"), QStringLiteral("message.new"),
                         QJsonObject{{QStringLiteral("conversationId"), QStringLiteral("conversation-g2")},
                                     {QStringLiteral("message"), chatMessage(QStringLiteral("y1"), QStringLiteral("elsewhere"), at)}});
        t.chat.emitEvent(conversation, QStringLiteral("mystery"), QJsonObject{{QStringLiteral("conversationId"), conversation}});
        // The id is a number where a string is expected, so the message cannot be read and must
        // not be added.
        t.chat.emitEvent(conversation, QStringLiteral("message.new"),
                         QJsonObject{{QStringLiteral("conversationId"), conversation},
                                     {QStringLiteral("message"), QJsonObject{{QStringLiteral("id"), 5}}}});
        t.chat.emitEvent(conversation, QStringLiteral("message.new"),
                         QJsonObject{{QStringLiteral("conversationId"), conversation}, {QStringLiteral("needsRefetch"), true}});
        // The request to refetch is sent last on purpose. The second GET shows that it was
        // handled, and a count of exactly 2 shows that the events before it caused no reload. Only
        // then is the unchanged size worth comparing.
        QTRY_COMPARE(t.app.service.server().count("GET", QStringLiteral("/api/groups/g1/messages")), 2);
        QCOMPARE(w.state()->messages.size(), before);
    }

    void theOutboxSurvivesARestart()
    {
        ChatTestApp t;
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 3);
        {
            Watch w(t, QStringLiteral("g1"));
            QTRY_VERIFY(w.loaded());
            // Scripted for one answer only, so the send fails and the later retry reaches the
            // normal service.
            t.app.service.server().script("POST", QStringLiteral("/api/groups/g1/messages"),
                                          FakeResponse::json(500, QJsonObject{{QStringLiteral("error"), QStringLiteral("down")}}));
            await(w.controller().send({}, QStringLiteral("hello"), std::nullopt));
            QVERIFY(w.state()->messages.last().failed);
        }
        t.c().invalidate(courseChatControllerProvider);
        // The old controller must be gone before the second Watch, or that would read the failed
        // message from memory and say nothing about the saved outbox. The flush then writes out
        // what the store still holds back.
        QTRY_VERIFY(!t.c().exists(courseChatControllerProvider));
        auto store = t.c().read(chatLocalStoreProvider);
        store->flush();

        Watch again(t, QStringLiteral("g1"));
        QTRY_VERIFY(again.loaded());
        const MurvexMessage restored = again.state()->messages.last();
        QVERIFY(restored.isLocal());
        QVERIFY(restored.failed);
        // The retry replaces the local message with the one the service returned, so the last
        // entry keeps its text but is no longer local. The saved outbox must be empty too, or the
        // next start would restore a message already sent.
        await(again.controller().retry(restored.id));
        QCOMPARE(again.state()->messages.last().content, QStringLiteral("hello"));
        QVERIFY(!again.state()->messages.last().isLocal());
        QCOMPARE(store->readOutbox(t.key(murvex::murvexUserIdKey.name), QStringLiteral("g1")), QStringLiteral("[]"));
    }

    void twoAccountsDoNotShareAnOutbox()
    {
        ChatTestApp t;
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 1);
        // The second account has to be a member as well, otherwise it could not open the group and
        // the test would prove nothing.
        t.chat.addMember(QStringLiteral("g1"), FakeChatService::chatUserIdFor(t.app.admin().id), QStringLiteral("Jonas"), true);
        {
            Watch w(t, QStringLiteral("g1"));
            QTRY_VERIFY(w.loaded());
            t.app.service.server().script("POST", QStringLiteral("/api/groups/g1/messages"), FakeResponse::drop(), 3);
            await(w.controller().send({}, QStringLiteral("private"), std::nullopt));
        }
        t.c().invalidate(courseChatControllerProvider);
        QTRY_VERIFY(!t.c().exists(courseChatControllerProvider));
        // Same container and same store, with only the account changed. What keeps the first
        // user's unsent message out of sight is that the outbox is stored by user and group.
        t.signIn(t.app.admin());
        Watch other(t, QStringLiteral("g1"));
        QTRY_VERIFY(other.loaded());
        const std::optional<CourseChatState> s = other.state();
        for (const auto &m : s->messages) {
            QVERIFY(!m.isLocal());
        }
    }

    // A hide is written to the keychain and sent to the service. It fails only when neither takes
    // it, and then it must throw and leave the message visible.
    void hidingReportsWhenNothingTookIt()
    {
        ChatTestApp t;
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 2);
        Watch w(t, QStringLiteral("g1"));
        QTRY_VERIFY(w.loaded());
        const QString userId = t.key(murvex::murvexUserIdKey.name);
        t.app.keychain->failAlways(MemoryKeychainBackend::Operation::write, QStringLiteral("chat.hides.") + userId);
        t.app.service.scriptForever("PUT", QStringLiteral("/chat/groups/g1/messages/:m/hides"), FakeResponse::drop());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(w.controller().hideForMe(QStringLiteral("g1-m0000"))));
        QVERIFY(w.state()->hiddenForMe.isEmpty());

        // Only the service is repaired and the keychain still refuses to write. One place that
        // took the hide is enough for it to succeed.
        t.app.service.clearScripts();
        await(w.controller().hideForMe(QStringLiteral("g1-m0000")));
        QCOMPARE(w.state()->hiddenForMe.size(), 1);
        // The service keeps hides by the app's own user id, while the keychain entry above is
        // named by the chat user id.
        QCOMPARE(t.providerModule->hides.value(t.app.student().id).size(), 1);
        // A second hide of the same message calls nothing.
        const int puts = t.app.service.count("PUT", QStringLiteral("/chat/groups/g1/messages/:m/hides"));
        await(w.controller().hideForMe(QStringLiteral("g1-m0000")));
        // The failed attempt above was counted too, so the number is compared with the one taken
        // just before and not with a fixed value.
        QCOMPARE(t.app.service.count("PUT", QStringLiteral("/chat/groups/g1/messages/:m/hides")), puts);
    }
};

// This test needs an event loop for its timers and requests but no window, so it runs with a plain
// core application.
QTEST_GUILESS_MAIN(TestCourseChatController)
#include "tst_course_chat_controller.moc"
