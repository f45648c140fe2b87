/*
 * Serves a course list, single courses and the category tree from two JSON arrays held in memory.
 * The route handlers read those arrays when a request arrives, so courses added or seeded after
 * install show up without registering anything again. courseJson gives the full default record,
 * which addCourses stores as it is and seedDemoData varies by course number. Those variations are
 * plain arithmetic on the number, so the demo data comes out the same on each run.
 */
#include "support/catalog_module.h"

#include <QStringList>

namespace vardek::test {

namespace {

// Case-insensitive substring search in title or description. A null description reads as an empty
// string, so such a course can be found by its title alone.
bool matches(const QJsonObject &course, const QString &search)
{
    return course.value(u"title").toString().contains(search, Qt::CaseInsensitive)
        || course.value(u"description").toString().contains(search, Qt::CaseInsensitive);
}

// The slug is the id without its first four characters, with no check that they are "cat-":
// "cat-clinical" gives "clinical". An empty parentId marks a root category and is sent as null.
QJsonObject category(const QString &id, const QString &name, const QString &parentId = {},
                     const QJsonArray &children = {})
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("slug"), id.mid(QStringLiteral("cat-").size())},
        {QStringLiteral("description"), QJsonValue::Null},
        {QStringLiteral("parentId"), parentId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(parentId)},
        {QStringLiteral("children"), children},
        {QStringLiteral("createdAt"), QStringLiteral("2026-01-02T08:00:00.000Z")},
        {QStringLiteral("updatedAt"), QStringLiteral("2026-01-02T08:00:00.000Z")},
    };
}

} // namespace

void CatalogModule::install(FakeProviderService &service)
{
    // The handlers capture this, so the module has to live as long as the service may call them.
    service.protectedRoute("GET", QStringLiteral("/courses"), [this](const RecordedRequest &request, AuthContext &context) {
        // Administrators see every status and may filter by status and category; students see
        // the published courses.
        const bool administrator = context.user.isAdministrator();
        const QString search = request.queryValue(QStringLiteral("search"));
        // For students the status is fixed and the category filter left empty, so those two query
        // parameters have no effect on their list. An empty string means no filter in the
        // condition below.
        const QString status = administrator ? request.queryValue(QStringLiteral("status")) : QStringLiteral("PUBLISHED");
        const QString categoryId = administrator ? request.queryValue(QStringLiteral("categoryId")) : QString();
        QJsonArray found;
        for (const QJsonValue &course : courses_) {
            const QJsonObject record = course.toObject();
            // The category must equal the course's own categoryId; sub-categories are not
            // searched. With the demo data, filtering by "cat-clinical" finds nothing, because its
            // courses sit in "cat-clinical-safety".
            if ((search.isEmpty() || matches(record, search))
                && (status.isEmpty() || record.value(u"status").toString() == status)
                && (categoryId.isEmpty() || record.value(u"categoryId").toString() == categoryId)) {
                found.append(course);
            }
        }
        // Paging comes after filtering, so page numbers count the matching courses and not the
        // whole catalog.
        return FakeProviderService::paged(found, request);
    });
    service.protectedRoute("GET", QStringLiteral("/courses/:id"), [this](const RecordedRequest &request, AuthContext &) {
        // An empty object is how course() reports an unknown id, and it becomes the not-found
        // answer.
        const QJsonObject found = course(request.param(QStringLiteral("id")));
        return found.isEmpty() ? FakeProviderService::notFound(QStringLiteral("Course not found."))
                               : FakeProviderService::ok(found);
    });
    service.protectedRoute("GET", QStringLiteral("/categories"), [this](const RecordedRequest &, AuthContext &) {
        return FakeProviderService::ok(categories_);
    });
}

