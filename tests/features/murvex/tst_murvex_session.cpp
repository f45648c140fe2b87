// The chat service's session keys in the keychain store, and the chat feature's own exchange:
// what a save writes, what it keeps, the order in which the session's end removes the keys, and
// that an exchange stores only while it is still current.

#include "core/network/murvex_session_host.h"
#include "core/state/session_scope.h"
#include "core/storage/secure_storage.h"
#include "features/auth/application/auth_controller.h"
#include "features/murvex/application/course_chat_providers.h"
#include "features/murvex/application/murvex_session_exchanger.h"
#include "features/murvex/data/murvex_session_keys.h"
#include "support/await.h"
#include "support/manual_clock.h"
#include "support/memory_keychain.h"
#include "support/test_app.h"

#include <QTest>

using namespace vardek;
using namespace vardek::murvex;
using namespace vardek::test;
using namespace std::chrono_literals;
using Op = MemoryKeychainBackend::Operation;

// Checks what the chat session leaves in the keychain and when an exchange may change it. The key
// tests run MurvexSessionKeys over a SecureStorage whose in-memory backend logs its calls, so they
// can compare exact writes and removals in order. The exchange tests start an exchange, hold its
// answer open, change the user or session meanwhile, then release the answer and look at what the
// scripted host stored or cleared. The last two tests use the app's own providers: one resets the
// session scope of an empty container, the other signs in against the fake service.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QDateTime>)

namespace {

// Keeps an absent value apart from an empty one in a comparison: no value gives null, an empty
// string gives a pair of quotes.
QString show(const std::optional<QString> &value)
{
    return value ? QStringLiteral("'%1'").arg(*value) : QStringLiteral("null");
}

// Members are initialised in the order they are declared: storage takes keychain and, through
// options(), the address of clock, and keys takes storage. Moving a member above one it uses would
// hand over something not yet constructed. Destruction runs backwards, so clock goes last.
struct StoreFixture {
    ManualClock clock;
    std::shared_ptr<MemoryKeychainBackend> keychain = std::make_shared<MemoryKeychainBackend>();
    std::shared_ptr<SecureStorage> storage = std::make_shared<SecureStorage>(keychain, options());
    MurvexSessionKeys keys{storage};

    SecureStorage::Options options()
    {
        SecureStorage::Options o;
        o.clock = &clock;
        o.appSupportDirectory = QString();
        return o;
    }
    // A writable reference to the backend's own map, so a test can seed or inspect entries without
    // going through SecureStorage and its queue.
    QMap<QString, QString> &entries() { return keychain->entries(); }
};

// The access token is fixed to "ma" and the role to "member"; the expected writes below rely on
// both.
MurvexSessionRecord record(QString refreshToken, std::optional<QString> organizationId, std::optional<QString> userId)
{
    return MurvexSessionRecord{QStringLiteral("ma"), std::move(refreshToken), QStringLiteral("member"),
                               std::move(organizationId), std::move(userId)};
}

// A signed-in user under the test's control.
struct ScriptedUser final : ChatSignedInUser {
    // Empty until a test sets it, which stands for nobody signed in.
    std::optional<QString> user;
    // Can be raised while the user id stays the same, so a test can end a session without a change
    // of id.
    int generation = 1;
    std::optional<QString> current() const override { return user; }
    int sessionGeneration() const override { return generation; }
};

// A session host whose exchange answers when the test says so.
struct ScriptedHost final : MurvexSessionHost {
    // Uses short names such as "access" and "user", not the keychain's key names.
    QMap<QString, QString> stored;
    // What signedInUserId() answers. It is separate from ScriptedUser::user, so a restore can know
    // its user before the settled user is there.
    std::optional<QString> cachedUser;
    // Every call of exchange() waits on this one promise, so the test alone decides when an answer
    // or a failure arrives.
    SharedPromise<MurvexSessionRecord> answer;
    int exchanges = 0;
    int clears = 0;

