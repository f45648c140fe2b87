#pragma once

// GET "/search" of the fake provider service, for signed-in callers: "q" (required), "type"
// ("course" or "lesson", required), "page" and "limit". Course hits are the courses of the
// CatalogModule whose title or description contains the query, ignoring case; lesson hits are the
// module's lessons whose title does. A hit is {"type", "id", "title", "snippet", "courseId"}.
// The demo data: the first three lessons of each demo course's outline (CourseContentModule), and
// one lesson whose course is unknown (no "courseId").

#include "support/fake_provider_service.h"

#include <QJsonArray>
#include <QJsonObject>

namespace vardek::test {

class SearchModule final : public FakeServiceModule {
public:
    void install(FakeProviderService &service) override;
    // Needs the CatalogModule's and the CourseContentModule's demo data first (add both before
    // this module).
    void seedDemoData(FakeProviderService &service) override;

    // A lesson hit; an empty course id leaves "courseId" out.
    static QJsonObject lessonHit(const QString &id, const QString &title, const QString &courseId,
                                 const QString &snippet = {});
    void addLesson(const QJsonObject &hit) { lessons_.append(hit); }
    void setLessons(const QJsonArray &hits) { lessons_ = hits; }
    const QJsonArray &lessons() const { return lessons_; }

private:
    FakeProviderService *service_ = nullptr;
    QJsonArray lessons_;
};

} // namespace vardek::test