// Optional fields are present as null instead of being left out, so a record has the same keys
// whether or not a caller fills them in. Callers change a default by inserting the same key again,
// as seedDemoData does.
QJsonObject CatalogModule::courseJson(const QString &id, const QString &title)
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("slug"), id},
        {QStringLiteral("description"), QStringLiteral("What %1 covers, step by step.").arg(title)},
        {QStringLiteral("coverImageUrl"), QJsonValue::Null},
        {QStringLiteral("categoryId"), QJsonValue::Null},
        {QStringLiteral("instructorId"), QStringLiteral("user-instructor-1")},
        {QStringLiteral("instructor"),
         QJsonObject{{QStringLiteral("id"), QStringLiteral("user-instructor-1")},
                     {QStringLiteral("firstName"), QStringLiteral("Priya")},
                     {QStringLiteral("lastName"), QStringLiteral("Raman")},
                     {QStringLiteral("email"), QStringLiteral("priya.raman@halvora.example")}}},
        {QStringLiteral("status"), QStringLiteral("PUBLISHED")},
        {QStringLiteral("level"), QStringLiteral("BEGINNER")},
        {QStringLiteral("language"), QStringLiteral("en")},
        {QStringLiteral("publishedAt"), QStringLiteral("2026-01-10T08:00:00.000Z")},
        {QStringLiteral("createdAt"), QStringLiteral("2026-01-02T08:00:00.000Z")},
        {QStringLiteral("updatedAt"), QStringLiteral("2026-01-10T08:00:00.000Z")},
        {QStringLiteral("murvexBotId"), QJsonValue::Null},
        {QStringLiteral("murvexGroupId"), QJsonValue::Null},
        {QStringLiteral("murvexConversationId"), QJsonValue::Null},
    };
}

// Course numbers start at 1 and repeat in threes: 1 and 2 have a chat, 3 has none, 4 and 5 have
// one, 6 has none.
bool CatalogModule::demoCourseHasChat(int number)
{
    return (number - 1) % 3 != 2;
}

// Pads to at least three digits: 7 gives "course-007", while 1000 would give "course-1000".
QString CatalogModule::demoCourseId(int number)
{
    return QStringLiteral("course-%1").arg(number, 3, 10, QLatin1Char('0'));
}

void CatalogModule::addCourses(int count)
{
    // Numbering continues from the current size: with the 48 demo courses in place, adding two
    // gives course-049 and course-050. Ids stay unique as long as the courses already there are
    // numbered from 1 without gaps.
    const int first = int(courses_.size()) + 1;
    for (int n = first; n < first + count; ++n) {
        courses_.append(courseJson(demoCourseId(n), QStringLiteral("Course %1").arg(n)));
    }
}

// Scans from the front and returns the first match, or an empty object when no course has the id.
QJsonObject CatalogModule::course(const QString &id) const
{
    for (const QJsonValue &value : courses_) {
        if (value.toObject().value(u"id").toString() == id) {
            return value.toObject();
        }
    }
    return {};
}