    // The key is taken by value, so the coroutine frame owns its copy and does not depend on the
    // caller's temporary. A missing key gives nullopt, which differs from a stored empty string.
    QCoro::Task<std::optional<QString>> value(QString key)
    {
        co_return stored.contains(key) ? std::optional<QString>(stored.value(key)) : std::nullopt;
    }
    QCoro::Task<std::optional<QString>> readMurvexAccessToken() override { return value(QStringLiteral("access")); }
    QCoro::Task<std::optional<QString>> readMurvexRefreshToken() override { return value(QStringLiteral("refresh")); }
    QCoro::Task<std::optional<QString>> readMurvexRole() override { return value(QStringLiteral("role")); }
    QCoro::Task<std::optional<QString>> readMurvexExpiresAt() override { return value(QStringLiteral("expires")); }
    QCoro::Task<std::optional<QString>> readMurvexOrganizationId() override { return value(QStringLiteral("org")); }
    QCoro::Task<std::optional<QString>> readMurvexUserId() override { return value(QStringLiteral("user")); }
    // Keeps the access token and the user id, enough to show whether and for whom something was
    // stored. A missing user id becomes an empty string, and the expiry is dropped.
    QCoro::Task<> saveMurvexSession(MurvexSessionRecord session, std::optional<QDateTime>) override
    {
        stored.insert(QStringLiteral("access"), session.accessToken);
        stored.insert(QStringLiteral("user"), session.userId.value_or(QString()));
        co_return;
    }
    QCoro::Task<> clearMurvexSession() override
    {
        // Counted apart from the map, because clearing an already empty map would leave no other
        // trace.
        ++clears;
        stored.clear();
        co_return;
    }
    QCoro::Task<std::optional<QString>> signedInUserId() override { co_return cachedUser; }
    QCoro::Task<MurvexSessionRecord> exchange() override
    {
        // Counted before the wait, so a count of 1 with no answer given yet means that the
        // exchange is in flight.
        ++exchanges;
        const SharedFuture<MurvexSessionRecord> future = answer.future();
        co_return co_await future;
    }
};

// The chat's user id differs from the app's: "u1" gives the token "token-u1" and the chat user
// "murvex-u1". A test can thus tell which of the two was stored.
MurvexSessionRecord chatSession(const QString &user)
{
    return MurvexSessionRecord{QStringLiteral("token-") + user, QString(), QStringLiteral("student"), std::nullopt,
                               QStringLiteral("murvex-") + user};
}

} // namespace

class MurvexSessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- the keys

    void saveWritesOnlyWhatIsGiven_data()
    {
        QTest::addColumn<QString>("refreshToken");
        QTest::addColumn<std::optional<QString>>("organizationId");
        QTest::addColumn<std::optional<QString>>("userId");
        QTest::addColumn<std::optional<QDateTime>>("expiresAt");
        QTest::addColumn<QList<MemoryKeychainBackend::Call>>("writes");

        // The offset is one hour, so 10:30:15.250 local is 09:30:15.250 UTC. The expected write
        // has the UTC time with its milliseconds, so a save that wrote local time would fail here.
        const QDateTime oneHourAhead(QDate(2026, 3, 1), QTime(10, 30, 15, 250), Qt::OffsetFromUTC, 3600);
        QTest::newRow("everything")
            << "mr" << std::optional<QString>("org-1") << std::optional<QString>("user-1")
            << std::optional<QDateTime>(oneHourAhead)
            << QList<MemoryKeychainBackend::Call>{{Op::write, "murvex.access_token", "ma"},
                                                  {Op::write, "murvex.refresh_token", "mr"},
                                                  {Op::write, "murvex.role", "member"},
                                                  {Op::write, "murvex.access_expires_at", "2026-03-01T09:30:15.250Z"},
                                                  {Op::write, "murvex.organization_id", "org-1"},
                                                  {Op::write, "murvex.user_id", "user-1"}};
        // Three of the six writes fall away: the empty refresh token, the absent organisation and
        // the absent expiry.
        QTest::newRow("empty refresh token, no organisation")
            << "" << std::optional<QString>() << std::optional<QString>("user-1") << std::optional<QDateTime>()
            << QList<MemoryKeychainBackend::Call>{{Op::write, "murvex.access_token", "ma"},
                                                  {Op::write, "murvex.role", "member"},
                                                  {Op::write, "murvex.user_id", "user-1"}};
        // The ids are present but empty, and still count as not given: no key is written with an
        // empty value.
        QTest::newRow("empty organisation and user ids")
            << "mr" << std::optional<QString>("") << std::optional<QString>("") << std::optional<QDateTime>()
            << QList<MemoryKeychainBackend::Call>{{Op::write, "murvex.access_token", "ma"},
                                                  {Op::write, "murvex.refresh_token", "mr"},
                                                  {Op::write, "murvex.role", "member"}};
    }
    void saveWritesOnlyWhatIsGiven()
    {
        QFETCH(QString, refreshToken);
        QFETCH(std::optional<QString>, organizationId);
        QFETCH(std::optional<QString>, userId);
        QFETCH(std::optional<QDateTime>, expiresAt);
        QFETCH(QList<MemoryKeychainBackend::Call>, writes);
        StoreFixture f;
        await(f.keys.save(record(refreshToken, organizationId, userId), expiresAt));
        // Compares the whole call list, so it also fixes the order of the writes and rules out
        // extra reads or removals.
        QCOMPARE(f.keychain->calls(), writes);
    }

    void keysThatAreNotWrittenKeepTheirValue()
    {
        StoreFixture f;
        // These two stand for an earlier session. The save below has an empty refresh token and no
        // organisation, and must neither overwrite nor remove them.
        f.entries()["murvex.refresh_token"] = "old-refresh";
        f.entries()["murvex.organization_id"] = "old-org";
        const MurvexSessionRecord session{QStringLiteral("new-access"), QString(), QStringLiteral("member"),
                                          std::nullopt, QStringLiteral("user-2")};
        await(f.keys.save(session, std::nullopt));
        QCOMPARE(show(await(f.keys.read(murvexAccessTokenKey))), "'new-access'");
        QCOMPARE(show(await(f.keys.read(murvexRefreshTokenKey))), "'old-refresh'");
        QCOMPARE(show(await(f.keys.read(murvexOrganizationIdKey))), "'old-org'");
        QCOMPARE(show(await(f.keys.read(murvexUserIdKey))), "'user-2'");
        // The expiry was neither seeded nor saved, so it reads as null.
        QCOMPARE(show(await(f.keys.read(murvexAccessExpiresAtKey))), "null");
    }

    void aFailedReadIsNotRetried()
    {
        StoreFixture f;
        f.entries()["murvex.role"] = "stored";
        // Only the first read fails. A second attempt would return 'stored', so the null below
        // shows that the failure was the final answer.
        f.keychain->failTimes(Op::read, "murvex.role", 1);
        QCOMPARE(show(await(f.keys.read(murvexRoleKey))), "null");
        QCOMPARE(f.keychain->callLog().count("read:murvex.role"), 1);
        // A read that fails must leave the entry in place, so a later read can still find it.
        QCOMPARE(f.entries().value("murvex.role"), "stored");
    }

    void aSaveIsOneTurnOfTheStore()
    {
        StoreFixture f;
        // A removal queued before the save runs before it, one queued after runs after it.
        auto before = f.storage->removeText(QStringLiteral("murvex.role"));
        // None of the three calls is awaited before the next is made, so the save and the clear
        // are asked for while earlier work may still be pending. Awaiting each in turn would hide
        // any mixing of their steps.
        auto save = f.keys.save(record(QStringLiteral("mr"), std::nullopt, QStringLiteral("u1")), std::nullopt);
        auto clear = f.keys.clear();
        await(std::move(before));
        await(std::move(save));
        await(std::move(clear));
        // The four writes stand together, with no removal between them. The clear takes away all
        // six keys, also the organisation and expiry that this save never wrote.
        QCOMPARE(f.keychain->callLog(),
                 QStringList({"remove:murvex.role", "write:murvex.access_token", "write:murvex.refresh_token",
                              "write:murvex.role", "write:murvex.user_id", "remove:murvex.access_token",
                              "remove:murvex.refresh_token", "remove:murvex.role", "remove:murvex.organization_id",
                              "remove:murvex.user_id", "remove:murvex.access_expires_at"}));
        QVERIFY(f.entries().isEmpty());
    }

    void theSessionsEndRemovesTheChatKeysAfterTheSessionsOwn()
    {
        StoreFixture f;
        await(f.keys.save(record(QStringLiteral("mr"), QStringLiteral("o1"), QStringLiteral("u1")), std::nullopt));
        // Drops the save's writes from the log, so that the comparison sees only what
        // clearSession() does.
        f.keychain->clearCalls();
        await(f.storage->clearSession());
        // The auth keys were never written here, yet their removals are logged and no read comes
        // first: the store removes keys without looking whether they exist.
        QCOMPARE(f.keychain->callLog(),
                 QStringList({"remove:auth.access_token", "remove:auth.refresh_token", "remove:auth.cached_user",
                              "remove:murvex.access_token", "remove:murvex.refresh_token", "remove:murvex.role",
                              "remove:murvex.organization_id", "remove:murvex.user_id",
                              "remove:murvex.access_expires_at"}));
        QVERIFY(f.entries().isEmpty());
    }

    // --- the exchange

    void aChangeOfUserDuringAnExchangeStoresNothing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("signed out") << "signed out";
        QTest::newRow("another user") << "another user";
        QTest::newRow("the session cleared") << "cleared";
        QTest::newRow("a newer change of user") << "newer";
    }
    void aChangeOfUserDuringAnExchangeStoresNothing()
    {
        QFETCH(QString, change);
        auto host = std::make_shared<ScriptedHost>();
        auto user = std::make_shared<ScriptedUser>();
        user->user = QStringLiteral("u1");
        MurvexSessionExchanger exchanger(host, user);

        exchanger.sessionChanged();
        // The change must come while the exchange is open. Without this wait it could come before
        // the request, and the test would cover another case.
        QTRY_COMPARE(host->exchanges, 1);
        if (change == "signed out") {
            user->user.reset();
        } else if (change == "another user") {
            user->user = QStringLiteral("u2");
        } else if (change == "cleared") {
            // The user stays "u1" and only the generation moves, so comparing ids alone would take
            // the answer as current.
            ++user->generation;
        } else {
            // The user goes from "u1" to nobody and back, with the generation untouched. When the
            // answer comes, both look as they did at the start; only the second sessionChanged()
            // marks the first exchange as outdated.
            user->user.reset();
            exchanger.sessionChanged();
            user->user = QStringLiteral("u1");
        }
        host->answer.trySetValue(chatSession(QStringLiteral("u1")));
        // Waits until the late answer has been dealt with. Checking earlier could find an empty
        // store merely because nothing had happened yet.
        await(exchanger.settled());

        QVERIFY(host->stored.isEmpty());
        // An outdated answer must not clear either, since what is stored by then may belong to a
        // newer session.
        QCOMPARE(host->clears, 0);
    }

    void aFailedExchangeThatIsStillCurrentLeavesNoChatSession()
    {
        auto host = std::make_shared<ScriptedHost>();
        // A chat session left from before, which the failed exchange must take away.
        host->stored.insert(QStringLiteral("access"), QStringLiteral("old"));
        auto user = std::make_shared<ScriptedUser>();
        user->user = QStringLiteral("u1");
        MurvexSessionExchanger exchanger(host, user);

        exchanger.sessionChanged();
        QTRY_COMPARE(host->exchanges, 1);
        // The user is still "u1", so this failure is current and leads to one clear, whereas the
        // outdated answers above lead to none.
        host->answer.trySetException(std::make_exception_ptr(std::runtime_error("unavailable")));

        QTRY_COMPARE(host->clears, 1);
        QVERIFY(host->stored.isEmpty());
    }

    void noExchangeWithoutAUserWhoMayWork()
    {
        // Neither the host's cached user nor the signed-in user is set, so there is nobody to
        // exchange for.
        auto host = std::make_shared<ScriptedHost>();
        auto user = std::make_shared<ScriptedUser>();
        MurvexSessionExchanger exchanger(host, user);

        exchanger.sessionChanged();
        await(exchanger.settled());
        QCOMPARE(host->exchanges, 0);
        QCOMPARE(exchanger.exchanges(), 0);
    }

    void aConfirmedRestoreExchangesForTheKeychainsUser()
    {
        auto host = std::make_shared<ScriptedHost>();
        // The settled user is still empty when the restore is reported, so the exchange has to
        // start from this id.
        host->cachedUser = QStringLiteral("u1");
        auto user = std::make_shared<ScriptedUser>();
        MurvexSessionExchanger exchanger(host, user);

        // While the restore runs there is no settled user yet; it is there when the answer comes.
        exchanger.sessionRestored();
        QTRY_COMPARE(host->exchanges, 1);
        user->user = QStringLiteral("u1");
        host->answer.trySetValue(chatSession(QStringLiteral("u1")));

        // The stored id is the chat's own "murvex-u1" from the answer, not the "u1" the exchange
        // started with.
        QTRY_COMPARE(host->stored.value(QStringLiteral("user")), QStringLiteral("murvex-u1"));
    }

    // The session owner runs no chat code: the chat's session hook does the exchange after the
    // session reset, and the hook needs no session owner to exist.
    void theSessionResetWithoutASessionOwnerCreatesNothing()
    {
        state::Container container;
        state::invalidateSessionScopedProviders(container);
        // Asks with exists(), because reading the provider would itself create the exchanger.
        QVERIFY(!container.exists(murvexSessionExchangerProvider));
        QVERIFY(state::sessionScopeOrder().contains(QStringLiteral("renewMurvexSession")));
    }

    void aSignInExchangesOnceThroughTheSessionHook()
    {
        TestApp app;
        app.authState();
        await(app.auth().login(app.student().email, app.student().password));

        // The exchange is not part of what login() waits for, so the test polls until its result
        // reaches the keychain.
        QTRY_VERIFY(app.keychain->entries().contains(QStringLiteral("murvex.access_token")));
        QCOMPARE(app.keychain->entries().value(QStringLiteral("murvex.user_id")),
                 QStringLiteral("murvex-") + app.student().id);
        // Counted on both sides: the exchanger began one exchange, and the service saw one
        // request. A request sent twice within one exchange would show only in the second count.
        QCOMPARE(app.container->read(murvexSessionExchangerProvider)->exchanges(), 1);
        QCOMPARE(app.service.count("POST", "/auth/murvex-session"), 1);
    }
};

QTEST_GUILESS_MAIN(MurvexSessionTest)
#include "tst_murvex_session.moc"
