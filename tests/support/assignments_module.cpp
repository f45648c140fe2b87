/*
 * Takes assignment submissions as multipart forms, keeps them in memory per user, course and
 * lesson, and serves the files handed in. A POST runs through submit(), which finds the
 * assignment, parses the form, applies the checks and then stores the record and its file. The
 * assignment is either one registered with addAssignment() or one made on demand from a lesson of
 * the course content module. File addresses are stored relative to the service and made absolute
 * as they are sent. install() has to come before scripting and requests, because it keeps the
 * service pointer they use.
 */
#include "support/assignments_module.h"

#include "core/async/clock.h"
#include "support/course_content_module.h"

#include <QUrl>

namespace vardek::test {

namespace {

// The conversion to UTC comes first so that Qt ends the text with "Z"; the due dates read back in
// assignmentOfLesson() are parsed with the same format.
QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// The value of a parameter (quoted or not) in a header value such as
// `form-data; name="file"; filename="a.pdf"`.
std::optional<QByteArray> headerParameter(const QByteArray &value, const QByteArray &name)
{
    // `name` must be passed in lower case, since only the header's side is lowered. The first
    // match wins, and a piece without "=" such as "form-data" is passed over.
    const QList<QByteArray> pieces = value.split(';');
    for (const QByteArray &piece : pieces) {
        const QByteArray trimmed = piece.trimmed();
        const qsizetype equals = trimmed.indexOf('=');
        if (equals < 0 || trimmed.left(equals).trimmed().toLower() != name) {
            continue;
        }
        QByteArray parameter = trimmed.mid(equals + 1).trimmed();
        // Takes off one pair of quotes: "a.pdf" in quotes gives a.pdf, and two quotes with nothing
        // between give an empty value, which differs from the nullopt for a missing parameter. The
        // size test keeps a single quote from counting as both ends.
        if (parameter.size() >= 2 && parameter.startsWith('"') && parameter.endsWith('"')) {
            parameter = parameter.mid(1, parameter.size() - 2);
        }
        return parameter;
    }
    return std::nullopt;
}

} // namespace

// Walks the body from delimiter to delimiter and returns the parts once it meets the closing one.
// A break in the structure gives nullopt for the whole form, so callers never get a partial list.
std::optional<QList<FormPart>> parseMultipartForm(const QByteArray &contentType, const QByteArray &body)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data")) {
        return std::nullopt;
    }
    // Read from the original header, not the lowered copy used above, because the boundary's case
    // must match the body exactly.
    const auto boundary = headerParameter(contentType, "boundary");
    if (!boundary || boundary->isEmpty()) {
        return std::nullopt;
    }
    // With the boundary "abc" the parts are separated by "--abc", and "--abc--" ends the form.
    const QByteArray delimiter = "--" + *boundary;
    // Whatever stands before the first delimiter is skipped.
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0) {
        return std::nullopt;
    }
    QList<FormPart> parts;
    // At the top of each round `pos` is at the first dash of a delimiter; the end of the loop has
    // to restore that.
    while (true) {
        pos += delimiter.size();
        // Text after the closing delimiter is ignored. A form that closes at once gives an empty
        // list, not nullopt.
        if (body.mid(pos, 2) == "--") {
            return parts;
        }
        // A delimiter must end its line. With the boundary "abc", a first line "--abcd" is refused
        // here.
        if (body.mid(pos, 2) != "\r\n") {
            return std::nullopt;
        }
        pos += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0) {
            return std::nullopt;
        }
        FormPart part;
        bool named = false;
        // Splitting at the line feed leaves a carriage return on the lines, which trimmed() takes
        // off.
        for (const QByteArray &line : body.mid(pos, headersEnd - pos).split('\n')) {
            const QByteArray header = line.trimmed();
            const qsizetype colon = header.indexOf(':');
            if (colon < 0) {
                continue;
            }
            const QByteArray name = header.left(colon).trimmed().toLower();
            const QByteArray value = header.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                if (const auto partName = headerParameter(value, "name")) {
                    part.name = QString::fromUtf8(*partName);
                    named = true;
                }
                // fileName stays unset when the header has no such parameter. submit() depends on
                // this to tell an attached file from a plain text field called "file".
                if (const auto fileName = headerParameter(value, "filename")) {
                    part.fileName = QString::fromUtf8(*fileName);
                }
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        // A part without a name makes the whole form invalid instead of being skipped.
        if (!named) {
            return std::nullopt;
        }
        // Four bytes are the two line ends that close the part's headers.
        const qsizetype bodyStart = headersEnd + 4;
        // The line end before a delimiter belongs to the delimiter, not to the content. A file
        // ending in its own line break therefore keeps it, and "--abc" in the middle of a line
        // does not cut the file short. An empty part is found with `next` equal to bodyStart.
        const qsizetype next = body.indexOf("\r\n" + delimiter, bodyStart);
        if (next < 0) {
            return std::nullopt;
        }
        part.body = body.mid(bodyStart, next - bodyStart);
        parts.append(part);
        // Steps over the line end, so `pos` is at the dashes again for the next round.
        pos = next + 2;
    }
}

