/*
 * Checks the messages that the form validators give for typed text, with one table of values and
 * expected messages per validator. A validator returns an optional message; the tests flatten it
 * to a text in which empty stands for acceptance, so the tables need only string columns. Values
 * sit at both sides of each limit, and several break more than one rule to fix which message wins.
 * Email, required and length checks trim the value first, whereas the password check takes it as
 * typed.
 */
#include "core/utils/validators.h"

#include <QTest>

using namespace vardek;

namespace {

// The message, or an empty text when the value is acceptable.
QString shown(const std::optional<QString> &result)
{
    // An accepted value and a message that is itself empty look the same afterwards, so a
    // validator returning an empty message would pass as acceptance.
    return result.value_or(QString());
}

// One message covers all three missing classes, so the rows that expect it differ in the class
// they lack and not in the text.
const QString kComplexity = QStringLiteral("Password must contain an uppercase letter, a lowercase letter, and a number");

} // namespace

class ValidatorsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void email_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // A null string, an empty one and one of blanks and tabs all count as missing and get this
        // message, not the one about a malformed address.
        QTest::newRow("no value") << QString() << "Email is required";
        QTest::newRow("empty") << "" << "Email is required";
        QTest::newRow("spaces only") << "   \t " << "Email is required";
        QTest::newRow("plain address") << "amara@halvora.example" << "";
        QTest::newRow("spaces around are trimmed") << "  amara@halvora.example  " << "";
        QTest::newRow("upper case") << "AMARA@HALVORA.EXAMPLE" << "";
        QTest::newRow("no dot after the @") << "amara@localhost" << "Enter a valid email address";
        // A dot in the part before the @ does not help; it has to stand after the @ with at least
        // one character on each side.
        QTest::newRow("dot only before the @") << "amara.okafor@localhost" << "Enter a valid email address";
        QTest::newRow("space inside") << "amara okafor@halvora.example" << "Enter a valid email address";
        // Whitespace beyond the ASCII blank is refused inside an address too.
        QTest::newRow("non-breaking space inside") << QStringLiteral("amara\u00A0o@halvora.example")
                                                   << "Enter a valid email address";
        QTest::newRow("two @") << "amara@@halvora.example" << "Enter a valid email address";
        QTest::newRow("nothing before the @") << "@halvora.example" << "Enter a valid email address";
        QTest::newRow("dot right after the @") << "amara@.example" << "Enter a valid email address";
        QTest::newRow("ends with a dot") << "amara@halvora." << "Enter a valid email address";
        QTest::newRow("a dot with a character on each side suffices") << "a@b.c" << "";
    }
    void email()
    {
        QFETCH(QString, value);
        QTEST(shown(Validators::email(value)), "expected");
    }

    void requiredField_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("maxLength"); // -1: none
        QTest::addColumn<QString>("expected");
        const QString hundred(100, QLatin1Char('x'));
        QTest::newRow("no value") << QString() << 100 << "First name is required";
        QTest::newRow("spaces only") << "    " << 100 << "First name is required";
        QTest::newRow("a name") << "Amara" << 100 << "";
        // 104 characters as typed, but 100 after trimming, which is exactly the limit and still
        // accepted.
        QTest::newRow("100 characters after trimming") << "  " + hundred + "  " << 100 << "";
        QTest::newRow("101 characters") << hundred + "y" << 100 << "Must be at most 100 characters";
        QTest::newRow("no limit") << QString(5000, QLatin1Char('x')) << -1 << "";
        // Each of these faces is two UTF-16 units.
        const QString fifty = QStringLiteral("\U0001F600").repeated(50);
        // Length is counted in UTF-16 units, as QString does: 50 * 2 = 100 just fits, and one more
        // letter makes 101.
        QTest::newRow("50 faces are 100 units") << fifty << 100 << "";
        QTest::newRow("50 faces and a letter are 101 units") << fifty + "x" << 100 << "Must be at most 100 characters";
    }
    void requiredField()
    {
        QFETCH(QString, value);
        QFETCH(int, maxLength);
        // The int column cannot hold "no limit", so -1 stands for it and becomes an empty optional
        // here.
        const auto limit = maxLength < 0 ? std::nullopt : std::optional<int>(maxLength);
        // The caller supplies the text for a missing value, while the validator builds the text
        // about the length from the limit.
        QTEST(shown(Validators::requiredField(value, QStringLiteral("First name is required"), limit)), "expected");
    }

    void maxLength_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // Missing text is fine here, in contrast to requiredField: this check limits the length
        // and does not demand a value.
        QTest::newRow("no value") << QString() << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("200 characters") << QString(200, QLatin1Char('s')) << "";
        // 203 characters as typed and 200 once trimmed, so the limit applies to the trimmed text.
        QTest::newRow("200 characters and spaces") << "  " + QString(200, QLatin1Char('s')) + " " << "";
        QTest::newRow("201 characters") << QString(201, QLatin1Char('s')) << "Must be at most 200 characters";
    }
    void maxLength()
    {
        QFETCH(QString, value);
        QTEST(shown(Validators::maxLength(value, 200)), "expected");
    }

    void newPassword_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no value") << QString() << "Password is required";
        QTest::newRow("empty") << "" << "Password is required";
        // Contains all three classes, so only the length can be the reason for the refusal.
        QTest::newRow("7 characters") << "Abcde12" << "Password must be at least 8 characters";
        QTest::newRow("exactly 8, all three classes") << "Abcdef12" << "";
        QTest::newRow("no upper-case letter") << "abcdef12" << kComplexity;
        QTest::newRow("no lower-case letter") << "ABCDEF12" << kComplexity;
        QTest::newRow("no digit") << "Abcdefgh" << kComplexity;
        QTest::newRow("classes anywhere, in any order") << "12345678zZ" << "";
        // Passwords are not trimmed: eight blanks pass the length check and fail only for lack of
        // letters and digits. Three blanks in the next row are too short rather than missing.
        QTest::newRow("spaces only are not empty") << QString(8, QLatin1Char(' ')) << kComplexity;
        QTest::newRow("short spaces are checked by length") << "   " << "Password must be at least 8 characters";
        QTest::newRow("spaces and symbols are allowed") << " Ab1 #!? " << "";
        // Eight characters long, but only A-Z, a-z and 0-9 count towards the classes, so the
        // umlauts supply neither an upper-case nor a lower-case letter.
        QTest::newRow("non-ASCII letters do not count") << QStringLiteral("ÄÖÜäöü12") << kComplexity;
        QTest::newRow("non-ASCII digits do not count") << QStringLiteral("Abcdefg\u0663") << kComplexity;
        // 3 + 125 = 128 characters is the longest accepted password; the next row adds one more
        // and keeps all classes, so the upper limit alone refuses it.
        QTest::newRow("128 characters") << "Ab1" + QString(125, QLatin1Char('x')) << "";
        QTest::newRow("129 characters") << "Ab1" + QString(126, QLatin1Char('x'))
                                        << "Password must be at most 128 characters";
    }
    void newPassword()
    {
        QFETCH(QString, value);
        QTEST(shown(Validators::newPassword(value)), "expected");
    }
};

QTEST_GUILESS_MAIN(ValidatorsTest)
#include "tst_validators.moc"
