// The chat page's reactions: the cached copy shown first and then the service's, a toggle that
// shows at once and takes the service's answer, only the newest toggle of a message landing, a
// refresh that leaves messages toggled since it began alone, and a failed toggle putting the
// message back with one notice.

#include "core/async/shared_future.h"
#include "features/murvex/application/chat_page_reactions.h"
#include "features/murvex/data/chat_local_store.h"
#include "support/chat_test_app.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace vardek;
using namespace vardek::murvex;
using namespace vardek::test;

namespace {

// Written as escaped UTF-8 bytes, so the value does not depend on the encoding of the source file.
const QString kThumb = QString::fromUtf8("\xF0\x9F\x91\x8D");
const QString kHeart = QString::fromUtf8("\xE2\x9D\xA4\xEF\xB8\x8F");

// The last field is left empty in scripted answers and expected values alike, so comparisons of
// whole badges and maps turn on emoji, count and mine.
ChatReactionBadge badge(const QString &emoji, int count, bool mine)
{
    return ChatReactionBadge{emoji, count, mine, {}};
}

ChatReactionSnapshot snapshot(const ChatReactionMap &reactions)
{
    ChatReactionSnapshot s;
    s.reactions = reactions;
    // The order lists exactly the messages in the map, so the two parts of a scripted answer
    // cannot disagree.
    s.order = reactions.keys();
    s.loaded = true;
    return s;
}

// Answers the page's calls when the test says so, in any order.
struct ScriptedIo {
    // One promise per call, in the order the page made the calls: index 0 is the first call, index
    // 1 the second. A test settles them by index.
    QList<SharedPromise<ChatReactionSnapshot>> lists;
    QList<SharedPromise<ChatReactionSnapshot>> toggles;

    // The lambdas capture this, so a ScriptedIo must outlive the page that uses it. The tests
    // declare it before the page, which makes it the last of the two to be destroyed.
    ChatPageReactions::Io io()
    {
        ChatPageReactions::Io io;
        io.list = [this](const QString &) -> QCoro::Task<ChatReactionSnapshot> {
            lists.append(SharedPromise<ChatReactionSnapshot>());
            // The future is taken into a local before suspending. A later call appends to the list
            // and may move its elements, so a reference into it must not be held across the
            // co_await.
            const SharedFuture<ChatReactionSnapshot> answer = lists.last().future();
            co_return co_await answer;
        };
        io.toggle = [this](const QString &, const QString &, const QString &) -> QCoro::Task<ChatReactionSnapshot> {
            toggles.append(SharedPromise<ChatReactionSnapshot>());
            const SharedFuture<ChatReactionSnapshot> answer = toggles.last().future();
            co_return co_await answer;
        };
        // Finishes without suspending, as the cache read below does. A toggle or an open therefore
        // reaches its scripted call before it returns, and the tests can index the promise
        // straight away.
        io.viewerId = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("me"); };
        io.readCache = [](const QString &) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        io.saveCache = [](const QString &, const QString &) {};
        return io;
    }
};

} // namespace

