#pragma once

namespace vardek::state {
class Container;
}

namespace vardek::auth {

// Resets every provider that holds data of the signed-in user, in a fixed order, and empties
// the cache of embedded player pages, so that no screen shows the previous session's data.
// Called by the session owner after every change of user (sign-in, sign-out, forced end,
// password change), right after the new session state is set. Never fails.
void invalidateSessionScopedProviders(state::Container &container);

} // namespace vardek::auth
