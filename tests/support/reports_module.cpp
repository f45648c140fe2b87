/*
 * Serves three admin-only reports (course progress, grades, enrolment) with paged JSON answers,
 * and exports them as workbooks through jobs that the caller polls. A report is built whole by
 * fullReport, which takes rows fixed on the module where there are some and otherwise computes
 * them from the records of EnrollmentsModule on each request. A page request cuts one page out of
 * that result, while an export writes all of its rows. Exports run in three steps that share the
 * job table and a temporary folder: starting writes the file and stores the job, reading counts
 * polls until the job settles, and the download route serves the file. install must run before the
 * other requests, since it sets the service and creates the folder.
 */
#include "support/reports_module.h"

#include "core/async/clock.h"
#include "support/enrollments_module.h"
#include "support/people_module.h"
#include "support/user_workbook.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace vardek::test {

namespace {

// These names are both the last path segment of each report's routes and the values fullReport and
// startExport compare against. Both treat a kind they don't test for as the enrolment report, so a
// new name here needs its own branch in each.
const QStringList kKinds{QStringLiteral("course_progress"), QStringLiteral("grades"), QStringLiteral("enrollment")};
constexpr int kLessonsPerCourse = 8;
constexpr int kTrendMonths = 18;

// The answer is passed as a function so that it runs for administrators only. A refused caller
// therefore uses up no scripted failure, starts no job and adds no reading to one.
FakeResponse forbiddenUnlessAdmin(const AuthContext &context, const std::function<FakeResponse()> &answer)
{
    if (!context.user.isAdministrator()) {
        return FakeProviderService::forbidden();
    }
    return answer();
}

QJsonObject meta(int page, int limit, int total)
{
    // Rounds up so that a partly filled last page counts: 21 items at 10 per page give (21 + 9) /
    // 10 = 3 pages. An empty list has 0 pages, not 1.
    const int pages = limit > 0 ? (total + limit - 1) / limit : 0;
    return QJsonObject{{QStringLiteral("totalItems"), total},
                       {QStringLiteral("itemsPerPage"), limit},
                       {QStringLiteral("currentPage"), page},
                       {QStringLiteral("totalPages"), pages}};
}

// Pages count from 1: page 2 with a limit of 10 takes indexes 10 to 19. A page past the end gives
// an empty array rather than an error, and the i >= 0 test does the same for a page below 1.
QJsonArray slice(const QJsonArray &all, int page, int limit)
{
    QJsonArray items;
    for (int i = (page - 1) * limit; i >= 0 && i < all.size() && i < page * limit; ++i) {
        items.append(all.at(i));
    }
    return items;
}

// Keeps one decimal by rounding the tenfold value: 66.66 becomes 666.6, then 667, then 66.7.
double rounded1(double value)
{
    return std::round(value * 10.0) / 10.0;
}

// Turns a JSON value into a workbook cell. Numbers get at most six significant digits and no
// trailing zeros, so 12.0 is written as "12". A missing value, such as the average of a quiz
// nobody was graded on, becomes an empty cell.
QString text(const QJsonValue &value)
{
    if (value.isDouble()) {
        return QString::number(value.toDouble());
    }
    return value.toString();
}

} // namespace

ReportsModule::ReportsModule() = default;
// Defaulted here, where QTemporaryDir is a complete type, which a unique_ptr needs in order to
// delete it.
ReportsModule::~ReportsModule() = default;

// Builds the exact query text that startExport accepts, leading question mark included, with the
// pairs in the order given. Without pairs the result is empty, with no question mark. Keys are
// written unencoded, so they must not need encoding.
QByteArray ReportsModule::expectedExportQuery(const QList<std::pair<QString, QString>> &pairs)
{
    QByteArrayList written;
    for (const auto &[key, value] : pairs) {
        // Spaces are left out of the encoding so that the next step can turn them into plus signs.
        // A plus sign in the value is already %2B by then, so the two can't be confused: "a b+c"
        // becomes "a+b%2Bc".
        QByteArray encoded = QUrl::toPercentEncoding(value, QByteArrayLiteral(" "));
        encoded.replace(' ', '+');
        written.append(key.toUtf8() + '=' + encoded);
    }
    return written.isEmpty() ? QByteArray() : '?' + written.join('&');
}

