#pragma once

// The update gate wraps the whole app: it lets the app through, shows a bar above it that offers
// the newer build, or replaces it by a blocking "Update required" screen, as its controller
// (features/update_gate/application/update_gate_controller.h) decides.

#include "features/update_gate/application/update_gate_controller.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QStackedLayout;
class QVBoxLayout;

namespace vardek {

class ApiClient;
class SecureStorage;
class UpdateAvailableBar;
class UpdateRequiredScreen;

class AppUpdateGate : public QWidget {
    Q_OBJECT
public:
    using Options = UpdateGateController::Options;

    // Takes child (the app) into the gate and starts the first check.
    AppUpdateGate(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<SecureStorage> storage, QWidget *child,
                  QWidget *parent = nullptr);
    AppUpdateGate(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<SecureStorage> storage, QWidget *child,
                  Options options, QWidget *parent = nullptr);
    ~AppUpdateGate() override;

    // Asks the service again; completes when this check has applied its answer or given up.
    QCoro::Task<> check() { return controller_->check(); }

    bool isRequired() const { return controller_->isRequired(); }
    bool isAvailable() const { return controller_->isAvailable(); }
    // The trimmed download link of the last applied answer.
    const std::optional<QString> &updateLink() const { return controller_->updateLink(); }
    const std::optional<int> &latestBuild() const { return controller_->latestBuild(); }
    // The build dismissed with "Later" during this run.
    const std::optional<int> &dismissedBuild() const { return controller_->dismissedBuild(); }

    UpdateGateController *controller() const { return controller_; }
    QWidget *child() const { return child_; }
    // Null until first shown.
    UpdateAvailableBar *availableBar() const { return bar_; }
    UpdateRequiredScreen *requiredScreen() const { return requiredScreen_; }

Q_SIGNALS:
    // The gate's decision or link changed.
    void stateChanged();

private:
    void refreshView();

    QPointer<QWidget> child_;
    QStackedLayout *stack_;
    QWidget *appPage_;
    QVBoxLayout *column_;
    UpdateAvailableBar *bar_ = nullptr;
    UpdateRequiredScreen *requiredScreen_ = nullptr;
    UpdateGateController *controller_ = nullptr;
};

} // namespace vardek
