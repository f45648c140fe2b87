#pragma once

// The update gate wraps the whole app. It asks the service which builds are supported and which
// is the newest (GET "/app/config", without a token), compares them with this build, and then
// lets the app through, shows a bar above it that offers the newer build, or replaces it by a
// blocking "Update required" screen. It asks at creation and again each time the app returns to
// the foreground; only the most recently started check may apply its answer. Failures are never
// shown: the gate keeps what it decided before (at start-up: the app is let through).
//
// "Later" hides the bar for that build, for this run and later ones (the build is kept in the
// keychain); a still newer build brings the bar back. "Update" opens the download link, which is
// opened only when it is an https address.

#include "core/config/build_config.h"
#include "features/update_gate/domain/update_gate_rules.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QStackedLayout;

namespace vardek {

class ApiClient;
class SecureStorage;
class UpdateAvailableBar;
class UpdateRequiredScreen;
class UrlLauncher;

class AppUpdateGate : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // This build's number; a number below 1 is never gated.
        int buildNumber = config::kBuildNumber;
        // Opens the download link; the system's launcher when null.
        std::shared_ptr<UrlLauncher> urlLauncher;
    };

    // Takes child (the app) into the gate and starts the first check.
    AppUpdateGate(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<SecureStorage> storage, QWidget *child,
                  QWidget *parent = nullptr);
    AppUpdateGate(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<SecureStorage> storage, QWidget *child,
                  Options options, QWidget *parent = nullptr);
    ~AppUpdateGate() override;

    // Asks the service again; completes when this check has applied its answer or given up.
    QCoro::Task<> check();

    bool isRequired() const { return required_; }
    bool isAvailable() const { return available_; }
    // The trimmed download link of the last applied answer.
    const std::optional<QString> &updateLink() const { return updateLink_; }
    const std::optional<int> &latestBuild() const { return latestBuild_; }
    // The build dismissed with "Later" during this run.
    const std::optional<int> &dismissedBuild() const { return dismissedBuild_; }

    QWidget *child() const { return child_; }
    UpdateAvailableBar *availableBar() const { return bar_; }
    UpdateRequiredScreen *requiredScreen() const { return requiredScreen_; }

Q_SIGNALS:
    // The gate's decision or link changed.
    void stateChanged();

private:
    void onApplicationStateChanged(Qt::ApplicationState state);
    void apply(const UpdateDecision &decision, const AppUpdateConfig &config);
    void dismiss();
    void openUpdate();
    void refreshView();

    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<SecureStorage> storage_;
    Options options_;
    QPointer<QWidget> child_;
    QStackedLayout *stack_;
    QWidget *appPage_;
    UpdateAvailableBar *bar_;
    UpdateRequiredScreen *requiredScreen_;

    bool required_ = false;
    bool available_ = false;
    std::optional<QString> updateLink_;
    std::optional<int> latestBuild_;
    std::optional<int> dismissedBuild_;
    // Counts the checks started; only the newest may apply its answer.
    int generation_ = 0;
    // Whether the app has been in the foreground while the gate existed: the first activation
    // at start-up is not a return to the foreground.
    bool hasBeenActive_ = false;
};

} // namespace vardek
