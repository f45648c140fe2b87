/*
 * Posts, replaces and closes desktop notifications over D-Bus and turns a click on one into the
 * activated signal. show() first waits for the single probe of the server, which also subscribes
 * to the server's signals, then queues the post. close() queues without probing, since nothing can
 * have been posted before a probe succeeded. Both go through requests_, so a request starts after
 * the earlier ones have updated posted_. A coroutine can outlive the notifier, so work after a
 * wait uses copies and a QPointer that is checked again.
 */
#include "platform/freedesktop_notifier.h"

#include "platform/launch_steps.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QVariantMap>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <qcoro/qcorosignal.h>

namespace vardek {

namespace {

Q_LOGGING_CATEGORY(lcFreedesktopNotifier, "vardek.platform.notifier", QtInfoMsg)

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The action key that stands for a click on the notification itself. post() offers it and
// onActionInvoked() compares against it, so both must use the same key.
const QString kDefaultAction = QStringLiteral("default");
// A server that is being started for the first question may take a moment.
constexpr int kProbeTimeoutMs = 10000;
// The server's own choice of how long a notification stays up.
constexpr int kServerDefaultTimeout = -1;

QDBusMessage notificationsCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

// Servers that read markup in bodies ("body-markup") would otherwise take "<b>" in a chat message
// as formatting, or a lone "&" as a broken entity. Other servers show the body as it is.
QString escapeMarkup(const QString &text)
{
    // One pass over the source, so the "&" of an inserted entity is not escaped again: "a<b & c"
    // becomes "a&lt;b &amp; c".
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&')) {
            escaped += QLatin1String("&amp;");
        } else if (c == QLatin1Char('<')) {
            escaped += QLatin1String("&lt;");
        } else if (c == QLatin1Char('>')) {
            escaped += QLatin1String("&gt;");
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// Subtitle and body are escaped separately and joined by a plain newline: with markup on, "Q&A"
// and "1 < 2" give "Q&amp;A", a line break, then "1 &lt; 2".
QString bodyText(const DesktopNotification &notification, bool serverReadsMarkup)
{
    const auto plain = [serverReadsMarkup](const QString &text) { return serverReadsMarkup ? escapeMarkup(text) : text; };
    if (notification.subtitle.isEmpty()) {
        return plain(notification.body);
    }
    return plain(notification.subtitle) + QLatin1Char('\n') + plain(notification.body);
}

// The answer to a call on the bus once it has come (the call's own timeout applies). Awaited here
// rather than through QCoro's D-Bus library, which the program would otherwise load at start-up
// for this one use.
QCoro::Task<QDBusMessage> answerOf(QDBusPendingCall call)
{
    if (!call.isFinished()) {
        const auto deleteLater = [](QObject *object) { object->deleteLater(); };
        // The coroutine may resume inside the watcher's own finished signal, so the watcher is
        // released through deleteLater rather than destroyed while it is still emitting.
        const std::unique_ptr<QDBusPendingCallWatcher, decltype(deleteLater)> watcher(new QDBusPendingCallWatcher(call),
                                                                                     deleteLater);
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    }
    co_return call.reply();
}

QString replyError(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() + QStringLiteral(": ") + reply.errorMessage()
                                                      : QStringLiteral("an answer without a notification id");
}

} // namespace

FreedesktopNotifier::FreedesktopNotifier(QObject *parent) : DesktopNotifier(parent) {}

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, QObject *parent)
    : DesktopNotifier(parent), bus_(std::move(bus))
{
}

// Connects on first use unless the constructor was given a bus. The reference points into this
// object, so a coroutine copies the connection before it waits.
QDBusConnection &FreedesktopNotifier::bus()
{
    if (!bus_) {
        bus_ = QDBusConnection::sessionBus();
    }
    return *bus_;
}

QCoro::Task<bool> FreedesktopNotifier::initialize()
{
    // Callers that arrive while the probe is still running share its result. A negative answer is
    // kept as well, so the server is not asked again.
    if (!availability_.isValid()) {
        availability_ = share(probe(this, bus()));
    }
    // A local copy, because the notifier and its availability_ may be gone before the answer
    // comes.
    const SharedFuture<bool> availability = availability_;
    co_return co_await availability;
}

// Static, with the notifier passed as a QPointer, so that nothing after the wait relies on a live
// object. A timeout comes back as an error reply and counts as no server.
QCoro::Task<bool> FreedesktopNotifier::probe(QPointer<FreedesktopNotifier> self, QDBusConnection bus)
{
    if (!bus.isConnected()) {
        qCInfo(lcFreedesktopNotifier) << "no session bus: desktop notifications are off for this run";
        co_return false;
    }
    const QDBusMessage call = notificationsCall(QStringLiteral("GetCapabilities"));
    const QDBusMessage reply = co_await answerOf(bus.asyncCall(call, kProbeTimeoutMs));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCInfo(lcFreedesktopNotifier) << "no notification server on the session bus: desktop notifications are off"
                                      << "for this run:" << reply.errorName();
        co_return false;
    }
    if (!self) {
        co_return false;
    }
    // value(0) yields an invalid variant when the reply has no arguments, which turns into an
    // empty list here instead of an out-of-range access.
    const QStringList capabilities = reply.arguments().value(0).toStringList();
    // Escape unless the server says it shows bodies as plain text: an unreadable answer is
    // treated as a server that reads markup.
    self->bodyMarkup_ = capabilities.isEmpty() || capabilities.contains(QStringLiteral("body-markup"));
    // Subscribed before the probe reports success, so show() cannot post a notification whose
    // click or closing would go unheard.
    self->listen();
    co_return true;
}

