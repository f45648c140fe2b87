#include "features/shell/presentation/account_actions.h"

#include "core/state/unsent_work.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "features/auth/application/auth_controller.h"

#include <QPointer>
#include <QWidget>

namespace vardek::shell {

const auth::AuthenticatedUser *sessionUserOf(const state::AsyncValue<auth::AuthState> &session)
{
    const auth::AuthState *state = session.valueOrNull();
    return state && state->user ? &*state->user : nullptr;
}

QCoro::Task<> confirmLogout(QWidget *context, state::Container &container)
{
    const QPointer<QWidget> guard(context);
    // Work that has not reached the service yet is named, so that nobody signs out unaware of it.
    const QStringList unsent = co_await state::describeUnsentWork(container);
    if (!guard) {
        co_return;
    }
    QString message = QStringLiteral("You can sign back in at any time.");
    if (!unsent.isEmpty()) {
        message += QStringLiteral("\n\n") + state::unsentWorkSentence(unsent);
    }
    const bool confirmed = co_await showAppConfirmDialog(context, QStringLiteral("Log out?"), message,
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