// Makes rows that depend on the index alone, so a test can work out the values of any row. Row 15
// is course-015 with 10 + 15 = 25 enrolled, 105 % 101 = 4 percent progress and 5 completed. At
// least 10 are enrolled and at most 9 completed, so the counts stay consistent.
QJsonArray ReportsModule::courseRows(int count)
{
    QJsonArray rows;
    for (int i = 1; i <= count; ++i) {
        // Padding to three digits keeps the ids in the same order as text and as numbers up to
        // 999.
        const QString number = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        rows.append(QJsonObject{{QStringLiteral("courseId"), QStringLiteral("course-") + number},
                                {QStringLiteral("courseTitle"), QStringLiteral("Course ") + number},
                                {QStringLiteral("enrolledCount"), 10 + i % 30},
                                {QStringLiteral("averageProgressPercent"), double(i * 7 % 101)},
                                {QStringLiteral("completedCount"), i % 10}});
    }
    return rows;
}

// The completed count runs from 0 to 11 and starts again at every twelfth lesson, so it stays
// below the 12 students.
QJsonArray ReportsModule::lessonRows(int count)
{
    QJsonArray rows;
    for (int i = 1; i <= count; ++i) {
        rows.append(QJsonObject{{QStringLiteral("lessonId"), QStringLiteral("lesson-%1").arg(i)},
                                {QStringLiteral("lessonTitle"), QStringLiteral("Lesson %1").arg(i)},
                                {QStringLiteral("completedCount"), i % 12},
                                {QStringLiteral("totalStudents"), 12}});
    }
    return rows;
}

// At most 20 attempts are graded and at least 21 are made, so each row has some left to grade.
// Course titles repeat in a cycle of five.
QJsonArray ReportsModule::quizRows(int count)
{
    QJsonArray rows;
    for (int i = 1; i <= count; ++i) {
        QJsonObject row{{QStringLiteral("quizTitle"), QStringLiteral("Quiz %1").arg(i)},
                        {QStringLiteral("courseTitle"), QStringLiteral("Course %1").arg(i % 5 + 1)},
                        {QStringLiteral("attemptCount"), 20 + i},
                        {QStringLiteral("gradedAttemptCount"), 18 + i % 3}};
        // Every fourth quiz has no averages, which lets a client be tested on absent fields. The
        // keys are left out altogether, not sent as null or 0.
        if (i % 4 != 0) {
            row.insert(QStringLiteral("averageScore"), 60.0 + i % 40);
            row.insert(QStringLiteral("passRatePercent"), 50.0 + i % 50);
        }
        rows.append(row);
    }
    return rows;
}

// Follows the pattern of quizRows with other numbers: 8 to 10 graded out of at least 11
// submissions, and no average on every third row.
QJsonArray ReportsModule::assignmentRows(int count)
{
    QJsonArray rows;
    for (int i = 1; i <= count; ++i) {
        QJsonObject row{{QStringLiteral("assignmentTitle"), QStringLiteral("Assignment %1").arg(i)},
                        {QStringLiteral("courseTitle"), QStringLiteral("Course %1").arg(i % 5 + 1)},
                        {QStringLiteral("submissionCount"), 10 + i},
                        {QStringLiteral("gradedCount"), 8 + i % 3}};
        if (i % 3 != 0) {
            row.insert(QStringLiteral("averageScore"), 55.0 + i % 45);
        }
        rows.append(row);
    }
    return rows;
}

void ReportsModule::install(FakeProviderService &service)
{
    service_ = &service;
    // Owns the exported files: they are deleted with the folder, when the module goes or when a
    // second install replaces it.
    exports_ = std::make_unique<QTemporaryDir>();
    for (const QString &kind : kKinds) {
        // The handlers keep this module's address, so it has to outlive the routes. The kind is
        // copied into each handler and reaches the methods as a plain argument.
        service.protectedRoute("GET", QStringLiteral("/reports/") + kind,
                               [this, kind](const RecordedRequest &request, AuthContext &c) {
                                   return forbiddenUnlessAdmin(c, [&] { return reportPage(kind, request); });
                               });
        service.protectedRoute("POST", QStringLiteral("/reports/") + kind + QStringLiteral("/export"),
                               [this, kind](const RecordedRequest &request, AuthContext &c) {
                                   return forbiddenUnlessAdmin(c, [&] { return startExport(kind, request); });
                               });
        service.protectedRoute("GET", QStringLiteral("/reports/") + kind + QStringLiteral("/export/:jobId"),
                               [this, kind](const RecordedRequest &request, AuthContext &c) {
                                   return forbiddenUnlessAdmin(c, [&] { return readJob(kind, request); });
                               });
    }
    // This path must match the address that startExport puts in a job's result. It is registered
    // on the server itself because that address starts at the service's origin.
    service.server().route("GET", QStringLiteral("/report-downloads/:file"), [this](const RecordedRequest &request) {
        return PeopleModule::servedWorkbook(*exports_, request, "report.xlsx");
    });
}

