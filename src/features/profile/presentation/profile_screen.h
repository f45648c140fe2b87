#pragma once

// ProfileScreen: the account page (the student's Account tab, the administrators' Settings tab):
// who is signed in, the password change and the sign-out, the administrators' links, and the
// devices registered to the account against its device limit.

#include "features/profile/domain/registered_device.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace vardek {
class AppPageAppBar;
class AppSettingsGroup;
template <typename T>
class AsyncValueView;
} // namespace vardek

namespace vardek::state {
class Container;
}

namespace vardek::auth {
struct AuthenticatedUser;
}

namespace vardek::profile {

// A row of a settings group: a title (and a subtitle) with a chevron, or a plain destructive row.
class AccountSettingsRow : public QAbstractButton {
    Q_OBJECT
public:
    AccountSettingsRow(const QString &title, const QString &subtitle, bool chevron, bool destructive,
                       QWidget *parent = nullptr);

    QString title() const { return text(); }
    QString subtitle() const { return subtitle_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString subtitle_;
    bool chevron_;
    bool destructive_;
    bool hovered_ = false;
};

class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    ProfileScreen(state::Container &container, const QString &title, QWidget *parent = nullptr);

    AppPageAppBar *appBar() const { return appBar_; }
    // The rows by their titles ("Change password", "Log out", "Email templates", "Audit log").
    AccountSettingsRow *row(const QString &title) const;
    // The titles of the settings groups shown, in order.
    QStringList groupTitles() const;
    AsyncValueView<QList<RegisteredDevice>> *devices() const { return devices_; }
    // The devices section's texts, for the page's tests and its accessibility.
    QLabel *deviceCountLabel() const { return deviceCount_; }
    QLabel *deviceLimitLabel() const { return deviceLimit_; }
    QWidget *accountHeader() const { return accountHeader_; }

private:
    void showUser(const auth::AuthenticatedUser *user);
    void buildDeviceSection(const QList<RegisteredDevice> &devices);
    AccountSettingsRow *addRow(AppSettingsGroup *group, const QString &title, const QString &subtitle, bool chevron,
                               bool destructive, std::function<void()> onClick);

    state::Container &container_;
    QString title_;
    QVBoxLayout *root_;
    AppPageAppBar *appBar_ = nullptr;
    bool adminBar_ = false;
    QVBoxLayout *column_;
    QWidget *accountHeader_ = nullptr;
    QWidget *groups_;
    QVBoxLayout *groupsColumn_;
    AsyncValueView<QList<RegisteredDevice>> *devices_;
    QWidget *deviceSection_;
    QVBoxLayout *deviceColumn_;
    QLabel *deviceCount_;
    QLabel *deviceLimit_;
    QWidget *deviceList_ = nullptr;
    QList<RegisteredDevice> shownDevices_;
    int limit_ = 2;
    bool userKnown_ = false;
};

} // namespace vardek::profile
