// The lesson player's rules without a screen: classification and panes, the document pane's
// inputs, the layout at 1199 and 1200 px, the curriculum header, the footer labels and the shared
// PDF's file name.

#include "features/course_content/domain/lesson_player_rules.h"
#include "features/course_content/domain/player_page_scripts.h"
#include "outline_fixture.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace vardek::course_content;
using namespace vardek::course_content::fixture;
using namespace std::chrono_literals;

// Feeds hand-built lessons, widths, outlines, titles and script answers to free functions and
// compares what they return. No state passes between tests, so they can run in any order. The
// lesson tables share one path: a lesson is built from a type and optional content, the rules pick
// its pane and traits, and for a document pane a second table checks the address, headers,
// time-out and sharing that follow. The metatype declarations stand at global scope because QTest
// stores table cells by metatype, and these types must be known before a column can hold them.
Q_DECLARE_METATYPE(vardek::course_content::LessonDetail)
Q_DECLARE_METATYPE(vardek::course_content::LessonPaneKind)
Q_DECLARE_METATYPE(vardek::course_content::CourseOutline)

namespace {

LegacySite site()
{
    return LegacySite{.root = QUrl("https://learn.example/"), .videoHost = "media.example", .pdfHost = "files.example"};
}

// Type and content are set separately, so a table can build mismatches such as a video holding
// text. The id and title are constant because the rules tested with these lessons do not turn on
// them.
LessonDetail lessonOf(LessonType type, std::optional<LessonContent> content)
{
    return LessonDetail{.id = "l", .title = "T", .type = type, .content = std::move(content)};
}

// Stands for the service's own document address. A row that expects it shows that the lesson
// supplied no source of its own.
const QUrl kService("https://api.example/api/v1/courses/c/lessons/l/document");

} // namespace

class LessonPlayerRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two patterns hold in all the rows: the toolbar is there exactly when the pane is a document,
    // and the curriculum overlay and the email stamp go together.
    void panes_data()
    {
        QTest::addColumn<LessonDetail>("lesson");
        QTest::addColumn<LessonPaneKind>("pane");
        QTest::addColumn<bool>("hosted");
        QTest::addColumn<bool>("toolbar");
        QTest::addColumn<bool>("overlays");
        QTest::addColumn<bool>("stamp");
        using K = LessonPaneKind;
        QTest::newRow("hosted video") << lessonOf(LessonType::video, VideoLessonContent{"https://v.example/e/1"})
                                      << K::hostedVideo << true << false << false << false;
        // The type says video, but the address is on the PDF host, so the lesson is treated as a
        // document in every column.
        QTest::newRow("legacy PDF video")
            << lessonOf(LessonType::video, VideoLessonContent{"https://files.example/pdfjs/web/viewer.html?file=a.pdf"})
            << K::document << false << true << true << true;
        QTest::newRow("video without content") << lessonOf(LessonType::video, std::nullopt) << K::noContent << false
                                               << false << false << false;
        // Content of the wrong kind counts as none: a text body has no video address to play.
        QTest::newRow("video with text content") << lessonOf(LessonType::video, TextLessonContent{"x"}) << K::noContent
                                                 << false << false << false << false;
        // Missing content does not empty this pane, unlike video, quiz and text, because a PDF can
        // still come from the service address, as the next table shows.
        QTest::newRow("pdf without content") << lessonOf(LessonType::pdf, std::nullopt) << K::document << false << true
                                             << true << true;
        QTest::newRow("slides") << lessonOf(LessonType::powerPoint, PowerPointLessonContent{}) << K::document << false
                                << true << true << true;
        QTest::newRow("quiz") << lessonOf(LessonType::quiz, QuizLessonContent{.title = "Q"}) << K::quiz << false
                              << false << false << false;
        QTest::newRow("quiz without content") << lessonOf(LessonType::quiz, std::nullopt) << K::noContent << false
                                              << false << false << false;
        QTest::newRow("assignment") << lessonOf(LessonType::assignment, AssignmentLessonContent{.title = "A"})
                                    << K::assignment << false << false << false << false;
        QTest::newRow("text") << lessonOf(LessonType::text, TextLessonContent{"<p>x</p>"}) << K::text << false << false
                              << true << true;
        // Only the pane changes when a text lesson has no content. Overlay and stamp stay true, so
        // for text they follow the type and not the content.
        QTest::newRow("text without content") << lessonOf(LessonType::text, std::nullopt) << K::noContent << false
                                              << false << true << true;
    }
    void panes()
    {
        QFETCH(LessonDetail, lesson);
        QFETCH(LessonPaneKind, pane);
        QFETCH(bool, hosted);
        QFETCH(bool, toolbar);
        QFETCH(bool, overlays);
        QFETCH(bool, stamp);
        // The pane is chosen from the lesson itself and the other traits from its shape. Running
        // both on the same row keeps the two routes in agreement.
        const auto shape = LessonShape::of(lesson);
        QCOMPARE(lessonPaneKind(lesson, site()), pane);
        QCOMPARE(isHostedVideo(shape, site()), hosted);
        // The address must be present exactly when the lesson is a hosted video, so both calls
        // share one column.
        QCOMPARE(hostedVideoUrl(shape, site()).has_value(), hosted);
        QCOMPARE(hasDocumentToolbar(shape, site()), toolbar);
        QCOMPARE(overlaysCurriculum(shape, site()), overlays);
        QCOMPARE(shouldStampEmail(shape, site()), stamp);
    }

    void documentInputs_data()
    {
        QTest::addColumn<LessonDetail>("lesson");
        QTest::addColumn<QString>("url"); // null: the missing-file message
        QTest::addColumn<bool>("legacyHeaders");
        QTest::addColumn<int>("timeout"); // 0: the viewer's default
        QTest::addColumn<bool>("shareable");
        const QString service = kService.toString();
        // Slides carry no address here, so the service address is used, without the older site's
        // headers.
        QTest::newRow("slides: service address and bearer")
            << lessonOf(LessonType::powerPoint, PowerPointLessonContent{}) << service << false << 0 << false;
        QTest::newRow("pdf without content") << lessonOf(LessonType::pdf, std::nullopt) << service << false << 0 << false;
        // Sharing needs the lesson's own permission; the row above, without content, stays
        // unshareable at the same address.
        QTest::newRow("pdf, share allowed") << lessonOf(LessonType::pdf, PdfLessonContent{.allowShare = true}) << service
                                            << false << 0 << true;
        // The parameter decodes to /f/a.pdf and resolves on the viewer's host. An address on the
        // older site brings its headers and a time-out of 180 s with it.
        QTest::newRow("pdf from a viewer page naming its file")
            << lessonOf(LessonType::pdf,
                        PdfLessonContent{.sourceUrl = "https://files.example/pdfjs/web/viewer.html?file=%2Ff%2Fa.pdf",
                                         .allowShare = true})
            << "https://files.example/f/a.pdf" << true << 180 << true;
        // A source that is given but yields no file ends in the message. It does not fall back to
        // the service address, which is kept for lessons without a source.
        QTest::newRow("pdf from a viewer page naming no file")
            << lessonOf(LessonType::pdf, PdfLessonContent{.sourceUrl = "https://files.example/pdfjs/web/viewer.html"})
            << QString() << false << 0 << false;
        QTest::newRow("pdf source on another host")
            << lessonOf(LessonType::pdf, PdfLessonContent{.sourceUrl = "https://other.example/a.pdf"}) << QString()
            << false << 0 << false;
        // The value resolves to another viewer page, which is HTML and not a PDF. Only one step is
        // followed, so this ends in the message.
        QTest::newRow("file named by the viewer is itself a viewer")
            << lessonOf(LessonType::pdf,
                        PdfLessonContent{.sourceUrl = "https://files.example/pdfjs/web/viewer.html?file=%2Fpdfjs%2Fviewer.html"})
            << QString() << false << 0 << false;
        QTest::newRow("file: address named by the viewer is refused")
            << lessonOf(LessonType::pdf,
                        PdfLessonContent{.sourceUrl = "https://files.example/pdfjs/web/viewer.html?file=file%3A%2F%2F%2Fetc%2Fpasswd"})
            << QString() << false << 0 << false;
        // The same rule with a scheme that has no host: "javascript:" makes the value absolute, so
        // it does not resolve to a path on the PDF host.
        QTest::newRow("javascript: address named by the viewer is refused")
            << lessonOf(LessonType::pdf,
                        PdfLessonContent{.sourceUrl = "https://files.example/pdfjs/web/viewer.html?file=javascript%3Aalert(1)"})
            << QString() << false << 0 << false;
        // A plain link on the PDF host gets the same headers and time-out as a viewer page, but a
        // video lesson stays unshareable even when it shows a PDF.
        QTest::newRow("legacy PDF video: never shareable")
            << lessonOf(LessonType::video, VideoLessonContent{"https://files.example/docs/b.pdf"})
            << "https://files.example/docs/b.pdf" << true << 180 << false;
    }
    void documentInputs()
    {
        QFETCH(LessonDetail, lesson);
        QFETCH(QString, url);
        QFETCH(bool, legacyHeaders);
        QFETCH(int, timeout);
        QFETCH(bool, shareable);
        // The result holds either a message or the inputs for a pane. std::get throws on the wrong
        // one, so a mix-up fails the test instead of passing unseen.
        const auto inputs = documentPaneInputs(lesson, kService, site());
        // A message has no headers, time-out or sharing, so the last three columns of these rows
        // are fillers that are never compared.
        if (url.isNull()) {
            QCOMPARE(std::get<QString>(inputs), kMissingPdfFileMessage);
            return;
        }
        const auto &pane = std::get<DocumentPaneInputs>(inputs);
        QCOMPARE(pane.documentUrl, url);
        QCOMPARE(pane.headers == DocumentPaneInputs::Headers::legacySite, legacyHeaders);
        // An unset time-out is read as 0 seconds so that it can be compared with the table's plain
        // number.
        QCOMPARE(pane.loadTimeout.value_or(0s).count(), timeout);
        QCOMPARE(pane.shareable, shareable);
    }

    void layoutByWidth()
    {
        QVERIFY(!isWideLayout(1199));
        // The limit itself belongs to the wide layout: 1200 is wide, 1199 is not.
        QVERIFY(isWideLayout(1200));
        // The pane is not one fixed share of the width: 402 of 1200 is 33.5 %, 224 of 800 is 28 %,
        // and at 500 it has no width at all.
        QCOMPARE(curriculumPaneWidth(1200), 402);
        QCOMPARE(curriculumPaneWidth(800), 224);
        QCOMPARE(curriculumPaneWidth(500), 0);
        // The height follows a 16:9 frame, 1600 * 9 / 16 = 900, unless the second argument is
        // smaller: with 700 available the result is 700.
        QCOMPARE(framedPlayerHeight(1600, 2000), 900);
        QCOMPARE(framedPlayerHeight(1600, 700), 700);
    }

    void landscapeVideo_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("hosted");
        QTest::addColumn<bool>("landscape");
        // The one true row meets all the conditions: a hosted video, a window wider than tall, and
        // a width below the wide layout. Each row after it breaks a single one.
        QTest::newRow("1000 x 700 video") << QSize(1000, 700) << true << true;
        QTest::newRow("1000 x 1100 video") << QSize(1000, 1100) << true << false;
        // Still wider than tall, but 1300 is past the 1200 limit, so the wide layout applies
        // instead.
        QTest::newRow("1300 x 700 video") << QSize(1300, 700) << true << false;
        QTest::newRow("1000 x 700 text") << QSize(1000, 700) << false << false;
    }
    void landscapeVideo()
    {
        QFETCH(QSize, window);
        QFETCH(bool, hosted);
        QFETCH(bool, landscape);
        // The window's width fills the first two arguments, so the rows cover the case where both
        // are equal.
        QCOMPARE(isLandscapeVideoLayout(window.width(), window.width(), window.height(), hosted), landscape);
    }

    void articlePadding_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        // 1600 - 440 - 452 leaves a text column of 708. The right side is 12 more than the left in
        // every row.
        QTest::newRow("1600") << 1600 << 440 << 452;
        // In a narrow pane the sides shrink to 32 and 44, and the text gets the remaining 624.
        QTest::newRow("700") << 700 << 32 << 44;
        // 1400 - 402 - 16 = 982, and 982 - 131 - 143 is again 708: the column keeps its width and
        // the sides take up the difference.
        QTest::newRow("beside the curriculum at 1400") << (1400 - 402 - 16) << 131 << 143;
    }
    void articlePadding()
    {
        QFETCH(int, width);
        QFETCH(int, left);
        QFETCH(int, right);
        // The full name is needed because this test slot is also called articlePadding and hides
        // the free function inside the class.
        const ArticlePadding padding = vardek::course_content::articlePadding(width);
        // The values 36 and 64 are the same at every width. The extra parentheses stop the macro
        // from splitting the braces at their commas.
        QCOMPARE(padding, (ArticlePadding{left, 36, right, 64}));
    }

    void footerLabels()
    {
        // The short labels end at 599; from 600 on the full wording is used, and both buttons must
        // switch at the same width.
        QCOMPARE(previousLessonLabel(599), QString("Previous"));
        QCOMPARE(nextLessonLabel(599), QString("Next"));
        QCOMPARE(previousLessonLabel(600), QString("Previous lesson"));
        QCOMPARE(nextLessonLabel(600), QString("Next lesson"));
    }

    void coursePercent()
    {
        QCOMPARE(coursePercentLabel(std::nullopt), QString());
        // An outline without lessons gives no label, the same as having no outline, so no share of
        // zero lessons is ever computed.
        QCOMPARE(coursePercentLabel(CourseOutline{}), QString());
        // Each letter makes one lesson, and one d among four gives 1 / 4 = 25 %.
        QCOMPARE(coursePercentLabel(CourseOutline{.sections = {section("a", "dnnn")}}), QString("25%"));
        // With nothing done the label is empty and does not read "0%".
        QCOMPARE(coursePercentLabel(CourseOutline{.sections = {section("a", "nnnn")}}), QString());
    }

    void curriculumHeader_data()
    {
        QTest::addColumn<CourseOutline>("outline");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("context"); // null: none given
        QTest::addColumn<QString>("line");
        // Two sections of six lessons. Lesson ids are the section's id and a number from 1, so the
        // last one is b-6.
        const CourseOutline twelve{.sections = {section("a", "nnnnnn", "Bones"), section("b", "nnnnnn", "Joints")}};
        QTest::newRow("context, 3 / 12") << twelve << "a-3" << "ctx" << "ctx · 3 / 12";
        // Positions count through the whole course: six lessons in the first section plus two give
        // 8. Without a context, the title of the section holding the lesson is used.
        QTest::newRow("section title when no context") << twelve << "b-2" << QString() << "Joints · 8 / 12";
        // Empty is not the same as not given: the section title does not step in, and the
        // separator goes with the missing text.
        QTest::newRow("empty context is left out") << twelve << "a-1" << "" << "1 / 12";
        // An unknown lesson has no position, so only the total of 12 is left after the context.
        QTest::newRow("current lesson not listed") << twelve << "zz" << "ctx" << "ctx · 12";
        QTest::newRow("no lessons: the context alone") << CourseOutline{} << "zz" << "ctx" << "ctx";
    }
    void curriculumHeader()
    {
        QFETCH(CourseOutline, outline);
        QFETCH(QString, current);
        QFETCH(QString, context);
        QFETCH(QString, line);
        // The null test keeps the two cases apart. With isEmpty, the row with an empty context
        // would become "none given" and show the section title.
        const std::optional<QString> given = context.isNull() ? std::nullopt : std::optional<QString>(context);
        QCOMPARE(curriculumHeaderLine(outline, current, given), line);
    }

    void typeLabels()
    {
        QCOMPARE(curriculumTypeLabel(LessonType::powerPoint), QString("Slides"));
        QCOMPARE(curriculumTypeLabel(LessonType::text), QString("Article"));
    }

    void adminLessonMenuEntries_data()
    {
        // The type travels as a plain int because no metatype is declared for it at the top of the
        // file.
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("entries");
        const QStringList editOnly{"Edit lesson"};
        QTest::newRow("video") << int(LessonType::video) << editOnly;
        QTest::newRow("pdf") << int(LessonType::pdf) << editOnly;
        QTest::newRow("text") << int(LessonType::text) << editOnly;
        QTest::newRow("quiz") << int(LessonType::quiz) << QStringList{"Edit lesson", "Questions", "Attempts"};
        QTest::newRow("assignment") << int(LessonType::assignment) << QStringList{"Edit lesson", "Submissions"};
    }
    void adminLessonMenuEntries()
    {
        QFETCH(int, type);
        QFETCH(QStringList, entries);
        QStringList labels;
        // The int is turned back in two steps, first into the inner enum and then into the type
        // itself.
        for (AdminLessonAction action : adminLessonActions(LessonType(LessonType::Value(type)))) {
            labels << adminLessonActionLabel(action);
        }
        // Lists compare by position, so the order of the menu entries is checked as well as their
        // wording.
        QCOMPARE(labels, entries);
    }

    void shareFileName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        // The colon and the slash each become a space, runs of spaces shrink to one and the ends
        // are trimmed, giving "Module 3 Week 1" before the ending is added.
        QTest::newRow("separators become spaces") << " Module 3: Week/1 " << "Module 3 Week 1.pdf";
        // The ending is recognised in any letter case and kept as typed, so no second .pdf is
        // added.
        QTest::newRow(".PDF kept") << "Notes.PDF" << "Notes.PDF";
        // The slashes turn into spaces and trimming leaves nothing, so the stand-by name is used,
        // as for an empty title.
        QTest::newRow("only slashes") << "///" << "lesson.pdf";
        // A line break next to a quote gives two spaces in a row, which must shrink to one: "a b
        // c".
        QTest::newRow("line breaks and quotes") << "a\n\"b\"\r|c" << "a b c.pdf";
        QTest::newRow("empty") << "" << "lesson.pdf";
    }
    // What the page answers for the media position: a whole second count, never a negative one or
    // one past what a qint64 holds.
    void positionAnswers_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<qint64>("seconds");
        // The fraction is cut off, not rounded: 12.7 gives 12.
        QTest::newRow("number") << QVariant(12.7) << qint64(12);
        QTest::newRow("integer") << QVariant(3) << qint64(3);
        // Zero is a real position, the start of the media, and must stay apart from -1, which
        // means no usable answer.
        QTest::newRow("zero") << QVariant(0.0) << qint64(0);
        QTest::newRow("text") << QVariant(QStringLiteral("42")) << qint64(42);
        QTest::newRow("negative number") << QVariant(-1.5) << qint64(-1);
        // The result is the fixed mark -1 and not the value passed on. The row above could not
        // show this, since -1.5 cut to a whole number is -1 too.
        QTest::newRow("negative text") << QVariant(QStringLiteral("-7")) << qint64(-1);
        // NaN makes every ordering comparison false, so a plain "below zero" test would not catch
        // it.
        QTest::newRow("not a number") << QVariant(std::nan("")) << qint64(-1);
        QTest::newRow("infinite") << QVariant(std::numeric_limits<double>::infinity()) << qint64(-1);
        // Converting a double that does not fit into qint64 is undefined in C++, so the range must
        // be checked before the cast.
        QTest::newRow("past qint64") << QVariant(1e300) << qint64(-1);
        // The largest qint64 is 2^63 - 1, which a double cannot hold and rounds up to 2^63. The
        // upper bound therefore has to refuse equality, or this value would pass.
        QTest::newRow("2^63") << QVariant(9223372036854775808.0) << qint64(-1);
        QTest::newRow("words") << QVariant(QStringLiteral("soon")) << qint64(-1);
        // An empty QVariant converts to 0 as a number, so it has to be told apart from a real zero
        // before it is read.
        QTest::newRow("nothing") << QVariant() << qint64(-1);
    }

    void positionAnswers()
    {
        QFETCH(QVariant, answer);
        QFETCH(qint64, seconds);
        QCOMPARE(positionFromScriptAnswer(answer), seconds);
    }

    void shareFileName()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(pdfShareFileName(title), name);
    }
};

// The rules need no window, and QSize, QUrl and QVariant come from Qt's core, so the test runs
// without a display.
QTEST_GUILESS_MAIN(LessonPlayerRulesTest)
#include "tst_lesson_player_rules.moc"
