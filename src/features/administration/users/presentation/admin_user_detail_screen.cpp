#include "features/administration/users/presentation/admin_user_detail_screen.h"

#include "core/async/clock_provider.h"
#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/state/bind.h"
#include "core/utils/app_date_format.h"
#include "core/utils/validators.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/pages/page_app_bar.h"
#include "features/administration/devices/application/admin_devices_providers.h"
#include "features/administration/enrollments/application/admin_enrollment_providers.h"
#include "features/administration/enrollments/presentation/access_duration_dialog.h"
#include "features/administration/users/application/admin_users_providers.h"
#include "features/administration/users/application/user_workspace_actions.h"
#include "features/administration/users/presentation/admin_user_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vardek::admin_users {

namespace {

QString statusLabel(admin_enrollments::EnrollmentStatus status)
{
    switch (status) {
    case admin_enrollments::EnrollmentStatus::active:
        return QStringLiteral("Active");
    case admin_enrollments::EnrollmentStatus::expired:
        return QStringLiteral("Expired");
    case admin_enrollments::EnrollmentStatus::cancelled:
        return QStringLiteral("Cancelled");
    case admin_enrollments::EnrollmentStatus::completed:
        return QStringLiteral("Completed");
    }
    return {};
}

void clearLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

AdminUserDetailScreen::AdminUserDetailScreen(state::Container &container, QString userId,
                                             std::optional<AdminUser> initial, QWidget *parent)
    : QWidget(parent), container_(container), userId_(std::move(userId)), user_(std::move(initial))
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto *appBar = new AppPageAppBar(this);
    title_ = new QLabel(QStringLiteral("User"), appBar);
    appBar->setTitle(title_);
    page->addWidget(appBar);
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("user-detail-state"));
    state_->setAlignment(Qt::AlignCenter);
    page->addWidget(state_);
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 8, 24, 24);
    auto *header = new QHBoxLayout;
    identity_ = new QLabel(body);
    identity_->setObjectName(QStringLiteral("user-identity"));
    header->addWidget(identity_, 1);
    header->addWidget(new AppButton(QStringLiteral("Edit"), AppButtonVariant::secondary, [this] { edit(); }, body));
    column->addLayout(header);
    tabs_ = new QTabWidget(body);
    tabs_->setObjectName(QStringLiteral("user-tabs"));
    profile_ = new QLabel(tabs_);
    profile_->setObjectName(QStringLiteral("user-profile"));
    profile_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    tabs_->addTab(profile_, QStringLiteral("Profile"));

    auto *enrollmentTab = new QWidget(tabs_);
    auto *enrollmentColumn = new QVBoxLayout(enrollmentTab);
    enrollmentColumn->addWidget(new QLabel(QStringLiteral("Enrolled courses"), enrollmentTab));
    enrollmentRows_ = new QWidget(enrollmentTab);
    enrollmentLayout_ = new QVBoxLayout(enrollmentRows_);
    enrollmentColumn->addWidget(enrollmentRows_);
    enrollmentColumn->addStretch(1);
    tabs_->addTab(enrollmentTab, QStringLiteral("Enrollments"));

    auto *deviceTab = new QWidget(tabs_);
    auto *deviceColumn = new QVBoxLayout(deviceTab);
    auto *limitRow = new QHBoxLayout;
    limit_ = new QLabel(deviceTab);
    limit_->setObjectName(QStringLiteral("user-device-limit"));
    limitRow->addWidget(limit_, 1);
    limitRow->addWidget(new AppButton(QStringLiteral("Change"), AppButtonVariant::tertiary,
                                      [this] { changeMaxDevicesFromDialog(); }, deviceTab));
    deviceColumn->addLayout(limitRow);
    deviceRows_ = new QWidget(deviceTab);
    deviceLayout_ = new QVBoxLayout(deviceRows_);
    deviceColumn->addWidget(deviceRows_);
    deviceColumn->addStretch(1);
    tabs_->addTab(deviceTab, QStringLiteral("Devices"));

    auto *securityTab = new QWidget(tabs_);
    auto *securityColumn = new QVBoxLayout(securityTab);
    auto *accountRow = new QHBoxLayout;
    accountState_ = new QLabel(securityTab);
    accountState_->setObjectName(QStringLiteral("user-account-state"));
    accountRow->addWidget(accountState_, 1);
    accountSwitch_ = new AppButton(QString(), AppButtonVariant::secondary, [this] {
        if (user_) {
            toggleEnabled(user_->status != AdminUserStatus::active);
        }
    }, securityTab);
    accountSwitch_->setObjectName(QStringLiteral("user-account-switch"));
    accountRow->addWidget(accountSwitch_);
    securityColumn->addLayout(accountRow);
    auto *passwordRow = new QHBoxLayout;
    passwordRow->addWidget(new QLabel(QStringLiteral("Password\nSet a new password for this account."), securityTab), 1);
    passwordRow->addWidget(new AppButton(QStringLiteral("Set"), AppButtonVariant::tertiary,
                                         [this] { setPasswordFromDialog(); }, securityTab));
    securityColumn->addLayout(passwordRow);
    securityColumn->addStretch(1);
    tabs_->addTab(securityTab, QStringLiteral("Security"));
    column->addWidget(tabs_, 1);
    page->addWidget(body, 1);
    body->setVisible(false);

    if (user_) {
        build();
    } else {
        state_->setText(QStringLiteral("Loading…"));
        load();
    }
}

