#include "features/update_gate/presentation/update_gate.h"

#include "core/network/api_client.h"
#include "core/storage/secure_storage.h"
#include "features/update_gate/presentation/update_gate_views.h"
#include "core/system/first_frame_gate.h"
#include "platform/url_launcher.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace vardek {

namespace {

QCoro::Task<> storeDismissedBuild(std::shared_ptr<SecureStorage> storage, int build)
{
    // The store drops a failed write by itself; the bar stays hidden for this run either way.
    co_await storage->saveDismissedUpdateBuild(build);
}

} // namespace

AppUpdateGate::AppUpdateGate(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<SecureStorage> storage,
                             QWidget *child, QWidget *parent)
    : AppUpdateGate(std::move(apiClient), std::move(storage), child, Options{}, parent)
{
}

AppUpdateGate::AppUpdateGate(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<SecureStorage> storage,
                             QWidget *child, Options options, QWidget *parent)
    : QWidget(parent),
      api_(std::move(apiClient)),
      storage_(std::move(storage)),
      options_(std::move(options)),
      child_(child),
      stack_(new QStackedLayout(this)),
      appPage_(new QWidget(this)),
      bar_(new UpdateAvailableBar(appPage_)),
      requiredScreen_(new UpdateRequiredScreen(this))
{
    if (!options_.urlLauncher) {
        options_.urlLauncher = std::make_shared<DesktopUrlLauncher>();
    }
    auto *column = new QVBoxLayout(appPage_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar_);
    if (child_) {
        column->addWidget(child_, 1);
    }
    stack_->addWidget(appPage_);
    stack_->addWidget(requiredScreen_);

    connect(bar_, &UpdateAvailableBar::laterClicked, this, &AppUpdateGate::dismiss);
    connect(bar_, &UpdateAvailableBar::updateClicked, this, &AppUpdateGate::openUpdate);
    connect(requiredScreen_, &UpdateRequiredScreen::updateClicked, this, &AppUpdateGate::openUpdate);
    refreshView();

    hasBeenActive_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &AppUpdateGate::onApplicationStateChanged);
    // The first request sets up the network stack: not before the first frame.
    FirstFrameGate::whenOpen(this, [this] { check(); });
}

AppUpdateGate::~AppUpdateGate() = default;

void AppUpdateGate::onApplicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive) {
        return;
    }
    if (hasBeenActive_) {
        check();
    }
    hasBeenActive_ = true;
}

QCoro::Task<> AppUpdateGate::check()
{
    const int generation = ++generation_;
    const int build = options_.buildNumber;
    QPointer<AppUpdateGate> self(this);
    // Held by the check itself, so that a gate closed meanwhile leaves them intact.
    std::shared_ptr<ApiClient> api = api_;
    std::shared_ptr<SecureStorage> storage = storage_;
    const QVariantMap noQuery;
    try {
        const QJsonValue data = co_await api->get(QStringLiteral("/app/config"), noQuery, /*skipAuth=*/true);
        if (!data.isObject()) {
            co_return;
        }
        const AppUpdateConfig config = AppUpdateConfig::fromJson(data.toObject());
        const std::optional<int> stored = co_await storage->readDismissedUpdateBuild();
        if (!self || generation != self->generation_) {
            // Closed, or a newer check started meanwhile: its answer is the one that counts.
            co_return;
        }
        const std::optional<int> dismissed = self->dismissedBuild_ ? self->dismissedBuild_ : stored;
        if (const auto decision = decideUpdate(build, config, dismissed)) {
            self->apply(*decision, config);
        }
    } catch (...) {
        // Never shown: the previous decision stays.
    }
}

void AppUpdateGate::apply(const UpdateDecision &decision, const AppUpdateConfig &config)
{
    required_ = decision.required;
    available_ = decision.available;
    updateLink_ = config.updateLink;
    latestBuild_ = config.latestBuild;
    refreshView();
    Q_EMIT stateChanged();
}

void AppUpdateGate::dismiss()
{
    if (!latestBuild_) {
        return;
    }
    // The bar goes at once, before the keychain write finishes.
    dismissedBuild_ = latestBuild_;
    available_ = false;
    refreshView();
    Q_EMIT stateChanged();
    storeDismissedBuild(storage_, *latestBuild_);
}

void AppUpdateGate::openUpdate()
{
    if (updateLink_ && isLaunchableUpdateLink(*updateLink_)) {
        // A failed launch is not reported.
        options_.urlLauncher->open(QUrl(*updateLink_));
    }
}

void AppUpdateGate::refreshView()
{
    const bool linkShown = updateLink_ && isLaunchableUpdateLink(*updateLink_);
    bar_->setUpdateShown(linkShown);
    requiredScreen_->setUpdateShown(linkShown);
    bar_->setVisible(!required_ && available_);
    stack_->setCurrentWidget(required_ ? static_cast<QWidget *>(requiredScreen_) : appPage_);
}

} // namespace vardek
