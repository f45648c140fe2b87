#pragma once

// An answer the student gives to one question, in three kinds: the option ids chosen (choice
// kinds), a text (text kinds) or the pairs made (matching kinds). Their JSON forms are the bodies
// of saving and checking an answer and the values of the local draft file:
//   {"selectedOptionIds": [ids in order]}, {"answerText": text},
//   {"matchedPairs": [{"firstOptionId": id, "secondOptionId": id}, …]}.
// The record keeps texts as given (no trimming).

#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

namespace vardek::quizzes {

// Two options paired by the student; the order inside a pair counts.
struct MatchedPair {
    QString firstOptionId;
    QString secondOptionId;

    // Both ids required texts; throws JsonReadError otherwise.
    static MatchedPair fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // Whether either id is the option.
    bool involves(const QString &optionId) const { return firstOptionId == optionId || secondOptionId == optionId; }

    friend bool operator==(const MatchedPair &, const MatchedPair &) = default;
};

inline size_t qHash(const MatchedPair &pair, size_t seed = 0)
{
    return qHashMulti(seed, pair.firstOptionId, pair.secondOptionId);
}

struct SelectedOptionsAnswerInput {
    QStringList selectedOptionIds;
    friend bool operator==(const SelectedOptionsAnswerInput &, const SelectedOptionsAnswerInput &) = default;
};

struct TextAnswerInput {
    QString answerText;
    friend bool operator==(const TextAnswerInput &, const TextAnswerInput &) = default;
};

struct MatchedPairsAnswerInput {
    QList<MatchedPair> matchedPairs;
    friend bool operator==(const MatchedPairsAnswerInput &, const MatchedPairsAnswerInput &) = default;
};

class QuizAnswerInput {
public:
    using Kind = std::variant<SelectedOptionsAnswerInput, TextAnswerInput, MatchedPairsAnswerInput>;

    QuizAnswerInput() = default; // no option chosen
    QuizAnswerInput(SelectedOptionsAnswerInput input) : kind_(std::move(input)) {}
    QuizAnswerInput(TextAnswerInput input) : kind_(std::move(input)) {}
    QuizAnswerInput(MatchedPairsAnswerInput input) : kind_(std::move(input)) {}

    // Rebuilds a stored body, first rule that applies:
    // 1. "matchedPairs" is a list: its object elements read as pairs (others skipped); an object
    //    without two text ids throws JsonReadError.
    // 2. "answerText" is a text: that text.
    // 3. Otherwise selected options: the text form of every element of "selectedOptionIds" when it
    //    is a list (a number becomes its decimal text), else none.
    static QuizAnswerInput fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    const Kind &kind() const { return kind_; }
    const SelectedOptionsAnswerInput *selectedOptions() const { return std::get_if<SelectedOptionsAnswerInput>(&kind_); }
    const TextAnswerInput *text() const { return std::get_if<TextAnswerInput>(&kind_); }
    const MatchedPairsAnswerInput *matchedPairs() const { return std::get_if<MatchedPairsAnswerInput>(&kind_); }

    friend bool operator==(const QuizAnswerInput &, const QuizAnswerInput &) = default;

private:
    Kind kind_;
};

} // namespace vardek::quizzes
