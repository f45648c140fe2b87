#pragma once

// The signed-in user's muted chat groups, kept from the provider's service. Loads follow the
// session (the build watches the session owner); a local change always wins over a load that
// started before it or while the change was on its way (a build waits for the changes the
// notifier before it sent); refreshes are single-flight; returning to the app refreshes (at most
// once per 2 s).

#include "core/async/clock.h"
#include "core/async/shared_future.h"
#include "core/state/providers.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vardek::murvex {

class ChatMutesApi;

struct ChatMuteSnapshot {
    QSet<QString> groupIds;
    std::optional<QDateTime> loadedAt;

    bool contains(const QString &groupId) const { return groupIds.contains(groupId); }
    static ChatMuteSnapshot empty() { return {}; }
    friend bool operator==(const ChatMuteSnapshot &, const ChatMuteSnapshot &) = default;
};

// Fires its callback when the application becomes active or a window gains focus, at most once
// per 2 s.
class ChatMuteFocus {
public:
    ChatMuteFocus(Clock &clock, std::function<void()> callback);
    ~ChatMuteFocus();
    void fire();

private:
    void watchWindow(QObject *window);
    Clock &clock_;
    std::function<void()> callback_;
    std::optional<QDateTime> lastFired_;
    QObject context_;
};

// The mute changes of a session, kept across the mutes' builds (each build has a notifier of its
// own, and a change its notifier sent may still be on its way when the next build loads): a load
// that overlapped a change may answer from before it.
class ChatMuteChanges {
public:
    int made() const { return made_; }
    int inFlight() const { return inFlight_; }
    // A change is sent; then answered (or failed).
    void sent();
    void answered();
    // Ready once no change is on its way.
    SharedFuture<void> settled() const;

private:
    int made_ = 0;
    int inFlight_ = 0;
    SharedPromise<void> settled_;
};

class ChatMutesController final : public state::AsyncNotifier<ChatMuteSnapshot> {
public:
    QCoro::Task<ChatMuteSnapshot> build() override;
    // Never fails.
    QCoro::Task<> refresh();
    // Refreshes unless the snapshot is less than 15 s old.
    QCoro::Task<> refreshIfStale();
    // Optimistic; a failure puts the previous set back and reaches the caller.
    QCoro::Task<> setMuted(QString groupId, bool muted);

    ChatMuteFocus *focus() const { return focus_.get(); }
    bool isReady() const { return ready_; }

private:
    QCoro::Task<std::optional<ChatMuteSnapshot>> load();
    QCoro::Task<> runRefresh();

    int loadCounter_ = 0;
    std::shared_ptr<ChatMuteChanges> changes_;
    std::optional<SharedFuture<void>> refreshInFlight_;
    bool ready_ = false;
    bool disposed_ = false;
    SharedPromise<void> built_;
    std::unique_ptr<ChatMuteFocus> focus_;
    std::shared_ptr<ChatMutesApi> api_;
    Clock *clock_ = nullptr;
};

} // namespace vardek::murvex
