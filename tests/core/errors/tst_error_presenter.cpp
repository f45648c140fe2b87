// ErrorPresenter: the table from failures to sentences, and its error snack bar. Runs in the time
// zone Europe/Berlin (UTC+1 in March) so that the due date shows its conversion to local time.

#include "core/errors/error_presenter.h"
#include "core/errors/snack_bar.h"
#include "core/network/api_client.h"
#include "support/await.h"
#include "support/manual_clock.h"
#include "support/test_app.h"

#include <QApplication>
#include <QJsonDocument>
#include <QTest>

#include <ctime>

using namespace vardek;
using namespace vardek::test;
using namespace std::chrono_literals;

// Both types are used as test-data columns. The macro specialises a template of Qt's and so has to
// stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(vardek::ErrorCode)
Q_DECLARE_METATYPE(vardek::test::FakeResponse)

namespace {

// The sentence for everything that is not an ApiException; the snack-bar tests expect it too.
const QString kGeneric = QStringLiteral("Something went wrong. Please try again.");
// Differs from every fixed sentence in the table, so finding it in a result shows that the
// service's text was passed through.
const QString kServiceText = QStringLiteral("Text from the service.");

// Wraps the fragment in an object, so "[3]" is parsed as {"details":[3]} and the array comes back
// as the value. Empty input stands for a failure without details and gives a null value.
QJsonValue detailsFrom(const QByteArray &json)
{
    if (json.isEmpty()) {
        return QJsonValue();
    }
    // Through the JSON reader, as the client reads failure bodies.
    return QJsonDocument::fromJson("{\"details\":" + json + "}").object().value(QLatin1String("details"));
}

// Reads the widget tree, so bars that the host no longer reports but that are still on screen are
// counted as well.
QList<AppSnackBar *> visibleBars(QWidget &window)
{
    QList<AppSnackBar *> bars;
    for (AppSnackBar *bar : window.findChildren<AppSnackBar *>()) {
        if (bar->isVisible()) {
            bars.append(bar);
        }
    }
    return bars;
}

} // namespace

