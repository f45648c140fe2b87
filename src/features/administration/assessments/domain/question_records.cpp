/*
 * Reads the service's JSON into question, quiz and import records, and writes edited questions
 * back as request bodies. Reading is strict for plain fields, where a wrong type fails the record,
 * but lenient for string lists and photo lists, where unusable members are dropped. Writing starts
 * at the make functions, which clean the object keys; the toJson functions then send the lists as
 * they are and derive the single-key fields from their first members. Create and update bodies
 * share addBase and differ in the type field and in how empty texts are sent.
 */
#include "features/administration/assessments/domain/question_records.h"

#include "core/network/json_read.h"

#include <QHash>
#include <QJsonArray>

namespace vardek::assessments {

namespace {

// Absent or null: none; any other type than text fails the record.
std::optional<QString> optionalText(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return json::requireString(json, key);
}

// Same rule as optionalText, for integers. None is kept apart from 0, so the caller picks the
// default with value_or.
std::optional<qint64> optionalInteger(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return json::requireInt64(json, key);
}

std::optional<bool> optionalFlag(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return json::requireBool(json, key);
}

// An optional list of records: absent or null gives an empty list; another type fails.
template <typename Fn>
auto optionalObjectList(const QJsonObject &json, QStringView key, Fn &&fromJson)
{
    const QJsonValue value = json.value(key);
    using Item = std::decay_t<std::invoke_result_t<Fn &, const QJsonObject &>>;
    if (value.isUndefined() || value.isNull()) {
        // Item is worked out from what the reader function returns, because both returns must have
        // the same list type for the auto return type to compile.
        return QList<Item>{};
    }
    return json::readList(json, key, std::forward<Fn>(fromJson));
}

std::optional<QString> firstOf(const QStringList &keys)
{
    // The emptiness check has to come first, as first() must not be called on an empty list.
    return keys.isEmpty() ? std::nullopt : std::optional<QString>(keys.first());
}

// A missing key becomes an explicit null, so the field is still present in the body.
QJsonValue keyOrNull(const std::optional<QString> &key)
{
    return key ? QJsonValue(*key) : QJsonValue(QJsonValue::Null);
}

QJsonArray arrayOf(const QStringList &keys)
{
    return QJsonArray::fromStringList(keys);
}

// Empty text counts as missing, which decides between sending and leaving out in toJson and
// addBase.
bool present(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

// Never fails: a missing field, null or another type gives an empty list. Members that are not
// text or are blank are dropped and the rest trimmed, so ["a", 5, " b "] gives "a", "b".
// Duplicates stay.
QStringList stringList(const QJsonValue &value)
{
    QStringList out;
    if (!value.isArray()) {
        return out;
    }
    for (const QJsonValue member : value.toArray()) {
        if (!member.isString()) {
            continue;
        }
        const QString text = member.toString().trimmed();
        if (!text.isEmpty()) {
            out.append(text);
        }
    }
    return out;
}

AdminQuestionStemPhoto AdminQuestionStemPhoto::fromJson(const QJsonObject &json)
{
    return AdminQuestionStemPhoto{
        .objectKey = optionalText(json, u"objectKey").value_or(QString()),
        .url = optionalText(json, u"url"),
    };
}

// Builds one photo family from two possible shapes: a list of photo objects, or separate fields
// for keys and URLs. The key names come from the caller, so the same code serves stem, option and
// feedback photos.
QList<AdminQuestionStemPhoto> photosFromFields(const QJsonObject &json, const PhotoFamilyKeys &keys)
{
    QList<AdminQuestionStemPhoto> photos;
    const QJsonValue photosValue = json.value(keys.photos);
    // A non-empty photo list wins outright. Even if all of its members are dropped, the separate
    // fields are not consulted.
    if (photosValue.isArray() && !photosValue.toArray().isEmpty()) {
        const QJsonArray array = photosValue.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (!array.at(i).isObject()) {
                continue;
            }
            // The label carries the index in the source array, skipped members included, so it
            // points at the real position in the JSON.
            const AdminQuestionStemPhoto photo = json::within(
                keys.photos.toString() + QStringLiteral("[%1]").arg(i),
                [&] { return AdminQuestionStemPhoto::fromJson(array.at(i).toObject()); });
            if (!photo.objectKey.isEmpty()) {
                photos.append(photo);
            }
        }
        return photos;
    }
    QStringList objectKeys;
    const QJsonValue single = json.value(keys.singleKey);
    // The single key goes in before the extra ones and so takes index 0, which the URL pairing
    // below relies on.
    if (single.isString() && !single.toString().isEmpty()) {
        objectKeys.append(single.toString());
    }
    objectKeys.append(stringList(json.value(keys.extraKeys)));
    const QStringList urls = stringList(json.value(keys.urls));
    const QJsonValue singleUrlValue = json.value(keys.singleUrl);
    const std::optional<QString> singleUrl =
        singleUrlValue.isString() ? std::optional<QString>(singleUrlValue.toString()) : std::nullopt;
    photos.reserve(objectKeys.size());
    for (qsizetype i = 0; i < objectKeys.size(); ++i) {
        std::optional<QString> url;
        // URLs are paired with keys by index. Keys a, b, c with URLs u1, u2 give a-u1, b-u2 and c
        // without one. The single URL is used only for the first photo, and only when the URL list
        // is empty.
        if (i < urls.size()) {
            url = urls.at(i);
        } else if (i == 0) {
            url = singleUrl;
        }
        photos.append(AdminQuestionStemPhoto{.objectKey = objectKeys.at(i), .url = url});
    }
    return photos;
}

// Takes the first source that has something and does not merge them: the URL list unchanged, then
// the photos' own URLs in order, then the single URL. Photos without a URL are passed over, so the
// result can be shorter than the photo list.
QStringList urlsFrom(const QStringList &urls, const QList<AdminQuestionStemPhoto> &photos,
                     const std::optional<QString> &singleUrl)
{
    if (!urls.isEmpty()) {
        return urls;
    }
    QStringList fromPhotos;
    for (const AdminQuestionStemPhoto &photo : photos) {
        if (photo.url && !photo.url->isEmpty()) {
            fromPhotos.append(*photo.url);
        }
    }
    if (!fromPhotos.isEmpty()) {
        return fromPhotos;
    }
    if (singleUrl && !singleUrl->isEmpty()) {
        return {*singleUrl};
    }
    return {};
}

// No field is required. Without its fields an option reads as empty text, not correct, at position
// 0, but a field of the wrong type still fails it.
AdminQuestionOption AdminQuestionOption::fromJson(const QJsonObject &json)
{
    AdminQuestionOption option;
    option.id = optionalText(json, u"id");
    option.text = optionalText(json, u"text").value_or(QString());
    option.isCorrect = optionalFlag(json, u"isCorrect").value_or(false);
    option.position = optionalInteger(json, u"position").value_or(0);
    option.matchKey = optionalText(json, u"matchKey");
    option.feedback = optionalText(json, u"feedback");
    option.mediaObjectKey = optionalText(json, u"mediaObjectKey");
    option.mediaUrl = optionalText(json, u"mediaUrl");
    option.mediaUrls = stringList(json.value(u"mediaUrls"));
    option.photos = photosFromFields(json, optionPhotoKeys);
    option.feedbackMediaObjectKey = optionalText(json, u"feedbackMediaObjectKey");
    option.feedbackMediaUrl = optionalText(json, u"feedbackMediaUrl");
    option.feedbackPhotos = photosFromFields(json, optionFeedbackPhotoKeys);
    return option;
}

// Only id, type and text are required. Optional texts stay none when absent, so a missing text
// differs from an empty one.
AdminQuestion AdminQuestion::fromJson(const QJsonObject &json)
{
    AdminQuestion question;
    question.id = json::requireString(json, u"id");
    question.bankId = optionalText(json, u"bankId");
    question.type = quizzes::questionTypeFromWireValue(json::requireString(json, u"type"));
    question.text = json::requireString(json, u"text");
    question.explanation = optionalText(json, u"explanation");
    question.correctFeedback = optionalText(json, u"correctFeedback");
    question.incorrectFeedback = optionalText(json, u"incorrectFeedback");
    question.partialFeedback = optionalText(json, u"partialFeedback");
    question.mediaObjectKey = optionalText(json, u"mediaObjectKey");
    question.mediaUrl = optionalText(json, u"mediaUrl");
    question.mediaUrls = stringList(json.value(u"mediaUrls"));
    question.stemPhotos = photosFromFields(json, stemPhotoKeys);
    question.correctFeedbackMediaObjectKey = optionalText(json, u"correctFeedbackMediaObjectKey");
    question.incorrectFeedbackMediaObjectKey = optionalText(json, u"incorrectFeedbackMediaObjectKey");
    question.partialFeedbackMediaObjectKey = optionalText(json, u"partialFeedbackMediaObjectKey");
    question.correctFeedbackMediaUrl = optionalText(json, u"correctFeedbackMediaUrl");
    question.incorrectFeedbackMediaUrl = optionalText(json, u"incorrectFeedbackMediaUrl");
    question.partialFeedbackMediaUrl = optionalText(json, u"partialFeedbackMediaUrl");
    question.correctFeedbackPhotos = photosFromFields(json, correctFeedbackPhotoKeys);
    question.incorrectFeedbackPhotos = photosFromFields(json, incorrectFeedbackPhotoKeys);
    question.partialFeedbackPhotos = photosFromFields(json, partialFeedbackPhotoKeys);
    // A question without points counts as 1, while a stored 0 stays 0.
    question.points = optionalInteger(json, u"points").value_or(1);
    // Missing options give an empty list, which suits the text kinds, for which addBase sends
    // none.
    question.options = optionalObjectList(json, u"options", &AdminQuestionOption::fromJson);
    return question;
}

// Pairs options that share a group: the first becomes the term, the second its match, and further
// ones are ignored. Cat (k1), dog (k2), feline (k1), canine (k2) give cat-feline and dog-canine.
// Pairs stand in the order of their terms, and a term without a partner keeps an empty match.
QList<MatchingPairView> matchingPairsOf(const QList<AdminQuestionOption> &options)
{
    QList<MatchingPairView> pairs;
    QHash<QString, qsizetype> groupIndex;
    for (const AdminQuestionOption &option : options) {
        QString group;
        if (option.matchKey) {
            // The prefixes keep the three sources apart, so a match key "5" and an id "5" do not
            // fall into one group.
            group = QStringLiteral("k:") + *option.matchKey;
        } else if (option.id) {
            group = QStringLiteral("i:") + *option.id;
        } else {
            group = QStringLiteral("t:") + option.text;
        }
        const auto found = groupIndex.constFind(group);
        if (found == groupIndex.cend()) {
            // Stores an index, not a pointer, because pairs may move in memory as it grows. The
            // size must be read before the append below, while it is still the index of the new
            // pair.
            groupIndex.insert(group, pairs.size());
            pairs.append(MatchingPairView{.term = option, .match = std::nullopt});
        } else if (!pairs[*found].match) {
            pairs[*found].match = option;
        }
    }
    return pairs;
}

AdminQuizQuestion AdminQuizQuestion::fromJson(const QJsonObject &json)
{
    AdminQuizQuestion entry;
    entry.id = json::requireString(json, u"id");
    entry.position = json::requireInt64(json, u"position");
    // Stays none when absent, so an override of 0 can be told from no override.
    entry.pointsOverride = optionalInteger(json, u"pointsOverride");
    entry.question = json::readObject(json, u"question", &AdminQuestion::fromJson);
    return entry;
}

// Trims the keys and drops blank ones, keeping order and duplicates. Order matters, since the
// first key left is also sent as the single key: " ", " a ", "b" gives "a", "b" and the single key
// "a".
QStringList stemKeys(const QStringList &keys)
{
    QStringList out;
    for (const QString &key : keys) {
        const QString trimmed = key.trimmed();
        if (!trimmed.isEmpty()) {
            out.append(trimmed);
        }
    }
    return out;
}

// Build inputs through here: toJson does not clean the keys again, so a struct filled in directly
// would send blanks and spaces as they are.
QuestionOptionInput QuestionOptionInput::make(Args args)
{
    return QuestionOptionInput{
        .text = std::move(args.text),
        .isCorrect = args.isCorrect,
        .position = args.position,
        .matchKey = std::move(args.matchKey),
        .feedback = std::move(args.feedback),
        .mediaObjectKeys = stemKeys(args.mediaObjectKeys),
        .feedbackMediaObjectKeys = stemKeys(args.feedbackMediaObjectKeys),
    };
}

// Derived from the list on each call and not stored, so the single key and the list cannot
// disagree.
std::optional<QString> QuestionOptionInput::mediaObjectKey() const
{
    return firstOf(mediaObjectKeys);
}

std::optional<QString> QuestionOptionInput::feedbackMediaObjectKey() const
{
    return firstOf(feedbackMediaObjectKeys);
}

json::OrderedJsonObject QuestionOptionInput::toJson() const
{
    json::OrderedJsonObject body;
    body.add(u"text", text).add(u"isCorrect", isCorrect).add(u"position", QJsonValue(position));
    // An empty match key or feedback is left out, whereas the media fields below are sent in every
    // case, as null and an empty array when there are no photos.
    if (present(matchKey)) {
        body.add(u"matchKey", *matchKey);
    }
    if (present(feedback)) {
        body.add(u"feedback", *feedback);
    }
    body.add(u"mediaObjectKey", keyOrNull(mediaObjectKey()))
        .add(u"mediaObjectKeys", arrayOf(mediaObjectKeys))
        .add(u"feedbackMediaObjectKey", keyOrNull(feedbackMediaObjectKey()))
        .add(u"feedbackMediaObjectKeys", arrayOf(feedbackMediaObjectKeys));
    return body;
}

// Cleans the question's own key lists only. The options are moved in as they are, having their own
// make for that, and the texts are not trimmed.
QuestionInput QuestionInput::make(Args args)
{
    return QuestionInput{
        .type = args.type,
        .text = std::move(args.text),
        .explanation = std::move(args.explanation),
        .correctFeedback = std::move(args.correctFeedback),
        .incorrectFeedback = std::move(args.incorrectFeedback),
        .partialFeedback = std::move(args.partialFeedback),
        .mediaObjectKeys = stemKeys(args.mediaObjectKeys),
        .correctFeedbackMediaObjectKeys = stemKeys(args.correctFeedbackMediaObjectKeys),
        .incorrectFeedbackMediaObjectKeys = stemKeys(args.incorrectFeedbackMediaObjectKeys),
        .partialFeedbackMediaObjectKeys = stemKeys(args.partialFeedbackMediaObjectKeys),
        .points = args.points,
        .options = std::move(args.options),
    };
}

// Like the three feedback accessors after it, gives the first key of its list, or none.
std::optional<QString> QuestionInput::mediaObjectKey() const
{
    return firstOf(mediaObjectKeys);
}
std::optional<QString> QuestionInput::correctFeedbackMediaObjectKey() const
{
    return firstOf(correctFeedbackMediaObjectKeys);
}
std::optional<QString> QuestionInput::incorrectFeedbackMediaObjectKey() const
{
    return firstOf(incorrectFeedbackMediaObjectKeys);
}
std::optional<QString> QuestionInput::partialFeedbackMediaObjectKey() const
{
    return firstOf(partialFeedbackMediaObjectKeys);
}

namespace {

// Writes the fields that create and update bodies have in common. The empty argument affects the
// four optional texts only; the question text is sent even when empty.
void addBase(json::OrderedJsonObject &body, const QuestionInput &input, EmptyTextInUpdate empty)
{
    body.add(u"text", input.text);
    // Three outcomes: text that is not empty is sent, empty text becomes null under sendNull, and
    // otherwise the key is left out.
    const auto addText = [&](QStringView key, const std::optional<QString> &text) {
        if (present(text)) {
            body.add(key, *text);
        } else if (empty == EmptyTextInUpdate::sendNull) {
            body.add(key, QJsonValue(QJsonValue::Null));
        }
    };
    addText(u"explanation", input.explanation);
    addText(u"correctFeedback", input.correctFeedback);
    addText(u"incorrectFeedback", input.incorrectFeedback);
    addText(u"partialFeedback", input.partialFeedback);
    body.add(u"mediaObjectKey", keyOrNull(input.mediaObjectKey()))
        .add(u"mediaObjectKeys", arrayOf(input.mediaObjectKeys))
        .add(u"correctFeedbackMediaObjectKey", keyOrNull(input.correctFeedbackMediaObjectKey()))
        .add(u"incorrectFeedbackMediaObjectKey", keyOrNull(input.incorrectFeedbackMediaObjectKey()))
        .add(u"partialFeedbackMediaObjectKey", keyOrNull(input.partialFeedbackMediaObjectKey()))
        .add(u"correctFeedbackMediaObjectKeys", arrayOf(input.correctFeedbackMediaObjectKeys))
        .add(u"incorrectFeedbackMediaObjectKeys", arrayOf(input.incorrectFeedbackMediaObjectKeys))
        .add(u"partialFeedbackMediaObjectKeys", arrayOf(input.partialFeedbackMediaObjectKeys))
        .add(u"points", QJsonValue(input.points));
    // Options are not sent for text kinds, even if the input still holds some.
    if (!quizzes::isTextKind(input.type)) {
        // The array is joined by hand from the options' encoded bodies, because passing them
        // through QJsonObject would sort their keys. Without options this yields [].
        QByteArray options = "[";
        for (qsizetype i = 0; i < input.options.size(); ++i) {
            if (i > 0) {
                options += ',';
            }
            options += input.options.at(i).toJson().toJson();
        }
        options += ']';
        body.addEncoded(u"options", options);
    }
}

} // namespace

// The body without a type field. The caller decides whether empty texts are sent as null or left
// out.
json::OrderedJsonObject QuestionInput::baseJson(EmptyTextInUpdate empty) const
{
    json::OrderedJsonObject body;
    addBase(body, *this, empty);
    return body;
}

json::OrderedJsonObject QuestionInput::toCreateJson() const
{
    json::OrderedJsonObject body;
    // Added before the shared fields, so the type comes ahead of them. Empty texts are left out,
    // as a new question has no earlier text to clear.
    body.add(u"type", quizzes::wireValue(type));
    addBase(body, *this, EmptyTextInUpdate::leaveOut);
    return body;
}

QuestionCategory QuestionCategory::fromJson(const QJsonObject &json)
{
    return QuestionCategory{
        .id = json::requireString(json, u"id"),
        .title = optionalText(json, u"title").value_or(QStringLiteral("Imported questions")),
    };
}

// The index is read and dropped, so an index of the wrong type still fails the record although no
// field keeps it.
QuestionImportError QuestionImportError::fromJson(const QJsonObject &json)
{
    QuestionImportError error;
    error.name = optionalText(json, u"name");
    error.message = optionalText(json, u"message").value_or(QStringLiteral("Could not import this question"));
    (void)optionalInteger(json, u"index");
    return error;
}

// Missing counts read as 0 and a missing error list as empty. The counts are not compared with the
// length of that list. The bank's id is checked for its type but not kept; the title is what
// importResultLines shows.
QuestionImportResult QuestionImportResult::fromJson(const QJsonObject &json)
{
    QuestionImportResult result;
    result.imported = optionalInteger(json, u"imported").value_or(0);
    result.skipped = optionalInteger(json, u"skipped").value_or(0);
    result.errors = optionalObjectList(json, u"errors", &QuestionImportError::fromJson);
    result.bankTitle = optionalText(json, u"bankTitle");
    (void)optionalText(json, u"bankId");
    return result;
}

} // namespace vardek::assessments
