#pragma once

// One registered device in the devices screen: the platform's icon on a 36 px rounded square,
// the device's name ("Unnamed device" without one), the platform and when it was last seen, and
// the quiet link "Log out", which runs the sign-out action.

#include "features/administration/devices/domain/admin_device.h"

#include <QIcon>
#include <QWidget>

#include <functional>

class QLabel;

namespace vardek {
class AppQuietLink;
}

namespace vardek::admin_devices {

// The icon of a platform's rows: an Android phone, an iPhone, a globe, a desktop monitor.
QIcon platformIcon(AdminDevicePlatform platform);

class AdminDeviceTile : public QWidget {
    Q_OBJECT
public:
    AdminDeviceTile(AdminDevice device, std::function<void()> onLogout, QWidget *parent = nullptr);

    const AdminDevice &device() const { return device_; }
    QString title() const;
    QString subtitle() const;
    AppQuietLink *logoutLink() const { return logout_; }

private:
    AdminDevice device_;
    QLabel *title_;
    QLabel *subtitle_;
    AppQuietLink *logout_;
};

} // namespace vardek::admin_devices
