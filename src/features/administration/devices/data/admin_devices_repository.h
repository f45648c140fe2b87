#pragma once

// The administrators' device calls over "/devices/<user id>". Ids go into paths percent-encoded
// as one segment; an empty, "." or ".." id fails before any request. ApiException passes
// unchanged.

#include "features/administration/devices/domain/admin_device.h"

#include <qcoro/qcorotask.h>

namespace vardek::admin_devices {

class AdminDevicesRepository {
public:
    virtual ~AdminDevicesRepository() = default;

    // GET "/devices/<user id>": the user's devices in the service's order.
    virtual QCoro::Task<QList<AdminDevice>> listForUser(QString userId) = 0;
    // DELETE "/devices/<user id>/<device id>".
    virtual QCoro::Task<> logoutDevice(QString deviceId, QString userId) = 0;
    // POST "/devices/<user id>/reset" without a body: the number of devices released.
    virtual QCoro::Task<qint64> resetForUser(QString userId) = 0;
};

} // namespace vardek::admin_devices
