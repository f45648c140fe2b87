// Reading and writing the session records: the signed-in user, the sign-in answer and the
// chat-service session.

#include "core/network/json_read.h"
#include "features/auth/domain/auth_records.h"
#include "features/auth/domain/authenticated_user.h"

#include <QJsonDocument>
#include <QTest>

using namespace vardek;
using namespace vardek::auth;

namespace {

// A text that does not parse gives an empty object rather than an error, so a typo in a literal
// shows up later as a missing key.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Complete, valid user that the reading rows change one key at a time. Its maxDevices of 3 differs
// from the 2 read when the key is absent, so a row can tell a value that was read from the
// fallback.
const char *const kUser =
    R"({"id":"u1","email":"a@b.example","firstName":"Ada","lastName":"Lovelace","mustChangePassword":false,)"
    R"("maxDevices":3,"roles":["Student"],"permissions":["courses.read"]})";

// Returns a fresh copy of kUser with one key replaced or left out, so a row's outcome can come
// from that key alone.
QJsonObject userWith(const QString &key, const QJsonValue &value)
{
    QJsonObject user = parse(kUser);
    // Undefined stands for a key that is not there. A default QJsonValue() is null instead and
    // goes into the object as null, which lets the rows test absent and null separately.
    if (value.isUndefined()) {
        user.remove(key);
    } else {
        user.insert(key, value);
    }
    return user;
}

} // namespace

class AuthRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row changes one key of kUser. Rows with reads set to false expect an exception, and
    // their 0 and empty list are fillers that are not compared.
    void userReadingRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<int>("maxDevices");
        QTest::addColumn<QStringList>("roles");

        const QJsonValue absent(QJsonValue::Undefined);
        QTest::newRow("maxDevices absent") << "maxDevices" << absent << true << 2 << QStringList{"Student"};
        // Null is read like an absent key: both give 2 devices, while the roles stay as kUser has
        // them.
        QTest::newRow("maxDevices null") << "maxDevices" << QJsonValue() << true << 2 << QStringList{"Student"};
        QTest::newRow("maxDevices 3.0") << "maxDevices" << QJsonValue(3.0) << true << 3 << QStringList{"Student"};
        // The fraction is cut off, not rounded: 4.7 reads as 4, where rounding would give 5.
        QTest::newRow("maxDevices 4.7 truncated") << "maxDevices" << QJsonValue(4.7) << true << 4 << QStringList{"Student"};
        QTest::newRow("maxDevices text") << "maxDevices" << QJsonValue("3") << false << 0 << QStringList{};
        // Roles may be absent or null and then read as an empty list. Permissions have no such
        // fallback, and the same two inputs are refused further down.
        QTest::newRow("roles absent") << "roles" << absent << true << 3 << QStringList{};
        QTest::newRow("roles null") << "roles" << QJsonValue() << true << 3 << QStringList{};
        QTest::newRow("roles not texts") << "roles" << QJsonValue(QJsonArray{1}) << false << 0 << QStringList{};
        QTest::newRow("permissions absent") << "permissions" << absent << false << 0 << QStringList{};
        QTest::newRow("permissions null") << "permissions" << QJsonValue() << false << 0 << QStringList{};
        QTest::newRow("id a number") << "id" << QJsonValue(7) << false << 0 << QStringList{};
        QTest::newRow("email absent") << "email" << absent << false << 0 << QStringList{};
        QTest::newRow("mustChangePassword text") << "mustChangePassword" << QJsonValue("no") << false << 0
                                                 << QStringList{};
    }

    // Refused rows end right after the exception check; the others go on to compare the two fields
    // that have a fallback.
    void userReadingRules()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, reads);
        QFETCH(int, maxDevices);
        QFETCH(QStringList, roles);

        const QJsonObject json = userWith(key, value);
        if (!reads) {
            QVERIFY_THROWS_EXCEPTION(JsonReadError, AuthenticatedUser::fromJson(json));
            return;
        }
        const AuthenticatedUser user = AuthenticatedUser::fromJson(json);
        QCOMPARE(user.maxDevices, maxDevices);
        QCOMPARE(user.roles, roles);
    }

    // Either the role or the permission is enough to make an administrator. Being one does not by
    // itself allow reading the audit, which needs its own permission.
    void administratorRule_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("audit");

        QTest::newRow("Administrator role, no permissions") << QStringList{"Administrator"} << QStringList{} << true << false;
        QTest::newRow("users.delete, no roles") << QStringList{} << QStringList{"users.delete"} << true << false;
        // The role name is matched with its case, so "administrator" is not "Administrator".
        QTest::newRow("lower-case role") << QStringList{"administrator"} << QStringList{} << false << false;
        QTest::newRow("student with audit.read") << QStringList{"Student"} << QStringList{"audit.read"} << false << true;
    }

    void administratorRule()
    {
        QFETCH(QStringList, roles);
        QFETCH(QStringList, permissions);
        QFETCH(bool, administrator);
        QFETCH(bool, audit);

        // The two lists are set directly, without JSON, so both answers rest on roles and
        // permissions while the other fields keep their defaults.
        AuthenticatedUser user;
        user.roles = roles;
        user.permissions = permissions;
        QCOMPARE(user.isAdministrator(), administrator);
        QCOMPARE(user.canReadAudit(), audit);
    }

    // Reading, writing and reading again must give an equal user. The key count guards the written
    // form separately: kUser has 8 keys and toJson must write 8, so a field added to or dropped
    // from the output fails here.
    void userRoundTripsThroughJson()
    {
        const AuthenticatedUser user = AuthenticatedUser::fromJson(parse(kUser));
        QCOMPARE(AuthenticatedUser::fromJson(user.toJson()), user);
        QCOMPARE(user.fullName(), QStringLiteral("Ada Lovelace"));
        QCOMPARE(user.copyWith(5).maxDevices, 5);
        QCOMPARE(user.toJson().keys().size(), 8);
    }

    // One answer is changed step by step: a null deviceProof reads as no value, a text is kept,
    // and a missing lifetime is refused.
    void signInAnswer()
    {
        QJsonObject answer{{"accessToken", "a"}, {"refreshToken", "r"}, {"accessTokenExpiresInSeconds", 900},
                           {"user", parse(kUser)}, {"deviceProof", QJsonValue()}};
        const AuthResult result = AuthResult::fromJson(answer);
        QCOMPARE(result.user.id, QStringLiteral("u1"));
        QVERIFY(!result.deviceProof);

        answer.insert("deviceProof", "proof-1");
        QCOMPARE(AuthResult::fromJson(answer).deviceProof, std::optional<QString>(QStringLiteral("proof-1")));

        // Unlike the device proof, the token lifetime has no fallback, so the whole answer is
        // refused.
        answer.remove("accessTokenExpiresInSeconds");
        QVERIFY_THROWS_EXCEPTION(JsonReadError, AuthResult::fromJson(answer));
    }

    // The error must carry the full dotted path from the outer object. A bare "permissions" would
    // not tell which level of the answer was wrong.
    void nestedUserErrorNamesItsPlace()
    {
        QJsonObject user = parse(kUser);
        user.remove("permissions");
        const QJsonObject answer{{"accessToken", "a"}, {"refreshToken", "r"}, {"accessTokenExpiresInSeconds", 900},
                                 {"user", user}};
        try {
            AuthResult::fromJson(answer);
            // Reached only if reading did not throw; without it the test would pass with nothing
            // checked.
            QFAIL("the answer was read");
        } catch (const JsonReadError &error) {
            QCOMPARE(error.path(), QStringLiteral("user.permissions"));
        }
    }

    // The refresh token may be absent or null and then reads as empty, and the organisation may be
    // absent. A date of the wrong type and missing required keys are refused.
    void chatSessionAnswer()
    {
        QJsonObject answer{{"accessToken", "m"}, {"role", "member"}, {"expiresAt", "2026-01-01T00:00:00Z"}};
        MurvexSession session = MurvexSession::fromJson(answer);
        QCOMPARE(session.refreshToken, QString());
        QVERIFY(!session.organizationId);

        answer.insert("refreshToken", QJsonValue());
        answer.insert("userId", "mu1");
        session = MurvexSession::fromJson(answer);
        QCOMPARE(session.refreshToken, QString());
        QCOMPARE(session.userId, std::optional<QString>(QStringLiteral("mu1")));

        answer.insert("expiresAt", 5);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, MurvexSession::fromJson(answer));
        // The number is taken out first, so the next exception comes from missing keys and not
        // from the wrong type left by the step before.
        answer.remove("expiresAt");
        answer.remove("role");
        QVERIFY_THROWS_EXCEPTION(JsonReadError, MurvexSession::fromJson(answer));
    }
};

// The records need no widgets, so the test runs on a QCoreApplication without a display.
QTEST_GUILESS_MAIN(AuthRecordsTest)
#include "tst_auth_records.moc"
