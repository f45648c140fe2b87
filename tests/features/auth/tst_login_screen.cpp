// The sign-in page driven through its widgets against the fake service: success, the banner per
// failure, field validation, the device-limit dialog, the rate-limit countdown on a manual clock,
// Enter refused while busy or counting down, and the session owner's banner as a snack bar.

#include "core/errors/snack_bar.h"
#include "core/network/network_providers.h"
#include "core/utils/validators.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/brand/brand_images.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/base/motion.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/sign_in_form.h"
#include "features/auth/presentation/auth_form_views.h"
#include "features/auth/presentation/login_screen.h"
#include "support/await.h"
#include "support/manual_clock.h"
#include "support/test_app.h"

#include <QAction>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

using namespace vardek;
using namespace vardek::auth;
using namespace vardek::test;
using namespace std::chrono_literals;

namespace {

const QString kLogin = QStringLiteral("/auth/login");

// Types key by key instead of setting the text, so whatever the fields do with typed input, such
// as refusing white space, takes part in the test.
void fill(LoginScreen &screen, const QString &email, const QString &password)
{
    screen.emailField()->edit()->clear();
    QTest::keyClicks(screen.emailField()->edit(), email);
    screen.passwordField()->edit()->clear();
    QTest::keyClicks(screen.passwordField()->edit(), password);
}

// On an enabled field both steps can raise returnPressed, so one call may try to submit twice.
// Tests that expect a single new request after it also depend on the form refusing the second try
// while busy.
void pressEnterInPassword(LoginScreen &screen)
{
    QTest::keyClick(screen.passwordField()->edit(), Qt::Key_Return);
    // The field may be disabled; its input action is what Enter runs.
    Q_EMIT screen.passwordField()->edit()->returnPressed();
}

// Gives an empty string when the banner is hidden, even if its label still holds an old text, so
// comparing with QString() means that no banner is shown.
QString bannerText(const LoginScreen &screen)
{
    return screen.errorBanner()->isVisibleTo(const_cast<LoginScreen *>(&screen)) ? screen.errorBanner()->text()
                                                                                : QString();
}

// Dialogs are looked up among the top-level windows. One that is already closing is skipped
// although it may still be visible, and null means that none is open, which lets callers poll with
// QTRY_VERIFY.
AppModalRoute *openDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *route = qobject_cast<AppModalRoute *>(widget); route && route->isVisible() && !route->isClosing()) {
            return route;
        }
    }
    return nullptr;
}

// Call it only after a sign-in request has reached the service, since the result of last() is used
// without a check.
QJsonObject lastLoginBody(TestApp &app)
{
    return QJsonDocument::fromJson(app.service.last("POST", kLogin)->body).object();
}

// A page shown at once (no entrance animation) in a window of the given width.
struct Page {
    // The page is built on the app's container, so tests declare the TestApp first; locals are
    // destroyed in reverse order, and the page goes before the app.
    explicit Page(TestApp &app, int width = 1280, int height = 800) : screen(*app.container, true)
    {
        app.authState();
        screen.resize(width, height);
        screen.show();
        QVERIFY2(QTest::qWaitForWindowExposed(&screen), "shown");
    }
    LoginScreen screen;
};

} // namespace

