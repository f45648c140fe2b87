#include "platform/desktop_motion_settings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

namespace vardek {

namespace {

constexpr int portalTimeoutMs = 300;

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
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

} // namespace

std::optional<bool> desktopDisablesAnimations()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    if (const auto enabled = readPortalSetting(bus, QStringLiteral("org.gnome.desktop.interface"),
                                               QStringLiteral("enable-animations"))) {
        if (enabled->metaType() == QMetaType::fromType<bool>()) {
            return !enabled->toBool();
        }
    }
    if (const auto factor = readPortalSetting(bus, QStringLiteral("org.kde.kdeglobals.KDE"),
                                              QStringLiteral("AnimationDurationFactor"))) {
        bool ok = false;
        const double value = factor->toDouble(&ok);
        if (ok) {
            return value <= 0.0;
        }
    }
    return std::nullopt;
}

} // namespace vardek
