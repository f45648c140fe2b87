#include "core/device/device_info_source.h"

#include <QSysInfo>

namespace vardek {

QString LinuxDeviceInfoSource::computerName() const
{
    // A null text is how QSysInfo reports that the name could not be read.
    const QString name = QSysInfo::machineHostName();
    if (name.isNull()) {
        throw DeviceInfoError("the host name cannot be read");
    }
    return name;
}

} // namespace vardek
