/*
 * Drives a secure store against an in-memory keychain and checks both what callers get back and
 * the exact sequence of keychain calls behind it. Tests seed or inspect the fake's entries
 * directly, start store operations, and then compare the results with the fake's call log.
 * Operations are run to the end one by one, or started together as shared futures when queueing,
 * time limits or lifetime are the subject. Time limits are tested with a manual clock that moves
 * only when told to, so the event loop can be pumped freely in between. A table of named
 * operations lets the data-driven tests pick an operation by its text name.
 */
#include "core/storage/secure_storage.h"
#include "support/await.h"
#include "support/manual_clock.h"
#include "support/memory_keychain.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace vardek;
using namespace vardek::test;
using namespace std::chrono_literals;
using Op = MemoryKeychainBackend::Operation;

namespace {

// The fake keychain's entries and log are keyed by QString, so the Latin-1 constants are converted
// once here and shared by the tests.
const QString kAccess = QString::fromLatin1(keychain_keys::kAccessToken);
const QString kRefresh = QString::fromLatin1(keychain_keys::kRefreshToken);
const QString kCachedUser = QString::fromLatin1(keychain_keys::kCachedUser);
const QString kProof = QString::fromLatin1(keychain_keys::kDeviceProof);
// Typed keys as features declare them (the shell's rail state, the update gate's dismissed build).
constexpr KeychainKey<bool> kRailKey{"shell.rail_expanded"};
constexpr KeychainKey<int> kBuildKey{"app.dismissed_update_build"};
// Taking the text from the typed key keeps the raw entries that tests seed in step with the key
// the store reads. The call-log expectations spell the names out instead, so a renamed key fails
// there.
const QString kRail = kRailKey.text();
const QString kBuild = kBuildKey.text();
const QString kIdentifier = QString::fromLatin1(keychain_keys::kDeviceIdentifier);

// A store over an in-memory keychain, with time under the test's control.
struct Fixture {
    // Declaration order matters in this struct. The store's initialiser calls options(), which
    // needs the clock and the directory to exist already, and destruction runs in reverse, so the
    // store goes before the clock it was given a pointer to.
    ManualClock clock;
    std::shared_ptr<MemoryKeychainBackend> keychain = std::make_shared<MemoryKeychainBackend>();
    // A separate directory for each fixture, deleted with it, so that nothing a store leaves there
    // can reach another test.
    QTemporaryDir appSupport;
    SecureStorage storage{keychain, options()};

