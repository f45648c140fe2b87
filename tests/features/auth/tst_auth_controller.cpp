// The session owner against the fake provider service and an in-memory keychain: restore,
// sign-in, sign-out, forced ends, password change, user replacement and the chat-session exchange.

#include "app/shell_tab_pages.h"
#include "core/async/clock_provider.h"
#include "core/device/device_providers.h"
#include "core/network/api_exception.h"
#include "core/network/network_providers.h"
#include "core/state/settled_value.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_controller.h"
#include "features/murvex/application/course_chat_providers.h"
#include "features/shell/application/shell_tab_providers.h"
#include "support/await.h"
#include "support/fake_device_info_source.h"
#include "support/manual_clock.h"
#include "support/test_app.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::auth;
using namespace vardek::test;
using namespace std::chrono_literals;
namespace keys = vardek::keychain_keys;

namespace {

// The key names are narrow strings, while the keychain map is keyed by QString, so lookups pass
// through here.
QString key(const char *name)
{
    return QString::fromUtf8(name);
}

// The order of this list counts: the sign-out test appends it to the three session keys and
// compares the result with the recorded removals one by one. A new chat entry has to be added here
// at the position in which sign-out removes it.
const QStringList kMurvexKeys{key(murvex::murvexAccessTokenKey.name), key(murvex::murvexRefreshTokenKey.name), key(murvex::murvexRoleKey.name),
                              key(murvex::murvexOrganizationIdKey.name), key(murvex::murvexUserIdKey.name),
                              key(murvex::murvexAccessExpiresAtKey.name)};

// Each entry gets its own key name behind "old-", so a leftover can't be mistaken for what an
// exchange writes, such as a user id beginning with "murvex-".
void putMurvexSession(TestApp &app)
{
    for (const QString &k : kMurvexKeys) {
        app.keychain->entries().insert(k, QStringLiteral("old-") + k);
    }
}

// One surviving entry is enough for true. The negated form is therefore the strong check, as it
// proves that the whole list is gone, while a plain true would not prove a complete session.
bool hasAnyMurvexKey(const TestApp &app)
{
    for (const QString &k : kMurvexKeys) {
        if (app.keychain->entries().contains(k)) {
            return true;
        }
    }
    return false;
}

// A missing or unparsable entry yields an empty object, so a lookup on it gives an empty string or
// 0 and the comparison in the test fails instead of crashing.
QJsonObject cachedUser(const TestApp &app)
{
    return QJsonDocument::fromJson(app.keychain->entries().value(key(keys::kCachedUser)).toUtf8()).object();
}

shell::StudentTab studentTab(TestApp &app)
{
    return app.container->read(shell::studentShellTabProvider);
}

void login(TestApp &app, const FakeUser &user)
{
    // Reading the state first lets the restore on start-up finish, so that it can't overlap with
    // the sign-in and publish its signed-out result afterwards.
    app.authState();
    await(app.auth().login(user.email, user.password));
}

// A sign-in is followed by the chat's session exchange, a request with the session's token. A
// test that scripts the answers of later requests lets it finish first, so it takes none of them.
void settleChatExchange(TestApp &app)
{
    const auto exchanger = app.container->read(murvex::murvexSessionExchangerProvider);
    // The count is awaited before settled() so that the wait covers the exchange of this sign-in
    // and not the idle moment before it. Use this only for users who do get an exchange: one who
    // must change the password gets none, and the wait would time out.
    QTRY_VERIFY(exchanger->exchanges() > 0);
    await(exchanger->settled());
}

// Runs the task to its end and turns its ApiException into a code. A task that succeeds gives
// ErrorCode::unknown, so comparing with a specific code fails both for a wrong error and for no
// error. Exceptions of other types pass through to the test.
ErrorCode failureCode(QCoro::Task<> task)
{
    try {
        await(std::move(task));
    } catch (const ApiException &error) {
        return error.errorCode();
    }
    return ErrorCode::unknown;
}

} // namespace

