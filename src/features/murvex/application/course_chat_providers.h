#pragma once

// The course chat's providers: the chat service client and repository, the live-event reader,
// the local store, the chat's calls on the provider's service, one conversation controller per
// group, the mutes, the unread counts, the desktop alerts and push registration, and the small
// values the chat page and the root view share.

#include "core/async/clock_provider.h"
#include "core/network/murvex_client.h"
#include "core/network/network_providers.h"
#include "core/state/providers.h"
#include "core/state/session_scope.h"
#include "core/state/session_rank.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/auth_providers.h"
#include "features/murvex/application/chat_mutes_controller.h"
#include "features/murvex/application/course_chat_alert_service.h"
#include "features/murvex/application/course_chat_controller.h"
#include "features/murvex/application/course_chat_outbox.h"
#include "features/murvex/application/course_chat_push_registrar.h"
#include "features/murvex/application/murvex_session_exchanger.h"
#include "features/murvex/application/murvex_session_host_impl.h"
#include "features/murvex/data/chat_apis.h"
#include "features/murvex/data/chat_local_store.h"
#include "features/murvex/data/murvex_event_source.h"
#include "features/murvex/data/murvex_repository.h"
#include "features/murvex/data/murvex_session_keys.h"
#include "features/murvex/domain/chat_unread.h"
#include "platform/app_directories.h"
#include "core/system/platform_services.h"

#include <QRandomGenerator>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace vardek::murvex {

// The chat service's origin; tests point it at their fake.
inline const state::Provider<QUrl> murvexBaseUrlProvider{[](state::Ref &) { return MurvexClient::defaultBaseUrl(); },
                                                         {.name = "murvexBaseUrlProvider"}};

// The chat-session keys and the exchange, over the keychain store and the sign-in repository.
inline const state::Provider<std::shared_ptr<MurvexSessionHost>> murvexSessionHostProvider{
    [](state::Ref &ref) -> std::shared_ptr<MurvexSessionHost> {
        return std::make_shared<MurvexSessionHostImpl>(ref.watch(secureStorageProvider),
                                                       ref.watch(auth::authRepositoryProvider));
    },
    {.name = "murvexSessionHostProvider"}};

inline const state::Provider<std::shared_ptr<MurvexClient>> murvexClientProvider{
    [](state::Ref &ref) {
        MurvexClient::Options options;
        options.baseUrl = ref.watch(murvexBaseUrlProvider);
        options.clock = ref.watch(clockProvider);
        return std::make_shared<MurvexClient>(ref.watch(murvexSessionHostProvider), options);
    },
    {.name = "murvexClientProvider"}};

// The chat service's time, on its own clock (learned from its answers): the chat's times are its
// own, so its windows (editing, deleting for everyone) are judged on it, never on the provider's.
inline QDateTime chatServiceNow(state::Container &container)
{
    return container.read(murvexClientProvider)->serverClock().now();
}

inline const state::Provider<std::shared_ptr<MurvexRepository>> murvexRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<MurvexRepository> {
        return std::make_shared<MurvexRepositoryImpl>(ref.watch(murvexClientProvider));
    },
    {.name = "murvexRepositoryProvider"}};

inline const state::Provider<std::shared_ptr<MurvexEventSource>> murvexEventSourceProvider{
    [](state::Ref &ref) -> std::shared_ptr<MurvexEventSource> {
        MurvexSseClient::Options options;
        options.clock = ref.watch(clockProvider);
        return std::make_shared<MurvexSseClient>(options);
    },
    {.name = "murvexEventSourceProvider"}};

// The application-support directory of the installed platform services (none without them).
inline QString chatApplicationSupportDirectory()
{
    if (!hasPlatformServices()) {
        return QString();
    }
    try {
        const auto directories = platformServices().get<ServiceRole::appDirectories>();
        return directories ? directories->applicationSupport() : QString();
    } catch (...) {
        return QString();
    }
}

// The one local store of the run (not session-scoped).
inline const state::Provider<std::shared_ptr<ChatLocalStore>> chatLocalStoreProvider{
    [](state::Ref &ref) {
        ChatLocalStore::Options options;
        options.directory = [] { return chatApplicationSupportDirectory(); };
        options.clock = ref.watch(clockProvider);
        return std::make_shared<ChatLocalStore>(options);
    },
    {.name = "chatLocalStoreProvider"}};

