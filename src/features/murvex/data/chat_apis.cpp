#include "features/murvex/data/chat_apis.h"

#include "core/network/api_client.h"
#include "core/network/json_write.h"
#include "features/murvex/data/murvex_repository.h"

#include <QJsonArray>
#include <QJsonObject>

namespace vardek::murvex {

namespace {

QString chatGroupPath(const QString &groupId)
{
    return QStringLiteral("/chat/groups/") + chatPathSegment(groupId);
}

} // namespace

QJsonArray chatListAnswer(const QJsonValue &answer)
{
    if (answer.isArray()) {
        return answer.toArray();
    }
    if (answer.isObject()) {
        const QJsonValue data = answer.toObject().value(u"data");
        if (data.isArray()) {
            return data.toArray();
        }
    }
    return {};
}

QCoro::Task<QList<ChatHide>> ChatHidesApi::list(QString groupId)
{
    auto api = api_;
    const QJsonValue answer = co_await api->get(chatGroupPath(groupId) + QStringLiteral("/hides"));
    co_return readChatHidesAnswer(groupId, answer);
}

QCoro::Task<> ChatHidesApi::hide(QString groupId, QString messageId, std::optional<QString> storageKey)
{
    auto api = api_;
    QJsonObject body;
    if (storageKey && !storageKey->isEmpty()) {
        body.insert(QStringLiteral("storageKey"), *storageKey);
    }
    co_await api->put(chatGroupPath(groupId) + QStringLiteral("/messages/") + chatPathSegment(messageId)
                          + QStringLiteral("/hides"),
                      body);
}

QCoro::Task<QStringList> ChatMutesApi::list()
{
    auto api = api_;
    const QJsonValue answer = co_await api->get(QStringLiteral("/chat/mutes"));
    QStringList ids;
    for (const QJsonValue &value : chatListAnswer(answer)) {
        const QString id = jsonValueText(value);
        if (!id.isEmpty()) {
            ids.append(id);
        }
    }
    co_return ids;
}

QCoro::Task<> ChatMutesApi::set(QString groupId, bool muted)
{
    auto api = api_;
    json::OrderedJsonObject body;
    body.add(u"groupId", groupId).add(u"muted", QJsonValue(muted));
    co_await api->put(QStringLiteral("/chat/mutes"), body);
}

QCoro::Task<QList<ChatMember>> ChatMembersApi::list(QString groupId)
{
    auto api = api_;
    const QJsonValue answer = co_await api->get(chatGroupPath(groupId) + QStringLiteral("/members"));
    QList<ChatMember> members;
    for (const QJsonValue &value : chatListAnswer(answer)) {
        if (!value.isObject()) {
            continue;
        }
        ChatMember member = ChatMember::fromJson(value.toObject());
        if (!member.userId.isEmpty()) {
            members.append(member);
        }
    }
    co_return members;
}

QCoro::Task<ChatReactionSnapshot> ChatReactionsApi::list(QString groupId)
{
    auto api = api_;
    const QJsonValue answer = co_await api->get(chatGroupPath(groupId) + QStringLiteral("/reactions"));
    co_return readChatReactionsAnswer(answer);
}

QCoro::Task<ChatReactionSnapshot> ChatReactionsApi::toggle(QString emoji, QString groupId, QString messageId)
{
    auto api = api_;
    const QJsonObject body{{QStringLiteral("emoji"), emoji}};
    const QJsonValue answer = co_await api->put(chatGroupPath(groupId) + QStringLiteral("/messages/")
                                                    + chatPathSegment(messageId) + QStringLiteral("/reactions"),
                                                body);
    co_return readChatReactionsAnswer(answer);
}

} // namespace vardek::murvex