// Most tests here call messageFor() and compare sentences; the later ones install a host on a
// local window and check what showSnackBar() puts there. Both functions take either an
// exception_ptr or the exception itself.
class ErrorPresenterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // 09:05 UTC on 4 March is 10:05 in Berlin. If the zone did not take effect, the run stops
        // here and the past-due rows do not fail with hours that are hard to explain.
        QVERIFY2(QDateTime(QDate(2025, 3, 4), QTime(9, 5), Qt::UTC).toLocalTime().time().hour() == 10,
                 "the test needs TZ=Europe/Berlin");
    }

    void apiExceptionMessages_data()
    {
        QTest::addColumn<ErrorCode>("code");
        QTest::addColumn<QString>("message");
        // The details are kept as JSON text and parsed by detailsFrom() when the row runs; empty
        // bytes mean that the failure had no details.
        QTest::addColumn<QByteArray>("details");
        QTest::addColumn<QString>("expected");

        // Codes whose sentence is the service's own text.
        for (ErrorCode code : {ErrorCode::validationError, ErrorCode::internalServerError, ErrorCode::notFound,
                               ErrorCode::unauthorized, ErrorCode::forbidden, ErrorCode::conflict,
                               ErrorCode::databaseError, ErrorCode::invalidRefreshToken, ErrorCode::refreshTokenReused,
                               ErrorCode::deviceRevoked, ErrorCode::murvexUnavailable, ErrorCode::murvexBotBound,
                               ErrorCode::networkError, ErrorCode::unknown}) {
            // The code's wire value names the row, so a failing row says which code it was.
            // Message and expectation are the same text.
            QTest::newRow(qPrintable(wireValue(code))) << code << kServiceText << QByteArray() << kServiceText;
        }
        QTest::newRow("service text shown as it came, spaces and all")
            << ErrorCode::validationError << "  Title must not be empty.  " << QByteArray()
            << "  Title must not be empty.  ";
        // An empty text is shown as empty and is not replaced by the generic sentence.
        QTest::newRow("empty service text has no fallback") << ErrorCode::conflict << "" << QByteArray() << "";

        // Codes with a fixed sentence, whatever the service said.
        const QList<std::pair<ErrorCode, QString>> fixed = {
            {ErrorCode::tooManyRequests, "The server is busy. Wait a moment and try again."},
            {ErrorCode::invalidCredentials, "Incorrect email or password."},
            {ErrorCode::loginRateLimited, "Too many attempts. Try again in a few minutes."},
            {ErrorCode::accountDisabled, "Your account has been disabled. Please contact your administrator."},
            {ErrorCode::invalidResetToken, "This reset link is invalid or has expired. Please request a new one."},
            {ErrorCode::deviceProofInvalid, "This device's registration could not be confirmed. Ask an administrator "
                                            "to log this device out, then sign in again."},
            {ErrorCode::fileTooLarge, "This file is too large to upload."},
            {ErrorCode::quizAttemptExpired, "The time limit for this attempt has expired. It was submitted "
                                            "automatically with whatever answers were saved."},
            {ErrorCode::assignmentAlreadySubmitted, "This assignment has already been submitted. Wait for your "
                                                    "instructor to request a resubmission."},
            {ErrorCode::mustChangePassword, "You must change your password before continuing."},
        };
        // The service's text goes in with each of these codes too, so a row fails if that text
        // wins over the fixed sentence.
        for (const auto &[code, sentence] : fixed) {
            QTest::newRow(qPrintable(wireValue(code))) << code << kServiceText << QByteArray() << sentence;
        }

        // Sentences built from the details; the service's text when the detail is unusable.
        const QString deviceLimit3 = QStringLiteral("You've reached the 3-device limit for this account. Ask an "
                                                    "administrator to reset a device or raise your limit.");
        QTest::newRow("device limit: 3") << ErrorCode::deviceLimitExceeded << kServiceText
                                         << QByteArray(R"({"maxDevices": 3})") << deviceLimit3;
        // The limit must be a JSON number; text that looks like one is not converted.
        QTest::newRow("device limit: text 3") << ErrorCode::deviceLimitExceeded << kServiceText
                                              << QByteArray(R"({"maxDevices": "3"})") << kServiceText;
        // The JSON reader keeps no trace of how a number was written: 3.0 is the number 3.
        QTest::newRow("device limit: 3.0 reads as 3") << ErrorCode::deviceLimitExceeded << kServiceText
                                                      << QByteArray(R"({"maxDevices": 3.0})") << deviceLimit3;
        // A fraction is neither rounded nor cut off to fit the sentence, so the service's text is
        // shown.
        QTest::newRow("device limit: 2.5") << ErrorCode::deviceLimitExceeded << kServiceText
                                           << QByteArray(R"({"maxDevices": 2.5})") << kServiceText;
        QTest::newRow("device limit: no details") << ErrorCode::deviceLimitExceeded << kServiceText << QByteArray()
                                                  << kServiceText;
        // An array has no maxDevices key to look up, so it is treated like missing details.
        QTest::newRow("device limit: details not an object") << ErrorCode::deviceLimitExceeded << kServiceText
                                                             << QByteArray("[3]") << kServiceText;
        QTest::newRow("device limit: other key") << ErrorCode::deviceLimitExceeded << kServiceText
                                                 << QByteArray(R"({"max": 3})") << kServiceText;
        // The sentence is one template with the number put in, so "(s)" is there for 1 as for any
        // other count.
        QTest::newRow("attempt limit: 1, (s) stays") << ErrorCode::quizAttemptLimitReached << kServiceText
                                                     << QByteArray(R"({"maxAttempts": 1})")
                                                     << "You've used all 1 attempt(s) for this quiz.";
        QTest::newRow("attempt limit: null") << ErrorCode::quizAttemptLimitReached << kServiceText
                                             << QByteArray(R"({"maxAttempts": null})") << kServiceText;
        // 09:05 UTC becomes 10:05 in Berlin's winter time. The day has no leading zero, and the
        // hour is on the twelve-hour clock.
        QTest::newRow("past due: UTC instant in local time")
            << ErrorCode::assignmentPastDue << kServiceText << QByteArray(R"({"dueAt": "2025-03-04T09:05:00Z"})")
            << "The due date for this assignment (4 Mar 2025, 10:05 AM) has passed and late submissions are not "
               "allowed.";
        // 16:05 at +05:00 is 11:05 UTC and so 12:05 in Berlin, which also checks that noon reads
        // as PM. The milliseconds are accepted but not shown.
        QTest::newRow("past due: with milliseconds and an offset")
            << ErrorCode::assignmentPastDue << kServiceText
            << QByteArray(R"({"dueAt": "2025-03-04T16:05:00.250+05:00"})")
            << "The due date for this assignment (4 Mar 2025, 12:05 PM) has passed and late submissions are not "
               "allowed.";
        QTest::newRow("past due: unparsable") << ErrorCode::assignmentPastDue << kServiceText
                                              << QByteArray(R"({"dueAt": "next Tuesday"})") << kServiceText;
        // Only text is read as a due date; a number is not taken for a time stamp.
        QTest::newRow("past due: a number") << ErrorCode::assignmentPastDue << kServiceText
                                            << QByteArray(R"({"dueAt": 1741079100})") << kServiceText;
    }
    void apiExceptionMessages()
    {
        QFETCH(ErrorCode, code);
        QFETCH(QString, message);
        QFETCH(QByteArray, details);
        QFETCH(QString, expected);
        // The status is 400 in every row, so the differences between the sentences come from the
        // code, the message and the details alone.
        const ApiException exception(code, message, 400, detailsFrom(details));
        QCOMPARE(ErrorPresenter::messageFor(std::make_exception_ptr(exception)), expected);
        // The overload for a caught exception must give the same sentence as the one that has to
        // open an exception_ptr first.
        QCOMPARE(ErrorPresenter::messageFor(exception), expected);
    }

    // A QString and a string literal can be thrown without deriving from std::exception, so
    // catching that base class would not cover them. A null exception_ptr must not be passed to
    // std::rethrow_exception() at all, yet it has to give the same sentence.
    void otherErrorsReadAsTheGenericSentence()
    {
        QCOMPARE(ErrorPresenter::messageFor(std::make_exception_ptr(std::runtime_error("disk full"))), kGeneric);
        QCOMPARE(ErrorPresenter::messageFor(std::make_exception_ptr(QStringLiteral("a thrown text"))), kGeneric);
        QCOMPARE(ErrorPresenter::messageFor(std::make_exception_ptr("a thrown literal")), kGeneric);
        QCOMPARE(ErrorPresenter::messageFor(std::make_exception_ptr(AwaitTimeout())), kGeneric);
        QCOMPARE(ErrorPresenter::messageFor(std::exception_ptr()), kGeneric);
        QCOMPARE(ErrorPresenter::messageFor(std::logic_error("bug")), kGeneric);
    }

    // Failures as the client really produces them.
    void failuresFromTheClient_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("expected");
        // A dropped connection brings no text from the service, so this sentence has to be
        // supplied on the client's side.
        QTest::newRow("no answer at all") << FakeResponse::drop()
                                          << "A network error occurred. Please try again.";
        // "Slow down." must not appear, since the code for 429 has a fixed sentence. The 404 row
        // is the opposite case, where the service's words reach the user.
        QTest::newRow("429") << FakeProviderService::failure(429, "TOO_MANY_REQUESTS", "Slow down.")
                             << "The server is busy. Wait a moment and try again.";
        QTest::newRow("404 with the service's text") << FakeProviderService::notFound("Course not found.")
                                                     << "Course not found.";
    }
    void failuresFromTheClient()
    {
        QFETCH(FakeResponse, answer);
        TestApp app;
        // The answer is scripted for good and not for one request, so the outcome does not depend
        // on how many requests the client makes.
        app.service.scriptForever("GET", QStringLiteral("/courses/c1"), answer);
        std::exception_ptr failure;
        try {
            vardek::test::await(app.api->get(QStringLiteral("/courses/c1"), {}, true));
        } catch (const ApiException &) {
            // current_exception() keeps the failure alive after the handler ends. Other exception
            // types are not caught and fail the test; a call that succeeds leaves the pointer
            // null, which the next check reports.
            failure = std::current_exception();
        }
        QVERIFY(failure);
        QTEST(ErrorPresenter::messageFor(failure), "expected");
    }

    void snackBarShowsTheMessageOnInk()
    {
        QWidget window;
        window.resize(800, 600);
        auto *page = new QWidget(&window);
        ManualClock clock;
        SnackBarHost &host = SnackBarHost::install(window, clock);
        window.show();

        // The call gets the page, a child of the window, and the bar still has to appear at the
        // window's host.
        ErrorPresenter::showSnackBar(page, std::make_exception_ptr(ApiException(ErrorCode::notFound, "Gone.")));
        QVERIFY(host.current());
        QCOMPARE(host.current()->text(), QStringLiteral("Gone."));
        // Unlike the bars of AppFeedback, an error bar from here has no tone set; its colours are
        // checked separately.
        QVERIFY(!host.current()->content().tone);
        QCOMPARE(host.current()->colors(), (SnackBarColors{QColor(0xFF171717), Qt::white}));
        const QImage picture = host.current()->grab().toImage();
        QCOMPARE(QColor(picture.pixel(4, picture.height() / 2)), QColor(0xFF171717));

        // Dismissed after four seconds.
        clock.advance(3999ms);
        // 3999 ms plus 1 ms make up the full four seconds, so both sides of the limit are checked.
        QVERIFY(host.current());
        clock.advance(1ms);
        QVERIFY(!host.current());
        QVERIFY(visibleBars(window).isEmpty());
    }

    // The bar stays away for the code itself, whether or not the details would allow the sentence
    // with the number of devices to be built.
    void deviceLimitIsSilent_data()
    {
        QTest::addColumn<QByteArray>("details");
        QTest::newRow("with maxDevices") << QByteArray(R"({"maxDevices": 3})");
        QTest::newRow("without details") << QByteArray();
    }
    void deviceLimitIsSilent()
    {
        QFETCH(QByteArray, details);
        QWidget window;
        ManualClock clock;
        SnackBarHost &host = SnackBarHost::install(window, clock);
        window.show();
        // messageFor() does have a sentence for this code; only showSnackBar() leaves it out. Both
        // overloads are called below, so neither can skip the rule.
        const ApiException limit(ErrorCode::deviceLimitExceeded, kServiceText, 403, detailsFrom(details));

        ErrorPresenter::showSnackBar(&window, std::make_exception_ptr(limit));
        ErrorPresenter::showSnackBar(&window, limit);
        QVERIFY(!host.current());

        // Nor does it take away a bar that is showing.
        ErrorPresenter::showSnackBar(&window, std::runtime_error("x"));
        AppSnackBar *shown = host.current();
        ErrorPresenter::showSnackBar(&window, limit);
        // Comparing the pointers shows that the same bar is still up. A new bar with the same text
        // would pass a check of the text alone.
        QCOMPARE(host.current(), shown);
        QCOMPARE(shown->text(), kGeneric);
    }

    void secondErrorReplacesTheFirst()
    {
        QWidget window;
        window.resize(800, 600);
        ManualClock clock;
        SnackBarHost &host = SnackBarHost::install(window, clock);
        window.show();

        ErrorPresenter::showSnackBar(&window, ApiException(ErrorCode::conflict, "First."));
        // The first bar would end at 4 s. The second comes at 3 s, so it must still be there at 6
        // s and be gone at 7 s.
        clock.advance(3s);
        ErrorPresenter::showSnackBar(&window, ApiException(ErrorCode::conflict, "Second."));
        const QList<AppSnackBar *> bars = visibleBars(window);
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.first()->text(), QStringLiteral("Second."));

        // The second bar has its own four seconds.
        clock.advance(3s);
        QCOMPARE(host.current()->text(), QStringLiteral("Second."));
        clock.advance(1s);
        QVERIFY(!host.current());
    }
};

// Takes the place of QTEST_MAIN because the time zone must be set before the application and the
// tests run.
int main(int argc, char *argv[])
{
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read TZ again; changing the variable alone need not affect a zone that
    // has already been loaded.
    tzset();
    QApplication app(argc, argv);
    ErrorPresenterTest test;
    // qExec() returns a non-zero value when tests fail, which becomes the exit status of the
    // program.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_error_presenter.moc"
