#include "features/administration/devices/presentation/administrator_devices_screen.h"

#include "core/async/clock.h"
#include "core/async/clock_provider.h"
#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/state/bind.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/buttons/app_quiet_link.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/pages/page_app_bar.h"
#include "core/widgets/pages/page_header.h"
#include "features/administration/devices/application/admin_devices_providers.h"
#include "features/administration/shared/presentation/admin_app_bar_actions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vardek::admin_devices {

using namespace std::chrono_literals;

namespace {

constexpr int userRole = Qt::UserRole + 1;

} // namespace

AdministratorDevicesScreen::AdministratorDevicesScreen(state::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto *appBar = new AppPageAppBar(this);
    appBar->setAutomaticallyImplyLeading(false);
    appBar->setActions({new admin_shared::LogoutAction(container, appBar)});
    page->addWidget(appBar);
    stages_ = new QStackedWidget(this);
    page->addWidget(stages_, 1);

    // The search stage.
    auto *searchStage = new QWidget(stages_);
    auto *searchColumn = new QVBoxLayout(searchStage);
    searchColumn->setContentsMargins(24, 8, 24, 24);
    auto *header = new AppPageHeader(QStringLiteral("Devices"), searchStage);
    searchColumn->addWidget(header);
    auto *subtitle = new QLabel(QStringLiteral("Find a user to view, sign out, or reset their registered devices."), searchStage);
    subtitle->setWordWrap(true);
    searchColumn->addWidget(subtitle);
    search_ = new AppSearchField(QStringLiteral("Search by name or email…"), false, searchStage);
    search_->setMaximumWidth(440);
    search_->setObjectName(QStringLiteral("devices-search"));
    connect(search_, &AppSearchField::textChanged, this, [this](const QString &text) { onSearchChanged(text); });
    searchColumn->addWidget(search_);
    resultsHeading_ = new QLabel(searchStage);
    resultsHeading_->setObjectName(QStringLiteral("devices-results-heading"));
    resultsHeading_->setWordWrap(true);
    searchColumn->addWidget(resultsHeading_);
    results_ = new QListWidget(searchStage);
    results_->setObjectName(QStringLiteral("devices-user-results"));
    results_->setSpacing(4);
    connect(results_, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        const int index = item->data(userRole).toInt();
        if (index >= 0 && index < lookupItems_.size()) {
            selectUser(lookupItems_.at(index));
        }
    });
    connect(results_, &QListWidget::itemClicked, results_, &QListWidget::itemActivated);
    searchColumn->addWidget(results_, 1);
    loadMore_ = new admin_shared::LoadMoreButton([this] {
        if (!query_.isEmpty()) {
            state::notifierOf(container_, adminUserLookupProvider(query_)).loadMore();
        }
    }, false, searchStage);
    searchColumn->addWidget(loadMore_);
    stages_->addWidget(searchStage);

    // The device stage.
    auto *deviceStage = new QWidget(stages_);
    auto *deviceColumn = new QVBoxLayout(deviceStage);
    deviceColumn->setContentsMargins(24, 8, 24, 24);
    auto *userRow = new QHBoxLayout;
    auto *back = new AppButton(QStringLiteral("Back to search"), AppButtonVariant::tertiary, [this] { clearSelection(); }, deviceStage);
    back->setToolTip(QStringLiteral("Back to search"));
    userRow->addWidget(back);
    auto *who = new QVBoxLayout;
    userName_ = new QLabel(deviceStage);
    userName_->setObjectName(QStringLiteral("devices-user"));
    usage_ = new QLabel(deviceStage);
    usage_->setObjectName(QStringLiteral("devices-usage"));
    who->addWidget(userName_);
    who->addWidget(usage_);
    userRow->addLayout(who, 1);
    resetAll_ = new AppButton(QStringLiteral("Reset all"), AppButtonVariant::secondary, [this] { confirmReset(); }, deviceStage);
    userRow->addWidget(resetAll_);
    deviceColumn->addLayout(userRow);
    auto *panelHeader = new QHBoxLayout;
    panelHeader->addWidget(new QLabel(QStringLiteral("Registered devices"), deviceStage), 1);
    sortButton_ = new AppButton(sort_.label(), AppButtonVariant::tertiary, {}, deviceStage);
    sortButton_->setToolTip(QStringLiteral("Sort devices"));
    sortButton_->setObjectName(QStringLiteral("devices-sort"));
    auto *menu = new QMenu(sortButton_);
    for (DeviceSortField field : {DeviceSortField::lastSeen, DeviceSortField::registered, DeviceSortField::name,
                                  DeviceSortField::platform}) {
        menu->addAction(label(field), this, [this, field] { toggleSort(field); });
    }
    connect(sortButton_, &AppButton::clicked, sortButton_, [menu, this] { menu->popup(sortButton_->mapToGlobal(QPoint(0, sortButton_->height()))); });
    panelHeader->addWidget(sortButton_);
    deviceColumn->addLayout(panelHeader);
    devicesState_ = new QLabel(deviceStage);
    devicesState_->setObjectName(QStringLiteral("devices-state"));
    devicesState_->setWordWrap(true);
    deviceColumn->addWidget(devicesState_);
    deviceRows_ = new QWidget(deviceStage);
    deviceRowsLayout_ = new QVBoxLayout(deviceRows_);
    deviceRowsLayout_->setContentsMargins(0, 0, 0, 0);
    deviceColumn->addWidget(deviceRows_);
    deviceColumn->addStretch(1);
    stages_->addWidget(deviceStage);

    showQuery();
}

