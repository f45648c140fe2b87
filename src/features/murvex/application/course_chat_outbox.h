#pragma once

// The chat messages a user sent that the chat service has not confirmed, per chat user and group,
// for the whole run: the outbox of the chat's local file and the sending of its entries. It lives
// beside the conversations, not in them, so that a message whose page was left while it was on
// its way is still settled in the file (replaced by the service's copy, or marked failed).
//
// - A new message is in the file, written to disk, before it is sent; the group's messages go out
//   one at a time in the order they were given, so messages written quickly one after the other
//   arrive in that order.
// - A message whose fate is not known (its answer was lost, or the app ended while it was on its
//   way) is looked for in the service's list before it is ever sent again: found, it is the
//   delivered copy; only a message the service does not hold is sent. A conversation's pages are
//   checked the same way as they arrive, so no message shows both as delivered and as failed.
//   The service keeps nothing of the client's own ids, so a copy is known by what was sent (the
//   user, text, quote and files, at about that time). Copies are counted: one that was there
//   before the message was written, or that confirmed an identical message sent since, is not
//   its copy (the entry keeps their ids, in the file too), so a second identical text is never
//   taken for the first one's delivery.
// - A failed message stays in the outbox, failed, until the user sends it again or discards it;
//   nothing is retried by itself, and after a restart the entries come back failed (those that the
//   first page shows delivered are dropped instead).
// - An entry is sent only while its own user is the chat's signed-in user; after a change of user
//   what was waiting stays failed for its user.

#include "core/async/clock.h"
#include "core/async/shared_future.h"
#include "features/murvex/domain/murvex_message.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {
class MurvexSessionHost;
}

namespace vardek::murvex {

class ChatLocalStore;
class MurvexRepository;

class CourseChatOutbox {
public:
    // What a conversation learns about one of its local messages.
    struct Change {
        QString localId;
        // The service's copy that confirmed the message (it is out of the outbox).
        std::optional<MurvexMessage> delivered;
        // Otherwise: the message as the outbox now holds it (pending or failed), or none when it
        // is gone without a copy (discarded).
        std::optional<MurvexMessage> entry;
    };
    using Listener = std::function<void(const Change &)>;

    // The group's assistant and organization, which a voice note needs for its late upload.
    struct GroupInfo {
        std::optional<QString> botId;
        std::optional<QString> organizationId;
    };

    // Over the chat repository, the local store and the chat-session keys (what the run's
    // providers give; the outbox keeps them, so that work still on its way when the container ends
    // touches nothing of it).
    CourseChatOutbox(std::shared_ptr<MurvexRepository> repository, std::shared_ptr<ChatLocalStore> store,
                     std::shared_ptr<MurvexSessionHost> session);
    ~CourseChatOutbox();
    CourseChatOutbox(const CourseChatOutbox &) = delete;
    CourseChatOutbox &operator=(const CourseChatOutbox &) = delete;

    // The user's unconfirmed messages of the group, in order: pending while queued or on their
    // way, failed otherwise.
    QList<MurvexMessage> messages(const QString &userId, const QString &groupId);
    // Whether a message of the group is queued or on its way.
    bool isSending(const QString &userId, const QString &groupId, const QString &localId);

    // A new local message (its id begins with "local-"): written to disk, then queued. The reply
    // id is sent as given, also when the message carries no quote (its target was not loaded).
    // Completes when the message is delivered or failed.
    QCoro::Task<> send(QString userId, QString groupId, MurvexMessage local, std::optional<QString> replyToId);
    // A failed message sent again (after a look in the service's list when it may be there
    // already). Does nothing for a message that is not failed. Completes when it is settled.
    QCoro::Task<> retry(QString userId, QString groupId, QString localId, GroupInfo group);
    // A recorded voice note that could not go: a failed entry.
    void addFailed(const QString &userId, const QString &groupId, MurvexMessage local);
    // Drops a message that is not on its way, with its voice files.
    void discard(const QString &userId, const QString &groupId, const QString &localId);
    // The service's messages as a page or a live event brought them: every message they show
    // delivered leaves the outbox. Answers the local ids confirmed, each with its copy.
    QList<std::pair<QString, MurvexMessage>> confirm(const QString &userId, const QString &groupId,
                                                     const QList<MurvexMessage> &server);

    // Told of every change of the user's messages of the group until the handle is dropped.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
        Subscription(Subscription &&other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
        Subscription &operator=(Subscription &&other) noexcept
        {
            if (this != &other) {
                reset();
                cancel_ = std::exchange(other.cancel_, {});
            }
            return *this;
        }
        ~Subscription() { reset(); }
        void reset()
        {
            if (cancel_) {
                std::exchange(cancel_, {})();
            }
        }

    private:
        std::function<void()> cancel_;
    };
    Subscription listen(const QString &userId, const QString &groupId, Listener listener);

    // How many messages were posted to the service (tests).
    int posts() const { return posts_; }

private:
    struct Entry;
    struct Box;
    Box &box(const QString &userId, const QString &groupId);
    Entry *find(Box &box, const QString &localId);
    void write(Box &box);
    void notify(Box &box, const Change &change);
    void finish(Box &box, Entry &entry);
    void pump(const QString &userId, const QString &groupId);
    QCoro::Task<> run(QString userId, QString groupId);
    QCoro::Task<bool> sendOne(QString userId, QString groupId, QString localId);
    // Reads the service's latest pages (settling what they show delivered) until the entry's copy
    // is found or the pages are older than the entry.
    QCoro::Task<> lookUp(QString userId, QString groupId, std::shared_ptr<Entry> entry);
    void noteSeen(Box &box, const MurvexMessage &copy);
    // The copy confirmed the entry: alike entries still waiting cannot take it.
    void noteDelivered(Box &box, const Entry &entry, const MurvexMessage &copy);

    std::shared_ptr<MurvexRepository> repository_;
    std::shared_ptr<ChatLocalStore> store_;
    std::shared_ptr<MurvexSessionHost> session_;
    QHash<QString, std::shared_ptr<Box>> boxes_;
    int posts_ = 0;
    int nextListener_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vardek::murvex
