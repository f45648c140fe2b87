#pragma once

// The chat page's copy of one group's reactions: read from the local cache when the page opens,
// then refreshed from the service (again when the app comes back and on every reaction event of
// the group), and toggled optimistically. Several toggles of one message may be in flight; only
// the newest one's answer lands, and a refresh that started before a toggle leaves the toggled
// message as the toggle made it. A toggle that fails, or whose answer cannot be read, puts the
// message back as it was and reports `toggleFailed` ("Couldn’t update reaction.").

#include "features/murvex/domain/chat_reactions.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::state {
class Container;
}

namespace vardek::murvex {

class ChatPageReactions : public QObject {
    Q_OBJECT
public:
    // What the page's reactions read and write.
    struct Io {
        std::function<QCoro::Task<ChatReactionSnapshot>(const QString &groupId)> list;
        std::function<QCoro::Task<ChatReactionSnapshot>(const QString &emoji, const QString &groupId, const QString &messageId)>
            toggle;
        // The viewer's chat-service user id (from the keychain).
        std::function<QCoro::Task<std::optional<QString>>()> viewerId;
        // The cache text under a key (the local file's entry, else the older keychain copy).
        std::function<QCoro::Task<std::optional<QString>>(const QString &key)> readCache;
        std::function<void(const QString &key, const QString &text)> saveCache;
    };

    // The service, the keychain and the chat's local file of the container.
    static Io ioOf(state::Container &container);

    ChatPageReactions(Io io, QString groupId, QObject *parent = nullptr);
    ~ChatPageReactions() override;

    // The reactions shown, by message id.
    const ChatReactionMap &reactionBadges() const { return reactionBadges_; }
    // The cache key: the viewer's chat user id, ".", the group id (empty until the id is known).
    QString reactionStoreKey() const;

    // At the page's start: the cached reactions, then a refresh.
    QCoro::Task<> openReactions();
    QCoro::Task<> refreshReactions();
    QCoro::Task<> toggle(QString messageId, QString emoji);

signals:
    void changed();
    void toggleFailed();

private:
    // The snapshot's badges, keeping the page's own badges of messages whose toggles moved since
    // `countsAtStart` was taken.
    ChatReactionMap merged(const ChatReactionMap &snapshot, const QHash<QString, int> &countsAtStart) const;
    // The cached reactions of the viewer and the group, when there are any.
    QCoro::Task<> loadReactionCache();
    void persistReactions();
    void setBadges(ChatReactionMap badges);

    Io io_;
    QString groupId_;
    std::optional<QString> viewerId_;
    ChatReactionMap reactionBadges_;
    // Toggles started per message during this visit; only ever grows.
    QHash<QString, int> inFlightReactionCounts_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vardek::murvex
