/*
 * Plays the administrators' part of the course service for tests: creating, changing, publishing,
 * archiving and deleting courses, uploading covers and editing e-mail templates. The courses
 * themselves live in the catalog module; a change here copies its array, edits the copy and sets
 * it back, so the catalog's readers and these routes see one list. Covers and custom templates are
 * kept in this module. Installing stores the service pointer that the catalog lookup and the time
 * stamps rely on, so it must come before seeding, status changes or requests. Seeding builds on
 * the courses the catalog already holds.
 */
#include "support/admin_courses_module.h"

#include "support/assignments_module.h"
#include "support/catalog_module.h"
#include "support/course_content_module.h"

#include "core/async/clock.h"

#include <QJsonArray>

namespace vardek::test {

namespace {

// Time comes from the service's clock rather than the system's, so a test that controls that clock
// controls the stamps. The text is UTC with milliseconds, as in "2026-02-22T10:00:00.000Z".
QString isoNow(const FakeProviderService &service)
{
    return service.clock().nowUtc().toString(Qt::ISODateWithMs);
}

} // namespace

// The result is dereferenced without a check: the service must be installed and must hold a
// catalog module.
CatalogModule &AdminCoursesModule::catalog() const
{
    return *service_->module<CatalogModule>();
}

// Searches from the front and gives -1 for an unknown id. The position holds only until the array
// next changes, so look it up again for each request.
qsizetype AdminCoursesModule::indexOf(const QString &courseId) const
{
    const QJsonArray &courses = catalog().courses();
    for (qsizetype i = 0; i < courses.size(); ++i) {
        if (courses.at(i).toObject().value(u"id").toString() == courseId) {
            return i;
        }
    }
    return -1;
}

// Writes one course back and returns it with its new stamp, so that a route answers with exactly
// what was stored. A negative index means a new course; any other must be a valid position in the
// current array.
QJsonObject AdminCoursesModule::store(qsizetype index, QJsonObject course)
{
    course.insert(QStringLiteral("updatedAt"), isoNow(*service_));
    // This is a copy: the catalog sees nothing of the change until the array is set back below.
    QJsonArray courses = catalog().courses();
    if (index < 0) {
        // The service lists the newest first: a new course leads the first page.
        courses.prepend(course);
    } else {
        courses.replace(index, course);
    }
    catalog().setCourses(courses);
    return course;
}

// Lets a test change a status without a request. Unlike the publish and archive routes it leaves
// "updatedAt" and "publishedAt" alone, does not check the status text, and does nothing for an
// unknown id.
void AdminCoursesModule::setStatus(const QString &courseId, const QString &status)
{
    const qsizetype index = indexOf(courseId);
    if (index >= 0) {
        QJsonObject course = catalog().courses().at(index).toObject();
        course.insert(QStringLiteral("status"), status);
        QJsonArray courses = catalog().courses();
        courses.replace(index, course);
        catalog().setCourses(courses);
    }
}

void AdminCoursesModule::install(FakeProviderService &service)
{
    // The routes below capture this module and use the pointer at request time, so both the module
    // and the service must live as long as requests can arrive.
    service_ = &service;
    using Handler = std::function<FakeResponse(const RecordedRequest &, AuthContext &, qsizetype)>;
    // An administrators' route on one stored course.
    auto onCourse = [this](Handler handler) {
        // Wraps a handler with the checks its routes share. The role is checked before the course,
        // so someone who is not an administrator gets "forbidden" even for an id that does not
        // exist.
        return [this, handler](const RecordedRequest &request, AuthContext &context) {
            if (!context.user.isAdministrator()) {
                return FakeProviderService::forbidden(QStringLiteral("courses.manage"));
            }
            const qsizetype index = indexOf(request.param(QStringLiteral("id")));
            if (index < 0) {
                return FakeProviderService::notFound(QStringLiteral("Course not found."));
            }
            // The index was found within this same request, so the handler can use it directly on
            // the catalog's array.
            return handler(request, context, index);
        };
    };

    service.protectedRoute("POST", QStringLiteral("/courses"), [this](const RecordedRequest &request, AuthContext &context) {
        if (!context.user.isAdministrator()) {
            return FakeProviderService::forbidden(QStringLiteral("courses.manage"));
        }
        const QJsonObject body = request.jsonObject();
        const QString title = body.value(u"title").toString().trimmed();
        // The title is already trimmed, so one made of spaces is refused like a missing one.
        if (title.isEmpty()) {
            return FakeProviderService::validationError(QStringLiteral("A course needs a title."));
        }
        // The counter moves only after the title has passed, so a refused request uses up no
        // number.
        const QString id = QStringLiteral("course-new-%1").arg(++created_);
        QJsonObject course = CatalogModule::courseJson(id, title);
        // Optional fields missing from the body are stored as null instead of keeping what the
        // catalog's template course holds. Other keys of the body, such as a status, are ignored.
        for (const char *key : {"description", "categoryId", "level", "language", "murvexBotId"}) {
            course.insert(QLatin1String(key), body.contains(QLatin1String(key)) ? body.value(QLatin1String(key))
                                                                                 : QJsonValue(QJsonValue::Null));
        }
        course.insert(QStringLiteral("status"), QStringLiteral("DRAFT"));
        course.insert(QStringLiteral("publishedAt"), QJsonValue::Null);
        // The administrator who sends the request becomes the instructor by id, while the nested
        // instructor record stays null.
        course.insert(QStringLiteral("instructorId"), context.user.id);
        course.insert(QStringLiteral("instructor"), QJsonValue::Null);
        course.insert(QStringLiteral("createdAt"), isoNow(*service_));
        // The index -1 puts the course at the front of the list, and storing it adds "updatedAt".
        return FakeProviderService::ok(store(-1, course), 201);
    });
    service.protectedRoute("PATCH", QStringLiteral("/courses/:id"),
                           onCourse([this](const RecordedRequest &request, AuthContext &, qsizetype index) {
                               QJsonObject course = catalog().courses().at(index).toObject();
                               const QJsonObject body = request.jsonObject();
                               // A shallow merge: keys in the body replace the stored ones, keys
                               // left out stay, and a null is stored as null rather than removing
                               // the key. An "updatedAt" sent by the client is overwritten when
                               // the course is stored.
                               for (auto it = body.begin(); it != body.end(); ++it) {
                                   course.insert(it.key(), it.value());
                               }
                               return FakeProviderService::ok(store(index, course));
                           }));
    service.protectedRoute("DELETE", QStringLiteral("/courses/:id"),
                           onCourse([this](const RecordedRequest &, AuthContext &, qsizetype index) {
                               QJsonArray courses = catalog().courses();
                               // The id must be read before the removal; afterwards the same index
                               // points at the next course or past the end.
                               const QString id = courses.at(index)[u"id"].toString();
                               courses.removeAt(index);
                               catalog().setCourses(courses);
                               // One store of courses: the deleted course has no outline either.
                               if (CourseContentModule *content = service_->module<CourseContentModule>()) {
                                   content->forgetCourse(id);
                               }
                               return FakeProviderService::ok();
                           }));
    service.protectedRoute("POST", QStringLiteral("/courses/:id/publish"),
                           onCourse([this](const RecordedRequest &request, AuthContext &, qsizetype index) {
                               // Courses marked as unpublishable are refused before anything is
                               // changed, so their status and dates stay as they were.
                               if (failPublish_.contains(request.param(QStringLiteral("id")))) {
                                   return FakeProviderService::validationError(QString::fromUtf8(publishFailure));
                               }
                               QJsonObject course = catalog().courses().at(index).toObject();
                               course.insert(QStringLiteral("status"), QStringLiteral("PUBLISHED"));
                               // Publishing again is allowed and moves this date to the current
                               // time.
                               course.insert(QStringLiteral("publishedAt"), isoNow(*service_));
                               return FakeProviderService::ok(store(index, course));
                           }));
    service.protectedRoute("POST", QStringLiteral("/courses/:id/archive"),
                           onCourse([this](const RecordedRequest &, AuthContext &, qsizetype index) {
                               QJsonObject course = catalog().courses().at(index).toObject();
                               // Only the status changes besides the stamp; "publishedAt" keeps
                               // its value, so an archived course still tells when it was
                               // published.
                               course.insert(QStringLiteral("status"), QStringLiteral("ARCHIVED"));
                               return FakeProviderService::ok(store(index, course));
                           }));
    service.protectedRoute("POST", QStringLiteral("/courses/:id/cover-image"),
                           onCourse([this](const RecordedRequest &request, AuthContext &, qsizetype index) {
                               const auto parts = parseMultipartForm(request.header("Content-Type"), request.body);
                               // Accepts exactly one part, and it must be named "file"; a body
                               // that does not parse, an extra part or another name gets the
                               // validation error and leaves the stored cover alone.
                               if (!parts || parts->size() != 1 || parts->first().name != QStringLiteral("file")) {
                                   return FakeProviderService::validationError(QStringLiteral("Send one file."));
                               }
                               // A part without a file name counts as having an empty one. Name
                               // and bytes are remembered apart from the course, and the next
                               // accepted upload replaces them.
                               lastCoverFileName_ = parts->first().fileName.value_or(QString());
                               lastCoverBytes_ = parts->first().body;
                               QJsonObject course = catalog().courses().at(index).toObject();
                               // The id starts the stored name, followed by an upload counter
                               // shared by all courses and the sent file name: if the third upload
                               // is "a.png" for "course-049", it becomes "course-049-3-a.png".
                               const QString id = course.value(u"id").toString();
                               // One name per upload, so that an image cache never shows an earlier one.
                               const QString file = QStringLiteral("%1-%2-%3").arg(id).arg(++coverUploads_).arg(lastCoverFileName_);
                               // Earlier covers are not removed, so an address handed out before a
                               // new upload still answers with its own picture.
                               covers_.insert(file, {parts->first().contentType, lastCoverBytes_});
                               QUrl address = service_->origin();
                               address.setPath(QStringLiteral("/media/covers/") + file);
                               // Full encoding turns a space in the file name into "%20", which
                               // keeps the address valid; the cover route undoes this.
                               course.insert(QStringLiteral("coverImageUrl"), address.toString(QUrl::FullyEncoded));
                               return FakeProviderService::ok(store(index, course));
                           }));
    // Registered on the server itself and not as a protected route, so the handler gets no account
    // and asks for no role.
    service.server().route("GET", QStringLiteral("/media/covers/:file"), [this](const RecordedRequest &request) {
        // Decoding gives back the name used as the key: "a%20b.png" in the address finds the cover
        // stored as "a b.png".
        const QString file = QUrl::fromPercentEncoding(request.param(QStringLiteral("file")).toUtf8());
        const auto cover = covers_.constFind(file);
        if (cover == covers_.cend()) {
            return FakeProviderService::notFound(QStringLiteral("No such cover."));
        }
        // A cover uploaded without a content type is served as plain binary data.
        return FakeResponse::text(200, cover->second, cover->first.isEmpty() ? QByteArray("application/octet-stream") : cover->first);
    });
    // E-mail templates: the four course kinds per course, the two platform kinds at the top level.
    const auto onTemplate = [this](bool courseScoped, std::function<FakeResponse(const QString &, const QString &)> handler) {
        // Wraps a template handler with its checks in a fixed order: role, kind, then course. The
        // handler therefore gets only a known kind and, on the course path, an existing course.
        return [this, courseScoped, handler](const RecordedRequest &request, AuthContext &context) {
            if (!context.user.isAdministrator()) {
                return FakeProviderService::forbidden(QStringLiteral("settings.manage"));
            }
            const QString kind = request.param(QStringLiteral("kind"));
            // A kind must be known and belong to the path it came by: "ENROLLMENT" under
            // "/email-templates/" is not found, because it is a course kind.
            if (!builtInEmailTemplates().contains(kind) || isCourseEmailKind(kind) != courseScoped) {
                return FakeProviderService::notFound(QStringLiteral("Template not found."));
            }
            // Stays empty for the platform kinds, which gives them keys such as "|WELCOME" among
            // the custom templates.
            QString courseId;
            if (courseScoped) {
                courseId = request.param(QStringLiteral("id"));
                if (indexOf(courseId) < 0) {
                    return FakeProviderService::notFound(QStringLiteral("Course not found."));
                }
            }
            return handler(courseId, kind);
        };
    };
    // Registers the same three methods on both paths. The handlers hold their own copy of the
    // flag, since requests arrive long after the loop has ended.
    for (const bool courseScoped : {true, false}) {
        const QString path = courseScoped ? QStringLiteral("/courses/:id/email-templates/:kind")
                                          : QStringLiteral("/email-templates/:kind");
        service.protectedRoute("GET", path, onTemplate(courseScoped, [this](const QString &courseId, const QString &kind) {
            return FakeProviderService::ok(emailTemplate(courseId, kind));
        }));
        service.protectedRoute("PUT", path,
                               [this, courseScoped, onTemplate](const RecordedRequest &request, AuthContext &context) {
                                   // The wrapped handler receives only course and kind, so the
                                   // body is read here and captured, and the wrapper is built anew
                                   // for each request. Its checks still run before the texts are
                                   // looked at.
                                   const QJsonObject body = request.jsonObject();
                                   const auto handler = onTemplate(courseScoped, [this, body](const QString &courseId,
                                                                                              const QString &kind) {
                                       const QString subject = body.value(u"subject").toString();
                                       const QString html = body.value(u"body").toString();
                                       // Trimming serves only this check; the texts are stored
                                       // with their spaces as sent.
                                       if (subject.trimmed().isEmpty() || html.trimmed().isEmpty()) {
                                           return FakeProviderService::validationError(
                                               QStringLiteral("Subject and body are required."));
                                       }
                                       setCustomEmailTemplate(courseId, kind, subject, html);
                                       return FakeProviderService::ok(emailTemplate(courseId, kind));
                                   });
                                   return handler(request, context);
                               });
        service.protectedRoute("DELETE", path, onTemplate(courseScoped, [this](const QString &courseId, const QString &kind) {
            // Going back to the built-in text only means dropping the custom one. Repeating the
            // request removes nothing more and gives the same answer, with "isCustom" false.
            customEmailTemplates_.remove(courseId + QLatin1Char('|') + kind);
            return FakeProviderService::ok(emailTemplate(courseId, kind));
        }));
    }
}

// Whatever is not one of the two platform kinds counts as a course kind, even an unknown name, so
// the routes look the kind up among the built-in templates as well.
bool AdminCoursesModule::isCourseEmailKind(const QString &kind)
{
    return kind != QStringLiteral("WELCOME") && kind != QStringLiteral("FORGOT_PASSWORD");
}

// Maps each kind to its subject and body, and its keys double as the list of kinds the routes
// accept. A new kind added here is treated as a course kind unless the check above names it.
const QHash<QString, std::pair<QString, QString>> &AdminCoursesModule::builtInEmailTemplates()
{
    // Built once, on first use, and shared afterwards. The placeholders in double braces are plain
    // text here: nothing in this module fills them in.
    static const QHash<QString, std::pair<QString, QString>> templates{
        {QStringLiteral("WELCOME"),
         {QStringLiteral("Welcome to {{appName}}"),
          QStringLiteral("<p>Hello {{firstName}},</p><p>Your account is ready. Sign in at {{loginUrl}} with "
                         "{{email}} and the password {{temporaryPassword}}.</p>")}},
        {QStringLiteral("FORGOT_PASSWORD"),
         {QStringLiteral("Reset your password"),
          QStringLiteral("<p>Hello {{firstName}},</p><p>Reset your password at {{resetUrl}} within "
                         "{{expiresInMinutes}} minutes.</p>")}},
        {QStringLiteral("ENROLLMENT"),
         {QStringLiteral("You are enrolled in {{courseName}}"),
          QStringLiteral("<p>Hello {{firstName}},</p><p>You can start {{courseName}} at {{courseUrl}}. Your access "
                         "ends on {{expiresAt}}.</p>")}},
        {QStringLiteral("COURSE_EXPIRING_SOON"),
         {QStringLiteral("{{courseName}} ends soon"),
          QStringLiteral("<p>Hello {{firstName}},</p><p>Your access to {{courseName}} ends on {{expiresAt}}. Renew at "
                         "{{renewUrl}}.</p>")}},
        {QStringLiteral("COURSE_EXPIRED"),
         {QStringLiteral("{{courseName}} has ended"),
          QStringLiteral("<p>Hello {{firstName}},</p><p>Your access to {{courseName}} ended on {{expiredAt}}. Renew "
                         "at {{renewUrl}}.</p>")}},
        {QStringLiteral("ASSIGNMENT_REMINDER"),
         {QStringLiteral("{{assignmentTitle}} is due soon"),
          QStringLiteral("<p>Hello {{firstName}},</p><p>{{assignmentTitle}} in {{courseName}} is due on {{dueAt}}: "
                         "{{assignmentUrl}}.</p>")}},
    };
    return templates;
}

// Replaces any earlier custom text for the same course and kind. It checks neither of the texts
// nor the kind; the PUT route does that before calling it.
void AdminCoursesModule::setCustomEmailTemplate(const QString &courseId, const QString &kind, const QString &subject,
                                                const QString &body)
{
    // Course and kind are joined into one key, for example "course-049|ENROLLMENT". Saving,
    // reading and removing must build it the same way.
    customEmailTemplates_.insert(courseId + QLatin1Char('|') + kind, {subject, body});
}

QJsonObject AdminCoursesModule::emailTemplate(const QString &courseId, const QString &kind) const
{
    const auto custom = customEmailTemplates_.constFind(courseId + QLatin1Char('|') + kind);
    // Falls back to the built-in pair when nothing custom is stored. An unknown kind would give
    // two empty texts rather than an error.
    const std::pair<QString, QString> texts =
        custom != customEmailTemplates_.constEnd() ? *custom : builtInEmailTemplates().value(kind);
    return QJsonObject{{QStringLiteral("kind"), kind},
                       {QStringLiteral("subject"), texts.first},
                       {QStringLiteral("body"), texts.second},
                       {QStringLiteral("isCustom"), custom != customEmailTemplates_.constEnd()}};
}

// Needs the catalog's own demo courses in place, because the new ids continue from their number
// and the first of them gets the custom enrolment e-mail.
void AdminCoursesModule::seedDemoData(FakeProviderService &)
{
    // Beside the published catalog: drafts and archived courses, one draft that cannot be
    // published yet ("course-049").
    const QStringList drafts{
        QStringLiteral("Wound care basics"),        QStringLiteral("Budgeting for team leads"),
        QStringLiteral("SQL for analysts"),         QStringLiteral("Accessibility in documents"),
        QStringLiteral("Negotiation fundamentals"), QStringLiteral("Prompt writing"),
        QStringLiteral("Safeguarding refresher"),   QStringLiteral("Feedback that lands"),
    };
    const QStringList archived{QStringLiteral("Legacy intranet tour"), QStringLiteral("Fax etiquette"),
                               QStringLiteral("Spreadsheet modelling (2019)"), QStringLiteral("Old GDPR primer")};
    QJsonArray courses = catalog().courses();
    // Counts on the existing courses being numbered from 1 without gaps. With 48 of them the eight
    // drafts become 49 to 56 and the four archived courses 57 to 60.
    int n = int(courses.size());
    // Raises the shared counter on each call, so the order of the calls below decides which title
    // gets which id.
    auto add = [&](const QString &title, const char *status) {
        QJsonObject course = CatalogModule::courseJson(CatalogModule::demoCourseId(++n), title);
        course.insert(QStringLiteral("status"), QLatin1String(status));
        // Only drafts lose their publication date; archived courses keep what the catalog's
        // template course gives them.
        if (QLatin1String(status) == QLatin1String("DRAFT")) {
            course.insert(QStringLiteral("publishedAt"), QJsonValue::Null);
        }
        // The remainder keeps the day between 1 and 28, valid in any February: course 49 gets 49 %
        // 28 + 1 = 22, course 56 gets day 01.
        course.insert(QStringLiteral("updatedAt"), QStringLiteral("2026-02-%1T10:00:00.000Z").arg(n % 28 + 1, 2, 10, QLatin1Char('0')));
        courses.append(course);
    };
    // Must be taken before the first draft is added, since adding moves the counter on.
    const int firstDraft = n + 1;
    for (const QString &title : drafts) {
        add(title, "DRAFT");
    }
    for (const QString &title : archived) {
        add(title, "ARCHIVED");
    }
    // Each course made on a day of its own, the first listed the newest (the service's order is
    // then "Newest" first, and "Oldest" is its reverse).
    const QDateTime newest(QDate(2025, 12, 20), QTime(8, 0), Qt::UTC);
    // Covers the whole list, so the catalog's earlier courses get new creation dates too. Steps of
    // three days give 20 December 2025 for index 0, 17 December for index 1 and 29 July for index
    // 48.
    for (qsizetype i = 0; i < courses.size(); ++i) {
        QJsonObject course = courses.at(i).toObject();
        course.insert(QStringLiteral("createdAt"),
                      newest.addDays(-3 * i).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")));
        courses[i] = course;
    }
    // Until this call the additions and dates exist only in the local copy.
    catalog().setCourses(courses);
    // From here on the publish route answers this draft with the validation error.
    failPublish_.insert(CatalogModule::demoCourseId(firstDraft));
    // One course writes its own enrolment e-mail.
    setCustomEmailTemplate(CatalogModule::demoCourseId(1), QStringLiteral("ENROLLMENT"),
                           QStringLiteral("Welcome aboard {{courseName}}"),
                           QStringLiteral("<p>Hi {{firstName}},</p><p>Your place in <b>{{courseName}}</b> is confirmed. "
                                          "Start at {{courseUrl}}.</p>"));
}

} // namespace vardek::test