// Rewrites only the dates of enrolments that already exist, so the enrolments have to be seeded
// first. Without an EnrollmentsModule it does nothing.
void ReportsModule::seedDemoData(FakeProviderService &service)
{
    auto *store = service.module<EnrollmentsModule>();
    if (!store) {
        return;
    }
    const QDateTime now = service.clock().nowUtc();
    // Counts across all users rather than per user, so that the dates differ between users too.
    // The steps of 37 days wrap at 538: record 0 lies 1 day back, record 1 lies 38 days back and
    // record 15 lies 555 % 538 + 1 = 18 days back.
    int n = 0;
    for (const FakeUser *user : service.users()) {
        QJsonArray mine = store->enrollments(user->id);
        for (qsizetype i = 0; i < mine.size(); ++i) {
            QJsonObject record = mine.at(i).toObject();
            // Spread over the last 18 months (about 540 days), newest near today.
            const int daysAgo = (n * 37) % (kTrendMonths * 30 - 2) + 1;
            record.insert(QStringLiteral("enrolledAt"), now.addDays(-daysAgo).toString(Qt::ISODateWithMs));
            mine.replace(i, record);
            ++n;
        }
        // The array is a copy, so the new dates take effect only through this call.
        store->setEnrollments(user->id, mine);
    }
}

// A date that is absent or can't be read leaves that side of the range open instead of failing the
// request. An empty course id means all courses.
ReportsModule::Filters ReportsModule::filtersOf(const RecordedRequest &request)
{
    Filters filters;
    const QDate start = QDate::fromString(request.queryValue(QStringLiteral("startDate")), Qt::ISODate);
    const QDate end = QDate::fromString(request.queryValue(QStringLiteral("endDate")), Qt::ISODate);
    if (start.isValid()) {
        filters.start = start;
    }
    if (end.isValid()) {
        filters.end = end;
    }
    filters.courseId = request.queryValue(QStringLiteral("courseId"));
    return filters;
}

// The common source of all computed rows, so that every part of a report sees the same filters.
// Without an EnrollmentsModule the list is empty and the reports show no courses and zero counts.
QList<QJsonObject> ReportsModule::enrolments(const Filters &filters) const
{
    QList<QJsonObject> all;
    auto *store = service_->module<EnrollmentsModule>();
    if (!store) {
        return all;
    }
    for (const FakeUser *user : service_->users()) {
        for (const QJsonValue &value : store->enrollments(user->id)) {
            const QJsonObject record = value.toObject();
            // Days are compared in UTC, and both ends of the range are included. An enrolment at
            // 23:30 on 31 March with an offset of -02:00 counts for 1 April.
            const QDate day = QDateTime::fromString(record.value(u"enrolledAt").toString(), Qt::ISODateWithMs).toUTC().date();
            if ((filters.start && day < *filters.start) || (filters.end && day > *filters.end)) {
                continue;
            }
            if (!filters.courseId.isEmpty() && record.value(u"courseId").toString() != filters.courseId) {
                continue;
            }
            all.append(record);
        }
    }
    return all;
}

QJsonArray ReportsModule::computedCourseRows(const Filters &filters) const
{
    struct Course {
        QString title;
        int enrolled = 0;
        int completed = 0;
        double progress = 0;
    };
    // The map sorts by course id, which keeps the row order the same between requests, so
    // successive pages neither repeat nor skip a course.
    QMap<QString, Course> courses;
    for (const QJsonObject &record : enrolments(filters)) {
        // Creates the entry on first sight of a course, so each entry has at least one enrolment
        // and the average below never divides by zero.
        Course &course = courses[record.value(u"courseId").toString()];
        course.title = record.value(u"course").toObject().value(u"title").toString();
        ++course.enrolled;
        course.completed += record.value(u"status").toString() == u"COMPLETED";
        course.progress += record.value(u"progressPercent").toDouble();
    }
    QJsonArray rows;
    for (auto it = courses.cbegin(); it != courses.cend(); ++it) {
        rows.append(QJsonObject{{QStringLiteral("courseId"), it.key()},
                                {QStringLiteral("courseTitle"), it->title},
                                {QStringLiteral("enrolledCount"), it->enrolled},
                                {QStringLiteral("averageProgressPercent"), rounded1(it->progress / it->enrolled)},
                                {QStringLiteral("completedCount"), it->completed}});
    }
    return rows;
}

