/*
 * Keeps the muted groups current by loading them in the build, reloading them on focus or request,
 * and applying local changes before the service confirms them. The central rule is that an answer
 * which may predate a local change is thrown away. To enforce it, setMuted reports to a shared
 * change counter, and load compares that counter before and after its request. The build also
 * waits for outstanding changes before it loads, and refreshes requested during the build wait for
 * it instead of loading themselves.
 */
#include "features/murvex/application/chat_mutes_controller.h"

#include "features/murvex/application/course_chat_providers.h"

#include <QGuiApplication>
#include <QWindow>

namespace vardek::murvex {

namespace {
constexpr qint64 kFocusGateMs = 2000;
constexpr qint64 kStaleMs = 15000;
} // namespace

// The connections use context_ as their receiver, so destroying this object disconnects the
// lambdas that captured it. Without a QGuiApplication nothing is connected and only direct calls
// to fire() have an effect.
ChatMuteFocus::ChatMuteFocus(Clock &clock, std::function<void()> callback) : clock_(clock), callback_(std::move(callback))
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QObject::connect(app, &QGuiApplication::applicationStateChanged, &context_, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) {
                fire();
            }
        });
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            watchWindow(window);
        }
        // Windows made later are watched once they first take the focus.
        QObject::connect(app, &QGuiApplication::focusWindowChanged, &context_, [this](QWindow *window) {
            if (window && !window->property("vardekChatMuteFocus").toBool()) {
                watchWindow(window);
                // The focus that revealed this window may have come before activeChanged was
                // connected, so it is reported directly.
                fire();
            }
        });
    }
}

ChatMuteFocus::~ChatMuteFocus() = default;

void ChatMuteFocus::watchWindow(QObject *object)
{
    auto *window = qobject_cast<QWindow *>(object);
    if (!window) {
        return;
    }
    // Marks the window as watched, which keeps the focus handler from connecting it again each
    // time it regains focus.
    window->setProperty("vardekChatMuteFocus", true);
    QObject::connect(window, &QWindow::activeChanged, &context_, [this, window] {
        if (window->isActive()) {
            fire();
        }
    });
}

// One return to the app can raise several signals, and the gate lets the first through. After a
// call at 0 ms, one at 1999 ms is dropped and one at 2000 ms passes. Dropped calls do not extend
// the gate.
void ChatMuteFocus::fire()
{
    const QDateTime now = clock_.nowUtc();
    if (lastFired_ && lastFired_->msecsTo(now) < kFocusGateMs) {
        return;
    }
    lastFired_ = now;
    if (callback_) {
        callback_();
    }
}

// A new promise is made only when the count leaves zero, so overlapping changes share one. After
// two sent() calls, the first answered() leaves 1 in flight and the second resolves the promise.
// Each sent() needs its answered(), or settled() stays pending.
void ChatMuteChanges::sent()
{
    if (inFlight_++ == 0) {
        settled_ = SharedPromise<void>();
    }
    ++made_;
}

void ChatMuteChanges::answered()
{
    if (inFlight_ > 0 && --inFlight_ == 0) {
        settled_.trySetValue();
    }
}

// With nothing in flight a separate resolved future is returned, because before the first change
// settled_ has not been resolved.
SharedFuture<void> ChatMuteChanges::settled() const
{
    if (inFlight_ == 0) {
        SharedPromise<void> ready;
        ready.trySetValue();
        return ready.future();
    }
    return settled_.future();
}

QCoro::Task<ChatMuteSnapshot> ChatMutesController::build()
{
    const auto self = keepAlive();
    ready_ = false;
    disposed_ = false;
    built_ = SharedPromise<void>();
    clock_ = ref().read(clockProvider);
    api_ = ref().read(chatMutesApiProvider);
    changes_ = ref().read(chatMuteChangesProvider);
    focus_ = std::make_unique<ChatMuteFocus>(*clock_, [this] {
        // Focus signals during the first load are ignored, since that load will supply the state.
        if (ready_ && !disposed_) {
            refresh();
        }
    });
    ref().onDispose([this] {
        disposed_ = true;
        focus_.reset();
        // Releases a refresh that is waiting for this build, which might otherwise stay suspended
        // after disposal.
        built_.trySetValue();
    });
    const auto auth = ref().watch(auth::authControllerProvider);
    const auth::AuthState *session = auth.valueOrNull();
    if (!session || session->status != auth::AuthStatus::authenticated) {
        ready_ = true;
        built_.trySetValue();
        co_return ChatMuteSnapshot::empty();
    }
    std::optional<ChatMuteSnapshot> loaded;
    try {
        // A load that overlapped a change (this build's, or one the notifier before it sent) is
        // dropped; then the build waits for the changes to be answered and loads again.
        const auto changes = changes_;
        // Three attempts limit the reloading when changes keep arriving. If none is accepted, or
        // the request throws, the result is the empty snapshot without a load time, which
        // refreshIfStale treats as stale.
        for (int attempt = 0; attempt < 3 && !loaded && !disposed_; ++attempt) {
            const SharedFuture<void> settled = changes->settled();
            co_await settled;
            if (disposed_) {
                break;
            }
            loaded = co_await load();
        }
    } catch (...) {
    }
    ready_ = true;
    built_.trySetValue();
    co_return loaded.value_or(ChatMuteSnapshot::empty());
}

