/*
 * Runs the three password pages: asking for a reset link, setting a new password with a code, and
 * changing the current one. All follow one pattern: submit() puts messages on the fields, awaits a
 * request on the page's own PasswordForm and handles the outcome, while the form's changed signal
 * leads to render() for the busy look. The reset and change pages share NewPasswordFields and pass
 * it their PasswordVisibility, so one eye action governs all password fields of a page. Each page
 * can be destroyed during a request, so members are used after a wait only once a QPointer has
 * been tested.
 */
#include "features/auth/presentation/password_screens.h"

#include "core/errors/error_presenter.h"
#include "core/errors/snack_bar.h"
#include "core/network/api_exception.h"
#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/state/bind.h"
#include "core/utils/validators.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/pages/page_app_bar.h"
#include "core/widgets/pages/page_header.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/password_form.h"
#include "features/auth/presentation/auth_form_views.h"

#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vardek::auth {

namespace {

// The button comes without a click handler; each caller connects its own.
AppButton *primaryButton(const QString &label, QWidget *parent)
{
    auto *button = new AppButton(label, AppButtonVariant::primary, {}, parent);
    button->setExpand(true);
    return button;
}

// Disabled and loading while busy, otherwise pressable.
void showBusy(AppButton *button, bool busy)
{
    button->setLoading(busy);
    button->setActionEnabled(!busy);
}

// Pushes `location` over the current page.
void pushLocation(state::Container &container, const QString &location)
{
    container.read(routerProvider)->push(location);
}

// Rethrowing is the way to look inside an exception_ptr. The pointer must not be null, as
// rethrowing a null one is undefined.
bool isApiError(const std::exception_ptr &error, ErrorCode code)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &exception) {
        return exception.errorCode() == code;
    } catch (...) {
        // Errors of other types count as no match, so nothing escapes into the calling coroutine.
        return false;
    }
}

} // namespace

// --- Forgot password