// The first test runs the page over a whole test app. The others use ScriptedIo, because they need
// to control when each answer arrives. Each test builds its own page, so no state passes between
// them.
class TestChatPageReactions : public QObject {
    Q_OBJECT

private slots:
    // Against the provider's fake: the cache first, then the service's reactions, written back.
    void openShowsTheCacheThenTheService()
    {
        ChatTestApp t;
        const QString me = t.signInStudent();
        t.groupWith(QStringLiteral("g1"), me, 3);
        auto store = t.c().read(chatLocalStoreProvider);
        // Viewer id, a dot, then the group id. The seeded entry is found only if the page builds
        // the same key, which is checked below.
        const QString key = me + QStringLiteral(".g1");
        // The cache names message g1-m0000 and the service g1-m0001, so the keys alone tell which
        // source is being shown.
        store->saveReactions(key, encodeChatReactionStore({{QStringLiteral("g1-m0000"), {badge(kHeart, 3, false)}}}));
        t.providerModule->reactions.insert(
            QStringLiteral("g1"),
            QJsonArray{QJsonObject{{QStringLiteral("messageId"), QStringLiteral("g1-m0001")},
                                   {QStringLiteral("emoji"), kThumb},
                                   {QStringLiteral("userIds"), QJsonArray{QStringLiteral("murvex-classmate")}},
                                   {QStringLiteral("names"), QJsonArray{QStringLiteral("Bo Lind")}}}});

        ChatPageReactions reactions(ChatPageReactions::ioOf(t.c()), QStringLiteral("g1"));
        QList<ChatReactionMap> shown;
        // Connected before opening, since the cached copy is announced during the open. Each
        // signal stores the map as it stood then.
        connect(&reactions, &ChatPageReactions::changed, this, [&] { shown << reactions.reactionBadges(); });
        await(reactions.openReactions());

        QCOMPARE(reactions.reactionStoreKey(), key);
        // One change for the cache and one for the service. The second replaces the first:
        // g1-m0000 is gone afterwards, not merged in.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.first().keys(), QStringList{QStringLiteral("g1-m0000")});
        QCOMPARE(reactions.reactionBadges().keys(), QStringList{QStringLiteral("g1-m0001")});
        QCOMPARE(reactions.reactionBadges().value(QStringLiteral("g1-m0001")).first().emoji, kThumb);
        QCOMPARE(decodeChatReactionStore(store->readReactions(key)).reactions.keys(),
                 QStringList{QStringLiteral("g1-m0001")});

        // A toggle shows at once as the viewer's, and the service's answer lands.
        QCoro::Task<> toggling = reactions.toggle(QStringLiteral("g1-m0002"), kHeart);
        // Checked before awaiting: a QCoro task runs at once up to its first suspension, so the
        // local change is already visible.
        QVERIFY(reactions.reactionBadges().value(QStringLiteral("g1-m0002")).first().mine);
        await(std::move(toggling));
        QCOMPARE(t.app.service.count("PUT", QStringLiteral("/chat/groups/g1/messages/:message/reactions")), 1);
        const QList<ChatReactionBadge> landed = reactions.reactionBadges().value(QStringLiteral("g1-m0002"));
        // The service's answer takes the place of the local badge; a second heart beside it would
        // make this 2.
        QCOMPARE(landed.size(), 1);
        QCOMPARE(landed.first().emoji, kHeart);
        QVERIFY(landed.first().mine);
    }

    // Two quick toggles of one message: the first answer, arriving last, is ignored.
    void onlyTheNewestToggleLands()
    {
        ScriptedIo scripted;
        ChatPageReactions reactions(scripted.io(), QStringLiteral("g1"));
        QCoro::Task<> first = reactions.toggle(QStringLiteral("m1"), kThumb);
        QCoro::Task<> second = reactions.toggle(QStringLiteral("m1"), kThumb);
        // The second toggle goes out without waiting for the first to be answered.
        QCOMPARE(scripted.toggles.size(), 2);
        // Toggled twice: the viewer's reaction is gone again.
        QVERIFY(reactions.reactionBadges().value(QStringLiteral("m1")).isEmpty());

        // Differs from both the empty local state and the older answer (count 2, mine), so the
        // comparisons show which one landed.
        const ChatReactionMap newest{{QStringLiteral("m1"), {badge(kThumb, 1, false)}}};
        scripted.toggles[1].trySetValue(snapshot(newest));
        await(std::move(second));
        QCOMPARE(reactions.reactionBadges(), newest);
        scripted.toggles[0].trySetValue(snapshot({{QStringLiteral("m1"), {badge(kThumb, 2, true)}}}));
        await(std::move(first));
        QCOMPARE(reactions.reactionBadges(), newest);
    }

