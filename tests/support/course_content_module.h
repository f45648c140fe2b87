#pragma once

// Course content and course structure on the fake provider service, for signed-in callers.
//
// Students (the caller's own progress):
//   GET  "/courses/:id/outline"                 modules, loose sections or flat sections, with the
//                                               caller's progress on every lesson (a modular course
//                                               lists all its sections under "sections" too); 404
//                                               for a course neither here nor in the catalog
//   GET  "/courses/:id/progress"                the caller's course progress summary
//   GET  "/courses/:id/lessons/:lessonId"       one lesson of the course with its content and the
//                                               caller's progress; 404 when the course holds no
//                                               such lesson
//   POST "/courses/:id/lessons/:lessonId/view"  records {"viewId"}; answers null
//   PUT  "/courses/:id/lessons/:lessonId/progress"  stores the caller's progress ("status" one of
//                                               the three states, "progressPercent" 0…100, the
//                                               optional "lastPositionSeconds", "lastPageNumber");
//                                               an IN_PROGRESS report keeps a completed lesson
//                                               completed and never lowers the percent; 400
//                                               VALIDATION_ERROR otherwise; answers the lesson's
//                                               progress record
// With requireEnrollment(true), a caller who is not an administrator and whose enrolment of the
// course (EnrollmentsModule) is neither ACTIVE nor COMPLETED, or missing, is refused with 403
// FORBIDDEN ("Your enrollment has expired." for an expired one).
//
// Administrators (others get 403 FORBIDDEN):
//   GET    "/courses/:id/sections"                   the course's section links, in course order
//   POST   "/courses/:id/sections"                   {"sectionId"} attaches a library section;
//                                                    {"title", …} creates one and attaches it (a
//                                                    modular course gets it as a loose section)
//   PATCH  "/courses/:id/sections/reorder"           {"positions": [{"courseSectionId", "position"}]}
//                                                    (every link of the course, positions 0…n−1)
//   PATCH  "/courses/:id/sections/:linkId"           title, description, colours, "strategy"
//   DELETE "/courses/:id/sections/:linkId"           detaches the link (the section stays)
//   GET    "/sections/:id/lessons"                   the library section's lesson links
//   POST   "/sections/:id/lessons"                   {"lessonId"} attaches a library lesson
//   PATCH  "/sections/:id/lessons/reorder"           {"positions": [{"sectionLessonId", "position"}]}
//   DELETE "/sections/:id/lessons/:linkId"           detaches the link (the lesson stays)
//   PATCH  "/modules/:id"                            {"title", "backgroundColorKey"} (every course
//                                                    that links the card shows the change)
//   GET    "/courses/:id/modules"                    the course's card rows: {"id": the link,
//                                                    "module": {"id", "title", "backgroundColorKey",
//                                                    "_count": {"moduleSections"}}}
//   POST   "/courses/:id/modules"                    {"module": {"title"}} makes a card and links it
//                                                    ("title" required: 400)
//   DELETE "/courses/:id/modules/:linkId"            unlinks the card (its sections become loose)
//   GET    "/modules/:id/usages"                     [{"courseId", "courseTitle"}] of every course
//                                                    linking the card
//   DELETE "/modules/:id"                            deletes an unused card (400 while in use)
//   GET    "/sections", GET "/lessons"               the library, paged ("page", "limit"), "search"
//                                                    on the title, ignoring case; "type" for lessons
//   GET    "/sections/:id/revisions"                 earlier versions, newest first; every
//                                                    "UPDATE_ALL" edit of a section keeps one
//   POST   "/sections/:id/revisions/:revisionId/restore"  the section with that version's title
//                                                    and description (the current one kept)
//   GET    "/lessons/:id/revisions", POST ".../restore"  the same for lessons (seeded only)
// A section edit with "strategy": "COPY" forks the section for this course: a new library
// section with the same lesson links and the change, which the course's link then names.
// Failures and delays of any of these are scripted per route on the service:
//     service.script("PUT", "/courses/:id/lessons/:lessonId/progress", FakeProviderService::failure(…));
//
// Tests build content with the add…/link… calls or answer an outline as is (setRawOutline). The
// demo data gives every catalog course ("course-001" … "course-048") an outline: modular courses
// with coloured modules (one with more than six sections) and a loose "Other content" section,
// flat courses (one with an empty "General" section), lessons of all six types, and the demo
// student's progress following their enrolments. The lessons other demo data names keep the type
// and title that data needs (course-001's first lesson and lesson-001-05 are the documents
// module's reading and handbook). In the demo the enrolments answer each course's completed share
// as their progress, so Home, My learning, the outline and the player agree.

#include "support/fake_provider_service.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vardek::test {

class CourseContentModule final : public FakeServiceModule {
public:
    struct Lesson {
        QString id;
        QString title;
        QString type = QStringLiteral("TEXT"); // the wire value
        // The lesson's "content"; every required key of the type when empty.
        QJsonObject content{};
    };
    struct Section {
        QString id;
        QString title;
        std::optional<QString> description{};
        std::optional<QString> backgroundColorKey{};
        std::optional<QString> badgeColorKey{};
    };
    struct Module {
        QString id;
        QString title;
        std::optional<QString> backgroundColorKey{};
    };
    struct Progress {
        QString status = QStringLiteral("NOT_STARTED");
        int percent = 0;
        std::optional<qint64> lastPositionSeconds{};
        std::optional<qint64> lastPageNumber{};
    };
    struct View {
        QString userId;
        QString courseId;
        QString lessonId;
        QString viewId;
    };

