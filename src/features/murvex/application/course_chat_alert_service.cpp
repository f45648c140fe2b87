/*
 * Keeps a realtime chat stream open and turns incoming course messages into unread activity and
 * desktop notifications. run() loops until stop(): it reads the viewer's identity, asks for a
 * token, refreshes the room directory, waits for the stream to end and then pauses before the next
 * attempt. Stream events go to handle(), which filters the message, finds its course in
 * directory_, checks mutes and shows the alert. These coroutines share the members and interleave
 * at their waits, so run() and handle() look at stopped_ again before going on. The service has to
 * be owned by a shared_ptr before start(), and its owner has to call stop().
 */
#include "features/murvex/application/course_chat_alert_service.h"

#include "core/network/json_read.h"
#include "core/network/pagination.h"
#include "core/notifications/course_chat_notification_id.h"
#include "features/catalog/domain/course.h"
#include "features/enrollments/application/enrollment_providers.h"
#include "features/murvex/application/course_chat_providers.h"
#include "features/murvex/domain/chat_alert_rules.h"
#include "features/murvex/data/murvex_session_keys.h"
#include "features/murvex/domain/chat_unread.h"
#include "core/system/desktop_notifier.h"
#include "core/system/platform_services.h"

#include <QJsonArray>
#include <QLoggingCategory>

