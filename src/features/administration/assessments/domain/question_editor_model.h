#pragma once

// The question editor's working model: photos of a field, the answers of a choice question and
// the pairs of a matching question, the catalog of the eight types, the rules checked before a
// save, the option bodies a save sends and the draft the live preview shows.

#include "features/administration/assessments/domain/question_records.h"
#include "features/quizzes/domain/quiz_attempt.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vardek::assessments {

// A photo field holds at most this many photos.
inline constexpr int kMaxPhotosPerField = 8;
// The stem's longest text, counted after trimming.
inline constexpr int kMaxStemLength = 2000;

// One photo of a photo field.
struct QuestionEditorMedia {
    // Set for stored photos and for photos uploaded in this editor.
    std::optional<QString> objectKey;
    // Where a stored photo is shown; none for photos picked in this editor.
    std::optional<QString> url;
    // The local file of a photo picked in this editor.
    std::optional<QString> localPath;

    bool hasPhoto() const { return (objectKey && !objectKey->isEmpty()) || localPath.has_value(); }
    void clear()
    {
        objectKey.reset();
        url.reset();
        localPath.reset();
    }
    friend bool operator==(const QuestionEditorMedia &, const QuestionEditorMedia &) = default;
};
using EditorPhotos = QList<QuestionEditorMedia>;

// One answer of a choice question.
struct QuestionEditorOption {
    QString text;
    QString feedback;
    bool isCorrect = false;
    EditorPhotos photos;
    EditorPhotos feedbackPhotos;

    bool hasPhoto() const;
    // Feedback text not blank, or a feedback photo.
    bool hasFeedback() const;
    friend bool operator==(const QuestionEditorOption &, const QuestionEditorOption &) = default;
};

// One pair of a matching question: the term and its match.
struct QuestionEditorPair {
    QString left;
    QString right;
    friend bool operator==(const QuestionEditorPair &, const QuestionEditorPair &) = default;
};

// A stored photo field as editor entries: one per stored photo (also those without a key);
// else one for a non-empty single key with its address; else none.
EditorPhotos questionEditorPhotosFrom(const QList<AdminQuestionStemPhoto> &photos,
                                      const std::optional<QString> &objectKey, const std::optional<QString> &url);
// The non-empty object keys in order: what a save sends for the field.
QStringList questionEditorObjectKeys(const EditorPhotos &photos);
// The non-empty addresses in order: what the live preview shows.
QStringList questionEditorPreviewUrls(const EditorPhotos &photos);
// The entries listed in the editor (hasPhoto).
int listedPhotoCount(const EditorPhotos &photos);

// One row of the type catalog.
struct QuestionTypeInfo {
    QuestionType type;
    QString label;
    QString description;
    // The kit glyph's name.
    QString icon;
};
// The eight types in the chooser's order.
const QList<QuestionTypeInfo> &questionTypeCatalog();
const QuestionTypeInfo &questionTypeInfo(QuestionType type);

// MCQ_SINGLE, TRUE_FALSE and YES_NO: exactly one answer is correct.
bool hasSingleCorrect(QuestionType type);
// TRUE_FALSE and YES_NO: two fixed answers.
bool hasFixedTwoOptions(QuestionType type);

// The answers a type starts with, from a stored question or none.
struct EditorAnswers {
    QList<QuestionEditorOption> options;
    QList<QuestionEditorPair> pairs;
    friend bool operator==(const EditorAnswers &, const EditorAnswers &) = default;
};
EditorAnswers seedOptionsForType(QuestionType type, const AdminQuestion *question);

// Marks an answer: the only correct one for single-correct types, else the value.
void selectCorrect(QuestionType type, QList<QuestionEditorOption> &options, int index, bool value);

// The answer rules: one message or none.
std::optional<QString> validateSemantics(QuestionType type, const QList<QuestionEditorOption> &options,
                                         const QList<QuestionEditorPair> &pairs);
// The option bodies of a save.
QList<QuestionOptionInput> buildOptions(QuestionType type, const QList<QuestionEditorOption> &options,
                                        const QList<QuestionEditorPair> &pairs);

// The points as typed: a whole number of at least 1, or none.
std::optional<qint64> parsePoints(const QString &typed);
// The points a save or the preview uses: parsePoints, else 1.
qint64 pointsOrOne(const QString &typed);
// "Points must be a whole number ≥ 1" when parsePoints gives none.
std::optional<QString> pointsError(const QString &typed);
// "Please enter a question." for a blank stem, "Must be at most 2000 characters" above the limit.
std::optional<QString> stemError(const QString &html);

// The live preview's question: placeholders for blank texts, no correctness or feedback.
quizzes::AttemptQuestion questionStudioDraft(QuestionType type, const QString &text, qint64 points,
                                             const QList<QuestionEditorOption> &options,
                                             const QList<QuestionEditorPair> &pairs,
                                             const std::optional<QString> &mediaUrl, const QStringList &photos);

} // namespace vardek::assessments

namespace vardek::assessments {

// What the points-override entry asks for: clear the override (an empty entry), a new value (a
// whole number), or an error to show (anything else, letters included: never sent as a clear).
struct PointsOverrideEntry {
    enum class Kind { clear, value, invalid };
    Kind kind = Kind::clear;
    std::optional<qint64> value;
    // "Enter a whole number, or leave empty to use the default." for invalid entries.
    std::optional<QString> error;
};
PointsOverrideEntry readPointsOverride(const QString &typed);

// The positions a move of one quiz question by `step` (-1 up, +1 down) sends: every entry of the
// new order with its index from 0; none when the move leaves the list.
QList<std::pair<qint64, QString>> movedPositions(const QStringList &quizQuestionIds, int index, int step);

} // namespace vardek::assessments
