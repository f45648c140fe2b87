#pragma once

// The lesson editor's rules, without widgets: the values its form holds for the six lesson kinds,
// how they are read from a lesson's stored content, validated, compared (the dirty signature) and
// turned into the content object a save sends; the due date of assignments; the extraction of an
// HTML file's body; and where a preview reads its document from.

#include "core/network/json_write.h"
#include "features/administration/courses/domain/course_structure.h"
#include "features/course_content/domain/embed_player_policy.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>
#include <variant>

namespace vardek::admin_courses {

// The twelve text fields of the form, in the order of the signature.
enum class LessonTextField {
    title,
    playerUrl,
    duration,
    pageCount,
    slideCount,
    bodyHtml,
    timeLimit,
    passingScore,
    maxAttempts,
    randomQuestionCount,
    assignmentDescription,
    maxScore,
};
inline constexpr int kLessonTextFieldCount = 12;

// Everything the form holds that counts for its dirty state and for a save.
struct LessonFormValues {
    LessonType type = LessonType::video;
    std::array<QString, kLessonTextFieldCount> texts{};
    std::optional<QString> documentObjectKey{};
    std::optional<QString> sourceUrl{};
    bool allowShare = false;
    int questionsPerPage = 1;
    bool allowCheck = true;
    bool shuffleQuestions = false;
    bool shuffleAnswers = false;
    // Local time, seconds zero when picked.
    std::optional<QDateTime> dueAt{};
    bool allowLateSubmission = false;
    ContentEditStrategy strategy{};

    QString &text(LessonTextField field) { return texts[std::size_t(field)]; }
    const QString &text(LessonTextField field) const { return texts[std::size_t(field)]; }

    // The values joined by U+0001: the twelve texts, the key and the source address ("null" when
    // none), the switches and the paging, the due date, the strategy's and the kind's names.
    QString signature() const;

    friend bool operator==(const LessonFormValues &, const LessonFormValues &) = default;
};

// A new lesson: every field empty, video, one question per page, Check on.
LessonFormValues newLessonFormValues();
// Reads every kind value of a stored content object (none reads as an empty object) into
// `values`, whatever the kind; the title, kind and strategy stay as they are.
void readLessonContent(LessonFormValues &values, const std::optional<QJsonObject> &content);
// The form of an edited lesson: its kind, title and content.
LessonFormValues lessonFormValuesOf(LessonType type, const QString &title, const std::optional<QJsonObject> &content);

// A whole number: an optional sign and ASCII digits only, within the 64-bit range. No trimming.
std::optional<qint64> parseInt(const QString &text);

// Validation messages, or none when the value passes.
inline constexpr int kLessonTitleLimit = 200;
std::optional<QString> lessonTitleError(const QString &title);
std::optional<QString> playerUrlError(const QString &url);
// An empty trimmed text passes; otherwise the trimmed text must be a whole number.
std::optional<QString> wholeNumberFieldError(const QString &text);
std::optional<QString> bodyHtmlError(const QString &body);
// Every error of the title and of the kind's fields, by field.
struct LessonFieldError {
    LessonTextField field;
    QString message;
    friend bool operator==(const LessonFieldError &, const LessonFieldError &) = default;
};
QList<LessonFieldError> lessonFormErrors(const LessonFormValues &values);

// A player address the preview may open: trimmed, parses, an absolute path, begins with "http".
bool isPreviewablePlayerUrl(const QString &url);

// The content object of a save in the documented key order, or the notice that refuses it.
struct LessonPayloadRefusal {
    QString notice;
};
using LessonPayloadResult = std::variant<json::OrderedJsonObject, LessonPayloadRefusal>;
LessonPayloadResult buildLessonPayload(const LessonFormValues &values);

// The due date as the service stores it: the UTC instant in "YYYY-MM-DDTHH:MM:SS.mmmZ".
QString dueAtWireText(const QDateTime &dueAt);
// A stored "dueAt": a non-empty text read as an ISO-8601 date-time, in local time; none otherwise.
std::optional<QDateTime> readDueAt(const QJsonValue &value);
// The picked day at the picked time in local time, seconds zero; 23:59 when no time was picked.
QDateTime dueAtFromPick(QDate day, std::optional<QTime> time);
// The range the due-date picker offers: 1 January of the year before `now` to 1 January of the
// fifth year after it.
std::pair<QDate, QDate> dueDatePickerRange(const QDateTime &now);

// The "Questions per page" options: 0 "All on one page", 1 "1 question", n " questions".
QString questionsPerPageLabel(int count);

// The text to put into the body field: the inner part of the body element (from the first
// `<body…>` tag to the last `</body>`, case-insensitive), or the whole text when there is none;
// one leading byte-order mark removed; trimmed. Linear in the text's length.
QString htmlBodyFromUploadedFile(const QString &text);

// The HTML file limit: exactly this many bytes are read, one more is refused.
inline constexpr qint64 kHtmlFileByteLimit = 2097152;
// The file's bytes as strict UTF-8; none when they are not.
std::optional<QString> decodeHtmlFileBytes(const QByteArray &bytes);

// Where the administrators' PDF preview reads from.
struct PdfPreviewSource {
    enum class Kind {
        // The lesson's document on the service, with the bearer header.
        lessonDocument,
        // A PDF of the older site (`fileUrl`), with that site's headers and a 180 s time-out.
        legacyFile,
        // The older site's link names no file the app may read.
        missingFile,
    };
    Kind kind = Kind::lessonDocument;
    QString fileUrl{};
    friend bool operator==(const PdfPreviewSource &, const PdfPreviewSource &) = default;
};
// By the content's "sourceUrl" (a text, trimmed; anything else counts as none).
PdfPreviewSource pdfPreviewSource(const std::optional<QJsonObject> &content, const course_content::LegacySite &site);
// The video preview of an address on the older site's PDF host shows that PDF: legacyFile or
// missingFile; any other address is played (lessonDocument is not used here: nullopt).
std::optional<PdfPreviewSource> videoPreviewPdfSource(const QString &playerUrl, const course_content::LegacySite &site);

} // namespace vardek::admin_courses
