#pragma once

// The web-view availability of the whole run.

#include "core/state/providers.h"
#include "core/webview/web_view_bootstrap.h"

#include <memory>

namespace vardek {

// Where the web engine's presence is read; tests override it with a fake.
inline const state::Provider<std::shared_ptr<const WebEnginePresence>> webEnginePresenceProvider{
    [](state::Ref &) -> std::shared_ptr<const WebEnginePresence> {
        return std::make_shared<InstalledWebEnginePresence>();
    },
    state::ProviderOptions{.name = "webEnginePresenceProvider"}};

// Asked once, on first use, and kept for the whole run (the session reset leaves it alone).
inline const state::FutureProvider<WebViewBootstrapResult> webViewBootstrapProvider{
    [](state::Ref ref) -> QCoro::Task<WebViewBootstrapResult> {
        auto presence = ref.watch(webEnginePresenceProvider);
        co_return co_await bootstrapWebView(std::move(presence));
    },
    state::ProviderOptions{.name = "webViewBootstrapProvider"}};

} // namespace vardek