// Every key is written, with null for an empty description, a missing due date or a missing
// maximum score. seedDemoData() relies on that: the nulls overwrite values the lesson had before.
QJsonObject FakeAssignment::lessonContent() const
{
    return QJsonObject{
        {QStringLiteral("title"), title},
        {QStringLiteral("description"), description.isEmpty() ? QJsonValue() : QJsonValue(description)},
        {QStringLiteral("dueAt"), dueAt ? QJsonValue(isoUtc(*dueAt)) : QJsonValue()},
        {QStringLiteral("maxScore"), maxScore ? QJsonValue(*maxScore) : QJsonValue()},
        {QStringLiteral("allowLateSubmission"), allowLateSubmission},
    };
}

// Listing and submitting share one path and differ by method only, so the route is not looked at.
QString AssignmentsModule::pattern(Route)
{
    return QStringLiteral("/courses/:courseId/lessons/:lessonId/assignment/submissions");
}

// Both ids are filled in by one arg() call, so an id that contains "%2" is not taken for a
// placeholder. The result must keep the shape of pattern().
QString AssignmentsModule::submissionsPath(const QString &courseId, const QString &lessonId)
{
    return QStringLiteral("/courses/%1/lessons/%2/assignment/submissions").arg(courseId, lessonId);
}

// The two routes have the same pattern, so the method is what keeps a script for submitting from
// also answering the list.
void AssignmentsModule::script(Route route, FakeResponse answer, int times)
{
    service_->script(method(route), pattern(route), std::move(answer), times);
}

void AssignmentsModule::scriptForever(Route route, FakeResponse answer)
{
    service_->scriptForever(method(route), pattern(route), std::move(answer));
}

// Works on its own copy and changes only an address that starts with "/". Null and addresses that
// are already absolute pass unchanged, and the stored record stays relative.
QJsonObject AssignmentsModule::withAbsoluteFileUrl(QJsonObject submission) const
{
    const QJsonValue url = submission.value(QStringLiteral("fileUrl"));
    if (url.isString() && url.toString().startsWith(QLatin1Char('/'))) {
        submission.insert(QStringLiteral("fileUrl"), service_->apiBaseUrl().toString() + url.toString());
    }
    return submission;
}

// The user comes into the key, so two students on the same lesson have separate lists. The bars
// keep neighbouring ids from running together; an id must not contain one.
QString AssignmentsModule::key(const QString &userId, const QString &courseId, const QString &lessonId)
{
    return userId + QLatin1Char('|') + courseId + QLatin1Char('|') + lessonId;
}

void AssignmentsModule::install(FakeProviderService &service)
{
    service_ = &service;
    // The assignment itself is not looked up, so a lesson nobody has submitted to, or an unknown
    // one, answers with an empty list instead of 404.
    service.protectedRoute("GET", pattern(Route::list), [this](const RecordedRequest &r, AuthContext &c) {
        QJsonArray out;
        for (const QJsonValue &entry :
             submissions(c.user.id, r.param(QStringLiteral("courseId")), r.param(QStringLiteral("lessonId")))) {
            out.append(withAbsoluteFileUrl(entry.toObject()));
        }
        return FakeProviderService::ok(out);
    });
    service.protectedRoute("POST", pattern(Route::submit),
                           [this](const RecordedRequest &r, AuthContext &c) { return submit(r, c); });
    // Registered with route() and not protectedRoute(), so the file address works without a
    // signed-in user. The bytes are sent as application/octet-stream, whatever type the upload
    // named.
    service.route("GET", QStringLiteral("/assignment-files/:fileId"), [this](const RecordedRequest &r) {
        const QString id = r.param(QStringLiteral("fileId"));
        if (!files_.contains(id)) {
            return FakeProviderService::notFound();
        }
        return FakeResponse::text(200, files_.value(id), "application/octet-stream");
    });
}

// Keeps one assignment for each course and lesson: a second one for the same pair takes the place
// of the first, so lookups need not deal with duplicates.
void AssignmentsModule::addAssignment(FakeAssignment assignment)
{
    for (FakeAssignment &existing : assignments_) {
        if (existing.courseId == assignment.courseId && existing.lessonId == assignment.lessonId) {
            existing = std::move(assignment);
            return;
        }
    }
    assignments_.append(std::move(assignment));
}

