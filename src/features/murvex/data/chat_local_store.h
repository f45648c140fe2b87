#pragma once

// The course chat's state on this computer, in one JSON file "chat-local.json" in the
// application-support directory: read cursors, drafts, the reaction cache, recent emoji, the
// outbox of unconfirmed messages, the push token and the per-user marker that the keychain hides
// were copied to the service. Plus the folder "chat_voice" of voice notes awaiting upload.
//
// The file is loaded once, read from memory and written whole (atomically, through QSaveFile)
// 300 ms after the last change. Read cursors, drafts and outboxes are kept per chat-service user
// ("<user id>.<group id>"), so that one account never sees, or sends, another's. A write that
// fails is tried again on a later timer; the application's aboutToQuit writes at once.
//
// The file's top level is an object of sections; each section an object of text members.

#include "core/async/clock.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::murvex {

class ChatLocalStore {
public:
    struct Options {
        // The application-support directory; empty: none (reads answer none, writes stay in memory).
        std::function<QString()> directory;
        Clock *clock = nullptr;
        std::chrono::milliseconds flushDelay{300};
        // After a failed write.
        std::chrono::milliseconds retryDelay{5000};
        // A larger file is not read (it is kept aside as "chat-local.json.bad" at the next write).
        qint64 maxFileBytes = 8 * 1024 * 1024;
    };

    static constexpr char kFileName[] = "chat-local.json";
    static constexpr char kVoiceFolder[] = "chat_voice";

    explicit ChatLocalStore(Options options);
    ~ChatLocalStore();
    ChatLocalStore(const ChatLocalStore &) = delete;
    ChatLocalStore &operator=(const ChatLocalStore &) = delete;

    // "<user id>.<group id>" (an unknown user reads as "").
    static QString userGroupKey(const std::optional<QString> &userId, const QString &groupId);

    std::optional<QString> readLastRead(const std::optional<QString> &userId, const QString &groupId);
    void saveLastRead(const std::optional<QString> &userId, const QString &groupId, const QString &messageId);
    std::optional<QString> readDraft(const std::optional<QString> &userId, const QString &groupId);
    void saveDraft(const std::optional<QString> &userId, const QString &groupId, const QString &text);
    std::optional<QString> readOutbox(const std::optional<QString> &userId, const QString &groupId);
    void saveOutbox(const std::optional<QString> &userId, const QString &groupId, const QString &text);
    // key: the chat user id, ".", the group id.
    std::optional<QString> readReactions(const QString &key);
    void saveReactions(const QString &key, const QString &text);
    QStringList readRecentEmoji();
    void saveRecentEmoji(const QStringList &emoji);
    std::optional<QString> readPushToken();
    void savePushToken(const std::optional<QString> &token);
    bool hidesWereMigrated(const QString &userId);
    void markHidesMigrated(const QString &userId);

    // Voice notes: writes the bytes (flushed to disk) under the group's folder and answers the
    // path; throws std::runtime_error when it cannot.
    QString saveVoice(const QByteArray &bytes, const QString &extension, const QString &groupId, const QString &localId);
    // Deletes one file, only inside the voice folder (canonical paths, compared exactly); any
    // other path is refused silently. Throws std::runtime_error when a file inside cannot go.
    void deleteVoice(const QString &path);
    QString voiceRoot() const;

    // Writes now when something is due; false when a write was due and failed.
    bool flush();
    bool isDirty() const { return dirty_; }
    int writes() const { return writes_; }

    // Generic access (section, member).
    std::optional<QString> read(const QString &section, const QString &key);
    // The member names of a section, in file order (the outbox's "<user id>.<group id>" keys).
    QStringList keys(const QString &section);
    void write(const QString &section, const QString &key, const QString &value);

    // For the fuzz entry and tests: the sections a file's bytes decode to (none when unreadable).
    static std::optional<QJsonObject> decodeFile(const QByteArray &bytes);

private:
    QString filePath() const;
    void load();
    void schedule(std::chrono::milliseconds delay);

    Options options_;
    Clock &clock_;
    std::optional<QJsonObject> cache_;
    // Section and member order as first created or found.
    QList<QPair<QString, QStringList>> order_;
    bool dirty_ = false;
    bool damaged_ = false;
    int writes_ = 0;
    std::unique_ptr<TimerHandle> timer_;
    QObject quitContext_;
};

} // namespace vardek::murvex

namespace vardek {
class SecureStorage;
}

namespace vardek::murvex {

// The reaction cache text of a user and group (key: chat user id, ".", group id): the local file's
// entry, or, when it has none, the older keychain copy ("chat.reactions." and the key), which is
// then copied into the local file. The keychain copy is never written.
QCoro::Task<std::optional<QString>> readChatReactionCache(std::shared_ptr<ChatLocalStore> store,
                                                          std::shared_ptr<SecureStorage> storage, QString key);

} // namespace vardek::murvex
