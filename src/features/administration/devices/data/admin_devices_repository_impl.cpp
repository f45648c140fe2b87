/*
 * Turns the three device operations of one user into calls on the shared API client and reads the
 * answers through the JSON helpers. Each method builds its address from the same base path, awaits
 * one request and lets a failure travel to whoever awaits the task.
 */
#include "features/administration/devices/data/admin_devices_repository_impl.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"
#include "features/administration/users/domain/admin_path.h"

namespace vardek::admin_devices {

namespace {

QString devicesPath(const QString &userId)
{
    return QStringLiteral("/devices/") + admin_users::pathSegment(userId);
}

} // namespace

AdminDevicesRepositoryImpl::AdminDevicesRepositoryImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api))
{
}

QCoro::Task<QList<AdminDevice>> AdminDevicesRepositoryImpl::listForUser(QString userId)
{
    const QString path = devicesPath(userId);
    const QJsonValue data = co_await api_->get(path);
    co_return json::objectList(data, &AdminDevice::fromJson);
}

QCoro::Task<> AdminDevicesRepositoryImpl::logoutDevice(QString deviceId, QString userId)
{
    // For user 42 and device 7 the parts join as /devices/42/7, each id going through pathSegment
    // separately so the slashes stay the only separators.
    const QString path = devicesPath(userId) + QLatin1Char('/') + admin_users::pathSegment(deviceId);
    co_await api_->del(path);
}

QCoro::Task<qint64> AdminDevicesRepositoryImpl::resetForUser(QString userId)
{
    const QString path = devicesPath(userId) + QStringLiteral("/reset");
    const QJsonValue data = co_await api_->post(path);
    co_return json::requireInt64(json::expectObject(data), u"releasedCount");
}

} // namespace vardek::admin_devices
