#pragma once

// The user workspace, the page of "/admin/users/:userId": an identity header (avatar, name,
// e-mail, status, role and verification pills, "Edit") over four tabs. "Profile" is the table of
// the account's ten properties; "Enrollments" enrols the user in published courses, extends and
// cancels; "Devices" changes the device limit, signs one device out or releases all; "Security"
// switches the account on or off and sets a password. Shown at once for the user the users list
// passed along; read by id otherwise. F5 reads the user and both lists again.

#include "features/administration/devices/domain/admin_device.h"
#include "features/administration/enrollments/application/admin_enrollment_list_controller.h"
#include "features/administration/enrollments/domain/admin_enrollment.h"
#include "features/administration/users/domain/admin_user.h"

#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QGridLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace vardek {
class AppButton;
class AppPageAppBar;
class AppQuietLink;
class AppSwitch;
class AppTabs;
class AppUserAvatar;
namespace state {
class Container;
}
} // namespace vardek

namespace vardek::admin_users {

class ProfileTable;

class AdminUserDetailScreen : public QWidget {
    Q_OBJECT
public:
    enum Tab { profileTab = 0, enrollmentsTab = 1, devicesTab = 2, securityTab = 3 };

    AdminUserDetailScreen(state::Container &container, QString userId, std::optional<AdminUser> initial,
                          QWidget *parent = nullptr);
    ~AdminUserDetailScreen() override;

    const std::optional<AdminUser> &user() const { return user_; }
    bool isBusy() const { return busy_; }
    int selectedTab() const { return tab_; }
    void selectTab(int index);

    // The account switch (asks first when switching off).
    QCoro::Task<> toggleEnabled(bool enabled);
    QCoro::Task<> setPasswordFromDialog();
    // The edit form; afterwards the user is read again and the users list reloads its first page.
    QCoro::Task<> edit();
    // Both lists and the user read again (F5).
    QCoro::Task<> refreshWorkspace();

    // The enrol-course dialog, then one enrolment per chosen course.
    QCoro::Task<> enrollInCourse();
    QCoro::Task<> extend(admin_enrollments::AdminEnrollment enrollment);
    QCoro::Task<> cancelEnrollment(admin_enrollments::AdminEnrollment enrollment);

    QCoro::Task<> changeMaxDevicesFromDialog();
    QCoro::Task<> setMaxDevices(int maxDevices);
    QCoro::Task<> logoutDevice(admin_devices::AdminDevice device);
    QCoro::Task<> resetDevices();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> load();
    // The user read again and shown; on a failure the user shown stays.
    QCoro::Task<> readUserAgain();
    void build();
    void renderUser();
    void renderEnrollments(const state::AsyncValue<admin_enrollments::UserEnrollmentListState> &value);
    void renderDevices(const state::AsyncValue<QList<admin_devices::AdminDevice>> &value);
    void setBusy(bool busy);
    QWidget *sectionError(const std::exception_ptr &error, std::function<void()> retry, QWidget *parent);

    state::Container &container_;
    QString userId_;
    std::optional<AdminUser> user_;
    bool busy_ = false;
    int tab_ = profileTab;
    bool devicesLoadedWithSome_ = false;

    AppPageAppBar *appBar_ = nullptr;
    QLabel *state_ = nullptr;
    QWidget *loading_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    AppUserAvatar *avatar_ = nullptr;
    QLabel *name_ = nullptr;
    QLabel *email_ = nullptr;
    QWidget *pills_ = nullptr;
    AppButton *edit_ = nullptr;
    AppTabs *tabs_ = nullptr;
    QStackedWidget *pages_ = nullptr;
    ProfileTable *profile_ = nullptr;
    QWidget *enrollmentRows_ = nullptr;
    QVBoxLayout *enrollmentLayout_ = nullptr;
    AppQuietLink *resetAll_ = nullptr;
    QLabel *limitTitle_ = nullptr;
    QLabel *limitSubtitle_ = nullptr;
    QWidget *deviceRows_ = nullptr;
    QVBoxLayout *deviceLayout_ = nullptr;
    QLabel *accountTitle_ = nullptr;
    QLabel *accountSubtitle_ = nullptr;
    AppSwitch *accountSwitch_ = nullptr;
    AppButton *setPassword_ = nullptr;
    QLabel *securityUpdated_ = nullptr;
};

} // namespace vardek::admin_users
