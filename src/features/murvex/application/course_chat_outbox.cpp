#include "features/murvex/application/course_chat_outbox.h"

#include "core/network/api_exception.h"
#include "core/network/murvex_session_host.h"
#include "features/murvex/data/chat_local_store.h"
#include "features/murvex/data/murvex_repository.h"
#include "features/murvex/data/voice_outbox.h"
#include "features/murvex/domain/chat_outbox.h"

#include <QJsonArray>
#include <QSet>
#include <QStringList>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <algorithm>

namespace vardek::murvex {

Q_LOGGING_CATEGORY(lcChatOutbox, "vardek.chat.outbox", QtInfoMsg)

namespace {

// How many pages back the service's list is read for a message whose fate is not known.
constexpr int kLookUpPages = 5;

// A refusal that says the service did not take the message (it was read and answered): any 4xx
// but a time-out or "too many requests". No answer, or a 5xx, may come after it was stored.
bool refusedOutright(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        const int status = e.statusCode();
        return status >= 400 && status < 500 && status != 408 && status != 429;
    } catch (...) {
        return false;
    }
}

} // namespace

struct CourseChatOutbox::Entry {
    MurvexMessage message;
    std::optional<QString> replyToId;
    // Waiting in the group's queue, or on its way.
    bool queued = false;
    bool inFlight = false;
    // It may have reached the service (it was sent, or was on its way when the app ended): it is
    // looked for in the service's list before it is sent again.
    bool mayBeStored = false;
    std::optional<GroupInfo> group;
    // The service's copy seen (in a page or a live event) while the message was on its way.
    std::optional<MurvexMessage> confirmedCopy;
    // Ids of the service's messages that are not this one's copy (ChatOutboxEntry::copiesOfOthers).
    QSet<QString> copiesOfOthers;
    SharedPromise<void> done;
};

struct CourseChatOutbox::Box {
    QString userId;
    QString groupId;
    QList<std::shared_ptr<Entry>> entries;
    bool running = false;
    QHash<int, Listener> listeners;
    // The user's own messages of the group seen on the service in this run (pages, live events,
    // answers), by content key: id and time. A message written later is none of them.
    QHash<QString, QHash<QString, QDateTime>> seen;
};

CourseChatOutbox::CourseChatOutbox(std::shared_ptr<MurvexRepository> repository, std::shared_ptr<ChatLocalStore> store,
                                   std::shared_ptr<MurvexSessionHost> session)
    : repository_(std::move(repository)), store_(std::move(store)), session_(std::move(session))
{
}

CourseChatOutbox::~CourseChatOutbox()
{
    alive_.reset();
}

CourseChatOutbox::Box &CourseChatOutbox::box(const QString &userId, const QString &groupId)
{
    const QString key = ChatLocalStore::userGroupKey(userId, groupId);
    auto it = boxes_.find(key);
    if (it != boxes_.end()) {
        return **it;
    }
    auto made = std::make_shared<Box>();
    made->userId = userId;
    made->groupId = groupId;
    // What the file holds from before: every entry failed, and any of them may be on the service.
    for (ChatOutboxEntry &stored : decodeChatOutboxEntries(store_->readOutbox(userId, groupId))) {
        MurvexMessage &message = stored.message;
        auto entry = std::make_shared<Entry>();
        entry->copiesOfOthers = std::move(stored.copiesOfOthers);
        entry->replyToId = message.replyTo ? std::optional(message.replyTo->id) : std::nullopt;
        if (message.replyTo && !message.replyTo->snippet && !message.replyTo->senderName && !message.replyTo->role) {
            // Only the id was kept (the quoted message was not loaded when it was sent).
            message.replyTo.reset();
        }
        entry->message = std::move(message);
        entry->mayBeStored = true;
        entry->done.trySetValue();
        made->entries.append(entry);
    }
    return **boxes_.insert(key, made);
}

CourseChatOutbox::Entry *CourseChatOutbox::find(Box &b, const QString &localId)
{
    for (const auto &entry : b.entries) {
        if (entry->message.id == localId) {
            return entry.get();
        }
    }
    return nullptr;
}