namespace vardek::murvex {

Q_LOGGING_CATEGORY(lcChatAlerts, "vardek.chat.alerts", QtInfoMsg)

namespace {
// Bounds the single-group requests of one directory build; rooms whose conversation id is already
// known do not count.
constexpr int kMaxLookups = 40;
// A directory younger than this is reused when the stream reconnects.
constexpr qint64 kDirectoryMaxAgeMs = 60000;
constexpr auto kPauseAfterStream = std::chrono::seconds(2);
constexpr auto kPauseAfterFailure = std::chrono::seconds(5);
constexpr auto kPauseCap = std::chrono::seconds(60);
// A stream that stayed open this long was a working connection: the next pause starts again at
// the shortest.
constexpr qint64 kHealthyStreamMs = 30000;
} // namespace

std::chrono::milliseconds CourseChatAlertService::pauseAfter(bool opened, int failures)
{
    std::chrono::milliseconds pause = opened ? kPauseAfterStream : kPauseAfterFailure;
    // The pause doubles with each failure after the first: 5, 10, 20, 40, then 80 cut to 60 s for
    // attempts that never opened, and 2, 4, 8, 16, 32, then 60 s for streams that did. Doubling
    // stops at the cap, so a large failure count cannot overflow.
    for (int i = 1; i < failures && pause < kPauseCap; ++i) {
        pause *= 2;
    }
    return std::min<std::chrono::milliseconds>(pause, kPauseCap);
}

// The notifier of the installed platform services; one that shows nothing without them (a run
// with no desktop, some tests).
std::shared_ptr<DesktopNotifier> runNotifier()
{
    if (hasPlatformServices()) {
        try {
            // A null service falls through to the silent notifier, just as a missing one does.
            if (auto notifier = platformServices().get<ServiceRole::desktopNotifications>()) {
                return notifier;
            }
        } catch (const std::logic_error &) {
        }
    }
    static const auto silent = std::make_shared<SilentDesktopNotifier>();
    return silent;
}

// Tells whether an id is new while remembering only the last cap_ ids. With a cap of 2, adding a,
// b and c drops a, so a later a counts as new again. Adding a known id does not renew its place in
// the order.
bool RecentIds::add(const QString &id)
{
    if (set_.contains(id)) {
        return false;
    }
    set_.insert(id);
    order_.push_back(id);
    while (static_cast<int>(order_.size()) > cap_) {
        set_.remove(order_.front());
        order_.pop_front();
    }
    return true;
}

CourseChatAlertService::CourseChatAlertService(state::Container &container)
    : container_(container),
      clock_(*container.read(clockProvider)),
      notifications_(std::make_unique<DeviceNotifications>(runNotifier()))
{
}

CourseChatAlertService::~CourseChatAlertService()
{
    stop();
}

void CourseChatAlertService::start()
{
    // weak_from_this() yields nothing until a shared_ptr owns the service, so this cannot be done
    // in the constructor. The callback holds a weak pointer because the service owns the object
    // that stores it, and a shared one would keep both alive.
    std::weak_ptr<CourseChatAlertService> weak = weak_from_this();
    notifications_->setOnOpenCourse([weak](std::optional<QString> payload) {
        if (auto self = weak.lock()) {
            self->onSelected(payload);
        }
    });
    // A failed refresh does not hold up the alerts; groupMuted() asks for fresh mutes again when a
    // message needs them.
    try {
        notifierOf(container_, chatMutesProvider).refresh();
    } catch (...) {
    }
    run();
}

void CourseChatAlertService::stop()
{
    if (stopped_) {
        return;
    }
    // Set before the promises below are fulfilled, because run() may resume from them and has to
    // find the service stopped.
    stopped_ = true;
    subscription_.reset();
    notifications_->setOnOpenCourse({});
    // run() holds a shared_ptr to the service while it waits, so dropping the outside references
    // does not end it. Fulfilling these two promises wakes it from the stream or from the pause,
    // and it then leaves its loop.
    if (streamEnd_) {
        streamEnd_->trySetValue();
    }
    pauseTimer_.reset();
    if (pause_) {
        pause_->trySetValue();
    }
}

void CourseChatAlertService::onSelected(const std::optional<QString> &payload)
{
    // An alert without a known course carries no payload or an empty one, and selecting it opens
    // nothing.
    if (stopped_ || !payload || payload->isEmpty()) {
        return;
    }
    state::setState(container_, courseChatLaunchCourseIdProvider, std::optional<QString>(*payload));
}

QCoro::Task<> CourseChatAlertService::refreshIdentity()
{
    auto storage = container_.read(secureStorageProvider);
    const auto self = shared_from_this();
    viewerId_ = co_await storage->read(murvexUserIdKey);
    const std::optional<QString> role = co_await storage->read(murvexRoleKey);
    // A missing role compares unequal to both names, so the viewer counts as not staff.
    viewerIsStaff_ = role == QStringLiteral("member") || role == QStringLiteral("admin");
}

QCoro::Task<> CourseChatAlertService::run()
{
    const auto self = shared_from_this();
    auto *notifications = notifications_.get();
    co_await notifications->ensureInitialized();
    while (!stopped_) {
        ++attempts_;
        // Whether the service accepted the stream (its open event), and when.
        auto openedAt = std::make_shared<std::optional<QDateTime>>();
        try {
            // A chat session being exchanged (just after a sign-in) is waited for, so that no
            // attempt is made before it is stored.
            if (container_.exists(auth::authControllerProvider)) {
                // The exchanger is not held across the wait: it belongs to the container.
                QCoro::Task<> exchanged = container_.read(murvexSessionExchangerProvider)->settled();
                co_await std::move(exchanged);
                if (stopped_) {
                    co_return;
                }
            }
            co_await refreshIdentity();
            if (stopped_) {
                co_return;
            }
            // The container is read only while the service runs (it may be gone once stopped).
            auto repository = container_.read(murvexRepositoryProvider);
            const MurvexRealtimeHandle handle = co_await repository->realtimeToken();
            if (stopped_) {
                co_return;
            }
            // Loaded before connecting, so that the first events find their rooms. A failure is
            // handled inside, and the stream is opened anyway with the directory held so far.
            co_await loadDirectory(false);
            if (stopped_) {
                co_return;
            }
            // Each connection allows handle() one forced reload for an unknown conversation.
            forcedReload_ = false;
            SharedPromise<void> end;
            // The copies share one state: an error, a normal end or stop() can each end the wait
            // below, and trySetValue() lets whichever comes later pass without effect.
            streamEnd_ = end;
            MurvexSseClient::Options options;
            options.clock = &clock_;
            MurvexSseClient source(options);
            // The service keeps the subscription, so a shared_ptr in its handlers could keep the
            // service alive through itself.
            std::weak_ptr<CourseChatAlertService> weak = self;
            MurvexStreamHandlers handlers;
            handlers.onEvent = [weak, openedAt](const QJsonObject &event) {
                auto s = weak.lock();
                if (!s || s->stopped_) {
                    return;
                }
                if (event.value(u"event") == QLatin1String("open")) {
                    *openedAt = s->clock_.nowUtc();
                    s->streamOpen_ = true;
                    return;
                }
                // Not awaited: several messages can be in progress at once, each continuing when
                // its own requests return. Checks against duplicates must therefore be made before
                // a wait, not after it.
                s->handle(event);
            };
            handlers.onError = [end](const MurvexStreamError &) mutable { end.trySetValue(); };
            handlers.onDone = [end]() mutable { end.trySetValue(); };
            subscription_ = source.connect(handle.url, handle.token, handlers);
            const SharedFuture<void> ended = end.future();
            // The coroutine rests here for the whole life of the connection.
            co_await ended;
        } catch (const std::exception &error) {
            // An exception from any step above counts as a failed attempt and leads to the pause
            // below.
            qCDebug(lcChatAlerts) << "the chat alerts could not connect:" << error.what();
        } catch (...) {
        }
        subscription_.reset();
        streamOpen_ = false;
        if (stopped_) {
            co_return;
        }
        // A stream that worked for a while is reopened after the shortest pause; attempts that
        // fail (before the stream, or a stream refused or dropped at once) wait longer each time.
        const bool opened = openedAt->has_value();
        // A stream that lasted 45 s resets the count and is reopened after 2 s. One dropped after
        // 3 s as the third failure in a row waits 8 s, and a second failure that never opened
        // waits 10 s.
        if (opened && (*openedAt)->msecsTo(clock_.nowUtc()) >= kHealthyStreamMs) {
            failures_ = 0;
        } else {
            ++failures_;
        }
        // Logged once for each run of failures, not on every attempt.
        if (failures_ == 1) {
            qCInfo(lcChatAlerts) << "the chat alerts lost their connection; trying again with growing pauses";
        }
        SharedPromise<void> pause;
        pause_ = pause;
        // The timer normally ends the pause; stop() fulfils the same promise to cut it short.
        pauseTimer_ = clock_.schedule(pauseAfter(opened, std::max(1, failures_)), [pause]() mutable { pause.trySetValue(); });
        const SharedFuture<void> paused = pause.future();
        co_await paused;
        pauseTimer_.reset();
    }
}

QCoro::Task<> CourseChatAlertService::loadDirectory(bool force)
{
    if (stopped_) {
        co_return;
    }
    if (!force && directoryTime_ && directoryTime_->msecsTo(clock_.nowUtc()) < kDirectoryMaxAgeMs) {
        co_return;
    }
    const auto self = shared_from_this();
    // A newer load makes any older one still waiting give up, so a slow old answer cannot
    // overwrite a newer directory.
    const int generation = ++directoryGeneration_;
    try {
        auto rooms = co_await collectRooms(generation);
        if (stopped_ || generation != directoryGeneration_ || !rooms) {
            co_return;
        }
        // The directory is replaced as a whole and only on success. After a failure the old rooms
        // and their old time remain, so an outdated directory is tried again at the next
        // connection.
        directory_ = std::move(*rooms);
        directoryTime_ = clock_.nowUtc();
    } catch (...) {
        qCInfo(lcChatAlerts) << "course chat directory unavailable";
    }
}

// Maps conversation ids to rooms from two sources, the viewer's enrollments and the courses they
// teach. An empty optional means the build was superseded or the service stopped; an exception
// means too little could be read to be useful.
QCoro::Task<std::optional<QHash<QString, CourseChatAlertService::Room>>> CourseChatAlertService::collectRooms(int generation)
{
    const auto self = shared_from_this();
    QHash<QString, Room> rooms;
    // Groups already dealt with, so that a course both attended and taught is entered once, from
    // the enrollment.
    QSet<QString> handled;
    int lookups = 0;
    auto repository = container_.read(murvexRepositoryProvider);
    auto superseded = [this, generation] { return stopped_ || generation != directoryGeneration_; };

    struct Candidate {
        std::optional<QString> conversationId;
        QString courseId, groupId, instructorId, title;
    };
    QList<Candidate> candidates;

    bool enrollmentsFailed = false;
    try {
        auto enrollmentsRepository = container_.read(enrollments::enrollmentsRepositoryProvider);
        // At most five pages are read, and the loop ends earlier at the last page or when the
        // build is superseded.
        for (int page = 1; page <= 5 && !superseded(); ++page) {
            const auto result = co_await enrollmentsRepository->getMyEnrollments(page, 20);
            for (const auto &enrollment : result.items) {
                if ((enrollment.status == enrollments::EnrollmentStatus::active
                     || enrollment.status == enrollments::EnrollmentStatus::completed)
                    && hasCourseChat(enrollment.course)) {
                    candidates.append({enrollment.course.murvexConversationId, enrollment.course.id,
                                       *enrollment.course.murvexGroupId, enrollment.course.instructorId,
                                       enrollment.course.title});
                }
            }
            if (result.meta.currentPage >= result.meta.totalPages) {
                break;
            }
        }
    } catch (...) {
        // Remembered instead of thrown: candidates from earlier pages are kept, and the taught
        // courses may still fill the directory.
        enrollmentsFailed = true;
    }
    if (superseded()) {
        co_return std::nullopt;
    }

    bool taughtFailed = false;
    const auto auth = container_.read(auth::authControllerProvider);
    const auth::AuthState *session = auth.valueOrNull();
    const QString userId = session && session->user ? session->user->id : QString();
    QList<Candidate> taught;
    // Without a signed-in user the taught courses are skipped, which does not count as a failure.
    if (!userId.isEmpty()) {
        try {
            auto api = container_.read(apiClientProvider);
            for (int page = 1; page <= 3 && !superseded(); ++page) {
                const QVariantMap query{{QStringLiteral("instructorId"), userId},
                                        {QStringLiteral("page"), page},
                                        {QStringLiteral("limit"), 50}};
                const QJsonValue answer = co_await api->get(QStringLiteral("/courses"), query);
                const QJsonObject object = json::expectObject(answer);
                const QJsonArray items = json::requireArray(object, u"items");
                const PaginationMeta meta = PaginationMeta::fromJson(json::requireObject(object, u"meta"));
                for (const QJsonValue &item : items) {
                    if (!item.isObject()) {
                        continue;
                    }
                    // A course that cannot be parsed is left out alone, without losing the rest of
                    // its page.
                    try {
                        const catalog::Course course = catalog::Course::fromJson(item.toObject());
                        if (hasCourseChat(course)) {
                            taught.append({course.murvexConversationId, course.id, *course.murvexGroupId,
                                           course.instructorId, course.title});
                        }
                    } catch (...) {
                    }
                }
                if (meta.currentPage >= meta.totalPages) {
                    break;
                }
            }
        } catch (...) {
            taughtFailed = true;
        }
    }

    // Enrollments go first and so have first claim on the limited lookups.
    for (int source = 0; source < 2; ++source) {
        const QList<Candidate> &list = source == 0 ? candidates : taught;
        for (const Candidate &c : list) {
            if (superseded()) {
                co_return std::nullopt;
            }
            if (source == 1 && !c.conversationId && lookups >= kMaxLookups) {
                continue;
            }
            if (c.groupId.isEmpty() || handled.contains(c.groupId)) {
                continue;
            }
            std::optional<QString> conversationId = c.conversationId;
            if (!conversationId || conversationId->isEmpty()) {
                // The group is not marked as handled here, so a later candidate for it that
                // already has a conversation id can still be entered.
                if (lookups >= kMaxLookups) {
                    continue;
                }
                // Counted before the request, so failed lookups use up the allowance too.
                ++lookups;
                try {
                    const MurvexGroup group = co_await repository->group(c.groupId);
                    conversationId = group.conversationId;
                } catch (...) {
                    // Marked even though the lookup failed, so the second source does not ask for
                    // the same group again.
                    handled.insert(c.groupId);
                    continue;
                }
            }
            handled.insert(c.groupId);
            if (conversationId && !conversationId->isEmpty() && !stopped_) {
                rooms.insert(*conversationId, Room{c.courseId, c.title, c.groupId, c.instructorId});
            }
        }
    }
    // One working source is enough: if enrollments fail but the taught courses give three rooms,
    // those are returned. With both failed, even rooms found on earlier pages are given up, and
    // loadDirectory() keeps its old directory.
    if (enrollmentsFailed && (taughtFailed || rooms.isEmpty())) {
        throw std::runtime_error("course chat directory unavailable");
    }
    co_return rooms;
}

// Returns true when the message counts as unread and its room is known, even if it was counted
// before; the activity is bumped only the first time. The room is looked up before the id is
// recorded, so a message from an unknown room can still be counted after a reload.
bool CourseChatAlertService::noteIncoming(const QString &conversationId, const MurvexMessage &message)
{
    if (conversationId.isEmpty() || !courseChatMessageCountsAsUnread(message, viewerId_, viewerIsStaff_)) {
        return false;
    }
    const auto it = directory_.constFind(conversationId);
    if (it == directory_.cend()) {
        return false;
    }
    if (counted_.add(message.id)) {
        bumpCourseChatActivity(container_, it->courseId);
    }
    return true;
}

// The event is taken by value because the stream's handler returns at the first wait, and a
// reference to its argument would then dangle.
QCoro::Task<> CourseChatAlertService::handle(QJsonObject event)
{
    if (stopped_) {
        co_return;
    }
    const auto self = shared_from_this();
    const QJsonValue dataValue = event.value(u"data");
    if (!dataValue.isObject()) {
        co_return;
    }
    const QJsonObject data = dataValue.toObject();
    if (data.value(u"needsRefetch").isBool() && data.value(u"needsRefetch").toBool()) {
        co_return;
    }
    const QJsonValue typeValue = data.value(u"type");
    // The outer event name is used only when the data has no type at all; a type that is present
    // but not a string becomes empty.
    QString type = typeValue.isString() ? typeValue.toString()
                   : typeValue.isUndefined() && event.value(u"event").isString() ? event.value(u"event").toString()
                                                                                : QString();
    const QString conversationId = data.value(u"conversationId").isString() ? data.value(u"conversationId").toString()
                                                                             : QString();
    if (!data.value(u"message").isObject()) {
        co_return;
    }
    MurvexMessage message;
    try {
        message = MurvexMessage::fromJson(data.value(u"message").toObject());
    } catch (...) {
        co_return;
    }
    // The rules below depend on the viewer's id, so it is read once more if it was not yet stored
    // when the stream connected. Without it the message is dropped.
    if (!viewerId_ || viewerId_->isEmpty()) {
        co_await refreshIdentity();
        if (stopped_ || !viewerId_ || viewerId_->isEmpty()) {
            co_return;
        }
    }
    // Counting comes before the alert check, so a message can raise the unread activity without
    // showing an alert.
    bool counted = noteIncoming(conversationId, message);
    const std::optional<QString> open = container_.read(openCourseChatConversationProvider);
    if (!shouldShowCourseChatAlert(conversationId, type, message, open, viewerId_, viewerIsStaff_)) {
        co_return;
    }
    // Recorded before the waits that follow, so the same message delivered again in the meantime
    // cannot show a second alert.
    if (!alerted_.add(message.id)) {
        co_return;
    }
    if (!directory_.contains(conversationId) && !forcedReload_) {
        // Set before the wait, so other messages from unknown conversations do not start reloads
        // of their own.
        forcedReload_ = true;
        co_await loadDirectory(true);
        if (stopped_) {
            co_return;
        }
    }
    // The reload may have made the room known; counted_ prevents a second bump for the same
    // message.
    if (!counted) {
        counted = noteIncoming(conversationId, message);
    }
    // A copy, because directory_ can be replaced while the checks below wait.
    const std::optional<Room> room = directory_.contains(conversationId) ? std::optional(directory_.value(conversationId))
                                                                          : std::nullopt;
    std::optional<ChatMuteBreak> reason;
    if (room) {
        const bool muted = co_await groupMuted(room->groupId);
        if (stopped_) {
            co_return;
        }
        // The sender's standing is looked up only for a muted group, which saves the request
        // otherwise. A reason left empty at the end means the group is not muted, and the alert
        // shows the ordinary text.
        if (muted) {
            const bool staff = co_await senderIsStaff(message, *room);
            reason = courseChatMuteBreak(message, viewerId_, staff);
            if (!reason) {
                co_return;
            }
        }
    }
    if (stopped_) {
        co_return;
    }
    const QString sender = courseChatAlertSender(message);
    auto *notifications = notifications_.get();
    // Without a known room the alert is still shown, under a general title and with no course to
    // open.
    if (room && !room->courseId.isEmpty()) {
        const QString preview = reason ? muteBreakWords(*reason) : courseChatAlertPreview(message);
        // Every argument named first: GCC 12 mishandles temporaries made inside a co_await.
        const QString courseId = room->courseId;
        const QString title = room->title.isEmpty() ? QStringLiteral("Course chat") : room->title;
        const QString messageId = message.id;
        const QDateTime sentAt = message.createdAt.value_or(clock_.nowUtc());
        co_await notifications->showCourseMessage(courseId, title, messageId, preview, sender, sentAt);
    } else {
        const QString body = reason ? courseChatMuteBreakBody(sender, *reason) : courseChatAlertBody(message);
        const std::optional<QString> payload = room ? std::optional(room->courseId) : std::nullopt;
        const int id = courseChatNotificationId(message.id);
        const QString title = room && !room->title.isEmpty() ? room->title : QStringLiteral("Course chat");
        co_await notifications->show(body, id, payload, title);
    }
}

// Errs towards showing the alert: a failed refresh falls back on the mutes last known, and with
// none at all the group counts as not muted.
QCoro::Task<bool> CourseChatAlertService::groupMuted(QString groupId)
{
    if (groupId.isEmpty()) {
        co_return false;
    }
    const auto self = shared_from_this();
    try {
        co_await notifierOf(container_, chatMutesProvider).refreshIfStale();
    } catch (...) {
    }
    if (stopped_) {
        co_return false;
    }
    const auto value = container_.read(chatMutesProvider);
    const ChatMuteSnapshot *snapshot = value.valueOrNull();
    co_return snapshot && snapshot->contains(groupId);
}

// Asks the cheapest questions first: the room's instructor is known without a request, and the
// member list is read only for a message that mentions everyone. For other messages the answer is
// false even if the sender is staff but not the instructor.
QCoro::Task<bool> CourseChatAlertService::senderIsStaff(MurvexMessage message, Room room)
{
    const QString sender = message.senderUserId.value_or(QString()).trimmed();
    if (sender.isEmpty()) {
        co_return false;
    }
    if (!room.instructorId.isEmpty() && sender == room.instructorId) {
        co_return true;
    }
    if (!message.mentions().everyone) {
        co_return false;
    }
    const QSet<QString> staff = co_await staffIds(room.groupId);
    co_return staff.contains(sender);
}

QCoro::Task<QSet<QString>> CourseChatAlertService::staffIds(QString groupId)
{
    // A group's first successful answer is reused for later messages.
    if (auto it = staffCache_.constFind(groupId); it != staffCache_.cend()) {
        co_return *it;
    }
    const auto self = shared_from_this();
    auto api = container_.read(chatMembersApiProvider);
    try {
        const QList<ChatMember> members = co_await api->list(groupId);
        QSet<QString> staff;
        for (const ChatMember &member : members) {
            if (member.isStaff) {
                staff.insert(member.userId);
            }
        }
        staffCache_.insert(groupId, staff);
        co_return staff;
    } catch (...) {
        // An empty set is returned but not cached, so the next message asks again; until then only
        // the instructor is recognised as staff.
        co_return QSet<QString>();
    }
}

} // namespace vardek::murvex