// Each test builds its own TestApp, so no keychain entry, scripted answer or session passes from
// one to the next. Things that should happen later are polled with QTRY macros; things that should
// not happen are checked after processing events for a fixed time, since an immediate check would
// pass before a late request had its chance.
class AuthControllerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- restore

    void restoreWithoutUsableTokenRemovesNothing_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("no token") << "none";
        QTest::newRow("empty token") << "empty";
        QTest::newRow("token read fails") << "fails";
        // In this row the token itself is readable. A cached user that can't be read is treated
        // like a failed token read, unlike one that is known to be absent, which the next test
        // covers.
        QTest::newRow("cached user read fails") << "cached-fails";
    }

    void restoreWithoutUsableTokenRemovesNothing()
    {
        QFETCH(QString, setup);
        TestApp app;
        app.storeSession(app.student());
        // Chat entries are seeded as well, so that there is something of each kind a wrong
        // clean-up could remove.
        putMurvexSession(app);
        if (setup == "none") {
            app.keychain->entries().remove(key(keys::kAccessToken));
        } else if (setup == "empty") {
            app.keychain->entries().insert(key(keys::kAccessToken), QString());
        } else if (setup == "fails") {
            app.keychain->failAlways(MemoryKeychainBackend::Operation::read, key(keys::kAccessToken));
        } else {
            app.keychain->failAlways(MemoryKeychainBackend::Operation::read, key(keys::kCachedUser));
        }
        // The copy is taken after the setup has made its change, so the comparison below covers
        // the altered entry too. Comparing whole maps catches additions and changed values as well
        // as removals.
        const auto before = app.keychain->entries();

        const AuthState state = app.authState();

        QCOMPARE(state, AuthState::signedOut());
        QCOMPARE(app.keychain->entries(), before);
        // Without a usable token and cached user, the restore has to decide locally and not ask
        // the service.
        QCOMPARE(app.service.count("GET", "/auth/me"), 0);
    }

    void restoreWithTokenButNoCachedUserClearsTheSession()
    {
        TestApp app;
        app.storeSession(app.student());
        putMurvexSession(app);
        // The read succeeds here and finds nothing, so the session is known to be incomplete. That
        // is why both tokens and the chat entries go, whereas after a failed read they would stay.
        app.keychain->entries().remove(key(keys::kCachedUser));

        QCOMPARE(app.authState(), AuthState::signedOut());
        QVERIFY(!app.keychain->entries().contains(key(keys::kAccessToken)));
        QVERIFY(!app.keychain->entries().contains(key(keys::kRefreshToken)));
        QVERIFY(!hasAnyMurvexKey(app));
    }

    void restoreWithUnreadableCachedUserRemovesOnlyTheChatSession_data()
    {
        QTest::addColumn<QString>("cached");
        QTest::newRow("not JSON") << "{not json";
        QTest::newRow("a JSON list") << "[1,2]";
        // This row is valid JSON and an object, so it gets past parsing and is refused only
        // because a field of the user is absent.
        QTest::newRow("no permissions") << R"({"id":"u","email":"e","firstName":"f","lastName":"l","mustChangePassword":false})";
    }

    void restoreWithUnreadableCachedUserRemovesOnlyTheChatSession()
    {
        QFETCH(QString, cached);
        TestApp app;
        app.storeSession(app.student());
        putMurvexSession(app);
        app.keychain->entries().insert(key(keys::kCachedUser), cached);

        QCOMPARE(app.authState(), AuthState::signedOut());
        QVERIFY(app.keychain->entries().contains(key(keys::kAccessToken)));
        QVERIFY(app.keychain->entries().contains(key(keys::kRefreshToken)));
        // The unreadable text has to remain exactly as it was, along with both tokens. Only the
        // chat entries are dropped, although the resulting state is the same signed-out one as
        // when everything is cleared.
        QCOMPARE(app.keychain->entries().value(key(keys::kCachedUser)), cached);
        QVERIFY(!hasAnyMurvexKey(app));
    }

    void restoreConfirmsTheUserAndExchangesTheChatSession()
    {
        TestApp app;
        app.storeSession(app.student());
        // The name changes after the session was stored, so the cached user still has the old one.
        // Finding "Renamed" in the state and in the cache then proves that the service's answer
        // was used and written back.
        app.student().firstName = QStringLiteral("Renamed");

        const AuthState state = app.authState();

        QCOMPARE(state.status, AuthStatus::authenticated);
        QCOMPARE(state.user->firstName, QStringLiteral("Renamed"));
        QCOMPARE(cachedUser(app).value("firstName").toString(), QStringLiteral("Renamed"));
        // The restore does not wait for the chat exchange, so the entries may appear after the
        // state has settled and must be polled for.
        QTRY_VERIFY(app.keychain->entries().contains(key(murvex::murvexAccessTokenKey.name)));
        QCOMPARE(app.keychain->entries().value(key(murvex::murvexUserIdKey.name)), QStringLiteral("murvex-") + app.student().id);
        QCOMPARE(app.service.count("POST", "/auth/murvex-session"), 1);
    }

    void restoreFallsBackToTheCachedUserWhenTheServiceFails_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("no connection") << "closed";
        QTest::newRow("server error") << "500";
        QTest::newRow("unreadable user") << "garbage";
    }

    void restoreFallsBackToTheCachedUserWhenTheServiceFails()
    {
        QFETCH(QString, failure);
        TestApp app;
        app.storeSession(app.student());
        if (failure == "closed") {
            // With the server closed the request gets no answer at all, in contrast to the other
            // two rows, where an answer arrives but can't be used.
            app.service.server().close();
        } else if (failure == "500") {
            app.service.scriptForever("GET", "/auth/me",
                                      FakeProviderService::failure(500, "INTERNAL_SERVER_ERROR", "Boom"));
        } else {
            // The answer reports success but its user has only an id, so it fails on decoding. The
            // restore has to treat this like a failed request and not sign the user out.
            app.service.scriptForever("GET", "/auth/me", FakeProviderService::ok(QJsonObject{{"id", "x"}}));
        }

        const AuthState state = app.authState();

        QCOMPARE(state.status, AuthStatus::authenticated);
        QCOMPARE(state.user->id, app.student().id);
        // An exchange would start after the state has settled, so the zero count means something
        // only after this pause. A user who was not confirmed by the service stays signed in but
        // gets no chat session.
        processEventsFor(150ms);
        QCOMPARE(app.service.count("POST", "/auth/murvex-session"), 0);
        QVERIFY(!hasAnyMurvexKey(app));
    }

    void restoreRefusedBecauseTheDeviceWasReset()
    {
        TestApp app;
        const IssuedSession session = app.storeSession(app.student());
        // The tokens are already in the keychain when the device is revoked, so the app learns of
        // it only from the refusal of its first request during the restore.
        app.service.revokeDevice(session.deviceId);

        const AuthState state = app.authState();

        QCOMPARE(state.status, AuthStatus::unauthenticated);
        // Comparing the optional first protects the next line: if there were no banner, this check
        // would fail and leave the test before the dereference. The next line then pins the exact
        // wording, which a comparison with bannerForReason alone would not.
        QCOMPARE(state.bannerMessage, std::optional<QString>(AuthController::bannerForReason(ErrorCode::deviceRevoked)));
        QCOMPARE(*state.bannerMessage, QStringLiteral("This device was reset by an administrator. Please sign in again."));
        // The state is published without waiting for the keychain, so the removal is polled for.
        QTRY_VERIFY(!app.keychain->entries().contains(key(keys::kAccessToken)));
        QVERIFY(!app.keychain->entries().contains(key(keys::kCachedUser)));
    }

    void restoreTakesTheFreshPasswordFlag_data()
    {
        QTest::addColumn<bool>("cachedMustChange");
        QTest::addColumn<bool>("freshMustChange");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("exchanges");
        // The cached flag is true and the fresh one false, so the user ends up authenticated with
        // one exchange. The row below is the reverse: false in the cache and true from the service
        // gives mustChangePassword and no exchange. In both, the cached value must lose.
        QTest::newRow("cached must, fresh need not") << true << false << int(AuthStatus::authenticated) << 1;
        QTest::newRow("fresh must") << false << true << int(AuthStatus::mustChangePassword) << 0;
    }

    void restoreTakesTheFreshPasswordFlag()
    {
        QFETCH(bool, cachedMustChange);
        QFETCH(bool, freshMustChange);
        QFETCH(int, status);
        QFETCH(int, exchanges);
        TestApp app;
        // This is a copy, so setting its flag changes only what gets stored as the cached user.
        // The assignment after storeSession goes to the service's own user, which is how the two
        // come to disagree.
        FakeUser cached = app.student();
        cached.mustChangePassword = cachedMustChange;
        app.storeSession(cached);
        app.student().mustChangePassword = freshMustChange;

        QCOMPARE(int(app.authState().status), status);
        processEventsFor(150ms);
        QCOMPARE(app.service.count("POST", "/auth/murvex-session"), exchanges);
    }

    // --- sign-in

    void signInStoresTheSessionAndResetsSessionState()
    {
        TestApp app;
        app.authState();
        // The tab is moved away from home first, as otherwise the later check for home would pass
        // even if the sign-in reset nothing.
        state::setState(*app.container, shell::studentShellTabProvider, shell::StudentTab::alerts);

        await(app.auth().login(app.student().email, app.student().password));

        const AuthState state = app.authState();
        QCOMPARE(state.status, AuthStatus::authenticated);
        QCOMPARE(state.user->email, app.student().email);
        QVERIFY(!app.keychain->entries().value(key(keys::kAccessToken)).isEmpty());
        QVERIFY(!app.keychain->entries().value(key(keys::kRefreshToken)).isEmpty());
        QCOMPARE(cachedUser(app).value("id").toString(), app.student().id);
        // The device proof is kept twice, under a key derived from the email and under a general
        // key. Both have to hold the same value after a sign-in.
        const QString proof = app.keychain->entries().value(SecureStorage::deviceProofKeyForEmail(app.student().email));
        QVERIFY(!proof.isEmpty());
        QCOMPARE(app.keychain->entries().value(key(keys::kDeviceProof)), proof);
        QCOMPARE(studentTab(app), shell::StudentTab::home);
        QTRY_VERIFY(app.keychain->entries().contains(key(murvex::murvexAccessTokenKey.name)));

        const QJsonObject device = app.service.last("POST", "/auth/login")->jsonObject().value("device").toObject();
        QCOMPARE(device.value("platform").toString(), QStringLiteral("DESKTOP"));
        QCOMPARE(device.value("deviceName").toString(), QStringLiteral("Test computer"));
        QVERIFY(!device.value("deviceIdentifier").toString().isEmpty());
    }

    void signInOfAUserWhoMustChangeThePassword()
    {
        TestApp app;
        app.student().mustChangePassword = true;
        login(app, app.student());

        QCOMPARE(app.authState().status, AuthStatus::mustChangePassword);
        processEventsFor(150ms);
        QCOMPARE(app.service.count("POST", "/auth/murvex-session"), 0);
    }

    void signInWithWrongPasswordLeavesTheStateAlone()
    {
        TestApp app;
        app.authState();
        // Here the tab must survive: the reset of session state belongs to a successful sign-in,
        // not to an attempt.
        state::setState(*app.container, shell::studentShellTabProvider, shell::StudentTab::learning);

        QCOMPARE(failureCode(app.auth().login(app.student().email, QStringLiteral("wrong"))),
                 ErrorCode::invalidCredentials);
        QCOMPARE(app.authState(), AuthState::signedOut());
        QCOMPARE(studentTab(app), shell::StudentTab::learning);
        // Refused credentials must not be taken for an expired access token, which would set off a
        // refresh.
        QCOMPARE(app.service.count("POST", "/auth/refresh"), 0);
    }

    void signInAnswerWithAnEmptyDeviceProofStoresNone()
    {
        TestApp app;
        const FakeUser &user = app.student();
        app.service.script("POST", "/auth/login",
                           FakeProviderService::ok(QJsonObject{{"accessToken", "a.b.c"},
                                                               {"refreshToken", "r"},
                                                               {"accessTokenExpiresInSeconds", 900},
                                                               {"user", user.toJson()},
                                                               {"deviceProof", ""}}));
        login(app, user);

        QCOMPARE(app.authState().status, AuthStatus::authenticated);
        // Checking contains() rather than the value tells an absent entry from one stored empty.
        // The empty proof must not create either of the two entries.
        QVERIFY(!app.keychain->entries().contains(key(keys::kDeviceProof)));
        QVERIFY(!app.keychain->entries().contains(SecureStorage::deviceProofKeyForEmail(user.email)));
    }

    // --- sign-out

    void signOutTellsTheServiceAndClearsTheSessionInOrder()
    {
        TestApp app;
        login(app, app.student());
        // Signing out before the exchange has finished would leave the chat entries to chance, and
        // the list of removals below would then depend on timing.
        QTRY_VERIFY(app.keychain->entries().contains(key(murvex::murvexAccessTokenKey.name)));
        const QString refreshToken = app.keychain->entries().value(key(keys::kRefreshToken));
        state::setState(*app.container, shell::studentShellTabProvider, shell::StudentTab::account);
        // Dropping the calls recorded so far leaves only those of the sign-out to be compared.
        app.keychain->clearCalls();

        await(app.auth().logout());

        QCOMPARE(app.authState(), AuthState::signedOut());
        QCOMPARE(app.service.last("POST", "/auth/logout")->jsonObject().value("refreshToken").toString(), refreshToken);
        QStringList removals;
        for (const auto &call : app.keychain->calls()) {
            if (call.operation == MemoryKeychainBackend::Operation::remove) {
                removals << call.key;
            }
        }
        // The expected order is access token, refresh token, cached user and then the chat
        // entries. The comparison is exact, so an extra, missing or repeated removal fails too.
        QCOMPARE(removals, QStringList({key(keys::kAccessToken), key(keys::kRefreshToken), key(keys::kCachedUser)}) +
                               kMurvexKeys);
        QCOMPARE(studentTab(app), shell::StudentTab::home);
        // The identifier and the proof describe the device and not the session, so they have to
        // outlast the sign-out.
        QVERIFY(app.keychain->entries().contains(key(keys::kDeviceIdentifier)));
        QVERIFY(app.keychain->entries().contains(key(keys::kDeviceProof)));
    }

    void signOutRefreshesATokenAboutToExpire()
    {
        TestApp app;
        // The lifetime applies to tokens issued from now on, so it has to be set before the
        // sign-in. Ten seconds is short enough for the client to count the token as about to
        // expire.
        app.service.setAccessTokenTtl(10s);
        login(app, app.student());

        await(app.auth().logout());

        QCOMPARE(app.service.count("POST", "/auth/refresh"), 1);
        const auto logoutRequest = app.service.last("POST", "/auth/logout");
        QVERIFY(logoutRequest);
        const auto refreshAnswer = app.service.requests("POST", "/auth/refresh").first();
        // Sequence numbers give the order in which the service saw the requests, so this shows
        // that the refresh came before the logout request. The bearer check after it rules out a
        // logout sent without a token.
        QVERIFY(logoutRequest->sequence > refreshAnswer.sequence);
        QVERIFY(logoutRequest->bearerToken() != QString());
        QCOMPARE(app.authState(), AuthState::signedOut());
    }

    void signOutWhoseRefreshIsRefusedShowsNoBanner()
    {
        TestApp app;
        app.service.setAccessTokenTtl(10s);
        login(app, app.student());
        // The same kind of refusal ends a running session with a banner, but here the user asked
        // to leave. The result must equal the plain signed-out state, and no logout request
        // follows since there is no valid token to send with it.
        app.service.script("POST", "/auth/refresh",
                           FakeProviderService::failure(401, "INVALID_REFRESH_TOKEN", "Refresh token is invalid."));

        await(app.auth().logout());

        QCOMPARE(app.authState(), AuthState::signedOut());
        QCOMPARE(app.service.count("POST", "/auth/logout"), 0);
    }

    // --- forced end of the session

    void refusedRefreshEndsTheSessionWithItsBanner()
    {
        TestApp app;
        login(app, app.student());
        state::setState(*app.container, shell::studentShellTabProvider, shell::StudentTab::learning);
        const QString deviceId = app.service.devices(app.student().id).first().id;
        app.service.revokeDevice(deviceId);

        // The client is passed as a parameter and not captured. A coroutine keeps its parameters
        // in its own frame, whereas captures live in the lambda object, a temporary that may be
        // gone when the coroutine resumes. The other request lambdas here follow the same rule.
        QCOMPARE(failureCode([](std::shared_ptr<ApiClient> api) -> QCoro::Task<> {
                     co_await api->get(QStringLiteral("/auth/me"));
                 }(app.api)),
                 ErrorCode::deviceRevoked);

        // The caller gets its error independently of the controller's handling of the ended
        // session, so the state is polled for.
        QTRY_COMPARE(app.authState().status, AuthStatus::unauthenticated);
        QCOMPARE(*app.authState().bannerMessage, AuthController::bannerForReason(ErrorCode::deviceRevoked));
        QTRY_VERIFY(!app.keychain->entries().contains(key(keys::kCachedUser)));
        QCOMPARE(studentTab(app), shell::StudentTab::home);
    }

    void twoExpirySignalsOfOneSessionEndItOnce()
    {
        TestApp app;
        login(app, app.student());
        settleChatExchange(app);
        // The first end waits on the push registration's removal, so the second signal arrives
        // while it is still being handled; keychain deletes fail so the second refresh can run.
        auto registrar = app.container->read(murvex::courseChatPushRegistrarProvider);
        // The registrar needs a token of its own, or there would be no removal for the first end
        // to wait on.
        registrar->setToken(QStringLiteral("push-token"));
        app.service.script("DELETE", "/push-tokens", FakeProviderService::ok().withDelay(200ms));
        app.keychain->failAlways(MemoryKeychainBackend::Operation::remove, QString());
        app.service.expireAccessTokens();
        // Scripted answers are used in order: the first refresh is told the token was reused, the
        // second that the device was revoked. The differing reasons let the banner check below
        // show which of the two signals was handled.
        app.service.script("POST", "/auth/refresh",
                           FakeProviderService::failure(401, "REFRESH_TOKEN_REUSED", "Reused."));
        app.service.script("POST", "/auth/refresh", FakeProviderService::failure(401, "DEVICE_REVOKED", "Reset."));

        int ends = 0;
        auto subscription = app.container->listen(
            auth::authControllerProvider,
            [&ends](const auto *, const auto &next) {
                // The null check skips notifications that carry no value. Counting transitions is
                // needed because a second end would leave the same final status and go unnoticed.
                if (next.valueOrNull() && next.valueOrNull()->status == AuthStatus::unauthenticated) {
                    ++ends;
                }
            });
        auto call = [](std::shared_ptr<ApiClient> api) -> QCoro::Task<> { co_await api->get(QStringLiteral("/auth/me")); };
        QCOMPARE(failureCode(call(app.api)), ErrorCode::unauthorized);
        QCOMPARE(failureCode(call(app.api)), ErrorCode::unauthorized);
        // The two calls run one after the other, each failing before the next begins. Two
        // refreshes prove that the second signal was really raised, without which a single end
        // would show nothing.
        QCOMPARE(app.service.count("POST", "/auth/refresh"), 2);

        QTRY_COMPARE(app.authState().status, AuthStatus::unauthenticated);
        // The wait of 300 ms is longer than the 200 ms delay of the push removal, so a second end
        // queued behind the first would have shown by now.
        processEventsFor(300ms);
        QCOMPARE(ends, 1);
        QCOMPARE(*app.authState().bannerMessage, AuthController::bannerForReason(ErrorCode::refreshTokenReused));
        QCOMPARE(app.service.count("DELETE", "/push-tokens"), 1);
    }

    // Two instances of the program on one keychain refresh at once with the same refresh token.
    // The service takes the first, answers the second "refresh token reused" and ends the whole
    // sign-in; the second instance ends its session and removes the tokens they share. The first,
    // left without tokens, must end its session too at its next request, not stay signed in
    // sending requests without a token.
    void bothInstancesEndASessionTheServiceEnded()
    {
        // Declared before the app and the other container because both hold a pointer to it, and
        // locals are destroyed in reverse order.
        ManualClock clock;
        TestApp app({.clock = &clock});
        login(app, app.student());
        settleChatExchange(app);

        // The other instance: its own store and client over the same keychain.
        QTemporaryDir otherData;
        SecureStorage::Options storageOptions;
        storageOptions.clock = &clock;
        storageOptions.appSupportDirectory = otherData.path();
        // Only the keychain is shared. With a separate store and client, the two instances can't
        // join in one refresh and have to send one each.
        const auto otherStorage = std::make_shared<SecureStorage>(app.keychain, storageOptions);
        ApiClient::Options apiOptions;
        apiOptions.baseUrl = app.service.apiBaseUrl();
        apiOptions.clock = &clock;
        const auto otherApi = std::make_shared<ApiClient>(otherStorage, apiOptions);
        state::Container other;
        other.overrideWithValue(clockProvider, static_cast<Clock *>(&clock));
        other.overrideWithValue(secureStorageProvider, otherStorage);
        other.overrideWithValue(apiClientProvider, otherApi);
        app::useShellTabPages(other);
        other.overrideWithValue(deviceInfoSourceProvider, std::shared_ptr<DeviceInfoSource>(std::make_shared<FakeDeviceInfoSource>(
                                                               QStringLiteral("Test computer"))));
        const auto otherState = [&other] { return state::settledValue(other, auth::authControllerProvider); };
        // The second instance never signs in: it restores the session that the first one left in
        // the keychain.
        QCOMPARE(await(otherState()).requireValue().status, AuthStatus::authenticated);
        // Its exchange is a request with the token as well, so it has to be over before the tokens
        // expire and the refresh answers are scripted.
        await(other.read(murvex::murvexSessionExchangerProvider)->settled());

        // Both refresh with the same token before either answer comes.
        app.service.expireAccessTokens();
        // Both answers come from the real route, each held back by one second on the manual clock,
        // so neither instance can see new tokens before the other has sent its request.
        app.service.script("POST", "/auth/refresh", FakeResponse::fromRoute().withDelay(1s), 2);
        auto call = [](std::shared_ptr<ApiClient> api) -> QCoro::Task<> { co_await api->get(QStringLiteral("/auth/me")); };
        const SharedFuture<void> first = share(call(app.api));
        const SharedFuture<void> second = share(call(otherApi));
        // The clock is moved only after both requests have reached the service. Advancing earlier
        // could release the first answer while the second instance had not yet read the shared
        // refresh token.
        QTRY_COMPARE(app.service.count("POST", "/auth/refresh"), 2);
        clock.advance(1s);
        // Which of the two requests succeeds is not fixed, so errors are ignored. What matters is
        // that both are finished before the next round.
        for (const SharedFuture<void> &request : {first, second}) {
            try {
                awaitFuture(request);
            } catch (const ApiException &) {
            }
        }

        // The screens of each instance go on reading.
        for (const auto &api : {app.api, otherApi}) {
            try {
                await(call(api));
            } catch (const ApiException &) {
            }
        }
        QTRY_COMPARE(app.authState().status, AuthStatus::unauthenticated);
        // The provider is read without waiting, so it may hold no value at the moment; the null
        // check has to come before the status.
        QTRY_VERIFY(other.read(auth::authControllerProvider).valueOrNull()
                    && other.read(auth::authControllerProvider).valueOrNull()->status == AuthStatus::unauthenticated);
        QVERIFY(app.authState().bannerMessage);
        QVERIFY(other.read(auth::authControllerProvider).valueOrNull()->bannerMessage);
    }

    // Nobody is signed in: a 401 without tokens ends nothing and shows no banner.
    void aSignedOutAppIgnoresAnEndWithoutTokens()
    {
        TestApp app;
        QCOMPARE(app.authState().status, AuthStatus::unauthenticated);
        QCOMPARE(failureCode([](std::shared_ptr<ApiClient> api) -> QCoro::Task<> {
                     co_await api->get(QStringLiteral("/auth/me"));
                 }(app.api)),
                 ErrorCode::unauthorized);
        // An end of the session would be handled after the request has failed, so the events are
        // given time before the state and the banner are checked.
        processEventsFor(100ms);
        QCOMPARE(app.authState().status, AuthStatus::unauthenticated);
        QVERIFY(!app.authState().bannerMessage);
    }

    // --- user replacement

    void forbiddenAnswerReloadsTheUserOnce()
    {
        TestApp app;
        // The route demands a permission the student lacks, so the call is refused as forbidden
        // while the token remains valid.
        app.service.protectedRoute("GET", "/reports", [](const RecordedRequest &, AuthContext &) {
            return FakeProviderService::ok(QJsonArray{});
        }, {QStringLiteral("reports.read")});
        login(app, app.student());
        // Granted at the service after the sign-in, so the app can learn of it only by reloading
        // the user. It is not the permission the route asks for, so both calls still fail.
        app.student().permissions << QStringLiteral("audit.read");
        // With the reload held for 200 ms, the second refusal arrives while the first reload is
        // still running and has to share it. A fast answer could let two separate reloads pass one
        // after the other.
        app.service.script("GET", "/auth/me", FakeResponse::fromRoute().withDelay(200ms));

        auto call = [](std::shared_ptr<ApiClient> api) -> QCoro::Task<> { co_await api->get(QStringLiteral("/reports")); };
        auto first = share(call(app.api));
        auto second = share(call(app.api));
        QVERIFY_THROWS_EXCEPTION(ApiException, awaitFuture(first));
        QVERIFY_THROWS_EXCEPTION(ApiException, awaitFuture(second));

        QTRY_VERIFY(app.authState().user->canReadAudit());
        QCOMPARE(app.service.count("GET", "/auth/me"), 1);
        QVERIFY(cachedUser(app).value("permissions").toArray().contains(QStringLiteral("audit.read")));
    }

    void refreshedUserReplacesOnlyTheSameUser_data()
    {
        QTest::addColumn<bool>("sameUser");
        QTest::newRow("same id") << true;
        QTest::newRow("another id") << false;
    }

    void refreshedUserReplacesOnlyTheSameUser()
    {
        QFETCH(bool, sameUser);
        TestApp app;
        login(app, app.student());
        // The exchange must be finished before the tokens expire, or it could be the request that
        // takes the scripted refresh answer.
        settleChatExchange(app);
        FakeUser refreshed = sameUser ? app.student() : app.admin();
        refreshed.lastName = QStringLiteral("Refreshed");
        app.service.expireAccessTokens();
        // Tokens the service really issued: should a second refresh come (a slow run), it succeeds
        // instead of ending the session.
        const IssuedSession issued = app.service.issueSession(app.student().id);
        // The tokens belong to the student in both rows; only the user object differs. In the
        // second row it is the admin with the last name "Refreshed", which the controller has to
        // ignore because the id is not that of the signed-in user.
        app.service.script("POST", "/auth/refresh",
                           FakeProviderService::ok(QJsonObject{{"accessToken", issued.accessToken},
                                                               {"refreshToken", issued.refreshToken},
                                                               {"user", refreshed.toJson()}}));
        await([](std::shared_ptr<ApiClient> api) -> QCoro::Task<> {
            // The outcome of this request is of no interest. It is sent only to set off the
            // refresh, whose user is what gets checked.
            try {
                co_await api->get(QStringLiteral("/auth/me"));
            } catch (...) {
            }
        }(app.api));

        // Returns an empty string while there is no user, so polling can't dereference an empty
        // optional.
        const auto lastName = [&app] {
            const auto user = app.authState().user;
            return user ? user->lastName : QString();
        };
        if (sameUser) {
            QTRY_COMPARE(lastName(), QStringLiteral("Refreshed"));
        } else {
            processEventsFor(100ms);
            QVERIFY(app.authState().user);
            QCOMPARE(app.authState().user->id, app.student().id);
            QCOMPARE(lastName(), app.student().lastName);
        }
        QCOMPARE(app.authState().status, AuthStatus::authenticated);
    }

    void deviceLimitUpdateReplacesTheUser()
    {
        TestApp app;
        login(app, app.student());
        app.auth().updateSessionMaxDevices(5);
        // The update gives nothing to await, so the state and the stored copy are each polled for.
        QTRY_COMPARE(app.authState().user->maxDevices, 5);
        QTRY_COMPARE(cachedUser(app).value("maxDevices").toInt(), 5);
    }

    // --- password

    void passwordChangeEndsTheSession()
    {
        TestApp app;
        login(app, app.student());
        state::setState(*app.container, shell::studentShellTabProvider, shell::StudentTab::explore);

        await(app.auth().changePassword(QStringLiteral("Student#2026"), QStringLiteral("Another#2027pass")));

        const AuthState state = app.authState();
        QCOMPARE(state.status, AuthStatus::unauthenticated);
        QCOMPARE(*state.bannerMessage, QStringLiteral("Your password has been changed. Please sign in again."));
        QVERIFY(!app.keychain->entries().contains(key(keys::kAccessToken)));
        // The session ends through the password change itself, so no separate logout request may
        // be sent.
        QCOMPARE(app.service.count("POST", "/auth/logout"), 0);
        QCOMPARE(studentTab(app), shell::StudentTab::home);

        app.auth().clearBanner();
        // The banner is part of the state's equality, so this holds only once the message is gone
        // and nothing else of the old session remains.
        QCOMPARE(app.authState(), AuthState::signedOut());
    }

    void wrongCurrentPasswordChangesNothing()
    {
        TestApp app;
        login(app, app.student());
        const AuthState before = app.authState();

        QCOMPARE(failureCode(app.auth().changePassword(QStringLiteral("nope"), QStringLiteral("Another#2027pass"))),
                 ErrorCode::invalidCredentials);
        QCOMPARE(app.authState(), before);
        // A wrong current password is an error of the form and not of the session, so it must
        // neither refresh the tokens nor end the sign-in.
        QCOMPARE(app.service.count("POST", "/auth/refresh"), 0);
        QVERIFY(app.keychain->entries().contains(key(keys::kAccessToken)));
    }

    // --- chat-service session

    void failedExchangeLeavesNoChatSession()
    {
        TestApp app;
        app.storeSession(app.student());
        // Old chat entries are present beforehand, so the test shows that a failed exchange also
        // removes a previous session and does not just refrain from writing one.
        putMurvexSession(app);
        app.service.script("POST", "/auth/murvex-session",
                           FakeProviderService::failure(503, "MURVEX_UNAVAILABLE", "Chat is unavailable."));

        // The failure of the chat service must not affect the sign-in itself.
        QCOMPARE(app.authState().status, AuthStatus::authenticated);
        QTRY_COMPARE(app.service.count("POST", "/auth/murvex-session"), 1);
        QTRY_VERIFY(!hasAnyMurvexKey(app));
    }

    void lateExchangeOfAnEarlierUserWritesNothing()
    {
        TestApp app;
        // Only the first exchange, the student's, is delayed. By the time its answer comes after
        // 300 ms, the student has signed out and the admin has signed in, whose own exchange is
        // answered without delay.
        app.service.script("POST", "/auth/murvex-session",
                           FakeResponse::fromRoute().withDelay(300ms));
        login(app, app.student());
        await(app.auth().logout());
        await(app.auth().login(app.admin().email, app.admin().password));

        QTRY_COMPARE(app.keychain->entries().value(key(murvex::murvexUserIdKey.name)), QStringLiteral("murvex-") + app.admin().id);
        // After 400 ms the student's answer, due at 300 ms, has arrived. The id must still be the
        // admin's, and the count of two shows that the student's exchange was really sent and not
        // merely skipped.
        processEventsFor(400ms);
        QCOMPARE(app.keychain->entries().value(key(murvex::murvexUserIdKey.name)), QStringLiteral("murvex-") + app.admin().id);
        QCOMPARE(app.service.count("POST", "/auth/murvex-session"), 2);
    }
};

// Runs the tests with a QCoreApplication, so there is an event loop but no need for a display. The
// include after it is required because a class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(AuthControllerTest)
#include "tst_auth_controller.moc"
