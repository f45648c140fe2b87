// The user records as the service sends them, the bodies the app writes, the job readings and
// the ids that may go into a path.

#include "core/network/api_exception.h"
#include "core/network/json_read.h"
#include "features/administration/users/data/admin_users_repository_impl.h"
#include "features/administration/users/domain/admin_path.h"
#include "features/administration/users/domain/admin_user.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_users;

namespace {

// Checks how user administration data is turned from and into JSON, query parameters and path
// segments by calling the conversion functions directly, with no fixture or service. Most tests
// are table-driven: a slot ending in _data fills the rows, and Qt Test runs the slot of the same
// name once per row, which fetches its columns by name. The user tests start from the complete
// record built here and replace at most one key through with(), so a failing row points at that
// key. The tests share no state and can run in any order.
QJsonObject userJson()
{
    return QJsonObject{
        {"id", "u1"},
        {"email", "ada@example.com"},
        {"firstName", "Ada"},
        {"lastName", "Berg"},
        {"phone", "+46 70 1"},
        {"status", "ACTIVE"},
        {"isEmailVerified", true},
        {"maxDevices", 3},
        {"lastLoginAt", "2026-01-02T10:00:00.000Z"},
        {"createdAt", "2025-01-02T10:00:00.000Z"},
        {"updatedAt", "2025-06-02T10:00:00Z"},
        {"roles", QJsonArray{QJsonObject{{"id", "r-s"}, {"name", "Student"}}}},
    };
}

// Works on its own copy, so the caller's record stays as it was. An Undefined value stands for a
// key that is absent, while Null stays in the object as an explicit null; the readers are tested
// with both.
QJsonObject with(QJsonObject json, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined()) {
        json.remove(key);
    } else {
        json.insert(key, value);
    }
    return json;
}

// Ids follow the position in the list, so roles({"Student", "Administrator"}) gives r0 with
// Student and r1 with Administrator.
QJsonArray roles(std::initializer_list<const char *> names)
{
    QJsonArray out;
    int i = 0;
    for (const char *name : names) {
        out.append(QJsonObject{{"id", QString("r%1").arg(i++)}, {"name", name}});
    }
    return out;
}

} // namespace

class AdminUserRecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAUser()
    {
        const AdminUser user = AdminUser::fromJson(userJson());
        QCOMPARE(user.fullName(), QString("Ada Berg"));
        QCOMPARE(user.phone, std::optional<QString>("+46 70 1"));
        QCOMPARE(user.maxDevices, 3);
        QCOMPARE(user.lastLoginAt->toUTC(), QDateTime(QDate(2026, 1, 2), QTime(10, 0), Qt::UTC));
        QCOMPARE(user.roleNames(), QString("Student"));
        // The device cap applies here through the Student role alone, as the record carries no
        // other role.
        QVERIFY(user.isStudent() && !user.isAdministrator() && user.isSubjectToDeviceCap());
    }

    // A row changes one key, and the other expectation comes from the base record: the status rows
    // expect its limit of 3, and the limit rows expect an account that is not disabled because its
    // status is ACTIVE.
    void deviceLimitAndStatus_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("maxDevices");
        QTest::addColumn<bool>("disabled");
        QTest::newRow("3.0 reads as 3") << "maxDevices" << QJsonValue(3.0) << qint64(3) << false;
        // The fraction is dropped, not rounded: rounding 2.7 would give 3, which is also the base
        // value and would hide a change that was not read.
        QTest::newRow("2.7 is truncated") << "maxDevices" << QJsonValue(2.7) << qint64(2) << false;
        // Null and an absent key both fall back to 2. The base record holds 3, so the fallback can
        // be told apart from the original value.
        QTest::newRow("null is 2") << "maxDevices" << QJsonValue(QJsonValue::Null) << qint64(2) << false;
        QTest::newRow("absent is 2") << "maxDevices" << QJsonValue(QJsonValue::Undefined) << qint64(2) << false;
        QTest::newRow("DISABLED") << "status" << QJsonValue("DISABLED") << qint64(3) << true;
        // Only the exact text DISABLED disables. Other text, such as a different case or an
        // unknown status, reads as active instead of failing the record.
        QTest::newRow("lower-case disabled is active") << "status" << QJsonValue("disabled") << qint64(3) << false;
        QTest::newRow("unknown text is active") << "status" << QJsonValue("LOCKED") << qint64(3) << false;
    }

    void deviceLimitAndStatus()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(qint64, maxDevices);
        QFETCH(bool, disabled);
        const AdminUser user = AdminUser::fromJson(with(userJson(), key, value));
        QCOMPARE(user.maxDevices, maxDevices);
        QCOMPARE(user.status == AdminUserStatus::disabled, disabled);
    }

    void roleFlags_data()
    {
        QTest::addColumn<QJsonArray>("roleList");
        QTest::addColumn<QString>("names");
        QTest::addColumn<bool>("student");
        QTest::addColumn<bool>("admin");
        QTest::newRow("none") << QJsonArray{} << "" << false << false;
        QTest::newRow("both") << roles({"Student", "Administrator"}) << "Student, Administrator" << true << true;
        // The names are shown as they were sent, but the flags need an exact match: the lower-case
        // "administrator" and the trailing space in "student " leave both flags false.
        QTest::newRow("names match exactly") << roles({"administrator", "student "}) << "administrator, student " << false
                                             << false;
        QTest::newRow("instructor only") << roles({"Instructor"}) << "Instructor" << false << false;
    }

    void roleFlags()
    {
        QFETCH(QJsonArray, roleList);
        QFETCH(QString, names);
        QFETCH(bool, student);
        QFETCH(bool, admin);
        const AdminUser user = AdminUser::fromJson(with(userJson(), "roles", roleList));
        QCOMPARE(user.roleNames(), names);
        QCOMPARE(user.isStudent(), student);
        QCOMPARE(user.isAdministrator(), admin);
        // Either role alone brings the account under the cap, so an instructor without one of them
        // is outside it, as is a user with no roles.
        QCOMPARE(user.isSubjectToDeviceCap(), student || admin);
    }

    void neverSignedIn()
    {
        // Null is a valid reading for these two fields and becomes an empty optional. It is
        // neither an error nor replaced by a default, unlike a null maxDevices.
        QVERIFY(!AdminUser::fromJson(with(userJson(), "lastLoginAt", QJsonValue::Null)).lastLoginAt);
        QVERIFY(!AdminUser::fromJson(with(userJson(), "phone", QJsonValue::Null)).phone);
    }

    // The rest of the record stays valid in each row, so the exception can only come from the key
    // that was changed.
    void badRecordsFail_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("no id") << "id" << QJsonValue(QJsonValue::Undefined);
        // A missing list is an error, whereas an empty array is a valid user without roles, as the
        // "none" row of roleFlags shows.
        QTest::newRow("roles missing") << "roles" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("bad created") << "createdAt" << QJsonValue("yesterday");
        // The field may be null, but text that is present must be a real time; month 13, day 45
        // and hour 99 are not quietly read as "never signed in".
        QTest::newRow("bad last login") << "lastLoginAt" << QJsonValue("2026-13-45T99:00:00Z");
        // Numbers and flags are not converted from text: "3" fails here although the number 2.7 is
        // accepted and truncated.
        QTest::newRow("limit as text") << "maxDevices" << QJsonValue("3");
        QTest::newRow("verified as text") << "isEmailVerified" << QJsonValue("true");
    }

    void badRecordsFail()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, AdminUser::fromJson(with(userJson(), key, value)));
    }

    // An unset phone and an empty one differ by request. Create leaves the key out for both;
    // update sends null for the unset phone and "" for the empty one. An unset maxDevices is left
    // out of both bodies, so an update does not send null for it.
    void inputBodies_data()
    {
        QTest::addColumn<std::optional<QString>>("phone");
        QTest::addColumn<std::optional<qint64>>("maxDevices");
        QTest::addColumn<QByteArray>("create");
        QTest::addColumn<QByteArray>("update");
        // The closing brace is missing on purpose: each row appends its remaining keys and closes
        // the object.
        const QByteArray head = R"({"email":"a@x.io","firstName":"A","lastName":"B")";
        QTest::newRow("no phone, no limit")
            << std::optional<QString>() << std::optional<qint64>() << head + R"(,"roleIds":["r1","r2"]})"
            << head + R"(,"phone":null,"roleIds":["r1","r2"]})";
        QTest::newRow("empty phone")
            << std::optional<QString>("") << std::optional<qint64>(4) << head + R"(,"maxDevices":4,"roleIds":["r1","r2"]})"
            << head + R"(,"phone":"","maxDevices":4,"roleIds":["r1","r2"]})";
        QTest::newRow("phone")
            << std::optional<QString>("+1 555") << std::optional<qint64>() << head + R"(,"phone":"+1 555","roleIds":["r1","r2"]})"
            << head + R"(,"phone":"+1 555","roleIds":["r1","r2"]})";
    }

    void inputBodies()
    {
        QFETCH(std::optional<QString>, phone);
        QFETCH(std::optional<qint64>, maxDevices);
        QFETCH(QByteArray, create);
        QFETCH(QByteArray, update);
        const AdminUserInput input{.email = "a@x.io", .firstName = "A", .lastName = "B", .phone = phone,
                                   .maxDevices = maxDevices, .roleIds = {"r1", "r2"}};
        // The comparison is byte for byte, so key order and the lack of white space count too:
        // phone comes before maxDevices, and roleIds comes last.
        QCOMPARE(input.toCreateJson().toJson(), create);
        QCOMPARE(input.toUpdateJson().toJson(), update);
    }

    void jobReadings_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("hasResult");
        QTest::newRow("completed") << QJsonObject{{"jobId", "j"}, {"state", "completed"}, {"result", QJsonObject{{"rowCount", 4}}}}
                                   << int(BulkJobState::completed) << true;
        // A state that is not recognised reads as processing rather than as an error, so a caller
        // that polls until the job is finished would go on reading.
        QTest::newRow("upper case is still processing") << QJsonObject{{"jobId", "j"}, {"state", "COMPLETED"}}
                                                        << int(BulkJobState::processing) << false;
        QTest::newRow("failed") << QJsonObject{{"jobId", "j"}, {"state", "failed"}, {"result", QJsonValue::Null}}
                                << int(BulkJobState::failed) << false;
        // A completed job may lack its result, so code that uses the result has to test the
        // optional and not rely on the state.
        QTest::newRow("completed without result") << QJsonObject{{"jobId", "j"}, {"state", "completed"}}
                                                  << int(BulkJobState::completed) << false;
    }

    void jobReadings()
    {
        QFETCH(QJsonObject, json);
        QFETCH(int, state);
        QFETCH(bool, hasResult);
        // The result reader is passed in as a function, which lets the same status template serve
        // exports here and imports in badJobReadingsFail.
        const auto status = BulkJobStatus<BulkExportResult>::fromJson(json, &BulkExportResult::fromJson);
        QCOMPARE(int(status.state), state);
        QCOMPARE(status.result.has_value(), hasResult);
    }

    void badJobReadingsFail()
    {
        const auto read = [](const QJsonObject &json) {
            return BulkJobStatus<BulkImportResult>::fromJson(json, &BulkImportResult::fromJson);
        };
        QVERIFY_THROWS_EXCEPTION(JsonReadError, read(QJsonObject{{"state", "completed"}}));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, read(QJsonObject{{"jobId", "j"}}));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, read(QJsonObject{{"jobId", "j"}, {"state", "completed"}, {"result", "x"}}));
        // The counts are complete and agree with each other; only the message of the row error is
        // missing. One incomplete row error therefore fails the whole reading instead of being
        // skipped.
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 read(QJsonObject{{"jobId", "j"},
                                                  {"state", "completed"},
                                                  {"result", QJsonObject{{"totalRows", 2}, {"successCount", 1},
                                                                         {"failureCount", 1},
                                                                         {"errors", QJsonArray{QJsonObject{{"row", 2}}}}}}}));
        const auto ok = read(QJsonObject{
            {"jobId", "j"},
            {"state", "completed"},
            {"result", QJsonObject{{"totalRows", 3},
                                   {"successCount", 1},
                                   {"failureCount", 2},
                                   {"errors", QJsonArray{QJsonObject{{"row", 3}, {"message", "bad"}},
                                                         QJsonObject{{"row", 2}, {"message", "worse"}}}}}}});
        QCOMPARE(ok.result->errors.size(), 2);
        // Row errors keep the order in which they were sent: row 3 stays ahead of row 2, so
        // nothing sorts them by row number.
        QCOMPARE(ok.result->errors.first(), (BulkImportRowError{3, "bad"}));
    }

    // Whole maps are compared, so an unexpected extra parameter fails as surely as a missing one.
    // Search text is left out both when it is empty and when it is unset, and sortOrder is sent
    // even without a sort key.
    void searchQuery()
    {
        // Page 1 without text, status, role or sort key: only page, limit and sortOrder.
        QCOMPARE(AdminUsersRepositoryImpl::searchQuery(1, QString(""), {}),
                 (QVariantMap{{"page", 1}, {"limit", 20}, {"sortOrder", "desc"}}));
        // An empty sort key is left out, an empty role id is sent.
        QCOMPARE(AdminUsersRepositoryImpl::searchQuery(
                     3, QString("ann"),
                     UserSearchOptions{.status = AdminUserStatus::disabled, .roleId = QString(""), .sortBy = QString("")}),
                 (QVariantMap{{"page", 3}, {"limit", 20}, {"search", "ann"}, {"status", "DISABLED"}, {"roleId", ""},
                              {"sortOrder", "desc"}}));
        QCOMPARE(AdminUsersRepositoryImpl::searchQuery(
                     2, std::nullopt, UserSearchOptions{.sortBy = QString("email"), .sortOrder = "asc"}),
                 (QVariantMap{{"page", 2}, {"limit", 20}, {"sortBy", "email"}, {"sortOrder", "asc"}}));
    }

    void pathSegments_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("segment");
        QTest::newRow("plain") << "user-1" << "user-1";
        // The slashes become %2F, so the leading dots are only part of one longer segment and no
        // longer a step up to the parent path.
        QTest::newRow("slashes stay inside") << "../users/x/disable" << "..%2Fusers%2Fx%2Fdisable";
        QTest::newRow("query and fragment") << "a?b#c" << "a%3Fb%23c";
        QTest::newRow("empty") << "" << "";
        // Dots are not changed by percent-encoding, and a URL resolver treats a segment of "." or
        // ".." as a step in the path. These ids therefore have to be refused, not encoded.
        QTest::newRow("dot") << "." << "";
        QTest::newRow("dot dot") << ".." << "";
    }

    void pathSegments()
    {
        QFETCH(QString, id);
        QFETCH(QString, segment);
        // An empty expected segment marks the rows in which the id must be refused with an
        // exception; it is not a value that pathSegment may return.
        if (segment.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(ApiException, pathSegment(id));
        } else {
            QCOMPARE(pathSegment(id), segment);
        }
    }
};

// These tests need no windows, so a core application without GUI support is enough. The moc file
// is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(AdminUserRecordsTest)
#include "tst_admin_user_records.moc"