    // Runs while the struct is still being built, so it may touch only members declared above the
    // store. Options not set here, such as the read limit, keep their defaults, and the time-limit
    // tests count on that.
    SecureStorage::Options options()
    {
        SecureStorage::Options o;
        o.clock = &clock;
        o.appSupportDirectory = appSupport.path();
        return o;
    }
    // Gives the live map, not a copy. Edits made through it bypass the keychain's operations and
    // so leave no trace in the call log, which is why tests can seed entries and still compare the
    // whole log.
    QMap<QString, QString> &entries() { return keychain->entries(); }
};

// Lets the event loop run the keychain's answers and the chain's hand-overs.
void settle()
{
    // One pass may only deliver an answer that posts the next step, so several are made. The loop
    // is bounded instead of waiting for a future because some tests need to see that an operation
    // has not finished.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
}

// (GCC cannot build initializer lists inside coroutines.)
QJsonObject sampleUser()
{
    return QJsonObject{{"id", "u1"}};
}

// The quotes keep three cases apart that would otherwise look alike: absent gives null, empty text
// gives '' and a stored word null gives 'null'. They also make leading and trailing blanks visible
// in a failed comparison.
QString show(const std::optional<QString> &value)
{
    return value ? QStringLiteral("'%1'").arg(*value) : QStringLiteral("null");
}

// Every caller-facing operation, by name, with its result as text, so that one table can drive
// the retry rules and the no-throw rule over all of them.
using Operation = std::function<QCoro::Task<QString>(SecureStorage &)>;

// Names carry meaning here: the no-throw test derives its expected result from them. A new entry
// whose name starts with "read" must give "null" when the keychain fails, one ending in "Result"
// must give "failed null", and the others must give "done". The lambdas take the store by
// reference, so it has to live until the task is finished.
const std::map<QString, Operation> &operations()
{
    static const std::map<QString, Operation> all{
        {"saveTokens", [](SecureStorage &s) -> QCoro::Task<QString> {
             co_await s.saveTokens("a", "r");
             co_return QStringLiteral("done");
         }},
        {"clearTokens", [](SecureStorage &s) -> QCoro::Task<QString> {
             co_await s.clearTokens();
             co_return QStringLiteral("done");
         }},
        {"readAccessToken",
         [](SecureStorage &s) -> QCoro::Task<QString> { co_return show(co_await s.readAccessToken()); }},
        {"readRefreshToken",
         [](SecureStorage &s) -> QCoro::Task<QString> { co_return show(co_await s.readRefreshToken()); }},
        {"readAccessTokenResult", [](SecureStorage &s) -> QCoro::Task<QString> {
             const StoredRead r = co_await s.readAccessTokenResult();
             // The prefix separates a read that failed from a key that is absent: "failed null"
             // against plain "null".
             co_return (r.failed ? QStringLiteral("failed ") : QString()) + show(r.value);
         }},
        {"saveCachedUser", [](SecureStorage &s) -> QCoro::Task<QString> {
             co_await s.saveCachedUser(sampleUser());
             co_return QStringLiteral("done");
         }},
        {"readCachedUserResult", [](SecureStorage &s) -> QCoro::Task<QString> {
             const StoredRead r = co_await s.readCachedUserResult();
             co_return (r.failed ? QStringLiteral("failed ") : QString()) + show(r.value);
         }},
        {"readCachedUser", [](SecureStorage &s) -> QCoro::Task<QString> {
             // Stored text that is not a JSON object makes this await throw, and the error passes
             // through the lambda to whoever awaits the task.
             const auto user = co_await s.readCachedUser();
             co_return user ? QString::fromUtf8(QJsonDocument(*user).toJson(QJsonDocument::Compact))
                            : QStringLiteral("null");
         }},
        {"clearCachedUser", [](SecureStorage &s) -> QCoro::Task<QString> {
             co_await s.clearCachedUser();
             co_return QStringLiteral("done");
         }},
        {"clearSession", [](SecureStorage &s) -> QCoro::Task<QString> {
             co_await s.clearSession();
             co_return QStringLiteral("done");
         }},
        {"readDeviceProof",
         [](SecureStorage &s) -> QCoro::Task<QString> { co_return show(co_await s.readDeviceProof()); }},
        {"saveDeviceProof", [](SecureStorage &s) -> QCoro::Task<QString> {
             // A non-blank address makes the store write two keys, the one for the address and the
             // one for the last proof, so both writes are exercised.
             co_await s.saveDeviceProof("p", "a@b.c");
             co_return QStringLiteral("done");
         }},
        {"readOrCreateDeviceIdentifier", [](SecureStorage &s) -> QCoro::Task<QString> {
             const QString id = co_await s.readOrCreateDeviceIdentifier();
             // A well-formed identifier is reduced to one fixed word, since the table cannot know
             // the value of a newly made one. Other text passes through unchanged, which is how
             // the retry table can expect the seeded "stored" back.
             co_return SecureStorage::isWellFormedDeviceIdentifier(id) ? QStringLiteral("uuid") : id;
         }},
        {"saveMurvexSession", [](SecureStorage &s) -> QCoro::Task<QString> {
             // Every optional part is given, so the run covers the expiry and both id writes too.
             // The time itself does not matter, because the result is "done" whatever was written.
             co_await s.saveMurvexSession("ma", "mr", "member", "o1", "u1", QDateTime::currentDateTimeUtc());
             co_return QStringLiteral("done");
         }},
        {"clearMurvexSession", [](SecureStorage &s) -> QCoro::Task<QString> {
             co_await s.clearMurvexSession();
             co_return QStringLiteral("done");
         }},
        {"readMurvexAccessToken",
         [](SecureStorage &s) -> QCoro::Task<QString> { co_return show(co_await s.readMurvexAccessToken()); }},
        {"readMurvexRefreshToken",
         [](SecureStorage &s) -> QCoro::Task<QString> { co_return show(co_await s.readMurvexRefreshToken()); }},
        {"readMurvexRole",
         [](SecureStorage &s) -> QCoro::Task<QString> { co_return show(co_await s.readMurvexRole()); }},
        {"readMurvexOrganizationId",
         [](SecureStorage &s) -> QCoro::Task<QString> { co_return show(co_await s.readMurvexOrganizationId()); }},
        {"readMurvexUserId",
         [](SecureStorage &s) -> QCoro::Task<QString> { co_return show(co_await s.readMurvexUserId()); }},
        {"readMurvexExpiresAt",
         [](SecureStorage &s) -> QCoro::Task<QString> { co_return show(co_await s.readMurvexExpiresAt()); }},
        {"saveChatHides", [](SecureStorage &s) -> QCoro::Task<QString> {
             co_await s.saveChatHides("u1", "[]");
             co_return QStringLiteral("done");
         }},
        {"readChatHides",
         [](SecureStorage &s) -> QCoro::Task<QString> { co_return show(co_await s.readChatHides("u1")); }},
        {"readChatReactions",
         [](SecureStorage &s) -> QCoro::Task<QString> { co_return show(co_await s.readChatReactions("u1.t1")); }},
        {"saveAnnotationLastSync", [](SecureStorage &s) -> QCoro::Task<QString> {
             co_await s.saveAnnotationLastSync("l1", QDateTime::currentDateTimeUtc());
             co_return QStringLiteral("done");
         }},
        {"saveDismissedUpdateBuild", [](SecureStorage &s) -> QCoro::Task<QString> {
             co_await s.write(kBuildKey, 7);
             co_return QStringLiteral("done");
         }},
        {"readDismissedUpdateBuild", [](SecureStorage &s) -> QCoro::Task<QString> {
             const auto build = co_await s.read(kBuildKey);
             co_return build ? QString::number(*build) : QStringLiteral("null");
         }},
        {"saveRailExpanded", [](SecureStorage &s) -> QCoro::Task<QString> {
             // The retry table depends on this value: after a successful second try it expects the
             // entry to hold "true".
             co_await s.write(kRailKey, true);
             co_return QStringLiteral("done");
         }},
        {"readRailExpanded", [](SecureStorage &s) -> QCoro::Task<QString> {
             const auto expanded = co_await s.read(kRailKey);
             // Two tests are nested here: the outer one asks whether a value is present, the inner
             // one what it is. A stored false therefore gives "false" and not "null".
             co_return expanded ? QString(*expanded ? "true" : "false") : QStringLiteral("null");
         }},
    };
    return all;
}

// Blocks until the operation is finished, so it suits only operations that end without the clock
// being moved. An unknown name throws from at() instead of being skipped.
QString run(SecureStorage &storage, const QString &operation)
{
    return vardek::test::await(operations().at(operation)(storage));
}

} // namespace

