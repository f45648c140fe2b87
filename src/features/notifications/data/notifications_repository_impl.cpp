#include "features/notifications/data/notifications_repository_impl.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"

#include <QUrl>

namespace vardek::notifications {

NotificationsRepositoryImpl::NotificationsRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<PaginatedResult<AppNotification>> NotificationsRepositoryImpl::list(int page)
{
    const auto api = api_;
    const QVariantMap query{{QStringLiteral("page"), page}, {QStringLiteral("limit"), pageSize}};
    const QJsonValue data = co_await api->get(QStringLiteral("/notifications"), query);
    co_return PaginatedResult<AppNotification>::fromJson(json::expectObject(data), &AppNotification::fromJson);
}

QCoro::Task<int> NotificationsRepositoryImpl::unreadCount()
{
    const auto api = api_;
    const QJsonValue data = co_await api->get(QStringLiteral("/notifications/unread-count"));
    co_return json::requireInt(json::expectObject(data), u"count");
}

QCoro::Task<AppNotification> NotificationsRepositoryImpl::markRead(QString id)
{
    const auto api = api_;
    // The id comes from the service's data; encoded, it can only name one path segment.
    const QString path =
        QStringLiteral("/notifications/%1/read").arg(QString::fromLatin1(QUrl::toPercentEncoding(id)));
    const QJsonValue data = co_await api->patch(path);
    co_return AppNotification::fromJson(json::expectObject(data));
}

QCoro::Task<int> NotificationsRepositoryImpl::markAllRead()
{
    const auto api = api_;
    const QJsonValue data = co_await api->patch(QStringLiteral("/notifications/read-all"));
    co_return json::requireInt(json::expectObject(data), u"updated");
}

} // namespace vardek::notifications
