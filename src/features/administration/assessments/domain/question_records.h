#pragma once

// The records in which administrators read and write the questions of the question bank: a bank
// question with its options and photos, a question as it sits in one quiz, the bodies that create
// and change a question, a bank as the list of banks names it, and the answer of a question-file
// import.
//
// Reading is strict: a required key that is missing or of another type fails the whole record
// with JsonReadError, and so does an optional key that is present with another type (absent or
// null reads as none). Photo lists are rebuilt from a family of five keys (photosFromFields).

#include "core/network/json_write.h"
#include "features/quizzes/domain/quiz_wire_values.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QStringView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vardek::assessments {

using quizzes::QuestionType;

// One stored photo of a stem, a feedback text or an option.
struct AdminQuestionStemPhoto {
    // The storage key the media upload returned; "" when absent or null.
    QString objectKey;
    // Where the photo is shown.
    std::optional<QString> url;

    static AdminQuestionStemPhoto fromJson(const QJsonObject &json);
    friend bool operator==(const AdminQuestionStemPhoto &, const AdminQuestionStemPhoto &) = default;
};

// The keys of one photo family.
struct PhotoFamilyKeys {
    QStringView photos;
    QStringView singleKey;
    QStringView extraKeys;
    QStringView singleUrl;
    QStringView urls;
};

inline constexpr PhotoFamilyKeys stemPhotoKeys{u"stemPhotos", u"mediaObjectKey", u"extraMediaObjectKeys", u"mediaUrl",
                                               u"mediaUrls"};
inline constexpr PhotoFamilyKeys correctFeedbackPhotoKeys{
    u"correctFeedbackPhotos", u"correctFeedbackMediaObjectKey", u"correctFeedbackExtraMediaObjectKeys",
    u"correctFeedbackMediaUrl", u"correctFeedbackMediaUrls"};
inline constexpr PhotoFamilyKeys incorrectFeedbackPhotoKeys{
    u"incorrectFeedbackPhotos", u"incorrectFeedbackMediaObjectKey", u"incorrectFeedbackExtraMediaObjectKeys",
    u"incorrectFeedbackMediaUrl", u"incorrectFeedbackMediaUrls"};
inline constexpr PhotoFamilyKeys partialFeedbackPhotoKeys{
    u"partialFeedbackPhotos", u"partialFeedbackMediaObjectKey", u"partialFeedbackExtraMediaObjectKeys",
    u"partialFeedbackMediaUrl", u"partialFeedbackMediaUrls"};
inline constexpr PhotoFamilyKeys optionPhotoKeys{u"photos", u"mediaObjectKey", u"extraMediaObjectKeys", u"mediaUrl",
                                                 u"mediaUrls"};
inline constexpr PhotoFamilyKeys optionFeedbackPhotoKeys{u"feedbackPhotos", u"feedbackMediaObjectKey",
                                                         u"feedbackExtraMediaObjectKeys", u"feedbackMediaUrl",
                                                         u"feedbackMediaUrls"};

// A JSON array's text members in order, each trimmed, the empty ones dropped; members of other
// types skipped. Any other value gives an empty list. Never throws.
QStringList stringList(const QJsonValue &value);

// One family's photos: a non-empty photos array wins (its objects, those with an object key);
// else the single key (non-empty, untrimmed) followed by the extra keys, each paired with the URL
// of the same index, the single URL for the first one when there is no URL list. Throws
// JsonReadError for a photo entry whose keys have the wrong type.
QList<AdminQuestionStemPhoto> photosFromFields(const QJsonObject &json, const PhotoFamilyKeys &keys);

// The addresses to show: the URL list when not empty; else the photos' non-empty URLs when any;
// else the single URL when not empty; else none.
QStringList urlsFrom(const QStringList &urls, const QList<AdminQuestionStemPhoto> &photos,
                     const std::optional<QString> &singleUrl);

