#include "features/notifications/application/notification_target.h"

#include "core/router/app_routes.h"
#include "core/router/router_provider.h"

namespace vardek::notifications {

namespace {
std::optional<QString> segment(const std::optional<QString> &id)
{
    static const QString forbidden = QStringLiteral("/?#%");
    if (!id || id->isEmpty()) {
        return std::nullopt;
    }
    for (const QChar c : *id) {
        if (forbidden.contains(c)) {
            return std::nullopt;
        }
    }
    return id;
}
} // namespace

std::optional<QString> notificationTargetLocation(const AppNotification &notification)
{
    const auto courseId = segment(notification.courseId());
    if (!courseId) {
        return std::nullopt;
    }
    if (const auto lessonId = segment(notification.lessonId())) {
        return AppRoutes::lessonViewerPath(*courseId, *lessonId);
    }
    return AppRoutes::courseOutlinePath(*courseId);
}

void openNotificationTarget(state::Container &container, const AppNotification &notification)
{
    if (const auto location = notificationTargetLocation(notification)) {
        container.read(routerProvider)->push(*location);
    }
}

} // namespace vardek::notifications
