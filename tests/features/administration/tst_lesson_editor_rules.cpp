// The lesson editor's rules without widgets: reading stored content (every refusal of a value of
// the wrong shape), whole numbers, validation, the content object a save sends per kind, the due
// date under a fixed time zone across a change of summer time, the HTML body extraction against
// the pattern it stands for, strict UTF-8, and where previews read their documents.

#include "features/administration/courses/domain/lesson_editor_rules.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <cstdlib>
#include <ctime>

using namespace vardek;
using namespace vardek::admin_courses;
using Field = LessonTextField;

namespace {

QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

QByteArray payloadText(const LessonFormValues &values)
{
    const LessonPayloadResult result = buildLessonPayload(values);
    if (const auto *refusal = std::get_if<LessonPayloadRefusal>(&result)) {
        return "refused: " + refusal->notice.toUtf8();
    }
    return std::get<json::OrderedJsonObject>(result).toJson();
}

course_content::LegacySite site()
{
    return {QUrl("https://legacy.example"), "video.legacy.example", "pdf.legacy.example"};
}

} // namespace

class TestLessonEditorRules : public QObject {
    Q_OBJECT

private slots:
    // Each stored value lands in its field only when it has the expected shape.
    void readingStoredContent_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");

        const auto row = [](const char *name, const char *json, const char *expected) {
            QTest::newRow(name) << QByteArray(json) << QString::fromUtf8(expected);
        };
        row("integer fills", "{\"durationSeconds\": 600}", "duration=600");
        row("integral real reads as integer", "{\"durationSeconds\": 80.0}", "duration=80");
        row("fraction left empty", "{\"durationSeconds\": 12.5}", "duration=");
        row("text integer left empty", "{\"passingScorePercent\": \"60\"}", "passing=");
        row("null integer left empty", "{\"maxAttempts\": null}", "attempts=");
        row("beyond 64 bits left empty", "{\"maxScore\": 9223372036854775808}", "maxScore=");
        row("per page 25 clamps to 10", "{\"questionsPerPage\": 25}", "perPage=10");
        row("per page -3 clamps to 0", "{\"questionsPerPage\": -3}", "perPage=0");
        row("per page absent is 1", "{}", "perPage=1");
        row("per page null is 1", "{\"questionsPerPage\": null}", "perPage=1");
        row("per page text is 1", "{\"questionsPerPage\": \"3\"}", "perPage=1");
        row("check absent on", "{}", "check=true");
        row("check false off", "{\"allowCheck\": false}", "check=false");
        row("check text false stays on", "{\"allowCheck\": \"false\"}", "check=true");
        row("share only when true", "{\"allowShare\": \"true\"}", "share=false");
        row("due date parsed", "{\"dueAt\": \"2026-03-29T00:30:00.000Z\"}", "due=2026-03-29T00:30:00.000Z");
        row("due date soon is none", "{\"dueAt\": \"soon\"}", "due=null");
        row("due date empty is none", "{\"dueAt\": \"\"}", "due=null");
        row("due date number is none", "{\"dueAt\": 5}", "due=null");
        row("player url number in text form", "{\"playerUrl\": 5}", "player=5");
        row("player url null empty", "{\"playerUrl\": null}", "player=");
        row("empty key is none", "{\"documentObjectKey\": \"\"}", "key=null");
        row("key of another type is none", "{\"documentObjectKey\": 7}", "key=null");
    }
    void readingStoredContent()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        const LessonFormValues values = lessonFormValuesOf(LessonType::quiz, "T", object(content));
        const QMap<QString, QString> read{
            {"duration", values.text(Field::duration)},
            {"passing", values.text(Field::passingScore)},
            {"attempts", values.text(Field::maxAttempts)},
            {"maxScore", values.text(Field::maxScore)},
            {"perPage", QString::number(values.questionsPerPage)},
            {"check", values.allowCheck ? "true" : "false"},
            {"share", values.allowShare ? "true" : "false"},
            {"due", values.dueAt ? dueAtWireText(*values.dueAt) : "null"},
            {"player", values.text(Field::playerUrl)},
            {"key", values.documentObjectKey.value_or("null")},
        };
        const QString name = expected.section('=', 0, 0);
        QCOMPARE(name + '=' + read.value(name), expected);
    }

    void absentContentReadsAsEmpty()
    {
        LessonFormValues expected = newLessonFormValues();
        expected.type = LessonType::pdf;
        expected.text(Field::title) = "Reading";
        QCOMPARE(lessonFormValuesOf(LessonType::pdf, "Reading", std::nullopt), expected);
    }

    void wholeNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("value");
        QTest::newRow("plain") << "7" << true << qint64(7);
        QTest::newRow("plus sign") << "+7" << true << qint64(7);
        QTest::newRow("minus") << "-1" << true << qint64(-1);
        QTest::newRow("zero") << "0" << true << qint64(0);
        QTest::newRow("maximum") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
        QTest::newRow("minimum") << "-9223372036854775808" << true << std::numeric_limits<qint64>::min();
        QTest::newRow("one past maximum") << "9223372036854775808" << false << qint64(0);
        QTest::newRow("one past minimum") << "-9223372036854775809" << false << qint64(0);
        QTest::newRow("fraction") << "12.5" << false << qint64(0);
        QTest::newRow("inner space") << "1 2" << false << qint64(0);
        QTest::newRow("surrounding spaces") << " 7 " << false << qint64(0);
        QTest::newRow("sign alone") << "+" << false << qint64(0);
        QTest::newRow("two signs") << "+-7" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0667") << false << qint64(0);
        QTest::newRow("full-width digits") << QString::fromUtf8("\uFF17") << false << qint64(0);
        QTest::newRow("exponent") << "1e3" << false << qint64(0);
    }
    void wholeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, value);
        const std::optional<qint64> parsed = parseInt(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid) {
            QCOMPARE(*parsed, value);
        }
    }

    // The field trims before it checks: " 7 " passes and is sent as 7, inner spaces do not.
    void wholeNumberFieldTrims()
    {
        QCOMPARE(wholeNumberFieldError(" 7 "), std::nullopt);
        QCOMPARE(wholeNumberFieldError("   "), std::nullopt);
        QCOMPARE(wholeNumberFieldError("12.5"), QString("Enter a whole number"));
        QCOMPARE(wholeNumberFieldError(QString::fromUtf8("\u0661\u0662")), QString("Enter a whole number"));
        LessonFormValues values = newLessonFormValues();
        values.text(Field::playerUrl) = "https://player.example/v/1";
        values.text(Field::duration) = " +7 ";
        QCOMPARE(payloadText(values), QByteArray("{\"playerUrl\":\"https://player.example/v/1\",\"durationSeconds\":7}"));
    }

    void validation_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const auto video = int(LessonType::video);
        QTest::newRow("title spaces") << video << int(Field::title) << "   " << "Title is required";
        QTest::newRow("title 201") << video << int(Field::title) << QString(201, 'a') << "Must be at most 200 characters";
        QTest::newRow("player empty") << video << int(Field::playerUrl) << " " << "Player URL is required";
        QTest::newRow("player ftp") << video << int(Field::playerUrl) << "ftp://player.example/v/1" << "Enter a valid URL";
        QTest::newRow("player no path") << video << int(Field::playerUrl) << "https://player.example" << "Enter a valid URL";
        QTest::newRow("player relative") << video << int(Field::playerUrl) << "player.example/v/1" << "Enter a valid URL";
        QTest::newRow("body spaces") << int(LessonType::text) << int(Field::bodyHtml) << "  \n " << "Body is required";
        QTest::newRow("quiz fraction") << int(LessonType::quiz) << int(Field::timeLimit) << "12.5" << "Enter a whole number";
        QTest::newRow("assignment score") << int(LessonType::assignment) << int(Field::maxScore) << "ten" << "Enter a whole number";
    }
    void validation()
    {
        QFETCH(int, type);
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, error);
        LessonFormValues values = newLessonFormValues();
        values.type = LessonType::Value(type);
        values.text(Field::title) = "Lesson";
        values.text(Field::playerUrl) = "https://player.example/v/1";
        values.text(Field::bodyHtml) = "<p>x</p>";
        values.text(Field(field)) = text;
        QCOMPARE(lessonFormErrors(values), (QList<LessonFieldError>{{Field(field), error}}));
    }

    // Fields of another kind are not judged.
    void otherKindsFieldsAreNotValidated()
    {
        LessonFormValues values = newLessonFormValues();
        values.type = LessonType::pdf;
        values.text(Field::title) = "Reading";
        values.text(Field::timeLimit) = "not a number";
        QVERIFY(lessonFormErrors(values).isEmpty());
    }

    void payloads_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QByteArray>("sent");
        const auto row = [](const char *name, LessonType type, const char *stored, QStringList typed, const char *sent) {
            QTest::newRow(name) << int(type) << QByteArray(stored) << typed << QByteArray(sent);
        };
        row("video", LessonType::video, "{}", {"playerUrl= https://p.example/v/1 "}, "{\"playerUrl\":\"https://p.example/v/1\"}");
        row("pdf without document", LessonType::pdf, "{}", {}, "refused: Upload a PDF document first.");
        row("pdf source only", LessonType::pdf, "{\"sourceUrl\":\"https://pdf.legacy.example/a.pdf\"}", {},
            "{\"sourceUrl\":\"https://pdf.legacy.example/a.pdf\",\"allowShare\":false}");
        row("pdf key and source", LessonType::pdf, "{\"documentObjectKey\":\"k1\",\"sourceUrl\":\"s\",\"allowShare\":true}",
            {"pageCount=12"}, "{\"documentObjectKey\":\"k1\",\"sourceUrl\":\"s\",\"pageCount\":12,\"allowShare\":true}");
        row("powerpoint source does not count", LessonType::powerPoint, "{\"sourceUrl\":\"s\"}", {},
            "refused: Upload a PowerPoint document first.");
        row("powerpoint", LessonType::powerPoint, "{\"documentObjectKey\":\"k2\",\"slideCount\":30}", {},
            "{\"documentObjectKey\":\"k2\",\"slideCount\":30}");
        row("quiz example", LessonType::quiz, "{\"questionsPerPage\":3}", {"timeLimit=600", "maxAttempts=2"},
            "{\"title\":\"Lesson\",\"timeLimitSeconds\":600,\"maxAttempts\":2,\"questionsPerPage\":3,\"allowCheck\":true,\"shuffleQuestions\":false,\"shuffleAnswers\":false}");
        row("quiz stored text score omitted", LessonType::quiz, "{\"passingScorePercent\":\"60\",\"randomQuestionCount\":4}", {},
            "{\"title\":\"Lesson\",\"questionsPerPage\":1,\"allowCheck\":true,\"shuffleQuestions\":false,\"shuffleAnswers\":false,\"randomQuestionCount\":4}");
        row("quiz no range checks", LessonType::quiz, "{}", {"passingScore=150", "timeLimit=-1"},
            "{\"title\":\"Lesson\",\"timeLimitSeconds\":-1,\"passingScorePercent\":150,\"questionsPerPage\":1,\"allowCheck\":true,\"shuffleQuestions\":false,\"shuffleAnswers\":false}");
        row("assignment blank description", LessonType::assignment, "{}", {"assignmentDescription=   "},
            "{\"title\":\"Lesson\",\"allowLateSubmission\":false}");
        row("assignment full", LessonType::assignment,
            "{\"dueAt\":\"2026-05-01T10:00:00Z\",\"allowLateSubmission\":true}", {"assignmentDescription= Essay ", "maxScore=20"},
            "{\"title\":\"Lesson\",\"description\":\"Essay\",\"dueAt\":\"2026-05-01T10:00:00.000Z\",\"maxScore\":20,\"allowLateSubmission\":true}");
        row("text body kept as typed", LessonType::text, "{}", {"bodyHtml=  <p>x</p>  "}, "{\"bodyHtml\":\"  <p>x</p>  \"}");
    }
    void payloads()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, typed);
        QFETCH(QByteArray, sent);
        LessonFormValues values = lessonFormValuesOf(LessonType::Value(type), " Lesson ", object(stored));
        const QMap<QString, Field> fields{{"playerUrl", Field::playerUrl},     {"pageCount", Field::pageCount},
                                          {"timeLimit", Field::timeLimit},     {"maxAttempts", Field::maxAttempts},
                                          {"passingScore", Field::passingScore}, {"maxScore", Field::maxScore},
                                          {"assignmentDescription", Field::assignmentDescription},
                                          {"bodyHtml", Field::bodyHtml}};
        for (const QString &entry : typed) {
            values.text(fields.value(entry.section('=', 0, 0))) = entry.section('=', 1);
        }
        QCOMPARE(payloadText(values), sent);
    }

    // Every value of the signature counts, the file names and busy flags do not exist in it.
    void signatureFollowsEveryValue()
    {
        const LessonFormValues start = newLessonFormValues();
        QList<std::function<void(LessonFormValues &)>> changes{
            [](LessonFormValues &v) { v.text(Field::maxScore) = "1"; },
            [](LessonFormValues &v) { v.documentObjectKey = "k"; },
            [](LessonFormValues &v) { v.sourceUrl = "https://pdf.legacy.example/a.pdf"; },
            [](LessonFormValues &v) { v.allowShare = true; },
            [](LessonFormValues &v) { v.questionsPerPage = 0; },
            [](LessonFormValues &v) { v.allowCheck = false; },
            [](LessonFormValues &v) { v.shuffleAnswers = true; },
            [](LessonFormValues &v) { v.dueAt = QDateTime::currentDateTime(); },
            [](LessonFormValues &v) { v.allowLateSubmission = true; },
            [](LessonFormValues &v) { v.strategy = ContentEditStrategy::copy; },
            [](LessonFormValues &v) { v.type = LessonType::quiz; },
        };
        for (const auto &change : changes) {
            LessonFormValues changed = start;
            change(changed);
            QVERIFY(changed.signature() != start.signature());
        }
    }

    // The process runs in Europe/Berlin (see main): summer time began on 29 March 2026 at 02:00.
    void dueDateAcrossSummerTime_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("dismissed");
        QTest::addColumn<QString>("wire");
        QTest::newRow("winter, dismissed time") << QDate(2026, 3, 28) << QTime() << true << "2026-03-28T22:59:00.000Z";
        QTest::newRow("summer, dismissed time") << QDate(2026, 3, 29) << QTime() << true << "2026-03-29T21:59:00.000Z";
        QTest::newRow("before the change") << QDate(2026, 3, 29) << QTime(1, 30) << false << "2026-03-29T00:30:00.000Z";
        QTest::newRow("after the change") << QDate(2026, 3, 29) << QTime(3, 30) << false << "2026-03-29T01:30:00.000Z";
        QTest::newRow("autumn") << QDate(2026, 10, 26) << QTime(9, 5, 42) << false << "2026-10-26T08:05:00.000Z";
    }
    void dueDateAcrossSummerTime()
    {
        QFETCH(QDate, day);
        QFETCH(QTime, time);
        QFETCH(bool, dismissed);
        QFETCH(QString, wire);
        const QDateTime due = dueAtFromPick(day, dismissed ? std::nullopt : std::optional<QTime>(time));
        QCOMPARE(dueAtWireText(due), wire);
        // Read back, the stored instant shows the same local day and time.
        const std::optional<QDateTime> read = readDueAt(QJsonValue(wire));
        QVERIFY(read);
        QCOMPARE(read->date(), day);
        QCOMPARE(read->time().toString("HH:mm"), dismissed ? QString("23:59") : time.toString("HH:mm"));
    }

    void dueDatePickerRange()
    {
        const auto [first, last] = admin_courses::dueDatePickerRange(QDateTime(QDate(2026, 12, 18), QTime(15, 0)));
        QCOMPARE(first, QDate(2025, 1, 1));
        QCOMPARE(last, QDate(2031, 1, 1));
    }

    void questionsPerPageLabels()
    {
        QCOMPARE(questionsPerPageLabel(0), QString("All on one page"));
        QCOMPARE(questionsPerPageLabel(1), QString("1 question"));
        QCOMPARE(questionsPerPageLabel(10), QString("10 questions"));
    }

    // The extraction gives what the pattern "<body\b[^>]*>([\s\S]*)</body>" gives, in linear time.
    void htmlBody_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("body");
        const QString bom(QChar(0xFEFF));
        QTest::newRow("full document with bom")
            << bom + "<!doctype html><html><head><title>T</title></head><body class=\"a\" data-x='1'>\n <p>Hi</p>\n</body></html>"
            << "<p>Hi</p>";
        QTest::newRow("fragment") << "  <p>One</p><p>Two</p>\n" << "<p>One</p><p>Two</p>";
        QTest::newRow("upper case") << "<HTML><BODY>Text</BODY></HTML>" << "Text";
        QTest::newRow("mixed case") << "<Body id=x>Text</bOdY>" << "Text";
        QTest::newRow("greedy to last close") << "<body>a</body>b</body>" << "a</body>b";
        QTest::newRow("first open tag") << "<body>a<body x>b</body>" << "a<body x>b";
        QTest::newRow("bodyx is no body") << "<bodyx>a</body>" << "<bodyx>a</body>";
        QTest::newRow("bodyx then body") << "<bodyx>a<body>b</body>" << "b";
        QTest::newRow("body- is a body") << "<body-x>a</body>" << "a";
        QTest::newRow("no close") << "<body>open only" << "<body>open only";
        QTest::newRow("close before open") << "</body><body>x" << "</body><body>x";
        QTest::newRow("open tag without end") << "<body class='a'</body>" << "<body class='a'</body>";
        QTest::newRow("white space only") << "<body> \n\t </body>" << "";
        QTest::newRow("second bom kept") << bom + bom + "<p>x</p>" << bom + "<p>x</p>";
        QTest::newRow("nul bytes kept") << QString("<body>a") + QChar(0) + "b</body>" << QString("a") + QChar(0) + "b";
        QTest::newRow("bare body at end") << "x<body" << "x<body";
        QTest::newRow("empty") << "" << "";
    }
    void htmlBody()
    {
        QFETCH(QString, text);
        QFETCH(QString, body);
        QCOMPARE(htmlBodyFromUploadedFile(text), body);

        // The pattern the extraction stands for, on the same input.
        QString expected = text;
        expected.remove(QRegularExpression(QStringLiteral("^\\x{FEFF}")));
        expected = expected.trimmed();
        const QRegularExpression pattern(QStringLiteral("<body\\b[^>]*>([\\s\\S]*)</body>"),
                                         QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = pattern.match(expected);
        if (match.hasMatch()) {
            expected = match.captured(1);
        }
        QCOMPARE(htmlBodyFromUploadedFile(text), expected.trimmed());
    }

    void strictUtf8()
    {
        QCOMPARE(decodeHtmlFileBytes("<p>caf\xc3\xa9</p>"), QString::fromUtf8("<p>café</p>"));
        QCOMPARE(decodeHtmlFileBytes("\xef\xbb\xbf<p>x</p>"), QString(QChar(0xFEFF)) + "<p>x</p>");
        QCOMPARE(decodeHtmlFileBytes(QByteArray("a\0b", 3)), QString("a") + QChar(0) + "b");
        QCOMPARE(decodeHtmlFileBytes("<p>\xe9</p>"), std::nullopt);
        QCOMPARE(decodeHtmlFileBytes("\xc0\xaf"), std::nullopt);
        QCOMPARE(decodeHtmlFileBytes("cut \xe2\x82"), std::nullopt);
        QCOMPARE(decodeHtmlFileBytes("\xed\xa0\x80"), std::nullopt);
    }

    void pdfPreviewSources_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("fileUrl");
        using Kind = PdfPreviewSource::Kind;
        const auto row = [](const char *name, const char *json, Kind kind, const char *file = "") {
            QTest::newRow(name) << QByteArray(json) << int(kind) << QString(file);
        };
        row("file in query", "{\"sourceUrl\":\"https://pdf.legacy.example/pdfjs/web/viewer.html?file=/files/a.pdf\"}",
            Kind::legacyFile, "https://pdf.legacy.example/files/a.pdf");
        row("file in fragment", "{\"sourceUrl\":\"https://pdf.legacy.example/pdfjs/web/viewer.html#file=https://pdf.legacy.example/b.pdf\"}",
            Kind::legacyFile, "https://pdf.legacy.example/b.pdf");
        row("direct file", "{\"sourceUrl\":\" https://pdf.legacy.example/c.pdf \"}", Kind::legacyFile,
            "https://pdf.legacy.example/c.pdf");
        row("file missing", "{\"sourceUrl\":\"https://pdf.legacy.example/pdfjs/web/viewer.html\"}", Kind::missingFile);
        row("file is a viewer", "{\"sourceUrl\":\"https://pdf.legacy.example/pdfjs/web/viewer.html?file=/pdfjs/web/viewer.html\"}",
            Kind::missingFile);
        row("other host", "{\"sourceUrl\":\"https://elsewhere.example/a.pdf\"}", Kind::missingFile);
        row("file scheme", "{\"sourceUrl\":\"https://pdf.legacy.example/pdfjs/web/viewer.html?file=file:///etc/passwd\"}",
            Kind::missingFile);
        row("data scheme", "{\"sourceUrl\":\"https://pdf.legacy.example/pdfjs/web/viewer.html?file=data:application/pdf,x\"}",
            Kind::missingFile);
        row("ftp scheme", "{\"sourceUrl\":\"https://pdf.legacy.example/pdfjs/web/viewer.html?file=ftp://pdf.legacy.example/a.pdf\"}",
            Kind::missingFile);
        row("blank", "{\"sourceUrl\":\"   \"}", Kind::lessonDocument);
        row("null", "{\"sourceUrl\":null}", Kind::lessonDocument);
        row("not a text", "{\"sourceUrl\":5}", Kind::lessonDocument);
        row("absent", "{\"documentObjectKey\":\"k\"}", Kind::lessonDocument);
    }
    void pdfPreviewSources()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, kind);
        QFETCH(QString, fileUrl);
        const PdfPreviewSource source = pdfPreviewSource(object(content), site());
        QCOMPARE(int(source.kind), kind);
        QCOMPARE(source.fileUrl, fileUrl);
    }

    void videoPreviewOnThePdfHost()
    {
        QCOMPARE(videoPreviewPdfSource("https://player.example/v/1", site()), std::nullopt);
        const auto pdf = videoPreviewPdfSource("https://pdf.legacy.example/pdfjs/web/viewer.html?file=/x.pdf", site());
        QVERIFY(pdf);
        QCOMPARE(pdf->fileUrl, QString("https://pdf.legacy.example/x.pdf"));
        QCOMPARE(videoPreviewPdfSource("https://pdf.legacy.example/pdfjs/web/viewer.html", site())->kind,
                 PdfPreviewSource::Kind::missingFile);
    }
};

int main(int argc, char **argv)
{
    // A fixed zone with summer time, before Qt reads the local zone.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QCoreApplication app(argc, argv);
    TestLessonEditorRules test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lesson_editor_rules.moc"
