/*
 * Carries a lesson through its form as one LessonFormValues: stored JSON is read into it, its
 * signature is compared for changes, its fields are checked, and a payload is built from it.
 * Reading is lenient, so a missing or mistyped member becomes an empty field or a default instead
 * of an error. The checks belong before the payload, because building it leaves out a number that
 * does not parse without reporting it. Due dates are local time in the form and UTC text in JSON.
 * The remaining functions extract the body of an HTML file and choose the source of a PDF preview.
 */
#include "features/administration/courses/domain/lesson_editor_rules.h"

#include "core/utils/utc_instant.h"
#include "core/utils/validators.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QUrl>

#include <limits>

namespace vardek::admin_courses {

namespace {

using Field = LessonTextField;

// Keeps neighbouring values apart in the signature: without it the texts "ab", "c" and "a", "bc"
// would join to the same string.
const QChar kSeparator(0x0001);

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString orNull(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("null");
}

// The reading rule of texts: absent or null gives empty, anything else its text form.
QString readText(const QJsonObject &content, QStringView key)
{
    const QJsonValue value = content.value(key);
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return {};
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return flag(value.toBool());
    // Numbers go through the project's JSON writer, so the field shows them as that writer would
    // send them.
    case QJsonValue::Double: {
        QByteArray out;
        json::writeValue(out, value);
        return QString::fromUtf8(out);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

std::optional<qint64> readInteger(const QJsonObject &content, QStringView key)
{
    const QJsonValue value = content.value(key);
    // A number that is not an integer is refused, not rounded, and so is a number held as text.
    // Callers then show an empty field or use their default.
    if (!value.isDouble() || !json::holdsInteger(value)) {
        return std::nullopt;
    }
    return value.toInteger();
}

// The reading rule of integers: only an integer value fills the field.
QString intText(const QJsonObject &content, QStringView key)
{
    const std::optional<qint64> number = readInteger(content, key);
    return number ? QString::number(*number) : QString();
}

// The key rule: a non-empty text, else none.
std::optional<QString> readKey(const QJsonObject &content, QStringView key)
{
    const QJsonValue value = content.value(key);
    if (!value.isString() || value.toString().isEmpty()) {
        return std::nullopt;
    }
    return value.toString();
}

// Only a real JSON true counts; absent, null, the text "true" and the number 1 all read as false.
bool readTrue(const QJsonObject &content, QStringView key)
{
    const QJsonValue value = content.value(key);
    return value.isBool() && value.toBool();
}

// Adds the integer of a field when its trimmed text is not empty.
void addEntered(json::OrderedJsonObject &object, QStringView key, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    // Text that is no whole number adds no key at all. wholeNumberFieldError applies the same trim
    // and the same parser, so such text is reported there.
    if (const std::optional<qint64> number = parseInt(trimmed)) {
        object.add(key, QJsonValue(*number));
    }
}

bool hasAbsolutePathAndHttp(const QString &trimmed)
{
    const QUrl url(trimmed, QUrl::StrictMode);
    return url.isValid() && url.path().startsWith(u'/') && trimmed.startsWith(QStringLiteral("http"));
}

} // namespace

// Covers the fields of all kinds, not just the current one, so text left in a field of another
// kind still changes the result. The order is fixed: two signatures can be compared only when both
// are built by this method.
QString LessonFormValues::signature() const
{
    QStringList parts;
    parts.reserve(kLessonTextFieldCount + 12);
    for (const QString &text : texts) {
        parts.append(text);
    }
    parts << orNull(documentObjectKey) << orNull(sourceUrl) << flag(allowShare) << QString::number(questionsPerPage)
          << flag(allowCheck) << flag(shuffleQuestions) << flag(shuffleAnswers)
          << (dueAt ? dueAtWireText(*dueAt) : QStringLiteral("null")) << flag(allowLateSubmission)
          << strategy.wireValue() << type.wireValue();
    return parts.join(kSeparator);
}

LessonFormValues newLessonFormValues()
{
    return LessonFormValues{};
}

// Assigns every content field, so nothing of an earlier lesson stays in values. With no stored
// content the results equal the defaults of LessonFormValues, which lets a new lesson and an empty
// one start alike.
void readLessonContent(LessonFormValues &values, const std::optional<QJsonObject> &stored)
{
    const QJsonObject content = stored.value_or(QJsonObject());
    values.text(Field::playerUrl) = readText(content, u"playerUrl");
    values.text(Field::duration) = intText(content, u"durationSeconds");
    values.documentObjectKey = readKey(content, u"documentObjectKey");
    values.sourceUrl = readKey(content, u"sourceUrl");
    values.text(Field::pageCount) = intText(content, u"pageCount");
    values.allowShare = readTrue(content, u"allowShare");
    values.text(Field::slideCount) = intText(content, u"slideCount");
    values.text(Field::bodyHtml) = readText(content, u"bodyHtml");
    values.text(Field::timeLimit) = intText(content, u"timeLimitSeconds");
    values.text(Field::passingScore) = intText(content, u"passingScorePercent");
    values.text(Field::maxAttempts) = intText(content, u"maxAttempts");
    const qint64 perPage = readInteger(content, u"questionsPerPage").value_or(1);
    // Clamped while still 64-bit, so the narrowing to int cannot overflow. A stored 25 becomes 10,
    // −3 becomes 0 (all on one page), and an absent or non-integer value has already become 1.
    values.questionsPerPage = int(std::clamp<qint64>(perPage, 0, 10));
    values.text(Field::randomQuestionCount) = intText(content, u"randomQuestionCount");
    values.shuffleQuestions = readTrue(content, u"shuffleQuestions");
    values.shuffleAnswers = readTrue(content, u"shuffleAnswers");
    const QJsonValue check = content.value(u"allowCheck");
    // The reverse of readTrue: Check is on unless the content holds a real false, so absent, null
    // or mistyped values leave it on.
    values.allowCheck = !(check.isBool() && !check.toBool());
    values.text(Field::assignmentDescription) = readText(content, u"description");
    values.text(Field::maxScore) = intText(content, u"maxScore");
    values.dueAt = readDueAt(content.value(u"dueAt"));
    values.allowLateSubmission = readTrue(content, u"allowLateSubmission");
}

// The strategy is not part of the stored content, so it starts at its default, updateAll.
LessonFormValues lessonFormValuesOf(LessonType type, const QString &title, const std::optional<QJsonObject> &content)
{
    LessonFormValues values;
    values.type = type;
    values.text(Field::title) = title;
    readLessonContent(values, content);
    return values;
}

std::optional<qint64> parseInt(const QString &text)
{
    qsizetype index = 0;
    bool negative = false;
    if (index < text.size() && (text[index] == u'+' || text[index] == u'-')) {
        negative = text[index] == u'-';
        ++index;
    }
    // Refuses an empty text and a lone sign, which would otherwise read as 0.
    if (index == text.size()) {
        return std::nullopt;
    }
    // Accumulated as a negative number, so that the minimum fits.
    qint64 value = 0;
    constexpr qint64 minimum = std::numeric_limits<qint64>::min();
    for (; index < text.size(); ++index) {
        const char16_t c = text[index].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        const int digit = c - u'0';
        // Tests before multiplying, since signed overflow is undefined. Division rounds towards
        // zero, which gives the exact lower bound for each digit: with −922337203685477580
        // accumulated, a digit 8 still fits and gives the minimum, while a digit 9 makes the bound
        // −922337203685477579 and is refused.
        if (value < (minimum + digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so "9223372036854775808" is refused here while
        // the same digits after a minus sign pass.
        if (value == minimum) {
            return std::nullopt;
        }
        value = -value;
    }
    return value;
}

std::optional<QString> lessonTitleError(const QString &title)
{
    return Validators::requiredField(title, QStringLiteral("Title is required"), kLessonTitleLimit);
}

std::optional<QString> playerUrlError(const QString &url)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty()) {
        return QStringLiteral("Player URL is required");
    }
    if (!hasAbsolutePathAndHttp(trimmed)) {
        return QStringLiteral("Enter a valid URL");
    }
    return std::nullopt;
}

std::optional<QString> wholeNumberFieldError(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || parseInt(trimmed)) {
        return std::nullopt;
    }
    return QStringLiteral("Enter a whole number");
}

std::optional<QString> bodyHtmlError(const QString &body)
{
    if (body.trimmed().isEmpty()) {
        return QStringLiteral("Body is required");
    }
    return std::nullopt;
}

// Only the title and the fields of the current kind are checked, so a bad number left in another
// kind's field does not block a save. The errors come in the order of the calls, title first. A
// missing PDF or PowerPoint document is not reported here; buildLessonPayload refuses that.
QList<LessonFieldError> lessonFormErrors(const LessonFormValues &values)
{
    QList<LessonFieldError> errors;
    const auto check = [&](Field field, const std::optional<QString> &error) {
        if (error) {
            errors.append({field, *error});
        }
    };
    const auto numbers = [&](std::initializer_list<Field> fields) {
        for (const Field field : fields) {
            check(field, wholeNumberFieldError(values.text(field)));
        }
    };
    check(Field::title, lessonTitleError(values.text(Field::title)));
    switch (values.type) {
    case LessonType::video:
        check(Field::playerUrl, playerUrlError(values.text(Field::playerUrl)));
        numbers({Field::duration});
        break;
    case LessonType::pdf:
        numbers({Field::pageCount});
        break;
    case LessonType::powerPoint:
        numbers({Field::slideCount});
        break;
    case LessonType::quiz:
        numbers({Field::timeLimit, Field::passingScore, Field::maxAttempts, Field::randomQuestionCount});
        break;
    case LessonType::assignment:
        numbers({Field::maxScore});
        break;
    case LessonType::text:
        check(Field::bodyHtml, bodyHtmlError(values.text(Field::bodyHtml)));
        break;
    }
    return errors;
}

// Uses the same test as playerUrlError, so an address can be previewed exactly when that function
// reports no error.
bool isPreviewablePlayerUrl(const QString &url)
{
    const QString trimmed = url.trimmed();
    return !trimmed.isEmpty() && hasAbsolutePathAndHttp(trimmed);
}

// The order of the add calls is the order of the keys in the result, so moving one changes what is
// sent. Optional values are left out when empty instead of being sent as null, while switches are
// always written for their kind.
LessonPayloadResult buildLessonPayload(const LessonFormValues &values)
{
    json::OrderedJsonObject object;
    const QString title = values.text(Field::title).trimmed();
    switch (values.type) {
    case LessonType::video:
        object.add(u"playerUrl", values.text(Field::playerUrl).trimmed());
        addEntered(object, u"durationSeconds", values.text(Field::duration));
        break;
    case LessonType::pdf:
        // Either source is enough for a PDF, and both are kept when both are set. PowerPoint has
        // no such alternative and needs the uploaded document's key.
        if (!values.documentObjectKey && !values.sourceUrl) {
            return LessonPayloadRefusal{QStringLiteral("Upload a PDF document first.")};
        }
        if (values.documentObjectKey) {
            object.add(u"documentObjectKey", *values.documentObjectKey);
        }
        if (values.sourceUrl) {
            object.add(u"sourceUrl", *values.sourceUrl);
        }
        addEntered(object, u"pageCount", values.text(Field::pageCount));
        object.add(u"allowShare", QJsonValue(values.allowShare));
        break;
    case LessonType::powerPoint:
        if (!values.documentObjectKey) {
            return LessonPayloadRefusal{QStringLiteral("Upload a PowerPoint document first.")};
        }
        object.add(u"documentObjectKey", *values.documentObjectKey);
        addEntered(object, u"slideCount", values.text(Field::slideCount));
        break;
    case LessonType::quiz:
        // The quiz and assignment contents carry the trimmed title themselves, in addition to any
        // title sent around the content.
        object.add(u"title", title);
        addEntered(object, u"timeLimitSeconds", values.text(Field::timeLimit));
        addEntered(object, u"passingScorePercent", values.text(Field::passingScore));
        addEntered(object, u"maxAttempts", values.text(Field::maxAttempts));
        object.add(u"questionsPerPage", QJsonValue(values.questionsPerPage));
        object.add(u"allowCheck", QJsonValue(values.allowCheck));
        object.add(u"shuffleQuestions", QJsonValue(values.shuffleQuestions));
        object.add(u"shuffleAnswers", QJsonValue(values.shuffleAnswers));
        addEntered(object, u"randomQuestionCount", values.text(Field::randomQuestionCount));
        break;
    case LessonType::assignment: {
        object.add(u"title", title);
        const QString description = values.text(Field::assignmentDescription).trimmed();
        if (!description.isEmpty()) {
            object.add(u"description", description);
        }
        if (values.dueAt) {
            object.add(u"dueAt", dueAtWireText(*values.dueAt));
        }
        addEntered(object, u"maxScore", values.text(Field::maxScore));
        object.add(u"allowLateSubmission", QJsonValue(values.allowLateSubmission));
        break;
    }
    case LessonType::text:
        // Sent exactly as typed, outer spaces included; bodyHtmlError trims only to find out
        // whether it is blank.
        object.add(u"bodyHtml", values.text(Field::bodyHtml));
        break;
    }
    return object;
}

QString dueAtWireText(const QDateTime &dueAt)
{
    // The conversion to UTC must come first, because the "Z" is plain text appended to whatever
    // time was formatted. 23:59 at two hours ahead of UTC becomes "21:59:00.000Z" on the same day.
    return dueAt.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
}

std::optional<QDateTime> readDueAt(const QJsonValue &value)
{
    if (!value.isString() || value.toString().isEmpty()) {
        return std::nullopt;
    }
    const std::optional<UtcInstant> instant = UtcInstant::parseIso8601(value.toString());
    if (!instant) {
        return std::nullopt;
    }
    // Shown in local time like a picked date; dueAtWireText converts it back to UTC.
    return instant->toDateTime().toLocalTime();
}

QDateTime dueAtFromPick(QDate day, std::optional<QTime> time)
{
    // Rebuilt from hour and minute alone, so a picked 14:05:30 becomes 14:05:00.
    const QTime at = time ? QTime(time->hour(), time->minute()) : QTime(23, 59);
    return QDateTime(day, at, Qt::LocalTime);
}

std::pair<QDate, QDate> dueDatePickerRange(const QDateTime &now)
{
    // Taken from the local date, so around New Year the range follows the user's calendar and not
    // UTC. Any moment in 2025 gives 1 January 2024 to 1 January 2030.
    const int year = now.toLocalTime().date().year();
    return {QDate(year - 1, 1, 1), QDate(year + 5, 1, 1)};
}

QString questionsPerPageLabel(int count)
{
    if (count == 0) {
        return QStringLiteral("All on one page");
    }
    if (count == 1) {
        return QStringLiteral("1 question");
    }
    return QString::number(count) + QStringLiteral(" questions");
}

QString htmlBodyFromUploadedFile(const QString &text)
{
    QStringView rest(text);
    // Must precede the trimming: the mark does not count as white space, so it would stay and also
    // shield any spaces behind it.
    if (rest.startsWith(QChar(0xFEFF))) {
        rest = rest.mid(1);
    }
    const QString trimmed = rest.trimmed().toString();
    // The pattern "<body\b[^>]*>([\s\S]*)</body>" (case-insensitive, greedy): only the first
    // "<body" followed by a non-word character can start the match, since every later one ends
    // its tag at the same ">" or after it; the inner part runs to the last "</body>".
    const auto isWordChar = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    };
    qsizetype open = -1;
    for (qsizetype from = 0;;) {
        const qsizetype at = trimmed.indexOf(QStringLiteral("<body"), from, Qt::CaseInsensitive);
        if (at < 0) {
            break;
        }
        const qsizetype after = at + 5;
        // Refuses longer names such as "<bodyguard>" but accepts "<body>", "<body class" and a
        // "<body" that ends the text. The search then goes on behind the refused match, so it
        // always moves forward.
        if (after >= trimmed.size() || !isWordChar(trimmed[after])) {
            open = at;
            break;
        }
        from = after;
    }
    if (open >= 0) {
        const qsizetype tagEnd = trimmed.indexOf(u'>', open + 5);
        const qsizetype close = trimmed.lastIndexOf(QStringLiteral("</body>"), -1, Qt::CaseInsensitive);
        // The closing tag must lie behind the end of the opening one; otherwise the whole trimmed
        // text is returned. For "<body><p>Hi</p></body>" the cut gives "<p>Hi</p>".
        if (tagEnd >= 0 && close > tagEnd) {
            return trimmed.mid(tagEnd + 1, close - tagEnd - 1).trimmed();
        }
    }
    return trimmed;
}

std::optional<QString> decodeHtmlFileBytes(const QByteArray &bytes)
{
    // Stateless makes a character cut off at the end of the file an error instead of holding it
    // back for a next call. The other flag keeps a leading byte-order mark in the text, where
    // htmlBodyFromUploadedFile removes it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The decoder works lazily: storing the result as a QString runs the decoding, so hasError
    // below has something to report. With auto it would be asked too early.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

PdfPreviewSource pdfPreviewSource(const std::optional<QJsonObject> &content, const course_content::LegacySite &site)
{
    const QJsonValue source = content.value_or(QJsonObject()).value(u"sourceUrl");
    const QString trimmed = source.isString() ? source.toString().trimmed() : QString();
    if (trimmed.isEmpty()) {
        // The default value means the lesson's own document.
        return {};
    }
    const std::optional<PdfPreviewSource> legacy = videoPreviewPdfSource(trimmed, site);
    // Once a source address is present there is no return to the lesson's document: an address
    // that videoPreviewPdfSource does not recognise becomes missingFile.
    return legacy.value_or(PdfPreviewSource{PdfPreviewSource::Kind::missingFile});
}

std::optional<PdfPreviewSource> videoPreviewPdfSource(const QString &playerUrl, const course_content::LegacySite &site)
{
    using namespace course_content;
    const QString trimmed = playerUrl.trimmed();
    if (!isMoodlePdfJsPlayerUrl(trimmed, site)) {
        // No value means "not such a PDF link", which differs from missingFile, where the link is
        // recognised but yields no usable file.
        return std::nullopt;
    }
    const std::optional<QString> file = moodlePdfFileUrl(trimmed, site);
    // As the lesson player: only a file address the app may fetch (http(s)), never a viewer page.
    if (!file || isPdfJsViewerUrl(*file) || !isAllowedContentAddress(QUrl(*file), site)) {
        return PdfPreviewSource{PdfPreviewSource::Kind::missingFile};
    }
    return PdfPreviewSource{PdfPreviewSource::Kind::legacyFile, *file};
}

} // namespace vardek::admin_courses
