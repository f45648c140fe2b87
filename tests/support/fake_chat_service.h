#pragma once

// A fake of the course-chat service on the provider fake's server (routes under "/api"), plus the
// provider's chat endpoints (hides, members, mutes, reactions, push tokens) as a module.
//
// - Sessions: "/auth/murvex-session" of the provider fake hands out this fake's three-part access
//   tokens (their "exp" follows the clock) with refresh tokens; "/api/mobile/refresh" rotates them.
// - Groups with members and messages; pages of 50 newest first with "cursor" and "around".
// - Live events: "/api/realtime/token" gives a handle, "/api/realtime/events" is a long-lived
//   server-sent-event stream fed by emitEvent(conversationId, name, data); sending, editing and
//   deleting emit their events. Knobs in `sse`: heartbeats, stalls, a close mid-block, malformed
//   UTF-8, line ends, a non-2xx status and one-byte writes.
// - Uploads: presign to loopback addresses, PUT storing the bytes, "/api/storage/image" serving
//   them. Knobs in `uploads`: the first PUTs answer 403 (a stale address), answer late (a slow
//   upload, on the server's clock) or drop the connection.
// - The answer envelope: bare payloads or {"data": payload} (setEnvelope); per-route failures and
//   delays are scripted on the server (server().script(…)).

#include "support/fake_provider_service.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace vardek::test {

class FakeChatService : public QObject {
    Q_OBJECT
public:
    struct Group {
        QString id;
        QString conversationId;
        QString name;
        QString botId = QStringLiteral("bot-tutor"); // empty: the group has none (null)
        QString organizationId = QStringLiteral("org-halvora");
        // {"userId", "name", "groupRole", "isStaff"}
        QJsonArray members;
        // Oldest first.
        QList<QJsonObject> messages;
    };

    enum class Envelope { bare, data };
    // How the group search answers: {"messages": [...]}, a bare list, or text that is not JSON.
    enum class SearchForm { object, list, malformed };
    SearchForm searchForm = SearchForm::object;

    struct SseOptions {
        std::chrono::milliseconds heartbeat{0}; // 0: none
        QByteArray lineEnd = "\n";
        bool oneByteWrites = false;
        std::optional<std::chrono::milliseconds> stallBeforeHead; // hold the head back
        int status = 200;
        bool closeMidBlock = false;   // the next event is cut in the middle and the stream closes
        bool malformedUtf8 = false;   // the next event carries a broken UTF-8 sequence
    };

    struct UploadOptions {
        int forbidFirstPuts = 0;                // the next n PUTs answer 403
        int dropFirstPuts = 0;                  // the next n PUTs close the connection unanswered
        std::chrono::milliseconds delay{0};     // every PUT answers this late
        int presignCalls = 0;                   // counted
        int putCalls = 0;                       // counted
    };

    explicit FakeChatService(FakeProviderService &provider);
    ~FakeChatService() override;

    FakeProviderService &provider() { return provider_; }
    FakeHttpServer &server() { return provider_.server(); }
    QUrl origin() const { return provider_.origin(); }

    // --- data
    static QString chatUserIdFor(const QString &providerUserId) { return QStringLiteral("murvex-") + providerUserId; }
    Group &addGroup(const QString &groupId, const QString &name = {});
    Group *group(const QString &groupId);
    Group *groupByConversation(const QString &conversationId);
    void addMember(const QString &groupId, const QString &chatUserId, const QString &name, bool isStaff = false);
    // Fills "id" (when missing), "createdAt" (now) and "conversationId"; appends; returns it.
    QJsonObject addMessage(const QString &groupId, QJsonObject message);
    QHash<QString, QByteArray> &stored() { return stored_; }

    // Reads of stored files ("/api/storage/image"): a "Range: bytes=a-b" gets 206 with that part;
    // the knobs make every read fail, wait, stall or break.
    struct StorageKnobs {
        int failStatus = 0;                // 404 or 500 instead of the bytes
        std::chrono::milliseconds delay{0};
        bool stallMidBody = false;         // half the body, then nothing more
        bool dropConnection = false;       // the connection closes without an answer
        bool truncateBody = false;         // the full length announced, half the body sent
        // Every read answers 302 to this address with "?key=" and the key (another origin, such as
        // a second loopback port, to see what follows the redirect)...
        QUrl redirectTo;
        // ...once this many reads have been answered (counted by storageReads): 1 sends the
        // second read and every later one away.
        int readsBeforeRedirect = 0;
    };
    StorageKnobs storageKnobs;
    // Reads of stored files answered so far (whatever the answer).
    int storageReads() const { return storageReads_; }

    // --- sessions
    void setAccessTtl(std::chrono::seconds ttl) { accessTtl_ = ttl; }
    QJsonObject issueSession(const QString &chatUserId, const QString &role);
    QString issueAccessToken(const QString &chatUserId);
    int refreshes() const { return refreshes_; }

    void setEnvelope(Envelope envelope) { envelope_ = envelope; }

    UploadOptions uploads;

    // --- live events
    SseOptions sse;
    // Sends an event to every open stream of a member of the conversation's group.
    void emitEvent(const QString &conversationId, const QString &name, const QJsonObject &data);
    int openStreams() const;
    void closeStreams();

Q_SIGNALS:
    void streamOpened(const QString &chatUserId);
    void messagePosted(const QString &groupId, const QJsonObject &message);

private:
    struct Stream;
    FakeResponse answer(const QJsonValue &payload, int status = 200) const;
    std::optional<QString> caller(const RecordedRequest &request, FakeResponse *refusal) const;
    void install();
    void write(const std::shared_ptr<Stream> &stream, QByteArray bytes);

    FakeProviderService &provider_;
    std::vector<std::unique_ptr<Group>> groups_;
    QHash<QString, QString> accessTokens_; // token -> chat user id
    QHash<QString, QString> refreshTokens_;
    QHash<QString, QString> realtimeTokens_;
    QHash<QString, QString> roles_;
    QHash<QString, QByteArray> stored_;
    int storageReads_ = 0;
    std::vector<std::shared_ptr<Stream>> streams_;
    std::chrono::seconds accessTtl_{3600};
    Envelope envelope_ = Envelope::bare;
    int refreshes_ = 0;
    int nextId_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The provider's chat endpoints: "/chat/groups/:g/hides", "/chat/groups/:g/messages/:m/hides",
// "/chat/groups/:g/members" (from the chat fake's group), "/chat/mutes",
// "/chat/groups/:g/reactions", "/chat/groups/:g/messages/:m/reactions", "/push-tokens".
class ChatProviderModule final : public FakeServiceModule {
public:
    explicit ChatProviderModule(FakeChatService *chat = nullptr) : chat_(chat) {}
    void install(FakeProviderService &service) override;

    void setChat(FakeChatService *chat) { chat_ = chat; }
    // Per provider user id.
    QHash<QString, QJsonArray> hides;
    QHash<QString, QStringList> mutes;
    // group id -> rows {"messageId", "emoji", "userIds": [...], "names": [...]}
    QHash<QString, QJsonArray> reactions;
    QStringList pushTokens;

    static QJsonArray reactionRows(const QJsonArray &stored, const QString &viewer);

private:
    QPointer<FakeChatService> chat_;
};

} // namespace vardek::test
