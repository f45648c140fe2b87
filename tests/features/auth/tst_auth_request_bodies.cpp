// The sign-in, token refresh and password reset bodies go out with their keys in the order the
// service documents, not in QJsonObject's alphabetical order.

#include "features/auth/application/auth_controller.h"
#include "support/await.h"
#include "support/test_app.h"

#include <QTest>

using namespace vardek;
using namespace vardek::test;

namespace {

// The body's top-level keys in the order they were sent.
QStringList keyOrder(const QByteArray &body)
{
    QStringList keys;
    // Counts open braces and brackets. Keys of the outer object are met at depth 1, so names
    // inside a nested value such as device are passed over.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    QByteArray current;
    // True only where the next string at depth 1 is a key: after the opening brace or a comma. For
    // {"a":"b","c":{"d":1}} the result is a, c: "b" comes after the flag was cleared, and "d" lies
    // at depth 2.
    bool expectKey = false;
    for (const char c : body) {
        if (inString) {
            // The character after a backslash is taken as it is, so an escaped quote does not end
            // the string. Escapes stay undecoded in the collected text.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
                if (depth == 1 && expectKey) {
                    keys << QString::fromUtf8(current);
                    // Cleared at once, so that a text value following the key is not taken for
                    // another key.
                    expectKey = false;
                }
                continue;
            }
            current.append(c);
            continue;
        }
        if (c == '"') {
            inString = true;
            current.clear();
        } else if (c == '{' || c == '[') {
            ++depth;
            expectKey = depth == 1 && c == '{';
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return keys;
}

} // namespace

// Each test brings about one request, takes the last one the fake service received on that path
// and compares the raw body. Parsing it into a QJsonObject first would sort the keys and hide the
// order under test.
class AuthRequestBodiesTest : public QObject {
    Q_OBJECT

private slots:
    void signInSendsEmailPasswordDevice()
    {
        TestApp app;
        await(app.auth().login(app.student().email, app.student().password));
        const auto request = app.service.last("POST", "/auth/login");
        QVERIFY(request);
        // The extra parentheses keep the commas of the list from splitting the macro's arguments.
        QCOMPARE(keyOrder(request->body), (QStringList{"email", "password", "device"}));
        QVERIFY(request->body.contains("\"device\":{\"deviceIdentifier\":"));
    }

    void refreshSendsTokenThenProof()
    {
        TestApp app;
        await(app.auth().login(app.student().email, app.student().password));
        app.service.expireAccessTokens();
        // The refresh is not called directly: asking for /auth/me with an expired access token is
        // what sets it off.
        await(app.api->get(QStringLiteral("/auth/me")));
        const auto request = app.service.last("POST", "/auth/refresh");
        QVERIFY(request);
        QCOMPARE(keyOrder(request->body), (QStringList{"refreshToken", "deviceProof"}));
    }

    void resetSendsTokenThenNewPassword()
    {
        TestApp app;
        const QString token = app.service.mintResetToken(app.student().email);
        // The method takes the new password first and the token second, while the body must carry
        // them the other way round.
        await(app.auth().resetPassword(QStringLiteral("New#Password2026"), token));
        const auto request = app.service.last("POST", "/auth/reset-password");
        QVERIFY(request);
        QCOMPARE(keyOrder(request->body), (QStringList{"token", "newPassword"}));
    }
};

QTEST_GUILESS_MAIN(AuthRequestBodiesTest)
#include "tst_auth_request_bodies.moc"
