#pragma once

// One course's group chat while its page is shown: the first load (group, newest page, outbox,
// hides), merging and ordering of messages, reloads with gap filling, paging, the live-event
// stream with back-off reconnection and polling, and the actions (optimistic sending with a
// durable outbox, edit, delete, hides, assistant drafts).
//
// The user's unconfirmed messages live in the run's outbox (CourseChatOutbox), which sends them
// and keeps the local file right whether or not a page watches; the controller shows them and
// hands the user's sends, retries and discards to it. The first load waits for a chat session
// that is being exchanged and fails without a chat user id (a keychain failure): a conversation
// never runs, and keeps nothing on this computer, without knowing whose it is. A quoted message
// that is loaded decides its quote: deleted, it shows as deleted in every reply; a reply the service
// gave only as an id takes its summary from it.
//
// Only edit, deleteMessage, removeAttachment, discard, approve and hideForMe report failures to
// their caller. All timers run on the injectable clock, the reconnection jitter on the injectable
// random source.

#include "core/async/clock.h"
#include "core/async/shared_future.h"
#include "core/state/providers.h"
#include "features/murvex/application/course_chat_outbox.h"
#include "features/murvex/application/course_chat_state.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {
class MurvexSessionHost;
}

namespace vardek::murvex {

class ChatHidesApi;
class ChatLocalStore;
class MurvexEventSource;
class MurvexEventSubscription;
class MurvexRepository;

// A periodic timer on a Clock.
class RepeatingTimer {
public:
    void start(Clock &clock, std::chrono::milliseconds interval, std::function<void()> fn);
    void stop() { handle_.reset(); }
    bool isActive() const { return static_cast<bool>(handle_); }

private:
    void arm();
    Clock *clock_ = nullptr;
    std::chrono::milliseconds interval_{0};
    std::function<void()> fn_;
    std::unique_ptr<TimerHandle> handle_;
};

class CourseChatController final : public state::AsyncNotifier<CourseChatState> {
public:
    explicit CourseChatController(QString groupId);
    ~CourseChatController() override;

    QCoro::Task<CourseChatState> build() override;

    QCoro::Task<> loadMore();
    QCoro::Task<> loadAround(QString messageId);
    QCoro::Task<> reload();
    // Ends the current connection attempt (the app came back to the foreground).
    void nudge();

    QCoro::Task<> send(QList<MurvexAttachment> attachments, QString content, std::optional<QString> replyToId);
    QCoro::Task<> retry(QString localId);
    QCoro::Task<> edit(QString content, QString messageId);
    QCoro::Task<> deleteMessage(QString messageId);
    QCoro::Task<> removeAttachment(QString messageId, QString storageKey);
    // Throws std::runtime_error "Could not hide this message" when neither store took it.
    QCoro::Task<> hideForMe(QString messageId, std::optional<QString> storageKey = std::nullopt);
    QCoro::Task<> discardLocal(QString id);
    QCoro::Task<> discard(QString draftId);
    QCoro::Task<> approve(QString content, QString conversationId, QString messageId);
    QCoro::Task<> queueFailedVoice(int durationSec, QString localId, QString localPath,
                                   std::optional<MurvexMessage> replyTo);

    // Folds one live event into the conversation as the stream would (benchmarks and tests).
    void foldEvent(const QJsonObject &event) { dispatch(event); }

    // For tests and the chat page.
    const QString &groupId() const { return groupId_; }
    int failureCount() const { return failureCount_; }
    bool isPolling() const { return poll_.isActive(); }

