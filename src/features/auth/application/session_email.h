#pragma once

// The e-mail that protected material is stamped with: the signed-in user's, trimmed; empty while
// the session loads, nobody is signed in or the address is blank (nothing is stamped then).

#include "core/state/async_value.h"
#include "core/state/bind.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/domain/auth_state.h"

#include <QObject>
#include <QString>

namespace vardek::auth {

inline QString sessionStampEmail(const state::AsyncValue<AuthState> &session)
{
    const AuthState *current = session.valueOrNull();
    if (!current || !current->user) {
        return QString();
    }
    return current->user->email.trimmed();
}

// Calls onEmail with the stamp e-mail now and at every change of the session, until owner goes.
template <typename F>
void bindSessionEmail(QObject *owner, state::Container &container, F onEmail)
{
    state::bind(owner, container, authControllerProvider,
                [onEmail](const state::AsyncValue<AuthState> &session) mutable { onEmail(sessionStampEmail(session)); });
}

} // namespace vardek::auth
