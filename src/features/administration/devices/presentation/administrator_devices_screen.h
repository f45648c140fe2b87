#pragma once

// Tab 4 of the administrator shell: find a user (400 ms after the last keystroke), see the
// devices registered to them, sign one out or release all of them.
//
// Two stages: the search (header, search field, then the "Find a user" state or the results of
// the query as pressable cards with "Load more") and, once a user is picked, that user's devices
// (a header with the usage line and "Reset all", then the sortable panel of device rows). Each
// stage reads its list while it is shown and releases it when left.

#include "features/administration/devices/domain/admin_device.h"
#include "features/administration/users/domain/admin_user.h"

#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace vardek {
class AppButton;
class AppPageAppBar;
class AppSearchField;
class AsyncValueViewBase;
class TimerHandle;
namespace state {
class Container;
}
} // namespace vardek

namespace vardek::admin_devices {

class AdminDeviceTile;

class AdministratorDevicesScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdministratorDevicesScreen(state::Container &container, QWidget *parent = nullptr);
    ~AdministratorDevicesScreen() override;

    QString query() const { return query_; }
    const std::optional<admin_users::AdminUser> &selectedUser() const { return selected_; }
    DeviceSort sort() const { return sort_; }
    // Empty while no user is selected, "User devices" while one is.
    QString appBarTitle() const;

    void selectUser(const admin_users::AdminUser &user);
    void clearSelection();
    void toggleSort(DeviceSortField field);
    QCoro::Task<> confirmLogout(AdminDevice device);
    QCoro::Task<> confirmReset();

    // The stage's asynchronous view: the lookup of the query (null while the query is empty)
    // and the selected user's devices (null while no user is selected).
    AsyncValueViewBase *resultsView() const { return resultsView_; }
    AsyncValueViewBase *devicesView() const { return devicesView_; }
    // The device rows shown, in their order.
    QList<AdminDeviceTile *> deviceTiles() const;

private:
    void onSearchChanged(const QString &text);
    // The search stage: the header, the search field and the host of the query's results.
    QWidget *buildSearch();
    // The query's results, or "Find a user" while the query is empty.
    void buildResults();
    // The selected user's devices.
    void buildDeviceList();
    // The sort's field label, " · " and its direction.
    QString deviceSortLabel() const;
    void showDevices(const QList<AdminDevice> &devices);
    void renderDeviceRows();

    state::Container &container_;
    QString query_;
    std::optional<admin_users::AdminUser> selected_;
    DeviceSort sort_;
    bool busy_ = false;
    std::optional<QList<AdminDevice>> devices_;
    std::unique_ptr<TimerHandle> debounce_;

    AppPageAppBar *appBar_ = nullptr;
    QStackedWidget *stages_ = nullptr;
    AppSearchField *search_ = nullptr;
    QWidget *findUser_ = nullptr;
    QVBoxLayout *resultsHost_ = nullptr;
    AsyncValueViewBase *resultsView_ = nullptr;
    QVBoxLayout *deviceHost_ = nullptr;
    AsyncValueViewBase *devicesView_ = nullptr;
    // Parts of the device stage's data view (rebuilt with each selected user).
    QLabel *usage_ = nullptr;
    AppButton *resetAll_ = nullptr;
    QWidget *noDevices_ = nullptr;
    QWidget *devicePanel_ = nullptr;
    QLabel *deviceCount_ = nullptr;
    QLabel *sortLabel_ = nullptr;
    QVBoxLayout *deviceRows_ = nullptr;
};

} // namespace vardek::admin_devices
