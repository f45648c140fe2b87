/*
 * Carries a question through the editor: stored data becomes editable answers or pairs, edits are
 * checked, and the result is turned into option bodies for a save or a draft for the live preview.
 * Most steps split the types three ways, into text kinds without answers, matching kinds that use
 * the pairs, and choice kinds that use the options, so the list a type does not use is ignored.
 * Building the option bodies checks nothing itself, so the answer rules have to pass first. The
 * functions hold no editing state; selectCorrect changes the caller's list in place, while the
 * others return new values. The last two functions serve a quiz's question list, reading a points
 * override and reordering entries.
 */
#include "features/administration/assessments/domain/question_editor_model.h"

#include <algorithm>
#include <limits>

namespace vardek::assessments {

namespace {

// Makes blank text absent, so that a field holding just spaces is not sent as an empty string.
std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

bool QuestionEditorOption::hasPhoto() const
{
    // A list with entries can still count as having no photo, because cleared entries have neither
    // a key nor a local file.
    return std::any_of(photos.begin(), photos.end(), [](const QuestionEditorMedia &m) { return m.hasPhoto(); });
}

bool QuestionEditorOption::hasFeedback() const
{
    return !feedback.trimmed().isEmpty() ||
           std::any_of(feedbackPhotos.begin(), feedbackPhotos.end(),
                       [](const QuestionEditorMedia &m) { return m.hasPhoto(); });
}

EditorPhotos questionEditorPhotosFrom(const QList<AdminQuestionStemPhoto> &photos,
                                      const std::optional<QString> &objectKey, const std::optional<QString> &url)
{
    EditorPhotos out;
    // The photo list wins over the single key: when it has entries, objectKey and url are not
    // looked at, so the same photo is not added twice.
    if (!photos.isEmpty()) {
        for (const AdminQuestionStemPhoto &photo : photos) {
            out.append(QuestionEditorMedia{.objectKey = photo.objectKey, .url = photo.url, .localPath = std::nullopt});
        }
        return out;
    }
    // An address without a key adds nothing, because the key is what a save refers to.
    if (objectKey && !objectKey->isEmpty()) {
        out.append(QuestionEditorMedia{.objectKey = objectKey, .url = url, .localPath = std::nullopt});
    }
    return out;
}

QStringList questionEditorObjectKeys(const EditorPhotos &photos)
{
    QStringList keys;
    for (const QuestionEditorMedia &media : photos) {
        // A photo with just a local path is left out, so it becomes part of a save only once its
        // objectKey has been set.
        if (media.objectKey && !media.objectKey->isEmpty()) {
            keys.append(*media.objectKey);
        }
    }
    return keys;
}

QStringList questionEditorPreviewUrls(const EditorPhotos &photos)
{
    QStringList urls;
    for (const QuestionEditorMedia &media : photos) {
        // Photos picked in the editor that have a local path but no address are skipped here, so
        // this list can be shorter than the listed photos.
        if (media.url && !media.url->isEmpty()) {
            urls.append(*media.url);
        }
    }
    return urls;
}

int listedPhotoCount(const EditorPhotos &photos)
{
    // Entries with just an address do not count: a keyed photo, a local file and an address-only
    // entry give 2.
    return int(std::count_if(photos.begin(), photos.end(), [](const QuestionEditorMedia &m) { return m.hasPhoto(); }));
}

const QList<QuestionTypeInfo> &questionTypeCatalog()
{
    // The rows must follow the numeric order of the QuestionType values, because questionTypeInfo
    // uses the value as an index. Moving a row for display would give types the wrong label and
    // icon.
    static const QList<QuestionTypeInfo> catalog{
        {QuestionType::mcqSingle, QStringLiteral("Multiple choice"), QStringLiteral("One correct answer"),
         QStringLiteral("radio-filled")},
        {QuestionType::mcqMultiple, QStringLiteral("Select all"), QStringLiteral("Multiple correct answers"),
         QStringLiteral("checklist")},
        {QuestionType::trueFalse, QStringLiteral("True / False"), QStringLiteral("Two predefined answers"),
         QStringLiteral("rule")},
        {QuestionType::yesNo, QStringLiteral("Yes / No"), QStringLiteral("Two predefined answers"),
         QStringLiteral("toggle")},
        {QuestionType::shortAnswer, QStringLiteral("Short answer"), QStringLiteral("Text-based response"),
         QStringLiteral("short-text")},
        {QuestionType::essay, QStringLiteral("Essay"), QStringLiteral("Long-form response"), QStringLiteral("notes")},
        {QuestionType::matching, QStringLiteral("Matching"), QStringLiteral("Match items together"),
         QStringLiteral("compare-arrows")},
        {QuestionType::dragDropMatching, QStringLiteral("Drag & drop"), QStringLiteral("Arrange or place items"),
         QStringLiteral("swap-vert")},
    };
    return catalog;
}

const QuestionTypeInfo &questionTypeInfo(QuestionType type)
{
    const QList<QuestionTypeInfo> &catalog = questionTypeCatalog();
    // at() needs an index inside the list, so a new enum value requires its row in the catalog
    // before it is looked up here.
    return catalog.at(qsizetype(type));
}

bool hasSingleCorrect(QuestionType type)
{
    // A type added to hasFixedTwoOptions also gets the exclusive marking of selectCorrect and the
    // exactly-one rule of validateSemantics.
    return type == QuestionType::mcqSingle || hasFixedTwoOptions(type);
}

bool hasFixedTwoOptions(QuestionType type)
{
    return type == QuestionType::trueFalse || type == QuestionType::yesNo;
}

// Accepts a null question, which gives the starting answers of a new one. The stored question's
// own type is not read, so the caller has to pass a type that suits its options.
EditorAnswers seedOptionsForType(QuestionType type, const AdminQuestion *question)
{
    EditorAnswers answers;
    if (quizzes::isTextKind(type)) {
        return answers;
    }
    if (quizzes::isMatchingKind(type)) {
        if (question) {
            for (const MatchingPairView &pair : matchingPairsOf(question->options)) {
                // A term without a match is kept with an empty right side, so the editor shows the
                // gap and validateSemantics refuses it until it is filled.
                answers.pairs.append(QuestionEditorPair{pair.term.text, pair.match ? pair.match->text : QString()});
            }
        }
        // The editor starts with at least one row; the blank pair does not pass validation until
        // both sides are typed.
        if (answers.pairs.isEmpty()) {
            answers.pairs.append(QuestionEditorPair{});
        }
        return answers;
    }
    if (question && !question->options.isEmpty()) {
        for (const AdminQuestionOption &stored : question->options) {
            answers.options.append(QuestionEditorOption{
                .text = stored.text,
                .feedback = stored.feedback.value_or(QString()),
                .isCorrect = stored.isCorrect,
                .photos = questionEditorPhotosFrom(stored.photos, stored.mediaObjectKey, stored.mediaUrl),
                .feedbackPhotos =
                    questionEditorPhotosFrom(stored.feedbackPhotos, stored.feedbackMediaObjectKey, stored.feedbackMediaUrl),
            });
        }
        return answers;
    }
    // Choice types without stored options start with two answers, the minimum validateSemantics
    // accepts. None is marked correct, so even a ready-made True and False pair needs a choice
    // before it passes.
    QStringList texts{QString(), QString()};
    if (type == QuestionType::trueFalse) {
        texts = {QStringLiteral("True"), QStringLiteral("False")};
    } else if (type == QuestionType::yesNo) {
        texts = {QStringLiteral("Yes"), QStringLiteral("No")};
    }
    for (const QString &text : texts) {
        answers.options.append(QuestionEditorOption{.text = text});
    }
    return answers;
}

void selectCorrect(QuestionType type, QList<QuestionEditorOption> &options, int index, bool value)
{
    // An index outside the list changes nothing; in particular, it does not clear the present mark
    // of a single-correct type.
    if (index < 0 || index >= options.size()) {
        return;
    }
    if (hasSingleCorrect(type)) {
        for (qsizetype i = 0; i < options.size(); ++i) {
            // Rewriting every mark keeps exactly one set, whatever value says: index 2 of four
            // answers gives false, false, true, false. Passing false therefore cannot unmark the
            // answer.
            options[i].isCorrect = i == index;
        }
    } else {
        options[index].isCorrect = value;
    }
}

// Stops at the first broken rule, so the order of the checks decides which message is shown. The
// stem and the points are not covered; stemError and pointsError check those.
std::optional<QString> validateSemantics(QuestionType type, const QList<QuestionEditorOption> &options,
                                         const QList<QuestionEditorPair> &pairs)
{
    if (quizzes::isTextKind(type)) {
        return std::nullopt;
    }
    if (quizzes::isMatchingKind(type)) {
        if (pairs.isEmpty()) {
            return QStringLiteral("Add at least one match pair.");
        }
        for (const QuestionEditorPair &pair : pairs) {
            if (pair.left.trimmed().isEmpty() || pair.right.trimmed().isEmpty()) {
                return QStringLiteral("Both sides of every match pair are required.");
            }
        }
        return std::nullopt;
    }
    if (options.size() < 2) {
        return QStringLiteral("Add at least two answers.");
    }
    for (const QuestionEditorOption &option : options) {
        // A photo can stand in for text, so an answer with blank text passes when hasPhoto finds a
        // key or a local file.
        if (option.text.trimmed().isEmpty() && !option.hasPhoto()) {
            return QStringLiteral("Every answer needs text or a photo.");
        }
    }
    const auto correct = std::count_if(options.begin(), options.end(), [](const auto &o) { return o.isCorrect; });
    // Both none and several marks fail here: with 0 or 2 correct answers the message is the same.
    if (hasSingleCorrect(type) && correct != 1) {
        return QStringLiteral("Mark exactly one answer correct.");
    }
    if (type == QuestionType::mcqMultiple && correct < 1) {
        return QStringLiteral("Mark at least one answer correct.");
    }
    return std::nullopt;
}

// Positions come from the order of the lists, so reordering the editor's rows is enough to change
// what is saved. Text kinds give an empty list.
QList<QuestionOptionInput> buildOptions(QuestionType type, const QList<QuestionEditorOption> &options,
                                        const QList<QuestionEditorPair> &pairs)
{
    QList<QuestionOptionInput> out;
    if (quizzes::isTextKind(type)) {
        return out;
    }
    if (quizzes::isMatchingKind(type)) {
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            // The shared key ties the two sides together, and the doubled index keeps positions
            // unique: pair 1 becomes a term at 2 and a match at 3, both with key "m1".
            const QString key = QStringLiteral("m%1").arg(i);
            out.append(QuestionOptionInput::make({.text = pairs.at(i).left.trimmed(), .position = 2 * i, .matchKey = key}));
            out.append(
                QuestionOptionInput::make({.text = pairs.at(i).right.trimmed(), .position = 2 * i + 1, .matchKey = key}));
        }
        return out;
    }
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QuestionEditorOption &option = options.at(i);
        out.append(QuestionOptionInput::make({
            .text = option.text.trimmed(),
            .isCorrect = option.isCorrect,
            .position = i,
            .feedback = trimmedOrNone(option.feedback),
            .mediaObjectKeys = questionEditorObjectKeys(option.photos),
            .feedbackMediaObjectKeys = questionEditorObjectKeys(option.feedbackPhotos),
        }));
    }
    return out;
}