    // A refresh asked before a toggle leaves the toggled message as the toggle made it.
    void refreshKeepsTogglesStartedSinceIt()
    {
        ScriptedIo scripted;
        ChatPageReactions reactions(scripted.io(), QStringLiteral("g1"));
        QCoro::Task<> refreshing = reactions.refreshReactions();
        QCoro::Task<> toggling = reactions.toggle(QStringLiteral("m1"), kHeart);
        // Taken while both calls are still open, as the state the refresh must preserve.
        const QList<ChatReactionBadge> toggled = reactions.reactionBadges().value(QStringLiteral("m1"));

        // The list carries a stale m1 with count 9, which would show if the refresh overwrote the
        // toggle. m2 was not toggled, so its 4 must come through.
        scripted.lists[0].trySetValue(snapshot({{QStringLiteral("m2"), {badge(kThumb, 4, false)}},
                                                   {QStringLiteral("m1"), {badge(kThumb, 9, false)}}}));
        await(std::move(refreshing));
        QCOMPARE(reactions.reactionBadges().value(QStringLiteral("m1")), toggled);
        QCOMPARE(reactions.reactionBadges().value(QStringLiteral("m2")), QList<ChatReactionBadge>{badge(kThumb, 4, false)});

        scripted.toggles[0].trySetValue(snapshot({{QStringLiteral("m1"), {badge(kHeart, 1, true)}}}));
        await(std::move(toggling));
        // The toggle's answer holds only m1, and m2 disappears with it: a landed answer replaces
        // the whole map, not just the toggled message.
        QCOMPARE(reactions.reactionBadges().keys(), QStringList{QStringLiteral("m1")});
    }

    void failedToggleRestores_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::addColumn<bool>("hadBadges");
        QTest::newRow("the service fails, the message had reactions") << true << true;
        QTest::newRow("the service fails, the message had none") << true << false;
        QTest::newRow("an answer that cannot be read") << false << true;
    }
    void failedToggleRestores()
    {
        QFETCH(bool, throws);
        QFETCH(bool, hadBadges);
        ScriptedIo scripted;
        ChatPageReactions reactions(scripted.io(), QStringLiteral("g1"));
        QCoro::Task<> opening = reactions.openReactions();
        // Without badges on m1 the map still holds m9. Restoring must then remove the m1 entry
        // altogether, as an empty list left under m1 would make the maps differ.
        const ChatReactionMap before = hadBadges ? ChatReactionMap{{QStringLiteral("m1"), {badge(kThumb, 2, false)}}}
                                                 : ChatReactionMap{{QStringLiteral("m9"), {badge(kThumb, 1, false)}}};
        scripted.lists[0].trySetValue(snapshot(before));
        await(std::move(opening));
        QSignalSpy failed(&reactions, &ChatPageReactions::toggleFailed);

        QCoro::Task<> toggling = reactions.toggle(QStringLiteral("m1"), kThumb);
        // Proves that the toggle changed something first; otherwise the final comparison would
        // pass without any restore.
        QVERIFY(reactions.reactionBadges() != before);
        if (throws) {
            scripted.toggles[0].trySetException(std::make_exception_ptr(std::runtime_error("offline")));
        } else {
            // An empty snapshot counts as a failure here, not as news that every reaction is gone.
            scripted.toggles[0].trySetValue(ChatReactionSnapshot::empty());
        }
        await(std::move(toggling));
        QCOMPARE(reactions.reactionBadges(), before);
        QCOMPARE(failed.size(), 1);
    }

    void failedRefreshChangesNothing()
    {
        ScriptedIo scripted;
        ChatPageReactions reactions(scripted.io(), QStringLiteral("g1"));
        // Watching starts before the refresh, so a change signalled at any point during it would
        // be counted.
        QSignalSpy changed(&reactions, &ChatPageReactions::changed);
        QCoro::Task<> refreshing = reactions.refreshReactions();
        scripted.lists[0].trySetException(std::make_exception_ptr(std::runtime_error("offline")));
        // The exception stays inside the page: the awaited task ends normally.
        await(std::move(refreshing));
        QCOMPARE(changed.size(), 0);
        QVERIFY(reactions.reactionBadges().isEmpty());
    }
};

QTEST_MAIN(TestChatPageReactions)
#include "tst_chat_page_reactions.moc"
