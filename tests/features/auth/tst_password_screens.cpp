// The forgot, reset and change password pages in the root view against the fake service: the
// request and its confirmation, Enter refused while a request is in flight, the reset with a code,
// the forced and the chosen password change, the field rules and the checklist.

#include "app/vardek_app.h"
#include "core/errors/snack_bar.h"
#include "core/router/navigator.h"
#include "core/router/router.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/pages/page_app_bar.h"
#include "core/widgets/pages/page_header.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/password_form.h"
#include "features/auth/presentation/auth_form_views.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/presentation/password_screens.h"
#include "support/await.h"
#include "support/manual_clock.h"
#include "support/test_app.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace vardek;
using namespace vardek::auth;
using namespace vardek::test;
using namespace std::chrono_literals;

namespace {

// Drives the forgot, reset and change password pages through their real widgets and checks both
// what the user sees and which requests reach the fake service. Tests about navigation open the
// whole app in a Root and wait for the route and the page before they touch a widget; tests of one
// page build the screen straight on the container, after a call to authState(). Answers arrive
// through the event loop, so outcomes are polled with the QTRY macros, while a check that nothing
// was sent reads the service's request count. What a page sends is read back from the last
// recorded request body.
const QString kNewPassword = QStringLiteral("Fresh2026");

// The root view in a window, past the splash.
struct Root {
    // The first route may still be settling when this returns, so the tests wait for location() or
    // page() before they use the window.
    explicit Root(TestApp &app) : view(*app.container)
    {
        view.resize(1280, 800);
        view.show();
        app.authState();
    }

    // Read afresh on each call, so QTRY_COMPARE can poll it while a navigation is under way.
    QString location() { return view.router().currentLocation().toString(); }

    // Null both when there is no navigator yet and when another kind of page is on top, so
    // QTRY_VERIFY can poll it until the wanted page arrives. Fetch the page again after a route
    // change: a pointer kept from before need not be the page now showing.
    template <typename Screen>
    Screen *page()
    {
        auto *navigator = view.findChild<Navigator *>();
        return navigator ? qobject_cast<Screen *>(navigator->currentPage()) : nullptr;
    }

    // An empty string stands for no snack bar, so a comparison with the expected text simply
    // fails, or keeps polling, while none is up.
    QString snackBar()
    {
        AppSnackBar *bar = SnackBarHost::of(view).current();
        return bar ? bar->text() : QString();
    }

    // Built on the app's container, so the TestApp has to be declared before the Root; locals are
    // destroyed in reverse order and the view then goes first.
    app::VardekApp view;
};

// Sends key events rather than setting the text, so the field goes through the same path as with a
// user at the keyboard.
void type(LabeledField *field, const QString &text)
{
    // Without this the keys would be added to what is there: the forced change test types over
    // "wrong" and would end up with "wrong" followed by the old password.
    field->edit()->clear();
    QTest::keyClicks(field->edit(), text);
}

// Finds the first button whose label matches exactly, or null. isVisibleTo() looks only at the
// widgets between the button and root, so a button hidden inside the page is skipped even if its
// label fits.
AppButton *appButtonNamed(QWidget *root, const QString &label)
{
    for (auto *button : root->findChildren<AppButton *>()) {
        if (button->label() == label && button->isVisibleTo(root)) {
            return button;
        }
    }
    return nullptr;
}

// At least one POST to the path must have been recorded, because the result of last() is
// dereferenced. A body that is no JSON object gives an empty object, whose values read as empty
// strings and fail the comparison.
QJsonObject lastBody(TestApp &app, const QString &path)
{
    return QJsonDocument::fromJson(app.service.last("POST", path)->body).object();
}

} // namespace