// The pointer leads into assignments_, so a caller can edit the terms in place, but must not keep
// it over a later addAssignment(), which may move the elements.
FakeAssignment *AssignmentsModule::assignment(const QString &courseId, const QString &lessonId)
{
    for (FakeAssignment &candidate : assignments_) {
        if (candidate.courseId == courseId && candidate.lessonId == lessonId) {
            return &candidate;
        }
    }
    return nullptr;
}

QJsonArray AssignmentsModule::submissions(const QString &userId, const QString &courseId, const QString &lessonId) const
{
    return submissions_.value(key(userId, courseId, lessonId));
}

// Replaces the list. It must be in newest-first order, because submit() judges by the first entry
// whether another submission is allowed.
void AssignmentsModule::setSubmissions(const QString &userId, const QString &courseId, const QString &lessonId,
                                       QJsonArray list)
{
    submissions_.insert(key(userId, courseId, lessonId), std::move(list));
}

// Registered assignments win over lesson content. One made from a lesson is registered too, so
// later changes to that lesson's content no longer affect it.
const FakeAssignment *AssignmentsModule::assignmentOfLesson(const QString &courseId, const QString &lessonId)
{
    if (const FakeAssignment *known = assignment(courseId, lessonId)) {
        return known;
    }
    CourseContentModule *content =
        service_ && serveEveryAssignmentLesson_ ? service_->module<CourseContentModule>() : nullptr;
    // The lesson is fetched by its id alone further down, so this is the test that it belongs to
    // the course in the request.
    if (!content || !content->lessonIdsOf(courseId).contains(lessonId)) {
        return nullptr;
    }
    const auto lesson = content->lesson(lessonId);
    if (!lesson || lesson->type != QLatin1String("ASSIGNMENT")) {
        return nullptr;
    }
    // A lesson without content of its own gets the default terms for its type.
    const QJsonObject terms = lesson->content.isEmpty()
                                  ? CourseContentModule::defaultContent(lesson->type, lesson->id, lesson->title)
                                  : lesson->content;
    // The lesson's title steps in when the terms have none or it is not text.
    FakeAssignment made{.courseId = courseId,
                        .lessonId = lessonId,
                        .title = terms.value(u"title").toString(lesson->title),
                        .description = terms.value(u"description").toString()};
    // A missing or null date reads as an empty text, which gives an invalid date, so dueAt stays
    // unset and submit() never treats the assignment as past due.
    const QDateTime due = QDateTime::fromString(terms.value(u"dueAt").toString(), Qt::ISODateWithMs);
    if (due.isValid()) {
        made.dueAt = due;
    }
    if (terms.value(u"maxScore").isDouble()) {
        made.maxScore = terms.value(u"maxScore").toInt();
    }
    made.allowLateSubmission = terms.value(u"allowLateSubmission").toBool();
    // Stored first and then looked up again, because the caller needs a pointer to the element in
    // the list and not to this local.
    addAssignment(std::move(made));
    return assignment(courseId, lessonId);
}

