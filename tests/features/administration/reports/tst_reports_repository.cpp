// The report repository against the fake service: the queries as they reach the wire (the fake
// refuses an export query that is not written byte for byte as the service expects), paging of a
// report with several lists, reports computed from the service's enrolments, export jobs and
// their state, job ids as one encoded segment with "." and ".." refused before any request, and
// failures passed on.

#include "core/network/api_exception.h"
#include "features/administration/reports/reports_fixture.h"
#include "support/await.h"
#include "support/enrollments_module.h"

#include <QJsonArray>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_reports;

// Lets a test table carry a whole filter set as one column. The macro has to stand at global
// scope, outside any namespace, so the type is written with its full name.
Q_DECLARE_METATYPE(vardek::admin_reports::ReportFilters)

namespace {

// Returns the query with its leading "?", so "/a?x=1" gives "?x=1" and a target with no "?" gives
// an empty array. A lone "?" would come back as "?", which keeps "no query" apart from "empty
// query".
QByteArray queryOf(const test::RecordedRequest &request)
{
    const qsizetype mark = request.target.indexOf('?');
    return mark < 0 ? QByteArray() : request.target.mid(mark);
}

} // namespace

// Each test awaits a repository call and then looks at what the fake recorded or at the value that
// came back. Awaiting first matters: the recorded request is read only once the call has ended.
class ReportsRepositoryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ReportsFixture> f_;

