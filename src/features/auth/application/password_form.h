#pragma once

// The request behind the forgot, reset and change password pages: one at a time (a submission
// while one is in flight sends nothing, whether it comes from the button or from Enter in a
// field), busy while it runs, and whether one has succeeded.

#include "core/state/container.h"

#include <QObject>
#include <QString>

#include <exception>

#include <qcoro/qcorotask.h>

namespace vardek::auth {

enum class PasswordRequestOutcome { ignored, succeeded, failed };

struct PasswordRequestResult {
    PasswordRequestOutcome outcome = PasswordRequestOutcome::ignored;
    std::exception_ptr error; // failed: what went wrong
};

class PasswordForm : public QObject {
    Q_OBJECT
public:
    explicit PasswordForm(state::Container &container, QObject *parent = nullptr);

    bool isBusy() const { return busy_; }
    // Set by the first success and kept.
    bool hasSucceeded() const { return succeeded_; }

    // The e-mail is sent trimmed.
    QCoro::Task<PasswordRequestResult> forgotPassword(QString email);
    // The code is sent trimmed, the password as typed.
    QCoro::Task<PasswordRequestResult> resetPassword(QString newPassword, QString code);
    // Both passwords as typed.
    QCoro::Task<PasswordRequestResult> changePassword(QString currentPassword, QString newPassword);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<PasswordRequestResult> finish(QCoro::Task<> request);
    void setBusy(bool busy);

    state::Container &container_;
    bool busy_ = false;
    bool succeeded_ = false;
};

} // namespace vardek::auth
