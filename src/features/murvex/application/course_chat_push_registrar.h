#pragma once

// The chat's push-token registration with the provider's service. This desktop build never
// requests a push token, so normally there is nothing to remove; the session owner still calls
// unregister at every end of a session so that a token registered by any means is dropped.

#include "core/state/providers.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {
class ApiClient;
}

namespace vardek::murvex {

class CourseChatPushRegistrar {
public:
    // Where a token saved in the chat's local store is read and forgotten.
    struct SavedTokenStore {
        std::function<std::optional<QString>()> read;
        std::function<void()> forget;
    };

    explicit CourseChatPushRegistrar(std::shared_ptr<ApiClient> api, SavedTokenStore saved = {});

    void setToken(std::optional<QString> token) { token_ = std::move(token); }
    const std::optional<QString> &token() const { return token_; }

    // Takes the token held in memory (or, when there is none, the one saved in the local store),
    // forgets both, and when it is not empty tells the service to drop it (DELETE "/push-tokens");
    // a failure of that call is ignored.
    QCoro::Task<> unregister();

private:
    std::shared_ptr<ApiClient> api_;
    SavedTokenStore saved_;
    std::optional<QString> token_;
};

} // namespace vardek::murvex
