/*
 * Asks the platform services for the application-support directory and answers an empty string
 * when the services or the directory service are absent or throw.
 */
#include "core/storage/app_support_directory.h"

#include "platform/app_directories.h"
#include "platform/platform_services.h"

namespace vardek {

QString applicationSupportDirectory()
{
    if (!hasPlatformServices()) {
        return {};
    }
    try {
        const auto directories = platformServices().get<ServiceRole::appDirectories>();
        return directories ? directories->applicationSupport() : QString();
    } catch (...) {
        return {};
    }
}

} // namespace vardek
