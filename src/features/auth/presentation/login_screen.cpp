/*
 * Shows the sign-in page and passes what the user enters to SignInForm, which owns the progress of
 * an attempt. Data goes one way: submit() hands over the texts, the form emits changed, and
 * render() copies its state into the widgets. Field messages are the exception, as the page sets
 * them itself in submit() and revalidate(). The window width separately drives the wide and narrow
 * looks through applyWidth(), and the session's banner is read from authControllerProvider, shown
 * as a snack bar and then cleared. The constructor must build all the fields before the first
 * applyWidth() and render(), since both use them unchecked.
 */
#include "features/auth/presentation/login_screen.h"

#include "core/errors/snack_bar.h"
#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/state/bind.h"
#include "core/theme/app_theme.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/brand/brand_images.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/navigation/side_rail_window_width.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/sign_in_form.h"
#include "features/auth/presentation/auth_form_views.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace vardek::auth {

namespace {

// Compared with >=, so a window exactly 900 wide already gets the wide look.
constexpr double kWideWindow = 900;
constexpr int kColumnWidth = 380;
constexpr double kWatermarkSize = 420;
constexpr double kWatermarkOpacity = 0.06;

AppTextStyle headlineStyle(bool wide)
{
    return AppTheme::ui(wide ? 36 : 30, 700);
}

// A session that has no value yields no banner, the same as a session whose state carries none, so
// callers need a single check.
std::optional<QString> bannerOf(const state::AsyncValue<AuthState> &session)
{
    const AuthState *state = session.valueOrNull();
    return state ? state->bannerMessage : std::nullopt;
}

} // namespace