QJsonArray ReportsModule::computedLessonRows(const Filters &filters) const
{
    // The lessons of one course: lesson i is done by every enrolment that got past its share.
    const QList<QJsonObject> records = enrolments(filters);
    QJsonArray rows;
    for (int lesson = 1; lesson <= kLessonsPerCourse; ++lesson) {
        int done = 0;
        for (const QJsonObject &record : records) {
            // With eight lessons each share is 12.5 percent, and reaching it exactly is enough:
            // progress of 50 completes lessons 1 to 4.
            done += record.value(u"progressPercent").toDouble() >= lesson * 100.0 / kLessonsPerCourse;
        }
        rows.append(QJsonObject{{QStringLiteral("lessonId"), filters.courseId + QStringLiteral("-lesson-%1").arg(lesson)},
                                {QStringLiteral("lessonTitle"), QStringLiteral("Lesson %1").arg(lesson)},
                                {QStringLiteral("completedCount"), done},
                                {QStringLiteral("totalStudents"), int(records.size())}});
    }
    return rows;
}

QJsonArray ReportsModule::computedQuizRows(const Filters &filters) const
{
    // One final quiz per course: every enrolment past half the course attempted it.
    QJsonArray rows;
    for (const QJsonValue &value : computedCourseRows(filters)) {
        const QJsonObject course = value.toObject();
        const int enrolled = course.value(u"enrolledCount").toInt();
        const double progress = course.value(u"averageProgressPercent").toDouble();
        // Ten enrolments at an average of 40 percent give 10 * 40 / 50 = 8 attempts, of which 8 -
        // 8 / 5 = 7 are graded. At full progress there are two attempts per enrolment. The integer
        // division means that fewer than five attempts are all graded.
        const int attempts = int(std::lround(enrolled * std::min(progress, 100.0) / 50.0));
        QJsonObject row{{QStringLiteral("quizTitle"), course.value(u"courseTitle").toString() + QStringLiteral(": final quiz")},
                        {QStringLiteral("courseTitle"), course.value(u"courseTitle")},
                        {QStringLiteral("attemptCount"), attempts},
                        {QStringLiteral("gradedAttemptCount"), attempts - attempts / 5}};
        // A quiz without attempts has nothing to average, so both fields stay out, as in quizRows.
        // At 40 percent progress the score is 55 + 16 = 71 and the pass rate 40 + 22 = 62.
        if (attempts > 0) {
            row.insert(QStringLiteral("averageScore"), rounded1(55.0 + progress * 0.4));
            row.insert(QStringLiteral("passRatePercent"), rounded1(std::min(100.0, 40.0 + progress * 0.55)));
        }
        rows.append(row);
    }
    return rows;
}

QJsonArray ReportsModule::computedAssignmentRows(const Filters &filters) const
{
    QJsonArray rows;
    for (const QJsonValue &value : computedCourseRows(filters)) {
        const QJsonObject course = value.toObject();
        // Each completed enrolment hands in a project, and so does a third of all enrolments,
        // rounded down: 4 completed out of 10 enrolled give 4 + 3 = 7 submissions. One in four
        // waits for grading, so 7 - 1 = 6 are graded.
        const int submissions = course.value(u"completedCount").toInt() + course.value(u"enrolledCount").toInt() / 3;
        QJsonObject row{{QStringLiteral("assignmentTitle"), course.value(u"courseTitle").toString() + QStringLiteral(": project")},
                        {QStringLiteral("courseTitle"), course.value(u"courseTitle")},
                        {QStringLiteral("submissionCount"), submissions},
                        {QStringLiteral("gradedCount"), submissions - submissions / 4}};
        if (submissions - submissions / 4 > 0) {
            row.insert(QStringLiteral("averageScore"),
                       rounded1(60.0 + course.value(u"averageProgressPercent").toDouble() * 0.3));
        }
        rows.append(row);
    }
    return rows;
}