ForgotPasswordScreen::ForgotPasswordScreen(state::Container &container, QWidget *parent)
    : QWidget(parent),
      container_(container),
      form_(new PasswordForm(container, this)),
      page_(new PasswordPageLayout(this)),
      states_(new QStackedWidget)
{
    auto *request = new QWidget;
    auto *requestLayout = new QVBoxLayout(request);
    requestLayout->setContentsMargins(0, 0, 0, 0);
    requestLayout->setSpacing(16);
    email_ = new LabeledField(QStringLiteral("Email"), request);
    email_->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    // Enter submits like the button, and is refused like it while a request is in flight.
    connect(email_->edit(), &QLineEdit::returnPressed, this, [this] { submit(); });
    requestLayout->addWidget(email_);
    send_ = primaryButton(QStringLiteral("Send reset link"), request);
    connect(send_, &AppButton::clicked, this, [this] { submit(); });
    requestLayout->addWidget(send_);
    requestLayout->addWidget(textButton(QStringLiteral("I already have a reset code"),
                                        [this] { pushLocation(container_, routes::resetPassword); }, request),
                             0, Qt::AlignHCenter);

    auto *sent = new QWidget;
    auto *sentLayout = new QVBoxLayout(sent);
    sentLayout->setContentsMargins(0, 0, 0, 0);
    sentLayout->setSpacing(16);
    auto *enterCode = primaryButton(QStringLiteral("Enter reset code"), sent);
    // render() updates the send button alone, so this one is enabled once here and stays that way.
    enterCode->setActionEnabled(true);
    connect(enterCode, &AppButton::clicked, this, [this] { pushLocation(container_, routes::resetPassword); });
    sentLayout->addWidget(enterCode);
    sentLayout->addWidget(textButton(QStringLiteral("Back to sign in"),
                                     [this] {
                                         const auto router = container_.read(routerProvider);
                                         // Going back returns to the page that opened this one.
                                         // When there is nothing to go back to, as when this page
                                         // is the first location, the sign-in page is opened
                                         // directly.
                                         if (router->canPop()) {
                                             router->pop();
                                         } else {
                                             router->go(routes::login);
                                         }
                                     },
                                     sent),
                          0, Qt::AlignHCenter);

    // The order fixes the indexes used in render() and showsConfirmation(): 0 is the request, 1
    // the confirmation.
    states_->addWidget(request);
    states_->addWidget(sent);
    page_->form()->addWidget(states_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    connect(form_, &PasswordForm::changed, this, &ForgotPasswordScreen::render);
    // Sets the first title, subtitle and view; it comes last because it uses the stack and the
    // send button built above.
    render();
}

bool ForgotPasswordScreen::showsConfirmation() const
{
    // Reads the visible view instead of the form, so it tells what render() last put on screen.
    return states_->currentIndex() == 1;
}

void ForgotPasswordScreen::render()
{
    const bool sent = form_->hasSucceeded();
    AppPageHeader *header = page_->header();
    if (sent) {
        header->setTitle(QStringLiteral("Check your email"));
        header->setSubtitle(QStringLiteral("If an account exists for that email, a password reset link has been sent."));
        header->setInsets(QMargins());
    } else {
        header->setTitle(QStringLiteral("Forgot password?"));
        header->setSubtitle(QStringLiteral("Enter your email and we'll send instructions if an account exists."));
        // Restores the insets the layout started with, since the confirmation sets them to zero
        // and the header is shared by both states.
        header->setInsets(QMargins(0, 8, 0, 24));
    }
    states_->setCurrentIndex(sent ? 1 : 0);
    showBusy(send_, form_->isBusy());
}

QCoro::Task<> ForgotPasswordScreen::submit()
{
    // Tested before validation, so Enter during a request does not change the message under the
    // field.
    if (form_->isBusy()) {
        co_return;
    }
    const std::optional<QString> error = Validators::email(email_->text());
    // Set even when the address is valid, because nullopt is what removes the message of an
    // earlier attempt.
    email_->setError(error);
    if (error) {
        co_return;
    }
    QPointer<ForgotPasswordScreen> self(this);
    const PasswordRequestResult result = co_await form_->forgotPassword(email_->text());
    // Success needs no step here: the form's changed signal makes render() switch to the
    // confirmation. Outcomes other than a failure are ignored as well.
    if (self && result.outcome == PasswordRequestOutcome::failed) {
        ErrorPresenter::showSnackBar(this, result.error);
    }
}

// --- New password fields

NewPasswordFields::NewPasswordFields(PasswordVisibility &visibility, QWidget *parent)
    : QWidget(parent),
      newPassword_(new LabeledField(QStringLiteral("New password"), this)),
      rules_(new PasswordRules(this)),
      confirmation_(new LabeledField(QStringLiteral("Confirm new password"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(newPassword_);
    layout->addWidget(rules_);
    layout->addWidget(confirmation_);
    // The visibility object is used here and not stored; it belongs to the page, which may
    // register further fields with it.
    visibility.addField(newPassword_->edit());
    visibility.addField(confirmation_->edit());
    // textChanged also fires for text set from code, so the checklist matches the field however
    // its content got there.
    connect(newPassword_->edit(), &QLineEdit::textChanged, rules_, &PasswordRules::setPassword);
}

bool NewPasswordFields::validate()
{
    // Both messages are set before the result is formed, so the user sees every problem at once.
    // "Secret12" confirmed as "Secret12 " fails, since the trailing space counts.
    newPassword_->setError(Validators::newPassword(newPassword_->text()));
    confirmation_->setError(passwordConfirmationError(newPassword_->text(), confirmation_->text()));
    // Relies on setError() storing nullopt for a valid field, so the stored errors double as the
    // result.
    return !newPassword_->error() && !confirmation_->error();
}

// --- Reset password

ResetPasswordScreen::ResetPasswordScreen(state::Container &container, QWidget *parent)
    : QWidget(parent),
      container_(container),
      form_(new PasswordForm(container, this)),
      visibility_(new PasswordVisibility(this)),
      page_(new PasswordPageLayout(this))
{
    page_->header()->setTitle(QStringLiteral("Reset password"));
    page_->header()->setSubtitle(QStringLiteral("Enter the reset code from your email along with a new password."));
    // Created without a parent, like the parts below; adding it to the page's form layout gives it
    // one.
    code_ = new LabeledField(QStringLiteral("Reset code"));
    page_->form()->addWidget(code_);
    passwords_ = new NewPasswordFields(*visibility_);
    page_->form()->addWidget(passwords_);
    reset_ = primaryButton(QStringLiteral("Reset password"), nullptr);
    connect(reset_, &AppButton::clicked, this, [this] { submit(); });
    page_->form()->addWidget(reset_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    connect(form_, &PasswordForm::changed, this, &ResetPasswordScreen::render);
    render();
}

void ResetPasswordScreen::render()
{
    showBusy(reset_, form_->isBusy());
}

// Has no busy check of its own: the button is the one way in here, and render() disables it while
// a request runs.
QCoro::Task<> ResetPasswordScreen::submit()
{
    code_->setError(Validators::requiredField(code_->text(), QStringLiteral("Reset code is required")));
    // Kept in a variable so that it runs even when the code is missing. Placed inside the
    // condition, || would skip it and the password messages would not appear until the next
    // attempt.
    const bool passwordsValid = passwords_->validate();
    if (code_->error() || !passwordsValid) {
        co_return;
    }
    QPointer<ResetPasswordScreen> self(this);
    // The new password comes first and the code second. Both are strings, so a swap would compile
    // unnoticed.
    const PasswordRequestResult result =
        co_await form_->resetPassword(passwords_->newPassword()->text(), code_->text());
    if (!self) {
        co_return;
    }
    if (result.outcome == PasswordRequestOutcome::succeeded) {
        // The bar belongs to the window, so it stays while the sign-in page replaces this one.
        SnackBarHost::of(*this).show(SnackBarContent{.message = QStringLiteral("Your password has been reset. Please sign in.")});
        // go() instead of push(), so the finished reset page is replaced and not left underneath
        // the sign-in page. It follows the message because the host is looked up from this page.
        container_.read(routerProvider)->go(routes::login);
    } else if (result.outcome == PasswordRequestOutcome::failed) {
        ErrorPresenter::showSnackBar(this, result.error);
    }
}

// --- Change password

ChangePasswordScreen::ChangePasswordScreen(state::Container &container, QWidget *parent)
    : QWidget(parent),
      container_(container),
      form_(new PasswordForm(container, this)),
      visibility_(new PasswordVisibility(this)),
      page_(new PasswordPageLayout(this))
{
    page_->header()->setTitle(QStringLiteral("Change password"));
    current_ = new LabeledField(QStringLiteral("Current password"));
    // Joins the same group as the two new-password fields, so one click shows or hides all three.
    visibility_->addField(current_->edit());
    page_->form()->addWidget(current_);
    passwords_ = new NewPasswordFields(*visibility_);
    page_->form()->addWidget(passwords_);
    change_ = primaryButton(QStringLiteral("Change password"), nullptr);
    connect(change_, &AppButton::clicked, this, [this] { submit(); });
    page_->form()->addWidget(change_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    connect(form_, &PasswordForm::changed, this, &ChangePasswordScreen::render);
    state::bind(this, container_, authControllerProvider, [this](const state::AsyncValue<AuthState> &session) {
        const AuthState *state = session.valueOrNull();
        // A session without a value counts as not forced, which leaves the usual leading view in
        // place.
        setForced(state && state->status == AuthStatus::mustChangePassword);
    });
    render();
}

// May be called repeatedly with the same value: noBack_ records whether the empty view is in
// place, so the app bar is touched only on a real switch.
void ChangePasswordScreen::setForced(bool forced)
{
    forced_ = forced;
    // An empty subtitle replaces the notice once the change is no longer forced.
    page_->header()->setSubtitle(forced ? QStringLiteral("Your password needs to be changed before you continue.")
                                        : QString());
    if (forced && !noBack_) {
        // An empty leading view takes the back button's place: the forced page cannot be left.
        noBack_ = new QWidget;
        noBack_->setFixedSize(0, 0);
        page_->appBar()->setLeading(noBack_);
    } else if (!forced && noBack_) {
        page_->appBar()->setLeading(nullptr);
        // Forgetting the view makes a later forced state build a new one instead of reusing a
        // pointer the app bar has been told to drop.
        noBack_ = nullptr;
    }
}

void ChangePasswordScreen::render()
{
    showBusy(change_, form_->isBusy());
}

QCoro::Task<> ChangePasswordScreen::submit()
{
    current_->setError(Validators::requiredField(current_->text(), QStringLiteral("Current password is required")));
    // Evaluated before the test for the same reason as on the reset page: a missing current
    // password must not hide problems in the new one.
    const bool passwordsValid = passwords_->validate();
    if (current_->error() || !passwordsValid) {
        co_return;
    }
    QPointer<ChangePasswordScreen> self(this);
    const PasswordRequestResult result =
        co_await form_->changePassword(current_->text(), passwords_->newPassword()->text());
    if (!self || result.outcome != PasswordRequestOutcome::failed) {
        // Success ends the session; the redirect leaves this page.
        co_return;
    }
    // This code gets its own wording because here it refers to the password typed above. Other
    // failures keep the general presentation.
    if (isApiError(result.error, ErrorCode::invalidCredentials)) {
        SnackBarHost &host = SnackBarHost::of(*this);
        // Clears a bar left from an earlier attempt, so the new message does not have to wait
        // behind it.
        host.hideCurrent();
        host.show(SnackBarContent{.message = QStringLiteral("Current password is incorrect.")});
    } else {
        ErrorPresenter::showSnackBar(this, result.error);
    }
}

} // namespace vardek::auth
