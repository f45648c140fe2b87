#pragma once

// The three password pages: ForgotPasswordScreen ("/forgot-password") asks for reset
// instructions by e-mail; ResetPasswordScreen ("/reset-password") sets a new password with the
// code from that e-mail; ChangePasswordScreen ("/change-password") changes the password of the
// signed-in user, forced when the service demands it. The session owner does the work.

#include "core/state/container.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class QPushButton;
class QStackedWidget;

namespace vardek {
class AppButton;
} // namespace vardek

namespace vardek::auth {

class LabeledField;
class PasswordForm;
class PasswordPageLayout;
class PasswordRules;
class PasswordVisibility;

class ForgotPasswordScreen : public QWidget {
    Q_OBJECT
public:
    explicit ForgotPasswordScreen(state::Container &container, QWidget *parent = nullptr);

    PasswordForm &form() const { return *form_; }
    PasswordPageLayout *page() const { return page_; }
    LabeledField *emailField() const { return email_; }
    AppButton *sendButton() const { return send_; }
    // Shown once the request has succeeded.
    bool showsConfirmation() const;

private:
    QCoro::Task<> submit();
    void render();

    state::Container &container_;
    PasswordForm *form_;
    PasswordPageLayout *page_;
    QStackedWidget *states_;
    LabeledField *email_;
    AppButton *send_;
};

// The new password, its checklist and its confirmation, as the reset and change pages ask them.
class NewPasswordFields : public QWidget {
    Q_OBJECT
public:
    NewPasswordFields(PasswordVisibility &visibility, QWidget *parent = nullptr);

    LabeledField *newPassword() const { return newPassword_; }
    LabeledField *confirmation() const { return confirmation_; }
    PasswordRules *rules() const { return rules_; }
    // Shows the messages; true when both are valid.
    bool validate();

private:
    LabeledField *newPassword_;
    PasswordRules *rules_;
    LabeledField *confirmation_;
};

class ResetPasswordScreen : public QWidget {
    Q_OBJECT
public:
    explicit ResetPasswordScreen(state::Container &container, QWidget *parent = nullptr);

    PasswordForm &form() const { return *form_; }
    PasswordPageLayout *page() const { return page_; }
    LabeledField *codeField() const { return code_; }
    NewPasswordFields *passwords() const { return passwords_; }
    PasswordVisibility &visibility() const { return *visibility_; }
    AppButton *resetButton() const { return reset_; }

private:
    QCoro::Task<> submit();
    void render();

    state::Container &container_;
    PasswordForm *form_;
    PasswordVisibility *visibility_;
    PasswordPageLayout *page_;
    LabeledField *code_;
    NewPasswordFields *passwords_;
    AppButton *reset_;
};

class ChangePasswordScreen : public QWidget {
    Q_OBJECT
public:
    explicit ChangePasswordScreen(state::Container &container, QWidget *parent = nullptr);

    PasswordForm &form() const { return *form_; }
    PasswordPageLayout *page() const { return page_; }
    LabeledField *currentField() const { return current_; }
    NewPasswordFields *passwords() const { return passwords_; }
    AppButton *changeButton() const { return change_; }
    // The service demands the change: no way back.
    bool isForced() const { return forced_; }

private:
    QCoro::Task<> submit();
    void render();
    void setForced(bool forced);

    state::Container &container_;
    PasswordForm *form_;
    PasswordVisibility *visibility_;
    PasswordPageLayout *page_;
    LabeledField *current_;
    NewPasswordFields *passwords_;
    AppButton *change_;
    QWidget *noBack_ = nullptr;
    bool forced_ = false;
};

} // namespace vardek::auth
