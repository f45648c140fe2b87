/*
 * Fills the package description from constants in the build configuration.
 */
#include "platform/package_info.h"

#include "core/config/build_config.h"

namespace vardek {

PackageInfo PackageInfo::thisBuild()
{
    return PackageInfo(config::kBuildNumber, QString::fromLatin1(config::kAppVersion));
}

} // namespace vardek
