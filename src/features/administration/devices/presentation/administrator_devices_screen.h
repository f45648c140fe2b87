#pragma once

// Tab 4 of the administrator shell: find a user (400 ms after the last keystroke), see the
// devices registered to them, sign one out or release all of them.

#include "core/state/shared_list.h"
#include "features/administration/devices/domain/admin_device.h"
#include "features/administration/users/domain/admin_user.h"

#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QListWidget;
class QStackedWidget;
class QVBoxLayout;

namespace vardek {
class AppButton;
class AppSearchField;
class TimerHandle;
namespace state {
class Container;
}
} // namespace vardek

namespace vardek::admin_devices {

class AdministratorDevicesScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdministratorDevicesScreen(state::Container &container, QWidget *parent = nullptr);
    ~AdministratorDevicesScreen() override;

    // For tests and pictures.
    QString query() const { return query_; }
    const std::optional<admin_users::AdminUser> &selectedUser() const { return selected_; }
    DeviceSort sort() const { return sort_; }
    void selectUser(const admin_users::AdminUser &user);
    void clearSelection();
    void toggleSort(DeviceSortField field);
    QCoro::Task<> confirmLogout(AdminDevice device);
    QCoro::Task<> confirmReset();

private:
    void onSearchChanged(const QString &text);
    void showQuery();
    void showDevices();
    void renderDevices();

    state::Container &container_;
    QString query_;
    std::optional<admin_users::AdminUser> selected_;
    DeviceSort sort_;
    bool busy_ = false;
    std::optional<QList<AdminDevice>> devices_;
    std::unique_ptr<TimerHandle> debounce_;
    QObject *lookupBinding_ = nullptr;
    QObject *devicesBinding_ = nullptr;

    QStackedWidget *stages_ = nullptr;
    AppSearchField *search_ = nullptr;
    QLabel *resultsHeading_ = nullptr;
    QListWidget *results_ = nullptr;
    QWidget *loadMore_ = nullptr;
    QLabel *userName_ = nullptr;
    QLabel *usage_ = nullptr;
    AppButton *resetAll_ = nullptr;
    AppButton *sortButton_ = nullptr;
    QLabel *devicesState_ = nullptr;
    QWidget *deviceRows_ = nullptr;
    QVBoxLayout *deviceRowsLayout_ = nullptr;
    SharedList<admin_users::AdminUser> lookupItems_;
};

} // namespace vardek::admin_devices
