/*
 * The three public requests share one course: refuse while busy, set busy, start the controller's
 * request and pass its task to finish(), which awaits it, packs an exception into the result
 * instead of throwing it, and clears busy.
 */
#include "features/auth/application/password_form.h"

#include "features/auth/application/auth_controller.h"

#include <QPointer>

namespace vardek::auth {

PasswordForm::PasswordForm(state::Container &container, QObject *parent) : QObject(parent), container_(container) {}

QCoro::Task<PasswordRequestResult> PasswordForm::forgotPassword(QString email)
{
    if (busy_) {
        co_return PasswordRequestResult{};
    }
    setBusy(true);
    co_return co_await finish(state::notifierOf(container_, authControllerProvider).forgotPassword(email.trimmed()));
}

QCoro::Task<PasswordRequestResult> PasswordForm::resetPassword(QString newPassword, QString code)
{
    if (busy_) {
        co_return PasswordRequestResult{};
    }
    setBusy(true);
    co_return co_await finish(
        state::notifierOf(container_, authControllerProvider).resetPassword(newPassword, code.trimmed()));
}

QCoro::Task<PasswordRequestResult> PasswordForm::changePassword(QString currentPassword, QString newPassword)
{
    if (busy_) {
        co_return PasswordRequestResult{};
    }
    setBusy(true);
    co_return co_await finish(
        state::notifierOf(container_, authControllerProvider).changePassword(currentPassword, newPassword));
}

QCoro::Task<PasswordRequestResult> PasswordForm::finish(QCoro::Task<> request)
{
    // The form may be destroyed while the request is pending; the pointer then turns null, and no
    // member may be touched after the await until it has been checked.
    QPointer<PasswordForm> self(this);
    std::exception_ptr error;
    try {
        co_await std::move(request);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) {
        co_return PasswordRequestResult{};
    }
    // Set before setBusy(false), whose changed() announces both values, so a listener that reads
    // the form then finds the success already recorded. A later failure does not clear it.
    succeeded_ = succeeded_ || !error;
    setBusy(false);
    co_return PasswordRequestResult{error ? PasswordRequestOutcome::failed : PasswordRequestOutcome::succeeded, error};
}

void PasswordForm::setBusy(bool busy)
{
    busy_ = busy;
    Q_EMIT changed();
}

} // namespace vardek::auth
