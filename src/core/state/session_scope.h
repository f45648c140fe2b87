#pragma once

// The session reset: after every change of user (sign-in, sign-out, a forced end, a password
// change) the session owner calls invalidateSessionScopedProviders, so that no screen shows the
// previous session's data.
//
// A feature joins it where it defines its providers, never in a list elsewhere:
// - a provider that holds the user's data declares {.sessionRank = …} (core/state/session_rank.h);
// - other work that must follow a change of user (a cache to empty, a session of its own to
//   renew) is a SessionHook, a top-level constant beside the feature's providers:
//
//       inline const state::SessionHook clearLessonCacheOnSessionChange{
//           state::session_rank::coursePlayer + 4, "clearLessonCache",
//           [](state::Container &container) { ... }};
//
// Everything runs in ascending rank (equal ranks by name), providers reset with
// Container::reset: their values are dropped, so a screen that stays open meanwhile shows the new
// user's data loading, never the previous user's while it reloads.
//
// A restore at start-up is no change of user and resets nothing. When the service has confirmed
// the restored session of a user who may work, the session owner calls sessionRestored instead:
// a hook that starts a session of its own for the user (the chat service's) gives a second
// function for that, and only those run.

#include "core/state/session_rank.h"

#include <QStringList>

#include <functional>

namespace vardek::state {

class Container;

class SessionHook {
public:
    // `run` must not throw; a failure is logged and the reset goes on.
    SessionHook(int rank, const char *name, std::function<void(Container &)> run,
                std::function<void(Container &)> afterRestore = {});
    ~SessionHook();
    SessionHook(const SessionHook &) = delete;
    SessionHook &operator=(const SessionHook &) = delete;

    int rank() const { return rank_; }
    const char *name() const { return name_; }
    void run(Container &container) const;
    void runAfterRestore(Container &container) const;

private:
    int rank_;
    const char *name_;
    std::function<void(Container &)> run_;
    std::function<void(Container &)> afterRestore_;
};

// Resets every session-scoped provider and runs every session hook of the program, in order.
// Never fails.
void invalidateSessionScopedProviders(Container &container);

// Runs the restore step of every hook that has one, in order. Never fails.
void sessionRestored(Container &container);

// The names of the session-scoped providers and hooks, in the order of the reset.
QStringList sessionScopeOrder();

} // namespace vardek::state
