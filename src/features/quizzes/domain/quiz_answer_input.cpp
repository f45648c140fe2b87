/*
 * Converts a student's answer to and from its JSON form. Writing produces an object with exactly
 * one key, and that key tells the reader which kind to rebuild, so an answer written by toJson
 * reads back equal. Reading is tolerant in most places: unknown shapes end as an empty selection,
 * and option ids of other JSON types become text. Only a pair object without its two text ids
 * makes it throw.
 */
#include "features/quizzes/domain/quiz_answer_input.h"

#include "core/network/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace vardek::quizzes {

namespace {

// The text form of a stored element: a text as it is, a number in decimal, true/false/null as
// words, a list or an object as compact JSON.
QString textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers lose their fraction part here, so 42.0 gives "42". The limit lies just
        // under 2^53 (about 9.007e15), below which a double holds every integer exactly, and it
        // also keeps the cast to qint64 in range.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9.0e15) {
            return QString::number(static_cast<qint64>(number));
        }
        // Seventeen significant digits are enough to get the same double back, at the price of
        // longer texts: 1.5 stays "1.5", but 0.1 becomes "0.10000000000000001".
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

} // namespace

MatchedPair MatchedPair::fromJson(const QJsonObject &json)
{
    return MatchedPair{
        .firstOptionId = json::requireString(json, u"firstOptionId"),
        .secondOptionId = json::requireString(json, u"secondOptionId"),
    };
}

QJsonObject MatchedPair::toJson() const
{
    return QJsonObject{{QStringLiteral("firstOptionId"), firstOptionId},
                       {QStringLiteral("secondOptionId"), secondOptionId}};
}

QuizAnswerInput QuizAnswerInput::fromJson(const QJsonObject &json)
{
    const QJsonValue pairs = json.value(QStringLiteral("matchedPairs"));
    // Being a list is enough, even an empty one: {"matchedPairs": []} gives the matching kind with
    // no pairs and the other keys are not looked at.
    if (pairs.isArray()) {
        MatchedPairsAnswerInput input;
        const QJsonArray array = pairs.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QJsonValue element = array.at(i);
            if (!element.isObject()) {
                continue;
            }
            // The label uses the position in the stored list, not the number of pairs read so far.
            // In [5, {}] the first element is skipped and the failure of the second is labelled
            // "matchedPairs[1]".
            input.matchedPairs.append(json::within(QStringLiteral("matchedPairs[%1]").arg(i), [&] {
                return MatchedPair::fromJson(element.toObject());
            }));
        }
        return input;
    }
    const QJsonValue text = json.value(QStringLiteral("answerText"));
    // An empty text still selects the text kind, so a cleared text answer does not turn into an
    // option selection.
    if (text.isString()) {
        return TextAnswerInput{text.toString()};
    }
    SelectedOptionsAnswerInput input;
    const QJsonValue ids = json.value(QStringLiteral("selectedOptionIds"));
    if (ids.isArray()) {
        for (const QJsonValue element : ids.toArray()) {
            // Elements are converted and never dropped, so the count and order stay: [7, "b",
            // null] gives "7", "b", "null".
            input.selectedOptionIds.append(textForm(element));
        }
    }
    return input;
}

QJsonObject QuizAnswerInput::toJson() const
{
    if (const auto *pairs = matchedPairs()) {
        QJsonArray array;
        for (const MatchedPair &pair : pairs->matchedPairs) {
            array.append(pair.toJson());
        }
        return QJsonObject{{QStringLiteral("matchedPairs"), array}};
    }
    if (const auto *answer = text()) {
        return QJsonObject{{QStringLiteral("answerText"), answer->answerText}};
    }
    // The two branches above have returned for the other kinds, so the selection pointer is not
    // null here. A new kind in the variant needs its own branch before this line, or the null
    // pointer would be dereferenced.
    return QJsonObject{{QStringLiteral("selectedOptionIds"), QJsonArray::fromStringList(selectedOptions()->selectedOptionIds)}};
}

} // namespace vardek::quizzes
