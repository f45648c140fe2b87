#pragma once

#include "features/profile/domain/registered_device.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace vardek::profile {

class DevicesRepository {
public:
    virtual ~DevicesRepository() = default;
    // GET "/devices/me": the account's devices in the service's order; one unreadable element
    // fails the whole list.
    virtual QCoro::Task<QList<RegisteredDevice>> getMyDevices() = 0;
};

} // namespace vardek::profile