void CourseChatOutbox::write(Box &b)
{
    QJsonArray array;
    for (const auto &entry : b.entries) {
        MurvexMessage message = entry->message;
        message.pending = entry->queued || entry->inFlight;
        message.failed = !message.pending;
        QJsonObject json = message.toLocalJson();
        if (!message.replyTo && entry->replyToId) {
            json.insert(QStringLiteral("replyToMessageId"), *entry->replyToId);
        }
        if (!entry->copiesOfOthers.isEmpty()) {
            QStringList ids(entry->copiesOfOthers.cbegin(), entry->copiesOfOthers.cend());
            ids.sort();
            json.insert(QStringLiteral("copiesOfOthers"), QJsonArray::fromStringList(ids));
        }
        array.append(json);
    }
    store_->saveOutbox(b.userId, b.groupId, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    // On disk now, not after the store's usual wait: a message the user sent survives a crash.
    store_->flush();
}

void CourseChatOutbox::notify(Box &b, const Change &change)
{
    const QList<Listener> listeners = b.listeners.values();
    for (const Listener &listener : listeners) {
        listener(change);
    }
}

void CourseChatOutbox::noteSeen(Box &b, const MurvexMessage &copy)
{
    if (!copy.isLocal() && !copy.id.isEmpty()) {
        b.seen[chatOutboxContentKey(copy)].insert(copy.id, copy.createdAt.value_or(QDateTime()));
    }
}

void CourseChatOutbox::noteDelivered(Box &b, const Entry &entry, const MurvexMessage &copy)
{
    noteSeen(b, copy);
    // The copy is this message's: no alike message still waiting may take it as its own.
    const QString key = chatOutboxContentKey(entry.message);
    for (const auto &other : b.entries) {
        if (other.get() != &entry && chatOutboxContentKey(other->message) == key) {
            other->copiesOfOthers.insert(copy.id);
        }
    }
}

CourseChatOutbox::Subscription CourseChatOutbox::listen(const QString &userId, const QString &groupId, Listener listener)
{
    Box &b = box(userId, groupId);
    const int id = ++nextListener_;
    b.listeners.insert(id, std::move(listener));
    std::weak_ptr<bool> alive = alive_;
    const QString key = ChatLocalStore::userGroupKey(userId, groupId);
    return Subscription([this, alive, key, id] {
        if (!alive.expired()) {
            if (auto it = boxes_.find(key); it != boxes_.end()) {
                (*it)->listeners.remove(id);
            }
        }
    });
}

QList<MurvexMessage> CourseChatOutbox::messages(const QString &userId, const QString &groupId)
{
    QList<MurvexMessage> out;
    for (const auto &entry : box(userId, groupId).entries) {
        MurvexMessage message = entry->message;
        message.pending = entry->queued || entry->inFlight;
        message.failed = !message.pending;
        out.append(message);
    }
    return out;
}

bool CourseChatOutbox::isSending(const QString &userId, const QString &groupId, const QString &localId)
{
    const Entry *entry = find(box(userId, groupId), localId);
    return entry && (entry->queued || entry->inFlight);
}

void CourseChatOutbox::finish(Box &b, Entry &entry)
{
    const std::shared_ptr<Entry> keep = [&] {
        for (const auto &e : b.entries) {
            if (e.get() == &entry) {
                return e;
            }
        }
        return std::shared_ptr<Entry>();
    }();
    entry.queued = false;
    entry.inFlight = false;
    if (entry.confirmedCopy) {
        // Delivered: out of the outbox, its voice files gone.
        const MurvexMessage copy = *entry.confirmedCopy;
        noteDelivered(b, entry, copy);
        const QList<MurvexAttachment> attachments = entry.message.attachments;
        b.entries.removeIf([&](const std::shared_ptr<Entry> &e) { return e.get() == &entry; });
        write(b);
        try {
            deleteVoiceFiles(*store_, attachments);
        } catch (...) {
        }
        notify(b, Change{entry.message.id, copy, std::nullopt});
    } else {
        entry.message.pending = false;
        entry.message.failed = true;
        write(b);
        notify(b, Change{entry.message.id, std::nullopt, entry.message});
    }
    entry.done.trySetValue();
}

QCoro::Task<> CourseChatOutbox::send(QString userId, QString groupId, MurvexMessage local, std::optional<QString> replyToId)
{
    Box &b = box(userId, groupId);
    auto entry = std::make_shared<Entry>();
    local.pending = true;
    local.failed = false;
    entry->message = local;
    entry->replyToId = replyToId;
    entry->queued = true;
    // What the service already held when the message was written is not its copy.
    const QDateTime oldest = local.createdAt ? local.createdAt->addSecs(-kChatOutboxClockSlackSeconds) : QDateTime();
    const QHash<QString, QDateTime> before = b.seen.value(chatOutboxContentKey(local));
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!oldest.isValid() || !it.value().isValid() || it.value() >= oldest) {
            entry->copiesOfOthers.insert(it.key());
        }
    }
    b.entries.append(entry);
    write(b);
    notify(b, Change{local.id, std::nullopt, entry->message});
    const SharedFuture<void> done = entry->done.future();
    pump(userId, groupId);
    co_await done;
}