// Each test builds its own TestApp and page, so accounts, scripted answers and request counts do
// not carry over. The tests act through the widgets, then check the page, the session state and
// what the service received.
class LoginScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test and holds for the whole class, so results do not wait on
    // animations.
    void initTestCase() { setShouldReduceMotion(true); }

    void signInSucceedsWithTrimmedEmailAndPasswordAsTyped()
    {
        TestApp app;
        // Blanks at both ends and in the middle show whether the password is changed anywhere on
        // its way to the service.
        app.service.user(app.student().id)->password = QStringLiteral(" pa ss ");
        Page page(app);
        // White space cannot be typed into the e-mail field.
        fill(page.screen, QStringLiteral(" ") + app.student().email + QStringLiteral(" "), QStringLiteral(" pa ss "));
        QCOMPARE(page.screen.emailField()->text(), app.student().email);

        page.screen.signInButton()->click();
        // Checked straight after the click with no waiting: the form must be busy before control
        // returns to the event loop, or a second click could slip in.
        QVERIFY(page.screen.form().state().busy);
        QVERIFY(page.screen.signInButton()->isLoading());
        QVERIFY(!page.screen.emailField()->edit()->isEnabled());

        QTRY_COMPARE(app.authState().status, AuthStatus::authenticated);
        // The session becoming authenticated and the form leaving its busy state are waited for
        // separately, as they need not happen in the same step.
        QTRY_VERIFY(!page.screen.form().state().busy);
        QCOMPARE(lastLoginBody(app).value("email").toString(), app.student().email);
        QCOMPARE(lastLoginBody(app).value("password").toString(), QStringLiteral(" pa ss "));
        QVERIFY(!page.screen.errorBanner()->isVisible());
    }

    void failureShowsBanner_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("banner");
        QTest::newRow("wrong password") << "wrong" << "Incorrect email or password.";
        QTest::newRow("disabled account")
            << "disabled" << "Your account has been disabled. Please contact your administrator.";
        // The last two rows differ in whose words are shown. For TOO_MANY_REQUESTS the page
        // replaces the service's "Slow down" with its own text; for MAINTENANCE it has none and
        // shows the service's message as it came.
        QTest::newRow("server busy") << "busy" << "The server is busy. Wait a moment and try again.";
        QTest::newRow("code without fixed text") << "other" << "Maintenance until noon.";
    }

    void failureShowsBanner()
    {
        QFETCH(QString, setup);
        QFETCH(QString, banner);
        TestApp app;
        QString password = app.student().password;
        // Wrong password and disabled account are answered by the fake service's own rules, while
        // the other two failures are scripted for the next sign-in request.
        if (setup == "wrong") {
            password += QStringLiteral("x");
        } else if (setup == "disabled") {
            app.service.setAccountDisabled(app.student().id, true);
        } else if (setup == "busy") {
            app.service.script("POST", kLogin,
                               FakeProviderService::failure(429, "TOO_MANY_REQUESTS", "Slow down"));
        } else {
            app.service.script("POST", kLogin,
                               FakeProviderService::failure(503, "MAINTENANCE", "Maintenance until noon."));
        }
        Page page(app);
        fill(page.screen, app.student().email, password);
        page.screen.signInButton()->click();

        QTRY_COMPARE(bannerText(page.screen), banner);
        QVERIFY(!page.screen.form().state().busy);
        // This 429 carries TOO_MANY_REQUESTS, not LOGIN_RATE_LIMITED, so no countdown starts and
        // the button can be used again at once.
        QVERIFY(page.screen.signInButton()->hasAction());
        QCOMPARE(app.authState().status, AuthStatus::unauthenticated);
        // Typed values stay; the next submission clears the banner before it asks again.
        QCOMPARE(page.screen.emailField()->text(), app.student().email);
    }

    // An empty expected text means that the field shows no error. The last column names the field
    // that must get the focus, which is the first invalid one: with both empty it is the e-mail.
    void invalidFieldsSendNothing_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");
        QTest::addColumn<bool>("focusEmail");
        QTest::newRow("empty e-mail") << "" << "secret" << "Email is required" << "" << true;
        QTest::newRow("malformed e-mail") << "ann@example" << "secret" << "Enter a valid email address" << "" << true;
        // Three spaces count as no password, although blanks around a real password are sent as
        // typed.
        QTest::newRow("blank password") << "ann@example.com" << "   " << "" << "Password is required" << false;
        QTest::newRow("both") << "" << "" << "Email is required" << "Password is required" << true;
    }

    void invalidFieldsSendNothing()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);
        QFETCH(bool, focusEmail);
        TestApp app;
        Page page(app);
        // A widget has the keyboard focus only inside the active window, so the focus check below
        // needs this.
        page.screen.activateWindow();
        fill(page.screen, email, password);
        // Before the first attempt editing validates nothing.
        QCOMPARE(page.screen.emailField()->error(), std::nullopt);

        page.screen.signInButton()->click();
        QCOMPARE(page.screen.emailField()->error().value_or(QString()), emailError);
        QCOMPARE(page.screen.passwordField()->error().value_or(QString()), passwordError);
        QTRY_COMPARE(QApplication::focusWidget(),
                     focusEmail ? page.screen.emailField()->edit() : page.screen.passwordField()->edit());
        // Leaves time for a request sent by mistake to arrive; counting at once could give 0 too
        // early.
        processEventsFor(50ms);
        QCOMPARE(app.service.count("POST", kLogin), 0);

        // After the first attempt a field re-validates as it is edited.
        QTest::keyClicks(page.screen.emailField()->edit(), QStringLiteral("x"));
        // The expected result is worked out from the text now in the field, because the added
        // letter changes a different address in each row.
        const bool emailNowValid = !Validators::email(page.screen.emailField()->text());
        QCOMPARE(page.screen.emailField()->error().has_value(), !emailNowValid);
    }

    void deviceLimitShowsDialogAndStaysBusyUntilClosed_data()
    {
        QTest::addColumn<QString>("close");
        QTest::newRow("OK") << "ok";
        QTest::newRow("Escape") << "escape";
    }

    // The sign-in stays pending until the user closes the dialog, so the form must be busy for as
    // long as it is open. Both ways of closing must lead to the same state: a usable button and no
    // session.
    void deviceLimitShowsDialogAndStaysBusyUntilClosed()
    {
        QFETCH(QString, close);
        TestApp app;
        // Two sessions on two different devices use up the limit of 2, so the sign-in from the
        // page would be one too many. The same 2 must appear in the dialog's text.
        app.service.setDeviceLimit(app.student().id, 2);
        app.service.issueSession(app.student().id, QStringLiteral("00000000-0000-4000-8000-00000000000a"));
        app.service.issueSession(app.student().id, QStringLiteral("00000000-0000-4000-8000-00000000000b"));
        Page page(app);
        fill(page.screen, app.student().email, app.student().password);
        page.screen.signInButton()->click();

        QTRY_VERIFY(openDialog());
        AppModalRoute *route = openDialog();
        auto *frame = qobject_cast<AppDialogFrame *>(route->page());
        QVERIFY(frame);
        QCOMPARE(styledTextOf(frame->titleLabel()), QStringLiteral("Device limit reached"));
        const auto *text = qobject_cast<QLabel *>(frame->content());
        QVERIFY(text && styledTextOf(text).contains(QStringLiteral("You've reached the 2-device limit for this account.")));
        // This failure is told by the dialog alone; the banner must not repeat it.
        QVERIFY(!page.screen.errorBanner()->isVisible());
        // Busy while the dialog is open.
        processEventsFor(30ms);
        QVERIFY(page.screen.signInButton()->isLoading());

        if (close == "ok") {
            // value(0) gives null when the dialog has no buttons, so the next check fails cleanly
            // instead of reading past the end of the list.
            auto *ok = qobject_cast<AppButton *>(frame->actions().value(0));
            QVERIFY(ok);
            QCOMPARE(ok->label(), QStringLiteral("OK"));
            ok->click();
        } else {
            QTest::keyClick(route, Qt::Key_Escape);
        }
        QTRY_VERIFY(!page.screen.form().state().busy);
        QVERIFY(!page.screen.signInButton()->isLoading());
        QVERIFY(page.screen.signInButton()->hasAction());
        QCOMPARE(app.authState().status, AuthStatus::unauthenticated);
    }

    // Time moves only when the test advances the manual clock, so the 90 seconds pass at once and
    // each text can be checked exactly. The clock is declared before the app that points to it and
    // so outlives it.
    void rateLimitCountsDownAndRefusesEnter()
    {
        ManualClock clock;
        TestApp app({.clock = &clock});
        app.service.forceLoginRateLimit(90s);
        Page page(app);
        fill(page.screen, app.student().email, app.student().password);
        page.screen.signInButton()->click();

        QTRY_COMPARE(bannerText(page.screen), QStringLiteral("Too many attempts. Try again in 1:30."));
        // Counting down is a state apart from signing in: the button has no action, yet it does
        // not show itself as loading.
        QVERIFY(!page.screen.signInButton()->hasAction());
        QVERIFY(!page.screen.signInButton()->isLoading());
        QCOMPARE(app.service.count("POST", kLogin), 1);

        // Each step is added to the ones before. From 90 seconds, 1 leaves 89 (1:29), 29 more
        // leave 60 (1:00), 1 more leaves 59, where the text changes to plain seconds, and 58 more
        // leave 1.
        const QList<std::pair<std::chrono::milliseconds, QString>> steps{
            {1s, "Too many attempts. Try again in 1:29."},
            {29s, "Too many attempts. Try again in 1:00."},
            {1s, "Too many attempts. Try again in 59 seconds."},
            {58s, "Too many attempts. Try again in 1 seconds."},
        };
        for (const auto &[by, text] : steps) {
            clock.advance(by);
            // Compared without waiting, because advancing the clock must already have updated the
            // banner.
            QCOMPARE(bannerText(page.screen), text);
            // Enter in the password field during the countdown sends nothing.
            pressEnterInPassword(page.screen);
            processEventsFor(20ms);
            QCOMPARE(app.service.count("POST", kLogin), 1);
        }

        // The 90th second ends the countdown: the banner goes, the button works again and no timer
        // may be left on the clock.
        clock.advance(1s);
        QCOMPARE(bannerText(page.screen), QString());
        QVERIFY(page.screen.signInButton()->hasAction());
        QCOMPARE(clock.pendingTimers(), 0);

        // Over: Enter signs in again.
        app.service.clearLoginRateLimits();
        pressEnterInPassword(page.screen);
        QTRY_COMPARE(app.authState().status, AuthStatus::authenticated);
        // One request from the first click and one from this Enter; those pressed during the
        // countdown added none.
        QCOMPARE(app.service.count("POST", kLogin), 2);
    }

    // Covers odd waiting times from the service and a second limit after the first has run out.
    // The two scripted answers are used in order, one for each click.
    void renewedRateLimitRestartsCountdown()
    {
        ManualClock clock;
        TestApp app({.clock = &clock});
        // A wait of 0.4 seconds must show as 1 second, not 0, so the countdown still runs for one
        // tick.
        app.service.script("POST", kLogin,
                           FakeProviderService::failure(429, "LOGIN_RATE_LIMITED", "Wait",
                                                        QJsonObject{{"retryAfterSeconds", 0.4}}));
        // A waiting time that is not a number falls back to 30 seconds.
        app.service.script("POST", kLogin,
                           FakeProviderService::failure(429, "LOGIN_RATE_LIMITED", "Wait",
                                                        QJsonObject{{"retryAfterSeconds", "soon"}}));
        Page page(app);
        fill(page.screen, app.student().email, app.student().password);
        page.screen.signInButton()->click();
        QTRY_COMPARE(bannerText(page.screen), QStringLiteral("Too many attempts. Try again in 1 seconds."));
        clock.advance(1s);
        // The first countdown must be gone entirely before the second click, otherwise the button
        // would refuse it.
        QCOMPARE(page.screen.form().state().countdown, std::nullopt);

        page.screen.signInButton()->click();
        QTRY_COMPARE(bannerText(page.screen), QStringLiteral("Too many attempts. Try again in 30 seconds."));
        clock.advance(29s);
        QCOMPARE(bannerText(page.screen), QStringLiteral("Too many attempts. Try again in 1 seconds."));
        clock.advance(1s);
        QCOMPARE(bannerText(page.screen), QString());
    }

    void enterWhileSigningInSendsNothing()
    {
        ManualClock clock;
        TestApp app({.clock = &clock});
        app.authState();
        // The normal answer is held back for 5 seconds of the manual clock, so the request stays
        // open until the test advances the time, however long the checks in between take.
        app.service.script("POST", kLogin, FakeResponse::fromRoute().withDelay(5s));
        Page page(app);
        fill(page.screen, app.student().email, app.student().password);
        pressEnterInPassword(page.screen);
        QTRY_COMPARE(app.service.count("POST", kLogin), 1);
        QVERIFY(page.screen.form().state().busy);

        // Enter and the button are separate ways to submit, and both must be refused while the
        // first request is open.
        pressEnterInPassword(page.screen);
        page.screen.signInButton()->click();
        processEventsFor(50ms);
        QCOMPARE(app.service.count("POST", kLogin), 1);

        clock.advance(5s);
        QTRY_COMPARE(app.authState().status, AuthStatus::authenticated);
        // Counted again after the answer, in case a refused attempt was kept back and sent once
        // the form was free.
        QCOMPARE(app.service.count("POST", kLogin), 1);
    }

    // The tool tip names what a click will do next, not the present state: "Show password" while
    // the text is hidden.
    void passwordVisibilityToggles()
    {
        TestApp app;
        Page page(app);
        QLineEdit *password = page.screen.passwordField()->edit();
        QAction *eye = page.screen.passwordVisibility().actionOf(password);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(eye->toolTip(), QStringLiteral("Show password"));
        eye->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->toolTip(), QStringLiteral("Hide password"));
    }

    void sessionBannerShowsOnceAsSnackBar()
    {
        TestApp app;
        app.authState();
        await(app.auth().login(app.student().email, app.student().password));
        // Changing the password leaves a message in the session state before any sign-in page
        // exists, so the page must pick it up when it is created, not only when the state changes
        // later.
        await(app.auth().changePassword(app.student().password, QStringLiteral("NewPass123")));
        QCOMPARE(app.authState().bannerMessage, std::optional<QString>(banners::kPasswordChanged));

        QWidget window;
        window.resize(1280, 800);
        // The page is a child of the window whose snack bar host is checked, so the bar outlasts
        // the page when that is deleted below.
        auto *screen = new LoginScreen(*app.container, true, &window);
        screen->resize(window.size());
        window.show();
        SnackBarHost &host = SnackBarHost::of(window);
        QTRY_VERIFY(host.current());
        QCOMPARE(host.current()->text(), QString::fromUtf8(banners::kPasswordChanged));
        // Once shown, the message must be cleared from the session state; this is what keeps the
        // next page from showing it again.
        QTRY_COMPARE(app.authState().bannerMessage, std::nullopt);

        // A new page (the page rebuilt) does not show it again.
        host.hideCurrent();
        delete screen;
        screen = new LoginScreen(*app.container, true, &window);
        // Gives the new page time to show a bar. The old one was hidden before, so any current bar
        // would be a repeat.
        processEventsFor(50ms);
        QVERIFY(!host.current());
    }

    // One window on each side of the change of layout; the logo is 40 high in the wide form and 36
    // in the narrow one.
    void layoutFollowsTheWindowWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("logoHeight");
        QTest::newRow("1280 x 800") << 1280 << 800 << true << 40;
        QTest::newRow("700 x 900") << 700 << 900 << false << 36;
    }

    void layoutFollowsTheWindowWidth()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, wide);
        QFETCH(int, logoHeight);
        TestApp app;
        app.authState();
        // Built with false, unlike in Page, so the page goes through its entrance, which the focus
        // rule at the end depends on.
        LoginScreen screen(*app.container, false);
        screen.resize(width, height);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.activateWindow();
        QTRY_VERIFY(screen.entrance()->isNotified());
        QCOMPARE(screen.isWide(), wide);
        QCOMPARE(int(screen.logo()->logoHeight()), logoHeight);
        // The button must not grow with the window: even at 1280 it stays within 380.
        QCOMPARE(screen.signInButton()->width() <= 380, true);
        // The e-mail field is focused once the fields are in place, in a wide window only.
        QTRY_COMPARE(screen.emailField()->edit()->hasFocus(), wide);
    }
};

// Widgets, focus and windows need a full QApplication, which this macro creates.
QTEST_MAIN(LoginScreenTest)
#include "tst_login_screen.moc"