// The first failing check decides the answer: 404 without an assignment, 400 for the form or its
// content, 413 for size, 400 past the due date, 409 for a repeat. The submission and its file are
// stored only after the last check.
FakeResponse AssignmentsModule::submit(const RecordedRequest &request, AuthContext &context)
{
    const QString courseId = request.param(QStringLiteral("courseId"));
    const QString lessonId = request.param(QStringLiteral("lessonId"));
    const FakeAssignment *assignment = assignmentOfLesson(courseId, lessonId);
    if (!assignment) {
        return FakeProviderService::notFound(QStringLiteral("Assignment not found."));
    }
    const auto parts = parseMultipartForm(request.header("Content-Type"), request.body);
    if (!parts) {
        return FakeProviderService::validationError(QStringLiteral("Send the submission as a multipart form."));
    }
    // Kept before the checks on content, so a test can look at what the client sent even when the
    // submission is refused.
    lastParts_ = *parts;
    std::optional<QString> text;
    std::optional<FormPart> file;
    // If a name occurs more than once, the last part counts. A "file" part without a file name is
    // left out, as if nothing had been attached.
    for (const FormPart &part : *parts) {
        if (part.name == QLatin1String("textResponse")) {
            text = QString::fromUtf8(part.body);
        } else if (part.name == QLatin1String("file") && part.fileName) {
            file = part;
        }
    }
    // Text of blanks only does not count as a response on its own. Next to a file it is accepted
    // and stored as sent.
    if ((!text || text->trimmed().isEmpty()) && !file) {
        return FakeProviderService::validationError(QStringLiteral("Attach a file or write a text response."));
    }
    // A file of exactly maxFileBytes still passes.
    if (file && file->body.size() > maxFileBytes) {
        return FakeProviderService::failure(413, QStringLiteral("FILE_TOO_LARGE"),
                                            QStringLiteral("The file is larger than 25 MB."),
                                            QJsonObject{{QStringLiteral("maxBytes"), maxFileBytes}});
    }
    const QDateTime now = service_->clock().nowUtc();
    // A submission at the very due time is accepted. The time is the service's clock, the same one
    // that seedDemoData() counts its due dates from.
    if (assignment->dueAt && now > *assignment->dueAt && !assignment->allowLateSubmission) {
        return FakeProviderService::failure(400, QStringLiteral("ASSIGNMENT_PAST_DUE"),
                                            QStringLiteral("The due date for this assignment has passed."),
                                            QJsonObject{{QStringLiteral("dueAt"), isoUtc(*assignment->dueAt)}});
    }
    // A reference into the table, so the prepend below changes the stored list.
    QJsonArray &list = submissions_[key(context.user.id, courseId, lessonId)];
    // Only the newest entry counts. A requested resubmission opens the assignment once: the new
    // SUBMITTED record moves to the front, and the next POST gets 409.
    if (!list.isEmpty() && list.first()[u"status"].toString() != QLatin1String("RESUBMIT_REQUESTED")) {
        return FakeProviderService::failure(409, QStringLiteral("ASSIGNMENT_ALREADY_SUBMITTED"),
                                            QStringLiteral("This assignment has already been submitted."));
    }
    const QString id = QStringLiteral("submission-%1").arg(nextId_++);
    // Both values start as JSON null and are sent like that when the submission has no file.
    QJsonValue fileUrl;
    QJsonValue fileName;
    if (file) {
        // The file id comes from the submission id: submission-1 stores submission-1-file, served
        // at "/assignment-files/submission-1-file".
        const QString fileId = id + QStringLiteral("-file");
        files_.insert(fileId, file->body);
        fileUrl = QStringLiteral("/assignment-files/") + fileId;
        fileName = *file->fileName;
    }
    // An empty text becomes null; it can only get this far together with a file.
    const QJsonObject created = submission(id, QStringLiteral("SUBMITTED"), now,
                                           text && !text->isEmpty() ? QJsonValue(*text) : QJsonValue(), fileUrl,
                                           fileName);
    // Added at the front to keep the newest first. The list keeps the relative address, and the
    // answer gets the absolute one.
    list.prepend(created);
    return FakeProviderService::ok(withAbsoluteFileUrl(created), 201);
}

// The optional fields are JSON values, so null can be passed for them and the key is still
// written.
QJsonObject AssignmentsModule::submission(const QString &id, const QString &status, const QDateTime &submittedAt,
                                          const QJsonValue &textResponse, const QJsonValue &fileUrl,
                                          const QJsonValue &fileName, const QJsonArray &grades)
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("status"), status},
        {QStringLiteral("submittedAt"), isoUtc(submittedAt)},
        {QStringLiteral("textResponse"), textResponse},
        {QStringLiteral("fileUrl"), fileUrl},
        {QStringLiteral("fileName"), fileName},
        {QStringLiteral("grades"), grades},
    };
}

QJsonObject AssignmentsModule::grade(int score, const QJsonValue &feedback, const QDateTime &gradedAt)
{
    return QJsonObject{{QStringLiteral("score"), score},
                       {QStringLiteral("feedback"), feedback},
                       {QStringLiteral("gradedAt"), isoUtc(gradedAt)}};
}

