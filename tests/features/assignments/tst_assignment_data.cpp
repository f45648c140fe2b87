// Assignment submissions: the records, the two requests against the fake (with the multipart form
// it receives and the service's refusals), and the text draft file keyed by user.

#include "core/errors/error_presenter.h"
#include "core/network/api_exception.h"
#include "core/network/json_read.h"
#include "features/assignments/application/assignment_providers.h"
#include "features/assignments/data/assignment_repository_impl.h"
#include "features/assignments/domain/assignment_rules.h"
#include "features/auth/domain/auth_state.h"
#include "support/assignments_module.h"
#include "support/await.h"
#include "support/manual_clock.h"
#include "support/test_app.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::assignments;
using namespace vardek::test;
using namespace std::chrono_literals;

using Edit = std::function<void(QJsonObject &)>;
// A data column stores its cells through Qt's meta-type system, so a declared function type can be
// a cell. submissionReading_data puts a change to the JSON in each row, and submissionReading
// fetches that change and applies it.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(AssignmentSubmissionStatus)

namespace {

const QString kCourse = QStringLiteral("course-1");
const QString kLesson = QStringLiteral("lesson-1");

// A complete record that reads without error. Two fields are explicit nulls, the second grade has
// no feedback, and the times come with and without milliseconds, so all of these have to be
// accepted. The object is returned by value, so a test can edit its copy without touching the next
// row's.
QJsonObject submissionJson()
{
    return QJsonObject{{"id", "s1"},
                       {"status", "GRADED"},
                       {"submittedAt", "2026-01-10T10:00:00.000Z"},
                       {"textResponse", "My answer"},
                       {"fileUrl", QJsonValue()},
                       {"fileName", QJsonValue()},
                       {"grades", QJsonArray{QJsonObject{{"score", 84}, {"feedback", "Good"}, {"gradedAt", "2026-01-11T10:00:00Z"}},
                                             QJsonObject{{"score", 40}, {"gradedAt", "2026-01-09T10:00:00Z"}}}}};
}

// A signed-in student, one assignment on the fake service and a manual clock. A test reaches the
// client side through repository() and the service side through module(), where it reads what
// arrived or sets up the next answer.
struct ServiceFixture {
    explicit ServiceFixture(std::optional<QDateTime> dueAt = std::nullopt, bool allowLate = false)
    {
        FakeAssignment assignment;
        assignment.courseId = kCourse;
        assignment.lessonId = kLesson;
        assignment.title = "Essay";
        assignment.dueAt = dueAt;
        assignment.maxScore = 100;
        assignment.allowLateSubmission = allowLate;
        module().addAssignment(assignment);
        // The session has to be stored before the auth state is read. The value that authState()
        // returns is dropped, because the call is made for the sign-in it sets going, whose last
        // effect the wait below looks for.
        app.storeSession(app.student());
        app.authState();
        // The chat session that follows the sign-in is stored before the tests move the clock.
        if (!QTest::qWaitFor([this] { return app.keychain->entries().contains(QStringLiteral("murvex.user_id")); },
                             10000)) {
            // The wait runs the event loop for up to 10 seconds. Running out of time gives a
            // warning and the test goes on, so look for this line first when a later step fails
            // oddly.
            qWarning("the chat session was not stored");
        }
    }
    AssignmentsModule &module() { return *app.service.module<AssignmentsModule>(); }
    std::shared_ptr<AssignmentRepository> repository() { return app.container->read(assignmentRepositoryProvider); }
    // Makes a file of an exact length by resizing it, without building that many bytes in memory,
    // which keeps files at the upload limit cheap. The file closes when the function returns and
    // lives as long as the fixture. A second call with the same name replaces the first file.
    QString fileOf(qint64 size, const QString &name = QStringLiteral("report.pdf"))
    {
        const QString path = QDir(files.path()).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.resize(size);
        return path;
    }