QCoro::Task<> AdminUserDetailScreen::load()
{
    QPointer<AdminUserDetailScreen> self(this);
    auto repository = container_.read(adminUsersRepositoryProvider);
    try {
        const AdminUser user = co_await repository->getById(userId_);
        if (!self) {
            co_return;
        }
        user_ = user;
        build();
    } catch (...) {
        if (self) {
            state_->setText(ErrorPresenter::messageFor(std::current_exception()));
        }
    }
}

void AdminUserDetailScreen::build()
{
    state_->setVisible(false);
    tabs_->parentWidget()->setVisible(true);
    renderUser();
    state::bind(this, container_, admin_enrollments::adminUserEnrollmentsProvider(userId_),
                [this](const state::AsyncValue<admin_enrollments::UserEnrollmentListState> &value) {
                    if (const auto *list = value.valueOrNull(); list && !value.isError()) {
                        enrollments_ = list->items;
                        enrollmentsHaveMore_ = list->hasMore();
                    } else {
                        enrollments_.reset();
                    }
                    renderEnrollments();
                });
    state::bind(this, container_, admin_devices::adminUserDevicesProvider(userId_),
                [this](const state::AsyncValue<QList<admin_devices::AdminDevice>> &value) {
                    if (const auto *list = value.valueOrNull(); list && !value.isError()) {
                        devices_ = *list;
                    } else {
                        devices_.reset();
                    }
                    renderDevices();
                });
}

void AdminUserDetailScreen::renderUser()
{
    const AdminUser &user = *user_;
    title_->setText(user.fullName());
    QStringList pills{user.status == AdminUserStatus::active ? QStringLiteral("Active") : QStringLiteral("Disabled")};
    for (const RoleSummary &role : user.roles) {
        if (!role.name.isEmpty()) {
            pills.append(role.name);
        }
    }
    if (!user.isEmailVerified) {
        pills.append(QStringLiteral("Unverified"));
    }
    identity_->setText(user.fullName() + QStringLiteral("\n") + user.email + QStringLiteral("\n")
                       + pills.join(QStringLiteral(" · ")));
    const QString phone = user.phone && !user.phone->isEmpty() ? *user.phone : QStringLiteral("Not set");
    const QString roles = user.roleNames().isEmpty() ? QStringLiteral("None") : user.roleNames();
    profile_->setText(QStringList{
        QStringLiteral("First name: ") + user.firstName,
        QStringLiteral("Last name: ") + user.lastName,
        QStringLiteral("Email: ") + user.email,
        QStringLiteral("Phone: ") + phone,
        QStringLiteral("Role: ") + roles,
        QStringLiteral("Status: ") + (user.status == AdminUserStatus::active ? QStringLiteral("Active") : QStringLiteral("Disabled")),
        QStringLiteral("Device limit: ") + QString::number(user.maxDevices),
        QStringLiteral("Last login: ") + (user.lastLoginAt ? AppDateFormat::full(*user.lastLoginAt) : QStringLiteral("Never")),
        QStringLiteral("Joined: ") + AppDateFormat::full(user.createdAt),
        QStringLiteral("Last updated: ") + AppDateFormat::full(user.updatedAt),
    }.join(QLatin1Char('\n')));
    const bool active = user.status == AdminUserStatus::active;
    accountState_->setText(active ? QStringLiteral("Account enabled\nCan sign in and access enrolled courses.")
                                  : QStringLiteral("Account disabled\nCannot sign in until re-enabled."));
    accountSwitch_->setLabel(active ? QStringLiteral("Disable") : QStringLiteral("Enable"));
    accountSwitch_->setEnabled(!busy_);
    if (user.isSubjectToDeviceCap()) {
        limit_->setText(QStringLiteral("Limit: ") + QString::number(user.maxDevices) + QStringLiteral("\nUp to ")
                        + QString::number(user.maxDevices) + QStringLiteral(" device")
                        + (user.maxDevices == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" can stay signed in."));
    } else {
        limit_->setText(QStringLiteral("Limit: ") + QString::number(user.maxDevices)
                        + QStringLiteral("\nThis role is uncapped · stored limit ") + QString::number(user.maxDevices));
    }
}

