// What the sign-out's confirmation says of the chat: the signed-in chat user's messages in the
// outbox of "chat-local.json" (sent and not yet confirmed, or failed and waiting for Retry).

#include "core/state/container.h"
#include "core/state/unsent_work.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_providers.h"
#include "features/murvex/application/course_chat_providers.h"
#include "features/murvex/data/murvex_session_keys.h"
#include "features/murvex/domain/chat_outbox.h"

namespace vardek::murvex {

namespace {

const QString kOutboxSection = QStringLiteral("outbox");

QCoro::Task<std::optional<QString>> describeChatOutbox(state::Container &container)
{
    const std::shared_ptr<SecureStorage> storage = container.read(secureStorageProvider);
    const std::shared_ptr<ChatLocalStore> store = container.read(chatLocalStoreProvider);
    const auto key = murvexUserIdKey;
    const std::optional<QString> chatUser = co_await storage->read(key);
    if (!chatUser || chatUser->isEmpty()) {
        co_return std::nullopt;
    }
    const QString prefix = ChatLocalStore::userGroupKey(chatUser, QString());
    qsizetype waiting = 0;
    for (const QString &member : store->keys(kOutboxSection)) {
        if (member.startsWith(prefix)) {
            waiting += decodeChatOutbox(store->read(kOutboxSection, member)).size();
        }
    }
    if (waiting == 0) {
        co_return std::nullopt;
    }
    co_return state::countOf(waiting, QStringLiteral("chat message"), QStringLiteral("chat messages"));
}

} // namespace

const state::UnsentWorkSource chatOutboxUnsentWork{20, "chatOutbox", describeChatOutbox};

} // namespace vardek::murvex