// Replaces both arrays, so courses added before this call are dropped.
void CatalogModule::seedDemoData(FakeProviderService &)
{
    categories_ = QJsonArray{
        category(QStringLiteral("cat-clinical"), QStringLiteral("Clinical practice"), {},
                 QJsonArray{category(QStringLiteral("cat-clinical-safety"), QStringLiteral("Patient safety"),
                                     QStringLiteral("cat-clinical"))}),
        category(QStringLiteral("cat-leadership"), QStringLiteral("Leadership")),
        category(QStringLiteral("cat-data"), QStringLiteral("Data and analytics")),
        category(QStringLiteral("cat-compliance"), QStringLiteral("Compliance")),
        category(QStringLiteral("cat-communication"), QStringLiteral("Communication")),
        category(QStringLiteral("cat-digital"), QStringLiteral("Digital skills")),
    };
    // The order follows the subjects below: subject index modulo 6 picks the category, so entries
    // 0 and 6 (medication safety, infection control) both land in patient safety. Reordering
    // either list alone breaks that pairing.
    const QStringList categoryIds{QStringLiteral("cat-clinical-safety"), QStringLiteral("cat-leadership"),
                                  QStringLiteral("cat-data"),            QStringLiteral("cat-compliance"),
                                  QStringLiteral("cat-communication"),   QStringLiteral("cat-digital")};
    const QStringList subjects{
        QStringLiteral("Medication safety"),       QStringLiteral("Leading hybrid teams"),
        QStringLiteral("Spreadsheet modelling"),   QStringLiteral("Data protection essentials"),
        QStringLiteral("Difficult conversations"), QStringLiteral("Working with AI assistants"),
        QStringLiteral("Infection control"),       QStringLiteral("Coaching for managers"),
        QStringLiteral("Dashboards that inform"),  QStringLiteral("Anti-bribery and ethics"),
        QStringLiteral("Presenting with clarity"), QStringLiteral("Cyber hygiene at work"),
    };
    const QList<std::pair<QString, QString>> instructors{
        {QStringLiteral("Priya"), QStringLiteral("Raman")},
        {QStringLiteral("Tomasz"), QStringLiteral("Wielgus")},
        {QStringLiteral("Helena"), QStringLiteral("Mårtensson")},
        {QStringLiteral("Kwame"), QStringLiteral("Mensah")},
    };
    courses_ = {};
    // 48 courses are four rounds of the 12 subjects. Number 12 is the last of round 1 and keeps
    // its plain title; number 13 is subject 0 in round 2, "Medication safety 2".
    for (int n = 1; n <= 48; ++n) {
        const int subject = (n - 1) % subjects.size();
        const int round = (n - 1) / subjects.size() + 1;
        const QString title =
            round == 1 ? subjects.at(subject) : QStringLiteral("%1 %2").arg(subjects.at(subject)).arg(round);
        QJsonObject course = courseJson(demoCourseId(n), title);
        // Instructors rotate every four courses, and the id uses the same index plus one, so a
        // name and its id stay together: courses 1 and 5 both get user-instructor-1. As 12 is a
        // multiple of 4, a subject keeps its instructor in each round.
        const auto &[first, last] = instructors.at((n - 1) % instructors.size());
        const QString instructorId = QStringLiteral("user-instructor-%1").arg((n - 1) % instructors.size() + 1);
        course.insert(QStringLiteral("instructorId"), instructorId);
        course.insert(QStringLiteral("instructor"),
                      QJsonObject{{QStringLiteral("id"), instructorId},
                                  {QStringLiteral("firstName"), first},
                                  {QStringLiteral("lastName"), last},
                                  {QStringLiteral("email"), QStringLiteral("%1.%2@halvora.example")
                                                                .arg(first.toLower(), last.toLower())}});
        course.insert(QStringLiteral("categoryId"), categoryIds.at(subject % categoryIds.size()));
        // Multiples of three are also the numbers for which demoCourseHasChat is false, so in this
        // data the advanced courses are the ones without a chat.
        course.insert(QStringLiteral("level"), n % 3 == 0 ? QStringLiteral("ADVANCED") : QStringLiteral("BEGINNER"));
        // Null has to be inserted explicitly, since courseJson has already put a default text
        // there. This hits 7, 14 and so on up to 42.
        if (n % 7 == 0) {
            // Some courses have no description yet.
            course.insert(QStringLiteral("description"), QJsonValue::Null);
        } else {
            course.insert(QStringLiteral("description"),
                          QStringLiteral("%1: a practical course in short lessons, with a quiz at the end of each "
                                         "module and a group chat with the tutor.")
                              .arg(title));
        }
        // Courses 1, 5, 9 and so on up to 45 get a cover; the others keep the null from
        // courseJson.
        if (n % 4 == 1) {
            course.insert(QStringLiteral("coverImageUrl"),
                          QStringLiteral("https://cdn.halvora.example/covers/%1.jpg").arg(demoCourseId(n)));
        }
        // Two courses in three have a chat (the demo chat serves their groups; the enrolments and
        // the administrators' records carry the same group as the catalog).
        if (demoCourseHasChat(n)) {
            // Both ids are built from the course id, for example group-course-001 and
            // conversation-course-001. Courses without a chat keep null in both fields.
            course.insert(QStringLiteral("murvexGroupId"), QStringLiteral("group-%1").arg(demoCourseId(n)));
            course.insert(QStringLiteral("murvexConversationId"),
                          QStringLiteral("conversation-%1").arg(demoCourseId(n)));
        }
        // The day runs from 01 to 28, so the date is valid for any course number: 1 gives the 2nd,
        // 27 the 28th, and 28 wraps round to the 1st.
        const QString updated = QStringLiteral("2026-01-%1T09:30:00.000Z").arg((n % 28) + 1, 2, 10, QLatin1Char('0'));
        course.insert(QStringLiteral("updatedAt"), updated);
        // The array takes the record by value, so changes made to it after this line would not
        // reach the catalog.
        courses_.append(course);
    }
}

} // namespace vardek::test
