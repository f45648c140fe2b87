#include "features/shell/presentation/account_actions.h"

#include "core/widgets/dialogs/dialog_confirm.h"
#include "features/auth/application/auth_controller.h"

#include <QWidget>

namespace vardek::shell {

const auth::AuthenticatedUser *sessionUserOf(const state::AsyncValue<auth::AuthState> &session)
{
    const auth::AuthState *state = session.valueOrNull();
    return state && state->user ? &*state->user : nullptr;
}

QCoro::Task<> confirmLogout(QWidget *context, state::Container &container)
{
    const bool confirmed =
        co_await showAppConfirmDialog(context, QStringLiteral("Log out?"), QStringLiteral("You can sign back in at any time."),
                                      QStringLiteral("Log out"), QStringLiteral("Cancel"), true);
    // The session owner outlives the page: sign out even if the page went away meanwhile.
    if (!confirmed) {
        co_return;
    }
    co_await state::notifierOf(container, auth::authControllerProvider).logout();
}

QIcon accountIcon(const QString &name)
{
    return QIcon(QStringLiteral(":/profile/%1.svg").arg(name));
}

} // namespace vardek::shell