AdministratorDevicesScreen::~AdministratorDevicesScreen() = default;

void AdministratorDevicesScreen::onSearchChanged(const QString &text)
{
    Clock *clock = container_.read(clockProvider);
    QPointer<AdministratorDevicesScreen> self(this);
    debounce_ = clock->schedule(400ms, [self, text] {
        if (self) {
            self->query_ = text.trimmed();
            self->showQuery();
        }
    });
}

void AdministratorDevicesScreen::showQuery()
{
    delete lookupBinding_;
    lookupBinding_ = nullptr;
    lookupItems_.clear();
    results_->clear();
    loadMore_->setVisible(false);
    if (query_.isEmpty()) {
        resultsHeading_->setText(QStringLiteral("Find a user\nSearch for a user to view and manage their registered devices."));
        results_->setVisible(false);
        return;
    }
    results_->setVisible(true);
    lookupBinding_ = new QObject(this);
    state::bind(lookupBinding_, container_, adminUserLookupProvider(query_), [this](const state::AsyncValue<UserLookupState> &value) {
        results_->clear();
        lookupItems_.clear();
        loadMore_->setVisible(false);
        if (const UserLookupState *list = value.valueOrNull()) {
            lookupItems_ = list->items;
            if (list->items.isEmpty()) {
                resultsHeading_->setText(QStringLiteral("No users found\nNo users match this search."));
                return;
            }
            resultsHeading_->setText(QStringLiteral("Results (%1)").arg(list->items.size()));
            for (qsizetype i = 0; i < list->items.size(); ++i) {
                const admin_users::AdminUser &user = list->items.at(i);
                auto *item = new QListWidgetItem(user.fullName() + QStringLiteral("\n") + user.email
                                                 + QStringLiteral("   Manage"), results_);
                item->setData(userRole, int(i));
            }
            loadMore_->setVisible(list->hasMore());
            return;
        }
        if (value.isError()) {
            resultsHeading_->setText(ErrorPresenter::messageFor(value.error()));
        } else {
            resultsHeading_->setText(QStringLiteral("Searching…"));
        }
    });
}

void AdministratorDevicesScreen::selectUser(const admin_users::AdminUser &user)
{
    selected_ = user;
    stages_->setCurrentIndex(1);
    userName_->setText(user.fullName() + QStringLiteral("\n") + user.email);
    showDevices();
}

void AdministratorDevicesScreen::clearSelection()
{
    delete devicesBinding_;
    devicesBinding_ = nullptr;
    selected_.reset();
    devices_.reset();
    stages_->setCurrentIndex(0);
    showQuery();
}

void AdministratorDevicesScreen::toggleSort(DeviceSortField field)
{
    sort_ = sort_.toggled(field);
    sortButton_->setLabel(sort_.label());
    renderDevices();
}