    // Has to stay above app, which is given its address: members are destroyed in reverse order,
    // so the clock outlives the app that uses it.
    ManualClock clock;
    TestApp app{TestApp::Options{.clock = &clock}};
    QTemporaryDir files;
};

// Runs the call and hands back the ApiException it threw, so that a test can check its code and
// its message. Other exceptions pass through unchanged, and a call that throws nothing ends in a
// runtime_error, so a missing refusal can't go unnoticed.
ApiException apiErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ApiException &error) {
        return error;
    }
    throw std::runtime_error("no ApiException");
}

} // namespace

class AssignmentDataTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statusWireValues_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<AssignmentSubmissionStatus>("expected");
        QTest::newRow("submitted") << "SUBMITTED" << AssignmentSubmissionStatus::submitted;
        QTest::newRow("graded") << "GRADED" << AssignmentSubmissionStatus::graded;
        QTest::newRow("resubmit") << "RESUBMIT_REQUESTED" << AssignmentSubmissionStatus::resubmitRequested;
        // The match is case-sensitive, and a value that isn't recognised reads as submitted
        // instead of throwing. A new status from the service therefore doesn't make the whole
        // record unreadable.
        QTest::newRow("lower case") << "graded" << AssignmentSubmissionStatus::submitted;
        QTest::newRow("unknown") << "LATE" << AssignmentSubmissionStatus::submitted;
    }

    void statusWireValues()
    {
        QFETCH(QString, wire);
        QFETCH(AssignmentSubmissionStatus, expected);
        QCOMPARE(assignmentSubmissionStatusFromWireValue(wire), expected);
    }

    void submissionReading_data()
    {
        // Each row makes at most one change to a record that is otherwise valid, so a wrong result
        // points at that one field.
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("reads");
        QTest::newRow("as sent") << Edit([](QJsonObject &) {}) << true;
        QTest::newRow("no id") << Edit([](QJsonObject &s) { s.remove("id"); }) << false;
        QTest::newRow("no status") << Edit([](QJsonObject &s) { s.remove("status"); }) << false;
        QTest::newRow("time not ISO-8601") << Edit([](QJsonObject &s) { s["submittedAt"] = "10/01/2026"; }) << false;
        QTest::newRow("grade without score") << Edit([](QJsonObject &s) {
            s["grades"] = QJsonArray{QJsonObject{{"gradedAt", "2026-01-11T10:00:00Z"}}};
        }) << false;
        QTest::newRow("grade without gradedAt") << Edit([](QJsonObject &s) {
            s["grades"] = QJsonArray{QJsonObject{{"score", 3}}};
        }) << false;
        // Leaving the list out is allowed and means no grade yet, while a grade that is present
        // has to have both its score and its time.
        QTest::newRow("no grades") << Edit([](QJsonObject &s) { s.remove("grades"); }) << true;
        // The unchanged record has null here and reads, so absence is accepted but a value of the
        // wrong type is not.
        QTest::newRow("fileUrl a number") << Edit([](QJsonObject &s) { s["fileUrl"] = 4; }) << false;
    }

    void submissionReading()
    {
        QFETCH(Edit, edit);
        QFETCH(bool, reads);
        QJsonObject json = submissionJson();
        edit(json);
        if (!reads) {
            // Only JsonReadError or a type derived from it passes. Another exception, or none,
            // fails the row.
            QVERIFY_THROWS_EXCEPTION(JsonReadError, AssignmentSubmission::fromJson(json));
            return;
        }
        const AssignmentSubmission submission = AssignmentSubmission::fromJson(json);
        if (json.contains("grades")) {
            // Of the two grades, 84 was given on 11 January and 40 on 9 January, so the later one
            // is expected.
            QCOMPARE(submission.latestGrade()->score, 84);
            QCOMPARE(gradeLabel(submission, 100), QString("84 / 100"));
            // Without a maximum score the label is the bare number, with no slash.
            QCOMPARE(gradeLabel(submission, std::nullopt), QString("84"));
        } else {
            QVERIFY(!submission.latestGrade());
            // No grade gives an empty optional, so a caller can tell an ungraded submission from
            // one graded 0.
            QVERIFY(!gradeLabel(submission, 100));
        }
    }

    void rules()
    {
        const QDateTime due(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
        AssignmentLessonContent content;
        content.title = "Essay";
        content.dueAt = due;
        // The due moment itself is still on time: 12:00:00 is open and 12:00:01 is blocked. A
        // change from "after" to "at or after" would break this line.
        QVERIFY(!isPastDueBlocked(content, due));
        QVERIFY(isPastDueBlocked(content, due.addSecs(1)));
        content.allowLateSubmission = true;
        QVERIFY(!isPastDueBlocked(content, due.addSecs(1)));
        AssignmentSubmission late = AssignmentSubmission::fromJson(submissionJson());
        // The record was handed in on 10 January at 10:00, five days before the due time, so it
        // isn't late until the next line moves it to 60 seconds after.
        QVERIFY(!isLateSubmission(late, due));
        late.submittedAt = due.addSecs(60);
        QVERIFY(isLateSubmission(late, due));
        QVERIFY(!isLateSubmission(late, std::nullopt));
        // The drafts file uses this form for its keys, so changing it would leave drafts that are
        // already saved out of reach.
        QCOMPARE(textDraftKey("u1", "c1", "l1"), "u1::c1::l1");
    }

    void onlyWebAddressesOpen_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://files.example/a.pdf" << true;
        QTest::newRow("http") << "http://127.0.0.1:8787/api/v1/assignment-files/x" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("a bare path") << "/home/user/a.pdf" << false;
        // The scheme alone isn't enough. This address parses with an empty host, so it has nowhere
        // to go and is turned down like the other schemes.
        QTest::newRow("a scheme without host") << "https:///a.pdf" << false;
        QTest::newRow("garbage") << "::::" << false;
    }

    void onlyWebAddressesOpen()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        QCOMPARE(openableFileUrl(address).has_value(), opens);
    }

    void submitSendsTheFormItIsGiven_data()
    {
        QTest::addColumn<bool>("withText");
        QTest::addColumn<bool>("withFile");
        QTest::newRow("text only") << true << false;
        QTest::newRow("file only") << false << true;
        QTest::newRow("both") << true << true;
    }

    void submitSendsTheFormItIsGiven()
    {
        QFETCH(bool, withText);
        QFETCH(bool, withFile);
        ServiceFixture f;
        // An absent part is passed as an empty optional, not as an empty string, and the form must
        // then have no part for it.
        const std::optional<QString> file = withFile ? std::optional(f.fileOf(1000)) : std::nullopt;
        const std::optional<QString> text = withText ? std::optional<QString>("My text") : std::nullopt;
        const AssignmentSubmission created = await(f.repository()->submit(kCourse, kLesson, file, text));
        QCOMPARE(created.status, AssignmentSubmissionStatus::submitted);
        QStringList names;
        for (const FormPart &part : f.module().lastParts()) {
            names << part.name;
            if (part.name == "file") {
                // The part has the file's own name without its folder, so the student's local path
                // isn't sent as the file name.
                QCOMPARE(part.fileName, QString("report.pdf"));
                QCOMPARE(part.body.size(), 1000);
            }
        }
        QStringList expected;
        if (withText) {
            expected << "textResponse";
        }
        if (withFile) {
            expected << "file";
        }
        // The lists are compared in order, so with both parts the text has to come before the
        // file.
        QCOMPARE(names, expected);
        QCOMPARE(created.fileName.has_value(), withFile);
        const QList<AssignmentSubmission> listed = await(f.repository()->listOwnSubmissions(kCourse, kLesson));
        QCOMPARE(listed.size(), 1);
        // The listing must give the same address as the answer to the submit. With text only, the
        // comparison still holds when both are empty.
        QCOMPARE(listed.at(0).fileUrl, created.fileUrl);
    }

    void refusals()
    {
        ServiceFixture f(QDateTime(QDate(2026, 1, 15), QTime(8, 0), Qt::UTC));
        // The manual clock starts at 09:00: the due time has passed.
        ApiException error = apiErrorOf([&] { await(f.repository()->submit(kCourse, kLesson, std::nullopt, "Late")); });
        QCOMPARE(error.errorCode(), ErrorCode::assignmentPastDue);
        // Only the start of the message is compared, up to the bracket. The text that follows it
        // isn't checked here.
        QVERIFY(ErrorPresenter::messageFor(error).startsWith("The due date for this assignment ("));

        // A second fixture without a due date, so that the refusal of the second submit comes from
        // the first submission and not from the time.
        ServiceFixture open;
        await(open.repository()->submit(kCourse, kLesson, std::nullopt, "First"));
        error = apiErrorOf([&] { await(open.repository()->submit(kCourse, kLesson, std::nullopt, "Again")); });
        QCOMPARE(error.errorCode(), ErrorCode::assignmentAlreadySubmitted);

        // The service refuses a file above the limit (the client refuses it itself first).
        open.module().setSubmissions(open.app.student().id, kCourse, kLesson, {});
        // The scripted 413 answers a file of just 10 bytes, which passes the client's own size
        // check. That is how the message for the service's refusal can be reached at all.
        open.module().script(AssignmentsModule::Route::submit,
                             FakeProviderService::failure(413, "FILE_TOO_LARGE", "Too large"));
        error = apiErrorOf([&] { await(open.repository()->submit(kCourse, kLesson, open.fileOf(10), std::nullopt)); });
        QCOMPARE(ErrorPresenter::messageFor(error), "This file is too large to upload.");
    }

    void aFileThatCannotBeSentIsRefusedBeforeSending_data()
    {
        QTest::addColumn<int>("kind"); // 0 gone, 1 too large
        QTest::newRow("deleted before submit") << 0;
        QTest::newRow("grew past the limit") << 1;
    }

    void aFileThatCannotBeSentIsRefusedBeforeSending()
    {
        QFETCH(int, kind);
        ServiceFixture f;
        // For the second row the file is one byte over the limit, the smallest size that must be
        // refused.
        const QString path = f.fileOf(kind == 1 ? kMaxUploadBytes + 1 : 10);
        if (kind == 0) {
            QFile::remove(path);
        }
        try {
            await(f.repository()->submit(kCourse, kLesson, path, std::nullopt));
            QFAIL("submitted");
        } catch (const AssignmentFileProblem &problem) {
            QCOMPARE(problem.kind(), kind == 0 ? AssignmentFileProblem::Kind::unreadable : AssignmentFileProblem::Kind::tooLarge);
        }
        // No POST reached the service, so the problem was found on the client before a request was
        // made.
        QCOMPARE(f.app.service.count("POST", AssignmentsModule::submissionsPath(kCourse, kLesson)), 0);
    }

    // The file is not read into the form: its part names the path, and the request reads it as it
    // is sent, again from its start when a token refresh makes the client send it once more.
    void theFileStreamsFromDisk()
    {
        ServiceFixture f;
        const QString path = f.fileOf(kMaxUploadBytes, "large.pdf");
        const MultipartForm form = assignmentSubmissionForm(path, std::optional<QString>("Notes"));
        QCOMPARE(form.parts().size(), 2);
        // The text part comes first in the form, so the file is at index 1.
        const MultipartForm::Part &file = form.parts().at(1);
        QCOMPARE(file.name, "file");
        QCOMPARE(file.filename, std::optional<QString>("large.pdf"));
        QCOMPARE(file.sourcePath, std::optional<QString>(QFileInfo(path).absoluteFilePath()));
        // The part has a path and no bytes. Loading the content here would hold the whole upload
        // in memory.
        QVERIFY(file.bytes.isEmpty());

        // The first POST is refused for its expired token, the client refreshes it and posts
        // again, which makes the two requests counted below.
        f.app.service.expireAccessTokens();
        await(f.repository()->submit(kCourse, kLesson, path, std::nullopt));
        QCOMPARE(f.app.service.count("POST", AssignmentsModule::submissionsPath(kCourse, kLesson)), 2);
        const QList<FormPart> parts = f.module().lastParts();
        QCOMPARE(parts.size(), 1);
        // The second request has to have the full length. A source left at its end by the first
        // send would give a shorter body.
        QCOMPARE(parts.at(0).body.size(), kMaxUploadBytes);
    }

    // Drafts are kept per user: another account on the same computer does not get them.
    void textDraftsAreKeptPerUser()
    {
        QTemporaryDir dir;
        ManualClock clock;
        auto store = std::make_shared<AssignmentTextDraftStore>([&dir] { return dir.path(); }, &clock, false);
        const TextDraftKey amara{"user-a", kCourse, kLesson};
        const TextDraftKey jonas{"user-b", kCourse, kLesson};
        store->stage(amara, "Half an essay");
        // stage() leaves the write for later. Waiting for flush() makes sure the text is on disk
        // before another store looks for it.
        await(store->flush());
        // A new store on the same folder stands for the next start of the program. It shares no
        // memory with the first, so the text can only come from the file.
        auto nextRun = std::make_shared<AssignmentTextDraftStore>([&dir] { return dir.path(); }, &clock, false);
        QCOMPARE(await(nextRun->read(amara)), std::optional<QString>("Half an essay"));
        QCOMPARE(await(nextRun->read(jonas)), std::nullopt);
        QFile file(QDir(dir.path()).filePath("assignment-text-drafts.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The list of keys is compared whole: reading the other user's draft must not have added
        // an entry.
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().keys(), QStringList{"user-a::course-1::lesson-1"});
    }

    void textDraftFileRules()
    {
        QTemporaryDir dir;
        ManualClock clock;
        {
            QFile file(QDir(dir.path()).filePath("assignment-text-drafts.json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Two entries are strings and two are not. The number and the object have to be
            // dropped on reading, without losing the valid entries beside them.
            file.write(R"({"u::c::1":"old","u::c::2":5,"u::c::3":{"x":1},"u::c::4":"kept"})");
        }
        auto store = std::make_shared<AssignmentTextDraftStore>([&dir] { return dir.path(); }, &clock, false);
        // The draft is staged before anything was read from the file, so the newer text in memory
        // has to win over "old" when the file is loaded.
        store->stage(TextDraftKey{"u", "c", "1"}, "new");
        QCOMPARE(await(store->read(TextDraftKey{"u", "c", "1"})), std::optional<QString>("new"));
        QCOMPARE(store->names(), QStringList({"u::c::1", "u::c::4"}));
        // Staging an empty text removes the entry, so the file doesn't fill up with blank drafts.
        store->stage(TextDraftKey{"u", "c", "4"}, "");
        // The store waits on this clock before it writes, so moving it by 200 ms makes the write
        // due without a real wait.
        clock.advance(200ms);
        // Two drafts were staged and one write is expected: changes made within the delay go out
        // together. The write still needs the event loop to finish, hence the retrying compare.
        QTRY_COMPARE(store->writeCount(), 1);
        QCOMPARE(store->names(), QStringList{"u::c::1"});
        // The clock isn't moved again, so the removal has to be in the file once this await
        // returns. Removing the last draft leaves an empty object, not a missing file.
        await(store->remove(TextDraftKey{"u", "c", "1"}));
        QFile file(QDir(dir.path()).filePath("assignment-text-drafts.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{}"));
    }
};

// No widget is created here, so the test runs on a core application without a display.
QTEST_GUILESS_MAIN(AssignmentDataTest)
#include "tst_assignment_data.moc"