    void install(FakeProviderService &service) override;
    void seedDemoData(FakeProviderService &service) override;

    // --- Library
    void addLesson(const Lesson &lesson);
    void addSection(const Section &section);
    // Links a library lesson at the end of a library section; returns the link id.
    QString linkLesson(const QString &sectionId, const QString &lessonId);

    // An earlier version of a library section or lesson; returns its id.
    QString addSectionRevision(const QString &sectionId, const QString &title,
                               const std::optional<QString> &description = {});
    // `content` (when given) is what a restore of the revision puts back.
    QString addLessonRevision(const QString &lessonId, const QString &title,
                              const std::optional<QJsonObject> &content = std::nullopt);

    // --- Courses
    // Makes the course modular (it then answers "modules" and "looseSections"); returns the
    // course's link to the card.
    QString addModule(const QString &courseId, const Module &module);
    // Links a card another course already holds into this course too; returns the link id.
    QString linkModule(const QString &courseId, const QString &moduleId);
    // Links a library section at the end of the course, into a module or loose; returns the
    // link id.
    QString linkSection(const QString &courseId, const QString &sectionId, const std::optional<QString> &moduleId = {});
    // Answers the outline of the course with exactly this "data" (any JSON value).
    void setRawOutline(const QString &courseId, const QJsonValue &outline);
    // Every course that has content.
    QStringList courseIds() const { return courses_.keys(); }
    // Whether the course exists: it has content here, or the catalog holds it (a course an
    // administrator created has an empty outline until sections are added).
    bool knowsCourse(const QString &courseId) const;
    // A deleted course: its links and outline go (the library content stays).
    void forgetCourse(const QString &courseId);

    // --- Progress and views
    void setProgress(const QString &userId, const QString &lessonId, const Progress &progress);
    std::optional<Progress> progress(const QString &userId, const QString &lessonId) const;
    const QList<View> &views() const { return views_; }
    void setRequireEnrollment(bool require) { requireEnrollment_ = require; }

    // --- What the routes answer, for tests that compare
    QJsonObject outlineJson(const QString &courseId, const QString &userId) const;
    // The course's section links as GET "/courses/:id/sections" answers them.
    QJsonArray courseSectionsJson(const QString &courseId) const;
    QJsonArray sectionLessonsJson(const QString &sectionId) const;
    // The lessons of the course in reading order (ids).
    QStringList lessonIdsOf(const QString &courseId) const;
    // The share of the course's lessons the user has completed, in whole percent with halves
    // rounded up (the figure the outline shows); 0 for a course without lessons.
    int completedPercent(const QString &userId, const QString &courseId) const;
    // A library lesson, or none.
    std::optional<Lesson> lesson(const QString &lessonId) const;
    // A module's current title and colour key.
    std::optional<Module> module(const QString &moduleId) const;
    // Whether the card is still in the library (linked or not).
    bool hasModuleCard(const QString &moduleId) const { return moduleCards_.contains(moduleId); }

    // A library lesson as GET "/lessons/:id" answers it.
    QJsonObject lessonRecord(const QString &lessonId) const;
    // A content object with every key the service sends for the type.
    static QJsonObject defaultContent(const QString &type, const QString &lessonId, const QString &title);

private:
    struct LessonLink {
        QString id;
        QString lessonId;
    };
    struct StoredSection {
        Section section;
        QList<LessonLink> lessons;
        QDateTime createdAt;
    };
    struct SectionLink {
        QString id;
        QString sectionId;
        std::optional<QString> moduleId;
    };
    struct Course {
        QList<Module> modules;
        QList<SectionLink> links;
        QHash<QString, QString> moduleLinks; // card id -> link id
    };

    // Why the caller may not read the course's content, or none.
    std::optional<FakeResponse> refusal(FakeProviderService &service, const AuthContext &context,
                                        const QString &courseId) const;
    QJsonObject sectionJson(const QString &sectionId, const QString &userId, int position) const;
    QJsonObject lessonJson(const QString &lessonId, const QString &userId, int position) const;
    QJsonObject librarySectionRecord(const QString &sectionId) const;
    QJsonObject progressRecord(const QString &userId, const QString &courseId, const QString &lessonId) const;
    bool courseHoldsLesson(const QString &courseId, const QString &lessonId) const;
    QString nextId(const QString &prefix);
    void seedCourse(const QString &courseId, const QString &subject, int number);

    struct Revision {
        QString id;
        int version = 0;
        QString title;
        std::optional<QString> description;
        QDateTime snapshotAt;
        std::optional<QJsonObject> content{};
    };
    QJsonArray revisionsJson(const QList<Revision> &revisions) const;
    QHash<QString, QList<Revision>> sectionRevisions_;
    QHash<QString, QList<Revision>> lessonRevisions_;
    FakeProviderService *service_ = nullptr;

    QJsonArray moduleRowsJson(const QString &courseId) const;
    QJsonArray moduleUsagesJson(const QString &moduleId) const;
    void installModuleCardRoutes(FakeProviderService &service);
    QSet<QString> moduleCards_; // every card of the library
    QHash<QString, Lesson> lessons_;
    QHash<QString, StoredSection> sections_;
    QHash<QString, Course> courses_;
    QHash<QString, QJsonValue> rawOutlines_;
    QHash<QString, QHash<QString, Progress>> progress_; // user id -> lesson id -> progress
    QList<View> views_;
    QList<QString> lessonOrder_;  // library order of lessons
    QList<QString> sectionOrder_; // library order of sections
    bool requireEnrollment_ = false;
    int counter_ = 0;
};

} // namespace vardek::test