// Each record counts under one status at most. A status other than these four is left out of all
// the totals, so their sum can be below the number of enrolments.
QJsonObject ReportsModule::computedTotals(const Filters &filters) const
{
    int active = 0;
    int expired = 0;
    int cancelled = 0;
    int completed = 0;
    for (const QJsonObject &record : enrolments(filters)) {
        const QString status = record.value(u"status").toString();
        active += status == u"ACTIVE";
        expired += status == u"EXPIRED";
        cancelled += status == u"CANCELLED";
        completed += status == u"COMPLETED";
    }
    return QJsonObject{{QStringLiteral("active"), active},
                       {QStringLiteral("expired"), expired},
                       {QStringLiteral("cancelled"), cancelled},
                       {QStringLiteral("completed"), completed}};
}

QJsonArray ReportsModule::computedTrend(const Filters &filters) const
{
    // The last 18 months by the service's clock, oldest first, as "YYYY-MM".
    const QDate today = service_->clock().nowUtc().date();
    // Goes back 17 months because the current month is the last of the 18. On 15 March 2025 the
    // first month is October 2023.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-(kTrendMonths - 1));
    QList<int> counts(kTrendMonths, 0);
    for (const QJsonObject &record : enrolments(filters)) {
        const QDate day = QDateTime::fromString(record.value(u"enrolledAt").toString(), Qt::ISODateWithMs).toUTC().date();
        // Counts whole months from the first one, so January 2024 after October 2023 is 12 + 1 -
        // 10 = 3. Enrolments outside the window are dropped here although the totals still include
        // them.
        const int index = (day.year() - first.year()) * 12 + day.month() - first.month();
        if (index >= 0 && index < kTrendMonths) {
            ++counts[index];
        }
    }
    QJsonArray points;
    // Months without enrolments are sent with a count of 0, so the trend has 18 points whatever
    // the filters.
    for (int i = 0; i < kTrendMonths; ++i) {
        points.append(QJsonObject{{QStringLiteral("month"), first.addMonths(i).toString(QStringLiteral("yyyy-MM"))},
                                  {QStringLiteral("enrollmentCount"), counts.at(i)}});
    }
    return points;
}

// Builds the unpaged report. Fixed rows win over computed ones and ignore the filters. value_or
// evaluates its argument even when fixed rows exist, so the enrolments are read in either case.
QJsonObject ReportsModule::fullReport(const QString &kind, const Filters &filters) const
{
    if (kind == u"course_progress") {
        const QJsonArray courses = courseRows_.value_or(computedCourseRows(filters));
        QJsonObject report{{QStringLiteral("courses"), courses}};
        // A fixed breakdown is sent with or without a course filter. A computed one needs a chosen
        // course, and is left out beside fixed courses because the enrolments behind it would not
        // match them.
        if (lessonRows_) {
            report.insert(QStringLiteral("lessonBreakdown"), *lessonRows_);
        } else if (!courseRows_ && !filters.courseId.isEmpty()) {
            report.insert(QStringLiteral("lessonBreakdown"), computedLessonRows(filters));
        }
        // The same holds for the summary: with fixed courses it appears only when it was fixed
        // too.
        if (summary_) {
            report.insert(QStringLiteral("summary"), *summary_);
        } else if (!courseRows_) {
            int enrolled = 0;
            int completed = 0;
            double progress = 0;
            for (const QJsonValue &row : courses) {
                enrolled += row[u"enrolledCount"].toInt();
                completed += row[u"completedCount"].toInt();
                // Sums the course averages, so each course weighs the same whatever its size:
                // averages of 100 and 50 give 75 even if the first course has a single student.
                progress += row[u"averageProgressPercent"].toDouble();
            }
            report.insert(QStringLiteral("summary"),
                          QJsonObject{{QStringLiteral("courseCount"), int(courses.size())},
                                      {QStringLiteral("enrolledCount"), enrolled},
                                      {QStringLiteral("completedCount"), completed},
                                      {QStringLiteral("averageProgressPercent"),
                                       courses.isEmpty() ? 0.0 : rounded1(progress / courses.size())}});
        }
        return report;
    }
    if (kind == u"grades") {
        return QJsonObject{{QStringLiteral("quizzes"), quizRows_.value_or(computedQuizRows(filters))},
                           {QStringLiteral("assignments"), assignmentRows_.value_or(computedAssignmentRows(filters))}};
    }
    return QJsonObject{{QStringLiteral("totals"), totals_.value_or(computedTotals(filters))},
                       {QStringLiteral("monthlyTrend"), trend_.value_or(computedTrend(filters))}};
}