    // The back-off before the next attempt after `failures` failed ones (without the jitter).
    static std::chrono::milliseconds backoffFor(int failures);
    // Drops "assistant.thinking", drops drafts awaiting approval unless staff, orders oldest first.
    static QList<MurvexMessage> present(QList<MurvexMessage> messages, bool viewerIsStaff);
    // One message put into a list that present() gave, with the same outcome as present() over
    // the list with the message replacing the one of its id or added; touches only what changes.
    static void place(ChatMessageList &messages, MurvexMessage message, bool viewerIsStaff);
    // Known messages merged with a page (see the merge rules).
    static QList<MurvexMessage> merge(const ChatMessageList &known, const QList<MurvexMessage> &incoming);
    static MurvexReply quoted(const MurvexMessage &message);
    // A live message without a reply record gets one for its "replyToMessageId": the quote of the
    // loaded message with that id, else a reply that carries only the id.
    static MurvexMessage attachReply(MurvexMessage message, const QJsonObject &object, const ChatMessageList &loaded);
    // Every reply whose quoted message is loaded, as that message decides it (resolveChatReply).
    static void resolveReplies(ChatMessageList &messages);
    // The replies that quote one message, after that message changed.
    static void resolveRepliesTo(ChatMessageList &messages, const MurvexMessage &quoted);

private:
    struct Attempt;

    std::optional<CourseChatState> current() const;
    void commit(CourseChatState state);
    void setConnection(bool live, bool reconnecting);
    void reloadIfStale();
    // The service answered a page after it was out of reach (a reload failed): a stream attempt
    // that waits out its back-off starts now, so the chat is not "Offline" for up to a minute
    // after the service is back.
    void serviceAnswered();
    void onOutboxChange(const CourseChatOutbox::Change &change);
    // Every local message the service's messages show delivered leaves the outbox (and the list).
    void confirmDelivered(const QList<MurvexMessage> &server);
    void replaceLocal(const QString &localId, MurvexMessage server);
    void replaceId(const QString &id, const MurvexMessage &message);
    void markDeleted(const QString &id);
    void dropVoiceFiles(const QList<MurvexAttachment> &attachments);
    void stop();

    QCoro::Task<QList<ChatHide>> readHidden(std::optional<QString> userId);
    QCoro::Task<> syncHides();
    QCoro::Task<> liveLoop();
    void onStreamEvent(const std::shared_ptr<Attempt> &attempt, const QJsonObject &event);
    void dispatch(const QJsonObject &event);
    void upsert(MurvexMessage message);
    void patchUpdated(const MurvexMessage &updated);
    void typing(const QJsonObject &data);
    bool typingIsSelf(const CourseChatState &state, const QJsonObject &data, const QString &name) const;
    void setTyping(std::optional<QString> text);
    void bumpReactionPulse();

    QString groupId_;
    bool stopped_ = false;
    int reloadGeneration_ = 0;
    int failureCount_ = 0;
    bool serviceUnreachable_ = false;
    int localSequence_ = 0;
    std::optional<QDateTime> lastLoad_;
    RepeatingTimer reloadTimer_;
    RepeatingTimer poll_;
    std::unique_ptr<TimerHandle> typingTimer_;
    std::unique_ptr<TimerHandle> backoffTimer_;
    std::optional<SharedPromise<void>> backoffWake_;
    std::unique_ptr<MurvexEventSubscription> subscription_;
    std::optional<SharedPromise<void>> wake_;

    state::Container *container_ = nullptr;
    Clock *clock_ = nullptr;
    std::function<int(int)> random_;
    std::shared_ptr<MurvexRepository> repository_;
    std::shared_ptr<ChatLocalStore> store_;
    std::shared_ptr<MurvexSessionHost> session_;
    std::shared_ptr<ChatHidesApi> hidesApi_;
    std::shared_ptr<MurvexEventSource> events_;
    std::shared_ptr<CourseChatOutbox> outbox_;
    CourseChatOutbox::Subscription outboxSubscription_;
    // The chat user the conversation was built for.
    QString userId_;
    std::function<QCoro::Task<bool>(QString, QString)> saveKeychainHides_;
    std::function<QCoro::Task<std::optional<QString>>(QString)> readKeychainHides_;
};

} // namespace vardek::murvex
