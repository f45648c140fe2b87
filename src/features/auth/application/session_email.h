#pragma once

// The e-mail that protected material is stamped with: the signed-in user's, trimmed; empty while
// the session loads, nobody is signed in or the address is blank (nothing is stamped then).

#include "core/state/async_value.h"
#include "core/state/bind.h"
#include "features/auth/application/auth_controller.h"

#include <QString>

namespace vardek {

inline QString sessionStampEmail(const AsyncValue<AuthState> &session)
{
    const AuthState *state = session.valueOrNull();
    if (!state || !state->user) {
        return QString();
    }
    return state->user->email.trimmed();
}

// Calls onEmail with the stamp e-mail now and at every change of the session, until owner goes.
template <typename F>
void bindSessionEmail(QObject *owner, state::Container &container, F onEmail)
{
    state::bind(owner, container, authControllerProvider,
                [onEmail](const AsyncValue<AuthState> &session) mutable { onEmail(sessionStampEmail(session)); });
}

} // namespace vardek
