/*
 * Lists the caller's devices from the service's registry, read afresh on each request. Seeding
 * gives the demo student a phone by issuing a session and then editing the device that it
 * registered.
 */
#include "support/devices_module.h"

#include "core/async/clock.h"

namespace vardek::test {

void DevicesModule::install(FakeProviderService &service)
{
    service.protectedRoute("GET", QStringLiteral("/devices/me"), [&service](const RecordedRequest &, AuthContext &c) {
        QJsonArray devices;
        for (const FakeDevice &device : service.devices(c.user.id)) {
            devices.append(device.toJson(device.id == c.device.id));
        }
        return FakeProviderService::ok(devices);
    });
}

void DevicesModule::seedDemoData(FakeProviderService &service)
{
    const QString studentId = QStringLiteral("user-student-1");
    // The demo accounts have to be added before the seeding; without the student it does nothing.
    if (!service.user(studentId)) {
        return;
    }
    const IssuedSession phone =
        service.issueSession(studentId, QStringLiteral("7f3c2a10-5b8e-4d21-9c44-0e6a1b2c3d4e"));
    if (FakeDevice *device = service.device(phone.deviceId)) {
        device->deviceName = QStringLiteral("Amara's iPhone");
        device->platform = QStringLiteral("IOS");
        // Dates count back from the service's own clock, so they hold under a test clock too.
        device->registeredAt = service.clock().nowUtc().addDays(-30);
        device->lastSeenAt = service.clock().nowUtc().addDays(-2);
    }
}

} // namespace vardek::test
