#pragma once

// What the annotated viewer needs of the signed-in user: the e-mail its pages are stamped with
// (the session's, trimmed; empty when nobody is signed in), now and at every change.

#include "features/auth/application/session_email.h"

namespace vardek::pdf_annotations {

template <typename F>
void bindViewerStampEmail(QObject *owner, state::Container &container, F onEmail)
{
    state::bind(owner, container, auth::authControllerProvider,
                [onEmail = std::move(onEmail)](const state::AsyncValue<auth::AuthState> &session) {
                    onEmail(auth::sessionStampEmail(session));
                });
}

} // namespace vardek::pdf_annotations