struct AdminQuestionOption {
    std::optional<QString> id;
    QString text;
    bool isCorrect = false;
    qint64 position = 0;
    std::optional<QString> matchKey;
    std::optional<QString> feedback;
    std::optional<QString> mediaObjectKey;
    std::optional<QString> mediaUrl;
    QStringList mediaUrls;
    QList<AdminQuestionStemPhoto> photos;
    std::optional<QString> feedbackMediaObjectKey;
    std::optional<QString> feedbackMediaUrl;
    QList<AdminQuestionStemPhoto> feedbackPhotos;

    static AdminQuestionOption fromJson(const QJsonObject &json);
    // The option's addresses to show (urlsFrom of its list, photos and single URL).
    QStringList photoUrls() const { return urlsFrom(mediaUrls, photos, mediaUrl); }

    friend bool operator==(const AdminQuestionOption &, const AdminQuestionOption &) = default;
};

struct AdminQuestion {
    QString id;
    std::optional<QString> bankId;
    QuestionType type = QuestionType::mcqSingle;
    QString text;
    std::optional<QString> explanation;
    std::optional<QString> correctFeedback;
    std::optional<QString> incorrectFeedback;
    std::optional<QString> partialFeedback;
    std::optional<QString> mediaObjectKey;
    std::optional<QString> mediaUrl;
    QStringList mediaUrls;
    QList<AdminQuestionStemPhoto> stemPhotos;
    std::optional<QString> correctFeedbackMediaObjectKey;
    std::optional<QString> incorrectFeedbackMediaObjectKey;
    std::optional<QString> partialFeedbackMediaObjectKey;
    std::optional<QString> correctFeedbackMediaUrl;
    std::optional<QString> incorrectFeedbackMediaUrl;
    std::optional<QString> partialFeedbackMediaUrl;
    QList<AdminQuestionStemPhoto> correctFeedbackPhotos;
    QList<AdminQuestionStemPhoto> incorrectFeedbackPhotos;
    QList<AdminQuestionStemPhoto> partialFeedbackPhotos;
    qint64 points = 1;
    QList<AdminQuestionOption> options;

    static AdminQuestion fromJson(const QJsonObject &json);
    QStringList stemPhotoUrls() const { return urlsFrom(mediaUrls, stemPhotos, mediaUrl); }

    friend bool operator==(const AdminQuestion &, const AdminQuestion &) = default;
};

// One pair of a stored matching question: the term and its match (none when the group has one
// member only).
struct MatchingPairView {
    AdminQuestionOption term;
    std::optional<AdminQuestionOption> match;
};
// Groups a matching question's options into pairs: options sharing a matchKey (else the id, else
// the text) form one pair, in the order the groups first appear; the first member is the term.
QList<MatchingPairView> matchingPairsOf(const QList<AdminQuestionOption> &options);

// A bank question as attached to one quiz.
struct AdminQuizQuestion {
    // The quiz-question id that detach, points override and reorder address.
    QString id;
    qint64 position = 0;
    std::optional<qint64> pointsOverride;
    AdminQuestion question;

    static AdminQuizQuestion fromJson(const QJsonObject &json);
    friend bool operator==(const AdminQuizQuestion &, const AdminQuizQuestion &) = default;
};

// Trims each key and drops the empty ones, in order.
QStringList stemKeys(const QStringList &keys);

struct QuestionOptionInput {
    QString text;
    bool isCorrect = false;
    qint64 position = 0;
    std::optional<QString> matchKey;
    std::optional<QString> feedback;
    QStringList mediaObjectKeys;
    QStringList feedbackMediaObjectKeys;

    struct Args {
        QString text;
        bool isCorrect = false;
        qint64 position = 0;
        std::optional<QString> matchKey;
        std::optional<QString> feedback;
        QStringList mediaObjectKeys;
        QStringList feedbackMediaObjectKeys;
    };
    static QuestionOptionInput make(Args args);

