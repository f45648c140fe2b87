/*
 * Fills the content and documents modules with sample data for course authoring, working through
 * those modules' add and link calls and keeping nothing itself. seedDemoData builds the draft
 * course first, then hands the same content module to seedSharedLibrary, and finally marks lessons
 * as completed for users whose enrolments stand at 100 percent. Sections, lessons, documents and
 * cards are tied together by id strings, so an id written in two places has to stay the same in
 * both. The completion pass reads the links made by the earlier steps and therefore has to stay
 * last.
 */
#include "support/authoring_demo_module.h"

#include "core/config/build_config.h"
#include "support/course_content_module.h"
#include "support/demo_pdfs.h"
#include "support/documents_module.h"
#include "support/enrollments_module.h"

#include <QJsonObject>
#include <QUrl>

namespace vardek::test {

// Enrolments have to be seeded before this runs: the completion pass looks at them once, so an
// enrolment added later gets no completed lessons from here.
void AuthoringDemoModule::seedDemoData(FakeProviderService &service)
{
    // A draft course (the second draft of the administrators' list) with a lesson of every kind:
    // stored PDF and PowerPoint documents, a PDF of the older site, a video without its player
    // address, and earlier versions of the text lesson.
    CourseContentModule *content = service.module<CourseContentModule>();
    DocumentsModule *documents = service.module<DocumentsModule>();
    // Without either module nothing is seeded, the shared library included, although that part
    // works on the content module alone.
    if (!content || !documents) {
        return;
    }
    // The catalog's own demo courses end at course-048 and this method creates no course record;
    // it just links two sections to this id.
    const QString courseId = QStringLiteral("course-050");
    const QString pdfKey = QStringLiteral("lesson-documents/demo/budget-handbook.pdf");
    const QString slidesKey = QStringLiteral("lesson-documents/demo/kick-off.pptx");
    // The 12 and the 8 recur below as pageCount and slideCount, so change each pair together. The
    // slides entry is filled with a generated PDF as well, though its key ends in .pptx. The
    // lambdas capture nothing, so they stay valid after this method returns.
    documents->addStoredDocument(pdfKey, [] { return makeDemoPdf(DemoPdfRecipe{QStringLiteral("Team budget handbook"), 12, 32, 0}); });
    documents->addStoredDocument(slidesKey, [] { return makeDemoPdf(DemoPdfRecipe{QStringLiteral("Budget kick-off slides"), 8, 12, 0}); });
    // Keeps the scheme and any port of the site origin and swaps in the PDF host. The viewer path
    // is appended further down as plain text, which is why the slashes inside its file parameter
    // are already written as %2F.
    QUrl pdfHost(QString::fromLatin1(config::kLegacySiteOrigin));
    pdfHost.setHost(QString::fromLatin1(config::kLegacyPdfHost));
    const QString body = QStringLiteral("<h2>Why budgets matter</h2><p>A budget is a plan for the team's year.</p>");
    // Position matters here, because the loop below picks the section from the index. The fields
    // depend on the lesson's source as well as its type: the stored PDF has a documentObjectKey,
    // while the older one has a sourceUrl.
    const QList<CourseContentModule::Lesson> lessons{
        {QStringLiteral("lesson-050-video"), QStringLiteral("Welcome from the finance team"), QStringLiteral("VIDEO"),
         QJsonObject{{"playerUrl", QStringLiteral("https://player.halvora.example/embed/lesson-050-video")},
                     {"durationSeconds", 240}}},
        {QStringLiteral("lesson-050-video-draft"), QStringLiteral("Quarter close walkthrough (to record)"),
         QStringLiteral("VIDEO"), QJsonObject{{"playerUrl", QJsonValue::Null}}},
        {QStringLiteral("lesson-050-pdf"), QStringLiteral("Team budget handbook"), QStringLiteral("PDF"),
         QJsonObject{{"documentObjectKey", pdfKey}, {"pageCount", 12}, {"allowShare", false}}},
        {QStringLiteral("lesson-050-slides"), QStringLiteral("Kick-off slides"), QStringLiteral("POWERPOINT"),
         QJsonObject{{"documentObjectKey", slidesKey}, {"slideCount", 8}}},
        {QStringLiteral("lesson-050-legacy"), QStringLiteral("Expense policy (older site)"), QStringLiteral("PDF"),
         QJsonObject{{"sourceUrl", pdfHost.toString() + QStringLiteral("/pdfjs/web/viewer.html?file=%2Ffiles%2Finfection-control.pdf")},
                     {"allowShare", false}}},
        {QStringLiteral("lesson-050-text"), QStringLiteral("Why budgets matter"), QStringLiteral("TEXT"),
         QJsonObject{{"bodyHtml", body}}},
        {QStringLiteral("lesson-050-quiz"), QStringLiteral("Budget basics quiz"), QStringLiteral("QUIZ"),
         QJsonObject{{"title", QStringLiteral("Budget basics quiz")}, {"timeLimitSeconds", 600}, {"questionsPerPage", 2},
                     {"allowCheck", true}, {"shuffleQuestions", false}, {"shuffleAnswers", true}}},
        {QStringLiteral("lesson-050-assignment"), QStringLiteral("Draft your team budget"), QStringLiteral("ASSIGNMENT"),
         QJsonObject{{"title", QStringLiteral("Draft your team budget")},
                     {"description", QStringLiteral("Upload a one-page budget for next quarter.")},
                     {"dueAt", QStringLiteral("2027-01-15T16:00:00.000Z")}, {"maxScore", 20}, {"allowLateSubmission", true}}},
    };
    content->addSection({.id = QStringLiteral("section-050-a"), .title = QStringLiteral("Getting started")});
    content->addSection({.id = QStringLiteral("section-050-b"), .title = QStringLiteral("Planning the year")});
    // Indexes 0 to 3 (two videos, the stored PDF, the slides) go to the first section and 4 to 7
    // (older PDF, text, quiz, assignment) to the second. Inserting a lesson near the top pushes
    // the slides into the second section unless the 4 is raised too.
    for (int i = 0; i < lessons.size(); ++i) {
        content->addLesson(lessons.at(i));
        content->linkLesson(i < 4 ? QStringLiteral("section-050-a") : QStringLiteral("section-050-b"), lessons.at(i).id);
    }
    content->linkSection(courseId, QStringLiteral("section-050-a"));
    content->linkSection(courseId, QStringLiteral("section-050-b"));
    // Both versions use bodyHtml, the same field as the current text lesson, and are added from
    // the first notes to the later draft.
    content->addLessonRevision(QStringLiteral("lesson-050-text"), QStringLiteral("Budgets: a first look"),
                               QJsonObject{{"bodyHtml", QStringLiteral("<p>First notes on budgets.</p>")}});
    content->addLessonRevision(QStringLiteral("lesson-050-text"), QStringLiteral("Why budgets matter (draft)"),
                               QJsonObject{{"bodyHtml", QStringLiteral("<h2>Why budgets matter</h2><p>Draft.</p>")}});
    seedSharedLibrary(*content);
    // The shared sections join courses the demo student follows: in a course the student has
    // finished they are done too.
    if (const EnrollmentsModule *enrollments = service.module<EnrollmentsModule>()) {
        // An enrolment without progressPercent reads as 0 and is skipped. Progress is set per user
        // and lesson, with no course in the call: a user at 100 percent in course-002 gets
        // section-shared-fire-l1 completed, and the same lesson is also linked into course-004 and
        // course-007.
        for (const FakeUser *user : service.users()) {
            for (const QJsonValue &enrollment : enrollments->enrollments(user->id)) {
                if (enrollment[u"progressPercent"].toInt() < 100) {
                    continue;
                }
                for (const QString &lessonId : content->lessonIdsOf(enrollment[u"courseId"].toString())) {
                    // Progress that is already there is kept, whatever its status. The check also
                    // skips a lesson met again through a second section or a second finished
                    // course.
                    if (!content->progress(user->id, lessonId)) {
                        content->setProgress(user->id, lessonId,
                                             CourseContentModule::Progress{.status = QStringLiteral("COMPLETED"), .percent = 100});
                    }
                }
            }
        }
    }
}

// Works from two tables of literals. Rows of both become sections with their lessons, but the
// linking loop runs over the shared table alone, so a row's table decides whether courses hold it.
void AuthoringDemoModule::seedSharedLibrary(CourseContentModule &content)
{
    // Shared sections: linked into three courses under one card that two of them hold, each with
    // earlier versions; one lesson sits in two of them. The course the demo student follows first
    // ("course-001") links none of them, so it can reuse them from the library.
    struct Planned {
        const char *id;
        const char *title;
        // Null for a section without a description.
        const char *description;
        // One key, used for both the background and the badge.
        const char *colour;
        QList<std::pair<const char *, const char *>> lessons; // type, title
    };
    const QList<Planned> shared{
        {"section-shared-fire", "Workplace essentials: fire safety", "Alarms, exits and extinguishers.", "rose",
         {{"VIDEO", "Fire drill walkthrough"}, {"PDF", "Evacuation plan"}, {"QUIZ", "Fire safety check"}}},
        {"section-shared-incidents", "Workplace essentials: reporting an incident", "What to report, and how.", "sand",
         {{"TEXT", "Near misses count too"}, {"ASSIGNMENT", "Write up an incident"}, {"POWERPOINT", "Reporting flow"}}},
        {"section-shared-data", "Workplace essentials: your data and you", nullptr, "sky",
         {{"TEXT", "Personal data in everyday work"}, {"VIDEO", "Locking your screen"}, {"QUIZ", "Data handling check"}}},
    };
    const QList<Planned> libraryOnly{
        {"section-library-onboarding", "Onboarding: your first week", "Who is who, and where things are.", "teal",
         {{"TEXT", "Welcome to the team"}, {"VIDEO", "A tour of the building"}, {"ASSIGNMENT", "Your first-week goals"}}},
        {"section-library-wellbeing", "Wellbeing at work", nullptr, "sage",
         {{"VIDEO", "Taking real breaks"}, {"PDF", "Support services"}, {"QUIZ", "Wellbeing check-in"}}},
        {"section-library-feedback", "Giving and receiving feedback", "Short, kind and specific.", "lavender",
         {{"TEXT", "The feedback sandwich, revisited"}, {"POWERPOINT", "Feedback in five slides"}}},
    };
    const auto addPlanned = [&content](const Planned &planned) {
        // The null check has to come before the conversion: QString::fromUtf8 turns a null pointer
        // into a null string, and the optional would then hold an empty description where it
        // should hold none.
        content.addSection({.id = QString::fromLatin1(planned.id),
                            .title = QString::fromUtf8(planned.title),
                            .description = planned.description ? std::optional<QString>(QString::fromUtf8(planned.description))
                                                               : std::nullopt,
                            .backgroundColorKey = QString::fromLatin1(planned.colour),
                            .badgeColorKey = QString::fromLatin1(planned.colour)});
        int number = 0;
        for (const auto &[type, title] : planned.lessons) {
            // Numbers the lessons from 1 in list order, so the first one of section-shared-fire
            // becomes section-shared-fire-l1. Later calls name such ids directly, and moving a
            // lesson within its row changes which lesson they reach.
            const QString lessonId = QStringLiteral("%1-l%2").arg(QString::fromLatin1(planned.id)).arg(++number);
            content.addLesson({.id = lessonId, .title = QString::fromUtf8(title), .type = QString::fromLatin1(type)});
            content.linkLesson(QString::fromLatin1(planned.id), lessonId);
        }
    };
    for (const Planned &planned : shared) {
        addPlanned(planned);
    }
    for (const Planned &planned : libraryOnly) {
        addPlanned(planned);
    }
    // A lesson of the incident section also closes the data section.
    content.linkLesson(QStringLiteral("section-shared-data"), QStringLiteral("section-shared-incidents-l1"));

    // One card id serves two courses: the card is added to course-002, then linked to course-004,
    // before sections are placed under it in either.
    const QString cardId = QStringLiteral("module-workplace-essentials");
    content.addModule(QStringLiteral("course-002"),
                      {.id = cardId, .title = QStringLiteral("Workplace essentials"), .backgroundColorKey = QStringLiteral("rose")});
    content.linkModule(QStringLiteral("course-004"), cardId);
    for (const Planned &planned : shared) {
        const QString sectionId = QString::fromLatin1(planned.id);
        // Passing the card id places the section under the card. The course-007 link leaves it
        // out, so the same sections appear there without a card.
        content.linkSection(QStringLiteral("course-002"), sectionId, cardId);
        content.linkSection(QStringLiteral("course-004"), sectionId, cardId);
        content.linkSection(QStringLiteral("course-007"), sectionId);
    }

    // The fire section gets two earlier versions and the other two get one each. The incident
    // version leaves the description argument out.
    content.addSectionRevision(QStringLiteral("section-shared-fire"), QStringLiteral("Fire safety"),
                               QStringLiteral("Alarms and exits."));
    content.addSectionRevision(QStringLiteral("section-shared-fire"), QStringLiteral("Fire safety basics"),
                               QStringLiteral("Alarms, exits and the assembly point."));
    content.addSectionRevision(QStringLiteral("section-shared-incidents"), QStringLiteral("Reporting incidents"));
    content.addSectionRevision(QStringLiteral("section-shared-data"), QStringLiteral("Your data"),
                               QStringLiteral("A first draft."));
    // These rely on the lesson numbering above: -l1 is a text lesson in the incident section and a
    // video in the fire section, hence bodyHtml for the one and playerUrl with a duration for the
    // other.
    content.addLessonRevision(QStringLiteral("section-shared-incidents-l1"), QStringLiteral("Near misses"),
                              QJsonObject{{"bodyHtml", QStringLiteral("<p>Report near misses within a day.</p>")}});
    content.addLessonRevision(QStringLiteral("section-shared-fire-l1"), QStringLiteral("Fire drill (2025)"),
                              QJsonObject{{"playerUrl", QStringLiteral("https://player.halvora.example/embed/fire-drill-2025")},
                                          {"durationSeconds", 300}});
}

} // namespace vardek::test
