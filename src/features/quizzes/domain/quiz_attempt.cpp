/*
 * Reads attempts from the service's JSON and derives from them what a page shows: whether a
 * question is answered, whether its solution is revealed, the verdict, the correct answer and the
 * feedback that fits. Reading runs from the attempt down to its questions, their options and the
 * student's answer, whose form depends on the question's type. Fields the service may withhold
 * stay optional, and the derived methods treat a missing value differently from false. isAnswered,
 * isRevealed and reviewIsCorrect are the base on which the label and feedback methods build. The
 * derived values are computed anew at each call, with no cache to keep in step.
 */
#include "features/quizzes/domain/quiz_attempt.h"

#include "core/network/json_read.h"
#include "core/network/json_strict.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace vardek::quizzes {

namespace strict = json::strict;

namespace {

// A value that is not a list gives an empty list; otherwise its text elements, each trimmed, the
// ones empty after trimming dropped; elements of other types are skipped. Never throws.
QStringList lenientTextList(const QJsonObject &object, QStringView key)
{
    QStringList out;
    const QJsonValue value = object.value(key);
    if (!value.isArray()) {
        return out;
    }
    for (const QJsonValue element : value.toArray()) {
        if (!element.isString()) {
            continue;
        }
        const QString text = element.toString().trimmed();
        if (!text.isEmpty()) {
            out.append(text);
        }
    }
    return out;
}

// Missing, empty and white-space-only texts count alike.
bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// The plain form used to compare feedback with the explanation: tags become spaces, runs of
// white space one space, trimmed, lower case.
QString plainForm(const QString &html)
{
    // Tags go first, because the spaces they leave are then merged with their neighbours:
    // "<p>Two<br>words</p>" ends as "two words". Entities are not decoded. With Unicode properties
    // on, "\s" also matches a no-break space.
    static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString text = html;
    text.replace(tags, QStringLiteral(" "));
    text.replace(spaces, QStringLiteral(" "));
    return text.trimmed().toLower();
}

int imageCount(const QString &html)
{
    // The word boundary ends the tag name, so "<IMG src=…>" counts and a longer name such as
    // "<imgx>" does not.
    static const QRegularExpression image(QStringLiteral("<img\\b"), QRegularExpression::CaseInsensitiveOption);
    int count = 0;
    auto it = image.globalMatch(html);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

// Whether an option's feedback only repeats the explanation (both with the same images).
bool copiesExplanation(const std::optional<QString> &explanation, const std::optional<QString> &feedback)
{
    if (isBlank(explanation) || isBlank(feedback)) {
        return false;
    }
    const QString a = plainForm(*explanation);
    const QString b = plainForm(*feedback);
    // Two texts made only of images both have an empty plain form. Equality would say nothing
    // about them, so they are not treated as copies.
    if (a.isEmpty() || a != b) {
        return false;
    }
    const int images = imageCount(*explanation);
    // Feedback that repeats the explanation without any image is not a copy in this sense and
    // stays visible. Images are compared by number: the same text with two images on each side is
    // a copy, with two and one it is not.
    return images > 0 && images == imageCount(*feedback);
}

// Pairs the text of one outcome with its photos, so the three outcomes in outcomeFeedback resolve
// their photos by the same rule.
OutcomeFeedback outcomeOf(const std::optional<QString> &text, const std::optional<QString> &single,
                          const QStringList &list)
{
    return OutcomeFeedback{text, single, photoUrlsOf(list, single)};
}

} // namespace

// The single address is only a fallback and is never merged into the list: with ["a"] and "b" the
// result is ["a"], with an empty list and "b" it is ["b"].
QStringList photoUrlsOf(const QStringList &urls, const std::optional<QString> &single)
{
    if (!urls.isEmpty()) {
        return urls;
    }
    if (single && !single->isEmpty()) {
        return {*single};
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// AttemptOption

AttemptOption AttemptOption::fromJson(const QJsonObject &json)
{
    // The id, text and position are required and fail the read when missing, while the photo lists
    // never do. isCorrect and matchKey stay optional on purpose of use: isRevealed takes their
    // mere presence as the sign that the solution was sent.
    return AttemptOption{
        .id = json::requireString(json, u"id"),
        .text = json::requireString(json, u"text"),
        .position = json::requireInt(json, u"position"),
        .mediaUrl = strict::optionalString(json, u"mediaUrl"),
        .mediaUrls = lenientTextList(json, u"mediaUrls"),
        .isCorrect = strict::optionalBool(json, u"isCorrect"),
        .matchKey = strict::optionalString(json, u"matchKey"),
        .feedback = strict::optionalString(json, u"feedback"),
        .feedbackMediaUrl = strict::optionalString(json, u"feedbackMediaUrl"),
        .feedbackMediaUrls = lenientTextList(json, u"feedbackMediaUrls"),
    };
}

// Gives a label that is never empty, so that an option with only a picture can still be named in
// correctAnswerLabel.
QString AttemptOption::displayLabel() const
{
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        return trimmed;
    }
    return hasPhoto() ? QStringLiteral("Photo") : QStringLiteral("Option");
}

bool AttemptOption::hasFeedback() const
{
    // A photo alone is enough; the text may be blank.
    return !isBlank(feedback) || !feedbackPhotoUrls().isEmpty();
}

// ---------------------------------------------------------------------------------------------
// StudentAnswer

StudentAnswer StudentAnswer::fromJson(const QJsonObject &json, QuestionType type)
{
    // The key "selectedOptionIds" carries two shapes: pair objects for matching kinds, plain ids
    // for the others. At most one of the two fields is filled, and both stay unset when the value
    // is not a list, which isAnswered reads as no answer.
    StudentAnswer answer;
    const QJsonValue selected = json.value(QStringLiteral("selectedOptionIds"));
    if (selected.isArray()) {
        const QJsonArray array = selected.toArray();
        if (isMatchingKind(type)) {
            answer.matchedPairs = json::within(QStringLiteral("selectedOptionIds"), [&] {
                return json::objectList(array, &MatchedPair::fromJson);
            });
        } else {
            QStringList ids;
            for (qsizetype i = 0; i < array.size(); ++i) {
                const QJsonValue element = array.at(i);
                // Stricter than QuizAnswerInput::fromJson, which turns other types into text: here
                // a number among the ids throws, with its position in the message, as in
                // "selectedOptionIds[2]".
                if (!element.isString()) {
                    throw JsonReadError(QStringLiteral("selectedOptionIds[%1]").arg(i),
                                        QStringLiteral("expected text, found %1").arg(json::describe(element)));
                }
                ids.append(element.toString());
            }
            answer.selectedOptionIds = ids;
        }
    }
    answer.answerText = strict::optionalString(json, u"answerText");
    answer.isCorrect = strict::optionalBool(json, u"isCorrect");
    answer.pointsAwarded = strict::optionalInt(json, u"pointsAwarded");
    return answer;
}

// ---------------------------------------------------------------------------------------------
// AttemptQuestion

AttemptQuestion AttemptQuestion::fromJson(const QJsonObject &json)
{
    AttemptQuestion q;
    q.quizQuestionId = json::requireString(json, u"quizQuestionId");
    q.questionId = json::requireString(json, u"questionId");
    // The type has to be known before "yourAnswer" is read below, since it decides how the
    // answer's list is understood.
    q.type = questionTypeFromWireValue(json::requireString(json, u"type"));
    q.text = json::requireString(json, u"text");
    q.mediaUrl = strict::optionalString(json, u"mediaUrl");
    q.mediaUrls = lenientTextList(json, u"mediaUrls");
    q.points = json::requireInt(json, u"points");
    q.explanation = strict::optionalString(json, u"explanation");
    q.correctFeedback = strict::optionalString(json, u"correctFeedback");
    q.incorrectFeedback = strict::optionalString(json, u"incorrectFeedback");
    q.partialFeedback = strict::optionalString(json, u"partialFeedback");
    q.correctFeedbackMediaUrl = strict::optionalString(json, u"correctFeedbackMediaUrl");
    q.incorrectFeedbackMediaUrl = strict::optionalString(json, u"incorrectFeedbackMediaUrl");
    q.partialFeedbackMediaUrl = strict::optionalString(json, u"partialFeedbackMediaUrl");
    q.correctFeedbackMediaUrls = lenientTextList(json, u"correctFeedbackMediaUrls");
    q.incorrectFeedbackMediaUrls = lenientTextList(json, u"incorrectFeedbackMediaUrls");
    q.partialFeedbackMediaUrls = lenientTextList(json, u"partialFeedbackMediaUrls");
    q.options = json::readList(json, u"options", &AttemptOption::fromJson);
    if (const auto answer = strict::optionalObject(json, u"yourAnswer")) {
        const QuestionType type = q.type;
        q.yourAnswer = json::within(QStringLiteral("yourAnswer"), [&] { return StudentAnswer::fromJson(*answer, type); });
    }
    const QJsonValue flagged = json.value(QStringLiteral("flagged"));
    // Missing or not a boolean simply means not flagged; this field cannot fail the read.
    q.flagged = flagged.isBool() && flagged.toBool();
    return q;
}

// The presence of an answer record is not enough, since it may hold an empty list or a blank text.
// Only the field that belongs to the question's kind is examined.
bool AttemptQuestion::isAnswered() const
{
    if (!yourAnswer) {
        return false;
    }
    if (isMatchingKind(type)) {
        return yourAnswer->matchedPairs && !yourAnswer->matchedPairs->isEmpty();
    }
    if (isTextKind(type)) {
        return !isBlank(yourAnswer->answerText);
    }
    return yourAnswer->selectedOptionIds && !yourAnswer->selectedOptionIds->isEmpty();
}

// Turns the answer held by the service into the form the client sends. The tests for emptiness
// mirror those of isAnswered, so the two should change together; an unanswered question gives no
// input rather than an empty one.
std::optional<QuizAnswerInput> AttemptQuestion::savedAnswerInput() const
{
    if (!yourAnswer) {
        return std::nullopt;
    }
    if (isTextKind(type)) {
        if (isBlank(yourAnswer->answerText)) {
            return std::nullopt;
        }
        // Outer white space is dropped, so a saved " 42 " comes back as "42". Code comparing it
        // with typed text has to allow for that.
        return QuizAnswerInput(TextAnswerInput{yourAnswer->answerText->trimmed()});
    }
    if (isMatchingKind(type)) {
        if (!yourAnswer->matchedPairs || yourAnswer->matchedPairs->isEmpty()) {
            return std::nullopt;
        }
        return QuizAnswerInput(MatchedPairsAnswerInput{*yourAnswer->matchedPairs});
    }
    if (!yourAnswer->selectedOptionIds || yourAnswer->selectedOptionIds->isEmpty()) {
        return std::nullopt;
    }
    return QuizAnswerInput(SelectedOptionsAnswerInput{*yourAnswer->selectedOptionIds});
}

bool AttemptQuestion::isRevealed() const
{
    for (const AttemptOption &option : options) {
        // Tests presence, not value: an option marked false reveals the solution as much as one
        // marked true.
        if (option.isCorrect || option.matchKey) {
            return true;
        }
    }
    return explanation || correctFeedback || incorrectFeedback;
}

// Has three results. The service's verdict wins; without one, an unanswered question whose
// solution is revealed counts as wrong; everything else stays undecided, such as an answer not yet
// judged or a text question left empty.
std::optional<bool> AttemptQuestion::reviewIsCorrect() const
{
    if (yourAnswer && yourAnswer->isCorrect) {
        return yourAnswer->isCorrect;
    }
    if (!isAnswered() && isRevealed() && !isTextKind(type)) {
        return false;
    }
    return std::nullopt;
}

std::optional<QString> AttemptQuestion::correctAnswerLabel() const
{
    if (!isRevealed() || isTextKind(type)) {
        return std::nullopt;
    }
    QStringList parts;
    if (isMatchingKind(type)) {
        // Groups by key, in the order their keys first appear; options in option order.
        QStringList keys;
        // Runs parallel to keys: the position of a key is the position of its group. Options
        // A(k1), B(k2), C(k1) give the keys k1, k2 and the groups [A, C], [B]. The pointers refer
        // into options, which must not change while they are in use.
        QList<QList<const AttemptOption *>> groups;
        for (const AttemptOption &option : options) {
            if (!option.matchKey) {
                continue;
            }
            const qsizetype at = keys.indexOf(*option.matchKey);
            if (at < 0) {
                keys.append(*option.matchKey);
                groups.append({&option});
            } else {
                groups[at].append(&option);
            }
        }
        for (const auto &group : groups) {
            // An option alone under its key has no partner to show and is left out, so the example
            // above yields "A ↔ C". Of a larger group only the first two are named.
            if (group.size() >= 2) {
                parts.append(group.at(0)->displayLabel() + QStringLiteral(" ↔ ") + group.at(1)->displayLabel());
            }
        }
    } else {
        for (const AttemptOption &option : options) {
            // Comparing the optional with true leaves out both the unset and the false options in
            // one test.
            if (option.isCorrect == true) {
                parts.append(option.displayLabel());
            }
        }
    }
    // No label is better expressed as no value than as an empty text, for instance when the
    // question is revealed by its explanation alone.
    if (parts.isEmpty()) {
        return std::nullopt;
    }
    return parts.join(QStringLiteral(", "));
}

QList<AttemptOption> AttemptQuestion::selectedOptionsWithFeedback() const
{
    QList<AttemptOption> out;
    if (!yourAnswer || !yourAnswer->selectedOptionIds || yourAnswer->selectedOptionIds->isEmpty()) {
        return out;
    }
    // Walks the options and not the chosen ids, so the result follows the option order, and a
    // chosen id that matches no option is ignored.
    for (const AttemptOption &option : options) {
        if (yourAnswer->selectedOptionIds->contains(option.id) && option.hasFeedback()) {
            out.append(option);
        }
    }
    return out;
}

QList<AttemptOption> AttemptQuestion::reviewOptionsWithFeedback() const
{
    QList<AttemptOption> chosen = selectedOptionsWithFeedback();
    // Falls back to the correct options only for an unanswered question. If the student did answer
    // and the chosen options carry no feedback, the list stays empty.
    if (chosen.isEmpty() && !isAnswered()) {
        for (const AttemptOption &option : options) {
            if (option.isCorrect == true && option.hasFeedback()) {
                chosen.append(option);
            }
        }
    }
    QList<AttemptOption> out;
    for (const AttemptOption &option : chosen) {
        // Runs after the fallback, so both the chosen and the correct options lose feedback that
        // would show the explanation a second time.
        if (!copiesExplanation(explanation, option.feedback)) {
            out.append(option);
        }
    }
    return out;
}

OutcomeFeedback AttemptQuestion::outcomeFeedback() const
{
    const std::optional<bool> verdict = reviewIsCorrect();
    // A positive verdict comes before the points, so it gives the correct feedback even if fewer
    // than all points were awarded.
    if (verdict == true) {
        return outcomeOf(correctFeedback, correctFeedbackMediaUrl, correctFeedbackMediaUrls);
    }
    // Has to stand before the test for a missing verdict, since partial credit counts whether the
    // verdict is false or absent. With 5 points possible, 2 awarded gives the partial feedback; 0
    // or 5 awarded goes on to the verdict.
    if (yourAnswer && yourAnswer->pointsAwarded && *yourAnswer->pointsAwarded > 0
        && *yourAnswer->pointsAwarded < points) {
        return outcomeOf(partialFeedback, partialFeedbackMediaUrl, partialFeedbackMediaUrls);
    }
    if (!verdict) {
        return OutcomeFeedback{};
    }
    // Only a verdict of false gets here, including the one reviewIsCorrect derives for an
    // unanswered question.
    return outcomeOf(incorrectFeedback, incorrectFeedbackMediaUrl, incorrectFeedbackMediaUrls);
}

// Narrower than isRevealed: match keys alone do not open the section, while an isCorrect value on
// any option does, even false.
bool AttemptQuestion::showsReviewSection() const
{
    if (explanation || correctFeedback || incorrectFeedback) {
        return true;
    }
    for (const AttemptOption &option : options) {
        if (option.isCorrect) {
            return true;
        }
    }
    return false;
}

// The pointer refers into this question's options and is valid only while that list is unchanged.
// An unknown id gives null, and of equal ids the first option wins.
const AttemptOption *AttemptQuestion::option(const QString &id) const
{
    for (const AttemptOption &candidate : options) {
        if (candidate.id == id) {
            return &candidate;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// QuizAttempt

QuizAttempt QuizAttempt::fromJson(const QJsonObject &json)
{
    QuizAttempt a;
    a.id = json::requireString(json, u"id");
    // The value is not kept, but the call still makes the read fail when "quizId" is missing or
    // not a text.
    json::requireString(json, u"quizId");
    a.title = json::requireString(json, u"title");
    a.status = quizAttemptStatusFromWireValue(json::requireString(json, u"status"));
    a.attemptNumber = json::requireInt(json, u"attemptNumber");
    // Read without being stored, like the two dates further down; only the reader's own check of
    // the value has an effect.
    strict::optionalInt(json, u"timeLimitSeconds");
    a.startedAt = json::requireDateTime(json, u"startedAt");
    a.expiresAt = strict::optionalDateTime(json, u"expiresAt");
    strict::optionalDateTime(json, u"submittedAt");
    strict::optionalDateTime(json, u"gradedAt");
    a.score = strict::optionalInt(json, u"score");
    a.passed = strict::optionalBool(json, u"passed");
    a.passingScorePercent = json::requireInt(json, u"passingScorePercent");
    // Only a missing value becomes 1. A 0 sent by the service is kept and means all questions on
    // one page, as effectiveQuestionsPerPage resolves it.
    a.questionsPerPage = strict::optionalInt(json, u"questionsPerPage").value_or(1);
    // Checking is permitted unless the service says otherwise.
    a.allowCheck = strict::optionalBool(json, u"allowCheck").value_or(true);
    a.questions = json::readList(json, u"questions", &AttemptQuestion::fromJson);
    return a;
}

int QuizAttempt::answeredCount() const
{
    int count = 0;
    for (const AttemptQuestion &question : questions) {
        // Counts answers present in the attempt record; drafts kept elsewhere on the client are
        // not part of it.
        count += question.isAnswered() ? 1 : 0;
    }
    return count;
}

// The result is at least 1, so it can serve as a divisor when pages are counted. With 12 questions
// a setting of 5 gives 5, while 0 or a negative setting gives 12; without questions it is 1.
int QuizAttempt::effectiveQuestionsPerPage() const
{
    if (questions.isEmpty()) {
        return 1;
    }
    if (questionsPerPage > 0) {
        return questionsPerPage;
    }
    return static_cast<int>(questions.size());
}

} // namespace vardek::quizzes
