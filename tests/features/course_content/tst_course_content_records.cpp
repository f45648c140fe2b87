// The course content records as the service sends them, read strictly: which keys each record
// needs, which mistyped values fail the whole read and which few are forgiven ("allowShare",
// "questionsPerPage": null, unknown wire values), and the one progress body the client sends.

#include "core/network/json_read.h"
#include "features/course_content/domain/course_outline.h"
#include "features/course_content/domain/lesson_detail.h"

#include <QJsonDocument>
#include <QTest>

using namespace vardek;
using namespace vardek::course_content;

// Builds small JSON texts by hand, reads each with the record's fromJson and checks either that
// the read throws JsonReadError or what the resulting record holds. The helpers in the unnamed
// namespace paste raw fragments into a valid frame, so that a row can break a single spot. Table
// tests come in pairs: Qt Test runs the _data slot first to fill the rows, then the slot of the
// same name once per row. The tests share only constants, so each can run alone. The last one goes
// the other way, from a filled struct to JSON bytes.
Q_DECLARE_METATYPE(vardek::course_content::LessonProgressUpdate)

namespace {

// Stops the whole run when a fixture is not a JSON object. Returning an empty object instead would
// let a typing slip pass for the refusal a row expects, since {} is itself refused as an outline.
QJsonObject parse(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qFatal("fixture is not a JSON object: %s", text.constData());
    }
    return document.object();
}

const QByteArray kLesson = "{\"id\": \"l1\", \"title\": \"Welcome\", \"type\": \"VIDEO\", \"position\": 0}";

// Pastes the text between the brackets as it is, so the caller decides what the list holds: a
// lesson object, or "l1" in quotes to get a list with a text in it. The rest of the section is
// valid, so a refusal can only come from the lessons.
QByteArray sectionWith(const QByteArray &lessons)
{
    return "{\"id\": \"s1\", \"title\": \"Basics\", \"position\": 0, \"lessons\": [" + lessons + "]}";
}

// The type gets its quotes here and is passed without them. The content goes in raw, so it can be
// an object, null or [].
QByteArray lessonDetail(const QByteArray &type, const QByteArray &content)
{
    return "{\"id\": \"l1\", \"title\": \"One\", \"type\": \"" + type + "\", \"content\": " + content + "}";
}

// Left without its closing brace so that a row can add keys: kQuiz + "}" is the plain quiz, and a
// row that appends a comma, a key and the brace tests that one key on top of it.
const QByteArray kQuiz =
    "{\"title\": \"Check\", \"passingScorePercent\": 70, \"maxAttempts\": 3, \"shuffleQuestions\": false, \"shuffleAnswers\": true";
// Open at the end like kQuiz, but it sits inside a lesson, so its rows close with two braces, one
// for the progress and one for the lesson.
const QByteArray kProgress = "{\"lessonId\": \"l1\", \"courseId\": \"c1\", \"status\": \"COMPLETED\", \"progressPercent\": 100";

} // namespace

class CourseContentRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lessonTypeFromWireValue_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<int>("expected");
        QTest::newRow("video") << "VIDEO" << int(LessonType::video);
        QTest::newRow("pdf") << "PDF" << int(LessonType::pdf);
        QTest::newRow("slides") << "POWERPOINT" << int(LessonType::powerPoint);
        QTest::newRow("quiz") << "QUIZ" << int(LessonType::quiz);
        QTest::newRow("assignment") << "ASSIGNMENT" << int(LessonType::assignment);
        QTest::newRow("text") << "TEXT" << int(LessonType::text);
        // Matching heeds case, so "video" does not match VIDEO and falls back to text, just as the
        // unknown SCORM does. Neither is an error.
        QTest::newRow("lower case is text") << "video" << int(LessonType::text);
        QTest::newRow("unknown is text") << "SCORM" << int(LessonType::text);
    }

    void lessonTypeFromWireValue()
    {
        // QFETCH declares a local named after the column, so the name here must equal the one
        // given to addColumn.
        QFETCH(QString, wire);
        QFETCH(int, expected);
        QCOMPARE(int(LessonType::fromWireValue(wire)), expected);
    }

    void progressStatusFromWireValue()
    {
        QCOMPARE(LessonProgressStatus::fromWireValue("IN_PROGRESS"), LessonProgressStatus::inProgress);
        QCOMPARE(LessonProgressStatus::fromWireValue("COMPLETED"), LessonProgressStatus::completed);
        // A status without a match becomes notStarted, so an unknown word never counts as a
        // finished lesson.
        QCOMPARE(LessonProgressStatus::fromWireValue("DONE"), LessonProgressStatus::notStarted);
    }

    // Each row is an outline answer and whether it reads.
    void outlineReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::newRow("flat course") << "{\"sections\": [" + sectionWith(kLesson) + "]}" << true;
        // A bare literal streamed into a row is stored as a QString and would not fit the
        // QByteArray column, hence the QByteArray(...) around it. Rows joined with sectionWith()
        // have the right type already.
        QTest::newRow("empty lists and null") << QByteArray("{\"modules\": [], \"looseSections\": null, \"sections\": []}") << true;
        // One of the three list keys has to be present. {} and an object with only other keys
        // fail, while a key holding null or an empty list is enough, as "sections null" and
        // "modules alone" show.
        QTest::newRow("nothing at all") << QByteArray("{}") << false;
        QTest::newRow("none of the three lists") << QByteArray("{\"items\": [], \"total\": 0}") << false;
        QTest::newRow("modules alone") << QByteArray("{\"modules\": []}") << true;
        QTest::newRow("sections null") << QByteArray("{\"sections\": null}") << true;
        // A module may leave out its position and sections, but a position that is there must be a
        // number, so "1" in quotes fails the read.
        QTest::newRow("module without position and sections") << QByteArray("{\"modules\": [{\"id\": \"m1\", \"title\": \"A\"}]}") << true;
        QTest::newRow("module title missing") << QByteArray("{\"modules\": [{\"id\": \"m1\"}]}") << false;
        QTest::newRow("module position as text") << QByteArray("{\"modules\": [{\"id\": \"m1\", \"title\": \"A\", \"position\": \"1\"}]}") << false;
        QTest::newRow("module colour key a number") << QByteArray("{\"modules\": [{\"id\": \"m1\", \"title\": \"A\", \"backgroundColorKey\": 3}]}") << false;
        QTest::newRow("modules not a list") << QByteArray("{\"modules\": {}}") << false;
        // A section is held to more than a module: its position and its lessons must both be
        // there, though the list may be empty.
        QTest::newRow("section without lessons") << QByteArray("{\"sections\": [{\"id\": \"s1\", \"title\": \"A\", \"position\": 0}]}") << false;
        QTest::newRow("section with empty lessons") << QByteArray("{\"sections\": [{\"id\": \"s1\", \"title\": \"A\", \"position\": 0, \"lessons\": []}]}") << true;
        QTest::newRow("section without position") << QByteArray("{\"sections\": [{\"id\": \"s1\", \"title\": \"A\", \"lessons\": []}]}") << false;
        QTest::newRow("section description a number") << QByteArray("{\"sections\": [{\"id\": \"s1\", \"title\": \"A\", \"position\": 0, \"description\": 1, \"lessons\": []}]}") << false;
        // For an optional text key null is as good as absent, while a number in its place fails,
        // as the description row above shows.
        QTest::newRow("section badge key null") << QByteArray("{\"sections\": [{\"id\": \"s1\", \"title\": \"A\", \"position\": 0, \"badgeColorKey\": null, \"lessons\": []}]}") << true;
        QTest::newRow("lesson without position") << "{\"sections\": [" + sectionWith("{\"id\": \"l1\", \"title\": \"A\", \"type\": \"TEXT\"}") + "]}" << false;
        QTest::newRow("lesson id a number") << "{\"sections\": [" + sectionWith("{\"id\": 1, \"title\": \"A\", \"type\": \"TEXT\", \"position\": 0}") + "]}" << false;
        QTest::newRow("lesson progress null") << "{\"sections\": [" + sectionWith("{\"id\": \"l1\", \"title\": \"A\", \"type\": \"TEXT\", \"position\": 0, \"progress\": null}") + "]}" << true;
        QTest::newRow("lesson progress not an object") << "{\"sections\": [" + sectionWith("{\"id\": \"l1\", \"title\": \"A\", \"type\": \"TEXT\", \"position\": 0, \"progress\": \"done\"}") + "]}" << false;
        // Progress may be null or absent, but once it is an object it needs its percentage, and
        // that must be a whole number: 50.5 is refused, not rounded.
        QTest::newRow("progress without percent") << "{\"sections\": [" + sectionWith("{\"id\": \"l1\", \"title\": \"A\", \"type\": \"TEXT\", \"position\": 0, \"progress\": {\"status\": \"COMPLETED\"}}") + "]}" << false;
        QTest::newRow("progress percent with a fraction") << "{\"sections\": [" + sectionWith("{\"id\": \"l1\", \"title\": \"A\", \"type\": \"TEXT\", \"position\": 0, \"progress\": {\"status\": \"COMPLETED\", \"progressPercent\": 50.5}}") + "]}" << false;
        // One bad entry at the lowest level refuses the whole outline; it is not skipped to keep
        // the rest.
        QTest::newRow("lessons holding a text") << "{\"sections\": [" + sectionWith("\"l1\"") + "]}" << false;
    }

    void outlineReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        // Only JsonReadError turns this to false. Another kind of exception leaves the slot
        // uncaught, so a reader that starts throwing something else cannot satisfy the rows that
        // expect a refusal.
        bool read = true;
        try {
            (void)CourseOutline::fromJson(parse(json));
        } catch (const JsonReadError &) {
            read = false;
        }
        QCOMPARE(read, reads);
    }

    void outlineKeepsWhatItReads()
    {
        const CourseOutline outline = CourseOutline::fromJson(parse("{ "
"\"modules\": [{\"id\": \"m1\", \"title\": \"Start\", \"backgroundColorKey\": \"sage\", \"sections\": [ "
"{\"id\": \"s1\", \"title\": \"Basics\", \"position\": 0, \"badgeColorKey\": \"teal\", \"lessons\": [ "
"{\"id\": \"l1\", \"title\": \"Welcome\", \"type\": \"video\", \"position\": 0, "
"\"progress\": {\"status\": \"FINISHED\", \"progressPercent\": 10}}]}]}], "
"\"looseSections\": [{\"id\": \"s9\", \"title\": \"Extra\", \"position\": 0, \"lessons\": []}]} "));
        QCOMPARE(outline.modules.size(), 1);
        // Refers into outline, which must outlive module and lesson. As outline is const, first()
        // does not detach the list.
        const OutlineModule &module = outline.modules.first();
        // The JSON gives m1 no position, so this 0 is the default and not a value that was read.
        QCOMPARE(module.position, 0);
        QCOMPARE(module.backgroundColorKey, std::optional<QString>("sage"));
        const OutlineLesson &lesson = module.sections.first().lessons.first();
        // "video" in lower case is a text lesson; an unknown status is not started.
        QCOMPARE(lesson.type, LessonType::text);
        // An unknown status costs only the status: the percentage beside it is still kept, 10
        // here.
        QCOMPARE(lesson.progress->status, LessonProgressStatus::notStarted);
        QCOMPARE(lesson.progress->progressPercent, 10);
        QCOMPARE(module.sections.first().badgeColorKey, std::optional<QString>("teal"));
        QCOMPARE(outline.looseSections.first().title, QString("Extra"));
    }

    // Each row is a lesson answer and whether it reads.
    void lessonReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::newRow("video") << lessonDetail("VIDEO", "{\"playerUrl\": \"https://p/1\", \"durationSeconds\": 60}") << true;
        QTest::newRow("video without player") << lessonDetail("VIDEO", "{}") << false;
        QTest::newRow("video duration as text") << lessonDetail("VIDEO", "{\"playerUrl\": \"x\", \"durationSeconds\": \"60\"}") << false;
        // A video without any content reads, although the same video with {} does not: content may
        // be missing, but content that is there must be complete.
        QTest::newRow("content null") << lessonDetail("VIDEO", "null") << true;
        QTest::newRow("content a list") << lessonDetail("VIDEO", "[]") << false;
        // The content is checked by the type after the fallback. SCORM becomes text, so it needs
        // bodyHtml and a playerUrl does not help.
        QTest::newRow("unknown type needs body") << lessonDetail("SCORM", "{\"playerUrl\": \"x\"}") << false;
        QTest::newRow("unknown type with body") << lessonDetail("SCORM", "{\"bodyHtml\": \"<p>x</p>\"}") << true;
        // A mistyped allowShare does not fail the read, while a mistyped pageCount in the next row
        // does. pdfShareAndSourceForgiveness() checks what value comes out.
        QTest::newRow("pdf share as text") << lessonDetail("PDF", "{\"allowShare\": \"true\"}") << true;
        QTest::newRow("pdf page count as text") << lessonDetail("PDF", "{\"pageCount\": \"3\"}") << false;
        QTest::newRow("slides") << lessonDetail("POWERPOINT", "{\"slideCount\": null}") << true;
        QTest::newRow("quiz") << lessonDetail("QUIZ", kQuiz + "}") << true;
        QTest::newRow("quiz without shuffle") << lessonDetail("QUIZ", "{\"title\": \"C\", \"passingScorePercent\": 70, \"maxAttempts\": 3}") << false;
        // allowCheck may be absent, as the row "quiz" shows, but it is not forgiven like
        // allowShare: a text in place of the boolean fails.
        QTest::newRow("quiz check as text") << lessonDetail("QUIZ", kQuiz + ", \"allowCheck\": \"yes\"}") << false;
        QTest::newRow("quiz per page null") << lessonDetail("QUIZ", kQuiz + ", \"questionsPerPage\": null}") << true;
        QTest::newRow("assignment") << lessonDetail("ASSIGNMENT", "{\"title\": \"A\", \"allowLateSubmission\": false, \"dueAt\": \"2026-03-01T10:00:00Z\"}") << true;
        // The date is parsed as part of the read, so "soon" fails it instead of giving an
        // assignment without a due date.
        QTest::newRow("assignment bad date") << lessonDetail("ASSIGNMENT", "{\"title\": \"A\", \"allowLateSubmission\": false, \"dueAt\": \"soon\"}") << false;
        QTest::newRow("assignment late flag missing") << lessonDetail("ASSIGNMENT", "{\"title\": \"A\"}") << false;
        // Progress on a lesson answer also names its course, and the next row fails without it.
        // The progress inside an outline reads with a status and a percentage alone.
        QTest::newRow("progress") << QByteArray("{\"id\": \"l1\", \"title\": \"One\", \"type\": \"TEXT\", \"progress\": ") + kProgress + "}}" << true;
        QTest::newRow("progress without course") << QByteArray("{\"id\": \"l1\", \"title\": \"One\", \"type\": \"TEXT\", \"progress\": {\"lessonId\": \"l1\", \"status\": \"COMPLETED\", \"progressPercent\": 100}}") << false;
        QTest::newRow("progress completedAt no date") << QByteArray("{\"id\": \"l1\", \"title\": \"One\", \"type\": \"TEXT\", \"progress\": ") + kProgress + ", \"completedAt\": \"x\"}}" << false;
        QTest::newRow("progress slide number as text") << QByteArray("{\"id\": \"l1\", \"title\": \"One\", \"type\": \"TEXT\", \"progress\": ") + kProgress + ", \"lastSlideNumber\": \"2\"}}" << false;
        QTest::newRow("no title") << QByteArray("{\"id\": \"l1\", \"type\": \"TEXT\"}") << false;
    }

    void lessonReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        bool read = true;
        try {
            (void)LessonDetail::fromJson(parse(json));
        } catch (const JsonReadError &) {
            read = false;
        }
        QCOMPARE(read, reads);
    }

    void pdfShareAndSourceForgiveness_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("share");
        QTest::addColumn<QString>("source"); // null: none
        // Spaces around the source address are dropped. In the row "null" only spaces are sent,
        // which leaves nothing and counts as no source.
        QTest::newRow("literal true") << QByteArray("{\"allowShare\": true, \"sourceUrl\": \" https://x/a.pdf \"}") << true << "https://x/a.pdf";
        // Sharing needs the literal true. The text "true", the number 1, null and an absent key
        // all come out as false, so a doubtful answer does not open sharing.
        QTest::newRow("text true") << QByteArray("{\"allowShare\": \"true\"}") << false << QString();
        QTest::newRow("one") << QByteArray("{\"allowShare\": 1}") << false << QString();
        QTest::newRow("null") << QByteArray("{\"allowShare\": null, \"sourceUrl\": \"   \"}") << false << QString();
        QTest::newRow("absent") << QByteArray("{}") << false << QString();
    }

    void pdfShareAndSourceForgiveness()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, share);
        QFETCH(QString, source);
        const LessonDetail lesson = LessonDetail::fromJson(parse(lessonDetail("PDF", content)));
        // std::get throws if the type had picked another kind of content. The result refers into
        // lesson, so lesson has to stay a named local.
        const auto &pdf = std::get<PdfLessonContent>(*lesson.content);
        QCOMPARE(pdf.allowShare, share);
        // A null QString in the table stands for no value. An optional holding an empty text is
        // not equal to std::nullopt, so a blank source must really be dropped.
        QCOMPARE(pdf.sourceUrl, source.isNull() ? std::nullopt : std::optional<QString>(source));
    }

    void quizDefaults()
    {
        // An explicit null for questionsPerPage gives 1, while the time limit, which kQuiz does
        // not name, stays without a value instead of becoming 0.
        const LessonDetail lesson = LessonDetail::fromJson(parse(lessonDetail("QUIZ", kQuiz + ", \"questionsPerPage\": null}")));
        const auto &quiz = std::get<QuizLessonContent>(*lesson.content);
        QCOMPARE(quiz.questionsPerPage, 1);
        QCOMPARE(quiz.timeLimitSeconds, std::nullopt);
        QCOMPARE(quiz.passingScorePercent, 70);
    }

    void contentAbsentWhateverTheType()
    {
        // The quiz keys are required only inside a content object. With the content key gone, even
        // a QUIZ lesson reads and its content is empty.
        const LessonDetail lesson = LessonDetail::fromJson(parse("{\"id\": \"l1\", \"title\": \"One\", \"type\": \"QUIZ\"}"));
        QVERIFY(!lesson.content);
        QVERIFY(!lesson.progress);
    }

    void courseProgressShape_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        // Has no outer braces, so each row puts its own around it and can add a lessons list or
        // leave it out.
        const QByteArray base = "\"userId\": \"u1\", \"courseId\": \"c1\", \"completedLessons\": 1, \"totalLessons\": 2, \"progressPercent\": 50";
        QTest::newRow("complete") << "{" + base + ", \"lessons\": [{\"lessonId\": \"l1\", \"status\": \"COMPLETED\", \"progressPercent\": 100, \"completedAt\": null}]}" << true;
        QTest::newRow("no lessons") << "{" + base + "}" << false;
        QTest::newRow("lesson without status") << "{" + base + ", \"lessons\": [{\"lessonId\": \"l1\", \"progressPercent\": 100}]}" << false;
        QTest::newRow("last access no date") << "{" + base + ", \"lastAccessedAt\": \"yesterday\", \"lessons\": []}" << false;
        // Written out in full because the base text already carries totalLessons as a number, and
        // adding it again would make a duplicate key.
        QTest::newRow("total as text") << QByteArray("{\"userId\": \"u1\", \"courseId\": \"c1\", \"completedLessons\": 1, \"totalLessons\": \"2\", \"progressPercent\": 50, \"lessons\": []}") << false;
    }

    void courseProgressShape()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        bool read = true;
        try {
            (void)CourseProgressSummary::fromJson(parse(json));
        } catch (const JsonReadError &) {
            read = false;
        }
        QCOMPARE(read, reads);
    }

    void progressUpdateLeavesUnsetKeysOut_data()
    {
        // The struct can be a column because it is declared as a metatype at the top of the file.
        QTest::addColumn<LessonProgressUpdate>("update");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("neither") << LessonProgressUpdate{LessonProgressStatus::completed, 100}
                                 << QByteArray("{\"progressPercent\":100,\"status\":\"COMPLETED\"}");
        QTest::newRow("position") << LessonProgressUpdate{LessonProgressStatus::inProgress, 40, 95}
                                  << QByteArray("{\"lastPositionSeconds\":95,\"progressPercent\":40,\"status\":\"IN_PROGRESS\"}");
        // The fields are filled in order: status, percentage, position, page. The std::nullopt
        // keeps the position unset so that 3 lands in the page, and the JSON then has no
        // lastPositionSeconds key at all, not even as null.
        QTest::newRow("page") << LessonProgressUpdate{LessonProgressStatus::inProgress, 10, std::nullopt, 3}
                              << QByteArray("{\"lastPageNumber\":3,\"progressPercent\":10,\"status\":\"IN_PROGRESS\"}");
    }

    void progressUpdateLeavesUnsetKeysOut()
    {
        QFETCH(LessonProgressUpdate, update);
        QFETCH(QByteArray, json);
        // Comparing bytes works because QJsonObject keeps its keys sorted and the compact form
        // adds no spaces. The expected texts must therefore list their keys alphabetically, with
        // lastPositionSeconds before progressPercent and status.
        QCOMPARE(QJsonDocument(update.toJson()).toJson(QJsonDocument::Compact), json);
    }
};


// Q_OBJECT is used in a source file here, so the moc file has to be included after the class.
QTEST_GUILESS_MAIN(CourseContentRecordsTest)
#include "tst_course_content_records.moc"
