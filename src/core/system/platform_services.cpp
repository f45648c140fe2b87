/*
 * Keeps services in a list by role, and one pointer to the registry in force. Services go in
 * through append() and come out through find(), the untyped halves of add() and get(); both
 * templates name the same interface type for a role, which makes the cast back from void valid.
 * ScopedPlatformServices sets the pointer that platformServices() reads.
 */
#include "core/system/platform_services.h"

#include <algorithm>

namespace vardek {

namespace {

// Not owned: a registry must outlive the ScopedPlatformServices that put it here.
PlatformServices *installed = nullptr;

} // namespace

QString roleName(ServiceRole role)
{
    switch (role) {
    case ServiceRole::deviceInfo:
        return QStringLiteral("device information");
    case ServiceRole::filePicker:
        return QStringLiteral("file picker");
    case ServiceRole::imageFileSelector:
        return QStringLiteral("image file selector");
    case ServiceRole::pushMessagingCore:
        return QStringLiteral("push messaging core");
    case ServiceRole::pushMessagingClient:
        return QStringLiteral("push messaging client");
    case ServiceRole::webView:
        return QStringLiteral("web view");
    case ServiceRole::desktopNotifications:
        return QStringLiteral("desktop notifications");
    case ServiceRole::keychain:
        return QStringLiteral("keychain");
    case ServiceRole::mediaEngine:
        return QStringLiteral("media engine");
    case ServiceRole::mediaVideoOutput:
        return QStringLiteral("media video output");
    case ServiceRole::packageInfo:
        return QStringLiteral("package information");
    case ServiceRole::appDirectories:
        return QStringLiteral("application directories");
    case ServiceRole::pdfEngine:
        return QStringLiteral("PDF engine");
    case ServiceRole::audioRecorder:
        return QStringLiteral("audio recorder");
    case ServiceRole::shareSheet:
        return QStringLiteral("share sheet");
    case ServiceRole::sqlite:
        return QStringLiteral("SQLite");
    case ServiceRole::urlLauncher:
        return QStringLiteral("URL launcher");
    case ServiceRole::displayWakeLock:
        return QStringLiteral("display wake lock");
    }
    // Reached only by a value that is none of the enumerators, such as a cast integer.
    return QStringLiteral("unknown role");
}

void PlatformServices::append(ServiceRole role, std::shared_ptr<void> service)
{
    if (!service) {
        throw std::logic_error("no service given for the role " + roleName(role).toStdString());
    }
    // Roles stay unique, so find() can stop at its first match. Both checks come before the push,
    // so a refused service leaves the list as it was.
    if (contains(role)) {
        throw std::logic_error("the role " + roleName(role).toStdString() + " has a service already");
    }
    entries_.push_back(Entry{role, std::move(service)});
}

// The reference points into entries_, whose storage a later append() may move; get() copies the
// pointer at once, so its callers share ownership instead.
const std::shared_ptr<void> &PlatformServices::find(ServiceRole role) const
{
    const auto entry = std::find_if(entries_.begin(), entries_.end(), [role](const Entry &e) { return e.role == role; });
    if (entry == entries_.end()) {
        throw std::logic_error("no service for the role " + roleName(role).toStdString());
    }
    return entry->service;
}

bool PlatformServices::contains(ServiceRole role) const
{
    return std::any_of(entries_.begin(), entries_.end(), [role](const Entry &e) { return e.role == role; });
}

QList<ServiceRole> PlatformServices::roles() const
{
    QList<ServiceRole> roles;
    for (const Entry &entry : entries_) {
        roles.append(entry.role);
    }
    return roles;
}

PlatformServices &platformServices()
{
    if (!installed) {
        throw std::logic_error("no platform services are installed");
    }
    return *installed;
}

bool hasPlatformServices()
{
    return installed != nullptr;
}

// previous_ takes the old pointer in the initialiser list, before the body overwrites it.
ScopedPlatformServices::ScopedPlatformServices(PlatformServices &services) : previous_(installed)
{
    installed = &services;
}

ScopedPlatformServices::~ScopedPlatformServices()
{
    // Nested scopes must end in reverse order: with B opened inside A, B puts A's registry back,
    // then A puts back what it found.
    installed = previous_;
}

} // namespace vardek
