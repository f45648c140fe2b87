/*
 * Converts question kinds and attempt statuses to and from the service's text, and groups the
 * kinds by how they are answered. Going out, the enumerator's numeric value indexes a table
 * directly; coming in, the same table is scanned for an exact match, with a fallback member
 * instead of an error.
 */
#include "features/quizzes/domain/quiz_wire_values.h"

#include <array>
#include <utility>

namespace vardek::quizzes {

namespace {

// Rows must follow the enumeration's order, because wireValue uses the enumerator as the index:
// with two rows swapped, reading would still work but writing would give the other kind's text. A
// new kind needs a row here, a name in the next table and both array sizes raised.
constexpr std::array<std::pair<QuestionType, const char *>, 8> kQuestionTypes{{
    {QuestionType::mcqSingle, "MCQ_SINGLE"},
    {QuestionType::mcqMultiple, "MCQ_MULTIPLE"},
    {QuestionType::trueFalse, "TRUE_FALSE"},
    {QuestionType::yesNo, "YES_NO"},
    {QuestionType::shortAnswer, "SHORT_ANSWER"},
    {QuestionType::essay, "ESSAY"},
    {QuestionType::matching, "MATCHING"},
    {QuestionType::dragDropMatching, "DRAG_DROP_MATCHING"},
}};

constexpr std::array<const char *, 8> kQuestionTypeNames{
    "mcqSingle", "mcqMultiple", "trueFalse", "yesNo", "shortAnswer", "essay", "matching", "dragDropMatching",
};

constexpr std::array<std::pair<QuizAttemptStatus, const char *>, 3> kStatuses{{
    {QuizAttemptStatus::inProgress, "IN_PROGRESS"},
    {QuizAttemptStatus::submitted, "SUBMITTED"},
    {QuizAttemptStatus::graded, "GRADED"},
}};

constexpr std::array<const char *, 3> kStatusNames{"inProgress", "submitted", "graded"};

} // namespace

QString wireValue(QuestionType type)
{
    return QString::fromLatin1(kQuestionTypes[static_cast<std::size_t>(type)].second);
}

QuestionType questionTypeFromWireValue(const QString &text)
{
    for (const auto &[type, wire] : kQuestionTypes) {
        if (text == QLatin1String(wire)) {
            return type;
        }
    }
    return QuestionType::shortAnswer;
}

QString textForm(QuestionType type)
{
    return QStringLiteral("QuestionType.") + QLatin1String(kQuestionTypeNames[static_cast<std::size_t>(type)]);
}

bool isTextKind(QuestionType type)
{
    return type == QuestionType::shortAnswer || type == QuestionType::essay;
}

bool isMatchingKind(QuestionType type)
{
    return type == QuestionType::matching || type == QuestionType::dragDropMatching;
}

bool isChoiceKind(QuestionType type)
{
    // Defined as what the other two groups leave, so each kind falls in exactly one group, and a
    // new kind counts as choice until it is added to one of them.
    return !isTextKind(type) && !isMatchingKind(type);
}

bool supportsPartialFeedback(QuestionType type)
{
    return type == QuestionType::mcqMultiple || isMatchingKind(type);
}

QString wireValue(QuizAttemptStatus status)
{
    return QString::fromLatin1(kStatuses[static_cast<std::size_t>(status)].second);
}

QuizAttemptStatus quizAttemptStatusFromWireValue(const QString &text)
{
    for (const auto &[status, wire] : kStatuses) {
        if (text == QLatin1String(wire)) {
            return status;
        }
    }
    return QuizAttemptStatus::inProgress;
}

QString textForm(QuizAttemptStatus status)
{
    return QStringLiteral("QuizAttemptStatus.") + QLatin1String(kStatusNames[static_cast<std::size_t>(status)]);
}

} // namespace vardek::quizzes
