#pragma once

// The catalog endpoints of the fake provider service, for signed-in callers:
//   GET "/courses"      the courses as pages ("page", "limit"); "search" keeps the courses whose
//                       title or description contains it, ignoring case; students get the
//                       published courses, administrators every status with the "status" and
//                       "categoryId" filters (AdminCoursesModule adds the writing routes)
//   GET "/courses/:id"  one course, or 404 NOT_FOUND
//   GET "/categories"   the category tree (a list of root categories)
// The demo data: 48 published courses "course-001" … "course-048" in six categories, with
// instructors, descriptions (some blank) and covers (some absent), and the category tree.
//
//     auto &catalog = service.addModule<CatalogModule>();
//     catalog.addCourses(45);                     // "course-001" … "course-045"
//     catalog.addCourse(CatalogModule::courseJson("c-x", "Ethics").toObject());

#include "support/fake_provider_service.h"

#include <QJsonArray>
#include <QJsonObject>

namespace vardek::test {

class CatalogModule final : public FakeServiceModule {
public:
    void install(FakeProviderService &service) override;
    void seedDemoData(FakeProviderService &service) override;

    // A published course with every key the service sends: an instructor, a description, no
    // cover, no category and no chat group; the timestamps of 2026-01-10.
    static QJsonObject courseJson(const QString &id, const QString &title);
    // "course-001"-style ids.
    static QString demoCourseId(int number);
    // Whether demo course `number` has a chat group ("group-" and its id).
    static bool demoCourseHasChat(int number);

    void addCourse(const QJsonObject &course) { courses_.append(course); }
    // Adds courses "course-<n>" (three digits) numbered from the next free number, titled
    // "Course <n>".
    void addCourses(int count);
    void setCourses(const QJsonArray &courses) { courses_ = courses; }
    const QJsonArray &courses() const { return courses_; }
    // The course of that id, or an empty object.
    QJsonObject course(const QString &id) const;
    void setCategories(const QJsonArray &categories) { categories_ = categories; }
    const QJsonArray &categories() const { return categories_; }

private:
    QJsonArray courses_;
    QJsonArray categories_;
};

} // namespace vardek::test