void AdminUserDetailScreen::renderEnrollments()
{
    clearLayout(enrollmentLayout_);
    if (!enrollments_) {
        enrollmentLayout_->addWidget(new QLabel(QStringLiteral("Loading…"), enrollmentRows_));
        return;
    }
    if (enrollments_->isEmpty()) {
        enrollmentLayout_->addWidget(new QLabel(QStringLiteral("Not enrolled in any courses yet."), enrollmentRows_));
        return;
    }
    for (const admin_enrollments::AdminEnrollment &enrollment : *enrollments_) {
        auto *row = new QWidget(enrollmentRows_);
        row->setObjectName(QStringLiteral("enrollment-") + enrollment.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        const QString expiry = enrollment.expiresAt ? QStringLiteral("Expires ") + AppDateFormat::date(*enrollment.expiresAt)
                                                    : QStringLiteral("No expiry");
        line->addWidget(new QLabel(enrollment.course.title + QStringLiteral("\n") + statusLabel(enrollment.status)
                                       + QStringLiteral(" · ") + QString::number(enrollment.progressPercent)
                                       + QStringLiteral("% · ") + expiry,
                                   row),
                        1);
        line->addWidget(new AppButton(QStringLiteral("Extend access"), AppButtonVariant::tertiary,
                                      [this, enrollment] { extend(enrollment); }, row));
        if (enrollment.status == admin_enrollments::EnrollmentStatus::active) {
            line->addWidget(new AppButton(QStringLiteral("Cancel enrollment"), AppButtonVariant::tertiary,
                                          [this, enrollment] { cancelEnrollment(enrollment); }, row));
        }
        enrollmentLayout_->addWidget(row);
    }
    if (enrollmentsHaveMore_) {
        enrollmentLayout_->addWidget(new AppButton(QStringLiteral("Load more"), AppButtonVariant::secondary, [this] {
            state::notifierOf(container_, admin_enrollments::adminUserEnrollmentsProvider(userId_)).loadMore();
        }, enrollmentRows_));
    }
}

void AdminUserDetailScreen::renderDevices()
{
    clearLayout(deviceLayout_);
    if (!devices_) {
        deviceLayout_->addWidget(new QLabel(QStringLiteral("Loading…"), deviceRows_));
        return;
    }
    if (devices_->isEmpty()) {
        deviceLayout_->addWidget(new QLabel(QStringLiteral("No registered devices."), deviceRows_));
        return;
    }
    for (const admin_devices::AdminDevice &device : *devices_) {
        auto *row = new QWidget(deviceRows_);
        row->setObjectName(QStringLiteral("device-") + device.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new QLabel(device.label() + QStringLiteral("\nRegistered ") + AppDateFormat::full(device.registeredAt)
                                       + QStringLiteral(" · Last seen ") + AppDateFormat::full(device.lastSeenAt),
                                   row),
                        1);
        line->addWidget(new AppButton(QStringLiteral("Log out"), AppButtonVariant::tertiary,
                                      [this, device] { logoutDevice(device); }, row));
        deviceLayout_->addWidget(row);
    }
}

QCoro::Task<> AdminUserDetailScreen::toggleEnabled(bool enabled)
{
    if (busy_ || !user_) {
        co_return;
    }
    QPointer<AdminUserDetailScreen> self(this);
    if (!enabled) {
        const bool confirmed = co_await showAppConfirmDialog(this, QStringLiteral("Disable user?"),
                                                             QStringLiteral("This user will not be able to sign in until re-enabled."),
                                                             QStringLiteral("Disable"), QStringLiteral("Cancel"), true);
        if (!confirmed || !self) {
            co_return;
        }
    }
    busy_ = true;
    try {
        const AdminUser user = co_await switchUserEnabled(container_, userId_, enabled);
        if (self) {
            user_ = user;
            AppFeedback::showSuccess(this, enabled ? QStringLiteral("User enabled.") : QStringLiteral("User disabled."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    if (self) {
        busy_ = false;
        renderUser();
    }
}

QCoro::Task<> AdminUserDetailScreen::extend(admin_enrollments::AdminEnrollment enrollment)
{
    if (busy_) {
        co_return;
    }
    QPointer<AdminUserDetailScreen> self(this);
    Clock *clock = container_.read(clockProvider);
    const std::optional<QDateTime> chosen =
        co_await admin_enrollments::showAccessDurationDialog(this, enrollment.expiresAt, enrollment.course.title, clock);
    if (!self || !chosen) {
        co_return;
    }
    busy_ = true;
    auto repository = container_.read(admin_enrollments::adminEnrollmentsRepositoryProvider);
    try {
        (void)co_await repository->renew(enrollment.id, *chosen);
        if (self) {
            container_.invalidate(admin_enrollments::adminUserEnrollmentsProvider(userId_));
            AppFeedback::showSuccess(this, QStringLiteral("Enrollment extended."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    if (self) {
        busy_ = false;
    }
}

QCoro::Task<> AdminUserDetailScreen::cancelEnrollment(admin_enrollments::AdminEnrollment enrollment)
{
    if (busy_) {
        co_return;
    }
    QPointer<AdminUserDetailScreen> self(this);
    const bool confirmed = co_await showAppConfirmDialog(
        this, QStringLiteral("Cancel enrollment?"),
        QStringLiteral("This revokes access to \"") + enrollment.course.title
            + QStringLiteral("\". Progress is kept; you can re-enroll later."),
        QStringLiteral("Cancel enrollment"), QStringLiteral("Keep"), true);
    if (!confirmed || !self) {
        co_return;
    }
    busy_ = true;
    auto repository = container_.read(admin_enrollments::adminEnrollmentsRepositoryProvider);
    try {
        (void)co_await repository->cancel(enrollment.id);
        if (self) {
            container_.invalidate(admin_enrollments::adminUserEnrollmentsProvider(userId_));
            AppFeedback::showSuccess(this, QStringLiteral("Enrollment cancelled."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    if (self) {
        busy_ = false;
    }
}

QCoro::Task<> AdminUserDetailScreen::setMaxDevices(int maxDevices)
{
    QPointer<AdminUserDetailScreen> self(this);
    try {
        const AdminUser saved = co_await changeMaxDevices(container_, userId_, maxDevices);
        if (self) {
            user_ = saved;
            renderUser();
            AppFeedback::showSuccess(this, QStringLiteral("Device limit set to ") + QString::number(maxDevices)
                                               + QLatin1Char('.'));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
}

QCoro::Task<> AdminUserDetailScreen::changeMaxDevicesFromDialog()
{
    if (!user_) {
        co_return;
    }
    QPointer<AdminUserDetailScreen> self(this);
    const qint64 current = user_->maxDevices;
    const AppModalBuilder builder = [current](AppModalRoute &route) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->addWidget(new QLabel(QStringLiteral("Max devices"), content));
        auto *edit = new QLineEdit(QString::number(current), content);
        edit->setObjectName(QStringLiteral("max-devices"));
        auto *error = new QLabel(content);
        error->setObjectName(QStringLiteral("max-devices-error"));
        column->addWidget(edit);
        column->addWidget(error);
        auto submit = [&route, edit, error] {
            if (const std::optional<int> value = parseMaxDevices(edit->text())) {
                route.closeWith(*value);
            } else {
                error->setText(maxDevicesError);
            }
        };
        QObject::connect(edit, &QLineEdit::returnPressed, edit, submit);
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        auto *save = new AppButton(QStringLiteral("Save"), AppButtonVariant::primary, submit);
        return new AppDialogFrame(QStringLiteral("Device limit"), content, {cancel, save});
    };
    const std::optional<int> chosen = co_await showAppDialog<int>(this, builder);
    if (!self || !chosen || *chosen == current) {
        co_return;
    }
    co_await setMaxDevices(*chosen);
}

QCoro::Task<> AdminUserDetailScreen::logoutDevice(admin_devices::AdminDevice device)
{
    if (busy_ || !user_) {
        co_return;
    }
    QPointer<AdminUserDetailScreen> self(this);
    const QString name = device.label();
    const bool confirmed = co_await showAppConfirmDialog(
        this, QStringLiteral("Log out device?"),
        QStringLiteral("This signs out \"") + name + QStringLiteral("\" for ") + user_->fullName()
            + QStringLiteral(". Other devices stay signed in."),
        QStringLiteral("Log out"), QStringLiteral("Cancel"), true);
    if (!confirmed || !self) {
        co_return;
    }
    busy_ = true;
    auto repository = container_.read(admin_devices::adminDevicesRepositoryProvider);
    try {
        co_await repository->logoutDevice(device.id, userId_);
        if (self) {
            container_.invalidate(admin_devices::adminUserDevicesProvider(userId_));
            AppFeedback::showSuccess(this, QStringLiteral("Logged out ") + name + QLatin1Char('.'));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    if (self) {
        busy_ = false;
    }
}

QCoro::Task<> AdminUserDetailScreen::setPasswordFromDialog()
{
    if (busy_) {
        co_return;
    }
    QPointer<AdminUserDetailScreen> self(this);
    const AppModalBuilder builder = [](AppModalRoute &route) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->addWidget(new QLabel(QStringLiteral("New password"), content));
        auto *password = new QLineEdit(content);
        password->setObjectName(QStringLiteral("new-password"));
        password->setEchoMode(QLineEdit::Password);
        password->setMaxLength(128);
        auto *error = new QLabel(content);
        column->addWidget(password);
        column->addWidget(error);
        column->addWidget(new QLabel(QStringLiteral("Confirm password"), content));
        auto *confirm = new QLineEdit(content);
        confirm->setObjectName(QStringLiteral("confirm-password"));
        confirm->setEchoMode(QLineEdit::Password);
        auto *confirmError = new QLabel(content);
        column->addWidget(confirm);
        column->addWidget(confirmError);
        auto *mustChange = new QCheckBox(QStringLiteral("Require password change on next login"), content);
        mustChange->setChecked(true);
        column->addWidget(mustChange);
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        auto *save = new AppButton(QStringLiteral("Set password"), AppButtonVariant::primary,
                                   [&route, password, confirm, error, confirmError, mustChange] {
                                       const std::optional<QString> problem = Validators::newPassword(password->text());
                                       error->setText(problem.value_or(QString()));
                                       const bool same = confirm->text() == password->text();
                                       confirmError->setText(same ? QString() : QStringLiteral("Passwords do not match"));
                                       if (!problem && same) {
                                           route.closeWith(QVariantList{password->text(), mustChange->isChecked()});
                                       }
                                   });
        return new AppDialogFrame(QStringLiteral("Set password"), content, {cancel, save});
    };
    const std::optional<QVariantList> chosen = co_await showAppDialog<QVariantList>(this, builder);
    if (!self || !chosen || chosen->size() != 2) {
        co_return;
    }
    busy_ = true;
    auto repository = container_.read(adminUsersRepositoryProvider);
    try {
        co_await repository->setPassword(userId_, chosen->at(0).toString(), chosen->at(1).toBool());
        if (self) {
            AppFeedback::showSuccess(this, QStringLiteral("Password updated."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    if (self) {
        busy_ = false;
    }
}

QCoro::Task<> AdminUserDetailScreen::edit()
{
    if (busy_ || !user_) {
        co_return;
    }
    QPointer<AdminUserDetailScreen> self(this);
    co_await showAdminUserFormDialog(this, container_, *user_);
    if (!self) {
        co_return;
    }
    auto repository = container_.read(adminUsersRepositoryProvider);
    try {
        const AdminUser fresh = co_await repository->getById(userId_);
        if (self) {
            user_ = fresh;
            renderUser();
        }
    } catch (...) {
    }
}

} // namespace vardek::admin_users
