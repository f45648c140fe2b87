#pragma once

// What the account page, the student's avatar menu and the administrators' account menu share:
// the session's user, the sign-out confirmation and the account icons.

#include "core/state/async_value.h"
#include "features/auth/domain/auth_state.h"

#include <QIcon>

#include <qcoro/qcorotask.h>

class QWidget;

namespace vardek::state {
class Container;
}

namespace vardek::shell {

// The signed-in user of a session state, or null (still loading, signed out).
const auth::AuthenticatedUser *sessionUserOf(const state::AsyncValue<auth::AuthState> &session);

// "Log out?": signs out (AuthController::logout) only when the user confirms. Work on this
// computer that has not reached the service yet (state::describeUnsentWork) is named in it.
QCoro::Task<> confirmLogout(QWidget *context, state::Container &container);

// The account icons: "chevron_right", "person", "lock_reset", "logout", "search".
QIcon accountIcon(const QString &name);

} // namespace vardek::shell
