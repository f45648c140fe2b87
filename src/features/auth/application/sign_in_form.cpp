/*
 * Runs one sign-in attempt from validation to outcome and keeps what the page shows in a single
 * state value. Changes are made on a copy and go through update(), which stores the copy and emits
 * changed(). A rate-limited attempt hands over to a chain of one-second timers, and the form
 * accepts no submission until the last of them has fired.
 */
#include "features/auth/application/sign_in_form.h"

#include "core/async/clock_provider.h"
#include "core/errors/error_presenter.h"
#include "core/network/api_exception.h"
#include "core/utils/validators.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/domain/sign_in_rules.h"

#include <QPointer>

namespace vardek::auth {

using namespace std::chrono_literals;

// The clock is read once and held by reference, so it must outlive the form.
SignInForm::SignInForm(state::Container &container, QObject *parent)
    : QObject(parent), container_(container), clock_(*container.read(clockProvider))
{
}

SignInForm::~SignInForm() = default;

SignInFieldErrors SignInForm::validate(const QString &email, const QString &password)
{
    return SignInFieldErrors{Validators::email(email),
                             Validators::requiredField(password, QStringLiteral("Password is required"))};
}

QCoro::Task<SignInResult> SignInForm::submit(QString email, QString password)
{
    if (!state_.acceptsSubmit()) {
        co_return SignInResult{};
    }
    // Published before validation, so that an invalid submission also marks the form as attempted
    // and removes the old banner.
    SignInFormState next = state_;
    next.attempted = true;
    next.errorText.reset();
    update(next);

    const SignInFieldErrors errors = validate(email, password);
    if (!errors.valid()) {
        // The e-mail gets the focus whenever it has an error, even if the password has one too.
        co_return SignInResult{SignInOutcome::invalid, errors.email.has_value(), {}};
    }

    next.busy = true;
    update(next);
    // The form can be destroyed during the request; after the await, members are used only once
    // this has been checked.
    QPointer<SignInForm> self(this);
    AuthController &auth = state::notifierOf(container_, authControllerProvider);
    std::exception_ptr failure;
    try {
        co_await auth.login(email.trimmed(), password);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return SignInResult{};
    }

    SignInResult result{SignInOutcome::signedIn, false, {}};
    // Taken afresh, since the copy made before the await may be out of date.
    next = state_;
    if (failure) {
        result.outcome = SignInOutcome::failed;
        // Rethrown here only to tell the exception types apart; nothing leaves this block.
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &error) {
            if (error.errorCode() == ErrorCode::deviceLimitExceeded) {
                // Busy until the dialog has been closed.
                co_return SignInResult{SignInOutcome::deviceLimit, false, ErrorPresenter::deviceLimitMessage(error)};
            }
            if (error.errorCode() == ErrorCode::loginRateLimited) {
                // Must be stored before the countdown starts: startRetryCountdown() builds on
                // state_, and would otherwise carry busy along.
                next.busy = false;
                update(next);
                startRetryCountdown(retryAfterSeconds(error.details()));
                co_return result;
            }
            next.errorText = ErrorPresenter::messageFor(error);
        } catch (...) {
            next.errorText = QStringLiteral("Something went wrong. Please try again.");
        }
    }
    next.busy = false;
    update(next);
    co_return result;
}

void SignInForm::finishDeviceLimit()
{
    SignInFormState next = state_;
    next.busy = false;
    update(next);
}

void SignInForm::startRetryCountdown(int seconds)
{
    tick_.reset();
    SignInFormState next = state_;
    next.countdown = seconds;
    next.errorText = retryCountdownText(seconds);
    update(next);
    tick_ = clock_.schedule(1s, [this] { tick(); });
}

void SignInForm::tick()
{
    // The handle of the timer that is calling us is released once this call has returned.
    auto running = std::shared_ptr<TimerHandle>(std::move(tick_));
    // Queued so that the handle outlives this call, even when a new timer takes its place in tick_
    // below. It is a shared_ptr because the lambda may have to be copied.
    QMetaObject::invokeMethod(this, [running] {}, Qt::QueuedConnection);

    SignInFormState next = state_;
    const int left = next.countdown.value_or(1);
    // From 30, the first tick shows 29, the 29th shows 1, and the 30th clears countdown and
    // banner, which reopens the form.
    if (left <= 1) {
        next.countdown.reset();
        next.errorText.reset();
    } else {
        next.countdown = left - 1;
        next.errorText = retryCountdownText(left - 1);
        tick_ = clock_.schedule(1s, [this] { tick(); });
    }
    update(next);
}

void SignInForm::update(SignInFormState next)
{
    if (next == state_) {
        return;
    }
    state_ = std::move(next);
    Q_EMIT changed();
}

} // namespace vardek::auth
