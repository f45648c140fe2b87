/*
 * Finds out over D-Bus whether the desktop has animations switched off. The query first checks
 * that a session bus is likely to exist, then opens a private connection, asks the settings portal
 * for the GNOME key and, failing a usable answer, for the KDE one. The background variant runs
 * that same query on a pool thread and returns a function that collects the result.
 */
#include "platform/desktop_motion_settings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>
#include <QVariant>
#include <QtConcurrent/QtConcurrentRun>

namespace vardek {

namespace {

// Applies to each portal call, so when both settings are asked for the two waits can add up to 600
// ms.
constexpr int portalTimeoutMs = 300;
constexpr char connectionName[] = "vardek-desktop-settings";

// Without an address or the usual socket there is no bus to ask (and nothing is auto-launched).
bool sessionBusExpected()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

std::optional<QVariant> readPortalSetting(QDBusConnection &bus, const QString &group, const QString &key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << group << key;
    const QDBusMessage reply = bus.call(call, QDBus::Block, portalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    // The value comes wrapped in one or two variants.
    QVariant value = reply.arguments().constFirst();
    // Unwraps until a plain value is left, so the type check and number conversion in the caller
    // work at either nesting depth.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

std::optional<bool> readAnimationSetting(QDBusConnection &bus)
{
    if (const auto enabled = readPortalSetting(bus, QStringLiteral("org.gnome.desktop.interface"),
                                               QStringLiteral("enable-animations"))) {
        // A reply of another type is not taken as an answer and falls through to the KDE setting.
        // The result is inverted, since the key says "enabled" and the caller asks "disabled".
        if (enabled->metaType() == QMetaType::fromType<bool>()) {
            return !enabled->toBool();
        }
    }
    if (const auto factor = readPortalSetting(bus, QStringLiteral("org.kde.kdeglobals.KDE"),
                                              QStringLiteral("AnimationDurationFactor"))) {
        bool ok = false;
        const double value = factor->toDouble(&ok);
        if (ok) {
            // A factor of 0 gives true, while 0.5 only shortens animations and gives false.
            return value <= 0.0;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<bool> desktopDisablesAnimations()
{
    if (!sessionBusExpected()) {
        return std::nullopt;
    }
    // A connection of its own, closed again, so that the process's shared session connection is
    // not made (and fixed) here.
    std::optional<bool> result;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QLatin1String(connectionName));
        if (bus.isConnected()) {
            result = readAnimationSetting(bus);
        }
    }
    // Comes after the inner scope so that the local connection object is gone before the named
    // connection is dropped.
    QDBusConnection::disconnectFromBus(QLatin1String(connectionName));
    return result;
}

std::function<std::optional<bool>()> readDesktopMotionInBackground()
{
    QFuture<std::optional<bool>> answer = QtConcurrent::run(&desktopDisablesAnimations);
    // The future keeps its result, so later calls return the same answer without asking the
    // desktop again.
    return [answer]() mutable { return answer.result(); };
}

} // namespace vardek
