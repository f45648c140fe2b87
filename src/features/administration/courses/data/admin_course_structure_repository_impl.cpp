/*
 * Turns course-structure operations into calls on the shared ApiClient and its JSON answers into
 * domain objects. The helpers at the top build the paths, the query parameters and the upload
 * form; the methods add a body where the endpoint takes one, await the client and pass the answer
 * to the fromJson functions. The coroutines that use the client copy api_ to a local before they
 * first wait, so the client stays alive even if the repository is destroyed meanwhile. A new
 * method has to do the same and touch no member after a co_await.
 */
#include "features/administration/courses/data/admin_course_structure_repository_impl.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"
#include "core/network/multipart_form.h"
#include "features/administration/courses/data/path_segment.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QVariantMap>

#include <stdexcept>

namespace vardek::admin_courses {

namespace {

// Shared by both library searches, so a page number spans the same count of rows for sections and
// for lessons.
constexpr int libraryPageSize = 20;

// Only the id goes through pathSegment; the slashes of the route stay outside it. Callers append
// "/{linkId}" or "/reorder" to the result, so it must not end in a slash.
QString courseSectionsPath(const QString &courseId)
{
    return QStringLiteral("/courses/") + pathSegment(courseId) + QStringLiteral("/sections");
}

QString sectionPath(const QString &sectionId)
{
    return QStringLiteral("/sections/") + pathSegment(sectionId);
}

QString lessonPath(const QString &lessonId)
{
    return QStringLiteral("/lessons/") + pathSegment(lessonId);
}

// Built on sectionPath, so it needs the id of the library section, not the id of a course's link
// to that section.
QString sectionLessonsPath(const QString &sectionId)
{
    return sectionPath(sectionId) + QStringLiteral("/lessons");
}

// For keys that must appear in the body even without a value: an empty optional becomes an
// explicit JSON null. An optional holding an empty string stays an empty string and is not turned
// into null.
QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// The page number is passed on unchecked and unshifted. Page 3 with the text "intro" gives page=3,
// limit=20, search=intro; with an empty text the "search" key is absent. searchLessons adds its
// own filter to the returned map.
QVariantMap libraryQuery(int page, const QString &search)
{
    QVariantMap query{{QStringLiteral("page"), page}, {QStringLiteral("limit"), libraryPageSize}};
    if (!search.isEmpty()) {
        query.insert(QStringLiteral("search"), search);
    }
    return query;
}

// Takes the path by value because a coroutine's frame keeps its own copy of it, whatever happens
// to the caller's string.
QCoro::Task<MultipartForm> documentForm(QString filePath)
{
    // Checked here so that a missing file fails before anything is sent; the body itself streams
    // from the file at each send.
    QFile file(filePath);
    // The open is only a probe for readability. The exception is held by the task and thrown where
    // the form is awaited, as a std::runtime_error and not an ApiException raised here.
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("The file could not be read.");
    }
    // The probe's handle is not handed on; the form gets the path instead.
    file.close();
    MultipartForm form;
    // fileName() drops the folders, so "/home/docs/intro.pdf" is announced as "intro.pdf" and the
    // local folder names are not used as the part's file name.
    form.addFileFromPath(QStringLiteral("file"), QFileInfo(filePath).fileName(), QByteArray(), filePath);
    co_return form;
}

} // namespace

AdminCourseStructureRepositoryImpl::AdminCourseStructureRepositoryImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api))
{
}

QCoro::Task<QList<CourseSection>> AdminCourseStructureRepositoryImpl::listCourseSections(QString courseId)
{
    const auto api = api_;
    const QJsonValue data = co_await api->get(courseSectionsPath(courseId));
    co_return json::objectList(data, &CourseSection::fromJson);
}