    std::optional<QString> mediaObjectKey() const;
    std::optional<QString> feedbackMediaObjectKey() const;
    // "text", "isCorrect", "position", "matchKey" and "feedback" (only when not empty),
    // "mediaObjectKey" (or null), "mediaObjectKeys", "feedbackMediaObjectKey" (or null),
    // "feedbackMediaObjectKeys": the exact JSON text, in that order.
    json::OrderedJsonObject toJson() const;

    friend bool operator==(const QuestionOptionInput &, const QuestionOptionInput &) = default;
};

// How an update sends an explanation or feedback that is empty.
enum class EmptyTextInUpdate {
    // Left out, as in the create body.
    leaveOut,
    // Sent as null, so that the service clears a stored text.
    sendNull,
};

struct QuestionInput {
    QuestionType type = QuestionType::mcqSingle;
    QString text;
    std::optional<QString> explanation;
    std::optional<QString> correctFeedback;
    std::optional<QString> incorrectFeedback;
    std::optional<QString> partialFeedback;
    QStringList mediaObjectKeys;
    QStringList correctFeedbackMediaObjectKeys;
    QStringList incorrectFeedbackMediaObjectKeys;
    QStringList partialFeedbackMediaObjectKeys;
    qint64 points = 1;
    QList<QuestionOptionInput> options;

    struct Args {
        QuestionType type = QuestionType::mcqSingle;
        QString text;
        std::optional<QString> explanation;
        std::optional<QString> correctFeedback;
        std::optional<QString> incorrectFeedback;
        std::optional<QString> partialFeedback;
        QStringList mediaObjectKeys;
        QStringList correctFeedbackMediaObjectKeys;
        QStringList incorrectFeedbackMediaObjectKeys;
        QStringList partialFeedbackMediaObjectKeys;
        qint64 points = 1;
        QList<QuestionOptionInput> options;
    };
    // Stores the key lists normalised.
    static QuestionInput make(Args args);

    std::optional<QString> mediaObjectKey() const;
    std::optional<QString> correctFeedbackMediaObjectKey() const;
    std::optional<QString> incorrectFeedbackMediaObjectKey() const;
    std::optional<QString> partialFeedbackMediaObjectKey() const;

    // The body of an update: "text", the four texts (only when not empty; with sendNull an empty
    // or absent one is sent as null), "mediaObjectKey" (or null), "mediaObjectKeys", the three
    // first feedback keys (or null), the three feedback key lists, "points", and "options"
    // unless the type is short answer or essay.
    json::OrderedJsonObject baseJson(EmptyTextInUpdate empty = EmptyTextInUpdate::leaveOut) const;
    // "type" followed by every key of the update body (empty texts left out).
    json::OrderedJsonObject toCreateJson() const;

    friend bool operator==(const QuestionInput &, const QuestionInput &) = default;
};

// One question bank.
struct QuestionCategory {
    QString id;
    // "Imported questions" when absent or null.
    QString title;

    static QuestionCategory fromJson(const QJsonObject &json);
    friend bool operator==(const QuestionCategory &, const QuestionCategory &) = default;
};

struct QuestionImportError {
    std::optional<QString> name;
    // "Could not import this question" when absent or null.
    QString message;

    // Also checks "index" (an optional integer), which it does not keep.
    static QuestionImportError fromJson(const QJsonObject &json);
    friend bool operator==(const QuestionImportError &, const QuestionImportError &) = default;
};

struct QuestionImportResult {
    qint64 imported = 0;
    qint64 skipped = 0;
    QList<QuestionImportError> errors;
    std::optional<QString> bankTitle;

    // Also checks "bankId" (an optional text), which it does not keep.
    static QuestionImportResult fromJson(const QJsonObject &json);
    friend bool operator==(const QuestionImportResult &, const QuestionImportResult &) = default;
};

} // namespace vardek::assessments
