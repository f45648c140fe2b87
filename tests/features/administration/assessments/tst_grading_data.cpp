// Grading: the two row records, the grading repository against the fake (queries, bodies, the
// lesson look-ups) and the paged lists keyed by (id, pendingOnly).

#include "core/network/json_read.h"
#include "features/administration/assessments/application/grading_providers.h"
#include "features/administration/assessments/domain/assessment_rules.h"
#include "features/auth/domain/auth_state.h"
#include "support/await.h"
#include "support/manual_clock.h"
#include "support/questions_module.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QTest>

using namespace vardek;
using namespace vardek::assessments;
using namespace vardek::test;
using namespace std::chrono_literals;

// Drives grading from JSON rows up to paged lists, with a fake service answering the requests. The
// row tests call fromJson directly; the others build a Fixture, put records into its questions
// module, call the repository or a list provider, and then check both the value returned and the
// request the service recorded. Each of those tests has its own Fixture, so no records or request
// counts carry over. The metatype declarations let these types be columns of a test table.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(vardek::assignments::AssignmentSubmissionStatus)

namespace {

// The valid base row that the tests alter by one key at a time. The score is present but null,
// while submittedAt, gradedAt and passed are absent, so both forms of a missing value are read.
QJsonObject attemptRow()
{
    return QJsonObject{{"id", "a1"},          {"userId", "u1"},     {"attemptNumber", 2},
                       {"status", "SUBMITTED"}, {"score", QJsonValue()}, {"startedAt", "2026-03-02T09:00:00Z"}};
}

// The clock is declared before the app because the app is given its address: members are built in
// this order and destroyed in reverse, so the clock outlives its user. The admin session is stored
// before the auth state is first asked for.
struct Fixture {
    Fixture()
    {
        app.storeSession(app.admin());
        app.authState();
    }
    // The reference points into the app's service, so it must not be kept beyond the fixture.
    QuestionsModule &module() { return *app.service.module<QuestionsModule>(); }
    std::shared_ptr<AdminGradingRepository> repository() { return app.container->read(adminGradingRepositoryProvider); }
    // Ids start at s0 on each call, so a second call for the same assignment repeats them. The
    // fake keeps both records: pagedListsPerKey adds 25 and then 3 and counts 28.
    void addSubmissions(const QString &assignmentId, int count, const QString &status = QStringLiteral("SUBMITTED"))
    {
        for (int i = 0; i < count; ++i) {
            module().addSubmission(assignmentId,
                                   QuestionsModule::submissionRecord(QStringLiteral("s%1").arg(i), "u1", status,
                                                                     "2026-03-03T10:00:00.000Z", QString("Text")));
        }
    }

    ManualClock clock;
    TestApp app{TestApp::Options{.clock = &clock}};
};

} // namespace

class GradingDataTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void attemptRows_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("reads");
        QTest::newRow("null submittedAt") << "submittedAt" << QJsonValue() << true;
        QTest::newRow("a valid gradedAt") << "gradedAt" << QJsonValue("2026-03-02T10:00:00Z") << true;
        QTest::newRow("an invalid gradedAt") << "gradedAt" << QJsonValue("yesterday") << false;
        QTest::newRow("score as text") << "score" << QJsonValue("80") << false;
        QTest::newRow("passed as a number") << "passed" << QJsonValue(1) << false;
        // An undefined value stands for a missing key; attemptRows removes the key for it instead
        // of inserting a value.
        QTest::newRow("no startedAt") << "startedAt" << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("no userId") << "userId" << QJsonValue(QJsonValue::Undefined) << false;
    }
    void attemptRows()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, reads);
        QJsonObject row = attemptRow();
        if (value.isUndefined()) {
            row.remove(key);
        } else {
            row.insert(key, value);
        }
        if (reads) {
            // These expectations hold for each row marked as readable, so a new readable row must
            // leave the attempt number, status, score and submittedAt as they are in attemptRow.
            const AdminQuizAttemptSummary summary = AdminQuizAttemptSummary::fromJson(row);
            QCOMPARE(summary.attemptNumber, 2);
            QCOMPARE(summary.status, QuizAttemptStatus::submitted);
            QCOMPARE(summary.submittedAt, std::nullopt);
            QCOMPARE(summary.score, std::nullopt);
        } else {
            QVERIFY_THROWS_EXCEPTION(JsonReadError, AdminQuizAttemptSummary::fromJson(row));
        }
    }

    void unknownStatusesAndGrades()
    {
        // An unknown status does not make a row unreadable: it falls back to inProgress for an
        // attempt and to submitted for a submission.
        QJsonObject row = attemptRow();
        row.insert("status", "PAUSED");
        QCOMPARE(AdminQuizAttemptSummary::fromJson(row).status, QuizAttemptStatus::inProgress);

        QJsonObject submission = QuestionsModule::submissionRecord("s1", "u1", "LATE", "2026-03-03T10:00:00Z");
        submission.insert("grades", QJsonValue());
        const AdminAssignmentSubmission read = AdminAssignmentSubmission::fromJson(submission);
        QCOMPARE(read.status, AssignmentSubmissionStatus::submitted);
        QVERIFY(read.grades.isEmpty());
        QVERIFY(!read.latestGrade());
        // A missing grades key reads the same as the null above: no grades and no error.
        submission.remove("grades");
        QVERIFY(AdminAssignmentSubmission::fromJson(submission).grades.isEmpty());

        // The newer grade stands first on purpose. Taking the last element of the array would give
        // 40 and fail the check below.
        submission.insert("grades", QJsonArray{QJsonObject{{"score", 90}, {"gradedAt", "2026-03-04T10:00:00Z"}},
                                               QJsonObject{{"score", 40}, {"gradedAt", "2026-03-03T10:00:00Z"}}});
        QCOMPARE(AdminAssignmentSubmission::fromJson(submission).latestGrade()->score, 90);
        // A grade without gradedAt makes the whole submission unreadable; the grade is not
        // silently skipped.
        submission.insert("grades", QJsonArray{QJsonObject{{"score", 90}}});
        QVERIFY_THROWS_EXCEPTION(JsonReadError, AdminAssignmentSubmission::fromJson(submission));
    }

    void listQueries()
    {
        Fixture f;
        (void)await(f.repository()->listQuizAttempts("quiz-1", 1, 20, false));
        // Without the pending filter the status parameter is left out altogether, not sent empty.
        QVERIFY(!f.app.service.last("GET", "/quizzes/:quizId/attempts")->hasQuery("status"));
        (void)await(f.repository()->listAssignmentSubmissions("as-1", 3, 20, true));
        const RecordedRequest sent = *f.app.service.last("GET", "/assignments/:assignmentId/submissions");
        QCOMPARE(sent.queryValue("status"), QString("pending"));
        QCOMPARE(sent.queryValue("page"), QString("3"));
        QCOMPARE(sent.queryValue("limit"), QString("20"));
    }

    // Missing feedback and an empty text lead to the same body, one without the feedback key. The
    // resubmit flag decides whether the submission comes back as graded or as resubmitRequested.
    void gradeSubmissionBody_data()
    {
        QTest::addColumn<std::optional<QString>>("feedback");
        QTest::addColumn<bool>("resubmit");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<AssignmentSubmissionStatus>("status");
        QTest::newRow("no feedback") << std::optional<QString>() << false
                                     << QByteArray(R"({"score":70,"requestResubmission":false})")
                                     << AssignmentSubmissionStatus::graded;
        QTest::newRow("empty feedback") << std::optional<QString>("") << true
                                        << QByteArray(R"({"score":70,"requestResubmission":true})")
                                        << AssignmentSubmissionStatus::resubmitRequested;
        QTest::newRow("feedback") << std::optional<QString>("Good") << false
                                  << QByteArray(R"({"score":70,"feedback":"Good","requestResubmission":false})")
                                  << AssignmentSubmissionStatus::graded;
    }
    void gradeSubmissionBody()
    {
        QFETCH(std::optional<QString>, feedback);
        QFETCH(bool, resubmit);
        QFETCH(QByteArray, body);
        QFETCH(AssignmentSubmissionStatus, status);
        Fixture f;
        f.addSubmissions("as-1", 1);
        // "s0" is the id that addSubmissions gives to its first record.
        const AdminAssignmentSubmission graded = await(f.repository()->gradeSubmission("as-1", "s0", 70, feedback, resubmit));
        // The body is compared byte by byte, so the order of the keys counts. QJsonObject would
        // write them sorted, with score last, so the expected text cannot be built from one.
        QCOMPARE(f.app.service.last("POST", "/assignments/:a/submissions/:s/grade")->body, body);
        QCOMPARE(graded.status, status);
        QCOMPARE(graded.latestGrade()->score, 70);
    }

    void gradeAnswerUsesTheBankQuestionId()
    {
        Fixture f;
        // An attempt with a single essay question worth 5 points, so one graded answer is enough
        // to turn the whole attempt to graded.
        f.module().addAttempt("quiz-1", QuestionsModule::essayAttempt("att-1", "quiz-1", "u1", "bank-q", "Answer", 5));
        const quizzes::QuizAttempt attempt = await(f.repository()->getQuizAttempt("quiz-1", "att-1"));
        QCOMPARE(attempt.questions.first().questionId, QString("bank-q"));
        const quizzes::QuizAttempt graded = await(f.repository()->gradeQuizAnswer("quiz-1", "att-1", "bank-q", 4));
        // The last segment of the path must be the question id that getQuizAttempt returned; the
        // path is compared in full to pin this down.
        QCOMPARE(f.app.service.last("POST", "/quizzes/:q/attempts/:a/answers/:id/grade")->path,
                 QString("/api/v1/quizzes/quiz-1/attempts/att-1/answers/bank-q/grade"));
        QCOMPARE(f.app.service.last("POST", "/quizzes/:q/attempts/:a/answers/:id/grade")->body,
                 QByteArray(R"({"pointsAwarded":4})"));
        QCOMPARE(graded.status, QuizAttemptStatus::graded);
        QCOMPARE(graded.questions.first().yourAnswer->pointsAwarded, std::optional<int>(4));
    }

    void lessonLookUps()
    {
        Fixture f;
        f.module().addLesson("l-quiz", "Quiz", "QUIZ", QString("quiz-9"));
        f.module().addLesson("l-null", "Broken", "ASSIGNMENT", std::nullopt);
        QCOMPARE(await(f.repository()->resolveQuizId("l-quiz")), QString("quiz-9"));
        // The look-up returns the lesson's content id without checking the lesson's type, so a
        // quiz lesson resolves here as well.
        QCOMPARE(await(f.repository()->resolveAssignmentId("l-quiz")), QString("quiz-9"));
        // Caught by hand instead of with the macro because the message is checked too. QFAIL
        // covers the case that nothing is thrown.
        try {
            (void)await(f.repository()->resolveAssignmentId("l-null"));
            QFAIL("a lesson without content resolved");
        } catch (const MissingLessonContentError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QString("This lesson has no assessment configuration."));
        }
        // As a path segment ".." would name the parent route and not a lesson, so it is refused as
        // an id.
        QVERIFY_THROWS_EXCEPTION(InvalidIdError, await(f.repository()->resolveQuizId("..")));
    }

    void pagedListsPerKey()
    {
        Fixture f;
        f.addSubmissions("as-1", 25);
        f.addSubmissions("as-1", 3, QStringLiteral("GRADED"));
        const auto all = assignmentSubmissionsProvider(GradingListKey{"as-1", false});
        const auto pending = assignmentSubmissionsProvider(GradingListKey{"as-1", true});
        // The first read starts the load; QTRY_VERIFY then keeps reading while the event loop runs
        // until the page has arrived.
        QTRY_VERIFY(f.app.container->read(all).isData());
        QTRY_VERIFY(f.app.container->read(pending).isData());
        QCOMPARE(f.app.container->read(all).valueOrNull()->meta.totalItems, 28);
        QCOMPARE(f.app.container->read(pending).valueOrNull()->meta.totalItems, 25);

        auto &controller = state::notifierOf(*f.app.container, pending);
        // A page holds 20 rows, so the second one brings the remaining 5 of the 25 pending.
        await(controller.loadMore());
        QCOMPARE(f.app.container->read(pending).valueOrNull()->items.size(), 25);
        QVERIFY(!f.app.container->read(pending).valueOrNull()->hasNextPage());
        // Counted before the extra call so that the comparison shows that loadMore() sends no
        // request once there is no next page.
        const int before = f.app.service.count("GET", "/assignments/:a/submissions");
        await(controller.loadMore());
        QCOMPARE(f.app.service.count("GET", "/assignments/:a/submissions"), before);
        // The other list of the same id kept its own page.
        QCOMPARE(f.app.container->read(all).valueOrNull()->items.size(), 20);
    }

    void aFailedNextPageOnlyEndsLoading()
    {
        Fixture f;
        // 30 attempts make two pages, 20 and 10, so there is a next page that can fail.
        for (int i = 0; i < 30; ++i) {
            f.module().addAttempt("quiz-1", QuestionsModule::essayAttempt(QStringLiteral("a%1").arg(i), "quiz-1", "u1",
                                                                          "q", "text"));
        }
        const auto list = quizAttemptsProvider(GradingListKey{"quiz-1", true});
        QTRY_VERIFY(f.app.container->read(list).isData());
        // The failure answers one request only: the second loadMore() below gets the real page.
        f.app.service.script("GET", "/quizzes/:q/attempts", FakeProviderService::failure(500, "INTERNAL_ERROR", "No."));
        await(state::notifierOf(*f.app.container, list).loadMore());
        QCOMPARE(f.app.container->read(list).valueOrNull()->items.size(), 20);
        // The flag has to be cleared after a failure as well, and the rows already shown stay, so
        // that the same page can be asked for again.
        QCOMPARE(f.app.container->read(list).valueOrNull()->isLoadingMore, false);
        await(state::notifierOf(*f.app.container, list).loadMore());
        QCOMPARE(f.app.container->read(list).valueOrNull()->items.size(), 30);
    }

    void aLatePageAfterARefreshIsDropped()
    {
        Fixture f;
        for (int i = 0; i < 30; ++i) {
            f.module().addAttempt("quiz-1", QuestionsModule::essayAttempt(QStringLiteral("a%1").arg(i), "quiz-1", "u1",
                                                                          "q", "text"));
        }
        const auto list = quizAttemptsProvider(GradingListKey{"quiz-1", false});
        // The callback does nothing; it is here so that the list has a listener while it is
        // refreshed.
        auto watch = f.app.container->listen(list, [](auto, auto &) {});
        QTRY_VERIFY(f.app.container->read(list).isData());
        // Scripted before loadMore() so that the request for page 2 takes the delayed reply. The
        // delay runs on the manual clock, so the reply waits for advance().
        f.app.service.script("GET", "/quizzes/:q/attempts", FakeResponse::fromRoute().withDelay(2s));
        auto more = state::notifierOf(*f.app.container, list).loadMore();
        // Refreshes while page 2 is still on its way. Awaiting `more` before the clock moves would
        // wait for a reply that cannot come.
        refreshQuizAttemptLists(*f.app.container, "quiz-1");
        QTRY_VERIFY(f.app.container->read(list).isData());
        f.clock.advance(2s);
        await(std::move(more));
        // Had the late page been appended, there would be 30 rows and the current page would be 2.
        QCOMPARE(f.app.container->read(list).valueOrNull()->items.size(), 20);
        QCOMPARE(f.app.container->read(list).valueOrNull()->meta.currentPage, 1);
    }
};

QTEST_GUILESS_MAIN(GradingDataTest)
#include "tst_grading_data.moc"