QCoro::Task<QList<SectionLesson>> AdminCourseStructureRepositoryImpl::listSectionLessons(QString sectionId)
{
    const auto api = api_;
    const QJsonValue data = co_await api->get(sectionLessonsPath(sectionId));
    co_return json::objectList(data, &SectionLesson::fromJson);
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::createSection(QString courseId, QString title,
                                                                std::optional<QString> description,
                                                                std::optional<QString> backgroundColorKey,
                                                                std::optional<QString> badgeColorKey)
{
    json::OrderedJsonObject body;
    body.add(u"title", title);
    // An empty description counts as none here, and a colour that was not given is left out.
    // updateCourseSection treats both cases differently.
    if (description && !description->isEmpty()) {
        body.add(u"description", *description);
    }
    if (backgroundColorKey) {
        body.add(u"backgroundColorKey", *backgroundColorKey);
    }
    if (badgeColorKey) {
        body.add(u"badgeColorKey", *badgeColorKey);
    }
    const auto api = api_;
    co_await api->post(courseSectionsPath(courseId), body);
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::attachExistingSection(QString courseId, QString sectionId)
{
    json::OrderedJsonObject body;
    // The path and the verb are those of createSection; only the body differs, naming an existing
    // section instead of describing a new one.
    body.add(u"sectionId", sectionId);
    const auto api = api_;
    co_await api->post(courseSectionsPath(courseId), body);
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::updateCourseSection(QString courseId, QString linkId, QString title,
                                                                      std::optional<QString> description,
                                                                      std::optional<QString> backgroundColorKey,
                                                                      std::optional<QString> badgeColorKey,
                                                                      ContentEditStrategy strategy)
{
    json::OrderedJsonObject body;
    // An empty title is omitted, so this call never asks for a blank title.
    if (!title.isEmpty()) {
        body.add(u"title", title);
    }
    // Only presence is tested: an empty string is sent and can blank the description, while an
    // absent one leaves the key out.
    if (description) {
        body.add(u"description", *description);
    }
    // Both colours go out on every update. A caller that changes only the title must pass the
    // current colours along, or they are cleared.
    body.add(u"backgroundColorKey", textOrNull(backgroundColorKey));
    body.add(u"badgeColorKey", textOrNull(badgeColorKey));
    body.add(u"strategy", strategy.wireValue());
    const auto api = api_;
    // The path names the course's link to the section, whose id differs in meaning from the
    // "sectionId" used by attachExistingSection.
    co_await api->patch(courseSectionsPath(courseId) + QLatin1Char('/') + pathSegment(linkId), body);
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::detachSection(QString courseId, QString linkId)
{
    const auto api = api_;
    co_await api->del(courseSectionsPath(courseId) + QLatin1Char('/') + pathSegment(linkId));
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::reorderSections(QString courseId, QList<SectionReorderEntry> entries)
{
    QJsonArray positions;
    // Positions come from the entries, not from the loop index, so the caller does the numbering:
    // entries (a, 1) and (b, 0) are sent in that order with exactly those numbers. Duplicates and
    // gaps are not checked, and an empty list still sends a request with an empty array.
    for (const SectionReorderEntry &entry : entries) {
        positions.append(QJsonObject{{QStringLiteral("courseSectionId"), entry.courseSectionId},
                                     {QStringLiteral("position"), entry.position}});
    }
    json::OrderedJsonObject body;
    body.add(u"positions", QJsonValue(positions));
    const auto api = api_;
    co_await api->patch(courseSectionsPath(courseId) + QStringLiteral("/reorder"), body);
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::createLesson(QString sectionId, LessonDraft draft)
{
    json::OrderedJsonObject body;
    // The draft is nested under "lesson"; attachExistingLesson posts to the same path with a
    // "lessonId" instead.
    body.add(u"lesson", draft.toCreateJson());
    const auto api = api_;
    co_await api->post(sectionLessonsPath(sectionId), body);
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::attachExistingLesson(QString sectionId, QString lessonId)
{
    json::OrderedJsonObject body;
    body.add(u"lessonId", lessonId);
    const auto api = api_;
    co_await api->post(sectionLessonsPath(sectionId), body);
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::updateSectionLesson(QString sectionId, QString linkId,
                                                                      LessonDraft draft, ContentEditStrategy strategy)
{
    json::OrderedJsonObject body;
    // The draft's content form is used here, not its create form, and "strategy" stands beside the
    // content, not inside it.
    body.add(u"content", draft.toContentJson());
    body.add(u"strategy", strategy.wireValue());
    const auto api = api_;
    co_await api->patch(sectionLessonsPath(sectionId) + QLatin1Char('/') + pathSegment(linkId), body);
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::detachLesson(QString sectionId, QString linkId)
{
    const auto api = api_;
    co_await api->del(sectionLessonsPath(sectionId) + QLatin1Char('/') + pathSegment(linkId));
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::reorderLessons(QString sectionId, QList<LessonReorderEntry> entries)
{
    QJsonArray positions;
    // The same rules as in reorderSections hold; the ids are those of the section's lesson links,
    // not of the library lessons.
    for (const LessonReorderEntry &entry : entries) {
        positions.append(QJsonObject{{QStringLiteral("sectionLessonId"), entry.sectionLessonId},
                                     {QStringLiteral("position"), entry.position}});
    }
    json::OrderedJsonObject body;
    body.add(u"positions", QJsonValue(positions));
    const auto api = api_;
    co_await api->patch(sectionLessonsPath(sectionId) + QStringLiteral("/reorder"), body);
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::updateModuleCard(QString moduleId, QString title,
                                                                   QString backgroundColorKey)
{
    json::OrderedJsonObject body;
    // Both values are sent even when empty; unlike updateCourseSection, there is no way to leave
    // one unchanged by omitting it.
    body.add(u"title", title).add(u"backgroundColorKey", backgroundColorKey);
    const auto api = api_;
    co_await api->patch(QStringLiteral("/modules/") + pathSegment(moduleId), body);
}

QCoro::Task<QList<QJsonObject>> AdminCourseStructureRepositoryImpl::listModuleCards(QString courseId)
{
    const auto api = api_;
    const QJsonValue data = co_await api->get(QStringLiteral("/courses/") + pathSegment(courseId) +
                                              QStringLiteral("/modules"));
    // The rows stay raw JSON, so their fields are not checked here and the reader of a row has to
    // do that.
    co_return json::objectList(data, [](const QJsonObject &row) { return row; });
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::addModuleCard(QString courseId, QString title)
{
    json::OrderedJsonObject module;
    module.add(u"title", title);
    json::OrderedJsonObject body;
    // The title sits one level down, giving {"module": {"title": …}}, unlike the flat body of
    // createSection.
    body.add(u"module", module);
    const auto api = api_;
    co_await api->post(QStringLiteral("/courses/") + pathSegment(courseId) + QStringLiteral("/modules"), body);
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::removeModuleCard(QString courseId, QString linkId)
{
    const auto api = api_;
    co_await api->del(QStringLiteral("/courses/") + pathSegment(courseId) + QStringLiteral("/modules/") +
                      pathSegment(linkId));
}

QCoro::Task<QStringList> AdminCourseStructureRepositoryImpl::moduleCardUsages(QString moduleId)
{
    const auto api = api_;
    const QJsonValue data =
        co_await api->get(QStringLiteral("/modules/") + pathSegment(moduleId) + QStringLiteral("/usages"));
    // Each usage is reduced to its title; requireString makes the field mandatory, so one usage
    // without it fails the whole read instead of shortening the list. Equal titles of different
    // courses are not merged.
    const QList<QString> titles =
        json::objectList(data, [](const QJsonObject &usage) { return json::requireString(usage, u"courseTitle"); });
    co_return QStringList(titles);
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::deleteModuleCard(QString moduleId)
{
    const auto api = api_;
    // The library card's id goes here, while removeModuleCard needs the id of the row that links
    // the card to a course.
    co_await api->del(QStringLiteral("/modules/") + pathSegment(moduleId));
}

QCoro::Task<PaginatedResult<AdminSection>> AdminCourseStructureRepositoryImpl::searchSections(int page, QString search)
{
    const auto api = api_;
    const QJsonValue data = co_await api->get(QStringLiteral("/sections"), libraryQuery(page, search));
    co_return PaginatedResult<AdminSection>::fromJson(json::expectObject(data), &AdminSection::fromJson);
}

QCoro::Task<PaginatedResult<AdminLesson>> AdminCourseStructureRepositoryImpl::searchLessons(int page, QString search,
                                                                                           std::optional<LessonType> type)
{
    QVariantMap query = libraryQuery(page, search);
    // Without a type the key is absent and the search is not narrowed by type.
    if (type) {
        query.insert(QStringLiteral("type"), type->wireValue());
    }
    const auto api = api_;
    const QJsonValue data = co_await api->get(QStringLiteral("/lessons"), query);
    co_return PaginatedResult<AdminLesson>::fromJson(json::expectObject(data), &AdminLesson::fromJson);
}

QCoro::Task<AdminLesson> AdminCourseStructureRepositoryImpl::getLesson(QString lessonId)
{
    const auto api = api_;
    const QJsonValue data = co_await api->get(lessonPath(lessonId));
    co_return AdminLesson::fromJson(json::expectObject(data));
}

QCoro::Task<QString> AdminCourseStructureRepositoryImpl::uploadLessonDocument(QString filePath)
{
    const auto api = api_;
    // The builder owns a copy of the path and makes a new form on each call, so a repeated send
    // would not reuse a form that was already consumed. The readability check in documentForm runs
    // again each time too.
    const ApiClient::MultipartBuilder builder = [filePath] { return documentForm(filePath); };
    const QJsonValue data = co_await api->postMultipart(QStringLiteral("/lessons/content-uploads"), builder);
    // Only the key is returned; this call does not tie the uploaded document to a lesson.
    co_return json::requireString(json::expectObject(data), u"objectKey");
}

QUrl AdminCourseStructureRepositoryImpl::documentUrl(const QString &lessonId) const
{
    // The base is taken fully encoded so that its escapes survive being joined as text and parsed
    // again. lessonPath brings the leading slash: lesson "7" gives the base followed by
    // "/lessons/7/document".
    return QUrl(api_->baseUrl().toString(QUrl::FullyEncoded) + lessonPath(lessonId) + QStringLiteral("/document"));
}

QCoro::Task<QMap<QString, QString>> AdminCourseStructureRepositoryImpl::documentAuthHeaders()
{
    const auto api = api_;
    const std::optional<QString> token = co_await api->freshAccessToken();
    QMap<QString, QString> headers;
    // A missing and an empty token are treated alike, so a bare "Bearer " is never sent; the
    // caller recognises the case by the empty map.
    if (token && !token->isEmpty()) {
        headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
    }
    co_return headers;
}

QCoro::Task<QMap<QString, QString>>
AdminCourseStructureRepositoryImpl::documentAuthHeadersAfterRefusal(QMap<QString, QString> refused)
{
    // value() gives an empty string when the header is absent, which then fails the prefix test
    // below.
    const QString authorization = refused.value(QStringLiteral("Authorization"));
    const QString prefix = QStringLiteral("Bearer ");
    // Without a bearer token in the refused headers there is nothing to compare with the stored
    // one, so the ordinary fresh token is used.
    if (!authorization.startsWith(prefix)) {
        co_return co_await documentAuthHeaders();
    }
    const auto api = api_;
    // The client gets the bare token: the prefix is 7 characters long, so "Bearer abc" becomes
    // "abc".
    const std::optional<QString> token = co_await api->accessTokenAfterRefusal(authorization.mid(prefix.size()));
    QMap<QString, QString> headers;
    if (token && !token->isEmpty()) {
        headers.insert(QStringLiteral("Authorization"), prefix + *token);
    }
    co_return headers;
}

// Works with any implementation of the interface. The first function supplies the headers for
// opening, the second those after a refusal; both hold the repository by shared_ptr, so the
// provider keeps it alive.
PdfAuthorizedRangeSession::HeadersProvider
previewDocumentHeadersProvider(std::shared_ptr<AdminCourseStructureRepository> repository)
{
    // Copies on the frames: the function objects may go while they wait.
    return {[repository]() -> QCoro::Task<PdfHeaders> {
                // A lambda's captures live in the function object, not in the coroutine frame.
                // This local keeps the repository alive across the co_await.
                const std::shared_ptr<AdminCourseStructureRepository> source = repository;
                co_return pdfHeadersOf(co_await source->documentAuthHeaders());
            },
            [repository](PdfHeaders refused) -> QCoro::Task<PdfHeaders> {
                const std::shared_ptr<AdminCourseStructureRepository> source = repository;
                // Converts both ways, since the PDF reader and the repository use different header
                // types: the refused headers to text, the new ones back.
                co_return pdfHeadersOf(co_await source->documentAuthHeadersAfterRefusal(textHeadersOf(refused)));
            }};
}

QCoro::Task<QList<ContentRevision>> AdminCourseStructureRepositoryImpl::listSectionRevisions(QString sectionId)
{
    const auto api = api_;
    const QJsonValue data = co_await api->get(sectionPath(sectionId) + QStringLiteral("/revisions"));
    co_return json::objectList(data, &ContentRevision::fromJson);
}

QCoro::Task<AdminSection> AdminCourseStructureRepositoryImpl::restoreSectionRevision(QString sectionId,
                                                                                     QString revisionId)
{
    const auto api = api_;
    // Posts without a body; the path alone names the revision. The answer is parsed as the section
    // itself, not as a revision, so the caller can show the restored state without another read.
    const QJsonValue data = co_await api->post(sectionPath(sectionId) + QStringLiteral("/revisions/")
                                               + pathSegment(revisionId) + QStringLiteral("/restore"));
    co_return AdminSection::fromJson(json::expectObject(data));
}

QCoro::Task<QList<ContentRevision>> AdminCourseStructureRepositoryImpl::listLessonRevisions(QString lessonId)
{
    const auto api = api_;
    const QJsonValue data = co_await api->get(lessonPath(lessonId) + QStringLiteral("/revisions"));
    co_return json::objectList(data, &ContentRevision::fromJson);
}

QCoro::Task<AdminLesson> AdminCourseStructureRepositoryImpl::restoreLessonRevision(QString lessonId,
                                                                                   QString revisionId)
{
    const auto api = api_;
    // Same scheme as restoreSectionRevision, but the answer has to parse as a lesson.
    const QJsonValue data = co_await api->post(lessonPath(lessonId) + QStringLiteral("/revisions/")
                                               + pathSegment(revisionId) + QStringLiteral("/restore"));
    co_return AdminLesson::fromJson(json::expectObject(data));
}

} // namespace vardek::admin_courses
