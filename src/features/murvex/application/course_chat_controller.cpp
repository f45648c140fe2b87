/*
 * Keeps one group conversation current for the screen and carries out the user's actions on it.
 * build() loads the first page, adds what the outbox still holds, then starts the live-event loop
 * and a 60-second reload; 30-second polling joins in while no stream opens. Changes to the
 * conversation follow one path: current() gives a copy of the state, a method alters it, and
 * commit() publishes it, both doing nothing once stopped. The user's own messages go through the
 * outbox, whose callback shows them under a local id until the service's copy takes their place.
 * State read before a co_await may be out of date after it, so coroutines read it again before
 * they commit.
 */
#include "features/murvex/application/course_chat_controller.h"

#include "features/murvex/application/course_chat_providers.h"
#include "features/murvex/data/voice_outbox.h"
#include "features/murvex/domain/chat_message_texts.h"
#include "features/murvex/domain/chat_outbox.h"
#include "features/murvex/data/chat_local_store.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QMap>

#include <algorithm>
#include <stdexcept>

namespace vardek::murvex {

// The default threshold is info, so the qCDebug lines of this category print nothing until debug
// output is enabled for it.
Q_LOGGING_CATEGORY(lcCourseChat, "vardek.chat.conversation", QtInfoMsg)

namespace {

constexpr auto kReloadInterval = std::chrono::seconds(60);
// Runs only from an attempt that never opened until a stream does open; the 60-second reload goes
// on beside it.
constexpr auto kPollInterval = std::chrono::seconds(30);
constexpr auto kTypingShown = std::chrono::seconds(4);
// An opening stream triggers a reload only when the last load began at least this long ago.
constexpr qint64 kStaleAfterMs = 5000;
// With the first page, one reload therefore asks for five pages at most.
constexpr int kExtraGapPages = 4;

QString typeOf(const QJsonObject &event)
{
    // A string type inside data wins over the outer event name, even when it is empty. An event
    // with neither as a string gives an empty name, which matches no case of the callers.
    const QJsonValue data = event.value(u"data");
    if (data.isObject()) {
        const QJsonValue type = data.toObject().value(u"type");
        if (type.isString()) {
            return type.toString();
        }
    }
    const QJsonValue name = event.value(u"event");
    return name.isString() ? name.toString() : QString();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// RepeatingTimer

void RepeatingTimer::start(Clock &clock, std::chrono::milliseconds interval, std::function<void()> fn)
{
    // Only the address of the clock is kept, so the clock must outlive the timer.
    clock_ = &clock;
    interval_ = interval;
    fn_ = std::move(fn);
    arm();
}

void RepeatingTimer::arm()
{
    handle_ = clock_->schedule(interval_, [this] {
        // The callback is copied to the stack first, so it stays alive if it stops or restarts
        // this very timer. Arming comes before the call for the same reason: a stop() made inside
        // the callback then hits the next run, which arming afterwards would bring back.
        auto fn = fn_;
        arm();
        fn();
    });
}

// ---------------------------------------------------------------------------------------------
// Shared steps

struct CourseChatController::Attempt {
    // Set by the stream's open event and cleared when the attempt throws. It decides whether the
    // loop shows "reconnecting" and whether polling starts.
    bool opened = false;
    // Completed by whichever comes first: the stream's error, its normal end, nudge() or stop().
    SharedPromise<void> end;
};

CourseChatController::CourseChatController(QString groupId) : groupId_(std::move(groupId)) {}

CourseChatController::~CourseChatController()
{
    // stop() has often run already through onDispose; its own guard makes this second call
    // harmless.
    stop();
}

std::optional<CourseChatState> CourseChatController::current() const
{
    // The result is a copy, so edits to it stay invisible until commit(). It is empty after
    // stop(), when unmounted, and while the state holds no value, such as during the first load.
    if (stopped_ || !mounted()) {
        return std::nullopt;
    }
    const auto &value = state();
    if (const CourseChatState *s = value.valueOrNull()) {
        return *s;
    }
    return std::nullopt;
}

void CourseChatController::commit(CourseChatState next)
{
    if (!stopped_ && mounted()) {
        setData(std::move(next));
    }
}

QList<MurvexMessage> CourseChatController::present(QList<MurvexMessage> messages, bool viewerIsStaff)
{
    // Placeholders of a thinking assistant are shown to nobody, and messages awaiting approval
    // only to staff. place() applies the same two conditions to a single message, so both must
    // change together.
    messages.removeIf([viewerIsStaff](const MurvexMessage &m) {
        return m.status == QLatin1String("assistant.thinking") || (!viewerIsStaff && m.isPendingApproval());
    });
    // Lists are usually in order already, so the sort is skipped when it can be. It has to be
    // stable: messages that compare equal keep their order of arrival, and place() inserts on that
    // assumption.
    if (!std::is_sorted(messages.cbegin(), messages.cend(), chatMessageBefore)) {
        std::stable_sort(messages.begin(), messages.end(), chatMessageBefore);
    }
    return messages;
}

void CourseChatController::place(ChatMessageList &messages, MurvexMessage message, bool viewerIsStaff)
{
    // The list already holds what present() gives, so only the one message needs its rules: the
    // same outcome as present() over the list with the message put in, without touching the rest.
    const qsizetype at = messages.lastIndexOfId(message.id);
    if (at >= 0) {
        // A message of that id twice (never from the service) goes through the whole rule.
        if (messages.countOfId(message.id) > 1) {
            QList<MurvexMessage> all = messages.toList();
            for (MurvexMessage &m : all) {
                if (m.id == message.id) {
                    m = message;
                }
            }
            messages = present(std::move(all), viewerIsStaff);
            return;
        }
    }
    const bool shown =
        message.status != QLatin1String("assistant.thinking") && (viewerIsStaff || !message.isPendingApproval());
    if (at >= 0) {
        // An update can turn a visible message into one this viewer may not see, so its row goes.
        if (!shown) {
            messages.removeAt(at);
            return;
        }
        // Only the two neighbours need checking, since the rest of the list is sorted. Equal
        // neighbours count as in order, because the test asks whether one comes strictly before
        // the other.
        const bool inOrder = (at == 0 || !chatMessageBefore(message, messages.at(at - 1))) &&
                             (at == messages.size() - 1 || !chatMessageBefore(messages.at(at + 1), message));
        if (inOrder) {
            messages.replace(at, std::move(message));
            return;
        }
        messages.removeAt(at);
    } else if (!shown) {
        return;
    }
    // After every message it does not come before (where a stable sort puts a message appended
    // last); live messages almost always go at the end.
    qsizetype i = messages.size();
    // For example, with rows ranked 1, 3, 5 and a new message ranked 3, i goes from 3 to 2 and
    // stops there, because 3 is not before 3. The message lands after its equal and before 5.
    while (i > 0 && chatMessageBefore(message, messages.at(i - 1))) {
        --i;
    }
    messages.insert(i, std::move(message));
}

QList<MurvexMessage> CourseChatController::merge(const ChatMessageList &known, const QList<MurvexMessage> &incoming)
{
    // Local messages are set aside because no service page contains their ids. With a, b and
    // local-1 known and a newer b and c incoming, the result is a, the newer b, c, local-1. That
    // is not yet display order, so callers pass it through present().
    QList<MurvexMessage> locals;
    QList<MurvexMessage> servers;
    QHash<QString, qsizetype> index;
    servers.reserve(known.size() + incoming.size());
    for (const MurvexMessage &m : known) {
        if (m.isLocal()) {
            locals.append(m);
        } else if (auto it = index.constFind(m.id); it != index.cend()) {
            // An id that occurs twice in the known list shrinks to one row, holding the later copy
            // at the earlier position.
            servers[*it] = m;
        } else {
            index.insert(m.id, servers.size());
            servers.append(m);
        }
    }
    for (const MurvexMessage &m : incoming) {
        if (auto it = index.constFind(m.id); it != index.cend()) {
            MurvexMessage next = m;
            const MurvexMessage &earlier = servers.at(*it);
            // The incoming copy wins in everything but its attachments, which are first combined
            // with the earlier ones so that file names and voice durations can carry over.
            // "earlier" points into servers, so it must be used before the assignment below.
            next.attachments = keepVoiceDurations(earlier.attachments, keepChatFileNames(earlier.attachments, m.attachments));
            servers[*it] = next;
        } else {
            index.insert(m.id, servers.size());
            servers.append(m);
        }
    }
    servers.append(locals);
    return servers;
}

MurvexReply CourseChatController::quoted(const MurvexMessage &message)
{
    return chatQuoteOf(message);
}

namespace {
std::optional<MurvexMessage> findIn(const ChatMessageList &messages, const std::optional<QString> &id)
{
    // No id, or an id that is not loaded, gives an empty result. Otherwise the caller gets a copy,
    // which stays valid when the list is changed afterwards.
    if (!id) {
        return std::nullopt;
    }
    const qsizetype i = messages.lastIndexOfId(*id);
    return i >= 0 ? std::optional<MurvexMessage>(messages.at(i)) : std::nullopt;
}
} // namespace

MurvexMessage CourseChatController::attachReply(MurvexMessage message, const QJsonObject &object,
                                                const ChatMessageList &loaded)
{
    // The service may send only the id of the quoted message. A reply holding just that id is then
    // made, and it is filled in below or by a later resolveReplies() once the quoted message is
    // loaded.
    if (!message.replyTo) {
        const QJsonValue replyId = object.value(u"replyToMessageId");
        if (!replyId.isString() || replyId.toString().isEmpty()) {
            return message;
        }
        MurvexReply reply;
        reply.id = replyId.toString();
        message.replyTo = reply;
    }
    // A quote that came with a snippet or a deletion time is combined with the loaded message; a
    // bare one is built anew from it. When the message is not loaded, the reply stays as received.
    if (auto target = findIn(loaded, message.replyTo->id)) {
        message.replyTo = message.replyTo->snippet || message.replyTo->deletedAt
                              ? resolveChatReply(*message.replyTo, *target)
                              : quoted(*target);
    }
    return message;
}

void CourseChatController::resolveReplies(ChatMessageList &messages)
{
    const bool anyReply = std::any_of(messages.cbegin(), messages.cend(),
                                      [](const MurvexMessage &m) { return m.replyTo && !m.replyTo->id.isEmpty(); });
    if (!anyReply) {
        return;
    }
    // The index avoids searching the whole list once per reply. It stays valid through the loop
    // because replace() changes a row without moving any.
    QHash<QString, qsizetype> index;
    index.reserve(messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i) {
        index.insert(messages.at(i).id, i);
    }
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const MurvexMessage &m = messages.at(i);
        if (!m.replyTo || m.replyTo->id.isEmpty()) {
            continue;
        }
        const auto it = index.constFind(m.replyTo->id);
        if (it == index.cend()) {
            continue;
        }
        const MurvexReply resolved = resolveChatReply(*m.replyTo, messages.at(*it));
        // Rows whose quote is already right are left untouched.
        if (resolved != *m.replyTo) {
            MurvexMessage next = m;
            next.replyTo = resolved;
            messages.replace(i, std::move(next));
        }
    }
}

void CourseChatController::resolveRepliesTo(ChatMessageList &messages, const MurvexMessage &quotedMessage)
{
    // The variant for one changed message: it needs no index, only one pass over the replies.
    // Callers pass a copy and not a reference into the list, because rows are replaced during the
    // pass.
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const MurvexMessage &m = messages.at(i);
        if (!m.replyTo || m.replyTo->id != quotedMessage.id) {
            continue;
        }
        const MurvexReply resolved = resolveChatReply(*m.replyTo, quotedMessage);
        if (resolved != *m.replyTo) {
            MurvexMessage next = m;
            next.replyTo = resolved;
            messages.replace(i, std::move(next));
        }
    }
}

void CourseChatController::replaceId(const QString &id, const MurvexMessage &message)
{
    auto s = current();
    if (!s) {
        return;
    }
    // The new copy takes the old row's position; nothing is sorted or filtered here.
    for (qsizetype i = 0; i < s->messages.size(); ++i) {
        if (s->messages.at(i).id == id) {
            s->messages.replace(i, message);
        }
    }
    commit(std::move(*s));
}

void CourseChatController::markDeleted(const QString &id)
{
    auto s = current();
    if (!s) {
        return;
    }
    // The deleted message keeps its row but loses its text and files. The time is this device's
    // clock, which stands until a copy from the service replaces the row.
    const QDateTime now = clock_->nowUtc();
    for (qsizetype i = 0; i < s->messages.size(); ++i) {
        if (s->messages.at(i).id == id) {
            MurvexMessage m = s->messages.at(i);
            m.deletedAt = now;
            m.content.clear();
            m.attachments.clear();
            s->messages.replace(i, std::move(m));
        }
    }
    // Every reply that quotes it shows it deleted too.
    if (const auto deleted = findIn(s->messages, id)) {
        resolveRepliesTo(s->messages, *deleted);
    }
    commit(std::move(*s));
}

void CourseChatController::setConnection(bool live, bool reconnecting)
{
    // An unchanged pair of flags is not committed, so repeated failures in a row do not publish
    // identical states.
    auto s = current();
    if (!s || (s->live == live && s->reconnecting == reconnecting)) {
        return;
    }
    s->live = live;
    s->reconnecting = reconnecting;
    commit(std::move(*s));
}

void CourseChatController::reloadIfStale()
{
    const QDateTime now = clock_->nowUtc();
    // Example: with a load begun at 0 s, a stream opening at 2 s reloads nothing, while one
    // opening at 6 s does. The time is stamped when a load begins, so a second opening right after
    // cannot start another.
    if (!lastLoad_ || lastLoad_->msecsTo(now) >= kStaleAfterMs) {
        lastLoad_ = now;
        reload();
    }
}

void CourseChatController::stop()
{
    if (stopped_) {
        return;
    }
    // The flag is set before anything is woken, so that coroutines resuming from the promises
    // below see it and return instead of starting another round.
    stopped_ = true;
    typingTimer_.reset();
    poll_.stop();
    reloadTimer_.stop();
    backoffTimer_.reset();
    // Ends the live loop's wait for its stream. Left waiting, the loop would keep the controller
    // alive through the keepAlive() it holds.
    if (wake_) {
        wake_->trySetValue();
    }
    // The back-off timer has just been dropped and can no longer end this wait, so it is ended
    // here.
    if (backoffWake_) {
        backoffWake_->trySetValue();
    }
    subscription_.reset();
    outboxSubscription_.reset();
}

void CourseChatController::serviceAnswered()
{
    // Only after the service was out of reach: a stream refused by a service that answers its
    // pages keeps its back-off.
    if (!serviceUnreachable_) {
        return;
    }
    serviceUnreachable_ = false;
    const auto s = current();
    // Cuts the running back-off short, so the live loop connects again right away. The failure
    // count stays, so another failed attempt waits longer still.
    if (s && !s->live && backoffWake_) {
        backoffWake_->trySetValue();
    }
}

// ---------------------------------------------------------------------------------------------
// First load, reloads and pages

QCoro::Task<CourseChatState> CourseChatController::build()
{
    const auto self = keepAlive();
    ref().onDispose([this] { stop(); });
    container_ = &ref().container();
    clock_ = ref().read(clockProvider);
    random_ = ref().read(chatRandomProvider);
    repository_ = ref().read(murvexRepositoryProvider);
    store_ = ref().read(chatLocalStoreProvider);
    session_ = ref().read(murvexSessionHostProvider);
    hidesApi_ = ref().read(chatHidesApiProvider);
    events_ = ref().read(murvexEventSourceProvider);
    auto storage = ref().read(secureStorageProvider);
    // Both functions capture the storage and not the controller, so a coroutine can copy one into
    // its frame and call it without going through the controller's members.
    readKeychainHides_ = [storage](QString userId) { return storage->readChatHides(std::move(userId)); };
    saveKeychainHides_ = [storage](QString userId, QString text) {
        return storage->saveChatHides(std::move(userId), std::move(text));
    };
    outbox_ = ref().read(courseChatOutboxProvider);
    // What the session exchanges started so far finish with (the exchanger itself is not held:
    // it belongs to the container, which may end first).
    std::optional<QCoro::Task<>> exchanged;
    if (ref().container().exists(auth::authControllerProvider)) {
        exchanged.emplace(ref().read(murvexSessionExchangerProvider)->settled());
    }
    auto repository = repository_;
    auto session = session_;
    const QString groupId = groupId_;

    // A chat session being exchanged (just after a sign-in) is waited for: nothing is asked of
    // the chat service before it is stored, and the conversation knows its user.
    if (exchanged) {
        co_await std::move(*exchanged);
        if (stopped_) {
            co_return CourseChatState{};
        }
    }
    std::optional<QString> userId = co_await session->readMurvexUserId();
    if (!ChatLocalStore::knownUser(userId)) {
        // The keychain may have missed one read; a second one decides.
        userId = co_await session->readMurvexUserId();
    }
    if (stopped_) {
        co_return CourseChatState{};
    }
    if (!ChatLocalStore::knownUser(userId)) {
        // Thrown before the outbox is watched and before any timer or the live loop starts, so a
        // failed build leaves nothing running.
        throw ApiException(ErrorCode::unauthorized, QStringLiteral("Couldn\u2019t read your chat account. Try again."), 0);
    }
    userId_ = *userId;
    const QList<ChatHide> hides = co_await readHidden(userId);
    const MurvexGroup group = co_await repository->group(groupId);
    const MurvexMessagePage page = co_await repository->listMessages(groupId);
    if (stopped_) {
        co_return CourseChatState{};
    }
    // What the outbox holds from before: the page shows which of it was delivered, and the rest
    // comes back failed (or sending, when it is on its way from an earlier visit).
    auto outbox = outbox_;
    // Confirming comes before reading the outbox: otherwise a message that is already on the page
    // would be added a second time under its local id.
    outbox->confirm(userId_, groupId, page.messages);
    QList<MurvexMessage> messages = page.messages;
    messages.append(outbox->messages(userId_, groupId));

    CourseChatState s;
    s.group = group;
    // Sorting happens after the outbox messages are appended, which is what moves them to their
    // place among the others.
    s.messages = present(std::move(messages), group.isStaff);
    resolveReplies(s.messages);
    s.nextCursor = page.nextCursor;
    s.userId = userId;
    s.hiddenForMe = hides;

    // There is no co_await between reading the outbox above and listening here, so no change can
    // slip in between.
    outboxSubscription_ = outbox->listen(userId_, groupId, [this](const CourseChatOutbox::Change &change) {
        if (!stopped_) {
            onOutboxChange(change);
        }
    });
    lastLoad_ = clock_->nowUtc();
    // Deliberately not awaited: a QCoro task starts at once and carries on by itself after its
    // first suspension. Awaiting it would hold build() back until the chat is stopped.
    liveLoop();
    reloadTimer_.start(*clock_, kReloadInterval, [this] {
        if (!stopped_) {
            reload();
        }
    });
    co_return s;
}

QCoro::Task<> CourseChatController::reload()
{
    if (stopped_) {
        co_return;
    }
    const auto self = keepAlive();
    lastLoad_ = clock_->nowUtc();
    // Reloads can overlap, since timers, events and an opening stream all start them. Each takes a
    // new number, and after a wait it goes on only if its number is still the latest, so an older
    // answer cannot overwrite a newer one.
    const int generation = ++reloadGeneration_;
    auto repository = repository_;
    const QString groupId = groupId_;
    try {
        MurvexMessagePage page = co_await repository->listMessages(groupId);
        if (stopped_ || generation != reloadGeneration_) {
            co_return;
        }
        serviceAnswered();
        auto s = current();
        if (!s) {
            co_return;
        }
        // Local ids are left out because they never appear on a service page and would say nothing
        // about overlap.
        QSet<QString> known;
        for (const MurvexMessage &m : s->messages) {
            if (!m.isLocal()) {
                known.insert(m.id);
            }
        }
        QList<MurvexMessage> fetched = page.messages;
        std::optional<QString> lastCursor = page.nextCursor;
        auto overlaps = [&known](const QList<MurvexMessage> &list) {
            return std::any_of(list.cbegin(), list.cend(), [&known](const MurvexMessage &m) { return known.contains(m.id); });
        };
        // Goes further back until the fetched messages meet the known ones, closing the gap left
        // by time offline. With pages of 50, messages 1 to 50 shown and 200 newer ones, the first
        // page holds 201 to 250 and the fourth extra page reaches 1 to 50. The limit ends the
        // search there in any case, and an empty list needs none.
        for (int extra = 0; extra < kExtraGapPages && lastCursor && !known.isEmpty() && !overlaps(fetched); ++extra) {
            MurvexMessagePage older = co_await repository->listMessages(groupId, lastCursor);
            if (stopped_ || generation != reloadGeneration_) {
                co_return;
            }
            fetched.append(older.messages);
            lastCursor = older.nextCursor;
        }
        // Confirming can change the state through onOutboxChange(), so the copy taken earlier is
        // read again before the merge. It must run before the merge, which would otherwise show a
        // delivered message beside its local copy.
        confirmDelivered(fetched);
        s = current();
        if (!s) {
            co_return;
        }
        const qsizetype fetchedCount = fetched.size();
        const qsizetype knownCount = s->messages.size();
        std::optional<QString> cursor;
        // If the user has scrolled further back than this reload reached, the cursor stays where
        // they were. With 120 rows shown and 50 fetched, the old cursor is kept; with 30 shown and
        // 50 fetched, the new one is taken.
        if (s->nextCursor && knownCount > fetchedCount) {
            cursor = s->nextCursor;
        } else {
            cursor = lastCursor ? lastCursor : s->nextCursor;
        }
        s->messages = present(merge(s->messages, fetched), s->group.isStaff);
        resolveReplies(s->messages);
        s->nextCursor = cursor;
        s->loadingMore = false;
        if (stopped_ || generation != reloadGeneration_) {
            co_return;
        }
        commit(std::move(*s));
    } catch (...) {
        // Remembered so that the next page the service does answer wakes a waiting live loop. The
        // list on screen stays as it was.
        serviceUnreachable_ = true;
        qCDebug(lcCourseChat) << "a reload failed; the next one tries again";
    }
}

QCoro::Task<> CourseChatController::loadMore()
{
    auto s = current();
    // Without a cursor there is nothing older to ask for. The loadingMore flag stops a second
    // request for the same page while the first is running.
    if (!s || !s->nextCursor || s->loadingMore) {
        co_return;
    }
    const auto self = keepAlive();
    const CourseChatState before = *s;
    s->loadingMore = true;
    commit(*s);
    auto repository = repository_;
    try {
        const MurvexMessagePage page = co_await repository->listMessages(groupId_, before.nextCursor);
        if (stopped_) {
            co_return;
        }
        serviceAnswered();
        confirmDelivered(page.messages);
        // Live events may have changed the list during the request, so the page is merged into the
        // present state and not into the copy taken before.
        CourseChatState now = current().value_or(before);
        now.messages = present(merge(now.messages, page.messages), now.group.isStaff);
        resolveReplies(now.messages);
        now.nextCursor = page.nextCursor;
        now.loadingMore = false;
        commit(std::move(now));
    } catch (...) {
        // Only the flag is cleared. The cursor was not moved, so the next call asks for the same
        // page again.
        if (auto now = current(); now && now->loadingMore) {
            now->loadingMore = false;
            commit(std::move(*now));
        }
    }
}

// Fetches the page around one message, for showing a message that is not loaded yet. Nothing
// happens if it is already in the list, and a failure leaves the list unchanged without telling
// the caller.
QCoro::Task<> CourseChatController::loadAround(QString messageId)
{
    auto s = current();
    if (!s || messageId.isEmpty() || findIn(s->messages, messageId)) {
        co_return;
    }
    const auto self = keepAlive();
    const CourseChatState before = *s;
    auto repository = repository_;
    try {
        const MurvexMessagePage page = co_await repository->listMessages(groupId_, std::nullopt, messageId);
        if (stopped_) {
            co_return;
        }
        serviceAnswered();
        confirmDelivered(page.messages);
        CourseChatState now = current().value_or(before);
        now.messages = present(merge(now.messages, page.messages), now.group.isStaff);
        resolveReplies(now.messages);
        // An existing cursor is kept: it continues from the loaded history, while the page's own
        // cursor belongs to the neighbourhood of the requested message, and following it would
        // leave out what lies between.
        if (!now.nextCursor) {
            now.nextCursor = page.nextCursor;
        }
        commit(std::move(now));
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------
// Hides

QCoro::Task<QList<ChatHide>> CourseChatController::readHidden(std::optional<QString> userId)
{
    if (!userId || userId->isEmpty()) {
        co_return QList<ChatHide>();
    }
    auto store = store_;
    auto api = hidesApi_;
    auto readKeychain = readKeychainHides_;
    const QString groupId = groupId_;
    // The keychain list covers all of the user's groups, while the service is asked below about
    // this group only.
    const QList<ChatHide> keychain = decodeChatHides(co_await readKeychain(*userId));
    // Hides stored only on this device are sent to the service until one pass succeeds completely.
    // If a single one fails, the next build sends the whole list again, so the same hide can reach
    // the service more than once.
    if (!store->hidesWereMigrated(*userId)) {
        bool allSent = true;
        for (const ChatHide &hide : keychain) {
            try {
                co_await api->hide(hide.groupId, hide.messageId, hide.storageKey);
            } catch (...) {
                allSent = false;
            }
        }
        if (allSent) {
            store->markHidesMigrated(*userId);
        }
    }
    try {
        // If the service cannot be asked, the keychain's hides alone are used, so hidden messages
        // do not reappear while offline.
        const QList<ChatHide> service = co_await api->list(groupId);
        co_return mergeChatHides(keychain, service);
    } catch (...) {
        co_return keychain;
    }
}

QCoro::Task<> CourseChatController::syncHides()
{
    if (!current()) {
        co_return;
    }
    const auto self = keepAlive();
    auto api = hidesApi_;
    try {
        const QList<ChatHide> service = co_await api->list(groupId_);
        auto s = current();
        if (!s) {
            co_return;
        }
        // Hides of other groups are carried over, while this group's are replaced by the service's
        // list. That way a hide withdrawn elsewhere also disappears here, which merging with the
        // old list would prevent.
        QList<ChatHide> others;
        for (const ChatHide &hide : s->hiddenForMe) {
            if (hide.groupId != groupId_) {
                others.append(hide);
            }
        }
        s->hiddenForMe = mergeChatHides(others, service);
        commit(std::move(*s));
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------
// Live events

std::chrono::milliseconds CourseChatController::backoffFor(int failures)
{
    static constexpr int seconds[] = {2, 4, 8, 16, 32};
    // One failure waits 2 s, three wait 8 s, five wait 32 s, and from the sixth on it is 60 s.
    if (failures >= 1 && failures <= 5) {
        return std::chrono::seconds(seconds[failures - 1]);
    }
    return failures <= 0 ? std::chrono::seconds(2) : std::chrono::seconds(60);
}

void CourseChatController::nudge()
{
    // Ends the current attempt, after which the loop goes through its usual back-off before it
    // reconnects. If the token is still being fetched, the wait for the stream returns at once
    // when it is reached. During a back-off it has no effect, since that waits on another promise.
    if (wake_) {
        wake_->trySetValue();
    }
}

QCoro::Task<> CourseChatController::liveLoop()
{
    const auto self = keepAlive();
    auto repository = repository_;
    auto events = events_;
    while (!stopped_) {
        auto attempt = std::make_shared<Attempt>();
        // A copy of a shared promise completes the same future, so nudge() and stop() can end this
        // attempt through the member.
        wake_ = attempt->end;
        setConnection(false, true);
        bool failed = false;
        try {
            const MurvexRealtimeHandle handle = co_await repository->realtimeToken();
            if (stopped_) {
                co_return;
            }
            std::weak_ptr<void> weak = self;
            MurvexStreamHandlers handlers;
            // The weak pointer is tested before stopped_, so no member is read once the controller
            // is gone. Capturing a strong one would let the stream keep its own owner alive.
            handlers.onEvent = [this, weak, attempt](const QJsonObject &event) {
                if (weak.lock() && !stopped_) {
                    onStreamEvent(attempt, event);
                }
            };
            // Neither an error nor a normal end touches the controller; each only completes its
            // own attempt, so a late call cannot end a newer one.
            handlers.onError = [attempt](const MurvexStreamError &) { attempt->end.trySetValue(); };
            handlers.onDone = [attempt] { attempt->end.trySetValue(); };
            subscription_ = events->connect(handle.url, handle.token, handlers);
            const SharedFuture<void> ended = attempt->end.future();
            co_await ended;
        } catch (...) {
            failed = true;
        }
        if (stopped_) {
            subscription_.reset();
            co_return;
        }
        // Covers a failed token request as well as a connect() that throws.
        if (failed) {
            attempt->opened = false;
        }
        // Dropped before the back-off, so that the old stream is not held while waiting.
        subscription_.reset();
        // Counted even after a stream that worked. Its open event had set the count to 0, so that
        // case gives 1 and waits 2 s.
        ++failureCount_;
        setConnection(false, attempt->opened);
        // The check for a running poll matters: restarting the 30 s with every failed attempt
        // would keep pushing the poll back during the short waits of 2 to 16 s.
        if (!attempt->opened && !poll_.isActive()) {
            poll_.start(*clock_, kPollInterval, [this] {
                if (!stopped_) {
                    reload();
                }
            });
        }
        // The random extra keeps clients that lost their streams together from all returning at
        // the same instant.
        const auto delay = backoffFor(failureCount_) + std::chrono::milliseconds(random_ ? random_(400) : 0);
        SharedPromise<void> wait;
        // The same promise is given to the timer and to the member, so the wait ends when the time
        // is up or earlier, through serviceAnswered() or stop().
        backoffWake_ = wait;
        backoffTimer_ = clock_->schedule(delay, [wait]() mutable { wait.trySetValue(); });
        const SharedFuture<void> waited = wait.future();
        co_await waited;
        backoffTimer_.reset();
    }
}

void CourseChatController::onStreamEvent(const std::shared_ptr<Attempt> &attempt, const QJsonObject &event)
{
    const QString name = typeOf(event);
    if (name == QLatin1String("open")) {
        attempt->opened = true;
        // Reset here and not when connect() returns, so a connection that is accepted and then
        // refused still lengthens the back-off.
        failureCount_ = 0;
        setConnection(true, false);
        poll_.stop();
        // Events sent while no stream was open do not come again through this path, so a reload
        // fetches what was missed.
        reloadIfStale();
        return;
    }
    if (name == QLatin1String("heartbeat")) {
        return;
    }
    dispatch(event);
}

void CourseChatController::dispatch(const QJsonObject &event)
{
    const QJsonValue dataValue = event.value(u"data");
    if (!dataValue.isObject()) {
        return;
    }
    const QJsonObject data = dataValue.toObject();
    const auto s = current();
    // Events of other conversations end here. So do events without a conversation id, because a
    // missing JSON value never equals a string.
    if (!s || data.value(u"conversationId") != QJsonValue(s->group.conversationId)) {
        return;
    }
    QString kind = event.value(u"event").isString() ? event.value(u"event").toString() : QString();
    // For these two kinds the outer event name decides, and a type inside data is not allowed to
    // replace it. For the others a non-empty inner type wins.
    if (kind != QLatin1String("reaction.updated") && kind != QLatin1String("hide.updated")) {
        const QJsonValue type = data.value(u"type");
        if (type.isString() && !type.toString().isEmpty()) {
            kind = type.toString();
        }
    }
    // The event then announces a change without a usable message, so a reload fetches it.
    const bool refetch = data.value(u"needsRefetch").isBool() && data.value(u"needsRefetch").toBool();
    const QJsonValue messageValue = data.value(u"message");

    // A message that cannot be parsed costs only this one event; the exception does not reach the
    // stream's handler.
    try {
        if (kind == QLatin1String("message.new")) {
            if (!refetch && messageValue.isObject()) {
                const QJsonObject object = messageValue.toObject();
                // The raw object goes along because attachReply() reads the bare id of the quoted
                // message from it.
                MurvexMessage message = attachReply(MurvexMessage::fromJson(object), object, s->messages);
                if (message.isMine(s->userId)) {
                    // The service's copy of the user's own message, maybe before the send's answer.
                    confirmDelivered({message});
                }
                upsert(std::move(message));
            } else {
                reload();
            }
        } else if (kind == QLatin1String("message.updated")) {
            if (refetch) {
                reload();
            } else if (messageValue.isObject()) {
                patchUpdated(MurvexMessage::fromJson(messageValue.toObject()));
            }
        } else if (kind == QLatin1String("message.deleted")) {
            const QJsonValue id = data.value(u"resourceId");
            if (id.isString()) {
                markDeleted(id.toString());
            }
        } else if (kind == QLatin1String("evaluation.triage")) {
            reload();
        } else if (kind == QLatin1String("reaction.updated")) {
            bumpReactionPulse();
        } else if (kind == QLatin1String("hide.updated")) {
            syncHides();
        } else if (kind == QLatin1String("typing")) {
            typing(data);
        }
    } catch (const std::exception &error) {
        qCDebug(lcCourseChat) << "a live event was skipped:" << error.what();
    }
}

void CourseChatController::upsert(MurvexMessage message)
{
    auto s = current();
    if (!s) {
        return;
    }
    // Read before the message is moved away. The copy below is needed too, because place() may
    // leave the message out of the list while replies quoting it must still show it deleted.
    const bool deleted = message.deletedAt.has_value();
    const MurvexMessage placed = message;
    place(s->messages, std::move(message), s->group.isStaff);
    if (deleted) {
        resolveRepliesTo(s->messages, placed);
    }
    commit(std::move(*s));
}

void CourseChatController::patchUpdated(const MurvexMessage &updated)
{
    auto s = current();
    if (!s) {
        return;
    }
    bool changed = false;
    // Only messages already loaded are patched; an update for any other id adds no row and commits
    // nothing.
    for (qsizetype i = 0; i < s->messages.size(); ++i) {
        const MurvexMessage &m = s->messages.at(i);
        if (m.id != updated.id) {
            continue;
        }
        // An update may leave parts out. Empty attachments on a message that is not deleted mean
        // "unchanged" here, so the known ones stay, while a deletion does clear them. A missing
        // quote or sender name is likewise taken from the known copy.
        MurvexMessage next = updated;
        QList<MurvexAttachment> attachments =
            updated.attachments.isEmpty() && !updated.deletedAt ? m.attachments : updated.attachments;
        next.attachments = keepVoiceDurations(m.attachments, keepChatFileNames(m.attachments, attachments));
        if (!next.replyTo) {
            next.replyTo = m.replyTo;
        }
        if (!next.senderName) {
            next.senderName = m.senderName;
        }
        s->messages.replace(i, std::move(next));
        changed = true;
    }
    if (changed) {
        if (updated.deletedAt) {
            if (const auto deleted = findIn(s->messages, updated.id)) {
                resolveRepliesTo(s->messages, *deleted);
            }
        }
        commit(std::move(*s));
    }
}

void CourseChatController::typing(const QJsonObject &data)
{
    const QJsonValue sender = data.value(u"senderName");
    QString name = sender.isString() ? sender.toString().trimmed() : QString();
    if (name.isEmpty()) {
        name = QStringLiteral("Someone");
    }
    if (auto s = current(); s && typingIsSelf(*s, data, name)) {
        return;
    }
    setTyping(name + QStringLiteral(" is typing…"));
    // Each typing event replaces the timer, so the line disappears 4 s after the latest one and
    // not after the first.
    typingTimer_ = clock_->schedule(kTypingShown, [this] {
        if (!stopped_) {
            setTyping(std::nullopt);
        }
    });
}

bool CourseChatController::typingIsSelf(const CourseChatState &s, const QJsonObject &data, const QString &name) const
{
    if (s.userId && !s.userId->isEmpty()) {
        // The sender's id may arrive under any of these names. When none of them matches, the
        // search goes on by name below.
        for (const auto key : {u"senderUserId", u"userId", u"externalSubject", u"senderExternalSubject", u"sub"}) {
            const QJsonValue value = data.value(QStringView(key));
            if (value.isString() && value.toString() == *s.userId) {
                return true;
            }
        }
        for (const MurvexMember &member : s.group.members) {
            if (member.userId == *s.userId && !member.name.trimmed().isEmpty() && member.name.trimmed() == name) {
                return true;
            }
        }
    }
    return name == QLatin1String("You");
}

void CourseChatController::setTyping(std::optional<QString> text)
{
    if (container_ && !stopped_) {
        // The text lives in a provider of its own and not in CourseChatState, so typing does not
        // publish the message list again.
        state::setState(*container_, courseChatTypingProvider(groupId_), std::move(text));
    }
}

void CourseChatController::bumpReactionPulse()
{
    if (container_ && !stopped_) {
        // The number itself means nothing; raising it gives watchers a change to react to.
        const int pulse = container_->read(courseChatReactionPulseProvider(groupId_));
        state::setState(*container_, courseChatReactionPulseProvider(groupId_), pulse + 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Sending, outbox and actions

void CourseChatController::onOutboxChange(const CourseChatOutbox::Change &change)
{
    // The cases are tested in this order: delivered, then no entry left, which means discarded,
    // and last a new or changed entry to show.
    if (change.delivered) {
        replaceLocal(change.localId, *change.delivered);
        return;
    }
    auto s = current();
    if (!s) {
        return;
    }
    if (!change.entry) {
        // Discarded.
        if (s->messages.removeIf([&](const MurvexMessage &m) { return m.id == change.localId; }) > 0) {
            commit(std::move(*s));
        }
        return;
    }
    MurvexMessage entry = *change.entry;
    const auto shown = findIn(s->messages, entry.id);
    if (shown) {
        // The outbox decides pending and failed (and the files once uploaded); the quote as shown
        // stays (it follows the conversation).
        entry.replyTo = shown->replyTo;
    } else if (entry.replyTo) {
        if (auto target = findIn(s->messages, entry.replyTo->id)) {
            entry.replyTo = resolveChatReply(*entry.replyTo, *target);
        }
    }
    place(s->messages, std::move(entry), s->group.isStaff);
    commit(std::move(*s));
}

void CourseChatController::confirmDelivered(const QList<MurvexMessage> &server)
{
    if (outbox_ && !userId_.isEmpty() && !stopped_) {
        // Each confirmed local message comes back through onOutboxChange.
        outbox_->confirm(userId_, groupId_, server);
    }
}

void CourseChatController::dropVoiceFiles(const QList<MurvexAttachment> &attachments)
{
    // A voice file that cannot be deleted must not make the user's action fail, so errors end
    // here.
    try {
        deleteVoiceFiles(*store_, attachments);
    } catch (...) {
    }
}

void CourseChatController::replaceLocal(const QString &localId, MurvexMessage server)
{
    auto s = current();
    if (!s) {
        return;
    }
    // A copy, which is still needed after the local row is removed below.
    const auto local = findIn(s->messages, localId);
    if (local) {
        server.attachments =
            keepVoiceDurations(local->attachments, keepChatFileNames(local->attachments, server.attachments));
        // The service may echo only the quoted id: the quote the local copy showed stays.
        if (local->replyTo && (!server.replyTo || server.replyTo->id == local->replyTo->id)
            && (!server.replyTo || (!server.replyTo->snippet && !server.replyTo->senderName))) {
            server.replyTo = local->replyTo;
        }
    }
    // If the quoted message is loaded, its present state is worked into the quote, for instance
    // when it was deleted while this reply was on its way.
    if (server.replyTo) {
        if (auto target = findIn(s->messages, server.replyTo->id)) {
            server.replyTo = resolveChatReply(*server.replyTo, *target);
        }
    }
    const QString serverId = server.id;
    // Both rows go: the local one, and the service's copy if a live event or a page brought it
    // first. place() then adds one row at its sorted position, whichever arrived earlier.
    s->messages.removeIf([&](const MurvexMessage &m) { return m.id == localId || m.id == serverId; });
    place(s->messages, std::move(server), s->group.isStaff);
    commit(std::move(*s));
}

QCoro::Task<> CourseChatController::send(QList<MurvexAttachment> attachments, QString content,
                                         std::optional<QString> replyToId)
{
    auto s = current();
    if (!s || userId_.isEmpty()) {
        co_return;
    }
    const auto self = keepAlive();
    MurvexMessage local;
    // The counter keeps two messages of the same millisecond apart. At 5000 ms with the counter at
    // 7, the id is local-5000007.
    local.id = QStringLiteral("local-") + QString::number(clock_->nowUtc().toMSecsSinceEpoch() * 1000 + (localSequence_++ % 1000));
    local.content = content;
    local.role = QStringLiteral("user");
    local.senderUserId = s->userId;
    local.senderName = QStringLiteral("You");
    local.createdAt = clock_->nowUtc();
    // A quoted message that is not loaded gives no quote to show, but its id is still passed to
    // the outbox below.
    if (auto replied = findIn(s->messages, replyToId)) {
        local.replyTo = quoted(*replied);
    }
    local.attachments = attachments;
    local.pending = true;
    // The outbox writes it to disk, shows it here (onOutboxChange) and sends it after the
    // group's earlier messages; the page may be left meanwhile.
    auto outbox = outbox_;
    co_await outbox->send(userId_, groupId_, std::move(local), replyToId);
}

QCoro::Task<> CourseChatController::retry(QString localId)
{
    auto s = current();
    const auto message = s ? findIn(s->messages, localId) : std::nullopt;
    // Only a message shown as failed is retried; one still pending is left to the outbox.
    if (!message || !message->failed || userId_.isEmpty()) {
        co_return;
    }
    const auto self = keepAlive();
    auto outbox = outbox_;
    const CourseChatOutbox::GroupInfo group{s->group.botId, s->group.organizationId};
    co_await outbox->retry(userId_, groupId_, localId, group);
}

QCoro::Task<> CourseChatController::edit(QString content, QString messageId)
{
    const auto self = keepAlive();
    auto repository = repository_;
    // Nothing changes on screen before the service has answered. If it refuses, the exception goes
    // to the caller and the old text stays.
    const MurvexMessage answer = co_await repository->editMessage(content, groupId_, messageId);
    replaceId(messageId, answer);
}

QCoro::Task<> CourseChatController::deleteMessage(QString messageId)
{
    const auto self = keepAlive();
    auto repository = repository_;
    // The row is marked deleted only after the service has done it, so a failure leaves the
    // message intact and reaches the caller.
    co_await repository->deleteMessage(groupId_, messageId);
    markDeleted(messageId);
}

QCoro::Task<> CourseChatController::removeAttachment(QString messageId, QString storageKey)
{
    auto s = current();
    const auto message = s ? findIn(s->messages, messageId) : std::nullopt;
    if (!message || message->deletedAt) {
        co_return;
    }
    QList<MurvexAttachment> remaining;
    for (const MurvexAttachment &a : message->attachments) {
        if (a.storageKey != storageKey) {
            remaining.append(a);
        }
    }
    // No attachment had that key, so there is nothing to send.
    if (remaining.size() == message->attachments.size()) {
        co_return;
    }
    const auto self = keepAlive();
    // A message with other files or visible text left is edited. Otherwise nothing would remain of
    // it, so the whole message is deleted below.
    if (!remaining.isEmpty() || !visibleChatText(*message).isEmpty()) {
        auto repository = repository_;
        const MurvexMessage answer = co_await repository->editMessage(message->content, groupId_, messageId, remaining);
        if (!stopped_) {
            replaceId(messageId, answer);
        }
        co_return;
    }
    co_await deleteMessage(messageId);
}

QCoro::Task<> CourseChatController::hideForMe(QString messageId, std::optional<QString> storageKey)
{
    auto s = current();
    if (!s) {
        co_return;
    }
    const ChatHide hide{groupId_, messageId, storageKey};
    // Hiding the same thing twice changes nothing and sends nothing.
    if (std::any_of(s->hiddenForMe.cbegin(), s->hiddenForMe.cend(), [&](const ChatHide &h) { return h.sameAs(hide); })) {
        co_return;
    }
    const auto self = keepAlive();
    QList<ChatHide> next = s->hiddenForMe;
    next.append(hide);
    // The hide goes to the keychain and to the service, and one of the two is enough. The call
    // throws only when both fail, and then the message stays visible.
    bool saved = false;
    if (s->userId && !s->userId->isEmpty()) {
        auto save = saveKeychainHides_;
        saved = co_await save(*s->userId, encodeChatHides(next));
    }
    bool sent = true;
    auto api = hidesApi_;
    try {
        co_await api->hide(groupId_, messageId, storageKey);
    } catch (...) {
        sent = false;
    }
    if (!saved && !sent) {
        throw std::runtime_error("Could not hide this message");
    }
    if (auto now = current()) {
        // Merged into the present list, because a syncHides() may have changed it while this was
        // waiting.
        now->hiddenForMe = mergeChatHides(now->hiddenForMe, next);
        commit(std::move(*now));
    }
}

QCoro::Task<> CourseChatController::discardLocal(QString id)
{
    if (!current() || userId_.isEmpty()) {
        co_return;
    }
    // The row is not removed here; the outbox reports the change without an entry, and
    // onOutboxChange() takes it out.
    outbox_->discard(userId_, groupId_, id);
}

QCoro::Task<> CourseChatController::discard(QString draftId)
{
    const auto self = keepAlive();
    auto repository = repository_;
    co_await repository->discardDraft(draftId);
    if (auto s = current()) {
        s->messages.removeIf([&](const MurvexMessage &m) { return m.id == draftId; });
        commit(std::move(*s));
    }
}

QCoro::Task<> CourseChatController::approve(QString content, QString conversationId, QString messageId)
{
    const auto self = keepAlive();
    auto repository = repository_;
    co_await repository->approveDraft(content, conversationId, messageId);
    // The service's answer to the approval is not used, so a reload brings the approved message. A
    // failed reload is swallowed there, so callers see an exception only when the approval itself
    // fails.
    co_await reload();
}

QCoro::Task<> CourseChatController::queueFailedVoice(int durationSec, QString localId, QString localPath,
                                                     std::optional<MurvexMessage> replyTo)
{
    // Built before the checks below, because the early return needs it to delete the recording.
    MurvexAttachment attachment;
    attachment.mimeType = QStringLiteral("audio/mp4");
    attachment.kind = QStringLiteral("audio");
    attachment.name = QStringLiteral("voice.m4a");
    attachment.durationSec = durationSec;
    attachment.localPath = localPath;
    auto s = current();
    if (!s || userId_.isEmpty()) {
        // Without a loaded conversation or a known user nothing could hold the recording, so its
        // file is removed. The store is missing until build() has set it.
        if (store_) {
            dropVoiceFiles({attachment});
        }
        co_return;
    }
    MurvexMessage local;
    local.id = localId;
    local.role = QStringLiteral("user");
    local.senderUserId = s->userId;
    local.senderName = QStringLiteral("You");
    local.createdAt = clock_->nowUtc();
    if (replyTo) {
        local.replyTo = quoted(*replyTo);
    }
    local.attachments = {attachment};
    // Marked failed and not pending, so that retry() accepts it and nothing is sent until the user
    // asks.
    local.failed = true;
    outbox_->addFailed(userId_, groupId_, std::move(local));
}

} // namespace vardek::murvex
