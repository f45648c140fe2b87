/*
 * Looks the directory up at call time, checking first that the services and the directory role are
 * present, as the pending store is given this function rather than a path.
 */
#include "features/pdf_annotations/application/pdf_annotations_providers.h"

#include "platform/app_directories.h"
#include "core/system/platform_services.h"

namespace vardek::pdf_annotations {

QString annotationStoreDirectory()
{
    if (!hasPlatformServices() || !platformServices().contains(ServiceRole::appDirectories)) {
        return {};
    }
    const auto directories = platformServices().get<ServiceRole::appDirectories>();
    return directories ? directories->applicationSupport() : QString();
}

} // namespace vardek::pdf_annotations