// Dates are counted from the service's present time, so "past due" and "open" hold whenever the
// data is seeded. The assignments have to be in place before their terms are copied into the
// lessons below.
void AssignmentsModule::seedDemoData(FakeProviderService &service)
{
    const QDateTime now = service.clock().nowUtc();
    const QString student = QStringLiteral("user-student-1");
    // The outlines' other assignment lessons take submissions under their lessons' terms.
    setServeEveryAssignmentLesson(true);

    // Past due, late submissions refused, graded earlier.
    addAssignment(FakeAssignment{
        .courseId = QStringLiteral("course-001"),
        .lessonId = QStringLiteral("lesson-001-04"),
        .title = QStringLiteral("Reflection essay"),
        .description = QStringLiteral("Reflect on a medication error you have seen or read about: what happened, "
                                      "why, and what would have prevented it. 600 to 900 words."),
        .dueAt = now.addDays(-1),
        .maxScore = 100,
        .allowLateSubmission = false,
    });
    // Open: the due date is ahead.
    addAssignment(FakeAssignment{
        .courseId = QStringLiteral("course-003"),
        .lessonId = QStringLiteral("lesson-003-02"),
        .title = QStringLiteral("Case study brief"),
        .description = QStringLiteral("Build a small cash-flow model for the case company and explain your three "
                                      "main assumptions. Attach the workbook or a PDF."),
        .dueAt = now.addDays(3),
        .maxScore = 50,
        .allowLateSubmission = false,
    });
    // Past due, late submissions allowed, resubmission requested.
    addAssignment(FakeAssignment{
        .courseId = QStringLiteral("course-004"),
        .lessonId = QStringLiteral("lesson-004-03"),
        .title = QStringLiteral("Data request walkthrough"),
        .description = QStringLiteral("Walk through how your team answers a subject access request, step by step."),
        .dueAt = now.addDays(-5),
        .maxScore = std::nullopt,
        .allowLateSubmission = true,
    });
    // Open, no due date.
    addAssignment(FakeAssignment{
        .courseId = QStringLiteral("course-006"),
        .lessonId = QStringLiteral("lesson-006-07"),
        .title = QStringLiteral("Project proposal"),
        .description = QStringLiteral("Propose one task in your work that an assistant could help with, and how "
                                      "you would check its output."),
        .dueAt = std::nullopt,
        .maxScore = 20,
        .allowLateSubmission = false,
    });
    // The lessons carry the assignments' terms, so the pane shows what the service enforces.
    if (CourseContentModule *content = service.module<CourseContentModule>()) {
        // Goes through all registered assignments and passes over those whose lesson is not found.
        // Terms are inserted key by key, so other keys in the lesson's content stay, and the
        // lesson is then handed back through addLesson().
        for (const FakeAssignment &assignment : assignments_) {
            if (auto lesson = content->lesson(assignment.lessonId)) {
                const QJsonObject terms = assignment.lessonContent();
                for (auto it = terms.constBegin(); it != terms.constEnd(); ++it) {
                    lesson->content.insert(it.key(), it.value());
                }
                content->addLesson(*lesson);
            }
        }
    }
    // Without the demo student the assignments are still there, only without earlier submissions.
    if (!service.user(student)) {
        return;
    }
    // The due date was yesterday and late work is refused, so another POST here gets
    // ASSIGNMENT_PAST_DUE before the check for an earlier submission is reached.
    setSubmissions(student, QStringLiteral("course-001"), QStringLiteral("lesson-001-04"),
                   QJsonArray{submission(QStringLiteral("submission-demo-1"), QStringLiteral("GRADED"),
                                         now.addDays(-4),
                                         QStringLiteral("During a night shift a double dose was nearly given because "
                                                        "two orders existed for the same drug…"),
                                         QJsonValue(), QJsonValue(),
                                         QJsonArray{grade(84, QStringLiteral("Clear account and a good link to the "
                                                                             "ward's checks. Cite the policy next time."),
                                                          now.addDays(-2))})});
    // The order of the two entries matters: with RESUBMIT_REQUESTED in front a new POST is
    // accepted, even five days late, since this assignment allows it. With the GRADED entry in
    // front it would answer 409.
    setSubmissions(student, QStringLiteral("course-004"), QStringLiteral("lesson-004-03"),
                   QJsonArray{submission(QStringLiteral("submission-demo-3"), QStringLiteral("RESUBMIT_REQUESTED"),
                                         now.addDays(-3), QStringLiteral("Steps: log it, verify identity, search, "
                                                                         "reply within a month."),
                                         QStringLiteral("/assignment-files/submission-demo-3-file"),
                                         QStringLiteral("walkthrough-v2.pdf"),
                                         QJsonArray{grade(40, QStringLiteral("Add how you handle third-party data, "
                                                                             "then hand it in again."),
                                                          now.addDays(-2))}),
                              submission(QStringLiteral("submission-demo-2"), QStringLiteral("GRADED"),
                                         now.addDays(-8), QStringLiteral("First draft of the walkthrough."),
                                         QJsonValue(), QJsonValue(),
                                         QJsonArray{grade(55, QStringLiteral("A start; the verification step is "
                                                                             "missing."),
                                                          now.addDays(-7))})});
    // The key has to match the end of the "fileUrl" of submission-demo-3 above, or following that
    // address gives 404.
    files_.insert(QStringLiteral("submission-demo-3-file"), QByteArray("%PDF-1.4\n% demo walkthrough\n"));
}

} // namespace vardek::test
