// The countdown after a rate-limited sign-in and the new-password checklist.

#include "features/auth/domain/sign_in_rules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace vardek::auth;

// Checks the plain functions behind sign-in and the password forms, with no app, service or
// widget. Each test is a table of inputs and expected results, filled by the slot with the _data
// suffix, which Qt Test calls before it runs the test once per row. The rows sit mostly at the
// edges: the limits of the wait, the change from seconds to minutes, the minimum length and text
// that differs by one character.
class SignInRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A number is rounded and then kept within 1 to 3600 seconds; anything that is not a number
    // gives 30.
    void retryAfter_data()
    {
        QTest::addColumn<QJsonValue>("details");
        QTest::addColumn<int>("seconds");
        QTest::newRow("whole number") << QJsonValue(QJsonObject{{"retryAfterSeconds", 45}}) << 45;
        // 0.4 rounds to 0, which the lower limit lifts to 1, so a countdown never starts at zero.
        QTest::newRow("0.4 rounds up to the minimum") << QJsonValue(QJsonObject{{"retryAfterSeconds", 0.4}}) << 1;
        QTest::newRow("2.5 rounds away from zero") << QJsonValue(QJsonObject{{"retryAfterSeconds", 2.5}}) << 3;
        QTest::newRow("negative") << QJsonValue(QJsonObject{{"retryAfterSeconds", -9}}) << 1;
        QTest::newRow("7200 clamps to an hour") << QJsonValue(QJsonObject{{"retryAfterSeconds", 7200}}) << 3600;
        // A number sent as text is not converted; it counts as missing and gives the default of
        // 30.
        QTest::newRow("text") << QJsonValue(QJsonObject{{"retryAfterSeconds", "45"}}) << 30;
        QTest::newRow("no detail") << QJsonValue(QJsonObject{}) << 30;
        QTest::newRow("details not an object") << QJsonValue(QJsonArray{1}) << 30;
        QTest::newRow("null details") << QJsonValue() << 30;
    }

    void retryAfter()
    {
        QFETCH(QJsonValue, details);
        QFETCH(int, seconds);
        QCOMPARE(retryAfterSeconds(details), seconds);
    }

    // Below 60 the text counts seconds; from 60 on it shows minutes and two-digit seconds, so 90 =
    // 1 * 60 + 30 reads 1:30.
    void countdownText_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "Too many attempts. Try again in 1 seconds.";
        QTest::newRow("59") << 59 << "Too many attempts. Try again in 59 seconds.";
        QTest::newRow("60") << 60 << "Too many attempts. Try again in 1:00.";
        QTest::newRow("90") << 90 << "Too many attempts. Try again in 1:30.";
        // The longest wait retryAfterSeconds() returns; there is no hour part, so it reads 60:00.
        QTest::newRow("3600") << 3600 << "Too many attempts. Try again in 60:00.";
    }

    void countdownText()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(retryCountdownText(seconds), text);
    }

    // "Abcdefg1" has exactly eight characters and "Abcdef1" seven, so the pair marks the limit of
    // the length rule.
    void checklist_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("length");
        QTest::addColumn<bool>("upper");
        QTest::addColumn<bool>("lower");
        QTest::addColumn<bool>("digit");
        QTest::newRow("empty") << "" << false << false << false << false;
        QTest::newRow("all met at 8") << "Abcdefg1" << true << true << true << true;
        QTest::newRow("seven") << "Abcdef1" << false << true << true << true;
        // Nine characters, so the length is met, but the four accented capitals do not count as
        // upper case.
        QTest::newRow("accented letters are not A-Z") << "ÉÀÜÖabcd1" << true << false << true << true;
        QTest::newRow("no digit") << "Abcdefgh" << true << true << true << false;
    }

    // The four flags are compared one by one, so a failure names the rule that went wrong.
    void checklist()
    {
        QFETCH(QString, password);
        QFETCH(bool, length);
        QFETCH(bool, upper);
        QFETCH(bool, lower);
        QFETCH(bool, digit);
        const PasswordChecklist c = passwordChecklist(password);
        QCOMPARE(c.longEnough, length);
        QCOMPARE(c.hasUppercase, upper);
        QCOMPARE(c.hasLowercase, lower);
        QCOMPARE(c.hasDigit, digit);
    }

    // The comparison is exact, so neither blanks nor case are evened out. Two empty texts match,
    // which leaves an empty password to be caught by another rule.
    void confirmation_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << "Abcdef12" << "Abcdef12" << true;
        QTest::newRow("trailing space") << "Abcdef12" << "Abcdef12 " << false;
        QTest::newRow("case") << "Abcdef12" << "abcdef12" << false;
        QTest::newRow("both empty") << "" << "" << true;
    }

    void confirmation()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(bool, matches);
        // A match is reported as no error at all, not as an empty message.
        QCOMPARE(passwordConfirmationError(password, confirmation),
                 matches ? std::nullopt : std::optional<QString>(QStringLiteral("Passwords do not match")));
    }

    // Whitespace goes from the middle of the text too, not only from its ends: the tab, the
    // newline and the no-break space all vanish from inside the address.
    void whitespaceIsTakenOut_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("surrounding spaces") << " ann@example.com " << "ann@example.com";
        QTest::newRow("tab, newline, no-break space") << "a\tn\nn\u00a0@x.io" << "ann@x.io";
        QTest::newRow("nothing to take") << "ann@x.io" << "ann@x.io";
    }

    void whitespaceIsTakenOut()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(withoutWhitespace(typed), kept);
    }
};

// Only core types are used, so no QApplication is needed.
QTEST_GUILESS_MAIN(SignInRulesTest)
#include "tst_sign_in_rules.moc"
