/*
 * Turns the question editor's state into the short texts and the one width it shows. The functions
 * keep no state: the same arguments give the same result, so they can be called again after a
 * change. Feedback slots link three of them: feedbackSlotName holds the spelling, and
 * feedbackSlotsFor and feedbackSlotNamed both take it from there.
 */
#include "features/administration/assessments/domain/question_editor_texts.h"

#include "core/html/html_text.h"
#include "features/administration/assessments/domain/question_editor_model.h"
#include "features/quizzes/domain/quiz_wire_values.h"

#include <algorithm>

namespace vardek::assessments {

QString questionEditorTitle(bool createMode)
{
    return createMode ? QStringLiteral("Add question") : QStringLiteral("Edit question");
}

QString questionEditorSubtitle(QuestionType type, bool createMode, bool changed)
{
    // Create mode outranks the changed flag: a new question reads Draft even before its first
    // edit.
    return questionTypeInfo(type).label + QStringLiteral(" \u00b7 ")
           + (createMode || changed ? QStringLiteral("Draft") : QStringLiteral("Saved"));
}

QString questionEditorSaveLabel(bool createMode)
{
    return createMode ? QStringLiteral("Add question") : QStringLiteral("Save question");
}

QString answersMarkedText(QuestionType type, int marked)
{
    if (hasSingleCorrect(type)) {
        return marked == 1 ? QStringLiteral("1 correct") : QStringLiteral("None marked");
    }
    return QStringLiteral("%1 correct").arg(marked);
}

QStringList feedbackSlotsFor(QuestionType type)
{
    QStringList slotNames{feedbackSlotName(QuestionFeedbackSlot::correct),
                          feedbackSlotName(QuestionFeedbackSlot::incorrect)};
    if (quizzes::supportsPartialFeedback(type)) {
        // Partial goes last, so correct and incorrect keep indexes 0 and 1 whatever the type.
        slotNames.append(feedbackSlotName(QuestionFeedbackSlot::partial));
    }
    return slotNames;
}

QString feedbackSlotName(QuestionFeedbackSlot slot)
{
    switch (slot) {
    case QuestionFeedbackSlot::correct:
        return QStringLiteral("correct");
    case QuestionFeedbackSlot::incorrect:
        return QStringLiteral("incorrect");
    case QuestionFeedbackSlot::partial:
        return QStringLiteral("partial");
    }
    return QStringLiteral("correct");
}

std::optional<QuestionFeedbackSlot> feedbackSlotNamed(const QString &name)
{
    // A new slot must be added to this list too, or its name would not be found. The match is
    // exact and case-sensitive.
    for (const QuestionFeedbackSlot slot :
         {QuestionFeedbackSlot::correct, QuestionFeedbackSlot::incorrect, QuestionFeedbackSlot::partial}) {
        if (feedbackSlotName(slot) == name) {
            return slot;
        }
    }
    return std::nullopt;
}

QString advancedSummary(const QString &points, const QString &explanation)
{
    const bool added = !htmlToPlainPreview(explanation).trimmed().isEmpty();
    return QStringLiteral("Points: %1 \u00b7 Explanation: %2")
        .arg(pointsOrOne(points))
        .arg(added ? QStringLiteral("Added") : QStringLiteral("Not set"));
}

int sidePreviewWidth(int bodyWidth)
{
    // A body of 840 gives 352, raised to 400; 1300 gives 546, cut to 520.
    return std::clamp(int(bodyWidth * 0.42), 400, 520);
}

} // namespace vardek::assessments