void FreedesktopNotifier::listen()
{
    // Both signals go to every client of the server: ids that are not ours are ignored.
    bus().connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint,QString)));
    bus().connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint,uint)));
}

QCoro::Task<> FreedesktopNotifier::show(DesktopNotification notification)
{
    const QPointer<FreedesktopNotifier> self(this);
    const bool available = co_await initialize();
    if (!available || !self) {
        co_return;
    }
    // The request may wait its turn in the queue, so it owns copies, and post() checks self again
    // when it runs.
    auto request = [self, notification]() { return post(self, notification); };
    co_await self->requests_.run(std::move(request));
}

QCoro::Task<> FreedesktopNotifier::post(QPointer<FreedesktopNotifier> self, DesktopNotification notification)
{
    if (!self) {
        co_return;
    }
    const QString desktopEntry = QGuiApplication::desktopFileName();
    QVariantMap hints;
    // Without a desktop file name the hint is left out, and the icon argument below is an empty
    // string.
    if (!desktopEntry.isEmpty()) {
        hints.insert(QStringLiteral("desktop-entry"), desktopEntry);
    }
    QDBusMessage call = notificationsCall(QStringLiteral("Notify"));
    // The order and types are those of the Notify method. The second argument is the server id to
    // replace, 0 for a new notification: if id 7 was posted as server id 42, showing 7 again sends
    // 42 and updates it in place. The id is looked up here, not in show(), so that an earlier
    // queued post of the same id has been remembered by now. The action list alternates key and
    // label.
    call << QString::fromLatin1(launch::kAppDisplayName) << self->serverIdOf(notification.id) << desktopEntry
         << notification.title << bodyText(notification, self->bodyMarkup_) << QStringList{kDefaultAction, QStringLiteral("Open")}
         << hints << kServerDefaultTimeout;
    QDBusConnection bus = self->bus();

    const QDBusMessage reply = co_await answerOf(bus.asyncCall(call));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        throw std::runtime_error("the notification server did not show the notification: "
                                 + replyError(reply).toStdString());
    }
    // The notification is on screen, but nobody is left to remember it.
    if (!self) {
        co_return;
    }
    self->remember(std::move(notification), reply.arguments().constFirst().toUInt());
}

QCoro::Task<> FreedesktopNotifier::close(QList<int> ids)
{
    const QPointer<FreedesktopNotifier> self(this);
    auto request = [self, ids]() { return closeNow(self, ids); };
    co_await requests_.run(std::move(request));
}

QCoro::Task<> FreedesktopNotifier::closeNow(QPointer<FreedesktopNotifier> self, QList<int> ids)
{
    if (!self) {
        co_return;
    }
    QList<uint> serverIds;
    // Entries are dropped before the server is asked, so shown() stops listing them at once and
    // the server's NotificationClosed signal finds nothing more to remove. Ids that are not posted
    // add no call.
    std::erase_if(self->posted_, [&](const Posted &posted) {
        if (!ids.contains(posted.notification.id)) {
            return false;
        }
        serverIds.append(posted.serverId);
        return true;
    });
    QDBusConnection bus = self->bus();
    // Uses only locals from here on, so the remaining closes are still sent if the notifier is
    // destroyed during a wait.
    for (const uint serverId : serverIds) {
        QDBusMessage call = notificationsCall(QStringLiteral("CloseNotification"));
        call << serverId;
        // A notification that is already gone is answered with an error: it is closed either way.
        const QDBusMessage reply = co_await answerOf(bus.asyncCall(call));
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qCDebug(lcFreedesktopNotifier) << "closing notification" << serverId << "was answered" << replyError(reply);
        }
    }
}

QList<DesktopNotification> FreedesktopNotifier::shown() const
{
    QList<DesktopNotification> notifications;
    notifications.reserve(static_cast<qsizetype>(posted_.size()));
    for (const Posted &posted : posted_) {
        notifications.append(posted.notification);
    }
    return notifications;
}

void FreedesktopNotifier::onActionInvoked(uint serverId, const QString &actionKey)
{
    if (actionKey != kDefaultAction) {
        return;
    }
    // The entry stays in posted_ after a click; it leaves when the server reports the closing or
    // close() asks for it.
    const auto posted = std::find_if(posted_.cbegin(), posted_.cend(),
                                     [serverId](const Posted &p) { return p.serverId == serverId; });
    if (posted != posted_.cend()) {
        Q_EMIT activated(posted->notification.payload);
    }
}

// The reason is ignored: expired, dismissed or closed on request, the entry goes. The parameter
// must stay, since listen() connects by the signature (uint,uint).
void FreedesktopNotifier::onNotificationClosed(uint serverId, uint)
{
    std::erase_if(posted_, [serverId](const Posted &posted) { return posted.serverId == serverId; });
}

uint FreedesktopNotifier::serverIdOf(int id) const
{
    const auto posted =
        std::find_if(posted_.cbegin(), posted_.cend(), [id](const Posted &p) { return p.notification.id == id; });
    return posted == posted_.cend() ? 0 : posted->serverId;
}

// One entry per notification id. A repeated id keeps its place in the list and takes the new
// content and the server id just returned, which need not equal the old one.
void FreedesktopNotifier::remember(DesktopNotification notification, uint serverId)
{
    const auto posted = std::find_if(posted_.begin(), posted_.end(),
                                     [&](const Posted &p) { return p.notification.id == notification.id; });
    if (posted != posted_.end()) {
        posted->notification = std::move(notification);
        posted->serverId = serverId;
    } else {
        posted_.push_back(Posted{std::move(notification), serverId});
    }
}

} // namespace vardek
