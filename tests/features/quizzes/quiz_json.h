/*
 * Builds attempt JSON from the inside out: options go into questions and questions into an
 * attempt. The defaults give an untimed attempt in progress with one single-choice question. Each
 * call returns a new object, so a test can overwrite keys before parsing or serving it.
 */
#pragma once

// Attempt objects as the service sends them, for the quiz tests.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace vardek::test::quiz_json {

inline QJsonObject option(const QString &id, const QString &text, int position)
{
    return QJsonObject{{"id", id}, {"text", text}, {"position", position}};
}

inline QJsonObject question(const QString &id, const QString &type = QStringLiteral("MCQ_SINGLE"), int points = 1,
                            QJsonArray options = {})
{
    // Choice questions without options get two, so "q1" has "q1-a" and "q1-b". The two text types
    // keep an empty list.
    if (options.isEmpty() && type != QLatin1String("SHORT_ANSWER") && type != QLatin1String("ESSAY")) {
        options = QJsonArray{option(id + "-a", "Alpha", 1), option(id + "-b", "Beta", 2)};
    }
    return QJsonObject{{"quizQuestionId", "qq-" + id}, {"questionId", id}, {"type", type},
                       {"text", "<p>Question " + id + "</p>"}, {"points", points}, {"options", options}};
}

inline QJsonObject attempt(const QJsonArray &questions = QJsonArray{question("q1")},
                           const QString &status = QStringLiteral("IN_PROGRESS"))
{
    // The null limit and the null expiry together make the attempt untimed.
    return QJsonObject{
        {"id", "attempt-1"},
        {"quizId", "quiz-1"},
        {"title", "Module quiz"},
        {"status", status},
        {"attemptNumber", 1},
        {"timeLimitSeconds", QJsonValue()},
        {"startedAt", "2026-01-15T09:00:00.000Z"},
        {"expiresAt", QJsonValue()},
        {"passingScorePercent", 60},
        {"questionsPerPage", 1},
        {"allowCheck", true},
        {"questions", questions},
    };
}

// n questions "q1" … "qn", all single choice.
inline QJsonArray questions(int n)
{
    // Numbering starts at 1, and n of zero or less gives an empty array.
    QJsonArray out;
    for (int i = 1; i <= n; ++i) {
        out.append(question(QStringLiteral("q%1").arg(i)));
    }
    return out;
}

} // namespace vardek::test::quiz_json