private Q_SLOTS:
    // Qt Test runs this before each test function and before each data row, so scripted answers
    // and recorded requests of one row do not reach the next.
    void init() { f_ = std::make_unique<test::ReportsFixture>(); }
    void cleanup() { f_.reset(); }

    void firstPageWithoutFilters()
    {
        (void)test::await(f_->repository()->getGrades({}, 1));
        // The returned report is thrown away above; only the request counts here. Empty filters
        // add no keys, while page and limit are sent even for the first page.
        const auto request = f_->service().last("GET", "/reports/grades");
        QVERIFY(request);
        QCOMPARE(queryOf(*request), QByteArray("?page=1&limit=20"));
    }

    void exportQueryReachesTheWire_data()
    {
        QTest::addColumn<ReportFilters>("filters");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("no filters: no query, no \"?\"") << ReportFilters{} << QByteArray();
        // An empty course id counts as no filter, so no bare "courseId=" may appear.
        QTest::newRow("empty course id") << ReportFilters{.courseId = ""} << QByteArray();
        // The start lies after the end and still goes out as given: the repository neither swaps
        // nor refuses the dates. In the course id the space becomes "+", the slash "%2F", and "α"
        // its two UTF-8 bytes, "%CE%B1".
        QTest::newRow("all three") << ReportFilters{QDate(2026, 12, 31), QDate(2026, 1, 1), "course 7/α"}
                                   << QByteArray("?startDate=2026-12-31&endDate=2026-01-01&courseId=course+7%2F%CE%B1");
        // A literal plus must become "%2B", since a bare "+" stands for a space in this query.
        // Left bare, "&" and "=" would split the value into further parameters, and "#" would end
        // the query.
        QTest::newRow("reserved characters") << ReportFilters{.courseId = "a+b&c=d?e#f%g"}
                                             << QByteArray("?courseId=a%2Bb%26c%3Dd%3Fe%23f%25g");
    }

    void exportQueryReachesTheWire()
    {
        QFETCH(ReportFilters, filters);
        QFETCH(QByteArray, query);
        // The fake answers 400 to any other writing, so a job id means the service read it.
        const QString jobId = test::await(f_->repository()->enqueueExport(ReportType::enrollment, filters));
        QVERIFY(!jobId.isEmpty());
        const auto request = f_->service().last("POST", "/reports/enrollment/export");
        QVERIFY(request);
        // The whole target is compared, so with an empty query it must stop right after "export".
        QCOMPARE(request->target, "/api/v1/reports/enrollment/export" + query);
        // The filters travel in the query alone, although this is a POST.
        QVERIFY(request->body.isEmpty());
    }

    void reportQueryKeepsItsOrder()
    {
        const ReportFilters filters{QDate(2026, 3, 1), QDate(2026, 3, 31), "c 1"};
        (void)test::await(f_->repository()->getEnrollment(filters, 3));
        const auto request = f_->service().last("GET", "/reports/enrollment");
        // Compared as bytes, so the order counts as well as the values: filters first, then page,
        // then limit.
        QCOMPARE(queryOf(*request), QByteArray("?startDate=2026-03-01&endDate=2026-03-31&courseId=c+1&page=3&limit=20"));
    }

    void pagesOfSeveralLists()
    {
        // At 20 rows a page, 45 quizzes take three pages (20, 20 and 5), while the 5 assignments
        // below fit on the first.
        f_->reports.setQuizRows(test::ReportsModule::quizRows(45));
        f_->reports.setAssignmentRows(test::ReportsModule::assignmentRows(5));
        auto repository = f_->repository();
        AnyReport report = test::await(repository->getReport(ReportType::grades, {}, 1));
        int page = 1;
        // The test is made on the merged report, so appendReport has to carry over the paging
        // state of the newer page; with that of the first page kept, the loop would not end. It
        // asks for pages 2 and 3, then stops.
        while (hasNextPage(report)) {
            report = appendReport(report, test::await(repository->getReport(ReportType::grades, {}, ++page)));
        }
        QCOMPARE(page, 3);
        const auto &grades = std::get<GradesReport>(report);
        QCOMPARE(grades.quizzes.size(), 45);
        // The shorter list must be neither lost nor repeated while later pages are appended for
        // the longer one.
        QCOMPARE(grades.assignments.size(), 5);
        QCOMPARE(grades.quizzes.last().quizTitle, QString("Quiz 45"));
        QVERIFY(!grades.quizzes.at(3).averageScore); // every fourth quiz has no score
    }

    void reportsComputedFromEnrolments()
    {
        auto *store = f_->service().module<test::EnrollmentsModule>();
        const QString student = f_->app->student().id;
        QJsonArray mine;
        const struct {
            const char *course;
            const char *status;
            int progress;
            QDate day;
        } seeds[] = {{"course-a", "ACTIVE", 40, QDate(2026, 1, 10)},
                     {"course-a", "COMPLETED", 100, QDate(2026, 2, 10)},
                     {"course-b", "EXPIRED", 10, QDate(2026, 2, 20)}};
        for (const auto &seed : seeds) {
            // The id is built from the size before the append, which gives e-0, e-1 and e-2.
            mine.append(test::EnrollmentsModule::record({.id = QString("e-%1").arg(mine.size()),
                                                         .userId = student,
                                                         .courseId = seed.course,
                                                         .status = seed.status,
                                                         .progressPercent = seed.progress,
                                                         .enrolledAt = QDateTime(seed.day, QTime(9, 0), Qt::UTC)}));
        }
        store->setEnrollments(student, mine);
        auto repository = f_->repository();
        const CourseProgressReport progress = test::await(repository->getCourseProgress({}, 1));
        // Three enrolments fall into two courses. The first, course-a, averages 40 and 100 to 70.
        QCOMPARE(progress.courses.size(), 2);
        QCOMPARE(progress.courses.at(0).averageProgressPercent, 70.0);
        // Enrolments are counted, not people: all three belong to the same student.
        QCOMPARE(progress.summary->enrolledCount, 3);
        QVERIFY(!progress.lessonBreakdown); // lessons only for one course
        const CourseProgressReport one = test::await(repository->getCourseProgress({.courseId = "course-a"}, 1));
        QVERIFY(one.lessonBreakdown && !one.lessonBreakdown->isEmpty());
        const EnrollmentReport february =
            test::await(repository->getEnrollment({.startDate = QDate(2026, 2, 1), .endDate = QDate(2026, 2, 28)}, 1));
        // Only the enrolments of 10 and 20 February lie in the range. The active one dates from 10
        // January, so active is 0.
        QCOMPARE(february.completed, 1);
        QCOMPARE(february.expired, 1);
        QCOMPARE(february.active, 0);
        // The trend keeps 18 entries although the filter spans a single month.
        QCOMPARE(february.monthlyTrend.size(), 18);
    }

    void exportStatusByJobId()
    {
        // With no polls to wait for, the first status request already finds the job completed.
        f_->reports.setExportPollsUntilDone(0);
        auto repository = f_->repository();
        const QString jobId = test::await(repository->enqueueExport(ReportType::grades, {}));
        const auto status = test::await(repository->getExportStatus(ReportType::grades, jobId));
        QCOMPARE(status.state, admin_users::BulkJobState::completed);
        // Both the result and its address are optional, so the result is tested before it is
        // looked into.
        QVERIFY(status.result && status.result->downloadUrl);
        QVERIFY(QFile::exists(f_->reports.lastExportFile()));
    }

    void jobIdIsOneEncodedSegment()
    {
        // No such job: what matters is the address it was asked at.
        QVERIFY_THROWS_EXCEPTION(ApiException, test::await(f_->repository()->getExportStatus(ReportType::grades, "a/b?c d")));
        // In a path a space is "%20", not the "+" used in the queries above. A bare "/" would
        // split the id into two segments, and a bare "?" would start a query.
        QCOMPARE(f_->service().server().requests().last().target, QByteArray("/api/v1/reports/grades/export/a%2Fb%3Fc%20d"));
    }

    // Percent-encoding cannot protect the dots: they are unreserved characters, and a "." or ".."
    // segment may be resolved away into another path. An empty id would leave no segment at all.
    void dotJobIdsFailBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("jobId");
        QTest::newRow(".") << ".";
        QTest::newRow("..") << "..";
        QTest::newRow("empty") << "";
    }

    void dotJobIdsFailBeforeAnyRequest()
    {
        QFETCH(QString, jobId);
        // The count is compared with itself rather than with zero, so requests made earlier by the
        // fixture do not matter.
        const qsizetype before = f_->service().server().requests().size();
        QVERIFY_THROWS_EXCEPTION(ApiException, test::await(f_->repository()->getExportStatus(ReportType::grades, jobId)));
        QCOMPARE(f_->service().server().requests().size(), before);
    }

    void failuresReachTheCaller()
    {
        f_->reports.failNextPages(1);
        QVERIFY_THROWS_EXCEPTION(ApiException, test::await(f_->repository()->getCourseProgress({}, 1)));
        // This answer arrives as a success but cannot be read as a job, so the caller gets
        // JsonReadError, where the failed page above gave ApiException.
        f_->service().script("POST", "/reports/grades/export", test::FakeProviderService::ok(QJsonObject{{"id", "x"}}));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, test::await(f_->repository()->enqueueExport(ReportType::grades, {})));
        // Here "totals" is a text where the report needs an object with the counts.
        f_->service().script("GET", "/reports/enrollment", test::FakeProviderService::ok(QJsonObject{{"totals", "none"}}));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, test::await(f_->repository()->getEnrollment({}, 1)));
    }
};

QTEST_MAIN(ReportsRepositoryTest)
#include "tst_reports_repository.moc"