LoginScreen::LoginScreen(state::Container &container, bool skipEntrance, QWidget *parent)
    : QWidget(parent), container_(container), form_(new SignInForm(container, this))
{
    setAutoFillBackground(true);

    auto *column = new QWidget;
    column->setMaximumWidth(kColumnWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    // The logo that flies in from the splash, or a plain one when the page skips its entrance.
    logo_ = skipEntrance ? new AppBrandLogo(40, column) : new BrandLogoHero(40, column);
    columnLayout->addWidget(logo_, 0, Qt::AlignLeft);
    logoGap_ = new QWidget(column);
    columnLayout->addWidget(logoGap_);

    // Creates the headline, fields, banner and button as a side effect, so it has to come before
    // anything that touches those members.
    entrance_ = new FadeSlideIn(buildFields(), column);
    entrance_->setDelay(skipEntrance ? 0 : 280);
    entrance_->setDuration(220);
    entrance_->setOffset(8);
    entrance_->setAnimate(!skipEntrance);
    // The completion signal is what leads to the first focus, so the cursor is not placed while
    // the fields are still moving.
    connect(entrance_, &FadeSlideIn::completed, this, &LoginScreen::focusEmailWhenReady);
    columnLayout->addWidget(entrance_);

    // Centred in a wide window, at the top centre of a narrow one.
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(24, 32, 24, 32);
    topSpace_ = new QWidget(content);
    bottomSpace_ = new QWidget(content);
    grid->addWidget(topSpace_, 0, 1);
    grid->addWidget(column, 1, 1);
    grid->addWidget(bottomSpace_, 2, 1);
    // Equal stretch on the empty columns 0 and 2 centres the middle one, which can grow up to 380.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    grid->setColumnMinimumWidth(1, 0);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow to the height of the viewport. Without it the two spacers would have
    // no spare height to share and the column could not be centred.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // The watermark behind shows through.
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns this flag on for the widget it receives.
    content->setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    connect(form_, &SignInForm::changed, this, &LoginScreen::render);
    widthWatcher_ = new WindowWidthWatcher(this, [this](double width) { applyWidth(width); });
    // Sets the look for the current width before the first paint, without waiting for a resize.
    applyWidth(windowWidthOf(this));
    render();

    // The banner of the session owner: once after the first frame, then whenever a new one is set.
    state::listenWhileAlive(this, container_, authControllerProvider,
                            [this](const state::AsyncValue<AuthState> *previous, const state::AsyncValue<AuthState> &next) {
                                const std::optional<QString> banner = bannerOf(next);
                                // Comparing with the previous banner keeps other session changes
                                // from queuing the same message again. With no previous value, a
                                // banner counts as new. Clearing it gives an empty banner, which
                                // stops at the first test.
                                if (banner && (!previous || bannerOf(*previous) != banner)) {
                                    QTimer::singleShot(0, this, &LoginScreen::showSessionBannerIfAny);
                                }
                            });
    QTimer::singleShot(0, this, &LoginScreen::showSessionBannerIfAny);
}

LoginScreen::~LoginScreen() = default;

// Returns the fields without a parent; the caller places them in the entrance animation.
QWidget *LoginScreen::buildFields()
{
    auto *fields = new QWidget;
    auto *layout = new QVBoxLayout(fields);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    headline_ = styledLabel(QStringLiteral("Welcome back"), headlineStyle(false), fields);
    layout->addWidget(headline_);
    layout->addSpacing(6);
    layout->addWidget(styledLabel(QStringLiteral("Sign in to continue"),
                                  AppTheme::ui(15, 400, AppTheme::colorScheme().onSurfaceVariant), fields));
    layout->addSpacing(28);

    email_ = new LabeledField(QStringLiteral("Email"), fields);
    QLineEdit *email = email_->edit();
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    email->setProperty("autofillHint", QStringLiteral("email"));
    filterWhitespace(email);
    // The member is read when Enter is pressed, not now: password_ is still null at this point and
    // is created further down.
    connect(email, &QLineEdit::returnPressed, this, [this] { password_->edit()->setFocus(Qt::TabFocusReason); });
    // textEdited fires for the user's changes only, so text set from code does not bring up
    // messages.
    connect(email, &QLineEdit::textEdited, this, [this] { revalidate(email_); });
    layout->addWidget(email_);
    layout->addSpacing(16);

    password_ = new LabeledField(QStringLiteral("Password"), fields);
    QLineEdit *password = password_->edit();
    password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    password->setProperty("autofillHint", QStringLiteral("password"));
    forgot_ = textButton(QStringLiteral("Forgot password?"), [this] {
        container_.read(routerProvider)->push(routes::forgotPassword);
    });
    password_->setLabelTrailing(forgot_);
    visibility_ = new PasswordVisibility(this);
    visibility_->addField(password);
    // Enter submits like the button, and is refused like it while busy or counting down.
    connect(password, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(password, &QLineEdit::textEdited, this, [this] { revalidate(password_); });
    layout->addWidget(password_);
    layout->addSpacing(16);

    banner_ = new AuthErrorBanner(fields);
    layout->addWidget(banner_);
    layout->addSpacing(16);

    signIn_ = new AppButton(QStringLiteral("Sign in"), AppButtonVariant::primary, {}, fields);
    signIn_->setExpand(true);
    signIn_->setMinHeight(44);
    signIn_->setBorderRadius(10);
    // The returned task is dropped on purpose: a QCoro task starts at once and carries on by
    // itself after its first wait.
    connect(signIn_, &AppButton::clicked, this, [this] { submit(); });
    layout->addWidget(signIn_);
    return fields;
}

// Safe to repeat, as it derives every value from the form's state. Inputs depend on busy alone
// while the button depends on acceptsSubmit(), so the user can go on editing when a submit is
// refused for another reason than a running request.
void LoginScreen::render()
{
    const SignInFormState &state = form_->state();
    email_->edit()->setEnabled(!state.busy);
    password_->edit()->setEnabled(!state.busy);
    forgot_->setEnabled(!state.busy);
    visibility_->setEnabled(!state.busy);
    banner_->setVisible(state.errorText.has_value());
    // With no error the hidden banner is also emptied. The same failure on a later attempt then
    // counts as changed text and is announced again.
    banner_->setText(state.errorText.value_or(QString()));
    signIn_->setLoading(state.busy);
    signIn_->setActionEnabled(state.acceptsSubmit());
}

void LoginScreen::revalidate(LabeledField *field)
{
    // Nothing is marked while the user fills in the form for the first time; messages follow the
    // typing once an attempt has been made.
    if (!form_->state().attempted) {
        return;
    }
    const SignInFieldErrors errors = SignInForm::validate(email_->text(), password_->text());
    // Both texts are checked but just the edited field is updated, so typing an e-mail leaves the
    // password's message alone.
    field->setError(field == email_ ? errors.email : errors.password);
}

QCoro::Task<> LoginScreen::submit()
{
    // The page can be destroyed while the coroutine waits. After each co_await this pointer must
    // be tested before any member is used.
    QPointer<LoginScreen> self(this);
    // A refused submit, such as Enter during a countdown, leaves the field messages as they are.
    if (form_->state().acceptsSubmit()) {
        const SignInFieldErrors errors = SignInForm::validate(email_->text(), password_->text());
        email_->setError(errors.email);
        password_->setError(errors.password);
    }
    // Called even when the submit will be refused: the decision belongs to the form, and outcomes
    // not handled below need nothing more from the page than render().
    const SignInResult result = co_await form_->submit(email_->text(), password_->text());
    if (!self) {
        co_return;
    }
    if (result.outcome == SignInOutcome::invalid) {
        (result.focusEmail ? email_ : password_)->edit()->setFocus(Qt::OtherFocusReason);
    } else if (result.outcome == SignInOutcome::deviceLimit) {
        co_await showDeviceLimitDialog(result.deviceLimitMessage);
        if (!self) {
            co_return;
        }
        // Runs after the dialog has closed, so the form stays in its device-limit state for as
        // long as the message is open.
        form_->finishDeviceLimit();
    }
}

// The message is taken by value because a coroutine keeps its parameters across waits, while a
// reference could outlive the caller's string.
QCoro::Task<> LoginScreen::showDeviceLimitDialog(QString message)
{
    const AppModalBuilder builder = [message](AppModalRoute &route) -> QWidget * {
        auto *ok = new AppButton(QStringLiteral("OK"), AppButtonVariant::primary, [&route] { route.closeWith(); });
        ok->setMinHeight(44);
        ok->setBorderRadius(10);
        auto *content = styledLabel(message, AppTheme::textStyle(AppTextRole::bodyMedium));
        content->setWordWrap(true);
        return new AppDialogFrame(QStringLiteral("Device limit reached"), content, {ok});
    };
    co_await showAppDialog(this, builder);
}

void LoginScreen::applyWidth(double windowWidth)
{
    wide_ = windowWidth >= kWideWindow;
    logo_->setLogoHeight(wide_ ? 40 : 36);
    logoGap_->setFixedHeight(wide_ ? 48 : 40);
    setStyledText(headline_, headline_->text(), headlineStyle(wide_));
    // Centred vertically only in a wide window.
    topSpace_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    bottomSpace_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // A height limit of 0 folds the upper spacer, so the lower one takes all the spare height and
    // the column sits at the top. Without the limit both expand alike and centre it.
    topSpace_->setMaximumHeight(wide_ ? QWIDGETSIZE_MAX : 0);
    // The watermark depends on wide_, so a switch needs a repaint even where no child widget
    // moved.
    update();
}

void LoginScreen::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!wide_) {
        return;
    }
    // The brand mark behind everything, sticking out past the bottom end corner.
    const double left = (1.15 + 1) / 2 * (width() - kWatermarkSize);
    // Factors above 1 push the mark over the edge. In a 1000 × 800 page, left is 1.075 × 580 =
    // 623.5 and top is 1.1 × 380 = 418, so the 420 px mark ends 43.5 px past the right edge and 38
    // px past the bottom.
    const double top = (1.2 + 1) / 2 * (height() - kWatermarkSize);
    QPainter painter(this);
    painter.setOpacity(kWatermarkOpacity);
    paintBrandMark(painter, QRectF(left, top, kWatermarkSize, kWatermarkSize));
}

// Reads the session afresh, as it runs from a zero timer and the banner may have changed since it
// was queued.
void LoginScreen::showSessionBannerIfAny()
{
    const std::optional<QString> banner = bannerOf(container_.read(authControllerProvider));
    if (!banner) {
        return;
    }
    SnackBarHost &host = SnackBarHost::of(*this);
    host.hideCurrent();
    host.show(SnackBarContent{.message = *banner});
    // Comes after the message has been handed over. Left in place, the banner would be shown again
    // the next time a sign-in page opens.
    state::notifierOf(container_, authControllerProvider).clearBanner();
}

void LoginScreen::focusEmailWhenReady()
{
    // In a narrow window no field is focused and the user picks one. The width is measured again
    // here instead of using wide_.
    if (windowWidthOf(this) >= kWideWindow) {
        email_->edit()->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace vardek::auth
