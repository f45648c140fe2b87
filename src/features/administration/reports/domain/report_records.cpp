/*
 * Reads report answers into typed records and joins their pages into one growing report.
 * readReport picks the reader for the kind, and the reader builds the rows along with the
 * pagination data of each list. hasNextPage looks at that data to tell whether another page can be
 * asked for, and appendReport then adds the new rows to the old ones. Each append takes over the
 * pagination data of the newer page; without that the report would go on offering a page it
 * already holds.
 */
#include "features/administration/reports/domain/report_records.h"

#include "core/network/json_read.h"
#include "core/network/json_strict.h"

#include <QJsonArray>

namespace vardek::admin_reports {

namespace {

namespace strict = json::strict;

// A meta key: a readable pagination object, or no meta at all (absent, null, another type, or an
// object whose keys do not read).
std::optional<PaginationMeta> meta(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = json.value(key);
    if (!value.isObject()) {
        return std::nullopt;
    }
    try {
        return PaginationMeta::fromJson(value.toObject());
    } catch (const JsonReadError &) {
        // Unreadable pagination costs just the further pages: the rows are still shown, and
        // metaHasMore answers false. Exceptions of other types pass through.
        return std::nullopt;
    }
}

// A missing average stays empty instead of becoming 0, so that it can be shown as a missing value
// and not as a score of nothing.
std::optional<double> optionalNumber(const QJsonObject &json, QStringView key)
{
    return strict::optional(json, key, json::requireDouble);
}

bool metaHasMore(const std::optional<PaginationMeta> &meta)
{
    // Page 2 of 3 has more, page 3 of 3 has not, and neither has a list without pagination data.
    return meta && meta->currentPage < meta->totalPages;
}


} // namespace

// This text becomes a segment of the request path, so changing it changes the address called; the
// wording on screen comes from label.
QString wireValue(ReportType type)
{
    switch (type) {
    case ReportType::courseProgress:
        return QStringLiteral("course_progress");
    case ReportType::grades:
        return QStringLiteral("grades");
    case ReportType::enrollment:
        break;
    }
    return QStringLiteral("enrollment");
}

QString label(ReportType type)
{
    switch (type) {
    case ReportType::courseProgress:
        return QStringLiteral("Progress");
    case ReportType::grades:
        return QStringLiteral("Grades");
    case ReportType::enrollment:
        break;
    }
    return QStringLiteral("Enrollment");
}

ReportFilters ReportFilters::copyWith(const Changes &changes) const
{
    // An unset field in the changes means "keep", so a date can be replaced here but not removed.
    ReportFilters next = *this;
    if (changes.startDate) {
        next.startDate = changes.startDate;
    }
    if (changes.endDate) {
        next.endDate = changes.endDate;
    }
    if (changes.courseId) {
        next.courseId = changes.courseId;
    }
    // The course has its own flag for removal. It is tested last, so it wins when a new course id
    // is given as well.
    if (changes.clearCourseId) {
        next.courseId.reset();
    }
    return next;
}

EnrollmentTrendPoint EnrollmentTrendPoint::fromJson(const QJsonObject &json)
{
    return {.month = json::requireString(json, u"month"), .enrollmentCount = json::requireInt(json, u"enrollmentCount")};
}

EnrollmentReport EnrollmentReport::fromJson(const QJsonObject &json)
{
    // The totals are the one part an enrolment answer must have; the trend and its pagination may
    // be missing.
    const QJsonObject totals = json::requireObject(json, u"totals");
    EnrollmentReport report = json::within(QStringLiteral("totals"), [&] {
        return EnrollmentReport{
            .active = json::requireInt(totals, u"active"),
            .expired = json::requireInt(totals, u"expired"),
            .cancelled = json::requireInt(totals, u"cancelled"),
            .completed = json::requireInt(totals, u"completed"),
        };
    });
    report.monthlyTrend = strict::optionalList(json, u"monthlyTrend", &EnrollmentTrendPoint::fromJson);
    report.monthlyTrendMeta = meta(json, u"monthlyTrendMeta");
    return report;
}

bool EnrollmentReport::hasNextPage() const
{
    return metaHasMore(monthlyTrendMeta);
}

EnrollmentReport EnrollmentReport::append(const EnrollmentReport &next) const &
{
    // The copy is a temporary, so this call picks the rvalue overload below and does not recurse.
    // The report it is called on stays unchanged.
    return EnrollmentReport(*this).append(next);
}

EnrollmentReport EnrollmentReport::append(const EnrollmentReport &next) &&
{
    // The rows are moved out, so the report this is called on must not be read afterwards.
    EnrollmentReport all = std::move(*this);
    all.monthlyTrend.append(next.monthlyTrend);
    // The newer page's data is taken even when it is absent, which ends the paging. The four
    // totals stay those of the earlier page.
    all.monthlyTrendMeta = next.monthlyTrendMeta;
    return all;
}

QuizGradeRow QuizGradeRow::fromJson(const QJsonObject &json)
{
    return {
        .quizTitle = json::requireString(json, u"quizTitle"),
        .courseTitle = json::requireString(json, u"courseTitle"),
        .attemptCount = json::requireInt(json, u"attemptCount"),
        .gradedAttemptCount = json::requireInt(json, u"gradedAttemptCount"),
        .averageScore = optionalNumber(json, u"averageScore"),
        .passRatePercent = optionalNumber(json, u"passRatePercent"),
    };
}

AssignmentGradeRow AssignmentGradeRow::fromJson(const QJsonObject &json)
{
    return {
        .assignmentTitle = json::requireString(json, u"assignmentTitle"),
        .courseTitle = json::requireString(json, u"courseTitle"),
        .submissionCount = json::requireInt(json, u"submissionCount"),
        .gradedCount = json::requireInt(json, u"gradedCount"),
        .averageScore = optionalNumber(json, u"averageScore"),
    };
}

GradesReport GradesReport::fromJson(const QJsonObject &json)
{
    return {
        .quizzes = strict::optionalList(json, u"quizzes", &QuizGradeRow::fromJson),
        .assignments = strict::optionalList(json, u"assignments", &AssignmentGradeRow::fromJson),
        .quizzesMeta = meta(json, u"quizzesMeta"),
        .assignmentsMeta = meta(json, u"assignmentsMeta"),
    };
}

bool GradesReport::hasNextPage() const
{
    // One page number serves both lists, so either of them is enough to go on: quizzes at 3 of 3
    // with assignments at 3 of 5 still has a next page.
    return metaHasMore(quizzesMeta) || metaHasMore(assignmentsMeta);
}

GradesReport GradesReport::append(const GradesReport &next) const &
{
    return GradesReport(*this).append(next);
}

GradesReport GradesReport::append(const GradesReport &next) &&
{
    GradesReport all = std::move(*this);
    all.quizzes.append(next.quizzes);
    all.assignments.append(next.assignments);
    // Both are replaced together with the rows, since hasNextPage looks at either one.
    all.quizzesMeta = next.quizzesMeta;
    all.assignmentsMeta = next.assignmentsMeta;
    return all;
}

CourseProgressRow CourseProgressRow::fromJson(const QJsonObject &json)
{
    return {
        .courseId = json::requireString(json, u"courseId"),
        .courseTitle = json::requireString(json, u"courseTitle"),
        .enrolledCount = json::requireInt(json, u"enrolledCount"),
        .averageProgressPercent = json::requireDouble(json, u"averageProgressPercent"),
        .completedCount = json::requireInt(json, u"completedCount"),
    };
}

LessonBreakdownRow LessonBreakdownRow::fromJson(const QJsonObject &json)
{
    return {
        .lessonId = json::requireString(json, u"lessonId"),
        .lessonTitle = json::requireString(json, u"lessonTitle"),
        .completedCount = json::requireInt(json, u"completedCount"),
        .totalStudents = json::requireInt(json, u"totalStudents"),
    };
}

CourseProgressSummary CourseProgressSummary::fromJson(const QJsonObject &json)
{
    return {
        .courseCount = json::requireInt(json, u"courseCount"),
        .enrolledCount = json::requireInt(json, u"enrolledCount"),
        .completedCount = json::requireInt(json, u"completedCount"),
        .averageProgressPercent = json::requireDouble(json, u"averageProgressPercent"),
    };
}

CourseProgressReport CourseProgressReport::fromJson(const QJsonObject &json)
{
    // Kept optional so that an answer without a breakdown differs from one whose breakdown is an
    // empty list; courses make no such distinction.
    std::optional<QList<LessonBreakdownRow>> lessons;
    if (const auto array = strict::optionalArray(json, u"lessonBreakdown")) {
        // The rows are read under the name of their key, as the array has already been taken out
        // of the object here.
        lessons = json::within(QStringLiteral("lessonBreakdown"),
                               [&] { return json::objectList(*array, &LessonBreakdownRow::fromJson); });
    }
    return {
        .courses = strict::optionalList(json, u"courses", &CourseProgressRow::fromJson),
        .lessonBreakdown = std::move(lessons),
        .summary = strict::optionalRecord(json, u"summary", &CourseProgressSummary::fromJson),
        .coursesMeta = meta(json, u"coursesMeta"),
        .lessonBreakdownMeta = meta(json, u"lessonBreakdownMeta"),
    };
}

bool CourseProgressReport::hasNextPage() const
{
    // The lesson breakdown is paged as well, so it can ask for another page after the courses have
    // run out.
    return metaHasMore(coursesMeta) || metaHasMore(lessonBreakdownMeta);
}

CourseProgressReport CourseProgressReport::append(const CourseProgressReport &next) const &
{
    return CourseProgressReport(*this).append(next);
}

CourseProgressReport CourseProgressReport::append(const CourseProgressReport &next) &&
{
    CourseProgressReport all = std::move(*this);
    all.courses.append(next.courses);
    // Absent stays absent only when both are; otherwise the old rows (if any), then the new.
    if (next.lessonBreakdown) {
        if (all.lessonBreakdown) {
            all.lessonBreakdown->append(*next.lessonBreakdown);
        } else {
            all.lessonBreakdown = next.lessonBreakdown;
        }
    }
    // The first summary found is kept, and a later page fills it in just when there was none. Its
    // figures are not recomputed from the rows appended.
    if (!all.summary) {
        all.summary = next.summary;
    }
    all.coursesMeta = next.coursesMeta;
    all.lessonBreakdownMeta = next.lessonBreakdownMeta;
    return all;
}

bool hasNextPage(const AnyReport &report)
{
    // Each kind in the variant needs its own hasNextPage; a new one without it does not compile.
    return std::visit([](const auto &r) { return r.hasNextPage(); }, report);
}

AnyReport appendReport(AnyReport old, const AnyReport &next)
{
    // Rows of different kinds cannot be joined, so the newer report replaces the old one whole.
    if (old.index() != next.index()) {
        return next;
    }
    // The old report is this function's own parameter, so its rows can be moved instead of copied
    // on each further page. The equal index checked above is what makes std::get on the next
    // report succeed.
    return std::visit(
        [&next](auto &r) -> AnyReport { return std::move(r).append(std::get<std::decay_t<decltype(r)>>(next)); }, old);
}

namespace {

// An answer that holds none of the keys a report of its kind is made of (an empty object, another
// kind's report) is not a report with nothing in it: reading it fails.
void requireAnyOf(const QJsonObject &json, std::initializer_list<QStringView> keys)
{
    for (const QStringView key : keys) {
        const QJsonValue value = json.value(key);
        // An empty list counts as present: an answer with "courses" as [] passes and shows as an
        // empty report, while "courses" as null with no other key is refused.
        if (!value.isUndefined() && !value.isNull()) {
            return;
        }
    }
    QStringList names;
    for (const QStringView key : keys) {
        names.append(key.toString());
    }
    throw JsonReadError(QString(), QStringLiteral("none of ") + names.join(QStringLiteral(", ")));
}

} // namespace

AnyReport readReport(ReportType type, const QJsonObject &json)
{
    switch (type) {
    case ReportType::courseProgress:
        // The reader below treats all of these keys as optional and would accept an empty object,
        // so the check has to run first. A new top-level key of the report belongs in this list
        // too.
        requireAnyOf(json, {u"courses", u"lessonBreakdown", u"summary", u"coursesMeta", u"lessonBreakdownMeta"});
        return CourseProgressReport::fromJson(json);
    case ReportType::grades:
        requireAnyOf(json, {u"quizzes", u"assignments", u"quizzesMeta", u"assignmentsMeta"});
        return GradesReport::fromJson(json);
    case ReportType::enrollment:
        break;
    }
    // No key check is needed for enrolment, because its reader already requires "totals".
    return EnrollmentReport::fromJson(json);
}

} // namespace vardek::admin_reports
