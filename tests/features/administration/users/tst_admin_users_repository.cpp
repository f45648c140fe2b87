// The user repository against the fake service: the requests it sends, the conflict of an e-mail
// in use, ids that cannot leave their segment, and the bulk jobs with real workbooks (the upload
// read back by the service, row errors, the export's workbook downloaded and read).

#include "core/network/api_exception.h"
#include "features/administration/users/application/admin_users_providers.h"
#include "features/administration/people_fixture.h"
#include "support/await.h"
#include "support/user_workbook.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_users;

// Drives the user repository against a fake service and checks both sides: the value or
// ApiException the caller gets, and the request or account state the service holds afterwards.
// Each test works on a new fixture, from whose container the repository is read, and test::await
// turns an asynchronous call into a plain value or a thrown exception. Requests are looked up by
// method and route pattern, such as "/users/:id". The bulk tests write real files, queue a job and
// then read its status by job id.
class AdminUsersRepositoryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PeopleFixture> f_;
    // Unlike the fixture, the directory lives as long as the test object. Tests and data rows
    // share it, so a file name used twice refers to the same file.
    QTemporaryDir files_;
    // Looked up on each call, so no repository is kept in a member after its fixture has been
    // destroyed.
    std::shared_ptr<AdminUsersRepository> repository() { return f_->container().read(adminUsersRepositoryProvider); }

    // Stops the run with qFatal because QVERIFY returns without a value on failure, which does not
    // compile in a function that returns a path.
    QString workbook(const QString &name, const QStringList &header, const QList<QStringList> &rows)
    {
        const QString path = files_.filePath(name);
        if (!test::writeWorkbook(path, header, rows)) {
            qFatal("workbook not written");
        }
        return path;
    }

    // Reads at most five times without waiting between readings, so it relies on the fake
    // finishing a job after a few readings and not after some time. qFatal does not return, so no
    // status is needed after the loop.
    BulkJobStatus<BulkImportResult> importUntilDone(const QString &path)
    {
        const QString jobId = test::await(repository()->enqueueBulkImport(path));
        for (int i = 0; i < 5; ++i) {
            auto status = test::await(repository()->getBulkImportStatus(jobId));
            if (status.isFinished()) {
                return status;
            }
        }
        qFatal("the import did not finish");
    }