// Each private slot is a test that Qt Test runs by itself, and a slot with the same name plus
// _data supplies its rows. The class has no members: every test builds its own store and keychain,
// so order and earlier failures do not matter.
class SecureStorageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- the chain

    void operationsRunOneAtATimeInCallOrderAcrossKeys()
    {
        Fixture f;
        // The old value exposes a read that jumps the queue: it would return 'old-refresh' instead
        // of the token saved before it.
        f.entries()[kRefresh] = "old-refresh";
        auto save = share(f.storage.saveTokens("access-1", "refresh-1"));
        auto refreshAfterSave = share(f.storage.readRefreshToken());
        auto access = share(f.storage.readAccessToken());
        auto rail = share(f.storage.write(kRailKey, true));
        // The clear stands between two reads of the same key, so the first has to see 'refresh-1'
        // and the second nothing.
        auto clear = share(f.storage.clearTokens());
        auto refreshAfterClear = share(f.storage.readRefreshToken());

        // Only the last operation is awaited. Because the queue runs in call order, its end
        // implies that the earlier ones are done, which the next check confirms without waiting.
        QCOMPARE(show(awaitFuture(refreshAfterClear)), "null");
        QVERIFY(save.isReady() && access.isReady() && rail.isReady() && clear.isReady());
        // Reads issued after saveTokens see both new tokens: a later call never runs between
        // the steps of an earlier one.
        QCOMPARE(show(awaitFuture(refreshAfterSave)), "'refresh-1'");
        QCOMPARE(show(awaitFuture(access)), "'access-1'");
        // Six operations make eight keychain calls, since saving and clearing the tokens take two
        // each. The pairs must stay adjacent; another key's call between them would mean that an
        // operation had been interrupted halfway.
        QCOMPARE(f.keychain->callLog(),
                 QStringList({"write:auth.access_token", "write:auth.refresh_token", "read:auth.refresh_token",
                              "read:auth.access_token", "write:shell.rail_expanded", "remove:auth.access_token",
                              "remove:auth.refresh_token", "read:auth.refresh_token"}));
        // The log shows only the order of calls, so overlap has to be checked separately.
        QCOMPARE(f.keychain->maxCallsInFlight(), 1);
    }

    void chainGoesOnAfterFailures()
    {
        Fixture f;
        // Each failure is tied to one operation on one key. The rest of the keychain goes on
        // answering, so one operation can fail in one step and succeed in the next.
        f.keychain->failAlways(Op::write, kAccess);
        f.keychain->failAlways(Op::read, kRefresh);
        f.keychain->failAlways(Op::remove, kCachedUser);
        f.entries()[kCachedUser] = "{}";

        auto save = share(f.storage.saveTokens("a", "r"));
        auto refresh = share(f.storage.readRefreshToken());
        auto clear = share(f.storage.clearSession());
        auto rail = share(f.storage.read(kRailKey));
        // Set after the read was requested, yet the read must find it: the operation is still
        // waiting behind three others and looks at the keychain only when its turn comes.
        f.entries()[kRail] = "true";

        QCOMPARE(awaitFuture(rail), std::optional<bool>(true));
        awaitFuture(save);
        QCOMPARE(show(awaitFuture(refresh)), "null");
        awaitFuture(clear);
        // The failed write of the access token was tried twice, the refresh token still written
        // (and later removed by clearSession); the cached user's failed delete left it in place.
        QCOMPARE(f.keychain->callLog().mid(0, 4),
                 QStringList({"write:auth.access_token", "write:auth.access_token", "write:auth.refresh_token",
                              "read:auth.refresh_token"}));
        QCOMPARE(f.entries().value(kCachedUser), "{}");
        QVERIFY(!f.entries().contains(kRefresh));
        QCOMPARE(f.keychain->callLog().constLast(), "read:shell.rail_expanded");
    }

    // A call that never answers gives up after its limit without waiting for more; the
    // operations queued behind it then run, and its late answer changes nothing.
    void hungCallReleasesTheChainAtItsLimit_data()
    {
        QTest::addColumn<QString>("operation");
        // The operation kind travels through the table as an int and is cast back with Op(op) in
        // the test body.
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("read, 5 s") << "readAccessTokenResult" << int(Op::read) << kAccess << 5000
                                   << "failed null";
        // A timeout differs from a failure that is reported: a failed write is tried again, a hung
        // one is not. Otherwise the queue could be held for two limits, 20000 ms instead of 10000.
        // The caller gets "done" either way, since writes report no errors.
        QTest::newRow("write, write limit, not retried")
            << "saveRailExpanded" << int(Op::write) << kRail << 10000 << "done";
        QTest::newRow("delete, write limit") << "clearCachedUser" << int(Op::remove) << kCachedUser << 10000 << "done";
    }
    void hungCallReleasesTheChainAtItsLimit()
    {
        QFETCH(QString, operation);
        QFETCH(int, op);
        QFETCH(QString, key);
        QFETCH(int, limitMs);
        QFETCH(QString, expected);
        Fixture f;
        f.entries()[key] = "stored";
        f.entries()[kBuild] = "42";
        f.keychain->hang(Op(op), key);

        auto first = share(operations().at(operation)(f.storage));
        auto behind = share(f.storage.read(kBuildKey));
        // Lets the first call reach the keychain and start its time limit before the clock moves.
        // Were the limit armed after the advance, it would run out later than the row says.
        settle();
        // One hung call also shows that the second operation is waiting in the store's queue and
        // has not reached the keychain.
        QCOMPARE(f.keychain->hungCalls(), 1);

        // Stops one millisecond short of the limit, at 4999 ms for the read row, where neither
        // operation may have ended. The single millisecond added afterwards completes 5000 and
        // must release both.
        f.clock.advance(std::chrono::milliseconds(limitMs - 1));
        settle();
        QVERIFY(!first.isReady());
        QVERIFY(!behind.isReady());

        f.clock.advance(1ms);
        QCOMPARE(awaitFuture(first), expected);
        QCOMPARE(awaitFuture(behind), std::optional<int>(42));
        // Exactly two calls, so the hung one was given up without a second try.
        QCOMPARE(f.keychain->callLog(), QStringList({MemoryKeychainBackend::operationName(Op(op)) + ":" + key,
                                                     "read:app.dismissed_update_build"}));

        // The late answer arrives: nothing breaks, the result already given stands.
        f.entries()[key] = "late";
        // Answers the abandoned call after its operation has ended. The answer must find nothing
        // left to resume, and the result handed out at the limit has to stay as it was.
        f.keychain->releaseHung();
        settle();
        QCOMPARE(awaitFuture(first), expected);
        // Covers both kinds of limit: the one that ran out and the one of the quick read behind
        // it, which must be cancelled when the answer arrives. A leftover would show up here as a
        // pending timer.
        QCOMPARE(f.clock.pendingTimers(), 0);
    }

    void readLimitIsFiveSecondsByDefault()
    {
        // The fixture does not set this limit, so the 5000 ms row of the hung-call test rests on
        // the same default.
        QCOMPARE(SecureStorage::Options().readTimeout, std::chrono::milliseconds(5000));
    }

    // --- retries: device-proof and device-identifier reads once more, writes twice, others not

    void retriesFollowTheRules_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("key");
        // The first so many matching calls fail and later ones work. Together with the expected
        // number of calls this tells a retry from a single try: one failure and two calls means
        // that the second try was made.
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("expectedCalls");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("storedAfter");

        // One failure is enough to rule out a retry, because a second call would succeed and turn
        // the result into 'stored'.
        QTest::newRow("access token read: not retried")
            << "readAccessToken" << int(Op::read) << kAccess << 1 << 1 << "null" << "stored";
        QTest::newRow("refresh token read: not retried")
            << "readRefreshToken" << int(Op::read) << kRefresh << 1 << 1 << "null" << "stored";
        QTest::newRow("result read: failed")
            << "readAccessTokenResult" << int(Op::read) << kAccess << 1 << 1 << "failed null" << "stored";
        QTest::newRow("cached user result read: failed")
            << "readCachedUserResult" << int(Op::read) << kCachedUser << 1 << 1 << "failed null" << "stored";
        QTest::newRow("chat role read: not retried") << "readMurvexRole" << int(Op::read)
                                                     << QString(keychain_keys::kMurvexRole) << 1 << 1 << "null"
                                                     << "stored";
        // The call count decides this row. The seeded "stored" is neither "true" nor "false", so
        // the result would be "null" even after a successful second read.
        QTest::newRow("rail read: not retried")
            << "readRailExpanded" << int(Op::read) << kRail << 1 << 1 << "null" << "stored";
        QTest::newRow("device proof: second try succeeds")
            << "readDeviceProof" << int(Op::read) << kProof << 1 << 2 << "'stored'" << "stored";
        QTest::newRow("device proof: both tries fail")
            << "readDeviceProof" << int(Op::read) << kProof << 2 << 2 << "null" << "stored";
        // The expected text has no quotes because this operation returns the identifier itself
        // instead of passing it through show().
        QTest::newRow("device identifier: second try succeeds") << "readOrCreateDeviceIdentifier" << int(Op::read)
                                                                << kIdentifier << 1 << 2 << "stored" << "stored";
        QTest::newRow("write: second try succeeds")
            << "saveRailExpanded" << int(Op::write) << kRail << 1 << 2 << "done" << "true";
        // A third try would succeed and leave "true" behind, so the old "stored" proves that the
        // store gave up after two. The caller still sees "done": a dropped write is silent and the
        // earlier value stays.
        QTest::newRow("write: dropped after two failures")
            << "saveRailExpanded" << int(Op::write) << kRail << 2 << 2 << "done" << "stored";
        QTest::newRow("delete: failure ignored, not retried")
            << "clearCachedUser" << int(Op::remove) << kCachedUser << 1 << 1 << "done" << "stored";
    }
    void retriesFollowTheRules()
    {
        QFETCH(QString, operation);
        QFETCH(int, op);
        QFETCH(QString, key);
        QFETCH(int, failures);
        QFETCH(int, expectedCalls);
        QFETCH(QString, expected);
        QFETCH(QString, storedAfter);
        Fixture f;
        f.entries()[key] = "stored";
        f.keychain->failTimes(Op(op), key, failures);

        QCOMPARE(run(f.storage, operation), expected);
        // Counts only calls of this kind on this key, so other calls made by the same operation do
        // not disturb the number.
        QCOMPARE(f.keychain->callLog().count(MemoryKeychainBackend::operationName(Op(op)) + ":" + key), expectedCalls);
        QCOMPARE(f.entries().value(key), storedAfter);
    }

    // Nothing reaches a caller as an error when every keychain call fails.
    void noOperationThrowsWhenTheKeychainAlwaysFails_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("expected");
        for (const auto &[name, fn] : operations()) {
            // Derives the expectation from the name: "readMurvexRole" gives "null",
            // "readAccessTokenResult" gives "failed null" and "saveTokens" gives "done". The more
            // specific cases come afterwards and overwrite this first guess.
            QString expected = name.startsWith("read") ? "null" : "done";
            if (name.endsWith("Result")) {
                expected = "failed null";
            } else if (name == "readOrCreateDeviceIdentifier") {
                // Even when nothing can be read or saved, the caller receives a well-formed
                // identifier rather than an empty one.
                expected = "uuid";
            }
            QTest::newRow(qPrintable(name)) << name << expected;
        }
    }
    void noOperationThrowsWhenTheKeychainAlwaysFails()
    {
        QFETCH(QString, operation);
        QFETCH(QString, expected);
        Fixture f;
        for (Op op : {Op::read, Op::write, Op::remove}) {
            f.keychain->failAlways(op, QString());
        }
        // This text would raise a decode error if it were parsed. The failed read has to win, so
        // that readCachedUser gives "null" and does not throw.
        f.entries()[kCachedUser] = "not json";
        QString result;
        // An error inside the task comes out again when it is awaited. Catching it here reports
        // its text for the row concerned.
        try {
            result = run(f.storage, operation);
        } catch (const std::exception &error) {
            QFAIL(qPrintable(QStringLiteral("threw: %1").arg(error.what())));
        }
        QCOMPARE(result, expected);
    }

    // --- session keys

    void plainReadGivesTheTextExactlyAsStored_data()
    {
        // An optional column keeps empty text and a missing entry apart. The rows spell out the
        // optional type because Qt Test checks the type of each value against its column.
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<StoredRead>("expected");
        QTest::newRow("text with blanks") << std::optional<QString>(" eyJ.a.b ") << StoredRead{" eyJ.a.b ", false};
        QTest::newRow("empty text") << std::optional<QString>("") << StoredRead{"", false};
        // A missing entry is a successful read without a value, so the failed flag stays false.
        QTest::newRow("absent") << std::optional<QString>() << StoredRead{std::nullopt, false};
    }
    void plainReadGivesTheTextExactlyAsStored()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(StoredRead, expected);
        Fixture f;
        if (stored) {
            f.entries()[kAccess] = *stored;
        }
        QVERIFY(vardek::test::await(f.storage.readAccessTokenResult()) == expected);
        // The plain read gives the same value as the detailed one but without the flag, so its
        // callers cannot tell a failure from an absent token.
        QCOMPARE(vardek::test::await(f.storage.readAccessToken()), expected.value);
    }

    void cachedUserIsStoredAsCompactJson()
    {
        Fixture f;
        const QJsonObject user{{"id", "u1"}, {"email", "ana@example.com"}, {"mustChangePassword", false}};
        vardek::test::await(f.storage.saveCachedUser(user));
        QCOMPARE(f.entries().value(kCachedUser),
                 QString::fromUtf8(QJsonDocument(user).toJson(QJsonDocument::Compact)));
        QCOMPARE(vardek::test::await(f.storage.readCachedUser()), std::optional<QJsonObject>(user));
    }

    void readCachedUserGivesNullWithoutAUser_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<bool>("readFails");
        // Combines two problems on purpose: broken JSON alone would throw, so a null result shows
        // that the failure is noticed before any parsing.
        QTest::newRow("failed read, even over a broken text") << std::optional<QString>("[1, 2") << true;
        QTest::newRow("absent") << std::optional<QString>() << false;
        // Empty text counts as having no user, whereas text made only of blanks is treated as
        // damaged and throws.
        QTest::newRow("empty text") << std::optional<QString>("") << false;
    }
    void readCachedUserGivesNullWithoutAUser()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(bool, readFails);
        Fixture f;
        if (stored) {
            f.entries()[kCachedUser] = *stored;
        }
        if (readFails) {
            f.keychain->failAlways(Op::read, kCachedUser);
        }
        QCOMPARE(vardek::test::await(f.storage.readCachedUser()), std::optional<QJsonObject>());
    }

    void readCachedUserFailsOnTextThatIsNotAnObject_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("broken JSON") << "{\"id\": ";
        // This row and the next hold well-formed JSON, so parsing alone is not enough: the top
        // level must be an object as well.
        QTest::newRow("a list") << "[{\"id\": \"u1\"}]";
        QTest::newRow("a string") << "\"u1\"";
        QTest::newRow("blanks") << "   ";
    }
    void readCachedUserFailsOnTextThatIsNotAnObject()
    {
        QFETCH(QString, stored);
        Fixture f;
        f.entries()[kCachedUser] = stored;
        // This is the one error the store passes on to callers in these tests. The keychain did
        // answer, but with text that cannot be a user, and that must stay distinguishable from an
        // absent one.
        QVERIFY_THROWS_EXCEPTION(StoredUserDecodeError, vardek::test::await(f.storage.readCachedUser()));
        // The chain is not stuck behind the failure.
        QCOMPARE(show(vardek::test::await(f.storage.readAccessToken())), "null");
    }

    void clearSessionRemovesTheNineSessionKeysInOrder()
    {
        Fixture f;
        f.entries()[kIdentifier] = "device";
        f.entries()[kProof] = "proof";
        // None of the session keys is present, and all nine removals are still expected: the store
        // does not look first whether there is something to delete.
        vardek::test::await(f.storage.clearSession());
        QCOMPARE(f.keychain->callLog(),
                 QStringList({"remove:auth.access_token", "remove:auth.refresh_token", "remove:auth.cached_user",
                              "remove:murvex.access_token", "remove:murvex.refresh_token", "remove:murvex.role",
                              "remove:murvex.organization_id", "remove:murvex.user_id",
                              "remove:murvex.access_expires_at"}));
        // The device's identifier and proof have to outlive the session. QMap lists its keys in
        // ascending order, so the expected list follows the key text and not the order of
        // insertion.
        QCOMPARE(f.entries().keys(), QStringList({kIdentifier, kProof}));
    }

    // --- device proofs

    void readDeviceProofPrefersTheAddressKey_data()
    {
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<std::optional<QString>>("addressProof");
        QTest::addColumn<QString>("expected");
        // Holds the exact reads in order, so a row also fails when the right proof is found with a
        // needless extra read.
        QTest::addColumn<QStringList>("reads");
        const QString addressKey = "device.proof.email.ana.lima@example.com";
        QTest::newRow("address with blanks and capitals")
            << std::optional<QString>("  Ana.Lima@Example.COM ") << std::optional<QString>(" p-ana ") << "'p-ana'"
            << QStringList{addressKey};
        QTest::newRow("address key absent") << std::optional<QString>("ana.lima@example.com")
                                            << std::optional<QString>() << "'p-last'"
                                            << QStringList{addressKey, kProof};
        // Trimmed, this proof is empty and counts as absent, so the last proof is read after all.
        QTest::newRow("address key only blanks") << std::optional<QString>("ana.lima@example.com")
                                                 << std::optional<QString>("  \n") << "'p-last'"
                                                 << QStringList{addressKey, kProof};
        // A proof for the address is stored but must be ignored: a blank address trims to nothing,
        // so no address key is tried and the last proof is the only read.
        QTest::newRow("blank address") << std::optional<QString>("   ") << std::optional<QString>("p-ana")
                                       << "'p-last'" << QStringList{kProof};
        QTest::newRow("no address") << std::optional<QString>() << std::optional<QString>("p-ana") << "'p-last'"
                                    << QStringList{kProof};
    }
    void readDeviceProofPrefersTheAddressKey()
    {
        QFETCH(std::optional<QString>, email);
        QFETCH(std::optional<QString>, addressProof);
        QFETCH(QString, expected);
        QFETCH(QStringList, reads);
        Fixture f;
        // The surrounding blanks check that the fallback value is trimmed just like an address
        // proof: the rows expect 'p-last'.
        f.entries()[kProof] = "  p-last  ";
        if (addressProof) {
            f.entries()["device.proof.email.ana.lima@example.com"] = *addressProof;
        }
        QCOMPARE(show(vardek::test::await(f.storage.readDeviceProof(email))), expected);
        QStringList expectedLog;
        for (const QString &key : reads) {
            expectedLog << "read:" + key;
        }
        QCOMPARE(f.keychain->callLog(), expectedLog);
    }

    void readDeviceProofGivesNullForBlankOrAbsent()
    {
        Fixture f;
        QCOMPARE(show(vardek::test::await(f.storage.readDeviceProof(QString("a@b.c")))), "null");
        // Blanks and a tab trim to nothing, which gives null and not an empty proof.
        f.entries()[kProof] = " \t ";
        QCOMPARE(show(vardek::test::await(f.storage.readDeviceProof())), "null");
    }

    void saveDeviceProofWritesTheAddressKeyThenTheLastProof_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QStringList>("writes");
        // The address is trimmed and lower-cased for the key, as in reading, so a proof saved
        // under one spelling is found under another.
        QTest::newRow("address") << " Ana@Example.com" << QStringList{"device.proof.email.ana@example.com", kProof};
        QTest::newRow("blank address") << "  " << QStringList{kProof};
        QTest::newRow("empty address") << "" << QStringList{kProof};
    }
    void saveDeviceProofWritesTheAddressKeyThenTheLastProof()
    {
        QFETCH(QString, email);
        QFETCH(QStringList, writes);
        Fixture f;
        // The blanks around the proof must reach the keychain unchanged. Trimming belongs to the
        // read side, so an entry can differ from what readDeviceProof returns.
        vardek::test::await(f.storage.saveDeviceProof(" Proof-1 ", email));
        QList<MemoryKeychainBackend::Call> expected;
        for (const QString &key : writes) {
            expected.append({Op::write, key, " Proof-1 "});
        }
        // Compares full calls, values included, where the text log would show only the operation
        // and the key.
        QCOMPARE(f.keychain->calls(), expected);
    }

    void deviceProofKeyIsTrimmedAndLowerCase()
    {
        QCOMPARE(SecureStorage::deviceProofKeyForEmail("\t Ana.Lima@EXAMPLE.com \n"),
                 "device.proof.email.ana.lima@example.com");
    }

    // --- chat-service keys

    void saveMurvexSessionWritesOnlyWhatIsGiven_data()
    {
        QTest::addColumn<QString>("refreshToken");
        QTest::addColumn<std::optional<QString>>("organizationId");
        QTest::addColumn<std::optional<QString>>("userId");
        QTest::addColumn<std::optional<QDateTime>>("expiresAt");
        QTest::addColumn<QList<MemoryKeychainBackend::Call>>("writes");

        // At an offset of 3600 seconds, 10:30:15.250 is 09:30:15.250 in UTC, the text the first
        // row expects for the expiry.
        const QDateTime oneHourAhead(QDate(2026, 3, 1), QTime(10, 30, 15, 250), Qt::OffsetFromUTC, 3600);
        // The order is part of the expectation: the expiry is written before the organisation and
        // user ids, although it is the last argument.
        QTest::newRow("everything")
            << "mr" << std::optional<QString>("org-1") << std::optional<QString>("user-1")
            << std::optional<QDateTime>(oneHourAhead)
            << QList<MemoryKeychainBackend::Call>{{Op::write, "murvex.access_token", "ma"},
                                                  {Op::write, "murvex.refresh_token", "mr"},
                                                  {Op::write, "murvex.role", "member"},
                                                  {Op::write, "murvex.access_expires_at", "2026-03-01T09:30:15.250Z"},
                                                  {Op::write, "murvex.organization_id", "org-1"},
                                                  {Op::write, "murvex.user_id", "user-1"}};
        // An empty refresh token is skipped rather than stored as empty text, and the missing
        // organisation and expiry cause no call at all, not even a removal.
        QTest::newRow("empty refresh token, no organisation")
            << "" << std::optional<QString>() << std::optional<QString>("user-1") << std::optional<QDateTime>()
            << QList<MemoryKeychainBackend::Call>{{Op::write, "murvex.access_token", "ma"},
                                                  {Op::write, "murvex.role", "member"},
                                                  {Op::write, "murvex.user_id", "user-1"}};
        // For the two ids an empty string has the same effect as no value, so callers need not
        // convert one into the other.
        QTest::newRow("empty organisation and user ids")
            << "mr" << std::optional<QString>("") << std::optional<QString>("") << std::optional<QDateTime>()
            << QList<MemoryKeychainBackend::Call>{{Op::write, "murvex.access_token", "ma"},
                                                  {Op::write, "murvex.refresh_token", "mr"},
                                                  {Op::write, "murvex.role", "member"}};
    }
    void saveMurvexSessionWritesOnlyWhatIsGiven()
    {
        QFETCH(QString, refreshToken);
        QFETCH(std::optional<QString>, organizationId);
        QFETCH(std::optional<QString>, userId);
        QFETCH(std::optional<QDateTime>, expiresAt);
        QFETCH(QList<MemoryKeychainBackend::Call>, writes);
        Fixture f;
        vardek::test::await(
            f.storage.saveMurvexSession("ma", refreshToken, "member", organizationId, userId, expiresAt));
        QCOMPARE(f.keychain->calls(), writes);
    }

    void keysThatAreNotWrittenKeepTheirValue()
    {
        Fixture f;
        f.entries()["murvex.refresh_token"] = "old-refresh";
        f.entries()["murvex.organization_id"] = "old-org";
        // Leaving a part out does not clear it. The store then holds a mixture, here user-2
        // together with old-org, until the old keys are overwritten or removed, for example by
        // clearSession.
        vardek::test::await(f.storage.saveMurvexSession("new-access", "", "member", std::nullopt, "user-2"));
        QCOMPARE(show(vardek::test::await(f.storage.readMurvexAccessToken())), "'new-access'");
        QCOMPARE(show(vardek::test::await(f.storage.readMurvexRefreshToken())), "'old-refresh'");
        QCOMPARE(show(vardek::test::await(f.storage.readMurvexOrganizationId())), "'old-org'");
        QCOMPARE(show(vardek::test::await(f.storage.readMurvexUserId())), "'user-2'");
        QCOMPARE(show(vardek::test::await(f.storage.readMurvexExpiresAt())), "null");
    }

    // --- other keys

    void prefixedKeysJoinTheCallersPart()
    {
        Fixture f;
        vardek::test::await(f.storage.saveChatHides("user-1", R"([{"groupId":"g","messageId":"m"}])"));
        // The caller joins user and thread itself; the store only puts its prefix in front.
        // Seeding the full key by hand verifies that prefix, which a save followed by a read could
        // not.
        f.entries()["chat.reactions.user-1.thread-9"] = "{}";
        QCOMPARE(show(vardek::test::await(f.storage.readChatHides("user-1"))),
                 R"('[{"groupId":"g","messageId":"m"}]')");
        QCOMPARE(show(vardek::test::await(f.storage.readChatReactions("user-1.thread-9"))), "'{}'");
        vardek::test::await(f.storage.saveAnnotationLastSync(
            "lesson-3", QDateTime(QDate(2026, 1, 2), QTime(23, 59, 59, 7), Qt::OffsetFromUTC, -5 * 3600)));
        QCOMPARE(f.entries().value("annotations.last_sync.lesson-3"), "2026-01-03T04:59:59.007Z");
    }

    void timesAreUtcWithMilliseconds_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("utc") << QDateTime(QDate(2026, 1, 15), QTime(9, 0, 0, 123), Qt::UTC)
                             << "2026-01-15T09:00:00.123Z";
        // The fraction is written even when it is zero, so that all stored times have the same
        // shape.
        QTest::newRow("whole second") << QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC)
                                      << "2026-01-15T09:00:00.000Z";
        // Taking 5 h 30 min from 02:00:00.005 gives 20:30:00.005 on the day before, which here
        // changes the month and the year too.
        QTest::newRow("offset +05:30 crossing midnight")
            << QDateTime(QDate(2026, 1, 1), QTime(2, 0, 0, 5), Qt::OffsetFromUTC, 5 * 3600 + 1800)
            << "2025-12-31T20:30:00.005Z";
    }
    void timesAreUtcWithMilliseconds()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, expected);
        QCOMPARE(SecureStorage::formatUtc(time), expected);
    }

    void preferencesRoundTrip()
    {
        Fixture f;
        // False is the more telling value for a round trip: it must come back as a present false
        // and not be mistaken for an absent entry.
        vardek::test::await(f.storage.write(kRailKey, false));
        vardek::test::await(f.storage.write(kBuildKey, 120));
        // Checks the raw text as well, since a change of format that still round-trips would make
        // entries already stored unreadable.
        QCOMPARE(f.entries().value(kRail), "false");
        QCOMPARE(f.entries().value(kBuild), "120");
        QCOMPARE(vardek::test::await(f.storage.read(kRailKey)), std::optional<bool>(false));
        QCOMPARE(vardek::test::await(f.storage.read(kBuildKey)), std::optional<int>(120));
    }

    void readRailExpandedAcceptsOnlyTheTwoWords_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<std::optional<bool>>("expected");
        QTest::newRow("true") << std::optional<QString>("true") << std::optional<bool>(true);
        QTest::newRow("false") << std::optional<QString>("false") << std::optional<bool>(false);
        // Matching is exact, with no folding of case and no trimming. Text that does not match
        // gives the same empty result as a missing entry, so the caller sees no error.
        QTest::newRow("TRUE") << std::optional<QString>("TRUE") << std::optional<bool>();
        QTest::newRow("with a blank") << std::optional<QString>("true ") << std::optional<bool>();
        QTest::newRow("1") << std::optional<QString>("1") << std::optional<bool>();
        QTest::newRow("absent") << std::optional<QString>() << std::optional<bool>();
    }
    void readRailExpandedAcceptsOnlyTheTwoWords()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(std::optional<bool>, expected);
        Fixture f;
        if (stored) {
            f.entries()[kRail] = *stored;
        }
        QCOMPARE(vardek::test::await(f.storage.read(kRailKey)), expected);
    }

    void readDismissedUpdateBuildNeedsAnInteger_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<std::optional<int>>("expected");
        QTest::newRow("120") << std::optional<QString>("120") << std::optional<int>(120);
        QTest::newRow("negative") << std::optional<QString>("-4") << std::optional<int>(-4);
        // The whole text has to be a number; the leading 12 is not salvaged. The same holds for
        // "12.0", although its value is a whole number.
        QTest::newRow("12a") << std::optional<QString>("12a") << std::optional<int>();
        QTest::newRow("decimal") << std::optional<QString>("12.0") << std::optional<int>();
        QTest::newRow("empty") << std::optional<QString>("") << std::optional<int>();
        QTest::newRow("absent") << std::optional<QString>() << std::optional<int>();
    }
    void readDismissedUpdateBuildNeedsAnInteger()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(std::optional<int>, expected);
        Fixture f;
        if (stored) {
            f.entries()[kBuild] = *stored;
        }
        QCOMPARE(vardek::test::await(f.storage.read(kBuildKey)), expected);
    }

    // Queued operations finish even when the store itself is gone.
    void queuedOperationsOutliveTheStore()
    {
        // Built without the fixture because here the store has to be destroyed while its keychain
        // lives on. With default options it also holds no pointer to a manual clock.
        auto keychain = std::make_shared<MemoryKeychainBackend>();
        // The futures are declared outside the inner block so that they can be awaited after the
        // store is gone.
        SharedFuture<void> save;
        SharedFuture<std::optional<QString>> read;
        {
            SecureStorage storage(keychain);
            save = share(storage.saveTokens("a", "r"));
            read = share(storage.readAccessToken());
        }
        // The read was still queued when the store was destroyed, yet it must run after the save
        // and find 'a'. Code inside queued operations therefore has to own what it uses and must
        // not reach back into the store object.
        awaitFuture(save);
        QCOMPARE(show(awaitFuture(read)), "'a'");
    }
};

// Supplies a QCoreApplication, whose event loop the awaits and settle() need, without requiring a
// display. The moc include that follows is needed because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_GUILESS_MAIN(SecureStorageTest)
#include "tst_secure_storage.moc"