inline const state::Provider<std::shared_ptr<ChatHidesApi>> chatHidesApiProvider{
    [](state::Ref &ref) { return std::make_shared<ChatHidesApi>(ref.watch(apiClientProvider)); },
    {.name = "chatHidesApiProvider"}};
inline const state::Provider<std::shared_ptr<ChatMutesApi>> chatMutesApiProvider{
    [](state::Ref &ref) { return std::make_shared<ChatMutesApi>(ref.watch(apiClientProvider)); },
    {.name = "chatMutesApiProvider"}};
inline const state::Provider<std::shared_ptr<ChatMembersApi>> chatMembersApiProvider{
    [](state::Ref &ref) { return std::make_shared<ChatMembersApi>(ref.watch(apiClientProvider)); },
    {.name = "chatMembersApiProvider"}};
inline const state::Provider<std::shared_ptr<ChatReactionsApi>> chatReactionsApiProvider{
    [](state::Ref &ref) { return std::make_shared<ChatReactionsApi>(ref.watch(apiClientProvider)); },
    {.name = "chatReactionsApiProvider"}};

// A whole number from 0 to bound - 1 (the reconnection jitter); tests make it fixed.
inline const state::Provider<std::function<int(int)>> chatRandomProvider{
    [](state::Ref &) { return std::function<int(int)>([](int bound) { return QRandomGenerator::global()->bounded(bound); }); },
    {.name = "chatRandomProvider"}};

// The unconfirmed messages of every chat user and group, and their sending: for the whole run, so
// that a message on its way when its page is left is still settled in the local file.
inline const state::Provider<std::shared_ptr<CourseChatOutbox>> courseChatOutboxProvider{
    [](state::Ref &ref) {
        return std::make_shared<CourseChatOutbox>(ref.read(murvexRepositoryProvider), ref.read(chatLocalStoreProvider),
                                                  ref.read(murvexSessionHostProvider));
    },
    {.name = "courseChatOutboxProvider"}};

// One conversation per chat group id, released when no screen watches it.
inline const state::AsyncNotifierProviderFamily<QString, CourseChatController> courseChatControllerProvider{
    {.autoDispose = true, .name = "courseChatControllerProvider", .sessionRank = state::session_rank::courseChat + 1}};

// The signed-in user is chat staff ("member" or "admin" chat role).
inline const state::FutureProvider<bool> murvexIsStaffProvider{
    [](state::Ref ref) -> QCoro::Task<bool> {
        auto storage = ref.watch(secureStorageProvider);
        const std::optional<QString> role = co_await storage->read(murvexRoleKey);
        co_return role == QStringLiteral("member") || role == QStringLiteral("admin");
    },
    {.name = "murvexIsStaffProvider", .sessionRank = state::session_rank::courseChat + 2}};

// The course whose chat page is shown, and that page's conversation id.
inline const state::StateProvider<std::optional<QString>> openCourseChatCourseIdProvider{
    [](state::Ref &) { return std::optional<QString>(); }, {.name = "openCourseChatCourseIdProvider"}};
inline const state::StateProvider<std::optional<QString>> openCourseChatConversationProvider{
    [](state::Ref &) { return std::optional<QString>(); }, {.name = "openCourseChatConversationProvider", .sessionRank = state::session_rank::courseChat + 3}};

// The course chosen from a course-chat desktop notification, or none. The root view sets it
// back to none after reading it.
inline const state::StateProvider<std::optional<QString>> courseChatLaunchCourseIdProvider{
    [](state::Ref &) { return std::optional<QString>(); }, {.name = "courseChatLaunchCourseIdProvider", .sessionRank = state::session_rank::courseChat + 4}};

// "<name> is typing…" while someone else types in the group.
inline const state::StateProviderFamily<QString, std::optional<QString>> courseChatTypingProvider{
    [](state::Ref &, const QString &) { return std::optional<QString>(); }, {.name = "courseChatTypingProvider"}};
// Raised by one for each reaction event of the group.
inline const state::StateProviderFamily<QString, int> courseChatReactionPulseProvider{
    [](state::Ref &, const QString &) { return 0; }, {.name = "courseChatReactionPulseProvider"}};

// The mute changes made so far, kept across the mutes' builds.
inline const state::Provider<std::shared_ptr<ChatMuteChanges>> chatMuteChangesProvider{
    [](state::Ref &) { return std::make_shared<ChatMuteChanges>(); }, {.name = "chatMuteChangesProvider"}};
// The muted chat groups of the signed-in user (follows the session through its build).
inline const state::AsyncNotifierProvider<ChatMutesController> chatMutesProvider{{.name = "chatMutesProvider"}};

