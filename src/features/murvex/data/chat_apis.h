#pragma once

// The chat's calls on the provider's service (not the chat service): hides, mutes, members and
// reactions, each a plain class over ApiClient. Failures arrive as ApiException.

#include "features/murvex/domain/chat_hides.h"
#include "features/murvex/domain/chat_mentions.h"
#include "features/murvex/domain/chat_reactions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {
class ApiClient;
}

namespace vardek::murvex {

class ChatHidesApi {
public:
    explicit ChatHidesApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
    virtual ~ChatHidesApi() = default;
    // GET "/chat/groups/<group>/hides".
    virtual QCoro::Task<QList<ChatHide>> list(QString groupId);
    // PUT "/chat/groups/<group>/messages/<message>/hides" with {} or {"storageKey"}.
    virtual QCoro::Task<> hide(QString groupId, QString messageId, std::optional<QString> storageKey);

private:
    std::shared_ptr<ApiClient> api_;
};

class ChatMutesApi {
public:
    explicit ChatMutesApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
    // GET "/chat/mutes": the muted group ids (numbers as text, empty texts dropped).
    QCoro::Task<QStringList> list();
    // PUT "/chat/mutes" with {"groupId", "muted"}.
    QCoro::Task<> set(QString groupId, bool muted);

private:
    std::shared_ptr<ApiClient> api_;
};

class ChatMembersApi {
public:
    explicit ChatMembersApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
    // GET "/chat/groups/<group>/members"; members without a user id are dropped.
    QCoro::Task<QList<ChatMember>> list(QString groupId);

private:
    std::shared_ptr<ApiClient> api_;
};

class ChatReactionsApi {
public:
    explicit ChatReactionsApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
    QCoro::Task<ChatReactionSnapshot> list(QString groupId);
    // Toggles the viewer's reaction; the answer is the whole group's reactions.
    QCoro::Task<ChatReactionSnapshot> toggle(QString emoji, QString groupId, QString messageId);

private:
    std::shared_ptr<ApiClient> api_;
};

// A list answer: the list itself, or an object's "data" (a list or null); anything else none.
QJsonArray chatListAnswer(const QJsonValue &answer);

} // namespace vardek::murvex
