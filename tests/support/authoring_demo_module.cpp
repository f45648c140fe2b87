#include "support/authoring_demo_module.h"

#include "core/config/build_config.h"
#include "support/course_content_module.h"
#include "support/demo_pdfs.h"
#include "support/documents_module.h"

#include <QJsonObject>
#include <QUrl>

namespace vardek::test {

void AuthoringDemoModule::seedDemoData(FakeProviderService &service)
{
    // A draft course (the second draft of the administrators' list) with a lesson of every kind:
    // stored PDF and PowerPoint documents, a PDF of the older site, a video without its player
    // address, and earlier versions of the text lesson.
    CourseContentModule *content = service.module<CourseContentModule>();
    DocumentsModule *documents = service.module<DocumentsModule>();
    if (!content || !documents) {
        return;
    }
    const QString courseId = QStringLiteral("course-050");
    const QString pdfKey = QStringLiteral("lesson-documents/demo/budget-handbook.pdf");
    const QString slidesKey = QStringLiteral("lesson-documents/demo/kick-off.pptx");
    documents->addStoredDocument(pdfKey, [] { return makeDemoPdf(DemoPdfRecipe{QStringLiteral("Team budget handbook"), 12, 32, 0}); });
    documents->addStoredDocument(slidesKey, [] { return makeDemoPdf(DemoPdfRecipe{QStringLiteral("Budget kick-off slides"), 8, 12, 0}); });
    QUrl pdfHost(QString::fromLatin1(config::kLegacySiteOrigin));
    pdfHost.setHost(QString::fromLatin1(config::kLegacyPdfHost));
    const QString body = QStringLiteral("<h2>Why budgets matter</h2><p>A budget is a plan for the team's year.</p>");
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
    for (int i = 0; i < lessons.size(); ++i) {
        content->addLesson(lessons.at(i));
        content->linkLesson(i < 4 ? QStringLiteral("section-050-a") : QStringLiteral("section-050-b"), lessons.at(i).id);
    }
    content->linkSection(courseId, QStringLiteral("section-050-a"));
    content->linkSection(courseId, QStringLiteral("section-050-b"));
    content->addLessonRevision(QStringLiteral("lesson-050-text"), QStringLiteral("Budgets: a first look"),
                               QJsonObject{{"bodyHtml", QStringLiteral("<p>First notes on budgets.</p>")}});
    content->addLessonRevision(QStringLiteral("lesson-050-text"), QStringLiteral("Why budgets matter (draft)"),
                               QJsonObject{{"bodyHtml", QStringLiteral("<h2>Why budgets matter</h2><p>Draft.</p>")}});
}

} // namespace vardek::test
