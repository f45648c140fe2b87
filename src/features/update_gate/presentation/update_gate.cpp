#include "features/update_gate/presentation/update_gate.h"

#include "features/update_gate/presentation/update_gate_views.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace vardek {

AppUpdateGate::AppUpdateGate(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<SecureStorage> storage,
                             QWidget *child, QWidget *parent)
    : AppUpdateGate(std::move(apiClient), std::move(storage), child, Options{}, parent)
{
}

AppUpdateGate::AppUpdateGate(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<SecureStorage> storage,
                             QWidget *child, Options options, QWidget *parent)
    : QWidget(parent),
      child_(child),
      stack_(new QStackedLayout(this)),
      appPage_(new QWidget(this)),
      bar_(new UpdateAvailableBar(appPage_)),
      requiredScreen_(new UpdateRequiredScreen(this))
{
    auto *column = new QVBoxLayout(appPage_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar_);
    if (child_) {
        column->addWidget(child_, 1);
    }
    stack_->addWidget(appPage_);
    stack_->addWidget(requiredScreen_);

    controller_ = new UpdateGateController(std::move(apiClient), std::move(storage), std::move(options), this);
    connect(controller_, &UpdateGateController::stateChanged, this, [this] {
        refreshView();
        Q_EMIT stateChanged();
    });
    connect(bar_, &UpdateAvailableBar::laterClicked, controller_, &UpdateGateController::dismiss);
    connect(bar_, &UpdateAvailableBar::updateClicked, controller_, &UpdateGateController::openUpdate);
    connect(requiredScreen_, &UpdateRequiredScreen::updateClicked, controller_, &UpdateGateController::openUpdate);
    refreshView();
}

AppUpdateGate::~AppUpdateGate() = default;

void AppUpdateGate::refreshView()
{
    const bool linkShown = controller_->isUpdateLaunchable();
    bar_->setUpdateShown(linkShown);
    requiredScreen_->setUpdateShown(linkShown);
    bar_->setVisible(!controller_->isRequired() && controller_->isAvailable());
    stack_->setCurrentWidget(controller_->isRequired() ? static_cast<QWidget *>(requiredScreen_) : appPage_);
}

} // namespace vardek
