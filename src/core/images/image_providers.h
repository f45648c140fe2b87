#pragma once

// The image cache of the whole run.

#include "core/images/image_cache.h"
#include "core/state/providers.h"

#include <memory>

namespace vardek {

// One ImageCache in the application's cache folder, created on first use. Tests override it with
// a cache in a temporary folder.
inline const state::Provider<std::shared_ptr<ImageCache>> imageCacheProvider{
    [](state::Ref &) { return std::make_shared<ImageCache>(); },
    state::ProviderOptions{.name = "imageCacheProvider"}};

} // namespace vardek
