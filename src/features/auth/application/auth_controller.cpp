/*
 * Drives sign-in state as one asynchronous value: build() caches its collaborators, hooks three
 * listeners onto the API client and restores what storage holds. Each operation changes storage
 * first and the published state last, so a failed step throws before a new state appears. After an
 * await, code checks mounted(), the client's session generation or the user id again, because
 * another flow may have run meanwhile. Login, logout, password change and forced ends publish
 * through endWith(), which also resets session-scoped providers; a mere change of user data goes
 * through replaceSessionUser() and leaves those providers alone.
 */
#include "features/auth/application/auth_controller.h"

#include "core/device/device_info_builder.h"
#include "core/device/device_providers.h"
#include "core/network/json_read.h"
#include "core/network/network_providers.h"
#include "core/state/session_scope.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/data/auth_repository.h"
#include "features/murvex/application/course_chat_providers.h"

#include <QJsonDocument>

namespace vardek::auth {

namespace {

// Service answers to the confirming read of a restored user that end the session.
bool endsRestoredSession(ErrorCode code)
{
    return code == ErrorCode::accountDisabled || code == ErrorCode::unauthorized || code == ErrorCode::deviceRevoked;
}

} // namespace

AuthController::AuthController() = default;
AuthController::~AuthController() = default;

// Only two reasons have a text of their own. A restored user refused with accountDisabled or
// unauthorized therefore gets the kSessionExpired banner through the default branch.
QString AuthController::bannerForReason(ErrorCode reason)
{
    switch (reason) {
    case ErrorCode::refreshTokenReused:
        return QString::fromUtf8(banners::kSessionReused);
    case ErrorCode::deviceRevoked:
        return QString::fromUtf8(banners::kDeviceReset);
    default:
        return QString::fromUtf8(banners::kSessionExpired);
    }
}

QCoro::Task<AuthState> AuthController::build()
{
    api_ = ref().watch(apiClientProvider);
    storage_ = ref().read(secureStorageProvider);
    repository_ = ref().read(authRepositoryProvider);
    deviceInfoBuilder_ = ref().read(deviceInfoBuilderProvider);
    pushRegistrar_ = ref().read(murvex::courseChatPushRegistrarProvider);

    // The listeners are in place before restore() sends its first request, so an expiry reported
    // during that request is heard. They capture a bare this, which is why the dispose hook has to
    // remove them.
    const auto expired = api_->addSessionExpiredListener([this](ErrorCode reason) { handleSessionExpired(reason); });
    const auto refreshed = api_->addUserRefreshedListener([this](const QJsonObject &user) { handleRefreshedUser(user); });
    const auto forbidden = api_->addForbiddenListener([this] { handleForbidden(); });
    // Holds its own pointer to the client, so the ids are removed from the very client that issued
    // them, even if api_ is assigned again.
    ref().onDispose([api = api_, expired, refreshed, forbidden] {
        api->removeSessionExpiredListener(expired);
        api->removeUserRefreshedListener(refreshed);
        api->removeForbiddenListener(forbidden);
    });

    return restore();
}

// Null when disposed or when no value exists yet. The pointer refers into the current state, so
// fetch it again after a co_await or setData().
const AuthState *AuthController::currentState() const
{
    return mounted() ? state().valueOrNull() : nullptr;
}

QCoro::Task<AuthState> AuthController::restore()
{
    // Keeps the controller alive while the coroutine is suspended. Being alive is not being
    // current, hence the separate mounted() checks elsewhere.
    const auto self = keepAlive();
    auto storage = storage_;
    const StoredRead token = co_await storage->readAccessTokenResult();
    // A failed read and an absent token both end signed out, but nothing is erased, so a storage
    // error does not cost the user a stored session.
    if (token.failed || !token.value || token.value->isEmpty()) {
        co_return AuthState::signedOut();
    }
    const StoredRead cached = co_await storage->readCachedUserResult();
    if (cached.failed) {
        co_return AuthState::signedOut();
    }
    // A token without a cached user cannot be restored, so here the leftovers are cleared. This
    // applies only when the read itself succeeded.
    if (!cached.value || cached.value->isEmpty()) {
        co_await clearSession();
        co_return AuthState::signedOut();
    }
    std::optional<AuthenticatedUser> user;
    const QJsonDocument document = QJsonDocument::fromJson(cached.value->toUtf8());
    if (document.isObject()) {
        try {
            user = AuthenticatedUser::fromJson(document.object());
        } catch (const JsonReadError &) {
        }
    }
    if (!user) {
        // The tokens and the unreadable cached user stay; only the features' session keys (the
        // chat service's session) go.
        co_await storage->clearFeatureSessionKeys();
        co_return AuthState::signedOut();
    }
    co_return co_await hydrateUser(*user);
}

QCoro::Task<AuthState> AuthController::hydrateUser(AuthenticatedUser cached)
{
    const auto self = keepAlive();
    auto api = api_;
    auto storage = storage_;
    auto repository = repository_;
    // Taken before the request and compared after each later await; a different number means that
    // this result belongs to a session already replaced.
    const int generation = api->sessionGeneration();
    std::optional<AuthenticatedUser> fresh;
    std::optional<ErrorCode> refusal;
    try {
        fresh = co_await repository->getCurrentUser();
    } catch (const ApiException &error) {
        if (endsRestoredSession(error.errorCode())) {
            refusal = error.errorCode();
        }
    } catch (...) {
        // No connection, an answer that does not read, …: work on with the cached user.
    }
    if (!mounted() || api->sessionGeneration() != generation) {
        // The session was ended meanwhile; that end decides the state.
        co_return AuthState::signedOut();
    }
    if (refusal) {
        co_await clearSession();
        co_return AuthState::signedOut(bannerForReason(*refusal));
    }
    if (!fresh) {
        co_return AuthState::signedIn(cached);
    }
    co_await storage->saveCachedUser(fresh->toJson());
    if (!mounted() || api->sessionGeneration() != generation) {
        co_return AuthState::signedOut();
    }
    // A user who must still change the password is signed in too, but without this signal.
    if (!fresh->mustChangePassword) {
        // The service confirmed the restored user: features with a session of their own start it.
        state::sessionRestored(ref().container());
    }
    co_return AuthState::signedIn(*fresh);
}

QCoro::Task<> AuthController::login(QString email, QString password)
{
    const auto self = keepAlive();
    auto api = api_;
    auto storage = storage_;
    auto repository = repository_;
    auto deviceInfoBuilder = deviceInfoBuilder_;

    // No session key of a feature (the chat service's session) outlives into the new session.
    co_await storage->clearFeatureSessionKeys();
    // Runs before the login request, and the tokens are saved only after it succeeds. A refused
    // login thus throws with the stored tokens and the published state untouched.
    api->beginSession();
    const DeviceInfo device = co_await deviceInfoBuilder->build(email);
    const AuthResult result = co_await repository->login(device, email, password);
    co_await storage->saveTokens(result.accessToken, result.refreshToken);
    co_await storage->saveCachedUser(result.user.toJson());
    if (result.deviceProof && !result.deviceProof->isEmpty()) {
        co_await storage->saveDeviceProof(*result.deviceProof, email);
    }
    if (!mounted()) {
        co_return;
    }
    endWith(AuthState::signedIn(result.user));
}

QCoro::Task<> AuthController::logout()
{
    const auto self = keepAlive();
    auto api = api_;
    auto storage = storage_;
    auto repository = repository_;
    auto pushRegistrar = pushRegistrar_;
    // While this is set, handleSessionExpired() ignores reports, so an expiry raised by the calls
    // below cannot start a second ending with a banner.
    signingOut_ = true;
    try {
        api->beginSession();
        co_await pushRegistrar->unregister();
        // Comes before the read of the refresh token, so the one sent to the service is whatever
        // storage holds after this call.
        co_await api->freshAccessToken();
        const std::optional<QString> refreshToken = co_await storage->readRefreshToken();
        if (refreshToken && !refreshToken->isEmpty()) {
            try {
                co_await repository->logout(*refreshToken);
            } catch (...) {
                // The session ends here whatever the service says.
            }
        }
        co_await clearSession();
        if (mounted()) {
            endWith(AuthState::signedOut());
        }
    } catch (...) {
        // The flag must drop on failure as well, or later expiries would be ignored. The exception
        // still reaches the caller.
        if (mounted()) {
            signingOut_ = false;
        }
        throw;
    }
    if (mounted()) {
        signingOut_ = false;
    }
}

QCoro::Task<> AuthController::changePassword(QString currentPassword, QString newPassword)
{
    const auto self = keepAlive();
    auto repository = repository_;
    auto pushRegistrar = pushRegistrar_;
    // A refusal throws here, before anything is unregistered or cleared, so the user stays signed
    // in.
    co_await repository->changePassword(currentPassword, newPassword);
    co_await pushRegistrar->unregister();
    co_await clearSession();
    if (mounted()) {
        endWith(AuthState::signedOut(QString::fromUtf8(banners::kPasswordChanged)));
    }
}

QCoro::Task<> AuthController::forgotPassword(QString email)
{
    // After suspension only this local copy and the by-value parameter are used, no member, so
    // keepAlive() is not needed.
    auto repository = repository_;
    co_await repository->forgotPassword(email);
}

QCoro::Task<> AuthController::resetPassword(QString newPassword, QString token)
{
    auto repository = repository_;
    co_await repository->resetPassword(newPassword, token);
}

void AuthController::clearBanner()
{
    const AuthState *current = currentState();
    if (current && current->bannerMessage) {
        setData(current->clearBanner());
    }
}

QCoro::Task<> AuthController::updateSessionMaxDevices(int maxDevices)
{
    const AuthState *current = currentState();
    if (current && current->user && current->user->maxDevices != maxDevices) {
        // A full copy, independent of the state that current points into, which may be replaced
        // during the await.
        AuthenticatedUser next = current->user->copyWith(maxDevices);
        co_await replaceSessionUser(std::move(next));
    }
}

QCoro::Task<> AuthController::clearSession()
{
    const auto self = keepAlive();
    auto api = api_;
    auto storage = storage_;
    api->beginSession();
    co_await storage->clearSession();
}

void AuthController::endWith(AuthState state)
{
    // The new state is set first, so providers rebuilt by the reset see it. The parameter does not
    // hide the namespace below: a name before :: is looked up only among namespaces and types.
    setData(std::move(state));
    state::invalidateSessionScopedProviders(ref().container());
}

void AuthController::handleSessionExpired(ErrorCode reason)
{
    if (signingOut_) {
        return;
    }
    // Nobody is signed in: there is no session to end (and no banner to show).
    if (const AuthState *current = currentState();
        current && !state().isLoading() && current->status == AuthStatus::unauthenticated) {
        return;
    }
    // Captured when the expiry is reported, not when the queued job runs. If two reports both
    // carry 4 and the first ending moves the number to 5, the second finds 5 != 4 and does
    // nothing.
    const int generation = api_->sessionGeneration();
    // The chain outlives nothing it calls: dropSession keeps this notifier alive and checks that
    // it is still the current one.
    sessionEndChain_.run([self = keepAlive(), this, reason, generation] { return dropSession(reason, generation); });
}

QCoro::Task<> AuthController::dropSession(ErrorCode reason, int generation)
{
    const auto self = keepAlive();
    auto api = api_;
    auto pushRegistrar = pushRegistrar_;
    if (!mounted() || api->sessionGeneration() != generation) {
        co_return;
    }
    // Done while the tokens are still stored; the check is repeated afterwards because a new login
    // may have begun during the wait.
    co_await pushRegistrar->unregister();
    if (!mounted() || api->sessionGeneration() != generation) {
        co_return;
    }
    co_await clearSession();
    if (mounted()) {
        endWith(AuthState::signedOut(bannerForReason(reason)));
    }
}

void AuthController::handleForbidden()
{
    if (reloadingUser_) {
        return;
    }
    // Set before the reload starts, since its own request may be answered with 403 and would
    // otherwise trigger another reload, without end.
    reloadingUser_ = true;
    reloadUserAfterForbidden();
}

QCoro::Task<> AuthController::reloadUserAfterForbidden()
{
    const auto self = keepAlive();
    auto repository = repository_;
    std::optional<AuthenticatedUser> user;
    try {
        user = co_await repository->getCurrentUser();
    } catch (...) {
    }
    if (!mounted()) {
        co_return;
    }
    // Without a fresh user the present one stays; a failed reload does not sign anybody out.
    if (user) {
        co_await replaceSessionUser(*user);
    }
    if (mounted()) {
        reloadingUser_ = false;
    }
}

void AuthController::handleRefreshedUser(const QJsonObject &json)
{
    try {
        replaceSessionUser(AuthenticatedUser::fromJson(json));
    } catch (const JsonReadError &) {
        // A user object that does not read changes nothing.
    }
}

QCoro::Task<> AuthController::replaceSessionUser(AuthenticatedUser user)
{
    const auto self = keepAlive();
    auto storage = storage_;
    const AuthState *current = currentState();
    if (!current || !current->user || current->user->id != user.id) {
        co_return;
    }
    co_await storage->saveCachedUser(user.toJson());
    // The same check again after the save: if user A has given way to user B meanwhile, A's data
    // must not be published over B's.
    current = currentState();
    if (!current || !current->user || current->user->id != user.id) {
        co_return;
    }
    // Keeps the status but drops a banner still showing.
    setData(AuthState{current->status, user, std::nullopt});
}

} // namespace vardek::auth