QCoro::Task<> CourseChatOutbox::retry(QString userId, QString groupId, QString localId, GroupInfo group)
{
    Box &b = box(userId, groupId);
    Entry *entry = find(b, localId);
    if (!entry || entry->queued || entry->inFlight) {
        co_return;
    }
    entry->group = group;
    entry->queued = true;
    entry->message.pending = true;
    entry->message.failed = false;
    entry->done = SharedPromise<void>();
    write(b);
    notify(b, Change{localId, std::nullopt, entry->message});
    const SharedFuture<void> done = entry->done.future();
    pump(userId, groupId);
    co_await done;
}

void CourseChatOutbox::addFailed(const QString &userId, const QString &groupId, MurvexMessage local)
{
    Box &b = box(userId, groupId);
    auto entry = std::make_shared<Entry>();
    local.pending = false;
    local.failed = true;
    entry->message = local;
    entry->replyToId = local.replyTo ? std::optional(local.replyTo->id) : std::nullopt;
    entry->done.trySetValue();
    b.entries.append(entry);
    write(b);
    notify(b, Change{local.id, std::nullopt, entry->message});
}

void CourseChatOutbox::discard(const QString &userId, const QString &groupId, const QString &localId)
{
    Box &b = box(userId, groupId);
    Entry *entry = find(b, localId);
    if (!entry || entry->queued || entry->inFlight) {
        return;
    }
    const QList<MurvexAttachment> attachments = entry->message.attachments;
    b.entries.removeIf([&](const std::shared_ptr<Entry> &e) { return e->message.id == localId; });
    write(b);
    try {
        deleteVoiceFiles(*store_, attachments);
    } catch (...) {
    }
    notify(b, Change{localId, std::nullopt, std::nullopt});
}

QList<std::pair<QString, MurvexMessage>> CourseChatOutbox::confirm(const QString &userId, const QString &groupId,
                                                                   const QList<MurvexMessage> &server)
{
    QList<std::pair<QString, MurvexMessage>> out;
    Box &b = box(userId, groupId);
    for (const MurvexMessage &message : server) {
        if (message.isMine(userId)) {
            noteSeen(b, message);
        }
    }
    // Only what may be on the service: a message never sent cannot be in its list, however alike.
    // A copy that a message on its way has taken meanwhile is no other message's.
    QSet<QString> heldOnTheWay;
    for (const auto &entry : b.entries) {
        if (entry->inFlight && entry->confirmedCopy) {
            heldOnTheWay.insert(entry->confirmedCopy->id);
        }
    }
    QList<std::shared_ptr<Entry>> candidates;
    QList<ChatOutboxCandidate> locals;
    for (const auto &entry : b.entries) {
        if ((entry->mayBeStored || entry->inFlight) && !entry->confirmedCopy) {
            candidates.append(entry);
            locals.append(ChatOutboxCandidate{entry->message, entry->copiesOfOthers + heldOnTheWay, entry->inFlight});
        }
    }
    if (candidates.isEmpty() || server.isEmpty()) {
        return out;
    }
    const QList<qsizetype> matches = matchChatOutbox(locals, server, userId);
    bool removed = false;
    QList<MurvexAttachment> voiceFiles;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (matches.at(i) < 0) {
            continue;
        }
        const std::shared_ptr<Entry> &entry = candidates.at(i);
        const MurvexMessage &copy = server.at(matches.at(i));
        out.append({entry->message.id, copy});
        entry->confirmedCopy = copy;
        if (entry->inFlight) {
            continue; // settled when its own answer comes
        }
        // Queued again or failed: it is delivered; the queue passes it by.
        noteDelivered(b, *entry, copy);
        voiceFiles.append(entry->message.attachments);
        entry->queued = false;
        b.entries.removeIf([&](const std::shared_ptr<Entry> &e) { return e == entry; });
        removed = true;
        entry->done.trySetValue();
    }
    if (removed) {
        write(b);
        try {
            deleteVoiceFiles(*store_, voiceFiles);
        } catch (...) {
        }
    }
    for (const auto &[localId, copy] : out) {
        notify(b, Change{localId, copy, std::nullopt});
    }
    return out;
}

void CourseChatOutbox::pump(const QString &userId, const QString &groupId)
{
    Box &b = box(userId, groupId);
    if (b.running) {
        return;
    }
    b.running = true;
    run(userId, groupId);
}

