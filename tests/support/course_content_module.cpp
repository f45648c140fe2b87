/*
 * Serves course structure and lesson progress for the tests' fake provider from in-memory maps.
 * Courses hold ordered links to library sections, and sections hold ordered links to library
 * lessons, so one record can stand in several places and an edit either changes it for all of them
 * or forks it. The JSON builders take positions from list order and store none. Students' reads
 * pass through refusal, while the administrators' routes edit the links and the library. The demo
 * seeding reads the catalog and the enrolments, so both must be filled before it runs.
 */
#include "support/course_content_module.h"

#include "support/catalog_module.h"
#include "support/enrollments_module.h"

#include "core/async/clock.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace vardek::test {

namespace {

// One fixed creation time, so records do not vary with the clock. Sections get it in addSection,
// lessonRecord sends it for lessons, and progressRecord derives the completion time from it.
const QDateTime kCreated = QDateTime(QDate(2025, 11, 3), QTime(9, 0), Qt::UTC);

// Converts to UTC before formatting, so the text ends in "Z" whatever the time spec of the input.
// kCreated comes out as "2025-11-03T09:00:00.000Z".
QString iso(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Keeps the key in the answer with a JSON null when there is no text. A text that is present but
// empty is still sent as "", so callers can tell the two apart.
QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// The values a progress report may carry, compared exactly and with case. The same strings are
// compared as literals elsewhere, so a renamed status has to change there too.
const QStringList kStatuses{QStringLiteral("NOT_STARTED"), QStringLiteral("IN_PROGRESS"), QStringLiteral("COMPLETED")};

bool isWholeNumber(const QJsonValue &value)
{
    return value.isDouble() && value.toDouble() == double(value.toInteger());
}

// The administrators' routes return this before they read the body or look anything up, so a
// refused call changes nothing and does not reveal whether an id exists.
FakeResponse adminOnly()
{
    return FakeProviderService::forbidden(QStringLiteral("courses.manage"));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Library and courses

void CourseContentModule::addLesson(const Lesson &lesson)
{
    // lessonOrder_ gives GET "/lessons" its order. Adding a known id again replaces the lesson but
    // keeps its first place, and the id does not appear twice in the list.
    if (!lessons_.contains(lesson.id)) {
        lessonOrder_.append(lesson.id);
    }
    Lesson stored = lesson;
    // Empty content stands for "not given" and is filled by kind. Content with even one key is
    // taken as it is, so a caller who wants the defaults plus one change must start from
    // defaultContent.
    if (stored.content.isEmpty()) {
        stored.content = defaultContent(stored.type, stored.id, stored.title);
    }
    lessons_.insert(lesson.id, stored);
}

void CourseContentModule::addSection(const Section &section)
{
    // As for lessons, the order list records the first time an id is added, and GET "/sections"
    // walks it.
    if (!sections_.contains(section.id)) {
        sectionOrder_.append(section.id);
    }
    // operator[] creates a missing entry or finds the stored one. Only the section's own fields
    // and the creation time are overwritten, so adding a section again keeps the lessons already
    // linked to it.
    StoredSection &stored = sections_[section.id];
    stored.section = section;
    stored.createdAt = kCreated;
}

// Appends at the end and returns the id of the link, not of the lesson. Duplicates are not
// filtered: the same lesson linked twice gets two link ids, and both placements count in
// lessonIdsOf.
QString CourseContentModule::linkLesson(const QString &sectionId, const QString &lessonId)
{
    const QString id = nextId(QStringLiteral("section-lesson"));
    sections_[sectionId].lessons.append(LessonLink{id, lessonId});
    return id;
}

// The course stores its own copy of the card, so the same card in two courses is two copies with
// one id; later edits must reach each copy. The returned id names this course's link to the card.
QString CourseContentModule::addModule(const QString &courseId, const Module &module)
{
    Course &course = courses_[courseId];
    course.modules.append(module);
    // Remembers the card apart from the courses, so it is still known to the "/modules/:id" usage
    // and delete routes after the last course has dropped it.
    moduleCards_.insert(module.id);
    const QString linkId = nextId(QStringLiteral("course-module"));
    course.moduleLinks.insert(module.id, linkId);
    return linkId;
}

QString CourseContentModule::linkModule(const QString &courseId, const QString &moduleId)
{
    // The card must currently sit in some course, because module() searches the courses and not
    // moduleCards_. A card that no course holds any longer trips the assertion.
    const std::optional<Module> card = module(moduleId);
    Q_ASSERT(card);
    return addModule(courseId, *card);
}

// The administrators' rows: "id" is the link id that the DELETE route under the course expects,
// while the nested "module" carries the card's own id.
QJsonArray CourseContentModule::moduleRowsJson(const QString &courseId) const
{
    QJsonArray rows;
    // value() returns an empty Course for an unknown id and adds no entry. operator[] would add
    // one, and knowsCourse would then treat the id as an existing course.
    const Course course = courses_.value(courseId);
    for (const Module &module : course.modules) {
        // Counts the sections of this course under the card, not those of other courses that use
        // the same card.
        const auto sections = std::count_if(course.links.cbegin(), course.links.cend(),
                                            [&](const SectionLink &link) { return link.moduleId == module.id; });
        rows.append(QJsonObject{
            {"id", course.moduleLinks.value(module.id)},
            {"module", QJsonObject{{"id", module.id},
                                   {"title", module.title},
                                   {"backgroundColorKey", module.backgroundColorKey ? QJsonValue(*module.backgroundColorKey)
                                                                                    : QJsonValue(QJsonValue::Null)},
                                   {"_count", QJsonObject{{"moduleSections", qint64(sections)}}}}}});
    }
    return rows;
}

// Lists the courses that link the card. DELETE "/modules/:id" uses the same result to decide
// whether the card is free, so an empty array means it can go.
QJsonArray CourseContentModule::moduleUsagesJson(const QString &moduleId) const
{
    // service_ is set by install, so before that, or without a catalog module, there is no place
    // to read titles from and titleOf answers the course id instead.
    const CatalogModule *catalog = service_ ? service_->module<CatalogModule>() : nullptr;
    auto titleOf = [catalog](const QString &courseId) {
        if (catalog) {
            for (const QJsonValue &course : catalog->courses()) {
                if (course.toObject().value(u"id").toString() == courseId) {
                    return course.toObject().value(u"title").toString();
                }
            }
        }
        return courseId;
    };
    QStringList ids;
    for (auto it = courses_.cbegin(); it != courses_.cend(); ++it) {
        if (it->moduleLinks.contains(moduleId)) {
            ids.append(it.key());
        }
    }
    // Sorted by course id so that the answer does not depend on the iteration order of courses_.
    ids.sort();
    QJsonArray usages;
    for (const QString &id : ids) {
        usages.append(QJsonObject{{"courseId", id}, {"courseTitle", titleOf(id)}});
    }
    return usages;
}

void CourseContentModule::installModuleCardRoutes(FakeProviderService &service)
{
    service.protectedRoute("GET", QStringLiteral("/courses/:id/modules"),
                           [this](const RecordedRequest &request, AuthContext &context) {
                               if (!context.user.isAdministrator()) {
                                   return adminOnly();
                               }
                               return FakeProviderService::ok(moduleRowsJson(request.param(QStringLiteral("id"))));
                           });
    service.protectedRoute("POST", QStringLiteral("/courses/:id/modules"),
                           [this](const RecordedRequest &request, AuthContext &context) {
                               if (!context.user.isAdministrator()) {
                                   return adminOnly();
                               }
                               // Each step of the chain gives undefined when a key is missing or
                               // has another type, so a malformed body ends in the title check
                               // below and needs no checks of its own.
                               const QJsonValue title = request.jsonObject().value(u"module").toObject().value(u"title");
                               // The trimmed text is used for the test only: "  " is refused, but
                               // " Week 1 " is stored with its blanks.
                               if (!title.isString() || title.toString().trimmed().isEmpty()) {
                                   return FakeProviderService::validationError(QStringLiteral("Title is required."));
                               }
                               const Module card{.id = nextId(QStringLiteral("module")), .title = title.toString()};
                               // A new card always starts in a course. The answer carries the
                               // card's id rather than the link id that addModule returns; the
                               // link id comes from the GET rows.
                               addModule(request.param(QStringLiteral("id")), card);
                               return FakeProviderService::ok(QJsonObject{{"id", card.id}, {"title", card.title}}, 201);
                           });
    service.protectedRoute("DELETE", QStringLiteral("/courses/:id/modules/:linkId"),
                           [this](const RecordedRequest &request, AuthContext &context) {
                               if (!context.user.isAdministrator()) {
                                   return adminOnly();
                               }
                               Course &course = courses_[request.param(QStringLiteral("id"))];
                               // Looks up the map backwards, from link id to card id. key() gives
                               // an empty string when no entry has that value, which is why
                               // emptiness means "not found".
                               const QString moduleId = course.moduleLinks.key(request.param(QStringLiteral("linkId")));
                               if (moduleId.isEmpty()) {
                                   return FakeProviderService::notFound(QStringLiteral("Module not found."));
                               }
                               // The link entry and the card copy are two records of one fact and
                               // must go together: moduleUsagesJson reads moduleLinks, while the
                               // outline reads modules.
                               course.moduleLinks.remove(moduleId);
                               course.modules.removeIf([&](const Module &m) { return m.id == moduleId; });
                               // The card's sections stay in the course and become loose. Without
                               // the reset they would name a card the course lacks, and
                               // outlineJson would find them neither under a module nor among the
                               // loose sections.
                               for (SectionLink &link : course.links) {
                                   if (link.moduleId == moduleId) {
                                       link.moduleId.reset();
                                   }
                               }
                               return FakeProviderService::ok();
                           });
    service.protectedRoute("GET", QStringLiteral("/modules/:id/usages"),
                           [this](const RecordedRequest &request, AuthContext &context) {
                               if (!context.user.isAdministrator()) {
                                   return adminOnly();
                               }
                               const QString moduleId = request.param(QStringLiteral("id"));
                               // A known card without courses answers an empty list, and only an
                               // id that was never added or has been deleted gives 404.
                               if (!moduleCards_.contains(moduleId)) {
                                   return FakeProviderService::notFound(QStringLiteral("Module not found."));
                               }
                               return FakeProviderService::ok(moduleUsagesJson(moduleId));
                           });
    service.protectedRoute("DELETE", QStringLiteral("/modules/:id"),
                           [this](const RecordedRequest &request, AuthContext &context) {
                               if (!context.user.isAdministrator()) {
                                   return adminOnly();
                               }
                               const QString moduleId = request.param(QStringLiteral("id"));
                               if (!moduleCards_.contains(moduleId)) {
                                   return FakeProviderService::notFound(QStringLiteral("Module not found."));
                               }
                               // Deleting is a two-step matter: each course must first drop its
                               // link, then the card itself can be removed. Otherwise courses
                               // would still show a card that moduleCards_ no longer knows.
                               if (!moduleUsagesJson(moduleId).isEmpty()) {
                                   return FakeProviderService::validationError(
                                       QStringLiteral("The card is still used by a course."));
                               }
                               moduleCards_.remove(moduleId);
                               return FakeProviderService::ok();
                           });
}

// Appends the section to the course's one list of links. Modules do not have lists of their own:
// moduleId on the link says where the section belongs, and no value makes it loose, or a plain
// section in a course without modules.
QString CourseContentModule::linkSection(const QString &courseId, const QString &sectionId,
                                         const std::optional<QString> &moduleId)
{
    const QString id = nextId(QStringLiteral("course-section"));
    courses_[courseId].links.append(SectionLink{id, sectionId, moduleId});
    return id;
}

// The value is served unchanged by GET "/courses/:id/outline" in place of the built outline, so it
// may be of a shape outlineJson never produces. Storing it also makes the course known to
// knowsCourse.
void CourseContentModule::setRawOutline(const QString &courseId, const QJsonValue &outline)
{
    rawOutlines_.insert(courseId, outline);
}

// Replaces the whole record, so positions missing in the new one are lost. The rule that reports
// do not take a lesson back lives in the PUT route, not here.
void CourseContentModule::setProgress(const QString &userId, const QString &lessonId, const Progress &progress)
{
    progress_[userId].insert(lessonId, progress);
}

// An empty result means nothing was ever stored, which is not the same as a stored NOT_STARTED:
// lesson answers send null for the first and a record for the second.
std::optional<CourseContentModule::Progress> CourseContentModule::progress(const QString &userId,
                                                                             const QString &lessonId) const
{
    const auto user = progress_.constFind(userId);
    if (user == progress_.cend() || !user->contains(lessonId)) {
        return std::nullopt;
    }
    return user->value(lessonId);
}

std::optional<CourseContentModule::Lesson> CourseContentModule::lesson(const QString &lessonId) const
{
    const auto found = lessons_.constFind(lessonId);
    return found == lessons_.cend() ? std::nullopt : std::optional<Lesson>(*found);
}

// Returns the first copy found among the courses. The copies agree as long as edits go to each of
// them, as PATCH "/modules/:id" does.
std::optional<CourseContentModule::Module> CourseContentModule::module(const QString &moduleId) const
{
    for (const Course &course : courses_) {
        for (const Module &m : course.modules) {
            if (m.id == moduleId) {
                return m;
            }
        }
    }
    return std::nullopt;
}

// All prefixes share one counter, so the numbers run on across kinds: "module-0001" may be
// followed by "course-module-0002". Four digits is a minimum width; number 10000 simply takes
// five. Tests that compare generated ids depend on the order of the calls.
QString CourseContentModule::nextId(const QString &prefix)
{
    return QStringLiteral("%1-%2").arg(prefix).arg(++counter_, 4, 10, QLatin1Char('0'));
}

// The content a lesson gets when none is given, with the keys its kind needs. A kind that matches
// none of the tests falls through to the text body, just as payloadKeyOf falls back to "text".
QJsonObject CourseContentModule::defaultContent(const QString &type, const QString &lessonId, const QString &title)
{
    if (type == QLatin1String("VIDEO")) {
        return {{"playerUrl", QStringLiteral("https://player.halvora.example/embed/") + lessonId},
                {"durationSeconds", 420}};
    }
    if (type == QLatin1String("PDF")) {
        return {{"sourceUrl", QJsonValue::Null}, {"allowShare", true}, {"pageCount", 12}};
    }
    if (type == QLatin1String("POWERPOINT")) {
        return {{"slideCount", 18}};
    }
    if (type == QLatin1String("QUIZ")) {
        return {{"title", title},
                {"timeLimitSeconds", 900},
                {"passingScorePercent", 70},
                {"maxAttempts", 3},
                {"questionsPerPage", 1},
                {"allowCheck", true},
                {"shuffleQuestions", false},
                {"shuffleAnswers", true},
                {"randomQuestionCount", QJsonValue::Null}};
    }
    if (type == QLatin1String("ASSIGNMENT")) {
        return {{"title", title},
                {"description", QStringLiteral("Write up what you would do, in your own words.")},
                {"dueAt", QStringLiteral("2026-03-31T17:00:00.000Z")},
                {"maxScore", 100},
                {"allowLateSubmission", true}};
    }
    // The title is escaped because it goes into HTML: "A < B" must appear as text and not open a
    // tag.
    return {{"bodyHtml", QStringLiteral("<h2>%1</h2><p>Read this page at your own pace. When you are done, tick the lesson "
                                        "off in the module's lesson list.</p>")
                             .arg(title.toHtmlEscaped())}};
}

// ---------------------------------------------------------------------------------------------
// Answers

QJsonObject CourseContentModule::lessonJson(const QString &lessonId, const QString &userId, int position) const
{
    const Lesson lesson = lessons_.value(lessonId);
    QJsonObject json{{"id", lesson.id}, {"title", lesson.title}, {"type", lesson.type}, {"position", position}};
    if (const auto stored = progress(userId, lessonId)) {
        json.insert(QStringLiteral("progress"),
                    QJsonObject{{"status", stored->status}, {"progressPercent", stored->percent}});
    } else {
        json.insert(QStringLiteral("progress"), QJsonValue::Null);
    }
    return json;
}

// Lesson positions are the indexes in the section's list, so they run from 0 without gaps after
// any removal or reordering. The section's own position comes from the caller, since it depends on
// the course and on the group it is shown in.
QJsonObject CourseContentModule::sectionJson(const QString &sectionId, const QString &userId, int position) const
{
    const StoredSection stored = sections_.value(sectionId);
    QJsonArray lessons;
    for (int i = 0; i < stored.lessons.size(); ++i) {
        lessons.append(lessonJson(stored.lessons.at(i).lessonId, userId, i));
    }
    return QJsonObject{
        {"id", stored.section.id},
        {"title", stored.section.title},
        {"description", textOrNull(stored.section.description)},
        {"position", position},
        {"backgroundColorKey", textOrNull(stored.section.backgroundColorKey)},
        {"badgeColorKey", textOrNull(stored.section.badgeColorKey)},
        {"lessons", lessons},
    };
}

QJsonObject CourseContentModule::outlineJson(const QString &courseId, const QString &userId) const
{
    const Course course = courses_.value(courseId);
    // A course without modules lists its links in order under "sections" and sends the other two
    // keys empty. moduleId is not looked at here, so a section never drops out of a course that
    // has no modules.
    if (course.modules.isEmpty()) {
        QJsonArray sections;
        for (int i = 0; i < course.links.size(); ++i) {
            sections.append(sectionJson(course.links.at(i).sectionId, userId, i));
        }
        return QJsonObject{{"sections", sections}, {"modules", QJsonArray{}}, {"looseSections", QJsonArray{}}};
    }
    QJsonArray modules;
    for (int m = 0; m < course.modules.size(); ++m) {
        const Module &module = course.modules.at(m);
        QJsonArray sections;
        // The links are walked once for each module, which keeps their order in the course within
        // the module. The size of the array so far serves as position, so numbering restarts at 0
        // in every module.
        for (const SectionLink &link : course.links) {
            if (link.moduleId == module.id) {
                sections.append(sectionJson(link.sectionId, userId, int(sections.size())));
            }
        }
        modules.append(QJsonObject{{"id", module.id},
                                   {"title", module.title},
                                   {"backgroundColorKey", textOrNull(module.backgroundColorKey)},
                                   {"position", m},
                                   {"sections", sections}});
    }
    QJsonArray loose;
    // Loose sections are numbered from 0 on their own as well.
    for (const SectionLink &link : course.links) {
        if (!link.moduleId) {
            loose.append(sectionJson(link.sectionId, userId, int(loose.size())));
        }
    }
    // The service also lists every section of a modular course under "sections", in reading order
    // (the modules' sections, then the loose ones): the administrators' assessments read them
    // there. Screens that walk modules ignore the list when modules or loose sections exist.
    QJsonArray all;
    // The entries are copies of those built above, with only the position replaced. In a course
    // with two sections in its one module and one loose section, the loose one has position 0
    // under "looseSections" but 2 here.
    for (const QJsonValue &module : modules) {
        for (const QJsonValue &section : module[u"sections"].toArray()) {
            QJsonObject entry = section.toObject();
            entry.insert(QStringLiteral("position"), int(all.size()));
            all.append(entry);
        }
    }
    for (const QJsonValue &section : loose) {
        QJsonObject entry = section.toObject();
        entry.insert(QStringLiteral("position"), int(all.size()));
        all.append(entry);
    }
    return QJsonObject{{"modules", modules}, {"looseSections", loose}, {"sections", all}};
}

// The lessons in reading order, by the same grouping as outlineJson: module by module, then the
// loose sections. Keep the two in step, since demo lessons are completed in this order. A lesson
// placed twice appears twice and weighs double in the percentages.
QStringList CourseContentModule::lessonIdsOf(const QString &courseId) const
{
    const Course course = courses_.value(courseId);
    QList<SectionLink> ordered;
    if (course.modules.isEmpty()) {
        ordered = course.links;
    } else {
        for (const Module &module : course.modules) {
            for (const SectionLink &link : course.links) {
                if (link.moduleId == module.id) {
                    ordered.append(link);
                }
            }
        }
        for (const SectionLink &link : course.links) {
            if (!link.moduleId) {
                ordered.append(link);
            }
        }
    }
    QStringList ids;
    for (const SectionLink &link : ordered) {
        for (const LessonLink &lesson : sections_.value(link.sectionId).lessons) {
            ids.append(lesson.lessonId);
        }
    }
    return ids;
}

int CourseContentModule::completedPercent(const QString &userId, const QString &courseId) const
{
    const QStringList ids = lessonIdsOf(courseId);
    int completed = 0;
    for (const QString &lessonId : ids) {
        const auto stored = progress(userId, lessonId);
        completed += stored && stored->status == QLatin1String("COMPLETED") ? 1 : 0;
    }
    return ids.isEmpty() ? 0 : (completed * 200 + int(ids.size())) / (2 * int(ids.size()));
}

// Goes through the links and not the library, so a lesson that exists but is not placed in this
// course counts as missing.
bool CourseContentModule::courseHoldsLesson(const QString &courseId, const QString &lessonId) const
{
    return lessonIdsOf(courseId).contains(lessonId);
}

namespace {

// The key of a lesson body's content by the kind's wire value.
QString payloadKeyOf(const QString &type)
{
    static const QHash<QString, QString> keys{{"VIDEO", "video"}, {"PDF", "pdf"}, {"POWERPOINT", "powerPoint"},
                                              {"QUIZ", "quiz"},   {"ASSIGNMENT", "assignment"}, {"TEXT", "text"}};
    // Content under a key of another kind is simply not seen: for a "PDF" lesson only "pdf" is
    // read, and a body with "video" leaves it without content.
    return keys.value(type, QStringLiteral("text"));
}

} // namespace

// The library's view of a lesson, with its content and without anyone's progress. An id that is
// not in lessons_ gives a record with empty fields, so the routes check the id before they come
// here.
QJsonObject CourseContentModule::lessonRecord(const QString &lessonId) const
{
    const Lesson lesson = lessons_.value(lessonId);
    // Counts placements over all sections, also two in the same one. The answer shows at least 1
    // even for an unplaced lesson, whereas "isShared" uses the real count: 0 and 1 give false, 2
    // gives true.
    int usage = 0;
    for (const StoredSection &section : sections_) {
        for (const LessonLink &link : section.lessons) {
            usage += link.lessonId == lessonId ? 1 : 0;
        }
    }
    return QJsonObject{
        {"id", lesson.id},
        {"title", lesson.title},
        {"type", lesson.type},
        {"usageCount", std::max(usage, 1)},
        {"content", lesson.content},
        {"version", 1},
        {"originId", QJsonValue::Null},
        {"isShared", usage > 1},
        {"createdById", QStringLiteral("user-admin-1")},
        {"createdAt", iso(kCreated)},
        {"updatedAt", iso(kCreated)},
    };
}

// Counts placements over all courses in the way lessonRecord does over sections. Both timestamps
// are the stored creation time, so an edit does not move "updatedAt".
QJsonObject CourseContentModule::librarySectionRecord(const QString &sectionId) const
{
    const StoredSection stored = sections_.value(sectionId);
    int usage = 0;
    for (const Course &course : courses_) {
        for (const SectionLink &link : course.links) {
            usage += link.sectionId == sectionId ? 1 : 0;
        }
    }
    return QJsonObject{
        {"id", stored.section.id},
        {"title", stored.section.title},
        {"description", textOrNull(stored.section.description)},
        {"usageCount", std::max(usage, 1)},
        {"backgroundColorKey", textOrNull(stored.section.backgroundColorKey)},
        {"badgeColorKey", textOrNull(stored.section.badgeColorKey)},
        {"version", 1},
        {"originId", QJsonValue::Null},
        {"isShared", usage > 1},
        {"createdById", QStringLiteral("user-admin-1")},
        {"createdAt", iso(stored.createdAt)},
        {"updatedAt", iso(stored.createdAt)},
    };
}

// Lets a test put an older state into a section's history without changing the section. The newest
// revision stays first, which is the order the GET route sends.
QString CourseContentModule::addSectionRevision(const QString &sectionId, const QString &title,
                                                const std::optional<QString> &description)
{
    QList<Revision> &revisions = sectionRevisions_[sectionId];
    // Uses the service's clock so that a test with a manual clock gets predictable times. Before
    // install there is no service, and the system clock takes its place.
    const QDateTime at = service_ ? service_->clock().nowUtc() : QDateTime::currentDateTimeUtc();
    // The size before prepending gives both version and time. The first revision is version 1,
    // dated ten hours back (10 - 0); the second is version 2, nine hours back. From the tenth on,
    // qMin holds the distance at one hour, so no date reaches the present.
    revisions.prepend(Revision{nextId(QStringLiteral("rev")), int(revisions.size()) + 1, title, description,
                               at.addSecs(-3600 * (10 - qMin(9, int(revisions.size()))))});
    return revisions.first().id;
}

// Unlike a section's revision this one can carry the content, which restoring then puts back. With
// no content given, a restore changes the title alone. The time is the present moment, not
// shifted.
QString CourseContentModule::addLessonRevision(const QString &lessonId, const QString &title,
                                               const std::optional<QJsonObject> &content)
{
    QList<Revision> &revisions = lessonRevisions_[lessonId];
    const QDateTime at = service_ ? service_->clock().nowUtc() : QDateTime::currentDateTimeUtc();
    revisions.prepend(Revision{nextId(QStringLiteral("rev")), int(revisions.size()) + 1, title, std::nullopt, at, content});
    return revisions.first().id;
}

// Sends the list in its stored order. The snapshot of a lesson's content is left out here and
// shows only once the revision has been restored.
QJsonArray CourseContentModule::revisionsJson(const QList<Revision> &revisions) const
{
    QJsonArray list;
    for (const Revision &revision : revisions) {
        list.append(QJsonObject{{"id", revision.id},
                                {"version", revision.version},
                                {"title", revision.title},
                                {"description", textOrNull(revision.description)},
                                {"snapshotAt", iso(revision.snapshotAt)}});
    }
    return list;
}

// The administrators' flat list of links, with positions over the whole course and regardless of
// modules. These link ids are the ones the reorder route takes as "courseSectionId".
QJsonArray CourseContentModule::courseSectionsJson(const QString &courseId) const
{
    QJsonArray links;
    const Course course = courses_.value(courseId);
    for (int i = 0; i < course.links.size(); ++i) {
        const SectionLink &link = course.links.at(i);
        links.append(QJsonObject{{"id", link.id},
                                 {"courseId", courseId},
                                 {"sectionId", link.sectionId},
                                 {"position", i},
                                 {"section", librarySectionRecord(link.sectionId)}});
    }
    return links;
}

// Here "id" names the placement and "lessonId" the library lesson. The routes under
// "/sections/:id/lessons" take the first, and the reorder route calls it "sectionLessonId".
QJsonArray CourseContentModule::sectionLessonsJson(const QString &sectionId) const
{
    QJsonArray links;
    const StoredSection stored = sections_.value(sectionId);
    for (int i = 0; i < stored.lessons.size(); ++i) {
        const LessonLink &link = stored.lessons.at(i);
        links.append(QJsonObject{{"id", link.id},
                                 {"sectionId", sectionId},
                                 {"lessonId", link.lessonId},
                                 {"position", i},
                                 {"lesson", lessonRecord(link.lessonId)}});
    }
    return links;
}

// Without a stored record this answers the default Progress, so callers who must tell the two
// apart ask progress() first, as the lesson route does. A completed lesson always shows kCreated
// plus 60 days, 2026-01-02T09:00:00.000Z, whenever it was really reported.
QJsonObject CourseContentModule::progressRecord(const QString &userId, const QString &courseId,
                                                const QString &lessonId) const
{
    const Progress stored = progress(userId, lessonId).value_or(Progress{});
    const auto numberOrNull = [](const std::optional<qint64> &n) { return n ? QJsonValue(*n) : QJsonValue(QJsonValue::Null); };
    return QJsonObject{
        {"lessonId", lessonId},
        {"courseId", courseId},
        {"status", stored.status},
        {"progressPercent", stored.percent},
        {"lastPositionSeconds", numberOrNull(stored.lastPositionSeconds)},
        {"lastPageNumber", numberOrNull(stored.lastPageNumber)},
        {"lastSlideNumber", QJsonValue::Null},
        {"completedAt", stored.status == QLatin1String("COMPLETED") ? QJsonValue(iso(kCreated.addDays(60)))
                                                                    : QJsonValue(QJsonValue::Null)},
    };
}

// A course counts as known from any of three places: a structure here, a raw outline, or the
// catalog. The first test relies on readers not creating entries by accident through operator[].
bool CourseContentModule::knowsCourse(const QString &courseId) const
{
    if (courses_.contains(courseId) || rawOutlines_.contains(courseId)) {
        return true;
    }
    // The catalog holds the courses: one an administrator has just created has an empty outline.
    const CatalogModule *catalog = service_ ? service_->module<CatalogModule>() : nullptr;
    return catalog && !catalog->course(courseId).isEmpty();
}

// Drops the structure and the raw outline only. Library sections, lessons and progress stay, and
// knowsCourse still says yes as long as the catalog holds the course.
void CourseContentModule::forgetCourse(const QString &courseId)
{
    courses_.remove(courseId);
    rawOutlines_.remove(courseId);
}

// An empty result means the caller may go on; otherwise the response is to be returned as it is.
// Existence is tested before rights, so an unknown course is 404 for everybody, administrators
// included.
std::optional<FakeResponse> CourseContentModule::refusal(FakeProviderService &service, const AuthContext &context,
                                                         const QString &courseId) const
{
    if (!knowsCourse(courseId)) {
        return FakeProviderService::notFound(QStringLiteral("Course not found."));
    }
    // Off unless it has been switched on, as seedDemoData does, so a test that only adds a few
    // lessons needs no enrolments.
    if (!requireEnrollment_ || context.user.isAdministrator()) {
        return std::nullopt;
    }
    const EnrollmentsModule *enrollments = service.module<EnrollmentsModule>();
    if (enrollments) {
        for (const QJsonValue &value : enrollments->enrollments(context.user.id)) {
            const QJsonObject enrollment = value.toObject();
            // Skips other courses. The first enrolment for this course then decides, because both
            // outcomes below return, and later ones for the same course are not read.
            if (enrollment[u"courseId"].toString() != courseId) {
                continue;
            }
            const QString status = enrollment[u"status"].toString();
            // A completed enrolment still opens the course, so students can go back to it. Any
            // other status gives 403, with a message of its own for "EXPIRED".
            if (status == QLatin1String("ACTIVE") || status == QLatin1String("COMPLETED")) {
                return std::nullopt;
            }
            return FakeProviderService::failure(403, QStringLiteral("FORBIDDEN"),
                                                status == QLatin1String("EXPIRED")
                                                    ? QStringLiteral("Your enrollment has expired.")
                                                    : QStringLiteral("You are not enrolled in this course."));
        }
    }
    // Reached when no enrolment names the course, and also when the service has no enrolments
    // module: once enrolment is required, its absence shuts students out.
    return FakeProviderService::failure(403, QStringLiteral("FORBIDDEN"),
                                        QStringLiteral("You are not enrolled in this course."));
}

// ---------------------------------------------------------------------------------------------
// Routes

void CourseContentModule::install(FakeProviderService &service)
{
    // Stored first because handlers and helpers read the clock and other modules through it. The
    // handlers capture this module and keep using it, so it has to live as long as the service can
    // answer requests.
    service_ = &service;
    installModuleCardRoutes(service);
    service.protectedRoute("GET", QStringLiteral("/sections/:id/revisions"), [this](const RecordedRequest &request, AuthContext &context) {
        if (!context.user.isAdministrator()) {
            return adminOnly();
        }
        const QString sectionId = request.param(QStringLiteral("id"));
        // Asked of sections_ and not of the history: a section that was never edited is found and
        // answers an empty list.
        if (!sections_.contains(sectionId)) {
            return FakeProviderService::notFound(QStringLiteral("Section not found."));
        }
        return FakeProviderService::ok(revisionsJson(sectionRevisions_.value(sectionId)));
    });
    service.protectedRoute(
        "POST", QStringLiteral("/sections/:id/revisions/:revisionId/restore"), [this](const RecordedRequest &request, AuthContext &context) {
            if (!context.user.isAdministrator()) {
                return adminOnly();
            }
            const QString sectionId = request.param(QStringLiteral("id"));
            QList<Revision> &revisions = sectionRevisions_[sectionId];
            const auto found = std::find_if(revisions.cbegin(), revisions.cend(), [&](const Revision &r) {
                return r.id == request.param(QStringLiteral("revisionId"));
            });
            // Both conditions give the same 404. The section test must pass before
            // sections_[sectionId] below, which would otherwise create an empty section.
            if (!sections_.contains(sectionId) || found == revisions.cend()) {
                return FakeProviderService::notFound(QStringLiteral("Revision not found."));
            }
            // Copied because the prepend below changes the list and invalidates found. Reading
            // title or description through the iterator afterwards would be undefined.
            const Revision chosen = *found;
            Section &section = sections_[sectionId].section;
            // The present state is saved before it is overwritten, so a restore can itself be
            // undone. With two revisions stored, restoring version 1 adds version 3 holding the
            // state just replaced; version 1 remains in the list.
            revisions.prepend(Revision{nextId(QStringLiteral("rev")), int(revisions.size()) + 1, section.title,
                                       section.description, service_->clock().nowUtc()});
            section.title = chosen.title;
            section.description = chosen.description;
            return FakeProviderService::ok(librarySectionRecord(sectionId));
        });
    service.protectedRoute("GET", QStringLiteral("/lessons/:id/revisions"), [this](const RecordedRequest &request, AuthContext &context) {
        if (!context.user.isAdministrator()) {
            return adminOnly();
        }
        return FakeProviderService::ok(revisionsJson(lessonRevisions_.value(request.param(QStringLiteral("id")))));
    });
    service.protectedRoute(
        "POST", QStringLiteral("/lessons/:id/revisions/:revisionId/restore"), [this](const RecordedRequest &request, AuthContext &context) {
            if (!context.user.isAdministrator()) {
                return adminOnly();
            }
            const QString lessonId = request.param(QStringLiteral("id"));
            // A copy of the list, so found stays valid while the lesson is changed, and an unknown
            // lesson id leaves no empty history behind.
            const QList<Revision> revisions = lessonRevisions_.value(lessonId);
            const auto found = std::find_if(revisions.cbegin(), revisions.cend(), [&](const Revision &r) {
                return r.id == request.param(QStringLiteral("revisionId"));
            });
            if (!lessons_.contains(lessonId) || found == revisions.cend()) {
                return FakeProviderService::notFound(QStringLiteral("Revision not found."));
            }
            lessons_[lessonId].title = found->title;
            // A revision without a content snapshot restores the title and leaves the present
            // content in place.
            if (found->content) {
                lessons_[lessonId].content = *found->content;
            }
            return FakeProviderService::ok(lessonRecord(lessonId));
        });

    // The handlers below take this pointer by value to pass the service on to refusal.
    FakeProviderService *svc = &service;

    service.protectedRoute("GET", QStringLiteral("/courses/:id/outline"),
                           [this, svc](const RecordedRequest &request, AuthContext &context) {
                               const QString courseId = request.param(QStringLiteral("id"));
                               // Comes before the check of course and enrolment: a raw outline is
                               // answered to any signed-in caller, so a test can serve odd data
                               // without setting up anything else.
                               if (rawOutlines_.contains(courseId)) {
                                   return FakeProviderService::ok(rawOutlines_.value(courseId));
                               }
                               if (const auto refused = refusal(*svc, context, courseId)) {
                                   return *refused;
                               }
                               return FakeProviderService::ok(outlineJson(courseId, context.user.id));
                           });

    service.protectedRoute("GET", QStringLiteral("/courses/:id/progress"),
                           [this, svc](const RecordedRequest &request, AuthContext &context) {
                               const QString courseId = request.param(QStringLiteral("id"));
                               if (const auto refused = refusal(*svc, context, courseId)) {
                                   return *refused;
                               }
                               // One entry for each placement in reading order, also for lessons
                               // without a record, which show the default Progress. The totals
                               // count the same entries, so the list and the numbers agree.
                               QJsonArray lessons;
                               int completed = 0;
                               const QStringList ids = lessonIdsOf(courseId);
                               for (const QString &lessonId : ids) {
                                   const Progress stored = progress(context.user.id, lessonId).value_or(Progress{});
                                   completed += stored.status == QLatin1String("COMPLETED") ? 1 : 0;
                                   lessons.append(QJsonObject{{"lessonId", lessonId},
                                                              {"status", stored.status},
                                                              {"progressPercent", stored.percent},
                                                              {"completedAt", QJsonValue::Null}});
                               }
                               // The same rounding as completedPercent, which the enrolments
                               // answer with. Change both together, or the course page and the
                               // home page would show different percentages.
                               const int percent = ids.isEmpty() ? 0 : (completed * 200 + int(ids.size())) / (2 * int(ids.size()));
                               return FakeProviderService::ok(QJsonObject{
                                   {"userId", context.user.id},
                                   {"courseId", courseId},
                                   {"completedLessons", completed},
                                   {"totalLessons", int(ids.size())},
                                   {"progressPercent", percent},
                                   {"lastAccessedAt", QJsonValue::Null},
                                   {"completedAt", QJsonValue::Null},
                                   {"lessons", lessons},
                               });
                           });

    service.protectedRoute(
        "GET", QStringLiteral("/courses/:id/lessons/:lessonId"),
        [this, svc](const RecordedRequest &request, AuthContext &context) {
            const QString courseId = request.param(QStringLiteral("id"));
            const QString lessonId = request.param(QStringLiteral("lessonId"));
            if (const auto refused = refusal(*svc, context, courseId)) {
                return *refused;
            }
            // Checked after the refusal, so a student without access gets 403 whether or not the
            // lesson exists.
            if (!courseHoldsLesson(courseId, lessonId)) {
                return FakeProviderService::notFound(QStringLiteral("Lesson not found."));
            }
            const Lesson lesson = lessons_.value(lessonId);
            return FakeProviderService::ok(QJsonObject{
                {"id", lesson.id},
                {"title", lesson.title},
                {"type", lesson.type},
                {"content", lesson.content},
                {"progress", progress(context.user.id, lessonId) ? QJsonValue(progressRecord(context.user.id, courseId, lessonId))
                                                                 : QJsonValue(QJsonValue::Null)},
            });
        });

    service.protectedRoute("POST", QStringLiteral("/courses/:id/lessons/:lessonId/view"),
                           [this](const RecordedRequest &request, AuthContext &context) {
                               const QString courseId = request.param(QStringLiteral("id"));
                               const QString lessonId = request.param(QStringLiteral("lessonId"));
                               // A course this module does not know has no lessons, so it ends
                               // here too with the same 404.
                               if (!courseHoldsLesson(courseId, lessonId)) {
                                   return FakeProviderService::notFound(QStringLiteral("Lesson not found."));
                               }
                               const QJsonValue viewId = request.jsonObject().value(u"viewId");
                               if (!viewId.isString() || viewId.toString().isEmpty()) {
                                   return FakeProviderService::validationError(QStringLiteral("viewId is required."));
                               }
                               // Every accepted call is recorded, also one that repeats a viewId,
                               // so tests can count how often the app reported a view.
                               views_.append(View{context.user.id, courseId, lessonId, viewId.toString()});
                               return FakeProviderService::ok();
                           });

    service.protectedRoute(
        "PUT", QStringLiteral("/courses/:id/lessons/:lessonId/progress"),
        [this, svc](const RecordedRequest &request, AuthContext &context) {
            const QString courseId = request.param(QStringLiteral("id"));
            const QString lessonId = request.param(QStringLiteral("lessonId"));
            if (const auto refused = refusal(*svc, context, courseId)) {
                return *refused;
            }
            if (!courseHoldsLesson(courseId, lessonId)) {
                return FakeProviderService::notFound(QStringLiteral("Lesson not found."));
            }
            const QJsonObject body = request.jsonObject();
            const QJsonValue status = body.value(u"status");
            const QJsonValue percent = body.value(u"progressPercent");
            // isWholeNumber stands before the range test, as toInteger() would turn 50.5 or a
            // missing percent into 0 and let it pass. Both ends are allowed: 0 and 100 are valid,
            // 101 is not.
            if (!status.isString() || !kStatuses.contains(status.toString()) || !isWholeNumber(percent) ||
                percent.toInteger() < 0 || percent.toInteger() > 100) {
                return FakeProviderService::validationError(QStringLiteral("status and progressPercent are required."));
            }
            // Starts from a fresh record, not from the stored one. A position the report leaves
            // out is therefore cleared when the record is stored.
            Progress stored{.status = status.toString(), .percent = int(percent.toInteger())};
            // The conditional below picks one of two fields to assign to, so any further key added
            // to this list would land in lastPageNumber unless that expression grows too.
            for (const char *key : {"lastPositionSeconds", "lastPageNumber"}) {
                const QJsonValue value = body.value(QLatin1String(key));
                if (value.isUndefined()) {
                    continue;
                }
                // Leaving the key out is fine, but an explicit null is not a whole number and is
                // refused. Nothing has been stored yet at this point, so a bad report leaves the
                // earlier progress as it was.
                if (!isWholeNumber(value)) {
                    return FakeProviderService::validationError(QStringLiteral("%1 must be an integer.").arg(QLatin1String(key)));
                }
                (QLatin1String(key) == QLatin1String("lastPositionSeconds") ? stored.lastPositionSeconds
                                                                           : stored.lastPageNumber) = value.toInteger();
            }
            // An in-progress report never takes a lesson back: a completed lesson stays completed
            // and the percent never falls (re-reading earlier pages, opening again). Completing
            // and marking not started apply as sent.
            if (const auto earlier = progress(context.user.id, lessonId);
                earlier && stored.status == QLatin1String("IN_PROGRESS")) {
                if (earlier->status == QLatin1String("COMPLETED")) {
                    stored.status = earlier->status;
                }
                // Stored at 60 percent, a report of 20 stays 60 and one of 75 becomes 75. After
                // COMPLETED at 100, a report of IN_PROGRESS at 30 is stored as COMPLETED at 100.
                stored.percent = std::max(stored.percent, earlier->percent);
            }
            setProgress(context.user.id, lessonId, stored);
            // Answers the record as stored, which may differ from what was sent, so the caller
            // sees the higher percent or the kept status.
            return FakeProviderService::ok(progressRecord(context.user.id, courseId, lessonId));
        });

    // --- Structure (administrators)
    service.protectedRoute("GET", QStringLiteral("/courses/:id/sections"),
                           [this](const RecordedRequest &request, AuthContext &context) {
                               if (!context.user.isAdministrator()) {
                                   return adminOnly();
                               }
                               return FakeProviderService::ok(courseSectionsJson(request.param(QStringLiteral("id"))));
                           });

    service.protectedRoute(
        "POST", QStringLiteral("/courses/:id/sections"), [this](const RecordedRequest &request, AuthContext &context) {
            if (!context.user.isAdministrator()) {
                return adminOnly();
            }
            const QString courseId = request.param(QStringLiteral("id"));
            const QJsonObject body = request.jsonObject();
            // The body has two forms: a "sectionId" places an existing library section, anything
            // else describes a new one. If both are sent, the id wins and the title is ignored.
            if (body.value(u"sectionId").isString()) {
                const QString sectionId = body.value(u"sectionId").toString();
                if (!sections_.contains(sectionId)) {
                    return FakeProviderService::notFound(QStringLiteral("Section not found."));
                }
                // No module is given, so the section goes to the end of the course and is loose if
                // the course has modules. The link also creates the course's entry here when only
                // the catalog knew it.
                const QString linkId = linkSection(courseId, sectionId);
                return FakeProviderService::ok(QJsonObject{{"id", linkId}}, 201);
            }
            // A missing title or one that is not a string becomes empty and is refused with the
            // blank ones. Unlike a new module's title, this one is stored trimmed.
            const QString title = body.value(u"title").toString().trimmed();
            if (title.isEmpty()) {
                return FakeProviderService::validationError(QStringLiteral("title is required."));
            }
            const QString sectionId = nextId(QStringLiteral("section"));
            addSection(Section{.id = sectionId,
                               .title = title,
                               .description = body.value(u"description").isString()
                                                  ? std::optional<QString>(body.value(u"description").toString())
                                                  : std::nullopt,
                               .backgroundColorKey = body.value(u"backgroundColorKey").isString()
                                                         ? std::optional<QString>(body.value(u"backgroundColorKey").toString())
                                                         : std::nullopt,
                               .badgeColorKey = body.value(u"badgeColorKey").isString()
                                                    ? std::optional<QString>(body.value(u"badgeColorKey").toString())
                                                    : std::nullopt});
            const QString linkId = linkSection(courseId, sectionId);
            // Both forms answer the id of the placement, not of the section, since the other
            // routes under the course work with placements.
            return FakeProviderService::ok(QJsonObject{{"id", linkId}}, 201);
        });

    // The path also fits the pattern of the PATCH route registered next, with "reorder" as its
    // linkId. Keep this registration first unless the matching is known not to depend on the
    // order.
    service.protectedRoute(
        "PATCH", QStringLiteral("/courses/:id/sections/reorder"),
        [this](const RecordedRequest &request, AuthContext &context) {
            if (!context.user.isAdministrator()) {
                return adminOnly();
            }
            Course &course = courses_[request.param(QStringLiteral("id"))];
            const QJsonArray positions = request.jsonObject().value(u"positions").toArray();
            if (positions.size() != course.links.size()) {
                return FakeProviderService::validationError(QStringLiteral("Every section of the course must be placed."));
            }
            QList<SectionLink> reordered(course.links.size());
            QSet<int> used;
            for (const QJsonValue &value : positions) {
                const QString linkId = value[u"courseSectionId"].toString();
                // A position that is missing or not a whole number becomes -1 and fails the range
                // test below.
                const int position = value[u"position"].toInt(-1);
                const auto it = std::find_if(course.links.cbegin(), course.links.cend(),
                                             [&](const SectionLink &l) { return l.id == linkId; });
                // There are as many entries as links, and each position must be in range and
                // unused, so every slot of the new list is filled. For three links, positions 0, 2
                // and 1 pass, while 0, 1 and 1 or 1, 2 and 3 are refused.
                if (it == course.links.cend() || position < 0 || position >= course.links.size() || used.contains(position)) {
                    return FakeProviderService::validationError(QStringLiteral("Invalid positions."));
                }
                used.insert(position);
                reordered[position] = *it;
            }
            // Replaced only after the whole loop has passed, so a refused request keeps the old
            // order. The list covers the course across its modules, and each link carries its
            // moduleId along: reordering does not move a section to another module.
            course.links = reordered;
            return FakeProviderService::ok();
        });

    service.protectedRoute(
        "PATCH", QStringLiteral("/courses/:id/sections/:linkId"), [this](const RecordedRequest &request, AuthContext &context) {
            if (!context.user.isAdministrator()) {
                return adminOnly();
            }
            // Searches a copy, so an unknown course id creates no entry, and the iterator stays
            // valid while the COPY branch changes the stored course.
            const Course course = courses_.value(request.param(QStringLiteral("id")));
            const QString linkId = request.param(QStringLiteral("linkId"));
            const auto it = std::find_if(course.links.cbegin(), course.links.cend(),
                                         [&](const SectionLink &l) { return l.id == linkId; });
            if (it == course.links.cend()) {
                return FakeProviderService::notFound(QStringLiteral("Section not found."));
            }
            const QJsonObject body = request.jsonObject();
            const QString strategy = body.value(u"strategy").toString();
            // The caller must say whether the edit is meant for every course that uses the section
            // or for this one, so there is no default.
            if (strategy != QLatin1String("UPDATE_ALL") && strategy != QLatin1String("COPY")) {
                return FakeProviderService::validationError(QStringLiteral("strategy is required."));
            }
            QString sectionId = it->sectionId;
            if (strategy == QLatin1String("COPY")) {
                // A fork for this course only: same lessons, a library section of its own.
                StoredSection fork = sections_.value(sectionId);
                // The fork needs its own id and new ids for its placements, so that removing or
                // moving a lesson in one section cannot be mistaken for the other. lessonId is
                // untouched: the lessons themselves remain shared.
                fork.section.id = nextId(QStringLiteral("section-copy"));
                fork.createdAt = service_ ? service_->clock().nowUtc() : fork.createdAt;
                for (LessonLink &lessonLink : fork.lessons) {
                    lessonLink.id = nextId(QStringLiteral("sl"));
                }
                sections_.insert(fork.section.id, fork);
                Course &changed = courses_[request.param(QStringLiteral("id"))];
                // Only the section id inside the link changes. The link keeps its id, place and
                // module, so the course looks the same apart from the edit, and other courses
                // still point at the original.
                for (SectionLink &link : changed.links) {
                    if (link.id == linkId) {
                        link.sectionId = fork.section.id;
                    }
                }
                // From here on the edits below go to the fork. In the other branch sectionId still
                // names the shared section.
                sectionId = fork.section.id;
            } else {
                // Binding to a member of the returned temporary keeps that temporary alive, so
                // this is a snapshot of the section before the edit. It is stored as the newest
                // revision, which the restore route can bring back.
                const Section &before = sections_.value(sectionId).section;
                QList<Revision> &revisions = sectionRevisions_[sectionId];
                revisions.prepend(Revision{nextId(QStringLiteral("rev")), int(revisions.size()) + 1, before.title,
                                           before.description,
                                           service_ ? service_->clock().nowUtc() : QDateTime::currentDateTimeUtc()});
            }
            Section &section = sections_[sectionId].section;
            // Title and description change only when sent as strings; leaving them out, or sending
            // null, keeps the old text.
            if (body.value(u"title").isString()) {
                section.title = body.value(u"title").toString();
            }
            if (body.value(u"description").isString()) {
                section.description = body.value(u"description").toString();
            }
            // The colours follow another rule than the texts: a missing key clears the colour as
            // null does, so a caller must send both colours each time to keep them.
            section.backgroundColorKey = body.value(u"backgroundColorKey").isString()
                                             ? std::optional<QString>(body.value(u"backgroundColorKey").toString())
                                             : std::nullopt;
            section.badgeColorKey = body.value(u"badgeColorKey").isString()
                                        ? std::optional<QString>(body.value(u"badgeColorKey").toString())
                                        : std::nullopt;
            return FakeProviderService::ok();
        });

    service.protectedRoute("DELETE", QStringLiteral("/courses/:id/sections/:linkId"),
                           [this](const RecordedRequest &request, AuthContext &context) {
                               if (!context.user.isAdministrator()) {
                                   return adminOnly();
                               }
                               Course &course = courses_[request.param(QStringLiteral("id"))];
                               const QString linkId = request.param(QStringLiteral("linkId"));
                               // Takes away this placement only. The section stays in the library
                               // with its lessons and can be placed again by its id.
                               const auto removed = course.links.removeIf(
                                   [&](const SectionLink &l) { return l.id == linkId; });
                               return removed ? FakeProviderService::ok()
                                              : FakeProviderService::notFound(QStringLiteral("Section not found."));
                           });

    service.protectedRoute("GET", QStringLiteral("/sections/:id/lessons"),
                           [this](const RecordedRequest &request, AuthContext &context) {
                               if (!context.user.isAdministrator()) {
                                   return adminOnly();
                               }
                               const QString sectionId = request.param(QStringLiteral("id"));
                               if (!sections_.contains(sectionId)) {
                                   return FakeProviderService::notFound(QStringLiteral("Section not found."));
                               }
                               return FakeProviderService::ok(sectionLessonsJson(sectionId));
                           });

    service.protectedRoute("POST", QStringLiteral("/sections/:id/lessons"),
                           [this](const RecordedRequest &request, AuthContext &context) {
                               if (!context.user.isAdministrator()) {
                                   return adminOnly();
                               }
                               const QString sectionId = request.param(QStringLiteral("id"));
                               const QJsonObject body = request.jsonObject();
                               // As with sections, the body has two forms: a "lesson" object
                               // creates one in the library, otherwise "lessonId" must name an
                               // existing one.
                               if (body.value(u"lesson").isObject()) {
                                   // A new library lesson, linked at the end of the section.
                                   if (!sections_.contains(sectionId)) {
                                       return FakeProviderService::notFound(QStringLiteral("Section not found."));
                                   }
                                   const QJsonObject draft = body.value(u"lesson").toObject();
                                   Lesson created{nextId(QStringLiteral("lesson")), draft.value(u"title").toString(),
                                                  draft.value(u"type").toString()};
                                   // The content is read from the key of the lesson's kind, "quiz"
                                   // for "QUIZ". When it is missing the object is empty, and
                                   // addLesson fills in the default content.
                                   created.content = draft.value(payloadKeyOf(created.type)).toObject();
                                   addLesson(created);
                                   return FakeProviderService::ok(QJsonObject{{"id", linkLesson(sectionId, created.id)}}, 201);
                               }
                               const QString lessonId = body.value(u"lessonId").toString();
                               // Both ids are checked before linking, because linkLesson would
                               // create a section that does not exist and would store a lesson id
                               // that leads nowhere.
                               if (!sections_.contains(sectionId) || !lessons_.contains(lessonId)) {
                                   return FakeProviderService::notFound(QStringLiteral("Not found."));
                               }
                               return FakeProviderService::ok(QJsonObject{{"id", linkLesson(sectionId, lessonId)}}, 201);
                           });

    // Also fits the pattern of the PATCH route after it, so the remark on the order of the
    // course's section routes applies here as well.
    service.protectedRoute(
        "PATCH", QStringLiteral("/sections/:id/lessons/reorder"), [this](const RecordedRequest &request, AuthContext &context) {
            if (!context.user.isAdministrator()) {
                return adminOnly();
            }
            const QString sectionId = request.param(QStringLiteral("id"));
            if (!sections_.contains(sectionId)) {
                return FakeProviderService::notFound(QStringLiteral("Section not found."));
            }
            // A reference into the stored section, taken after the existence check, so that the
            // assignment at the end changes the section itself.
            QList<LessonLink> &links = sections_[sectionId].lessons;
            const QJsonArray positions = request.jsonObject().value(u"positions").toArray();
            if (positions.size() != links.size()) {
                return FakeProviderService::validationError(QStringLiteral("Every lesson of the section must be placed."));
            }
            QList<LessonLink> reordered(links.size());
            QSet<int> used;
            for (const QJsonValue &value : positions) {
                const QString linkId = value[u"sectionLessonId"].toString();
                const int position = value[u"position"].toInt(-1);
                const auto it = std::find_if(links.cbegin(), links.cend(), [&](const LessonLink &l) { return l.id == linkId; });
                // The rule of the section reorder: in range and used once, so with the size test
                // above no slot stays empty, and nothing is changed until all entries have passed.
                if (it == links.cend() || position < 0 || position >= links.size() || used.contains(position)) {
                    return FakeProviderService::validationError(QStringLiteral("Invalid positions."));
                }
                used.insert(position);
                reordered[position] = *it;
            }
            links = reordered;
            return FakeProviderService::ok();
        });

    service.protectedRoute(
        "PATCH", QStringLiteral("/sections/:id/lessons/:linkId"), [this](const RecordedRequest &request, AuthContext &context) {
            if (!context.user.isAdministrator()) {
                return adminOnly();
            }
            const QString sectionId = request.param(QStringLiteral("id"));
            const QString linkId = request.param(QStringLiteral("linkId"));
            if (!sections_.contains(sectionId)) {
                return FakeProviderService::notFound(QStringLiteral("Section not found."));
            }
            const QJsonObject body = request.jsonObject();
            const QJsonObject content = body.value(u"content").toObject();
            for (LessonLink &link : sections_[sectionId].lessons) {
                if (link.id != linkId) {
                    continue;
                }
                // Works on a copy that starts from the stored lesson. Title and content fall back
                // to the old values, so a body with only one of them leaves the other alone. The
                // kind cannot be changed here.
                Lesson edited = lessons_.value(link.lessonId);
                edited.title = content.value(u"title").toString(edited.title);
                edited.content = content.value(payloadKeyOf(edited.type)).toObject(edited.content);
                // Any other strategy, also a missing one, edits the shared lesson. That is looser
                // than the section route, which refuses such a body.
                if (body.value(u"strategy").toString() == QLatin1String("COPY")) {
                    // A copy for this placement only; the library lesson stays as it was.
                    edited.id = nextId(QStringLiteral("lesson"));
                    link.lessonId = edited.id;
                } else {
                    // Read before the insert below overwrites the entry, so the revision holds the
                    // old title and content. A copy needs no revision, because the original is not
                    // changed.
                    const Lesson before = lessons_.value(link.lessonId);
                    addLessonRevision(before.id, before.title, before.content);
                }
                // Covers both cases: with the old id it replaces the library lesson in all its
                // placements, with the new id it adds the copy. The record is built afterwards so
                // the answer shows the edit.
                lessons_.insert(edited.id, edited);
                return FakeProviderService::ok(lessonRecord(edited.id));
            }
            return FakeProviderService::notFound(QStringLiteral("Lesson not found."));
        });

    // The library lesson (a module that knows more lessons may serve this path in its place and
    // ask lessonRecord for these).
    service.protectedRoute("GET", QStringLiteral("/lessons/:lessonId"), [this](const RecordedRequest &request, AuthContext &context) {
        if (!context.user.isAdministrator()) {
            return adminOnly();
        }
        const QString lessonId = request.param(QStringLiteral("lessonId"));
        if (!lessons_.contains(lessonId)) {
            return FakeProviderService::notFound(QStringLiteral("Lesson not found."));
        }
        return FakeProviderService::ok(lessonRecord(lessonId));
    });

    service.protectedRoute("DELETE", QStringLiteral("/sections/:id/lessons/:linkId"),
                           [this](const RecordedRequest &request, AuthContext &context) {
                               if (!context.user.isAdministrator()) {
                                   return adminOnly();
                               }
                               const QString sectionId = request.param(QStringLiteral("id"));
                               const QString linkId = request.param(QStringLiteral("linkId"));
                               // Removes the placement; the library lesson and the students'
                               // progress on it remain. The lesson no longer counts in the
                               // percentages of courses that use this section, unless it is placed
                               // there again.
                               const auto removed = sections_[sectionId].lessons.removeIf(
                                   [&](const LessonLink &l) { return l.id == linkId; });
                               return removed ? FakeProviderService::ok()
                                              : FakeProviderService::notFound(QStringLiteral("Lesson not found."));
                           });

    service.protectedRoute("PATCH", QStringLiteral("/modules/:id"),
                           [this](const RecordedRequest &request, AuthContext &context) {
                               if (!context.user.isAdministrator()) {
                                   return adminOnly();
                               }
                               const QString moduleId = request.param(QStringLiteral("id"));
                               const QJsonObject body = request.jsonObject();
                               bool found = false;
                               // Each course has its own copy of a card, so the loop does not stop
                               // at the first match; otherwise two courses would show the same
                               // card with different titles.
                               for (Course &course : courses_) {
                                   for (Module &module : course.modules) {
                                       if (module.id != moduleId) {
                                           continue;
                                       }
                                       found = true;
                                       if (body.value(u"title").isString()) {
                                           module.title = body.value(u"title").toString();
                                       }
                                       // Tests for the key and not only the value: leaving it out
                                       // keeps the colour, sending null clears it. The section
                                       // route, by contrast, clears a colour that is left out.
                                       if (body.contains(u"backgroundColorKey")) {
                                           module.backgroundColorKey =
                                               body.value(u"backgroundColorKey").isString()
                                                   ? std::optional<QString>(body.value(u"backgroundColorKey").toString())
                                                   : std::nullopt;
                                       }
                                   }
                               }
                               return found ? FakeProviderService::ok()
                                            : FakeProviderService::notFound(QStringLiteral("Module not found."));
                           });

    service.protectedRoute("GET", QStringLiteral("/sections"), [this](const RecordedRequest &request, AuthContext &context) {
        if (!context.user.isAdministrator()) {
            return adminOnly();
        }
        const QString search = request.queryValue(QStringLiteral("search"));
        QJsonArray found;
        for (const QString &id : sectionOrder_) {
            // The search looks at titles only and ignores case. Without a search text the whole
            // library is listed, in the order the sections were added.
            if (search.isEmpty() || sections_.value(id).section.title.contains(search, Qt::CaseInsensitive)) {
                found.append(librarySectionRecord(id));
            }
        }
        return FakeProviderService::paged(found, request);
    });

    service.protectedRoute("GET", QStringLiteral("/lessons"), [this](const RecordedRequest &request, AuthContext &context) {
        if (!context.user.isAdministrator()) {
            return adminOnly();
        }
        const QString search = request.queryValue(QStringLiteral("search"));
        const QString type = request.queryValue(QStringLiteral("type"));
        QJsonArray found;
        for (const QString &id : lessonOrder_) {
            // Both filters must hold. The title match ignores case, but the type has to be the
            // exact wire value: "quiz" finds nothing where "QUIZ" does.
            if ((search.isEmpty() || lessons_.value(id).title.contains(search, Qt::CaseInsensitive))
                && (type.isEmpty() || lessons_.value(id).type == type)) {
                found.append(lessonRecord(id));
            }
        }
        return FakeProviderService::paged(found, request);
    });
}

// ---------------------------------------------------------------------------------------------
// Demo data

namespace {

// One module of the demo courses that have modules: its title, its colour and the titles of its
// sections in order.
struct ModulePlan {
    const char *title;
    const char *colour; // "" for none
    QList<const char *> sections;
};

// Five modules with 2, 8, 3, 2 and 1 sections, 16 in all. Adding or moving a section shifts the
// lesson numbers after it, and kNamedLessons and kUntakenDemoLessons refer to lessons by those
// numbers.
const QList<ModulePlan> kModularPlan{
    {"Getting started", "blue", {"Welcome and course map", "How this course works"}},
    {"Core ideas", "", {"Key terms", "The evidence", "Common pitfalls", "Worked examples", "Checklists", "Tools you will use",
                        "Practice set", "Module quiz"}},
    {"In practice", "sage", {"Case study: a busy ward", "Case study: a small team", "Putting it together"}},
    {"Going further", "lavender", {"Advanced topics", "Reading list"}},
    {"Wrap-up and assessment", "gold", {"Final assessment"}},
};

// Section titles for courses without modules. "General" is compared by name in seedCourse: it is
// the section left without lessons, and it keeps its plain title.
const QList<const char *> kFlatPlan{"Introduction", "General", "Foundations", "Applying the basics", "Review and quiz",
                                    "Reflection"};

// Picked by seed modulo the list length, with an empty entry meaning no colour. This list has 8
// entries and the badge list 10, so the pairs repeat only after 40 sections.
const QStringList kSectionColours{"sky", "", "teal", "rose", "", "clay", "indigo", "sand"};
const QStringList kBadgeColours{"blue", "", "teal", "sand", "lavender", "", "rose", "sage", "unknown", "gold"};

// The lessons of one section: two to four, of consecutive types in the rotation of the six, on
// the section's topic.
QList<std::pair<QString, QString>> lessonsFor(const QString &topic, int seed)
{
    static const QList<std::pair<const char *, const char *>> kinds{
        {"VIDEO", "Video: %1"},       {"TEXT", "Reading: %1"},          {"PDF", "Handout: %1"},
        {"POWERPOINT", "Slides: %1"}, {"QUIZ", "Check your understanding: %1"}, {"ASSIGNMENT", "Assignment: %1"},
    };
    // Seed 1 gives 2 + 1 = 3 lessons starting at index 1: TEXT, PDF, POWERPOINT. Seed 2 gives
    // four: PDF, POWERPOINT, QUIZ, ASSIGNMENT. Seed 3 gives two: POWERPOINT and QUIZ.
    const int count = 2 + (seed % 3);
    QList<std::pair<QString, QString>> lessons;
    for (int i = 0; i < count; ++i) {
        // The modulo wraps the rotation: seed 5 starts with ASSIGNMENT and goes on with VIDEO,
        // TEXT and PDF.
        const auto &[type, pattern] = kinds.at((seed + i) % kinds.size());
        lessons.append({QString::fromLatin1(type), QString::fromLatin1(pattern).arg(topic.toLower())});
    }
    return lessons;
}

// The demo lessons that the rest of the demo data names (the quizzes, the assignments, the
// dashboard's upcoming assignments, the notifications, the documents and their annotations) keep
// the type and title those name.
struct NamedLesson {
    const char *id;
    const char *type;
    const char *title; // nullptr: the planned title
    int pageCount = 0; // PDF lessons: the pages of the document the documents module serves
};
// Matched by lesson id in seedCourse, after the planned type and title have been worked out. An id
// that the plan does not produce has no effect, so changes to the plans must be checked against
// this list.
const QList<NamedLesson> kNamedLessons{
    // The documents module's reading and handbook. No "sourceUrl": the app then reads the
    // service's own document address of the lesson, which the documents module serves.
    {"lesson-001-01", "PDF", "Reading: medication safety basics", 6},
    {"lesson-001-05", "PDF", "Medication safety handbook", 120},
    {"lesson-001-02", "QUIZ", "Module 1 quiz"},
    {"lesson-001-03", "QUIZ", "Timed check: key terms"},
    {"lesson-001-04", "ASSIGNMENT", "Reflection essay"},
    {"lesson-002-06", "QUIZ", "Module 2 quiz"},
    {"lesson-003-02", "ASSIGNMENT", "Case study brief"},
    {"lesson-004-03", "ASSIGNMENT", "Data request walkthrough"},
    {"lesson-006-07", "ASSIGNMENT", "Project proposal"},
};

// The quizzes and assignments that wait for the demo student (the timed quiz, the untimed one and
// the two open assignments): no progress, whatever share of the course is done.
const QSet<QString> kUntakenDemoLessons{QStringLiteral("lesson-001-03"), QStringLiteral("lesson-002-06"),
                                        QStringLiteral("lesson-003-02"), QStringLiteral("lesson-006-07")};

// "course-001" gives "001"; any other id its number in the catalog, three digits.
QString courseDigits(const QString &courseId, int number)
{
    static const QRegularExpression pattern(QStringLiteral("^course-(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(courseId);
    // The digits are taken as written, so "course-12" gives "12" and not "012". An id such as
    // "c-x" in 49th place gives "049", which would equal the digits of a "course-049".
    return match.hasMatch() ? match.captured(1) : QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}

} // namespace

void CourseContentModule::seedCourse(const QString &courseId, const QString &subject, int number)
{
    // Every third course is flat: numbers 3, 6, 9 and so on. The seed starts at the course number,
    // so neighbouring courses begin at different points of the lesson and colour rotations.
    const bool flat = number % 3 == 0;
    int seed = number;
    // Lessons are numbered in reading order: "lesson-001-01", "lesson-001-02", …
    const QString digits = courseDigits(courseId, number);
    int lessonNumber = 0;
    const auto addSectionWithLessons = [&](const QString &title, const std::optional<QString> &moduleId, bool empty) {
        // The number counts sections over the whole library, not within the course. If course 1
        // filled an empty library with 17 sections, course 2 would start at "course-002-s18".
        const QString sectionId = QStringLiteral("%1-s%2").arg(courseId).arg(sections_.size() + 1);
        const QString colour = kSectionColours.at(seed % kSectionColours.size());
        const QString badge = kBadgeColours.at(seed % kBadgeColours.size());
        addSection(Section{.id = sectionId,
                           .title = title,
                           .description = std::nullopt,
                           .backgroundColorKey = colour.isEmpty() ? std::nullopt : std::optional<QString>(colour),
                           .badgeColorKey = badge.isEmpty() ? std::nullopt : std::optional<QString>(badge)});
        if (!empty) {
            // A flat course's section titles begin with the subject: the lessons take the topic.
            const qsizetype colon = title.indexOf(QStringLiteral(": "));
            // "Ethics: foundations" gives the topic "foundations", because two characters are
            // skipped after the position of the colon. A title without ": " is used whole.
            const auto planned = lessonsFor(colon < 0 ? title : title.mid(colon + 2), seed);
            for (int i = 0; i < planned.size(); ++i) {
                const QString lessonId =
                    QStringLiteral("lesson-%1-%2").arg(digits).arg(++lessonNumber, 2, 10, QLatin1Char('0'));
                QString type = planned.at(i).first;
                QString lessonTitle = planned.at(i).second;
                QJsonObject content;
                for (const NamedLesson &named : kNamedLessons) {
                    if (lessonId == QLatin1String(named.id)) {
                        type = QString::fromLatin1(named.type);
                        lessonTitle = named.title ? QString::fromLatin1(named.title) : lessonTitle;
                        if (named.pageCount > 0) {
                            // Any content given keeps addLesson from filling in the defaults, so
                            // the full default content is built here and only its page count of 12
                            // is replaced, by 6 or 120 for the named documents.
                            content = defaultContent(type, lessonId, lessonTitle);
                            content.insert(QStringLiteral("pageCount"), named.pageCount);
                        }
                    }
                }
                addLesson(Lesson{.id = lessonId, .title = lessonTitle, .type = type, .content = content});
                linkLesson(sectionId, lessonId);
            }
        }
        linkSection(courseId, sectionId, moduleId);
        // Moves on for the empty section too. The colours and lesson kinds of the next section
        // therefore do not depend on whether this one had lessons.
        ++seed;
    };
    if (flat) {
        for (const char *title : kFlatPlan) {
            const QString name = QString::fromLatin1(title);
            // Gives "Ethics: introduction" for the subject "Ethics", while "General" stays without
            // a subject.
            addSectionWithLessons(name == QLatin1String("General") ? name : subject + QStringLiteral(": ") + name.toLower(),
                                  std::nullopt, name == QLatin1String("General"));
        }
        return;
    }
    for (int m = 0; m < kModularPlan.size(); ++m) {
        const ModulePlan &plan = kModularPlan.at(m);
        const QString moduleId = QStringLiteral("%1-m%2").arg(courseId).arg(m + 1);
        const QString colour = QString::fromLatin1(plan.colour);
        // The card is added before its sections only to keep the modules in plan order; the
        // sections are tied to it by moduleId, which must be the same string in both calls.
        addModule(courseId, Module{.id = moduleId,
                                   .title = QString::fromLatin1(plan.title),
                                   .backgroundColorKey = colour.isEmpty() ? std::nullopt : std::optional<QString>(colour)});
        for (const char *section : plan.sections) {
            addSectionWithLessons(QString::fromLatin1(section), moduleId, false);
        }
    }
    // Courses 1, 5, 7, 11 and so on get one loose section after their modules. Number 3 is odd as
    // well, but it is flat and has already returned.
    if (number % 2 == 1) {
        addSectionWithLessons(QStringLiteral("Extra resources"), std::nullopt, false);
    }
}

void CourseContentModule::seedDemoData(FakeProviderService &service)
{
    // Set before the catalog is looked for, so demo mode checks enrolments even if there are no
    // courses to seed.
    requireEnrollment_ = true;
    const CatalogModule *catalog = service.module<CatalogModule>();
    if (!catalog) {
        return;
    }
    int number = 0;
    for (const QJsonValue &course : catalog->courses()) {
        // Counts from 1 in catalog order. The number decides the shape of a course and its
        // rotations, so a course inserted early in the catalog changes the demo structure of those
        // after it.
        ++number;
        seedCourse(course[u"id"].toString(), course[u"title"].toString(), number);
    }
    // The demo student's progress follows each enrolment's planned percentage: that share of the
    // course's lessons completed in reading order (the quizzes and assignments that wait for the
    // student excepted), then one lesson in progress. The enrolments then answer the share that
    // came out (and follows every report), so the home pages and the course pages agree.
    if (const EnrollmentsModule *enrollments = service.module<EnrollmentsModule>()) {
        for (const FakeUser *user : service.users()) {
            for (const QJsonValue &value : enrollments->enrollments(user->id)) {
                const QString courseId = value[u"courseId"].toString();
                const int percent = value[u"progressPercent"].toInt();
                const QStringList ids = lessonIdsOf(courseId);
                // The lesson count times the percent over 100, rounded half up: 7 lessons at 50
                // percent give (7 * 50 * 2 + 100) / 200 = 4. It is measured on all lessons,
                // including the ones skipped below.
                const int target = int((ids.size() * percent * 2 + 100) / 200);
                int done = 0;
                bool started = false;
                for (const QString &id : ids) {
                    // Skipped lessons do not raise done, so later ones are completed in their
                    // place. Near 100 percent there may not be enough left, and the share that
                    // comes out is then lower than planned.
                    if (kUntakenDemoLessons.contains(id)) {
                        continue;
                    }
                    if (done < target) {
                        setProgress(user->id, id, Progress{.status = QStringLiteral("COMPLETED"), .percent = 100});
                        // Once the target is reached, the next lesson that is not skipped becomes
                        // the one in progress. An enrolment at 0 percent gets neither, and its
                        // lessons stay without records.
                        ++done;
                    } else if (!started && percent > 0) {
                        setProgress(user->id, id,
                                    Progress{.status = QStringLiteral("IN_PROGRESS"), .percent = 40, .lastPositionSeconds = 95});
                        started = true;
                    }
                }
            }
        }
    }
    // Comes after the loop above, which needs the planned percentages; installed earlier, the
    // source could answer with progress that has not been seeded yet.
    if (EnrollmentsModule *enrollments = service.module<EnrollmentsModule>()) {
        enrollments->setProgressSource([this](const QString &userId, const QString &courseId) -> std::optional<int> {
            // An empty result, not 0, for a course without lessons: there is no share to work out,
            // and completedPercent could not show the difference.
            if (lessonIdsOf(courseId).isEmpty()) {
                return std::nullopt;
            }
            return completedPercent(userId, courseId);
        });
    }
}

} // namespace vardek::test
