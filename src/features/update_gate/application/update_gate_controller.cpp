#include "features/update_gate/application/update_gate_controller.h"

#include "core/system/first_frame_gate.h"
#include "features/update_gate/data/update_config_repository.h"
#include "platform/url_launcher.h"

#include <QGuiApplication>
#include <QPointer>

namespace vardek {

namespace {

QCoro::Task<> storeDismissedBuild(std::shared_ptr<UpdateConfigRepository> repository, int build)
{
    // The store drops a failed write by itself; the offer stays hidden for this run either way.
    co_await repository->saveDismissedUpdateBuild(build);
}

} // namespace

UpdateGateController::UpdateGateController(std::shared_ptr<UpdateConfigRepository> repository, Options options,
                                           QObject *parent)
    : QObject(parent), repository_(std::move(repository)), options_(std::move(options))
{
    if (!options_.urlLauncher) {
        options_.urlLauncher = std::make_shared<DesktopUrlLauncher>();
    }
    hasBeenActive_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &UpdateGateController::onApplicationStateChanged);
    // The first request sets up the network stack: not before the first frame.
    FirstFrameGate::whenOpen(this, [this] { check(); });
}

UpdateGateController::UpdateGateController(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<SecureStorage> storage,
                                           Options options, QObject *parent)
    : UpdateGateController(std::make_shared<UpdateConfigRepository>(std::move(apiClient), std::move(storage)),
                           std::move(options), parent)
{
}

UpdateGateController::~UpdateGateController() = default;

void UpdateGateController::onApplicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive) {
        return;
    }
    if (hasBeenActive_) {
        check();
    }
    hasBeenActive_ = true;
}

QCoro::Task<> UpdateGateController::check()
{
    const int generation = ++generation_;
    const int build = options_.buildNumber;
    QPointer<UpdateGateController> self(this);
    // Held by the check itself, so that a gate closed meanwhile leaves it intact.
    std::shared_ptr<UpdateConfigRepository> repository = repository_;
    try {
        const std::optional<AppUpdateConfig> config = co_await repository->fetchConfig();
        if (!config) {
            co_return;
        }
        const std::optional<int> stored = co_await repository->readDismissedUpdateBuild();
        if (!self || generation != self->generation_) {
            // Closed, or a newer check started meanwhile: its answer is the one that counts.
            co_return;
        }
        const std::optional<int> dismissed = self->dismissedBuild_ ? self->dismissedBuild_ : stored;
        if (const auto decision = decideUpdate(build, *config, dismissed)) {
            self->apply(*decision, *config);
        }
    } catch (...) {
        // Never shown: the previous decision stays.
    }
}

void UpdateGateController::apply(const UpdateDecision &decision, const AppUpdateConfig &config)
{
    required_ = decision.required;
    available_ = decision.available;
    updateLink_ = config.updateLink;
    latestBuild_ = config.latestBuild;
    Q_EMIT stateChanged();
}

void UpdateGateController::dismiss()
{
    if (!latestBuild_) {
        return;
    }
    // The offer goes at once, before the keychain write finishes.
    dismissedBuild_ = latestBuild_;
    available_ = false;
    Q_EMIT stateChanged();
    storeDismissedBuild(repository_, *latestBuild_);
}

bool UpdateGateController::isUpdateLaunchable() const
{
    return updateLink_ && isLaunchableUpdateLink(*updateLink_);
}

void UpdateGateController::openUpdate()
{
    if (isUpdateLaunchable()) {
        // A failed launch is not reported.
        options_.urlLauncher->open(QUrl(*updateLink_));
    }
}

} // namespace vardek
