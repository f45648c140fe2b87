#pragma once

// The chat's push-token registration with the provider's service, and the display of a received
// push message. This desktop build never requests a push token, so normally there is nothing to
// register or remove; the session owner still calls unregister at every end of a session so that a
// token registered by any means is dropped.

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {
class ApiClient;
class DeviceNotifications;
} // namespace vardek

namespace vardek::murvex {

class CourseChatPushRegistrar {
public:
    // Where the token saved in the chat's local store is read, saved and forgotten.
    struct SavedTokenStore {
        std::function<std::optional<QString>()> read;
        std::function<void()> forget;
        std::function<void(const std::optional<QString> &)> save;
    };

    explicit CourseChatPushRegistrar(std::shared_ptr<ApiClient> api, SavedTokenStore saved = {});

    void setToken(std::optional<QString> token) { token_ = std::move(token); }
    const std::optional<QString> &token() const { return token_; }

    // Remembers and saves the token, then PUT "/push-tokens" {"token", "platform", "format": 3};
    // a failure of the PUT reaches the caller.
    QCoro::Task<> registerToken(QString platform, QString token);
    // Takes the token held in memory (or, when there is none, the one saved in the local store),
    // forgets both, and when it is not empty tells the service to drop it (DELETE "/push-tokens");
    // a failure of that call is ignored.
    QCoro::Task<> unregister();

private:
    std::shared_ptr<ApiClient> api_;
    SavedTokenStore saved_;
    std::optional<QString> token_;
};

// The permission request for notifications and a push token: none on this build.
QCoro::Task<std::optional<QString>> requestCourseChatNotificationPermission();

// A received push message: its data (text values) and the visible notification, if any.
struct CourseChatPushMessage {
    std::optional<QString> messageId;
    QJsonObject data;
    std::optional<QString> title;
    std::optional<QString> body;
};

// Shows a push message as the live alerts would ("course_chat" kind) or as a plain notification.
QCoro::Task<> showCourseChatRemoteMessage(CourseChatPushMessage message, DeviceNotifications &notifications,
                                          QDateTime now = QDateTime::currentDateTimeUtc());

} // namespace vardek::murvex