private Q_SLOTS:
    // Runs before each test and each data row, so disabled accounts, created users and request
    // counts do not carry over into the next one.
    void init()
    {
        f_ = std::make_unique<test::PeopleFixture>();
    }
    void cleanup() { f_.reset(); }

    void searchesWithTheQueryItWasGiven()
    {
        // The student is disabled first so that the status filter has an account to match; the
        // search text alone would not show that the filter was applied.
        f_->service().setAccountDisabled(f_->app->student().id, true);
        const auto page = test::await(repository()->search(
            1, QString("okafor"), UserSearchOptions{.status = AdminUserStatus::disabled, .sortBy = QString("email")}));
        QCOMPARE(page.items.size(), 1);
        QCOMPARE(page.items.first().email, QString("student@halvora.example"));
        QCOMPARE(page.items.first().status, AdminUserStatus::disabled);
        const auto request = f_->service().last("GET", "/users");
        QCOMPARE(request->queryValue("search"), QString("okafor"));
        QCOMPARE(request->queryValue("status"), QString("DISABLED"));
        QCOMPARE(request->queryValue("sortBy"), QString("email"));
        // The options set no order, so this is the default that goes out along with the sort key.
        QCOMPARE(request->queryValue("sortOrder"), QString("desc"));
        // An unset role filter must be absent from the query, because an empty role id is a value
        // that would be sent.
        QVERIFY(!request->hasQuery("roleId"));
    }

    void createsAndRefusesAnEmailInUse()
    {
        // The phone is empty rather than unset, which checks that create leaves the key out
        // instead of sending "".
        const AdminUserInput input{.email = "new@halvora.example", .firstName = "Nina", .lastName = "Holm",
                                   .phone = QString(""), .roleIds = {test::PeopleModule::roleIdOf("Student")}};
        const AdminUser created = test::await(repository()->create(input));
        QCOMPARE(created.fullName(), QString("Nina Holm"));
        QVERIFY(created.isStudent());
        QVERIFY(!f_->service().last("POST", "/users")->jsonObject().contains("phone"));
        try {
            // The same input goes out again, so the address made by the first create is what
            // causes the conflict. The handler below checks both the HTTP status and the error
            // code derived for it.
            test::await(repository()->create(input));
            QFAIL("a second create with the same e-mail succeeded");
        } catch (const ApiException &error) {
            QCOMPARE(error.statusCode(), 409);
            QCOMPARE(error.errorCode(), ErrorCode::conflict);
        }
    }

    void updateClearsThePhoneWithNull()
    {
        const QString id = f_->app->student().id;
        // Gives the account a phone first; without one, an empty phone after the update would
        // prove nothing.
        f_->people.setUserDetails(id, {.phone = QString("+46 1")});
        const AdminUser before = test::await(repository()->getById(id));
        QCOMPARE(before.phone, std::optional<QString>("+46 1"));
        // The other details are copied from the record just read, and the phone is left unset. In
        // an update that means null, which clears the stored number instead of leaving it alone.
        const AdminUser after = test::await(repository()->update(
            id, AdminUserInput{.email = before.email, .firstName = before.firstName, .lastName = before.lastName,
                               .roleIds = before.roleIds()}));
        QVERIFY(!after.phone);
        QCOMPARE(f_->service().last("PATCH", "/users/:id")->jsonObject().value("phone"), QJsonValue(QJsonValue::Null));
    }

    void disableEnableAndPassword()
    {
        const QString id = f_->app->student().id;
        QCOMPARE(test::await(repository()->disable(id)).status, AdminUserStatus::disabled);
        // Looks at the account held by the service, so the test does not rest only on the record
        // returned by the call.
        QVERIFY(f_->app->student().disabled);
        QCOMPARE(test::await(repository()->enable(id)).status, AdminUserStatus::active);
        test::await(repository()->setPassword(id, "Fresh#Pass2026", true));
        // The exact body is compared, which also pins that the third argument goes out as
        // mustChangePassword.
        QCOMPARE(f_->service().last("PATCH", "/users/:id/password")->body,
                 QByteArray(R"({"password":"Fresh#Pass2026","mustChangePassword":true})"));
        QVERIFY(f_->app->student().mustChangePassword);
        QCOMPARE(test::await(repository()->listRoles()).size(), 3);
    }

    void idsThatWouldLeaveTheirSegmentSendNothing_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
    }

    // Three different calls must refuse the id. The unchanged request total shows that the
    // exception came before sending and was not the service's answer to a request.
    void idsThatWouldLeaveTheirSegmentSendNothing()
    {
        QFETCH(QString, id);
        const int before = f_->service().server().requests().size();
        QVERIFY_THROWS_EXCEPTION(ApiException, test::await(repository()->disable(id)));
        QVERIFY_THROWS_EXCEPTION(ApiException, test::await(repository()->getBulkImportStatus(id)));
        QVERIFY_THROWS_EXCEPTION(ApiException, test::await(repository()->getById(id)));
        QCOMPARE(f_->service().server().requests().size(), before);
    }

    void aJobIdWithSlashesStaysOneSegment()
    {
        const int disables = f_->service().count("PATCH", "/users/:id/disable");
        // This id is encoded and sent, so here the exception follows a request, unlike the ids
        // that are refused beforehand.
        QVERIFY_THROWS_EXCEPTION(ApiException, test::await(repository()->getBulkImportStatus("../users/x/disable")));
        QCOMPARE(f_->service().count("PATCH", "/users/:id/disable"), disables);
        // The whole id went as one encoded segment; nothing reached the disable route.
        const QList<test::RecordedRequest> &all = f_->service().server().requests();
        // The raw target is compared because a decoded path would show plain slashes and hide
        // whether the id stayed in one segment.
        QVERIFY(std::any_of(all.begin(), all.end(), [](const test::RecordedRequest &r) {
            return r.target == QByteArray("/api/v1/users/bulk-import/..%2Fusers%2Fx%2Fdisable");
        }));
    }

    void importsAWorkbookWithRowErrors()
    {
        // Error rows are numbered as in the sheet, with the header as row 1. Lena is row 2 and Ida
        // row 6, and both are imported. Row 3 has a malformed address, row 4 an address already in
        // use and row 5 an unknown role, which rejects the row even though its other role exists.
        // That makes 2 + 3 = 5 rows. The space after the comma in Ida's role list is accepted.
        const QString path = workbook("users.xlsx", {"email", "firstName", "lastName", "phone", "roleIds"},
                                      {{"lena@example.com", "Lena", "Lund", "+46 2", "role-student"},
                                       {"not-an-address", "Bad", "Row", "", ""},
                                       {"student@halvora.example", "Dup", "Licate", "", ""},
                                       {"omar@example.com", "Omar", "Quist", "", "role-student,role-nope"},
                                       {"ida@example.com", "Ida", "Holm", "", "role-administrator, role-student"}});
        const auto status = importUntilDone(path);
        QCOMPARE(status.state, BulkJobState::completed);
        const BulkImportResult result = *status.result;
        QCOMPARE(result.totalRows, 5);
        QCOMPARE(result.successCount, 2);
        QCOMPARE(result.failureCount, 3);
        QCOMPARE(result.errors.at(0).row, 3);
        QCOMPARE(result.errors.at(1).row, 4);
        QCOMPARE(result.errors.at(2).row, 5);
        QVERIFY(f_->service().userByEmail("ida@example.com")->isAdministrator());
        // The form's one part, named "file", with the file's name.
        QVERIFY(f_->service().last("POST", "/users/bulk-import")->body.contains(R"(name="file"; filename="users.xlsx")"));
    }

    // The bytes column also selects how the file is made: ordinary text is written as it is, an
    // empty value asks for an archive without a sheet, and the word "header" asks for a valid
    // workbook that lacks the email column.
    void importRefusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a zip") << QByteArray("email,firstName\na@b.c,A\n") << "not an .xlsx workbook";
        QTest::newRow("zip without a sheet") << QByteArray() << "no sheet";
        QTest::newRow("no email column") << QByteArray("header") << "no \"email\" column";
    }

    void importRefusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QString path = files_.filePath("refused.xlsx");
        if (bytes.isEmpty()) {
            // A zip archive whose only entry is not a sheet: a workbook written, then renamed inside.
            const QString source = workbook("source.xlsx", {"email"}, {});
            QFile file(source);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The old and new entry names are both 24 bytes long, so the offsets and lengths
            // recorded in the archive still fit. replace() changes each occurrence, which covers
            // the entry's own header and the archive's directory.
            bytes = file.readAll().replace("xl/worksheets/sheet1.xml", "xl/worksheets/sheetX.xml");
        } else if (bytes == "header") {
            path = workbook("refused.xlsx", {"mail", "firstName"}, {{"a@b.c", "A"}});
            // Cleared so that the write below does not replace the finished workbook with the
            // literal word "header".
            bytes.clear();
        }
        if (!bytes.isEmpty()) {
            // The file object ends with this block, which flushes and closes it before the upload
            // opens the same path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        // The refusal arrives as the answer to the upload itself, so no job id is issued and there
        // is no status to read.
        try {
            test::await(repository()->enqueueBulkImport(path));
            QFAIL("the import was accepted");
        } catch (const ApiException &error) {
            QCOMPARE(error.statusCode(), 400);
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
    }

    void aFileGoneAfterPickingIsAClearError()
    {
        const QString path = files_.filePath("gone.xlsx");
        // Nothing is ever written to this path. The count taken here is compared at the end to
        // show that the error arose before an upload was sent.
        const int before = f_->service().count("POST", "/users/bulk-import");
        try {
            test::await(repository()->enqueueBulkImport(path));
            QFAIL("a missing file was uploaded");
        } catch (const ApiException &error) {
            QCOMPARE(error.message(), QString("The chosen file can no longer be read. Choose it again."));
        }
        QCOMPARE(f_->service().count("POST", "/users/bulk-import"), before);
    }

    void exportsAWorkbookThatDownloadsAndReads()
    {
        f_->service().setAccountDisabled(f_->app->student().id, true);
        // The empty search text is dropped from the body, so only the status filter is posted.
        const QString jobId = test::await(repository()->enqueueBulkExport(QString(""), AdminUserStatus::disabled));
        QCOMPARE(f_->service().last("POST", "/users/bulk-export")->body, QByteArray(R"({"status":"DISABLED"})"));
        // The first reading finds the job processing and the second finds it completed, with no
        // delay in between.
        auto status = test::await(repository()->getBulkExportStatus(jobId));
        QCOMPARE(status.state, BulkJobState::processing);
        status = test::await(repository()->getBulkExportStatus(jobId));
        QCOMPARE(status.state, BulkJobState::completed);
        QCOMPARE(status.result->rowCount, 1);
        const QUrl url(*status.result->downloadUrl);
        QCOMPARE(url.host(), QString("127.0.0.1"));

        QNetworkAccessManager network;
        QNetworkRequest request(url);
        // A redirect would come back as the reply instead of being followed, so the workbook has
        // to be served by the very address in the result.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = network.get(request);
        // Keeps the event loop running until the reply ends; the download cannot progress while
        // this thread is blocked.
        QTRY_VERIFY(reply->isFinished());
        const test::WorkbookSheet sheet = test::readWorkbook(reply->readAll());
        reply->deleteLater();
        // The sheet has the header and one user, while rowCount is 1 because it leaves the header
        // out.
        QCOMPARE(sheet.rows.size(), 2);
        QCOMPARE(sheet.rows.at(0).cells.first(), QString("email"));
        QCOMPARE(sheet.rows.at(1).cells.first(), QString("student@halvora.example"));
    }

    // With neither filter set, the request still carries a JSON object, not an empty body or null
    // values for the missing filters.
    void emptyExportPostsTheEmptyObject()
    {
        (void)test::await(repository()->enqueueBulkExport(std::nullopt, std::nullopt));
        QCOMPARE(f_->service().last("POST", "/users/bulk-export")->body, QByteArray("{}"));
    }
};

QTEST_MAIN(AdminUsersRepositoryTest)
#include "tst_admin_users_repository.moc"
