#pragma once

// The user workspace, the page of "/admin/users/:userId": the user's profile, enrolments (extend,
// cancel), device limit and devices (sign out, release all) and security (account switch,
// password). Shown at once for the user the users list passed along; read by id otherwise.

#include "core/state/shared_list.h"
#include "features/administration/enrollments/domain/admin_enrollment.h"
#include "features/administration/devices/domain/admin_device.h"
#include "features/administration/users/domain/admin_user.h"

#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QTabWidget;
class QVBoxLayout;

namespace vardek {
class AppButton;
namespace state {
class Container;
}
} // namespace vardek

namespace vardek::admin_users {

class AdminUserDetailScreen : public QWidget {
    Q_OBJECT
public:
    AdminUserDetailScreen(state::Container &container, QString userId, std::optional<AdminUser> initial,
                          QWidget *parent = nullptr);

    const std::optional<AdminUser> &user() const { return user_; }
    QTabWidget *tabs() const { return tabs_; }

    QCoro::Task<> toggleEnabled(bool enabled);
    QCoro::Task<> extend(admin_enrollments::AdminEnrollment enrollment);
    QCoro::Task<> cancelEnrollment(admin_enrollments::AdminEnrollment enrollment);
    QCoro::Task<> setMaxDevices(int maxDevices);
    QCoro::Task<> changeMaxDevicesFromDialog();
    QCoro::Task<> logoutDevice(admin_devices::AdminDevice device);
    QCoro::Task<> setPasswordFromDialog();
    QCoro::Task<> edit();

private:
    QCoro::Task<> load();
    void build();
    void renderUser();
    void renderEnrollments();
    void renderDevices();

    state::Container &container_;
    QString userId_;
    std::optional<AdminUser> user_;
    bool busy_ = false;
    std::optional<SharedList<admin_enrollments::AdminEnrollment>> enrollments_;
    bool enrollmentsHaveMore_ = false;
    std::optional<QList<admin_devices::AdminDevice>> devices_;

    QLabel *state_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *identity_ = nullptr;
    QTabWidget *tabs_ = nullptr;
    QLabel *profile_ = nullptr;
    QWidget *enrollmentRows_ = nullptr;
    QVBoxLayout *enrollmentLayout_ = nullptr;
    QLabel *limit_ = nullptr;
    QWidget *deviceRows_ = nullptr;
    QVBoxLayout *deviceLayout_ = nullptr;
    QLabel *accountState_ = nullptr;
    AppButton *accountSwitch_ = nullptr;
};

} // namespace vardek::admin_users
