#pragma once

// The question editor's texts and measures that follow from its state: the app bar's title and
// subtitle, the save label, the answers' count, the feedback slots a type offers, the advanced
// panel's summary and the width of the side preview.

#include "features/administration/assessments/domain/question_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace vardek::assessments {

// The side preview shows from this window width; the save action has its label from 600 px.
inline constexpr int kEditorPreviewBreakpoint = 840;
inline constexpr int kEditorLabelledSaveBreakpoint = 600;

// "Add question" / "Edit question".
QString questionEditorTitle(bool createMode);
// "Multiple choice · Draft" (changed, or create mode) or "… · Saved".
QString questionEditorSubtitle(QuestionType type, bool createMode, bool changed);
// "Add question" / "Save question": the save action's label and tooltip.
QString questionEditorSaveLabel(bool createMode);
// "1 correct" / "None marked" for single-correct types; "<n> correct" for select-all.
QString answersMarkedText(QuestionType type, int marked);
// "correct", "incorrect" and, for types with partial credit, "partial".
QStringList feedbackSlotsFor(QuestionType type);
// The feedback texts of a question, one tab each in the editor.
enum class QuestionFeedbackSlot { correct, incorrect, partial };
// "correct", "incorrect" or "partial": the slot's name in feedbackSlotsFor and photo uploads.
QString feedbackSlotName(QuestionFeedbackSlot slot);
// The slot of that name; none for any other text.
std::optional<QuestionFeedbackSlot> feedbackSlotNamed(const QString &name);
// "Points: 3 · Explanation: Added" (explanation as plain text, blank counts as not set).
QString advancedSummary(const QString &points, const QString &explanation);
// 42 % of the body clamped to 400..520 px.
int sidePreviewWidth(int bodyWidth);

} // namespace vardek::assessments
