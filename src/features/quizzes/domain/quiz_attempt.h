#pragma once

// A student's attempt of a quiz lesson as the provider's service reports it: the attempt, its
// questions, their options and the saved answer. Every quiz endpoint answers with one attempt
// object; the administrators' grading screens read attempts with the same parser and build
// questions and options with the plain constructors for their previews.
//
// Reading is strict: a required key that is missing, null or of another type, an optional key
// present with another type, a date that does not parse or a bad element of a saved answer fails
// the whole attempt (JsonReadError). Unknown wire values never fail (see quiz_wire_values.h), and
// the photo lists, "flagged" and stored answer bodies are read leniently.
//
// Qt's JSON reads a number written as 80.0 as the integer 80, so such a value is accepted where
// an integer is required.

#include "features/quizzes/domain/quiz_answer_input.h"
#include "features/quizzes/domain/quiz_wire_values.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vardek::quizzes {

// The rule of every photo list: `urls` when not empty; else the single address when present
// and not empty (untrimmed); else none.
QStringList photoUrlsOf(const QStringList &urls, const std::optional<QString> &single);

struct AttemptOption {
    QString id;
    // HTML; may be empty for a photo-only option.
    QString text;
    // The author's order.
    int position = 0;
    std::optional<QString> mediaUrl;
    QStringList mediaUrls;
    // Present on any option once the solution is revealed.
    std::optional<bool> isCorrect;
    // Options that belong together in a matching question share a key; revealed too.
    std::optional<QString> matchKey;
    std::optional<QString> feedback;
    std::optional<QString> feedbackMediaUrl;
    QStringList feedbackMediaUrls;

    static AttemptOption fromJson(const QJsonObject &json);

    QStringList photoUrls() const { return photoUrlsOf(mediaUrls, mediaUrl); }
    bool hasPhoto() const { return !photoUrls().isEmpty(); }
    // The trimmed text; else "Photo" when it has a photo; else "Option".
    QString displayLabel() const;
    QStringList feedbackPhotoUrls() const { return photoUrlsOf(feedbackMediaUrls, feedbackMediaUrl); }
    // Feedback text not blank, or a feedback photo.
    bool hasFeedback() const;

    friend bool operator==(const AttemptOption &, const AttemptOption &) = default;
};

// The answer saved on the service, read with the question's kind.
struct StudentAnswer {
    // Choice and text kinds: "selectedOptionIds" when it is a list (every element must be text).
    std::optional<QStringList> selectedOptionIds;
    // Matching kinds: the pairs the service reports under "selectedOptionIds".
    std::optional<QList<MatchedPair>> matchedPairs;
    std::optional<QString> answerText;
    std::optional<bool> isCorrect;
    std::optional<int> pointsAwarded;

    static StudentAnswer fromJson(const QJsonObject &json, QuestionType type);

    friend bool operator==(const StudentAnswer &, const StudentAnswer &) = default;
};

// What a review shows as the outcome of a question: a text and its photos.
struct OutcomeFeedback {
    std::optional<QString> text;
    std::optional<QString> mediaUrl;
    QStringList mediaUrls;

    friend bool operator==(const OutcomeFeedback &, const OutcomeFeedback &) = default;
};

struct AttemptQuestion {
    // The question's place in the quiz.
    QString quizQuestionId;
    // The bank question's id: the key of saving, checking, flagging and of local drafts.
    QString questionId;
    QuestionType type = QuestionType::shortAnswer;
    // The stem, HTML.
    QString text;
    std::optional<QString> mediaUrl;
    QStringList mediaUrls;
    int points = 0;
    std::optional<QString> explanation;
    std::optional<QString> correctFeedback;
    std::optional<QString> incorrectFeedback;
    std::optional<QString> partialFeedback;
    std::optional<QString> correctFeedbackMediaUrl;
    std::optional<QString> incorrectFeedbackMediaUrl;
    std::optional<QString> partialFeedbackMediaUrl;
    QStringList correctFeedbackMediaUrls;
    QStringList incorrectFeedbackMediaUrls;
    QStringList partialFeedbackMediaUrls;
    QList<AttemptOption> options;
    std::optional<StudentAnswer> yourAnswer;
    // True only for the JSON literal true.
    bool flagged = false;

    static AttemptQuestion fromJson(const QJsonObject &json);

    QStringList stemPhotoUrls() const { return photoUrlsOf(mediaUrls, mediaUrl); }
    // Matching: saved pairs not empty; text: trimmed text not empty; choice: saved ids not empty.
    bool isAnswered() const;
    // The saved answer as an input (text trimmed), or none when there is nothing to send.
    std::optional<QuizAnswerInput> savedAnswerInput() const;
    // An option carries isCorrect or matchKey, or explanation, correct or incorrect feedback is
    // present (even empty). Partial feedback alone reveals nothing.
    bool isRevealed() const;
    // The saved answer's verdict; else false for an unanswered, revealed question that is not of a
    // text kind; else unknown.
    std::optional<bool> reviewIsCorrect() const;
    // The correct answer as a label, for revealed questions that are not of a text kind.
    std::optional<QString> correctAnswerLabel() const;
    // The chosen options that carry feedback, in option order.
    QList<AttemptOption> selectedOptionsWithFeedback() const;
    // The chosen options with feedback, or, for an unanswered question, the correct ones with
    // feedback; less every option whose feedback only repeats the explanation.
    QList<AttemptOption> reviewOptionsWithFeedback() const;
    // Correct, partial (points strictly between 0 and the question's), none while the verdict is
    // unknown, else incorrect.
    OutcomeFeedback outcomeFeedback() const;
    // Whether the question page shows its review section: explanation, correct or incorrect
    // feedback present, or an option carrying isCorrect (match keys and partial feedback alone
    // do not open it).
    bool showsReviewSection() const;
    // The option with that id, or null.
    const AttemptOption *option(const QString &id) const;

    friend bool operator==(const AttemptQuestion &, const AttemptQuestion &) = default;
};

struct QuizAttempt {
    QString id;
    // The title of the attempt page.
    QString title;
    QuizAttemptStatus status = QuizAttemptStatus::inProgress;
    int attemptNumber = 0;
    QDateTime startedAt;
    // The deadline of a timed attempt.
    std::optional<QDateTime> expiresAt;
    // The percentage score.
    std::optional<int> score;
    std::optional<bool> passed;
    int passingScorePercent = 0;
    // 1 when absent or null.
    int questionsPerPage = 1;
    // True when absent or null.
    bool allowCheck = true;
    QList<AttemptQuestion> questions;

    // Also checks "quizId" (required text), "timeLimitSeconds" (integer or none), "submittedAt"
    // and "gradedAt" (dates or none), which it does not keep.
    static QuizAttempt fromJson(const QJsonObject &json);

    int answeredCount() const;
    // 1 without questions; the stored value when above 0; else all questions on one page.
    int effectiveQuestionsPerPage() const;

    friend bool operator==(const QuizAttempt &, const QuizAttempt &) = default;
};

} // namespace vardek::quizzes
