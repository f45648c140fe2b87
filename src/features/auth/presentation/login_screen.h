#pragma once

// The sign-in page ("/login"): e-mail and password handed to the session owner, a banner under
// the fields for most failures, a dialog at the device limit, a live countdown while the service
// rate-limits sign-in, and the session owner's banner (why the last session ended) as a snack
// bar. Success needs nothing here: the redirect leaves the page.

#include "core/state/container.h"
#include "features/auth/domain/auth_state.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QScrollArea;

namespace vardek {
class AppBrandLogo;
class AppButton;
class FadeSlideIn;
class WindowWidthWatcher;
} // namespace vardek

namespace vardek::auth {

class AuthErrorBanner;
class LabeledField;
class PasswordVisibility;
class SignInForm;

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    // skipEntrance: shown at once, with a plain logo and without the entrance animation (the page
    // was reached by a redirect from another location).
    LoginScreen(state::Container &container, bool skipEntrance, QWidget *parent = nullptr);
    ~LoginScreen() override;

    // The parts, for tests.
    SignInForm &form() const { return *form_; }
    LabeledField *emailField() const { return email_; }
    LabeledField *passwordField() const { return password_; }
    PasswordVisibility &passwordVisibility() const { return *visibility_; }
    AppButton *signInButton() const { return signIn_; }
    QPushButton *forgotPasswordButton() const { return forgot_; }
    AuthErrorBanner *errorBanner() const { return banner_; }
    AppBrandLogo *logo() const { return logo_; }
    FadeSlideIn *entrance() const { return entrance_; }
    bool isWide() const { return wide_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildFields();
    QCoro::Task<> submit();
    QCoro::Task<> showDeviceLimitDialog(QString message);
    void render();
    void revalidate(LabeledField *field);
    void applyWidth(double windowWidth);
    void showSessionBannerIfAny();
    void focusEmailWhenReady();

    state::Container &container_;
    SignInForm *form_;
    LabeledField *email_ = nullptr;
    LabeledField *password_ = nullptr;
    PasswordVisibility *visibility_ = nullptr;
    AppButton *signIn_ = nullptr;
    QPushButton *forgot_ = nullptr;
    AuthErrorBanner *banner_ = nullptr;
    QLabel *headline_ = nullptr;
    AppBrandLogo *logo_ = nullptr;
    FadeSlideIn *entrance_ = nullptr;
    QWidget *logoGap_ = nullptr;
    QWidget *topSpace_ = nullptr;
    QWidget *bottomSpace_ = nullptr;
    WindowWidthWatcher *widthWatcher_ = nullptr;
    bool wide_ = false;
};

} // namespace vardek::auth