// Returns nothing when the answer cannot be relied on: a newer load has begun, a change was in
// flight at the start, or one was made meanwhile. For example, if made() is 4 before the request
// and 5 after it, the list is dropped.
QCoro::Task<std::optional<ChatMuteSnapshot>> ChatMutesController::load()
{
    const int number = ++loadCounter_;
    // With a change still on its way, or one made before the answer comes, the service may
    // answer from before it.
    const auto changes = changes_;
    const bool changeUnderWay = changes->inFlight() > 0;
    const int changesBefore = changes->made();
    auto api = api_;
    const QStringList ids = co_await api->list();
    if (number != loadCounter_ || changeUnderWay || changes->made() != changesBefore || disposed_) {
        co_return std::nullopt;
    }
    co_return ChatMuteSnapshot{QSet<QString>(ids.cbegin(), ids.cend()), clock_->nowUtc()};
}

QCoro::Task<> ChatMutesController::refresh()
{
    if (!refreshInFlight_) {
        refreshInFlight_ = share(runRefresh());
    }
    const SharedFuture<void> pending = *refreshInFlight_;
    const auto self = keepAlive();
    co_await pending;
    // By the time a waiter resumes, another caller may have cleared the slot or begun a new
    // refresh, so only the refresh awaited here is cleared.
    if (refreshInFlight_ && *refreshInFlight_ == pending) {
        refreshInFlight_.reset();
    }
}

QCoro::Task<> ChatMutesController::runRefresh()
{
    const auto self = keepAlive();
    try {
        if (!mounted() || disposed_) {
            co_return;
        }
        // The first build still loads: let it serve.
        if (!ready_) {
            const SharedFuture<void> built = built_.future();
            co_await built;
            // The build's own load serves.
            co_return;
        }
        const auto auth = ref().read(auth::authControllerProvider);
        const auth::AuthState *session = auth.valueOrNull();
        if (!session || session->status != auth::AuthStatus::authenticated) {
            co_return;
        }
        const std::optional<ChatMuteSnapshot> loaded = co_await load();
        // A dropped load leaves the present state alone, which already shows the local change.
        if (!loaded || disposed_ || !mounted()) {
            co_return;
        }
        setData(*loaded);
    } catch (...) {
    }
}

// A snapshot aged 14,999 ms is kept and one aged 15,000 ms is reloaded. One without a load time is
// reloaded too.
QCoro::Task<> ChatMutesController::refreshIfStale()
{
    if (mounted()) {
        const auto &value = state();
        if (const ChatMuteSnapshot *snapshot = value.valueOrNull();
            snapshot && snapshot->loadedAt && snapshot->loadedAt->msecsTo(clock_->nowUtc()) < kStaleMs) {
            co_return;
        }
    }
    co_await refresh();
}

QCoro::Task<> ChatMutesController::setMuted(QString groupId, bool muted)
{
    const auto self = keepAlive();
    const ChatMuteSnapshot before = [&] {
        if (!mounted()) {
            return ChatMuteSnapshot::empty();
        }
        const ChatMuteSnapshot *snapshot = state().valueOrNull();
        return snapshot ? *snapshot : ChatMuteSnapshot::empty();
    }();
    ChatMuteSnapshot next = before;
    if (muted) {
        next.groupIds.insert(groupId);
    } else {
        next.groupIds.remove(groupId);
    }
    // Stamping the local change as fresh holds back refreshIfStale for the next 15 s.
    next.loadedAt = clock_->nowUtc();
    setData(next);
    auto api = api_;
    const auto changes = changes_;
    // Must come before the request is awaited, so that a load starting meanwhile sees the change
    // in flight. The local pointer keeps answered() on the same counter if another build follows.
    changes->sent();
    try {
        co_await api->set(groupId, muted);
        changes->answered();
    } catch (...) {
        changes->answered();
        if (!disposed_ && mounted()) {
            setData(before);
        }
        throw;
    }
}

} // namespace vardek::murvex
