/*
 * Produces the labels, count and points lines for bank questions and converts a bank question into
 * the attempt form that a preview renders. Two label tables exist side by side: the library's meta
 * line uses one and the quiz's question list the other, and they differ for several types, so a
 * new type needs an entry in both as well as in the ordered type list. A quiz entry's points come
 * from its override or the bank question, and the subtitle tells the two cases apart.
 */
#include "features/administration/assessments/domain/question_bank_rules.h"

namespace vardek::assessments {

const QList<QuestionType> &questionTypesInOrder()
{
    // The list is built on the first call and shared afterwards, so the returned reference stays
    // valid between calls.
    static const QList<QuestionType> types{QuestionType::mcqSingle,   QuestionType::mcqMultiple, QuestionType::trueFalse,
                                           QuestionType::yesNo,       QuestionType::shortAnswer, QuestionType::essay,
                                           QuestionType::matching,    QuestionType::dragDropMatching};
    return types;
}

QString questionTypeLabel(QuestionType type)
{
    // There is no default case, so a compiler that checks enum switches can point out an unlisted
    // type; such a value gets an empty label.
    switch (type) {
    case QuestionType::mcqSingle: return QStringLiteral("Multiple choice");
    case QuestionType::mcqMultiple: return QStringLiteral("Select all that apply");
    case QuestionType::trueFalse: return QStringLiteral("True or false");
    case QuestionType::yesNo: return QStringLiteral("Yes or no");
    case QuestionType::shortAnswer: return QStringLiteral("Short answer");
    case QuestionType::essay: return QStringLiteral("Essay");
    case QuestionType::matching: return QStringLiteral("Matching");
    case QuestionType::dragDropMatching: return QStringLiteral("Drag & drop");
    }
    return QString();
}

QString questionCountText(qint64 total)
{
    return QString::number(total) + (total == 1 ? QStringLiteral(" question") : QStringLiteral(" questions"));
}

QString questionMetaLine(QuestionType type, qint64 points)
{
    return questionTypeLabel(type) + QStringLiteral(" \u00B7 ") + QString::number(points) + QStringLiteral(" pt");
}

QString quizQuestionKindLabel(QuestionType type)
{
    switch (type) {
    case QuestionType::mcqSingle: return QStringLiteral("Multiple choice");
    case QuestionType::mcqMultiple: return QStringLiteral("Multiple choice (multi)");
    case QuestionType::trueFalse: return QStringLiteral("True / False");
    case QuestionType::yesNo: return QStringLiteral("Yes / No");
    case QuestionType::shortAnswer: return QStringLiteral("Short answer");
    case QuestionType::essay: return QStringLiteral("Essay");
    case QuestionType::matching: return QStringLiteral("Matching");
    case QuestionType::dragDropMatching: return QStringLiteral("Drag & drop matching");
    }
    return QString();
}

qint64 effectivePoints(const AdminQuizQuestion &entry)
{
    // Presence decides, not the value: an override of 0 turns a 5 point question into one of 0
    // points.
    return entry.pointsOverride.value_or(entry.question.points);
}

QString quizQuestionSubtitle(const AdminQuizQuestion &entry)
{
    return quizQuestionKindLabel(entry.question.type) + QStringLiteral(" \u00B7 ") + QString::number(effectivePoints(entry)) +
           QStringLiteral(" pt") + (entry.pointsOverride ? QStringLiteral(" (override)") : QString());
}

// Copies field by field and leaves out each option's correctness and feedback. Keep it that way
// when fields are added, since whatever is copied here reaches the preview.
quizzes::AttemptQuestion attemptQuestionForPreview(const AdminQuestion &question, std::optional<qint64> pointsOverride)
{
    quizzes::AttemptQuestion out;
    out.quizQuestionId = QStringLiteral("preview-") + question.id;
    out.questionId = question.id;
    out.type = question.type;
    out.text = question.text;
    out.mediaUrl = question.mediaUrl;
    out.mediaUrls = question.stemPhotoUrls();
    out.points = static_cast<int>(pointsOverride.value_or(question.points));
    for (qsizetype i = 0; i < question.options.size(); ++i) {
        const AdminQuestionOption &option = question.options.at(i);
        quizzes::AttemptOption shown;
        // The index keeps made-up ids distinct within the question: for question "q7", a third
        // option without an id becomes "q7-opt-2".
        shown.id = option.id.value_or(question.id + QStringLiteral("-opt-") + QString::number(i));
        shown.text = option.text;
        // The stored position is passed on as it is; the loop index serves just for the fallback
        // id.
        shown.position = static_cast<int>(option.position);
        shown.mediaUrl = option.mediaUrl;
        shown.mediaUrls = option.photoUrls();
        out.options.append(shown);
    }
    return out;
}

} // namespace vardek::assessments