// Reads the same grades report that clients get, unfiltered and unpaged, so its numbers agree with
// the sum over all pages. With fixed rows set, it counts those.
ReportsModule::PendingGrading ReportsModule::pendingGrading() const
{
    PendingGrading pending;
    const QJsonObject grades = fullReport(QStringLiteral("grades"), Filters{});
    for (const QJsonValue &quiz : grades.value(u"quizzes").toArray()) {
        pending.quizzes += quiz[u"attemptCount"].toInt() - quiz[u"gradedAttemptCount"].toInt();
    }
    for (const QJsonValue &assignment : grades.value(u"assignments").toArray()) {
        pending.assignments += assignment[u"submissionCount"].toInt() - assignment[u"gradedCount"].toInt();
    }
    return pending;
}

FakeResponse ReportsModule::reportPage(const QString &kind, const RecordedRequest &request)
{
    // A missing or unreadable number reads as 0, which becomes page 1 here and a limit of 1 below.
    // Limits above 100 are cut to 100.
    const int page = std::max(1, request.queryValue(QStringLiteral("page")).toInt());
    const int limit = std::clamp(request.queryValue(QStringLiteral("limit")).toInt(), 1, 100);
    FakeResponse answer = FakeProviderService::ok();
    // The failing page fails on every request, while failNext_ counts down with each failure,
    // including those caused by the failing page. It stops at 0.
    if (failNext_ > 0 || page == failingPage_) {
        failNext_ = std::max(0, failNext_ - 1);
        answer = FakeProviderService::failure(500, QStringLiteral("INTERNAL_SERVER_ERROR"),
                                              QStringLiteral("The report could not be computed."));
    } else {
        const QJsonObject full = fullReport(kind, filtersOf(request));
        QJsonObject data;
        // Every list of the report is paged by the same page number.
        for (auto it = full.constBegin(); it != full.constEnd(); ++it) {
            // Objects such as the summary and the totals cover the whole report, so they are
            // repeated unchanged on every page.
            if (!it->isArray()) {
                data.insert(it.key(), *it);
                continue;
            }
            const QJsonArray all = it->toArray();
            // The lists can differ in length. With 25 quizzes and 5 assignments at 10 per page,
            // page 3 holds five quizzes and no assignments, and each list's own Meta entry tells
            // the client where that list ends.
            data.insert(it.key(), slice(all, page, limit));
            data.insert(it.key() + QStringLiteral("Meta"), meta(page, limit, int(all.size())));
        }
        answer = FakeProviderService::ok(data);
    }
    // The delay applies to failures as well as to reports.
    return pageDelay_.count() > 0 ? answer.withDelay(pageDelay_) : answer;
}

