#pragma once

// A user's hides of chat messages (or of one attachment of a message), kept per user on the
// provider's service and in the keychain, and the filter the chat views apply.

#include "features/murvex/domain/murvex_message.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace vardek::murvex {

struct ChatHide {
    QString groupId;
    QString messageId;
    // None: the whole message; otherwise only the attachment with this storage key.
    std::optional<QString> storageKey;

    // Same group and message, and the same storage key where none counts as "".
    bool sameAs(const ChatHide &other) const;
    // None unless the value is an object with non-empty text "groupId" and "messageId".
    static std::optional<ChatHide> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const ChatHide &, const ChatHide &) = default;
};

// None, "", anything but a JSON array, or broken JSON: no hides. Elements that do not read are
// dropped.
QList<ChatHide> decodeChatHides(const std::optional<QString> &text);
QString encodeChatHides(const QList<ChatHide> &hides);
// The hides answer of the provider's service for one group: an array, or an object whose "data"
// (else "hides") is an array; numbers as message ids become their text.
QList<ChatHide> readChatHidesAnswer(const QString &groupId, const QJsonValue &answer);
// The messages with the group's hides applied.
QList<MurvexMessage> applyChatHides(const QList<MurvexMessage> &messages, const QString &groupId,
                                    const QList<ChatHide> &hides);
// `list` followed by each of `more` that is not the same as one already there.
QList<ChatHide> mergeChatHides(QList<ChatHide> list, const QList<ChatHide> &more);

} // namespace vardek::murvex
