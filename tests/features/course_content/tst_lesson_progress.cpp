// Progress reporting of the lesson player: the document rule (10 pages), openings, video position
// dedupe, completion, administrators (view report only), quiz and assignment hooks, answers that
// arrive after a lesson change or after the page has gone, and the view report's id.

#include "features/course_content/application/lesson_progress_reporter.h"
#include "outline_fixture.h"
#include "support/await.h"
#include "support/manual_clock.h"

#include <QTest>

using namespace vardek;
using namespace vardek::course_content;
using namespace vardek::course_content::fixture;

namespace {

using Status = LessonProgressStatus;

// Records every report; answers each progress report with the update it got (or fails, or holds
// the answer until the test releases it).
class RecordingRepository final : public CourseContentRepository {
public:
    // The lesson id is kept beside the update because a report can concern a lesson other than the
    // page's current one.
    struct Sent {
        QString lessonId;
        LessonProgressUpdate update;
    };
    QList<Sent> sent;
    QStringList views;
    // Checked before `hold`, so a report fails even when both are set. In either case it has
    // already been added to `sent`.
    bool fail = false;
    bool hold = false;
    // One promise per held report, in sending order. A copy shares its state with the one the
    // coroutine awaits, so setting a value here resumes that report.
    QList<SharedPromise<LessonProgressDetail>> held;

    QCoro::Task<CourseOutline> getOutline(QString) override { co_return CourseOutline{}; }
    QCoro::Task<CourseProgressSummary> getCourseProgress(QString) override { co_return CourseProgressSummary{}; }
    QCoro::Task<LessonDetail> getLesson(QString, QString) override { co_return LessonDetail{}; }
    QCoro::Task<> recordLessonView(QString, QString lessonId, QString viewId) override
    {
        // Lesson and view id are joined with a bar, so one string comparison checks both.
        views << lessonId + "|" + viewId;
        co_return;
    }
    QCoro::Task<LessonProgressDetail> recordProgress(QString, QString lessonId, LessonProgressUpdate update) override
    {
        // Recorded before failing or holding, so a test can read the report without waiting for
        // its answer.
        sent.append({lessonId, update});
        if (fail) {
            // Thrown inside a coroutine, so the error reaches the caller when it awaits the task,
            // not at the call itself.
            throw std::runtime_error("offline");
        }
        // The answer echoes the update: after a report of page 9 the reporter's last record names
        // page 9.
        const LessonProgressDetail answer{update.status, update.progressPercent, update.lastPositionSeconds,
                                          update.lastPageNumber};
        if (hold) {
            SharedPromise<LessonProgressDetail> promise;
            held.append(promise);
            co_return co_await promise.future();
        }
        co_return answer;
    }
    QUrl documentUrl(const QString &, const QString &) const override { return {}; }
    QCoro::Task<DocumentHeaders> documentAuthHeaders() override { co_return DocumentHeaders{}; }
};

// Seconds come before the page, so an expected document update must pass `std::nullopt` for the
// seconds.
LessonProgressUpdate update(Status status, qint64 percent, std::optional<qint64> seconds = std::nullopt,
                            std::optional<qint64> page = std::nullopt)
{
    return LessonProgressUpdate{status, percent, seconds, page};
}

} // namespace

// Lets the optional record travel through a QTest data column. The macro has to stand at global
// scope, hence the fully qualified name.
Q_DECLARE_METATYPE(std::optional<vardek::course_content::LessonProgressDetail>)

class LessonProgressTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        repository = std::make_shared<RecordingRepository>();
        invalidations = 0;
        // The callback captures the test object and not the reporter, so it can still count after
        // a test has dropped its reporter.
        reporter = std::make_shared<LessonProgressReporter>("c", repository, clock, [this]() { ++invalidations; });
        reporter->setLesson("v");
        // "v" has 40 percent in this outline, "w" has 0 and "done" is completed. No lesson is
        // loaded here, so while "v" is the page's lesson its stored percent counts as 0. The
        // outline's 40 is used once the page has moved on.
        reporter->setOutline(CourseOutline{.sections = {OutlineSection{
                                               .id = "s",
                                               .lessons = {lesson("v", 'p', LessonType::video),
                                                           lesson("w", '-', LessonType::video),
                                                           lesson("done", 'd', LessonType::video)}}}});
    }

    void documentRule_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("end");
        QTest::addColumn<std::optional<LessonProgressDetail>>("stored");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("percent");
        // The stored percent is 0 in each record, so the rows differ only in stored status and
        // page.
        const auto rec = [](Status s, std::optional<qint64> page) {
            return std::optional<LessonProgressDetail>(LessonProgressDetail{s, 0, std::nullopt, page});
        };
        QTest::newRow("page 3 of 10") << 3 << 10 << false << std::optional<LessonProgressDetail>() << int(Status::inProgress) << 30;
        QTest::newRow("page 10 of 10, end") << 10 << 10 << true << std::optional<LessonProgressDetail>() << int(Status::completed) << 100;
        // With no pages there is no quotient to take; the expected percent is 0 and page 0 is
        // still reported.
        QTest::newRow("no pages") << 0 << 0 << false << std::optional<LessonProgressDetail>() << int(Status::inProgress) << 0;
        // 1 of 8 is 12.5 percent and must give 13; truncating, or rounding halves to even, would
        // give 12.
        QTest::newRow("halves away from zero: 1 of 8") << 1 << 8 << false << std::optional<LessonProgressDetail>() << int(Status::inProgress) << 13;
        // This row and the next differ only in the stored page, 10 against 9. That alone decides
        // whether the end completes the document; the percent is 100 in both.
        QTest::newRow("end on the page an unfinished record names")
            << 10 << 10 << true << rec(Status::inProgress, 10) << int(Status::inProgress) << 100;
        QTest::newRow("end after the record moved to page 9") << 10 << 10 << true << rec(Status::inProgress, 9)
                                                              << int(Status::completed) << 100;
        QTest::newRow("end of a completed document") << 10 << 10 << true << rec(Status::completed, 10)
                                                     << int(Status::completed) << 100;
        // The rule does not hold on to a stored completion: page 2 of 10 yields IN_PROGRESS with
        // 20 percent.
        QTest::newRow("earlier page of a completed document") << 2 << 10 << false << rec(Status::completed, 10)
                                                              << int(Status::inProgress) << 20;
    }
    void documentRule()
    {
        QFETCH(int, page);
        QFETCH(int, total);
        QFETCH(bool, end);
        QFETCH(std::optional<LessonProgressDetail>, stored);
        QFETCH(int, status);
        QFETCH(int, percent);
        const auto sent = documentProgressUpdate(page, total, end, stored);
        QCOMPARE(int(sent.status), status);
        QCOMPARE(sent.progressPercent, qint64(percent));
        QCOMPARE(sent.lastPageNumber, std::optional<qint64>(page));
        QVERIFY(!sent.lastPositionSeconds);
    }

    // Stored IN_PROGRESS on page 10 of 10: the end on page 10 stays IN_PROGRESS until page 9 has
    // been answered; then page 10 completes.
    void documentReportsReadTheLastRecord()
    {
        // "p" is not in the outline from `init`, so its record can only come from the loaded
        // lesson.
        reporter->setLesson("p");
        reporter->setLoadedLesson(LessonDetail{.id = "p", .type = LessonType::pdf,
                                               .progress = LessonProgressDetail{Status::inProgress, 100, std::nullopt, 10}});
        reporter->reportDocumentProgress(10, 10, true);
        QCOMPARE(repository->sent.last().update, update(Status::inProgress, 100, std::nullopt, 10));
        reporter->reportDocumentProgress(9, 10, false);
        // The next call compares its page with the last record, which changes only with the
        // answer. Without this wait the record could still name page 10 and the end would stay
        // IN_PROGRESS.
        QTRY_COMPARE(reporter->lastRecord()->lastPageNumber, std::optional<qint64>(9));
        reporter->reportDocumentProgress(10, 10, true);
        QCOMPARE(repository->sent.last().update, update(Status::completed, 100, std::nullopt, 10));
    }

    void openingsOnceAndNotForCompletedLessons()
    {
        reporter->noteVideoOpening("v");
        reporter->noteVideoOpening("v");
        reporter->noteVideoOpening("w"); // not the page's lesson any more
        QCOMPARE(repository->sent.size(), 1);
        // The opening carries 0 percent, not the 40 the outline holds for "v".
        QCOMPARE(repository->sent[0].update, update(Status::inProgress, 0));

        reporter->setLesson("done");
        // No lesson has been loaded for "done", so the reporter can know of its completion only
        // from the outline.
        reporter->noteDocumentOpening("done");
        QCOMPARE(repository->sent.size(), 1);
    }

    void videoPositionsAreDeduplicated()
    {
        // 15 is sent, its repeat and 0 are dropped, and 30 is sent: two reports from four calls.
        for (const qint64 seconds : {15, 15, 0, 30}) {
            reporter->reportVideoPosition("v", seconds);
        }
        QCOMPARE(repository->sent.size(), 2);
        // The stored percent (none stored for the page's lesson: 0), never derived from the position.
        QCOMPARE(repository->sent[0].update, update(Status::inProgress, 0, 15));
        QCOMPARE(repository->sent[1].update, update(Status::inProgress, 0, 30));
        // "done" is not the page's lesson. Its position is dropped because the outline has it
        // completed, whereas one for an unfinished lesson is sent even after the page has left it.
        reporter->reportVideoPosition("done", 50);
        QCOMPARE(repository->sent.size(), 2);
    }

    void noPositionOnceCompleted()
    {
        repository->sent.clear();
        reporter->reportDocumentProgress(1, 1, true); // completes "v"
        // The completion counts once its answer is stored, so the position below has to wait for
        // it.
        QTRY_VERIFY(reporter->lastRecord().has_value());
        reporter->reportVideoPosition("v", 90);
        QCOMPARE(repository->sent.size(), 1);
        QVERIFY(reporter->isCompleted());
    }

    // Leaving video lesson A at 42 s reports A with A's outline percent; the answer is not kept.
    void previousLessonsPositionAfterALessonChange()
    {
        // Holding the answer makes it arrive after the lesson change.
        repository->hold = true;
        reporter->setLesson("w");
        reporter->reportVideoPosition("v", 42);
        QCOMPARE(repository->sent.last().lessonId, QString("v"));
        QCOMPARE(repository->sent.last().update, update(Status::inProgress, 40, 42));
        repository->held.last().trySetValue(LessonProgressDetail{Status::inProgress, 40, 42});
        // Nothing waits between `trySetValue` and these checks, so the report has to resume within
        // that call. The answer belongs to "v" and must not become the record of "w", yet it does
        // make the outline out of date.
        QVERIFY(!reporter->lastRecord());
        QVERIFY(reporter->outlineStale());
    }

    void administratorsSendViewReportsOnly()
    {
        reporter->setAdministrator(true);
        reporter->noteVideoOpening("v");
        reporter->reportVideoPosition("v", 20);
        reporter->reportDocumentProgress(1, 2, false);
        reporter->onQuizAttemptFinished("SUBMITTED");
        reporter->onAssignmentSubmitted();
        reporter->recordLessonView();
        QCOMPARE(repository->sent.size(), 0);
        QCOMPARE(repository->views.size(), 1);
    }

    void viewReportId()
    {
        clock.setNow(QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC));
        reporter->recordLessonView();
        // The id is the lesson id, an underscore and the clock's time in microseconds:
        // 1700000000123 ms becomes 1700000000123000. The part before the bar is added by the fake.
        QCOMPARE(repository->views, QStringList{"v|v_1700000000123000"});
    }

    void quizAndAssignmentHooks()
    {
        reporter->onQuizAttemptFinished("IN_PROGRESS");
        QCOMPARE(repository->sent.size(), 0);
        // A graded attempt sends no report but still marks the outline as stale.
        reporter->onQuizAttemptFinished("GRADED");
        QCOMPARE(repository->sent.size(), 0);
        QVERIFY(reporter->outlineStale());
        reporter->onQuizAttemptFinished("SUBMITTED");
        reporter->onAssignmentSubmitted();
        QCOMPARE(repository->sent.size(), 2);
        QCOMPARE(repository->sent[0].update, update(Status::inProgress, 50));
        // The second report equals the first and is sent all the same: these hooks do not drop
        // repeats as video positions do.
        QCOMPARE(repository->sent[1].update, update(Status::inProgress, 50));
    }

    void failedReportsChangeNothing()
    {
        repository->fail = true;
        reporter->reportDocumentProgress(1, 2, false);
        QVERIFY(!reporter->lastRecord());
        QVERIFY(!reporter->outlineStale());
        // Closing re-reads the outline only if an answer has made it stale, so a failed report
        // leads to no invalidation.
        reporter->close();
        QCOMPARE(invalidations, 0);
    }

    void staleOutlineIsReReadWhenThePageCloses()
    {
        reporter->reportDocumentProgress(1, 2, false);
        QTRY_VERIFY(reporter->outlineStale());
        // While the page is open a stale outline is only noted; the callback waits for `close`.
        QCOMPARE(invalidations, 0);
        reporter->close();
        QCOMPARE(invalidations, 1);
    }

    void answerAfterThePageHasGoneReReadsAtOnce()
    {
        repository->hold = true;
        reporter->reportDocumentProgress(1, 2, false);
        reporter->close();
        QCOMPARE(invalidations, 0);
        // Drops the test's reference while the report is still unanswered. The answer must reach
        // the callback without the test keeping the reporter alive.
        reporter.reset();
        repository->held.last().trySetValue(LessonProgressDetail{});
        QCOMPARE(invalidations, 1);
    }

    void resumeFromTheLoadedLesson()
    {
        QVERIFY(!reporter->resumeSeconds());
        reporter->setLoadedLesson(LessonDetail{.id = "v", .type = LessonType::video,
                                               .progress = LessonProgressDetail{Status::inProgress, 10, 95}});
        QCOMPARE(reporter->resumeSeconds(), std::optional<qint64>(95));
        // The loaded record's 10 percent takes precedence over the outline's 40 for "v"; "w" still
        // reads from the outline.
        QCOMPARE(reporter->percentFor("v"), 10);
        QCOMPARE(reporter->percentFor("w"), 0);
    }

private:
    // Kept for the whole run, while `init` replaces the repository and the reporter. The reporter
    // sees times set after its construction.
    test::ManualClock clock;
    std::shared_ptr<RecordingRepository> repository;
    std::shared_ptr<LessonProgressReporter> reporter;
    int invalidations = 0;
};

// No widgets are involved, so a core application is enough; it still provides the event loop that
// the `QTRY_` checks run. The moc include below is needed because the `Q_OBJECT` class lives in a
// .cpp file.
QTEST_GUILESS_MAIN(LessonProgressTest)
#include "tst_lesson_progress.moc"
