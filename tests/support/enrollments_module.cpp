/*
 * Answers enrolment and dashboard requests from in-memory tables keyed by user id, which tests
 * fill through the setters and the demo fills by seeding. A list request copies the user's stored
 * records, lets the progress source overwrite their percentages and then pages the result. A
 * dashboard request looks for a per-user override first, then branches on the role: the student
 * summary counts that same adjusted list, while the administrator summary counts the stored
 * records of all users and asks the service for its users, devices and other modules. Answers are
 * worked out per request, so a change to the tables shows in the next one. Seeding copies course
 * details out of the catalog, so the catalog's courses have to be in place before it runs.
 */
#include "support/enrollments_module.h"

#include "support/audit_categories_module.h"
#include "support/catalog_module.h"
#include "support/reports_module.h"

#include <QHash>
#include <QJsonObject>

namespace vardek::test {

namespace {

// Converts to UTC before formatting, so the text ends in "Z" whatever zone the time was built in:
// the demo start becomes "2026-01-05T09:00:00.000Z".
QString iso(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// An absent text becomes an explicit null, so the key stays in the record; a text that is present
// but empty stays an empty string.
QJsonValue optionalText(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// Serves both as the default enrolment time of record() and as the day the seeded enrolments count
// back from. Being fixed, it keeps those dates the same on every run.
const QDateTime kDemoStart = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);

} // namespace

// Builds the record without checking the seed. The default id comes from the course alone, so two
// users enrolled in "course-007" both get "enrollment-course-007" unless their seeds name ids. The
// conversation id depends on the group id: with a group it is "conversation-course-007", without
// one both are null.
QJsonObject EnrollmentsModule::record(const EnrollmentSeed &seed)
{
    const QDateTime enrolledAt = seed.enrolledAt.isValid() ? seed.enrolledAt : kDemoStart;
    return QJsonObject{
        {QStringLiteral("id"), seed.id.isEmpty() ? QStringLiteral("enrollment-") + seed.courseId : seed.id},
        {QStringLiteral("userId"), seed.userId},
        {QStringLiteral("courseId"), seed.courseId},
        {QStringLiteral("status"), seed.status},
        {QStringLiteral("progressPercent"), seed.progressPercent},
        {QStringLiteral("enrolledAt"), iso(enrolledAt)},
        {QStringLiteral("expiresAt"), seed.expiresAt ? QJsonValue(iso(*seed.expiresAt)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("course"),
         QJsonObject{
             {QStringLiteral("id"), seed.courseId},
             {QStringLiteral("title"),
              seed.courseTitle.isEmpty() ? QStringLiteral("Course ") + seed.courseId : seed.courseTitle},
             {QStringLiteral("slug"), seed.courseId},
             {QStringLiteral("status"), seed.courseStatus},
             {QStringLiteral("instructorId"), QStringLiteral("user-instructor-1")},
             {QStringLiteral("coverImageUrl"), optionalText(seed.coverImageUrl)},
             {QStringLiteral("murvexGroupId"), optionalText(seed.murvexGroupId)},
             {QStringLiteral("murvexConversationId"),
              seed.murvexGroupId ? QJsonValue(QStringLiteral("conversation-") + seed.courseId)
                                 : QJsonValue(QJsonValue::Null)},
         }},
    };
}

// The assignment id is derived from the lesson, so "lesson-001-04" gives
// "assignment-lesson-001-04" and two entries for one lesson share an id.
QJsonObject EnrollmentsModule::upcomingAssignment(const QString &courseId, const QString &lessonId,
                                                  const QString &title, const QDateTime &dueAt,
                                                  const QString &lessonTitle)
{
    return QJsonObject{
        {QStringLiteral("assignmentId"), QStringLiteral("assignment-") + lessonId},
        {QStringLiteral("title"), title},
        {QStringLiteral("dueAt"), iso(dueAt)},
        {QStringLiteral("lessonId"), lessonId},
        {QStringLiteral("lessonTitle"), lessonTitle.isEmpty() ? QStringLiteral("Lesson ") + lessonId : lessonTitle},
        {QStringLiteral("courseId"), courseId},
    };
}

// The handlers keep a pointer to this module, and the dashboard one also a reference to the
// service, so both must outlive the registered routes.
void EnrollmentsModule::install(FakeProviderService &service)
{
    // Progress is applied before paging, so the source is asked about the user's whole list,
    // including records outside the requested page.
    service.protectedRoute("GET", QStringLiteral("/enrollments"), [this](const RecordedRequest &request, AuthContext &context) {
        return FakeProviderService::paged(answered(context.user.id), request);
    });
    service.protectedRoute("GET", QStringLiteral("/dashboard"),
                           [this, &service](const RecordedRequest &, AuthContext &context) {
                               // Tests for the key and not for the value, so an override of null
                               // is still sent. It comes before the role check and therefore
                               // replaces either variant.
                               if (dashboardOverrides_.contains(context.user.id)) {
                                   return FakeProviderService::ok(dashboardOverrides_.value(context.user.id));
                               }
                               if (context.user.isAdministrator()) {
                                   return FakeProviderService::ok(administratorDashboard(service));
                               }
                               return FakeProviderService::ok(studentDashboard(context.user.id));
                           });
}

// Creates the user's list on first use. Duplicates are kept: a record added twice is listed twice
// and counted twice in the summaries.
void EnrollmentsModule::addEnrollment(const QString &userId, const QJsonObject &enrollment)
{
    enrollments_[userId].append(enrollment);
}

void EnrollmentsModule::setEnrollments(const QString &userId, const QJsonArray &enrollments)
{
    enrollments_[userId] = enrollments;
}

void EnrollmentsModule::setUpcomingAssignments(const QString &userId, const QJsonArray &assignments)
{
    upcoming_[userId] = assignments;
}

// The override holds until another call replaces it; while it stands, changes to enrolments,
// assignments or the unread count don't reach this user's dashboard.
void EnrollmentsModule::setDashboard(const QString &userId, const QJsonValue &data)
{
    dashboardOverrides_[userId] = data;
}

void EnrollmentsModule::setUnreadNotificationCount(const QString &userId, int count)
{
    unread_[userId] = count;
}

// Works on a copy, so the stored figures survive and enrollments() still returns them. An unknown
// user gets an empty array.
QJsonArray EnrollmentsModule::answered(const QString &userId) const
{
    QJsonArray list = enrollments_.value(userId);
    if (!progressSource_) {
        return list;
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject enrollment = list.at(i).toObject();
        // Checks that a figure was given, not that it is non-zero: a source answering 0 turns a
        // stored 37 into 0.
        if (const auto percent = progressSource_(userId, enrollment.value(u"courseId").toString())) {
            enrollment.insert(QStringLiteral("progressPercent"), *percent);
            // The object read above is a copy, so it has to be written back into the array.
            list.replace(i, enrollment);
        }
    }
    return list;
}

// Counts the list after the progress source is applied, so the totals agree with "/enrollments".
// With the seeded figures and no source, the demo student has 25 enrolled, 11 in progress and 4
// completed; expired and cancelled records count towards the 25 alone.
QJsonObject EnrollmentsModule::studentDashboard(const QString &userId) const
{
    int inProgress = 0;
    int completed = 0;
    const QJsonArray mine = answered(userId);
    for (const QJsonValue &value : mine) {
        const QJsonObject enrollment = value.toObject();
        const QString status = enrollment.value(QStringLiteral("status")).toString();
        const int progress = enrollment.value(QStringLiteral("progressPercent")).toInt();
        // Completion goes by status, not percentage: COMPLETED at 96 counts as completed, while
        // ACTIVE at 100 or at 0 falls in neither group.
        if (status == QLatin1String("COMPLETED")) {
            ++completed;
        } else if (status == QLatin1String("ACTIVE") && progress > 0 && progress < 100) {
            ++inProgress;
        }
    }
    return QJsonObject{
        {QStringLiteral("role"), QStringLiteral("STUDENT")},
        {QStringLiteral("enrolledCourseCount"), static_cast<int>(mine.size())},
        {QStringLiteral("coursesInProgress"), inProgress},
        {QStringLiteral("coursesCompleted"), completed},
        {QStringLiteral("unreadNotificationCount"), unread_.value(userId)},
        {QStringLiteral("upcomingAssignments"), upcoming_.value(userId)},
    };
}

QJsonObject EnrollmentsModule::administratorDashboard(const FakeProviderService &service) const
{
    // Students and administrators by their roles, as the users tab filters them (a user may hold
    // both, or neither).
    int students = 0;
    int administrators = 0;
    int devices = 0;
    const auto users = service.users();
    for (const FakeUser *user : users) {
        students += user->roles.contains(QStringLiteral("Student"));
        administrators += user->roles.contains(QStringLiteral("Administrator"));
        devices += int(service.devices(user->id).size());
    }
    int active = 0;
    int expired = 0;
    // Reads the stored lists directly, since the progress source changes no status. Expiry is
    // judged by the status text; "expiresAt" is not compared with the clock.
    for (const QJsonArray &list : enrollments_) {
        for (const QJsonValue &value : list) {
            const QString status = value.toObject().value(QStringLiteral("status")).toString();
            active += status == QLatin1String("ACTIVE");
            expired += status == QLatin1String("EXPIRED");
        }
    }
    // The courses and the recent activity from the same data as the other tabs, when those
    // endpoint families are part of the service.
    QJsonObject coursesByStatus{{QStringLiteral("PUBLISHED"), 0}, {QStringLiteral("DRAFT"), 0}, {QStringLiteral("ARCHIVED"), 0}};
    // The three statuses start at 0, so their keys are sent even without a catalog. A status
    // outside them gets its own key, as a missing value reads as 0 and becomes 1.
    if (const CatalogModule *catalog = service.module<CatalogModule>()) {
        for (const QJsonValue &course : catalog->courses()) {
            const QString status = course[u"status"].toString();
            coursesByStatus.insert(status, coursesByStatus.value(status).toInt() + 1);
        }
    }
    QJsonArray recentActivity;
    if (const AuditLogModule *audit = service.module<AuditLogModule>()) {
        const QJsonArray newest = audit->entries();
        // Takes the first ten entries in the order the audit module returns them, without sorting
        // here.
        for (qsizetype i = 0; i < newest.size() && i < 10; ++i) {
            recentActivity.append(newest.at(i));
        }
    }
    // The gradings waiting in the grades report, when the reports are part of the service.
    ReportsModule::PendingGrading pending{.quizzes = 4, .assignments = 2};
    // The figures 4 and 2 stand in when there is no reports module; when there is one, its counts
    // replace them, zeros included.
    if (const ReportsModule *reports = service.module<ReportsModule>()) {
        pending = reports->pendingGrading();
    }
    return QJsonObject{
        {QStringLiteral("role"), QStringLiteral("ADMINISTRATOR")},
        {QStringLiteral("totalUsers"), static_cast<int>(users.size())},
        {QStringLiteral("totalStudents"), students},
        {QStringLiteral("usersByRole"),
         QJsonArray{
             QJsonObject{{QStringLiteral("roleName"), QStringLiteral("Student")}, {QStringLiteral("userCount"), students}},
             QJsonObject{{QStringLiteral("roleName"), QStringLiteral("Administrator")},
                         {QStringLiteral("userCount"), administrators}},
         }},
        {QStringLiteral("coursesByStatus"), coursesByStatus},
        {QStringLiteral("activeEnrollmentCount"), active},
        {QStringLiteral("expiredEnrollmentCount"), expired},
        {QStringLiteral("registeredDeviceCount"), devices},
        {QStringLiteral("pendingQuizGradingCount"), pending.quizzes},
        {QStringLiteral("pendingAssignmentGradingCount"), pending.assignments},
        {QStringLiteral("emailsSentCount"), 128},
        {QStringLiteral("recentActivity"), recentActivity},
    };
}

// Replaces the demo student's enrolments and assignments, so seeding again adds no duplicates.
void EnrollmentsModule::seedDemoData(FakeProviderService &service)
{
    const QString student = QStringLiteral("user-student-1");
    // The enrolled courses as the catalog shows them, when the catalog is part of the service.
    QHash<QString, QJsonObject> catalogCourses;
    if (const CatalogModule *catalog = service.module<CatalogModule>()) {
        for (const QJsonValue &course : catalog->courses()) {
            catalogCourses.insert(course[u"id"].toString(), course.toObject());
        }
    }
    // 25 enrolments of course-001 … course-025, newest first, in every status.
    struct Demo {
        const char *status;
        int progress;
        // A negative number puts the expiry in the past, as the EXPIRED rows do.
        int expiresInDays; // 0: no expiry
    };
    // Row i describes course i + 1. The loop below runs to a fixed 25, so the number of rows and
    // that bound must change together.
    static const Demo kDemo[] = {
        {"ACTIVE", 37, 120},  {"ACTIVE", 0, 0},     {"ACTIVE", 82, 60},   {"COMPLETED", 100, 0}, {"EXPIRED", 45, -10},
        {"ACTIVE", 12, 0},    {"CANCELLED", 5, 0},  {"ACTIVE", 100, 0},   {"ACTIVE", 64, 200},   {"COMPLETED", 96, 0},
        {"ACTIVE", 0, 30},    {"EXPIRED", 100, -40}, {"ACTIVE", 23, 0},   {"ACTIVE", 51, 90},    {"CANCELLED", 0, 0},
        {"ACTIVE", 8, 0},     {"COMPLETED", 100, 0}, {"ACTIVE", 71, 0},   {"ACTIVE", 0, 0},      {"EXPIRED", 12, -5},
        {"ACTIVE", 49, 45},   {"ACTIVE", 3, 0},     {"COMPLETED", 100, 0}, {"ACTIVE", 88, 15},   {"ACTIVE", 0, 0},
    };
    // Expiry and due dates count from the current time, so expired rows stay expired and upcoming
    // work stays near whenever the demo is run.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonArray list;
    for (int i = 0; i < 25; ++i) {
        const Demo &demo = kDemo[i];
        // Pads the number to three digits: i = 0 gives "course-001" and i = 24 gives "course-025",
        // matching the catalog's keys.
        const QString courseId = QStringLiteral("course-%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        // A course missing from the catalog yields an empty object; its title then falls back to
        // "Course course-001" in record(), its status to PUBLISHED and its cover to null.
        const QJsonObject course = catalogCourses.value(courseId);
        // Each step goes three days further back, from 5 January 2026 for the first to 25 October
        // 2025 for the last, which gives the newest-first order. The chat rule by course number
        // applies when no catalog courses were found; otherwise a course without a group there
        // gets none here.
        list.append(record(EnrollmentSeed{
            .userId = student,
            .courseId = courseId,
            .status = QString::fromLatin1(demo.status),
            .progressPercent = demo.progress,
            .enrolledAt = kDemoStart.addDays(-i * 3),
            .expiresAt = demo.expiresInDays == 0 ? std::nullopt : std::optional<QDateTime>(now.addDays(demo.expiresInDays)),
            .courseTitle = course[u"title"].toString(),
            .courseStatus = course[u"status"].isString() ? course[u"status"].toString() : QStringLiteral("PUBLISHED"),
            .coverImageUrl = course[u"coverImageUrl"].isString()
                                 ? std::optional<QString>(course[u"coverImageUrl"].toString())
                                 : std::nullopt,
            // The course's chat group as the catalog gives it, so that every screen agrees.
            .murvexGroupId = catalogCourses.isEmpty()
                                 ? (CatalogModule::demoCourseHasChat(i + 1)
                                        ? std::optional<QString>(QStringLiteral("group-") + courseId)
                                        : std::nullopt)
                                 : (course[u"murvexGroupId"].isString()
                                        ? std::optional<QString>(course[u"murvexGroupId"].toString())
                                        : std::nullopt),
        }));
    }
    enrollments_[student] = list;
    // The first entry is a day overdue and the others are due in 3 and 9 days. They are listed by
    // due date here because the dashboard sends the array as stored.
    upcoming_[student] = QJsonArray{
        upcomingAssignment(QStringLiteral("course-001"), QStringLiteral("lesson-001-04"),
                           QStringLiteral("Reflection essay"), now.addDays(-1),
                           QStringLiteral("Reflection essay")),
        upcomingAssignment(QStringLiteral("course-003"), QStringLiteral("lesson-003-02"),
                           QStringLiteral("Case study brief"), now.addDays(3),
                           QStringLiteral("Case study brief")),
        upcomingAssignment(QStringLiteral("course-006"), QStringLiteral("lesson-006-07"),
                           QStringLiteral("Project proposal"), now.addDays(9),
                           QStringLiteral("Project proposal")),
    };
}

} // namespace vardek::test
