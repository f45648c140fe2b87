// The report records and their rules without a service: strict reading (with the lenient meta
// and the absent-or-empty lesson list), the paging rule and append per kind, the filters and the
// queries they become, the number formats (halves away from zero) and the geometry the painted
// parts are drawn from.

#include "core/network/json_read.h"
#include "features/administration/reports/data/admin_reports_repository_impl.h"
#include "features/administration/reports/domain/report_format.h"
#include "features/administration/reports/domain/report_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_reports;

namespace {

// Stops the whole run on malformed JSON or a top level that is not an object. Without this, a typo
// in a fixture would reach the readers as an empty object and could pass for the very failure a
// test expects.
QJsonObject parse(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    if (!document.isObject()) {
        qFatal("bad fixture: %s", text);
    }
    return document.object();
}

// The item count follows from the page count at 20 per page: meta(1, 2) is page 1 of 2 with 40
// items. A list has more to load while current is below total.
PaginationMeta meta(int current, int total)
{
    return {.totalItems = total * 20, .itemsPerPage = 20, .currentPage = current, .totalPages = total};
}

// The counts are fixed, so sums are easy to predict: two of these rows give 6 enrolled and 2
// completed. Only the id and the title built from it tell rows apart when lists are compared.
CourseProgressRow course(const QString &id)
{
    return {.courseId = id, .courseTitle = "Course " + id, .enrolledCount = 3, .averageProgressPercent = 50, .completedCount = 1};
}

LessonBreakdownRow lesson(const QString &id)
{
    return {.lessonId = id, .lessonTitle = "Lesson " + id, .completedCount = 1, .totalStudents = 4};
}

} // namespace

// Lets the filters travel through a QVariant, as QTest::addColumn and QFETCH require. It has to
// stand outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(vardek::admin_reports::ReportFilters)

class ReportRecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsEachKind()
    {
        const auto progress = CourseProgressReport::fromJson(parse(R"({
            "courses": [{"courseId": "c1", "courseTitle": "Algebra", "enrolledCount": 12,
                         "averageProgressPercent": 80, "completedCount": 4}],
            "lessonBreakdown": [],
            "summary": {"courseCount": 1, "enrolledCount": 12, "completedCount": 4, "averageProgressPercent": 80.5},
            "coursesMeta": {"totalItems": 1, "itemsPerPage": 20, "currentPage": 1, "totalPages": 1}})"));
        QCOMPARE(progress.courses.size(), 1);
        QCOMPARE(progress.courses.at(0).averageProgressPercent, 80.0); // read as the integer 80: accepted
        // An empty list in the answer is kept as a present but empty value; only a missing or null
        // key leaves it unset.
        QVERIFY(progress.lessonBreakdown && progress.lessonBreakdown->isEmpty());
        QCOMPARE(progress.summary->averageProgressPercent, 80.5);
        // The values are in the order total items, items per page, current page, total pages.
        QCOMPARE(progress.coursesMeta, std::optional(PaginationMeta{1, 20, 1, 1}));
        QVERIFY(!progress.lessonBreakdownMeta);

        // Null is accepted in two places with different results: a null averageScore leaves the
        // optional unset, so it can't be confused with a score of 0, while a null assignments list
        // becomes an empty list.
        const auto grades = GradesReport::fromJson(parse(R"({
            "quizzes": [{"quizTitle": "Q", "courseTitle": "C", "attemptCount": 3, "gradedAttemptCount": 2,
                         "averageScore": null, "passRatePercent": 66.7}],
            "assignments": null})"));
        QCOMPARE(grades.quizzes.size(), 1);
        QVERIFY(!grades.quizzes.at(0).averageScore);
        QCOMPARE(*grades.quizzes.at(0).passRatePercent, 66.7);
        QVERIFY(grades.assignments.isEmpty());

        const auto enrollment = EnrollmentReport::fromJson(parse(R"({
            "totals": {"active": 5, "expired": 1, "cancelled": 0, "completed": 2},
            "monthlyTrend": [{"month": "2026-01", "enrollmentCount": 4}]})"));
        QCOMPARE(enrollment.active, 5);
        QCOMPARE(enrollment.monthlyTrend.at(0).month, QString("2026-01"));
        // A missing meta key does not fail the read; it leaves the meta unset.
        QVERIFY(!enrollment.monthlyTrendMeta);
    }

    void lessonBreakdownAbsentDiffersFromEmpty_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("lessons"); // -1: absent
        QTest::newRow("absent") << QByteArray(R"({"courses": []})") << -1;
        QTest::newRow("null") << QByteArray(R"({"lessonBreakdown": null})") << -1;
        QTest::newRow("empty") << QByteArray(R"({"lessonBreakdown": []})") << 0;
        QTest::newRow("one") << QByteArray(
            R"({"lessonBreakdown": [{"lessonId": "l", "lessonTitle": "L", "completedCount": 1, "totalStudents": 2}]})")
                             << 1;
    }

    // The size is compared only when a list is expected, since reading it from an unset optional
    // would be undefined. For the "empty" row has_value() must be true and the size 0.
    void lessonBreakdownAbsentDiffersFromEmpty()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, lessons);
        const auto report = CourseProgressReport::fromJson(parse(json.constData()));
        QCOMPARE(report.lessonBreakdown.has_value(), lessons >= 0);
        if (lessons >= 0) {
            QCOMPARE(report.lessonBreakdown->size(), lessons);
        }
    }

    void unreadableMetaIsNoMeta_data()
    {
        QTest::addColumn<QByteArray>("meta");
        QTest::newRow("text") << QByteArray(R"("page 1")");
        QTest::newRow("list") << QByteArray("[1, 2]");
        QTest::newRow("null") << QByteArray("null");
        // The page number is the text "1", which is not converted to a number. One unusable field
        // discards the whole meta object, though its other three are fine.
        QTest::newRow("object with text pages") << QByteArray(
            R"({"totalItems": 1, "itemsPerPage": 20, "currentPage": "1", "totalPages": 2})");
        QTest::newRow("object without keys") << QByteArray("{}");
    }

    void unreadableMetaIsNoMeta()
    {
        QFETCH(QByteArray, meta);
        // The column is pasted in as raw JSON, so each row must hold a valid value by itself. That
        // is why the text row keeps its own quotation marks.
        const QByteArray json = R"({"quizzes": [], "quizzesMeta": )" + meta + "}";
        const auto report = GradesReport::fromJson(parse(json.constData()));
        QVERIFY(!report.quizzesMeta);
        // Losing the meta costs only the paging: the report is still read, but it reports no
        // further page.
        QVERIFY(!report.hasNextPage());
    }

    void badPagesFailTheRead_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("json");
        // Kinds travel as plain integers so that the enum needs no metatype, and the test casts
        // them back. Each row breaks a single thing in a page that would otherwise be read.
        const int progress = int(ReportType::courseProgress);
        const int grades = int(ReportType::grades);
        const int enrollment = int(ReportType::enrollment);
        QTest::newRow("no totals") << enrollment << QByteArray(R"({"monthlyTrend": []})");
        QTest::newRow("a total missing") << enrollment
                                         << QByteArray(R"({"totals": {"active": 1, "expired": 0, "cancelled": 0}})");
        QTest::newRow("a total as text") << enrollment << QByteArray(
            R"({"totals": {"active": "1", "expired": 0, "cancelled": 0, "completed": 0}})");
        QTest::newRow("trend not a list") << enrollment << QByteArray(
            R"({"totals": {"active": 1, "expired": 0, "cancelled": 0, "completed": 0}, "monthlyTrend": {}})");
        // Optional covers a null score, as readsEachKind shows, but not a value of the wrong type:
        // "90" in quotes fails.
        QTest::newRow("optional score as text") << grades << QByteArray(
            R"({"quizzes": [{"quizTitle": "Q", "courseTitle": "C", "attemptCount": 1, "gradedAttemptCount": 1, "averageScore": "90"}]})");
        // The tolerance goes one way: a whole number is accepted where a real is expected, but 1.5
        // is refused as a count instead of being cut to 1.
        QTest::newRow("a count as a real") << grades << QByteArray(
            R"({"assignments": [{"assignmentTitle": "A", "courseTitle": "C", "submissionCount": 1.5, "gradedCount": 1}]})");
        QTest::newRow("course without its id") << progress << QByteArray(
            R"({"courses": [{"courseTitle": "C", "enrolledCount": 1, "averageProgressPercent": 1, "completedCount": 0}]})");
        QTest::newRow("summary not an object") << progress << QByteArray(R"({"summary": 3})");
        // Lessons may be absent altogether, but once the list is there each entry has to be an
        // object.
        QTest::newRow("lesson list of texts") << progress << QByteArray(R"({"lessonBreakdown": ["a"]})");
    }

    void badPagesFailTheRead()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, json);
        // Only a JsonReadError passes. Returning a report or throwing an exception of another type
        // fails the row.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, readReport(ReportType(kind), parse(json.constData())));
    }

    void hasNextPage_data()
    {
        QTest::addColumn<int>("first");   // current page of the first list; 0: no meta
        QTest::addColumn<int>("second");  // of the second list
        QTest::addColumn<bool>("more");
        QTest::newRow("no metas") << 0 << 0 << false;
        // With three pages in total, the first list is done at 3 of 3 while the second is at 2 of
        // 3. One unfinished list is enough for the report to have a next page.
        QTest::newRow("first on its last page, second not") << 3 << 2 << true;
        QTest::newRow("first has more, second absent") << 1 << 0 << true;
        QTest::newRow("both on their last page") << 3 << 3 << false;
    }

    void hasNextPage()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(bool, more);
        // Page 0 stands for no meta at all; other values become that page of 3.
        auto metaAt = [](int page) { return page ? std::optional(meta(page, 3)) : std::nullopt; };
        const GradesReport grades{.quizzesMeta = metaAt(first), .assignmentsMeta = metaAt(second)};
        const CourseProgressReport progress{.coursesMeta = metaAt(first), .lessonBreakdownMeta = metaAt(second)};
        QCOMPARE(grades.hasNextPage(), more);
        QCOMPARE(progress.hasNextPage(), more);
        // The namespace is spelled out because this slot has the same name as the free function
        // and hides it inside the class.
        QCOMPARE(admin_reports::hasNextPage(AnyReport(grades)), more);
        const EnrollmentReport enrollment{.monthlyTrendMeta = metaAt(first)};
        // Enrollment has a single list, so the second column plays no part and the expectation is
        // worked out here: page 1 of 3 has more, page 3 does not, and 0 means no meta.
        QCOMPARE(enrollment.hasNextPage(), first > 0 && first < 3);
    }

    void appendPerKind()
    {
        // The two pages carry different totals, 5 and 50 active, so taking them from the wrong
        // page or adding them up would show.
        const EnrollmentReport firstTrend{.active = 5, .expired = 1, .cancelled = 2, .completed = 3,
                                          .monthlyTrend = {{"2026-01", 1}}, .monthlyTrendMeta = meta(1, 2)};
        const EnrollmentReport nextTrend{.active = 50, .monthlyTrend = {{"2026-02", 2}}, .monthlyTrendMeta = meta(2, 2)};
        const EnrollmentReport trend = firstTrend.append(nextTrend);
        QCOMPARE(trend.active, 5); // the totals stay those of the first page
        QCOMPARE(trend.cancelled, 2);
        QCOMPARE(trend.monthlyTrend, (QList<EnrollmentTrendPoint>{{"2026-01", 1}, {"2026-02", 2}}));
        // The meta moves on to the appended page, so hasNextPage now answers for the last page
        // loaded: 2 of 2, nothing more.
        QCOMPARE(trend.monthlyTrendMeta, meta(2, 2));

        // The two lists grow independently. The new page brings no quizzes and one assignment, so
        // Q1 stays as it was and A2 is added to an empty list.
        const GradesReport grades = GradesReport{.quizzes = {{.quizTitle = "Q1"}}, .quizzesMeta = meta(1, 2),
                                                 .assignmentsMeta = meta(1, 2)}
                                        .append({.assignments = {{.assignmentTitle = "A2"}}, .quizzesMeta = meta(2, 2)});
        QCOMPARE(grades.quizzes.size(), 1);
        QCOMPARE(grades.assignments.size(), 1);
        QCOMPARE(grades.quizzesMeta, meta(2, 2));
        QVERIFY(!grades.assignmentsMeta); // the new page's, even when absent

        const CourseProgressSummary summary{.courseCount = 9};
        // No summary on the first page: the appended page's; no lessons first: the second page's.
        const CourseProgressReport noSummary{.courses = {course("1")}, .coursesMeta = meta(1, 2)};
        const CourseProgressReport second{.courses = {course("2")}, .lessonBreakdown = QList{lesson("a")},
                                          .summary = summary, .coursesMeta = meta(2, 2)};
        // Rows of the first page come before those of the second. Optional parts missing on the
        // first page are filled from the second, so a later page can still supply the summary and
        // the lessons.
        const CourseProgressReport joined = noSummary.append(second);
        QCOMPARE(joined.courses, (QList{course("1"), course("2")}));
        QCOMPARE(joined.lessonBreakdown, std::optional(QList{lesson("a")}));
        QCOMPARE(joined.summary, std::optional(summary));
        // A summary of the first page stays; lessons absent on both stay absent.
        const CourseProgressReport kept =
            CourseProgressReport{.summary = CourseProgressSummary{.courseCount = 1}}.append({.summary = summary});
        // The first page's count of 1 wins over the appended 9, just as the enrollment totals stay
        // those of the first page.
        QCOMPARE(kept.summary->courseCount, 1);
        QVERIFY(!kept.lessonBreakdown);
        // Old lessons then new.
        const CourseProgressReport lessons =
            CourseProgressReport{.lessonBreakdown = QList{lesson("a")}}.append({.lessonBreakdown = QList{lesson("b")}});
        QCOMPARE(lessons.lessonBreakdown, std::optional(QList{lesson("a"), lesson("b")}));

        // The report held by the page, moved in, grows to the same record.
        QCOMPARE(std::get<CourseProgressReport>(appendReport(AnyReport(noSummary), AnyReport(second))), joined);
        // A page of another kind replaces the report.
        const AnyReport replaced = appendReport(AnyReport(noSummary), AnyReport(firstTrend));
        // Reports of different kinds have no lists in common to join, so the result holds the new
        // page's type and nothing of the old courses.
        QVERIFY(std::holds_alternative<EnrollmentReport>(replaced));
    }

    void copyWith()
    {
        const QDate jan(2026, 1, 1);
        const QDate feb(2026, 2, 1);
        // The end date is left unset and the other two are set, so the checks below cover filling
        // a gap, replacing a value and keeping one.
        const ReportFilters start{.startDate = jan, .courseId = "c1"};
        QCOMPARE(start.copyWith({.endDate = feb}), (ReportFilters{jan, feb, "c1"}));
        QCOMPARE(start.copyWith({.startDate = feb}).startDate, feb);
        // An unset field in the change means "keep", so passing no course id can't remove the
        // current one. Removal needs the separate clearCourseId flag.
        QCOMPARE(start.copyWith({}).courseId, std::optional<QString>("c1"));
        QCOMPARE(start.copyWith({.courseId = "c2"}).courseId, std::optional<QString>("c2"));
        // Clearing wins when the same change also names a new course: the result has no course id,
        // neither c1 nor c2.
        QVERIFY(!start.copyWith({.courseId = "c2", .clearCourseId = true}).courseId);
        QVERIFY(ReportFilters{}.isEmpty());
    }

    void query_data()
    {
        QTest::addColumn<ReportFilters>("filters");
        QTest::addColumn<QString>("page");  // the report page's query
        QTest::addColumn<QString>("exportQuery");
        // The page query ends with page and limit even without filters. The export covers the
        // whole report, so its query has neither, and with no filters it is an empty string
        // without a question mark.
        QTest::newRow("nothing") << ReportFilters{} << "?page=1&limit=20" << "";
        QTest::newRow("dates in order, start after end unchanged")
            << ReportFilters{.startDate = QDate(2026, 12, 31), .endDate = QDate(2026, 1, 2)}
            << "?startDate=2026-12-31&endDate=2026-01-02&page=1&limit=20" << "?startDate=2026-12-31&endDate=2026-01-02";
        QTest::newRow("empty course id left out") << ReportFilters{.courseId = ""} << "?page=1&limit=20" << "";
        // Form encoding: the space becomes a plus sign, é becomes the percent codes of its two
        // UTF-8 bytes, C3 and A9, and the slash, ampersand and equals sign are escaped so that
        // they can't split the query. The characters ~ _ . - stay as they are.
        QTest::newRow("course id encoded")
            << ReportFilters{.endDate = QDate(2025, 6, 1), .courseId = "a b/c&d=é~_.-"}
            << "?endDate=2025-06-01&courseId=a+b%2Fc%26d%3D%C3%A9~_.-&page=1&limit=20"
            << "?endDate=2025-06-01&courseId=a+b%2Fc%26d%3D%C3%A9~_.-";
    }

    void query()
    {
        QFETCH(ReportFilters, filters);
        QFETCH(QString, page);
        QFETCH(QString, exportQuery);
        // The expected strings contain limit=20, so they change together with reportPageSize.
        QCOMPARE(AdminReportsRepositoryImpl::encodedQuery(AdminReportsRepositoryImpl::query(filters, 1, reportPageSize)),
                 page);
        QCOMPARE(AdminReportsRepositoryImpl::exportQuery(filters), exportQuery);
        QCOMPARE(AdminReportsRepositoryImpl::exportPath(ReportType::grades, filters), "/reports/grades/export" + exportQuery);
    }

    void dateOnlyIsTheCalendarDate()
    {
        // The pickers give calendar dates: 31 December goes out as 31 December, never moved to UTC.
        QCOMPARE(AdminReportsRepositoryImpl::dateOnly(QDate(2026, 12, 31)), QString("2026-12-31"));
        // The year is padded to four digits, keeping the yyyy-MM-dd shape for years before 1000.
        QCOMPARE(AdminReportsRepositoryImpl::dateOnly(QDate(987, 1, 2)), QString("0987-01-02"));
    }

    void rounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("whole");
        QTest::newRow("0.5") << 0.5 << "1%" << "1";
        // This row tells the two rounding rules apart: halves away from zero give 87, while
        // rounding halves to the even number would give 86. The 87.5 row comes out as 88 either
        // way.
        QTest::newRow("86.5") << 86.5 << "87%" << "87";
        QTest::newRow("87.5") << 87.5 << "88%" << "88";
        QTest::newRow("87.49") << 87.49 << "87%" << "87";
        // Rounding a small negative value must not leave a minus sign in front of the zero.
        QTest::newRow("-0.4 is 0") << -0.4 << "0%" << "0";
        // Values above 100 are shown as they are, not capped.
        QTest::newRow("130") << 130.0 << "130%" << "130";
    }

    void rounding()
    {
        QFETCH(double, value);
        QFETCH(QString, percent);
        QFETCH(QString, whole);
        QCOMPARE(roundedPercentText(value), percent);
        QCOMPARE(wholeNumberText(value), whole);
        // A value that is present must read the same through the optional formatter as through the
        // plain one. Only an unset value gives the dash.
        QCOMPARE(optionalPercentText(value), percent);
        QCOMPARE(optionalWholeText(std::nullopt), QString("\u2014"));
    }

    void pct_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("sum");
        QTest::addColumn<QString>("text");
        // A sum of 0 has a defined result, so callers need not guard against dividing by zero.
        QTest::newRow("sum 0") << 0 << 0 << "0%";
        QTest::newRow("1 of 3") << 1 << 3 << "33%";
        QTest::newRow("2 of 3") << 2 << 3 << "67%";
        // 1 of 8 is 12.5 percent, and the half goes up to 13. The shares are rounded one by one,
        // so a set of them need not add up to 100.
        QTest::newRow("1 of 8 (12.5)") << 1 << 8 << "13%";
        QTest::newRow("all") << 4 << 4 << "100%";
    }

    void pct()
    {
        QFETCH(int, count);
        QFETCH(int, sum);
        QFETCH(QString, text);
        // Qualified because the slot itself is called pct.
        QCOMPARE(admin_reports::pct(count, sum), text);
    }

    void summaryStrip_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        // From 720 up the strip has at most four columns, from 420 to just under 720 at most two,
        // and below that one. The rows sit right on both limits and one unit under them, so a
        // strict comparison in place of an inclusive one would fail.
        QTest::newRow("4 at 720") << 4 << 720.0 << 4 << 1;
        QTest::newRow("4 at 719") << 4 << 719.0 << 2 << 2;
        QTest::newRow("4 at 420") << 4 << 420.0 << 2 << 2;
        QTest::newRow("4 at 419") << 4 << 419.0 << 1 << 4;
        // There are no more columns than items: two items stay in two columns even where four
        // would fit.
        QTest::newRow("2 at 900") << 2 << 900.0 << 2 << 1;
        QTest::newRow("3 at 500: second row half empty") << 3 << 500.0 << 2 << 2;
        QTest::newRow("6 at 1000: at most 4") << 6 << 1000.0 << 4 << 2;
    }

    void summaryStrip()
    {
        QFETCH(int, items);
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QCOMPARE(summaryStripColumns(items, width), columns);
        // Rows are the items divided by the columns, rounded up: 3 items in 2 columns need 2 rows,
        // and 6 items in 4 columns also need 2.
        QCOMPARE(summaryStripRows(items, columns), rows);
    }

    void summaryItemsFallBackOnRows()
    {
        // Without a summary the figures come from the loaded rows: 2 courses, 3 + 3 = 6 enrolled,
        // 1 + 1 = 2 completed, and the mean of 50 and 75 for the progress.
        CourseProgressReport progress{.courses = {course("1"), course("2")}};
        progress.courses[1].averageProgressPercent = 75; // mean 62.5 -> 63%
        const QList<SummaryItem> items = summaryItems(progress);
        QCOMPARE(items, (QList<SummaryItem>{{"Courses", "2"}, {"Enrolled", "6"}, {"Avg progress", "63%"}, {"Completed", "2"}}));
        // Once a summary is there it takes precedence. It says 40 courses while only two rows are
        // loaded, because the rows may be just the first page of the report.
        progress.summary = CourseProgressSummary{.courseCount = 40, .enrolledCount = 7, .completedCount = 1,
                                                 .averageProgressPercent = 86.5};
        QCOMPARE(summaryItems(progress).at(2).value, QString("87%"));
        QCOMPARE(summaryItems(progress).at(0).value, QString("40"));
        const QList<SummaryItem> enrollment = summaryItems(EnrollmentReport{.active = 1, .expired = 0, .cancelled = 2});
        // The third value differs between the two: it is false for Expired at a count of 0 and
        // true for Cancelled at 2.
        QCOMPARE(enrollment.at(2), (SummaryItem{"Expired", "0", false}));
        QCOMPARE(enrollment.at(3), (SummaryItem{"Cancelled", "2", true}));
        // Lessons alone do not make a course report non-empty; the course list decides. An
        // enrollment report counts as non-empty even with all totals at 0.
        QVERIFY(isEmptyReport(CourseProgressReport{.lessonBreakdown = QList{lesson("a")}}));
        QVERIFY(!isEmptyReport(EnrollmentReport{}));
        // The same average of 87.5 sits in the same column of both tables but reads differently:
        // quiz scores carry a percent sign, assignment scores are bare numbers. Both round the
        // half up to 88.
        QCOMPARE(tableRow(QuizGradeRow{.quizTitle = "Q", .averageScore = 87.5}).at(4), QString("88%"));
        QCOMPARE(tableRow(AssignmentGradeRow{.averageScore = 87.5}).at(4), QString("88"));
    }

    void statusMix()
    {
        // The width is shared out by count: 1 of 3 gives active 100 of the 300 units, and
        // completed starts where it ends and takes the other 200. The parts with a count of 0 get
        // no segment, so only two remain.
        const QList<StatusMixSegment> mix = statusMixSegments({.active = 1, .completed = 2}, 300);
        QCOMPARE(mix.size(), 2);
        QCOMPARE(mix.at(0), (StatusMixSegment{StatusMixPart::active, 0, 100}));
        QCOMPARE(mix.at(1), (StatusMixSegment{StatusMixPart::completed, 100, 200}));
        // With nothing to share out, one neutral segment fills the width, so the bar is still
        // drawn and no division by a total of 0 takes place.
        const QList<StatusMixSegment> empty = statusMixSegments({}, 300);
        QCOMPARE(empty, (QList<StatusMixSegment>{{StatusMixPart::neutral, 0, 300}}));
    }

    void trendBars()
    {
        QVERIFY(admin_reports::trendBars({}, 300, 160).isEmpty());
        // Two months in a width of 108 with a gap of 8 leave (108 - 8) / 2 = 50 for each, so the
        // second track starts at 58. When all counts are 0 the tracks remain but the bars are
        // unset.
        const auto zeros = admin_reports::trendBars({0, 0}, 108, 160);
        QCOMPARE(zeros.size(), 2);
        QCOMPARE(zeros.at(1).track, QRectF(58, 0, 50, 160));
        QVERIFY(!zeros.at(0).bar && !zeros.at(1).bar);
        // A single month has no gap and takes the full width. As the highest count it also fills
        // the full height.
        const auto one = admin_reports::trendBars({7}, 300, 160);
        QCOMPARE(one.at(0).bar, std::optional(QRectF(0, 0, 300, 160)));
        // Heights are relative to the highest count: 1 of 4 gives 160 / 4 = 40. Because y grows
        // downwards, that bar starts at 120 to stand on the bottom edge.
        const auto pair = admin_reports::trendBars({1, 4}, 108, 160);
        QCOMPARE(pair.at(0).bar, std::optional(QRectF(0, 120, 50, 40)));
        QCOMPARE(pair.at(1).bar, std::optional(QRectF(58, 0, 50, 160)));
    }
};

// No GUI application is needed: the tests create no widgets, and the geometry uses QRectF from Qt
// Core.
QTEST_GUILESS_MAIN(ReportRecordsTest)
#include "tst_report_records.moc"
