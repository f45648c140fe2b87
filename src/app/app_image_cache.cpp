/*
 * Reads the image cache from the container and wraps it in a scope that the caller owns.
 */
#include "app/app_image_cache.h"

#include "core/images/image_providers.h"
#include "core/state/container.h"

namespace vardek::app {

std::unique_ptr<AppImageCacheScope> useAppImageCache(state::Container &container)
{
    return std::make_unique<AppImageCacheScope>(container.read(imageCacheProvider));
}

} // namespace vardek::app