void AdministratorDevicesScreen::showDevices()
{
    delete devicesBinding_;
    devicesBinding_ = new QObject(this);
    devices_.reset();
    renderDevices();
    state::bind(devicesBinding_, container_, adminUserDevicesProvider(selected_->id),
                [this](const state::AsyncValue<QList<AdminDevice>> &value) {
                    if (const QList<AdminDevice> *list = value.valueOrNull()) {
                        devices_ = *list;
                    } else if (value.isError()) {
                        devices_.reset();
                        devicesState_->setText(ErrorPresenter::messageFor(value.error()));
                        return;
                    }
                    renderDevices();
                });
}

void AdministratorDevicesScreen::renderDevices()
{
    while (QLayoutItem *item = deviceRowsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!selected_ || !devices_) {
        devicesState_->setText(QStringLiteral("Loading…"));
        resetAll_->setEnabled(false);
        return;
    }
    usage_->setText(deviceUsageLine(devices_->size(), selected_->isSubjectToDeviceCap(), selected_->maxDevices));
    resetAll_->setEnabled(!devices_->isEmpty());
    if (devices_->isEmpty()) {
        devicesState_->setText(QStringLiteral("No devices\nThis user has no registered devices."));
        return;
    }
    devicesState_->setText(QString::number(devices_->size()));
    for (const AdminDevice &device : sortedDevices(*devices_, sort_)) {
        auto *row = new QWidget(deviceRows_);
        row->setObjectName(QStringLiteral("device-") + device.id);
        auto *line = new QHBoxLayout(row);
        auto *text = new QLabel(device.deviceName.value_or(QStringLiteral("Unnamed device")) + QStringLiteral("\n")
                                    + label(device.platform) + QStringLiteral(" · Last seen ")
                                    + AppDateFormat::contextual(device.lastSeenAt),
                                row);
        line->addWidget(text, 1);
        line->addWidget(new AppQuietLink(QStringLiteral("Log out"), [this, device] { confirmLogout(device); }, false, row));
        deviceRowsLayout_->addWidget(row);
    }
}

QCoro::Task<> AdministratorDevicesScreen::confirmLogout(AdminDevice device)
{
    if (busy_ || !selected_) {
        co_return;
    }
    QPointer<AdministratorDevicesScreen> self(this);
    const admin_users::AdminUser user = *selected_;
    const QString name = device.label();
    const bool confirmed = co_await showAppConfirmDialog(
        this, QStringLiteral("Log out device?"),
        QStringLiteral("This signs out \"") + name + QStringLiteral("\" for ") + user.fullName()
            + QStringLiteral(". Other devices stay signed in."),
        QStringLiteral("Log out"), QStringLiteral("Cancel"), true);
    if (!confirmed || !self) {
        co_return;
    }
    busy_ = true;
    auto repository = container_.read(adminDevicesRepositoryProvider);
    try {
        co_await repository->logoutDevice(device.id, user.id);
        if (self) {
            container_.invalidate(adminUserDevicesProvider(user.id));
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

QCoro::Task<> AdministratorDevicesScreen::confirmReset()
{
    if (busy_ || !selected_) {
        co_return;
    }
    QPointer<AdministratorDevicesScreen> self(this);
    const admin_users::AdminUser user = *selected_;
    const bool confirmed = co_await showAppConfirmDialog(
        this, QStringLiteral("Reset devices?"),
        QStringLiteral("This releases every device registered to ") + user.fullName()
            + QStringLiteral(", letting them sign in from new devices up to the account limit."),
        QStringLiteral("Reset"), QStringLiteral("Cancel"), true);
    if (!confirmed || !self) {
        co_return;
    }
    busy_ = true;
    auto repository = container_.read(adminDevicesRepositoryProvider);
    try {
        const qint64 released = co_await repository->resetForUser(user.id);
        if (self) {
            container_.invalidate(adminUserDevicesProvider(user.id));
            AppFeedback::showSuccess(this, QStringLiteral("Released ") + QString::number(released)
                                               + QStringLiteral(" device(s)."));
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

} // namespace vardek::admin_devices
