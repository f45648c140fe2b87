#pragma once

// The update gate's state. It asks the service which builds are supported and which is the newest,
// compares them with this build and decides: let the app through, offer the newer build, or
// require it. It asks at creation (once the first frame is on screen) and again each time the app
// returns to the foreground; only the most recently started check may apply its answer. Failures
// are never shown: the previous decision stays (at start-up: the app is let through).
//
// dismiss ("Later") hides the offer for that build, for this run and later ones (the build is kept
// in the keychain); a still newer build brings it back. openUpdate opens the download link, only
// when it is an https address.

#include "core/config/build_config.h"
#include "features/update_gate/domain/update_gate_rules.h"

#include <QObject>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {

class ApiClient;
class SecureStorage;
class UpdateConfigRepository;
class UrlLauncher;

class UpdateGateController : public QObject {
    Q_OBJECT
public:
    struct Options {
        // This build's number; a number below 1 is never gated.
        int buildNumber = config::kBuildNumber;
        // Opens the download link; the system's launcher when null.
        std::shared_ptr<UrlLauncher> urlLauncher;
    };

    // Starts the first check once the first frame is on screen (core/system/first_frame_gate.h).
    UpdateGateController(std::shared_ptr<UpdateConfigRepository> repository, Options options, QObject *parent = nullptr);
    // Over the service's client and the keychain store.
    UpdateGateController(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<SecureStorage> storage, Options options,
                         QObject *parent = nullptr);
    ~UpdateGateController() override;

    // Asks the service again; completes when this check has applied its answer or given up.
    QCoro::Task<> check();
    void dismiss();
    void openUpdate();

    bool isRequired() const { return required_; }
    bool isAvailable() const { return available_; }
    // Whether the download link of the last applied answer may be opened.
    bool isUpdateLaunchable() const;
    // The trimmed download link of the last applied answer.
    const std::optional<QString> &updateLink() const { return updateLink_; }
    const std::optional<int> &latestBuild() const { return latestBuild_; }
    // The build dismissed with "Later" during this run.
    const std::optional<int> &dismissedBuild() const { return dismissedBuild_; }

Q_SIGNALS:
    // The decision or the link changed.
    void stateChanged();

private:
    void onApplicationStateChanged(Qt::ApplicationState state);
    void apply(const UpdateDecision &decision, const AppUpdateConfig &config);

    std::shared_ptr<UpdateConfigRepository> repository_;
    Options options_;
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