QCoro::Task<> CourseChatOutbox::run(QString userId, QString groupId)
{
    std::weak_ptr<bool> alive = alive_;
    for (;;) {
        if (alive.expired()) {
            co_return;
        }
        Box &b = box(userId, groupId);
        std::optional<QString> next;
        for (const auto &entry : b.entries) {
            if (entry->queued) {
                next = entry->message.id;
                break;
            }
        }
        if (!next) {
            b.running = false;
            co_return;
        }
        const bool goOn = co_await sendOne(userId, groupId, *next);
        if (alive.expired()) {
            co_return;
        }
        if (!goOn) {
            box(userId, groupId).running = false;
            co_return;
        }
    }
}

QCoro::Task<bool> CourseChatOutbox::sendOne(QString userId, QString groupId, QString localId)
{
    std::weak_ptr<bool> alive = alive_;
    auto session = session_;
    auto repository = repository_;
    const std::optional<QString> current = co_await session->readMurvexUserId();
    if (alive.expired()) {
        co_return false;
    }
    Box &b = box(userId, groupId);
    std::shared_ptr<Entry> entry;
    for (const auto &e : b.entries) {
        if (e->message.id == localId) {
            entry = e;
        }
    }
    if (!entry || !entry->queued) {
        co_return true; // delivered or discarded meanwhile
    }
    if (current != userId) {
        // Another user (or none) is signed in to the chat now: nothing goes out under another
        // account. What waited stays failed for its user.
        qCInfo(lcChatOutbox) << "the chat user changed; unsent messages wait for their user";
        const QList<std::shared_ptr<Entry>> waiting = b.entries;
        for (const auto &e : waiting) {
            if (e->queued) {
                finish(b, *e);
            }
        }
        co_return false;
    }
    entry->queued = false;
    entry->inFlight = true;
    try {
        if (entry->mayBeStored) {
            // Its fate is not known: only a message the service does not hold is sent again.
            co_await lookUp(userId, groupId, entry);
            if (alive.expired()) {
                co_return false;
            }
            if (entry->confirmedCopy) {
                finish(box(userId, groupId), *entry);
                co_return true;
            }
            entry->mayBeStored = false;
        }
        const QList<MurvexAttachment> before = entry->message.attachments;
        const GroupInfo group = entry->group.value_or(GroupInfo{});
        const QList<MurvexAttachment> uploaded =
            co_await uploadLocalVoices(before, group.botId, groupId, group.organizationId, repository);
        if (alive.expired()) {
            co_return false;
        }
        if (uploaded != before) {
            // Uploaded once: a later attempt sends the stored files, not new copies.
            entry->message.attachments = uploaded;
            write(box(userId, groupId));
        }
        entry->mayBeStored = true;
        ++posts_;
        MurvexMessage server =
            co_await repository->sendMessage(uploaded, entry->message.content, groupId, entry->replyToId);
        if (alive.expired()) {
            co_return false;
        }
        entry->confirmedCopy = std::move(server);
    } catch (...) {
        if (alive.expired()) {
            co_return false;
        }
        if (refusedOutright(std::current_exception())) {
            // Not stored: a copy it took from a list meanwhile is another message's.
            entry->mayBeStored = false;
            entry->confirmedCopy.reset();
        }
        qCDebug(lcChatOutbox) << "a chat message could not be sent";
    }
    finish(box(userId, groupId), *entry);
    co_return true;
}

QCoro::Task<> CourseChatOutbox::lookUp(QString userId, QString groupId, std::shared_ptr<Entry> entry)
{
    std::weak_ptr<bool> alive = alive_;
    auto repository = repository_;
    std::optional<QString> cursor;
    const QDateTime oldest =
        entry->message.createdAt ? entry->message.createdAt->addSecs(-kChatOutboxClockSlackSeconds) : QDateTime();
    for (int page = 0; page < kLookUpPages; ++page) {
        const MurvexMessagePage answer = co_await repository->listMessages(groupId, cursor);
        if (alive.expired()) {
            co_return;
        }
        // Settles what the page shows delivered, this message first (it is on its way).
        confirm(userId, groupId, answer.messages);
        if (entry->confirmedCopy) {
            co_return;
        }
        // Older pages hold only messages from before this one was written.
        const bool olderThanIt = std::any_of(answer.messages.cbegin(), answer.messages.cend(), [&](const MurvexMessage &m) {
            return oldest.isValid() && m.createdAt && *m.createdAt < oldest;
        });
        if (!answer.nextCursor || olderThanIt) {
            break;
        }
        cursor = answer.nextCursor;
    }
}

} // namespace vardek::murvex
