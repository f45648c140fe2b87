/*
 * Shows a group's reaction badges from the local cache first, then from the service, and updates
 * them at once when the user toggles one. Answers carry the reactions of the whole group, so an
 * answer requested before a later toggle could undo it on screen. A count per message guards
 * against this: toggle raises it, requests remember the counts at their start, and merged keeps
 * the page's copy where they differ. Coroutines also hold the shared alive flag and check it after
 * waiting, before they touch the page again.
 */
#include "features/murvex/application/chat_page_reactions.h"

#include "core/storage/secure_storage.h"
#include "core/storage/storage_providers.h"
#include "features/murvex/application/course_chat_providers.h"
#include "features/murvex/data/chat_apis.h"
#include "features/murvex/data/chat_local_store.h"
#include "features/murvex/data/murvex_session_keys.h"

namespace vardek::murvex {

// The functions capture shared pointers to the services, so they do not need the container after
// this returns.
ChatPageReactions::Io ChatPageReactions::ioOf(state::Container &container)
{
    Io io;
    const std::shared_ptr<ChatReactionsApi> api = container.read(chatReactionsApiProvider);
    const std::shared_ptr<SecureStorage> storage = container.read(secureStorageProvider);
    const std::shared_ptr<ChatLocalStore> store = container.read(chatLocalStoreProvider);
    io.list = [api](const QString &groupId) { return api->list(groupId); };
    io.toggle = [api](const QString &emoji, const QString &groupId, const QString &messageId) {
        return api->toggle(emoji, groupId, messageId);
    };
    io.viewerId = [storage]() -> QCoro::Task<std::optional<QString>> {
        const auto key = murvexUserIdKey;
        co_return co_await storage->read(key);
    };
    io.readCache = [store, storage](const QString &key) { return readChatReactionCache(store, storage, key); };
    io.saveCache = [store](const QString &key, const QString &text) { store->saveReactions(key, text); };
    return io;
}

ChatPageReactions::ChatPageReactions(Io io, QString groupId, QObject *parent)
    : QObject(parent), io_(std::move(io)), groupId_(std::move(groupId))
{
}

// Suspended coroutines have their own reference to the flag. They find it false on resuming and
// leave without using the destroyed page.
ChatPageReactions::~ChatPageReactions()
{
    *alive_ = false;
}

// Viewer "u1" in group "g7" gives "u1.g7", which keeps the caches of different viewers apart.
// Until the viewer is known the key is empty, and persistReactions then saves nothing.
QString ChatPageReactions::reactionStoreKey() const
{
    if (!viewerId_ || viewerId_->isEmpty()) {
        return QString();
    }
    return *viewerId_ + QLatin1Char('.') + groupId_;
}

void ChatPageReactions::setBadges(ChatReactionMap badges)
{
    reactionBadges_ = std::move(badges);
    emit changed();
}

void ChatPageReactions::persistReactions()
{
    const QString key = reactionStoreKey();
    if (key.isEmpty() || !io_.saveCache) {
        return;
    }
    io_.saveCache(key, encodeChatReactionStore(reactionBadges_));
}

// Starts from the service's answer and overrides it for messages toggled since the request. If a
// message's count was 0 at the start and is 1 now, the page's badges for it stay, or its entry is
// removed when the page has none. With equal counts the answer stands. Nothing here lowers a count
// when a toggle ends, so it works as a version number.
ChatReactionMap ChatPageReactions::merged(const ChatReactionMap &snapshot, const QHash<QString, int> &countsAtStart) const
{
    ChatReactionMap result = snapshot;
    for (auto it = inFlightReactionCounts_.constBegin(); it != inFlightReactionCounts_.constEnd(); ++it) {
        if (it.value() == countsAtStart.value(it.key(), 0)) {
            continue;
        }
        // A toggle of this message started after this answer was asked for: the page's copy stays.
        const auto own = reactionBadges_.constFind(it.key());
        if (own != reactionBadges_.constEnd()) {
            result.insert(it.key(), *own);
        } else {
            result.remove(it.key());
        }
    }
    return result;
}

// The cache goes first for two reasons: badges can appear before the service answers, and loading
// it sets the viewer id that the refresh needs to save its result.
QCoro::Task<> ChatPageReactions::openReactions()
{
    const std::shared_ptr<bool> alive = alive_;
    co_await loadReactionCache();
    if (!*alive) {
        co_return;
    }
    co_await refreshReactions();
}

QCoro::Task<> ChatPageReactions::loadReactionCache()
{
    const std::shared_ptr<bool> alive = alive_;
    try {
        std::optional<QString> viewer;
        if (io_.viewerId) {
            viewer = co_await io_.viewerId();
        }
        if (!*alive) {
            co_return;
        }
        if (viewer && !viewer->isEmpty()) {
            viewerId_ = viewer;
            const QString key = reactionStoreKey();
            std::optional<QString> text;
            if (io_.readCache) {
                text = co_await io_.readCache(key);
            }
            if (!*alive) {
                co_return;
            }
            const ChatReactionStore cached = decodeChatReactionStore(text);
            // An empty cache is not applied, so it cannot clear badges that are already shown.
            if (!cached.reactions.isEmpty()) {
                setBadges(cached.reactions);
            }
        }
    } catch (...) {
        // An unreadable cache leaves the page without cached reactions.
    }
}

QCoro::Task<> ChatPageReactions::refreshReactions()
{
    const std::shared_ptr<bool> alive = alive_;
    // Copied before the request, as merged needs the counts from that moment. A failed or unloaded
    // answer leaves badges and cache as they were.
    const QHash<QString, int> countsAtStart = inFlightReactionCounts_;
    ChatReactionSnapshot snapshot;
    try {
        const QString groupId = groupId_;
        snapshot = co_await io_.list(groupId);
    } catch (...) {
        co_return;
    }
    if (!*alive || !snapshot.loaded) {
        co_return;
    }
    // The merged badges are set first because persistReactions encodes the page's current map.
    setBadges(merged(snapshot.reactions, countsAtStart));
    persistReactions();
}

QCoro::Task<> ChatPageReactions::toggle(QString messageId, QString emoji)
{
    const std::shared_ptr<bool> alive = alive_;
    const ChatReactionMap before = reactionBadges_;
    ChatReactionMap next = reactionBadges_;
    next.insert(messageId, toggleReactionBadges(reactionBadges_.value(messageId), emoji));
    // The ticket identifies this toggle as the latest for its message.
    const int ticket = ++inFlightReactionCounts_[messageId];
    // Taken after the increment, so this toggle's own answer counts as up to date. With ticket 3
    // both counts are 3, and the service's badges replace the local guess.
    const QHash<QString, int> countsAtStart = inFlightReactionCounts_;
    setBadges(std::move(next));

    ChatReactionSnapshot snapshot;
    bool failed = false;
    try {
        const QString groupId = groupId_;
        snapshot = co_await io_.toggle(emoji, groupId, messageId);
    } catch (...) {
        failed = true;
    }
    // A later toggle of the same message has raised the count, so this outcome is ignored, whether
    // success or failure, and the later one decides.
    if (!*alive || inFlightReactionCounts_.value(messageId) != ticket) {
        co_return;
    }
    if (!failed && snapshot.loaded) {
        setBadges(merged(snapshot.reactions, countsAtStart));
        persistReactions();
        co_return;
    }
    // Undoes this message alone, starting from the current map, so that changes to other messages
    // during the wait are kept. A message without badges before the toggle loses its entry again.
    ChatReactionMap restored = reactionBadges_;
    const auto earlier = before.constFind(messageId);
    if (earlier != before.constEnd()) {
        restored.insert(messageId, *earlier);
    } else {
        restored.remove(messageId);
    }
    setBadges(std::move(restored));
    emit toggleFailed();
}

} // namespace vardek::murvex
