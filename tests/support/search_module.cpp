/*
 * Answers search requests from two sources: courses are read from the CatalogModule during each
 * request, while lessons come from a list this module keeps. The handler checks the query,
 * collects the matches of the requested type and leaves the paging to the service. Seeding builds
 * the lesson list from the catalog and the course outlines as they are at that moment, so courses
 * added afterwards can be found while their lessons cannot.
 */
#include "support/search_module.h"

#include "support/catalog_module.h"
#include "support/course_content_module.h"

#include <algorithm>

namespace vardek::test {

void SearchModule::install(FakeProviderService &service)
{
    // The handler runs after this call has returned, so it reaches the service through the member.
    service_ = &service;
    service.protectedRoute("GET", QStringLiteral("/search"), [this](const RecordedRequest &request, AuthContext &) {
        // Trimming comes before the check, so a query of spaces is refused like a missing one; an
        // empty text would otherwise match every title.
        const QString query = request.queryValue(QStringLiteral("q")).trimmed();
        const QString type = request.queryValue(QStringLiteral("type"));
        if (query.isEmpty()) {
            return FakeProviderService::validationError(QStringLiteral("q must not be empty."));
        }
        QJsonArray hits;
        if (type == QStringLiteral("course")) {
            // Looked up per request; without a CatalogModule the hit list stays empty and the
            // request still succeeds.
            const auto *catalog = service_->module<CatalogModule>();
            for (const QJsonValue &value : catalog ? catalog->courses() : QJsonArray{}) {
                const QJsonObject course = value.toObject();
                const QString title = course.value(u"title").toString();
                const QString description = course.value(u"description").toString();
                if (title.contains(query, Qt::CaseInsensitive) || description.contains(query, Qt::CaseInsensitive)) {
                    hits.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("course")},
                                            {QStringLiteral("id"), course.value(u"id")},
                                            {QStringLiteral("title"), title},
                                            {QStringLiteral("snippet"), description},
                                            {QStringLiteral("courseId"), course.value(u"id")}});
                }
            }
        } else if (type == QStringLiteral("lesson")) {
            for (const QJsonValue &value : lessons_) {
                if (value.toObject().value(u"title").toString().contains(query, Qt::CaseInsensitive)) {
                    hits.append(value);
                }
            }
        } else {
            return FakeProviderService::validationError(QStringLiteral("type must be course or lesson."));
        }
        return FakeProviderService::paged(hits, request);
    });
}

QJsonObject SearchModule::lessonHit(const QString &id, const QString &title, const QString &courseId,
                                    const QString &snippet)
{
    QJsonObject hit{{QStringLiteral("type"), QStringLiteral("lesson")},
                    {QStringLiteral("id"), id},
                    {QStringLiteral("title"), title},
                    {QStringLiteral("snippet"), snippet}};
    if (!courseId.isEmpty()) {
        hit.insert(QStringLiteral("courseId"), courseId);
    }
    return hit;
}

void SearchModule::seedDemoData(FakeProviderService &service)
{
    // Seeding replaces the list: lessons added earlier are dropped, and a second call makes no
    // duplicates.
    lessons_ = {};
    const auto *catalog = service.module<CatalogModule>();
    const auto *content = service.module<CourseContentModule>();
    if (catalog && content) {
        // The first three lessons of each course's outline, so that a hit opens a real lesson.
        static const QStringList kSnippets{QStringLiteral("How the course is organised and what you will practise."),
                                           QStringLiteral("The ideas the rest of the course builds on."), QString()};
        for (const QJsonValue &value : catalog->courses()) {
            const QString courseId = value.toObject().value(u"id").toString();
            const QStringList ids = content->lessonIdsOf(courseId);
            // With three snippets, an outline of five lessons gives three hits and one of two
            // lessons gives two, so both indexes stay in range.
            for (int i = 0; i < std::min<qsizetype>(ids.size(), kSnippets.size()); ++i) {
                const auto lesson = content->lesson(ids.at(i));
                // An id for which no lesson is found still becomes a hit, with the id as its
                // title.
                lessons_.append(lessonHit(ids.at(i), lesson ? lesson->title : ids.at(i), courseId, kSnippets.at(i)));
            }
        }
    }
    lessons_.append(lessonHit(QStringLiteral("lesson-orphan-1"), QStringLiteral("Archived welcome video"), {},
                              QStringLiteral("A lesson whose course is no longer listed.")));
}

} // namespace vardek::test
