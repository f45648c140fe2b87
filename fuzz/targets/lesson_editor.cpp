// Fuzz entry: the lesson editor's readers of outside input: a lesson's stored content (every kind
// value read, then the content object a save would send), whole numbers, the stored due date, and
// an HTML file's bytes (strict UTF-8, then the body extraction, held against the pattern it
// stands for on small inputs).

#include "features/administration/courses/domain/lesson_editor_rules.h"
#include "fuzz_input.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

// The same bytes are used three ways: parsed as JSON, taken as text by fuzz::text, and decoded as
// an HTML file. An input that is no JSON object skips only the first part.
int fuzzLessonEditor(const uint8_t *data, size_t size)
{
    using namespace vardek;
    using namespace vardek::admin_courses;
    const QByteArray input = fuzz::bytes(data, size);
    const QJsonDocument document = QJsonDocument::fromJson(input);
    if (document.isObject()) {
        // The object is read as every lesson type in turn, whatever type it was written for, so
        // content that does not fit the type is covered too.
        for (const LessonType::Value type : LessonType::values) {
            LessonFormValues values = lessonFormValuesOf(type, QStringLiteral("Title"), document.object());
            VARDEK_FUZZ_CHECK(values.questionsPerPage >= 0 && values.questionsPerPage <= 10);
            (void)values.signature();
            (void)lessonFormErrors(values);
            const LessonPayloadResult payload = buildLessonPayload(values);
            // get_if gives null when the result holds something other than a payload object; only
            // a built payload has to parse back as a JSON object.
            if (const auto *object = std::get_if<json::OrderedJsonObject>(&payload)) {
                VARDEK_FUZZ_CHECK(QJsonDocument::fromJson(object->toJson()).isObject());
            }
        }
        (void)pdfPreviewSource(document.object(),
                               course_content::LegacySite{QUrl(QStringLiteral("https://legacy.example")),
                                                          QStringLiteral("video.legacy.example"),
                                                          QStringLiteral("pdf.legacy.example")});
    }
    const QString text = fuzz::text(data, size);
    // The number must print as it was typed, apart from a leading plus: "+7" gives 7 and is
    // compared with "7". Texts with a leading zero are excused, since "007" prints as "7" and "-0"
    // as "0".
    if (const std::optional<qint64> number = parseInt(text)) {
        VARDEK_FUZZ_CHECK(QString::number(*number) == (text.startsWith(u'+') ? text.mid(1) : text)
                          || text.contains(QRegularExpression(QStringLiteral("^[+-]?0"))));
    }
    (void)readDueAt(QJsonValue(text));
    if (const std::optional<QString> decoded = decodeHtmlFileBytes(input)) {
        const QString body = htmlBodyFromUploadedFile(*decoded);
        VARDEK_FUZZ_CHECK(body.size() <= decoded->size());
    }
    const QString body = htmlBodyFromUploadedFile(text);
    // The size limit bounds the pattern's backtracking. Valid UTF-16 is required because
    // QRegularExpression does not match an invalid subject, which would make the comparison
    // meaningless.
    if (text.size() <= 256 && text.isValidUtf16()) {
        QString expected = text;
        // One byte order mark goes first, because trimmed() does not count U+FEFF as a space and
        // would stop at it.
        if (expected.startsWith(QChar(0xFEFF))) {
            expected.remove(0, 1);
        }
        expected = expected.trimmed();
        // The capture is greedy and runs to the last closing tag: "<body>a</body>b</body>" gives
        // "a</body>b". Without a match the whole trimmed text is expected.
        static const QRegularExpression pattern(QStringLiteral("<body\\b[^>]*>([\\s\\S]*)</body>"),
                                                QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = pattern.match(expected);
        if (match.hasMatch()) {
            expected = match.captured(1);
        }
        VARDEK_FUZZ_CHECK(body == expected.trimmed());
    }
    return 0;
}
