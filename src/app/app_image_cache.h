#pragma once

// The app's network images: the cache of imageCacheProvider, installed application-wide
// (AppImageCacheScope) for as long as the returned scope lives, so that every page, window and
// dialog the app opens loads its pictures from it. The root view holds one for its life; the
// pictures tool holds one for its scenes, which it builds without the root view.

#include "core/images/cached_network_image.h"

#include <memory>

namespace vardek::state {
class Container;
}

namespace vardek::app {

std::unique_ptr<AppImageCacheScope> useAppImageCache(state::Container &container);

} // namespace vardek::app