std::optional<qint64> parsePoints(const QString &typed)
{
    bool ok = false;
    const qint64 value = typed.trimmed().toLongLong(&ok);
    // Zero is refused here, unlike in readPointsOverride: "3" gives 3, while "0", "2.5" and an
    // empty entry give none.
    if (!ok || value < 1) {
        return std::nullopt;
    }
    return value;
}

qint64 pointsOrOne(const QString &typed)
{
    // The fallback hides a bad entry, so pointsError has to be asked separately whether the typed
    // text was valid.
    return parsePoints(typed).value_or(1);
}

std::optional<QString> pointsError(const QString &typed)
{
    if (parsePoints(typed)) {
        return std::nullopt;
    }
    return QStringLiteral("Points must be a whole number \u2265 1");
}

std::optional<QString> stemError(const QString &html)
{
    const QString trimmed = html.trimmed();
    if (trimmed.isEmpty()) {
        return QStringLiteral("Please enter a question.");
    }
    // The length is that of the trimmed string as passed, with any markup counted, in UTF-16
    // units: 2000 passes and 2001 does not.
    if (trimmed.size() > kMaxStemLength) {
        return QStringLiteral("Must be at most %1 characters").arg(kMaxStemLength);
    }
    return std::nullopt;
}

// Works on unfinished input, so it can be called while the user is still typing. The ids are fixed
// or built from the row index, and serve the preview rather than naming stored records.
quizzes::AttemptQuestion questionStudioDraft(QuestionType type, const QString &text, qint64 points,
                                             const QList<QuestionEditorOption> &options,
                                             const QList<QuestionEditorPair> &pairs,
                                             const std::optional<QString> &mediaUrl, const QStringList &photos)
{
    quizzes::AttemptQuestion question;
    question.quizQuestionId = QStringLiteral("studio-preview");
    question.questionId = QStringLiteral("studio-preview");
    question.type = type;
    question.text = text.trimmed().isEmpty() ? QStringLiteral("Write your question\u2026") : text;
    // Clamping before the cast keeps a huge typed number from wrapping: 3000000000 is shown as
    // 2147483647, and a negative value as 0.
    question.points = int(std::clamp<qint64>(points, 0, std::numeric_limits<int>::max()));
    question.mediaUrl = mediaUrl;
    question.mediaUrls = photos;
    if (quizzes::isMatchingKind(type)) {
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            // Keys and positions are numbered as in buildOptions, so the draft pairs the sides the
            // way a save does.
            const QString key = QStringLiteral("m%1").arg(i);
            quizzes::AttemptOption left;
            left.id = QStringLiteral("studio-l-%1").arg(i);
            // Trimming just decides whether the text is blank; typed text is shown with its
            // spaces. Placeholders count from 1 while ids count from 0, so a blank first term
            // reads "Term 1" with id "studio-l-0".
            left.text = pairs.at(i).left.trimmed().isEmpty() ? QStringLiteral("Term %1").arg(i + 1) : pairs.at(i).left;
            left.position = int(2 * i);
            left.matchKey = key;
            quizzes::AttemptOption right;
            right.id = QStringLiteral("studio-r-%1").arg(i);
            right.text = pairs.at(i).right.trimmed().isEmpty() ? QStringLiteral("Match %1").arg(i + 1) : pairs.at(i).right;
            right.position = int(2 * i + 1);
            right.matchKey = key;
            question.options.append(left);
            question.options.append(right);
        }
    } else if (!quizzes::isTextKind(type)) {
        for (qsizetype i = 0; i < options.size(); ++i) {
            quizzes::AttemptOption option;
            option.id = QStringLiteral("studio-opt-%1").arg(i);
            const QString typed = options.at(i).text;
            option.text = typed.trimmed().isEmpty() ? QStringLiteral("Option %1").arg(i + 1) : typed;
            option.position = int(i);
            option.mediaUrls = questionEditorPreviewUrls(options.at(i).photos);
            // first() needs a non-empty list, so mediaUrl stays unset for an option without a
            // photo address.
            if (!option.mediaUrls.isEmpty()) {
                option.mediaUrl = option.mediaUrls.first();
            }
            question.options.append(option);
        }
    }
    return question;
}

} // namespace vardek::assessments

