/*
 * Puts the app's widget on one page of a stack and lets the controller's state choose between that
 * page and a blocking screen. State flows one way: stateChanged runs refreshView, which creates,
 * shows or hides the views. Clicks in the views go back to the controller, and a dismissal returns
 * as another stateChanged.
 */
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

// Members are initialized in the order the header declares them, so appPage_ must stay ahead of
// column_, which is built on it.
AppUpdateGate::AppUpdateGate(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<SecureStorage> storage,
                             QWidget *child, Options options, QWidget *parent)
    : QWidget(parent),
      child_(child),
      stack_(new QStackedLayout(this)),
      appPage_(new QWidget(this)),
      column_(new QVBoxLayout(appPage_))
{
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    if (child_) {
        column_->addWidget(child_, 1);
    }
    stack_->addWidget(appPage_);

    controller_ = new UpdateGateController(std::move(apiClient), std::move(storage), std::move(options), this);
    // The views are updated before the signal is passed on, so listeners find them matching the
    // new state.
    connect(controller_, &UpdateGateController::stateChanged, this, [this] {
        refreshView();
        Q_EMIT stateChanged();
    });
    // Both flags start out false, so the app page shows until an answer is applied.
    refreshView();
}

AppUpdateGate::~AppUpdateGate() = default;

void AppUpdateGate::refreshView()
{
    const bool required = controller_->isRequired();
    const bool barShown = !required && controller_->isAvailable();
    // The bar and the blocking screen are made the first time they are shown: most runs show
    // neither, and the window's first frame does not wait for their text.
    if (barShown && !bar_) {
        bar_ = new UpdateAvailableBar(appPage_);
        // Index 0 places the bar above the app, which alone has a stretch factor and takes the
        // remaining height.
        column_->insertWidget(0, bar_);
        connect(bar_, &UpdateAvailableBar::laterClicked, controller_, &UpdateGateController::dismiss);
        connect(bar_, &UpdateAvailableBar::updateClicked, controller_, &UpdateGateController::openUpdate);
    }
    if (required && !requiredScreen_) {
        requiredScreen_ = new UpdateRequiredScreen(this);
        stack_->addWidget(requiredScreen_);
        connect(requiredScreen_, &UpdateRequiredScreen::updateClicked, controller_, &UpdateGateController::openUpdate);
    }
    // Read after the views are made, so that a new one also learns whether the link can be opened.
    const bool linkShown = controller_->isUpdateLaunchable();
    if (bar_) {
        bar_->setUpdateShown(linkShown);
        bar_->setVisible(barShown);
    }
    if (requiredScreen_) {
        requiredScreen_->setUpdateShown(linkShown);
    }
    // When required is true the screen exists by now. Once made it is kept, so a later decision
    // can switch back to the app page and return.
    stack_->setCurrentWidget(required ? static_cast<QWidget *>(requiredScreen_) : appPage_);
}

} // namespace vardek