// Each test and each data row builds its own TestApp, so sent requests, scripted answers and
// changed passwords do not carry over from one to the next.
class PasswordScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the first test, so the setting holds for the whole run.
    void initTestCase() { setShouldReduceMotion(true); }

    // Follows the whole path from sign-in to the request, the code, the new password and back to
    // sign-in, and ends by signing in with the new password to show that the service took it.
    void forgotPasswordThenResetWithTheCode()
    {
        TestApp app;
        Root root(app);
        QTRY_COMPARE(root.location(), QStringLiteral("/login"));
        QTRY_VERIFY(root.page<LoginScreen>());
        root.page<LoginScreen>()->forgotPasswordButton()->click();
        QTRY_VERIFY(root.page<ForgotPasswordScreen>());
        auto *forgot = root.page<ForgotPasswordScreen>();
        QCOMPARE(root.location(), QStringLiteral("/forgot-password"));
        QCOMPARE(forgot->page()->header()->title(), QStringLiteral("Forgot password?"));
        QTRY_COMPARE(forgot->page()->appBar()->leadingKind(), AppBarLeading::backButton);

        // Checked on submission only; nothing is sent.
        forgot->sendButton()->click();
        QCOMPARE(forgot->emailField()->error(), std::optional<QString>(QStringLiteral("Email is required")));
        QCOMPARE(app.service.count("POST", "/auth/forgot-password"), 0);

        // Two spaces before and one after the address; the request body checked below has to hold
        // the bare address.
        type(forgot->emailField(), QStringLiteral("  ") + app.student().email + QStringLiteral(" "));
        forgot->sendButton()->click();
        QTRY_VERIFY(forgot->showsConfirmation());
        QCOMPARE(lastBody(app, "/auth/forgot-password").value("email").toString(), app.student().email);
        QCOMPARE(forgot->page()->header()->title(), QStringLiteral("Check your email"));
        QCOMPARE(forgot->page()->header()->subtitle(),
                 QStringLiteral("If an account exists for that email, a password reset link has been sent."));
        // The token is taken from the fake service, which takes the place of reading the mail.
        const QString code = app.service.lastResetToken(app.student().email);
        QVERIFY(!code.isEmpty());

        appButtonNamed(forgot, QStringLiteral("Enter reset code"))->click();
        QTRY_VERIFY(root.page<ResetPasswordScreen>());
        auto *reset = root.page<ResetPasswordScreen>();
        // Sign-in, forgot and reset lie on top of each other, because each page was opened from
        // the one before.
        QCOMPARE(root.view.router().pages().size(), 3);
        // The code is padded with a space on each side, and the body compared further down must
        // hold it without them.
        reset->codeField()->edit()->setText(QStringLiteral(" ") + code + QStringLiteral(" "));
        // "Fresh2026" has nine characters with upper case, lower case and a digit, so it meets
        // each rule of the checklist.
        type(reset->passwords()->newPassword(), kNewPassword);
        type(reset->passwords()->confirmation(), kNewPassword);
        reset->resetButton()->click();

        QTRY_COMPARE(root.location(), QStringLiteral("/login"));
        // Only the sign-in page is left of the three, so going back cannot lead to the used reset
        // form.
        QCOMPARE(root.view.router().pages().size(), 1);
        QCOMPARE(root.snackBar(), QStringLiteral("Your password has been reset. Please sign in."));
        QCOMPARE(lastBody(app, "/auth/reset-password").value("token").toString(), code);
        QCOMPARE(lastBody(app, "/auth/reset-password").value("newPassword").toString(), kNewPassword);
        // await() returns once the sign-in has finished, which is why the status below can be
        // compared without polling.
        await(app.auth().login(app.student().email, kNewPassword));
        QCOMPARE(app.authState().status, AuthStatus::authenticated);
    }

    // The empty row means the test student's own address, which can be read only once the test
    // body has built its TestApp.
    void forgotConfirmationSaysNothingAboutTheAccount_data()
    {
        QTest::addColumn<QString>("email");
        QTest::newRow("known") << "";
        QTest::newRow("unknown") << "nobody@example.com";
    }

    // A known and an unknown address must end alike, with the confirmation and no snack bar, so
    // the page does not reveal whether an account exists. It also covers submitting with Return
    // instead of the button.
    void forgotConfirmationSaysNothingAboutTheAccount()
    {
        QFETCH(QString, email);
        TestApp app;
        app.authState();
        ForgotPasswordScreen screen(*app.container);
        type(screen.emailField(), email.isEmpty() ? app.student().email : email);
        QTest::keyClick(screen.emailField()->edit(), Qt::Key_Return);
        QTRY_VERIFY(screen.showsConfirmation());
        QVERIFY(!SnackBarHost::of(screen).current());
    }

    void forgotFailureShowsSnackBarAndKeepsTheForm()
    {
        TestApp app;
        app.authState();
        // Scripted before the click, so the first request already gets the failure.
        app.service.script("POST", "/auth/forgot-password",
                           FakeProviderService::failure(500, "INTERNAL_ERROR", "Mail server down"));
        ForgotPasswordScreen screen(*app.container);
        screen.resize(700, 900);
        screen.show();
        type(screen.emailField(), app.student().email);
        screen.sendButton()->click();
        QTRY_VERIFY(SnackBarHost::of(screen).current());
        // Polled on its own, since the snack bar may appear before the form has left its busy
        // state.
        QTRY_VERIFY(!screen.form().isBusy());
        QVERIFY(!screen.showsConfirmation());
        QCOMPARE(screen.emailField()->text(), app.student().email);
        // The button has its action back, so the user can try again with the address still in the
        // field.
        QVERIFY(screen.sendButton()->hasAction());
    }

    // While a request is in flight, Enter must be ignored by the form itself, since the field
    // stays enabled and still receives the keys.
    void enterOnForgotPageWhileSendingSendsNothing()
    {
        // The app gets a pointer to the clock, so the clock is declared first and outlives it.
        ManualClock clock;
        TestApp app({.clock = &clock});
        app.authState();
        // The route's normal answer, held back for three seconds of the manual clock; it stays
        // pending until the test advances that clock.
        app.service.script("POST", "/auth/forgot-password", FakeResponse::fromRoute().withDelay(3s));
        ForgotPasswordScreen screen(*app.container);
        screen.show();
        type(screen.emailField(), app.student().email);
        QTest::keyClick(screen.emailField()->edit(), Qt::Key_Return);
        QTRY_COMPARE(app.service.count("POST", "/auth/forgot-password"), 1);
        QVERIFY(screen.form().isBusy());
        QVERIFY(screen.sendButton()->isLoading());
        QVERIFY(screen.emailField()->edit()->isEnabled());

        // Qt reports the main key as Key_Return and the keypad key as Key_Enter, so both are
        // tried.
        QTest::keyClick(screen.emailField()->edit(), Qt::Key_Return);
        QTest::keyClick(screen.emailField()->edit(), Qt::Key_Enter);
        // There is no event to wait for when nothing should happen, so the loop runs for a while
        // to let a second request show up before the count is read.
        processEventsFor(50ms);
        QCOMPARE(app.service.count("POST", "/auth/forgot-password"), 1);

        clock.advance(3s);
        QTRY_VERIFY(screen.showsConfirmation());
        // Still one after the answer: the ignored key presses were not saved up and sent later.
        QCOMPARE(app.service.count("POST", "/auth/forgot-password"), 1);
    }

    // In the three error columns an empty text means that the field shows no error. Each row
    // breaks a single rule, so the other two fields must stay without one.
    void resetFieldRules_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("codeError");
        QTest::addColumn<QString>("passwordError");
        QTest::addColumn<QString>("confirmationError");
        // 3 + 126 = 129 characters, one over the limit of 128. The "Aa1" at the front supplies
        // upper case, lower case and a digit, so only the length is wrong.
        const QString long129 = QStringLiteral("Aa1") + QString(126, QLatin1Char('x'));
        QTest::newRow("blank code") << "   " << kNewPassword << kNewPassword << "Reset code is required" << "" << "";
        // The space counts: passwords are compared as typed, unlike the code and the email, which
        // lose the blanks around them.
        QTest::newRow("confirmation with a trailing space")
            << "abc" << kNewPassword << kNewPassword + " " << "" << "" << "Passwords do not match";
        QTest::newRow("129 characters") << "abc" << long129 << long129 << ""
                                        << "Password must be at most 128 characters" << "";
    }

    void resetFieldRules()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, codeError);
        QFETCH(QString, passwordError);
        QFETCH(QString, confirmationError);
        TestApp app;
        app.authState();
        ResetPasswordScreen screen(*app.container);
        screen.codeField()->edit()->setText(code);
        screen.passwords()->newPassword()->edit()->setText(password);
        screen.passwords()->confirmation()->edit()->setText(confirmation);
        screen.resetButton()->click();
        // value_or() turns a missing error into an empty text, so it can be compared with the
        // empty cells of the table.
        QCOMPARE(screen.codeField()->error().value_or(QString()), codeError);
        QCOMPARE(screen.passwords()->newPassword()->error().value_or(QString()), passwordError);
        QCOMPARE(screen.passwords()->confirmation()->error().value_or(QString()), confirmationError);
        // Gives a request that should not exist time to reach the service before the count is
        // read.
        processEventsFor(30ms);
        QCOMPARE(app.service.count("POST", "/auth/reset-password"), 0);
    }

    // The code passes the field rules because it is not blank, so it is the service that refuses
    // it. The page shows the refusal as a snack bar and keeps the typed password for another try.
    void wrongResetCodeShowsSnackBar()
    {
        TestApp app;
        app.authState();
        ResetPasswordScreen screen(*app.container);
        screen.show();
        screen.codeField()->edit()->setText(QStringLiteral("not-a-code"));
        screen.passwords()->newPassword()->edit()->setText(kNewPassword);
        screen.passwords()->confirmation()->edit()->setText(kNewPassword);
        screen.resetButton()->click();
        QTRY_VERIFY(SnackBarHost::of(screen).current());
        QCOMPARE(SnackBarHost::of(screen).current()->text(),
                 QStringLiteral("This reset link is invalid or has expired. Please request a new one."));
        QTRY_VERIFY(!screen.form().isBusy());
        QCOMPARE(screen.passwords()->newPassword()->text(), kNewPassword);
    }

    // The three fields share one visibility state: the action of a single field must switch them
    // all, and their tooltips with them.
    void oneEyeShowsEveryPasswordOfThePage()
    {
        TestApp app;
        app.authState();
        ChangePasswordScreen screen(*app.container);
        QList<QLineEdit *> fields{screen.currentField()->edit(), screen.passwords()->newPassword()->edit(),
                                  screen.passwords()->confirmation()->edit()};
        for (QLineEdit *field : fields) {
            QCOMPARE(field->echoMode(), QLineEdit::Password);
        }
        // Index 1 is the new password; its first action is the eye.
        fields[1]->actions().constFirst()->trigger();
        for (QLineEdit *field : fields) {
            QCOMPARE(field->echoMode(), QLineEdit::Normal);
            QCOMPARE(field->actions().constFirst()->toolTip(), QStringLiteral("Hide password"));
        }
    }

    // Each digit in the second column is one rule: "abc" is short and has only lower case, giving
    // 0010, and "Abcdef12" has exactly eight characters of all kinds, giving 1111.
    void checklistFollowsTheNewPassword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("met"); // length, upper, lower, digit as 0/1
        QTest::newRow("empty") << "" << "0000";
        QTest::newRow("lower only") << "abc" << "0010";
        QTest::newRow("eight, all kinds") << "Abcdef12" << "1111";
        QTest::newRow("long without digit") << "Abcdefghij" << "1110";
    }

    // No button is pressed, so the checklist has to follow the typing itself.
    void checklistFollowsTheNewPassword()
    {
        QFETCH(QString, typed);
        QFETCH(QString, met);
        TestApp app;
        app.authState();
        ResetPasswordScreen screen(*app.container);
        QTest::keyClicks(screen.passwords()->newPassword()->edit(), typed);
        const PasswordChecklist checklist = screen.passwords()->rules()->checklist();
        // A bool becomes 0 or 1 in QString::number(), and the four are joined in the column's
        // order: length, upper, lower, digit.
        const QString shown = QString::number(checklist.longEnough) + QString::number(checklist.hasUppercase) +
                              QString::number(checklist.hasLowercase) + QString::number(checklist.hasDigit);
        QCOMPARE(shown, met);
        QCOMPARE(screen.passwords()->rules()->rowText(0)->text(), QStringLiteral("At least 8 characters"));
    }

    // An account marked for a change is sent to the change page after sign-in, cannot leave it,
    // and must sign in again with the new password.
    void forcedChangeAfterSignInThenSignInAgain()
    {
        TestApp app;
        // Set on the service's own user before the window opens, so the sign-in below already
        // meets the flag.
        app.service.user(app.student().id)->mustChangePassword = true;
        // A copy, so the old password is still at hand once the service has accepted the new one.
        const QString oldPassword = app.student().password;
        Root root(app);
        QTRY_VERIFY(root.page<LoginScreen>());
        auto *login = root.page<LoginScreen>();
        type(login->emailField(), app.student().email);
        type(login->passwordField(), app.student().password);
        login->signInButton()->click();

        QTRY_COMPARE(root.location(), QStringLiteral("/change-password"));
        QTRY_VERIFY(root.page<ChangePasswordScreen>());
        auto *change = root.page<ChangePasswordScreen>();
        QVERIFY(change->isForced());
        QCOMPARE(change->page()->header()->subtitle(),
                 QStringLiteral("Your password needs to be changed before you continue."));
        // Both ways out are checked: the app bar offers no back button and the router has nothing
        // to pop.
        QVERIFY(change->page()->appBar()->leadingKind() != AppBarLeading::backButton);
        QVERIFY(!root.view.router().canPop());

        // A wrong current password: its own message, values kept, busy cleared.
        type(change->currentField(), QStringLiteral("wrong"));
        type(change->passwords()->newPassword(), kNewPassword);
        type(change->passwords()->confirmation(), kNewPassword);
        change->changeButton()->click();
        QTRY_COMPARE(root.snackBar(), QStringLiteral("Current password is incorrect."));
        QTRY_VERIFY(!change->form().isBusy());
        QCOMPARE(change->currentField()->text(), QStringLiteral("wrong"));
        QCOMPARE(change->passwords()->confirmation()->text(), kNewPassword);
        QVERIFY(change->changeButton()->hasAction());

        // Only the current password is typed again; the two other fields kept their values after
        // the failure, so the form can be sent at once.
        type(change->currentField(), oldPassword);
        change->changeButton()->click();
        QTRY_COMPARE(root.location(), QStringLiteral("/login"));
        QTRY_COMPARE(root.snackBar(), QStringLiteral("Your password has been changed. Please sign in again."));
        // The message belongs to the snack bar alone, so the banner has to end up empty.
        QTRY_COMPARE(app.authState().bannerMessage, std::nullopt);
        QCOMPARE(lastBody(app, "/auth/change-password").value("currentPassword").toString(), oldPassword);

        QTRY_VERIFY(root.page<LoginScreen>());
        // The login pointer from the start belongs to the page shown before the change, so it is
        // fetched again.
        login = root.page<LoginScreen>();
        type(login->emailField(), app.student().email);
        type(login->passwordField(), kNewPassword);
        login->signInButton()->click();
        QTRY_COMPARE(app.authState().status, AuthStatus::authenticated);
    }

    // With no forced change the page is opened on top of home, has a back button and no explaining
    // subtitle, and can be left without changing anything.
    void chosenChangeCanBeLeft()
    {
        TestApp app;
        // The session is stored before the window opens, so the app starts at home instead of the
        // sign-in page.
        app.storeSession(app.student());
        Root root(app);
        QTRY_COMPARE(root.location(), QStringLiteral("/home"));
        root.view.router().push(QStringLiteral("/change-password"));
        QTRY_VERIFY(root.page<ChangePasswordScreen>());
        auto *change = root.page<ChangePasswordScreen>();
        QVERIFY(!change->isForced());
        QCOMPARE(change->page()->header()->subtitle(), QString());
        QTRY_COMPARE(change->page()->appBar()->leadingKind(), AppBarLeading::backButton);
        // The pop starts from a widget inside the page, as a press on its back button would.
        QVERIFY(popPage(change->page()->appBar()));
        QTRY_COMPARE(root.location(), QStringLiteral("/home"));
    }
};

// Widgets need a QApplication, which this macro creates. The moc file is included below it because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(PasswordScreensTest)
#include "tst_password_screens.moc"
