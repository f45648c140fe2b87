#include "features/murvex/application/course_chat_push_registrar.h"

#include "core/network/api_client.h"

namespace vardek::murvex {

CourseChatPushRegistrar::CourseChatPushRegistrar(std::shared_ptr<ApiClient> api, SavedTokenStore saved)
    : api_(std::move(api)), saved_(std::move(saved))
{
}

QCoro::Task<> CourseChatPushRegistrar::unregister()
{
    std::optional<QString> token = std::exchange(token_, std::nullopt);
    if (!token && saved_.read) {
        token = saved_.read();
    }
    if (saved_.forget) {
        saved_.forget();
    }
    if (!token || token->isEmpty()) {
        co_return;
    }
    auto api = api_;
    try {
        const QJsonObject body{{QStringLiteral("token"), *token}};
        co_await api->del(QStringLiteral("/push-tokens"), body);
    } catch (...) {
        // Best effort: the registration is forgotten here whatever the service says.
    }
}

} // namespace vardek::murvex