// A per-course tick that makes the unread summary recompute.
inline const state::StateProviderFamily<QString, int> courseChatActivityProvider{
    [](state::Ref &, const QString &) { return 0; }, {.name = "courseChatActivityProvider"}};

inline void bumpCourseChatActivity(state::Container &container, const QString &courseId)
{
    const int tick = container.read(courseChatActivityProvider(courseId));
    state::setState(container, courseChatActivityProvider(courseId), tick + 1);
}

// The unread summary of a course's chat; every failure reads as the zero summary.
QCoro::Task<CourseChatUnread> loadCourseChatUnread(state::Ref ref, QString courseId);
inline const state::FutureProviderFamily<QString, CourseChatUnread> courseChatUnreadProvider{
    [](state::Ref ref, QString courseId) -> QCoro::Task<CourseChatUnread> {
        (void)ref.watch(courseChatActivityProvider(courseId));
        return loadCourseChatUnread(std::move(ref), std::move(courseId));
    },
    {.autoDispose = true, .name = "courseChatUnreadProvider"}};

// The one push registrar of the run, over the local store's saved token.
inline const state::Provider<std::shared_ptr<CourseChatPushRegistrar>> courseChatPushRegistrarProvider{
    [](state::Ref &ref) {
        auto store = ref.watch(chatLocalStoreProvider);
        CourseChatPushRegistrar::SavedTokenStore saved;
        saved.read = [store] { return store->readPushToken(); };
        saved.save = [store](const std::optional<QString> &token) { store->savePushToken(token); };
        saved.forget = [store] { store->savePushToken(QString()); };
        return std::make_shared<CourseChatPushRegistrar>(ref.watch(apiClientProvider), saved);
    },
    {.name = "courseChatPushRegistrarProvider"}};

// The request for notification permission and a push token that the chat page makes when it
// opens (this desktop build yields no token); tests give a request of their own.
using CourseChatPermissionRequest = std::function<QCoro::Task<std::optional<QString>>()>;
inline const state::Provider<CourseChatPermissionRequest> courseChatNotificationPermissionProvider{
    [](state::Ref &) { return CourseChatPermissionRequest(&requestCourseChatNotificationPermission); },
    {.name = "courseChatNotificationPermissionProvider"}};

// The chat feature's own chat-session exchange (see murvex_session_exchanger.h).
inline const state::Provider<std::shared_ptr<MurvexSessionExchanger>> murvexSessionExchangerProvider{
    [](state::Ref &ref) {
        return std::make_shared<MurvexSessionExchanger>(ref.watch(murvexSessionHostProvider),
                                                        std::make_shared<AuthControllerSignedInUser>(ref.container()));
    },
    {.name = "murvexSessionExchangerProvider"}};

// After every change of user the chat session is renewed for the new user or dropped; after a
// restore that the service confirmed it is renewed. Nothing happens where no session owner exists.
inline const state::SessionHook renewMurvexSessionOnSessionChange{
    state::session_rank::courseChat, "renewMurvexSession",
    [](state::Container &container) {
        if (container.exists(auth::authControllerProvider)) {
            container.read(murvexSessionExchangerProvider)->sessionChanged();
        }
    },
    [](state::Container &container) {
        if (container.exists(auth::authControllerProvider)) {
            container.read(murvexSessionExchangerProvider)->sessionRestored();
        }
    }};

// Runs the desktop alert service while a user is signed in. The root view keeps it alive.
inline const state::Provider<std::shared_ptr<CourseChatAlertService>> courseChatAlertsProvider{
    [](state::Ref &ref) -> std::shared_ptr<CourseChatAlertService> {
        const auto auth = ref.watch(auth::authControllerProvider);
        const auth::AuthState *state = auth.valueOrNull();
        if (!state || state->status != auth::AuthStatus::authenticated) {
            return nullptr;
        }
        auto service = std::make_shared<CourseChatAlertService>(ref.container());
        ref.onDispose([service] { service->stop(); });
        service->start();
        return service;
    },
    {.name = "courseChatAlertsProvider"}};

// Push messaging: a provider without a value that follows the session; this desktop build
// requests no token and listens to nothing.
inline const state::Provider<std::monostate> courseChatPushProvider{
    [](state::Ref &ref) {
        (void)ref.watch(auth::authControllerProvider);
        return std::monostate{};
    },
    {.name = "courseChatPushProvider"}};

} // namespace vardek::murvex
