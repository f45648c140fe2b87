#include "app/vardek_app.h"

#include "app/app_image_cache.h"
#include "app/app_router.h"
#include "app/shell_tab_pages.h"
#include "core/errors/snack_bar.h"
#include "core/network/network_providers.h"
#include "core/router/navigator.h"
#include "core/state/bind.h"
#include "core/storage/local_file_notices.h"
#include "core/storage/storage_providers.h"
#include "features/update_gate/presentation/update_gate.h"
#include "features/murvex/application/course_chat_providers.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace vardek::app {

VardekApp::VardekApp(QWidget *parent) : VardekApp(*new state::Container, parent)
{
    ownedContainer_.reset(container_);
}

VardekApp::VardekApp(state::Container &container, QWidget *parent) : QWidget(parent), container_(&container)
{
    setObjectName(QStringLiteral("VardekApp"));
    state::Container &c = *container_;
    // The shells' tab pages are the program's screens.
    useShellTabPages(c);
    // Network images in every page, window and dialog load through the run's one cache.
    images_ = useAppImageCache(c);

    // In this order: the router (its creation starts the splash hold), the chat services that
    // live for the whole run, then the launched course chat.
    router_ = c.read(appRouterProvider);
    state::bind(this, c, murvex::courseChatAlertsProvider, [](const auto &) {});
    state::bind(this, c, murvex::courseChatPushProvider, [](const auto &) {});
    state::listenWhileAlive(this, c, murvex::courseChatLaunchCourseIdProvider,
                            [this](const auto *, const std::optional<QString> &courseId) { launchCourseChat(courseId); });

    // The router's pages inside the update gate: while the gate blocks, no route is shown.
    navigator_ = new Navigator(*router_);
    auto *gate = new AppUpdateGate(c.read(apiClientProvider), c.read(secureStorageProvider), navigator_, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gate);
    router_->start();

    // A local file that could not be read or written is told once (in the window's snack bar).
    connect(&LocalFileNotices::instance(), &LocalFileNotices::problemReported, this, &VardekApp::announceFileProblems);
    QTimer::singleShot(0, this, &VardekApp::announceFileProblems);
}

void VardekApp::announceFileProblems()
{
    QStringList sentences;
    for (const LocalFileProblem problem : LocalFileNotices::instance().takeUnannounced()) {
        sentences << LocalFileNotices::messageFor(problem);
    }
    // One bar: bars replace one another.
    if (!sentences.isEmpty()) {
        SnackBarHost::of(*this).show({sentences.join(QLatin1Char(' ')), FeedbackTone::error});
    }
}

VardekApp::~VardekApp()
{
    // Pages and subscriptions go before the container they read from.
    delete navigator_;
    navigator_ = nullptr;
    state::SubscriptionHolder::of(this).closeAll();
    router_.reset();
    images_.reset();
}

void VardekApp::launchCourseChat(const std::optional<QString> &courseId)
{
    if (!courseId || courseId->isEmpty()) {
        return;
    }
    const QString id = *courseId;
    // Back to none at once, so that the same course can be launched again.
    state::setState(*container_, murvex::courseChatLaunchCourseIdProvider, std::optional<QString>());
    // After the next frame, when the router has settled on the current location.
    QPointer<VardekApp> self(this);
    QTimer::singleShot(0, this, [self, id] {
        if (self) {
            openLaunchedCourseChat(*self->router_, id);
        }
    });
}

} // namespace vardek::app
