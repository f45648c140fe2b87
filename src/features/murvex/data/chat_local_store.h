#pragma once

// The course chat's state on this computer, in one JSON file "chat-local.json" in the
// application-support directory: read cursors, drafts, the reaction cache, recent emoji, the
// outbox of unconfirmed messages, the push token and the per-user marker that the keychain hides
// were copied to the service. Plus the folder "chat_voice" of voice notes awaiting upload.
//
// The file is loaded once, read from memory and written whole (atomically, through QSaveFile)
// 300 ms after the last change, and at the latest one second after the first change not yet
// written (steady typing still reaches the file every second). Read cursors, drafts and outboxes
// are kept per chat-service user ("<user id>.<group id>"), so that one account never sees, or
// sends, another's; without a user id they are neither read nor written (the callers keep what
// they have in memory until the id is known). A write that fails is tried again later, waiting
// twice as long after each failure up to five minutes, and is reported once until a write
// succeeds again; the application's aboutToQuit writes at once. A file that is there but does not
// read (torn, not an object, too large) is copied beside it as "chat-local.json.bad" before
// anything is written over it. Both are told to the user through LocalFileNotices.
//
// The file's top level is an object of sections; each section an object of text members.

#include "core/async/clock.h"

#include <QByteArray>
#include <QDateTime>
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
        // The longest a change waits for the file while further changes keep coming.
        std::chrono::milliseconds maxFlushWait{1000};
        // After a failed write; doubled after each further failure, up to retryDelayCap.
        std::chrono::milliseconds retryDelay{5000};
        std::chrono::milliseconds retryDelayCap{300000};
        // A larger file is not read (it is kept aside as "chat-local.json.bad").
        qint64 maxFileBytes = 8 * 1024 * 1024;
    };

    static constexpr char kFileName[] = "chat-local.json";
    static constexpr char kVoiceFolder[] = "chat_voice";

    explicit ChatLocalStore(Options options);
    ~ChatLocalStore();
    ChatLocalStore(const ChatLocalStore &) = delete;
    ChatLocalStore &operator=(const ChatLocalStore &) = delete;

    // "<user id>.<group id>".
    static QString userGroupKey(const std::optional<QString> &userId, const QString &groupId);
    // A user id that per-user state may be kept under (present and not empty).
    static bool knownUser(const std::optional<QString> &userId) { return userId && !userId->isEmpty(); }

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
    // Failed writes in a row (0 once a write succeeded).
    int failedWrites() const { return failedWrites_; }

    // Generic access (section, member).
    std::optional<QString> read(const QString &section, const QString &key);
    // The member names of a section, in file order (the outbox's "<user id>.<group id>" keys).
    QStringList keys(const QString &section);
    void write(const QString &section, const QString &key, const QString &value);

    // For the fuzz entry and tests: the sections a file's bytes decode to (none when unreadable).
    static std::optional<QJsonObject> decodeFile(const QByteArray &bytes);
    // The sections of a file's text and the members of each, in the order of their first
    // appearance (one pass over the text; QJsonObject keeps its keys sorted).
    using SectionOrder = QList<QPair<QString, QStringList>>;
    static SectionOrder decodeOrder(const QByteArray &bytes);

private:
    QString filePath() const;
    void load();
    // The file found unreadable: a copy of it beside it ("chat-local.json.bad"), and the user told.
    void keepAside(const QString &path);
    void readOrder(const QByteArray &bytes);
    void schedule(std::chrono::milliseconds delay);
    // The delay of the next write after a change (the trailing wait, the longest wait, a back-off).
    std::chrono::milliseconds nextWriteDelay() const;

    Options options_;
    Clock &clock_;
    std::optional<QJsonObject> cache_;
    // Section and member order as first created or found.
    SectionOrder order_;
    bool dirty_ = false;
    bool damaged_ = false;
    int writes_ = 0;
    int failedWrites_ = 0;
    // When the oldest change not yet written was made.
    std::optional<QDateTime> dirtySince_;
    // No timed write before this after a failed one.
    std::optional<QDateTime> retryAt_;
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
