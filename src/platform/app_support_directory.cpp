/*
 * Asks the installed platform services for the folder on each call, and turns a null directories
 * object or any exception into an empty path.
 */
#include "platform/app_support_directory.h"

#include "core/system/platform_services.h"
#include "platform/app_directories.h"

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
