#pragma once

// The state of the sign-in form and what a submission does: validation, the one request at a
// time, the banner text per failure, and the countdown after the service rate-limited sign-in.
// The sign-in page shows this state and opens the device-limit dialog when asked to.

#include "core/async/clock.h"
#include "core/state/container.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::auth {

struct SignInFormState {
    // A sign-in request (and a device-limit dialog that follows it) is in progress.
    bool busy = false;
    // Set by the first submission; from then on fields re-validate as they are edited.
    bool attempted = false;
    // The banner under the fields.
    std::optional<QString> errorText;
    // Seconds left before another attempt, while a rate-limit countdown runs.
    std::optional<int> countdown;

    bool acceptsSubmit() const { return !busy && !countdown; }

    friend bool operator==(const SignInFormState &, const SignInFormState &) = default;
};

struct SignInFieldErrors {
    std::optional<QString> email;
    std::optional<QString> password;

    bool valid() const { return !email && !password; }
};

enum class SignInOutcome {
    ignored,      // busy or counting down: nothing was sent
    invalid,      // a field is invalid: nothing was sent
    signedIn,
    failed,       // the banner or the countdown shows why
    deviceLimit,  // busy stays set until finishDeviceLimit()
};

struct SignInResult {
    SignInOutcome outcome = SignInOutcome::ignored;
    // invalid: the field to focus. deviceLimit: the sentence for the dialog.
    bool focusEmail = false;
    QString deviceLimitMessage;
};

class SignInForm : public QObject {
    Q_OBJECT
public:
    // Signs in through the container's session owner; the countdown runs on its clockProvider.
    explicit SignInForm(state::Container &container, QObject *parent = nullptr);
    ~SignInForm() override;

    const SignInFormState &state() const { return state_; }

    // "Email is required" / "Enter a valid email address"; "Password is required" (a password of
    // white space only counts as empty).
    static SignInFieldErrors validate(const QString &email, const QString &password);

    // Sends the e-mail trimmed and the password as typed. Refused while busy or counting down,
    // wherever the submission comes from (the button or Enter in a field).
    QCoro::Task<SignInResult> submit(QString email, QString password);
    // The device-limit dialog has closed.
    void finishDeviceLimit();

Q_SIGNALS:
    void changed();

private:
    void startRetryCountdown(int seconds);
    void tick();
    void update(SignInFormState next);

    state::Container &container_;
    Clock &clock_;
    SignInFormState state_;
    std::unique_ptr<TimerHandle> tick_;
};

} // namespace vardek::auth