// Checks the query, writes the workbook at once and stores the job. The answer is still 202 with
// only the job id, and the outcome comes out through readJob.
FakeResponse ReportsModule::startExport(const QString &kind, const RecordedRequest &request)
{
    const qsizetype mark = request.target.indexOf('?');
    const QByteArray rawQuery = mark < 0 ? QByteArray() : request.target.mid(mark);
    QList<std::pair<QString, QString>> expectedPairs;
    // The order of this list is the order the client has to write the parameters in.
    for (const QString &key : {QStringLiteral("startDate"), QStringLiteral("endDate"), QStringLiteral("courseId")}) {
        if (request.hasQuery(key)) {
            expectedPairs.append({key, request.queryValue(key)});
        }
    }
    // Compares the raw text, so order and encoding count: startDate before courseId passes, the
    // reverse is refused. Parameters outside the list, page and limit among them, are refused too.
    if (rawQuery != expectedExportQuery(expectedPairs) || request.query.size() != expectedPairs.size()) {
        return FakeProviderService::validationError(QStringLiteral("The export query is not written as expected."),
                                                    QJsonObject{{QStringLiteral("query"), QString::fromLatin1(rawQuery)}});
    }
    const Filters filters = filtersOf(request);
    const QJsonObject full = fullReport(kind, filters);
    QStringList header;
    QList<QStringList> rows;
    // Uses the keys both to read a record and to order its cells. Passing the header as the keys
    // therefore keeps each column under its title.
    auto addRows = [&rows](const QJsonArray &records, const QStringList &keys) {
        for (const QJsonValue &record : records) {
            QStringList row;
            for (const QString &key : keys) {
                row.append(text(record[key]));
            }
            rows.append(row);
        }
    };
    if (kind == u"course_progress") {
        header = {QStringLiteral("courseId"), QStringLiteral("courseTitle"), QStringLiteral("enrolledCount"),
                  QStringLiteral("averageProgressPercent"), QStringLiteral("completedCount")};
        addRows(full.value(u"courses").toArray(), header);
    } else if (kind == u"grades") {
        header = {QStringLiteral("kind"), QStringLiteral("title"), QStringLiteral("courseTitle"), QStringLiteral("count"),
                  QStringLiteral("graded"), QStringLiteral("averageScore"), QStringLiteral("passRatePercent")};
        // Quizzes and assignments share one sheet although their field names differ, so their
        // cells are placed by hand in the order of the header. The first cell tells the two apart.
        for (const QJsonValue &quiz : full.value(u"quizzes").toArray()) {
            rows.append({QStringLiteral("quiz"), quiz[u"quizTitle"].toString(), quiz[u"courseTitle"].toString(),
                         text(quiz[u"attemptCount"]), text(quiz[u"gradedAttemptCount"]), text(quiz[u"averageScore"]),
                         text(quiz[u"passRatePercent"])});
        }
        for (const QJsonValue &assignment : full.value(u"assignments").toArray()) {
            // The last cell is empty because assignments have no pass rate, which keeps the row as
            // long as the header.
            rows.append({QStringLiteral("assignment"), assignment[u"assignmentTitle"].toString(),
                         assignment[u"courseTitle"].toString(), text(assignment[u"submissionCount"]),
                         text(assignment[u"gradedCount"]), text(assignment[u"averageScore"]), QString()});
        }
    } else {
        header = {QStringLiteral("month"), QStringLiteral("enrollmentCount")};
        addRows(full.value(u"monthlyTrend").toArray(), header);
    }
    // The number grows with each export, which makes both the job id and the file name unique
    // within the module.
    Job job{.id = QStringLiteral("report-export-%1").arg(nextJob_++), .kind = kind, .fails = exportFails_};
    const QString fileName = job.id + QStringLiteral(".xlsx");
    const QString path = exports_->filePath(fileName);
    // A workbook that can't be written turns into a failed job, so the client learns of it by
    // polling and not from this answer.
    if (!writeWorkbook(path, header, rows, QStringLiteral("Report"))) {
        job.fails = true;
    }
    lastExportFile_ = path;
    job.result = QJsonObject{{QStringLiteral("rowCount"), int(rows.size())}};
    if (!withoutDownload_) {
        // A fixed address replaces the real one in the result only; the file is written to the
        // folder either way.
        job.result.insert(QStringLiteral("downloadUrl"),
                          downloadUrl_.value_or(service_->origin().toString() + QStringLiteral("/report-downloads/") + fileName));
    }
    // Stores a copy, so the result and the failure mark have to be complete by now.
    jobs_.insert(job.id, job);
    return FakeProviderService::ok(QJsonObject{{QStringLiteral("jobId"), job.id}}, 202);
}

FakeResponse ReportsModule::readJob(const QString &kind, const RecordedRequest &request)
{
    auto found = jobs_.find(request.param(QStringLiteral("jobId")));
    // A job is found only under the report it was started for: the id of a grades export answers
    // 404 on the enrolment route.
    if (found == jobs_.end() || found->kind != kind) {
        return FakeProviderService::notFound(QStringLiteral("Job not found."));
    }
    // A reference, so that the count of readings is kept in the stored job from one poll to the
    // next.
    Job &job = *found;
    ++job.readings;
    QJsonObject answer{{QStringLiteral("jobId"), job.id}};
    // With pollsUntilDone_ at 2, the first two readings answer "processing" and the third gives
    // the outcome; at 0 the first one does. A negative value keeps every job processing for good.
    // This test comes first, so a failing job is also reported as processing until then.
    if (pollsUntilDone_ < 0 || job.readings <= pollsUntilDone_) {
        answer.insert(QStringLiteral("state"), QStringLiteral("processing"));
        answer.insert(QStringLiteral("result"), QJsonValue::Null);
    } else if (job.fails) {
        answer.insert(QStringLiteral("state"), QStringLiteral("failed"));
    } else {
        answer.insert(QStringLiteral("state"), QStringLiteral("completed"));
        answer.insert(QStringLiteral("result"), job.result);
    }
    return FakeProviderService::ok(answer);
}

} // namespace vardek::test