namespace vardek::assessments {

PointsOverrideEntry readPointsOverride(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    // Blank text has to be caught before the conversion, which would fail on it and report an
    // error where the user asked to clear the override.
    if (trimmed.isEmpty()) {
        return PointsOverrideEntry{};
    }
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    // Zero and negative values go as they are: the service decides what it takes.
    if (!ok) {
        return PointsOverrideEntry{PointsOverrideEntry::Kind::invalid, std::nullopt,
                                   QStringLiteral("Enter a whole number, or leave empty to use the default.")};
    }
    return PointsOverrideEntry{PointsOverrideEntry::Kind::value, value, std::nullopt};
}

QList<std::pair<qint64, QString>> movedPositions(const QStringList &quizQuestionIds, int index, int step)
{
    const int target = index + step;
    // Checks both ends of the swap, so moving the first entry up or the last one down gives an
    // empty list, as does an empty input.
    if (index < 0 || index >= quizQuestionIds.size() || target < 0 || target >= quizQuestionIds.size()) {
        return {};
    }
    QStringList order = quizQuestionIds;
    // Swaps the two entries in a copy, leaving the caller's list as it was: ids a, b, c with index
    // 1 and step -1 give (0, b), (1, a), (2, c).
    order.swapItemsAt(index, target);
    QList<std::pair<qint64, QString>> positions;
    for (qsizetype i = 0; i < order.size(); ++i) {
        positions.append({i, order.at(i)});
    }
    return positions;
}

} // namespace vardek::assessments
