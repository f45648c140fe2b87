/*
 * Derives the assessments list from an outline: assessmentItems flattens the sections into items
 * that carry their section title, and the other functions filter, count or group such a list.
 * Grouping relies on the items staying in outline order.
 */
#include "features/course_content/domain/assessment_rules.h"

#include <algorithm>

namespace vardek::course_content {

QList<AssessmentItem> assessmentItems(const CourseOutline &outline)
{
    QList<AssessmentItem> items;
    for (const OutlineSection &section : outline.sections) {
        for (const OutlineLesson &lesson : section.lessons) {
            if (lesson.type == LessonType::quiz || lesson.type == LessonType::assignment) {
                items.append(AssessmentItem{lesson, section.title});
            }
        }
    }
    return items;
}

QList<AssessmentItem> visibleAssessments(const QList<AssessmentItem> &items, AssessmentFilter filter)
{
    if (filter == AssessmentFilter::all) {
        return items;
    }
    QList<AssessmentItem> kept;
    for (const AssessmentItem &item : items) {
        // For the assignments filter the right side is false, so the items that are not quizzes
        // are kept.
        if (item.isQuiz() == (filter == AssessmentFilter::quizzes)) {
            kept.append(item);
        }
    }
    return kept;
}

QString assessmentSummary(const QList<AssessmentItem> &items)
{
    const auto quizzes = std::count_if(items.cbegin(), items.cend(), [](const AssessmentItem &i) { return i.isQuiz(); });
    // Whatever is not a quiz counts as an assignment, which holds for lists made by
    // assessmentItems.
    const auto assignments = items.size() - quizzes;
    const QString quizText = quizzes == 1 ? QStringLiteral("1 quiz") : QString::number(quizzes) + QStringLiteral(" quizzes");
    const QString assignmentText = assignments == 1 ? QStringLiteral("1 assignment")
                                                    : QString::number(assignments) + QStringLiteral(" assignments");
    return quizText + QStringLiteral(" · ") + assignmentText;
}

bool startsAssessmentGroup(const QList<AssessmentItem> &items, int index)
{
    // Index 0 is true even for an empty list; a negative index or one past the end is false. Only
    // titles are compared, so neighbouring sections with equal titles share one heading.
    return index == 0 || (index > 0 && index < items.size() && items.at(index).sectionTitle != items.at(index - 1).sectionTitle);
}

} // namespace vardek::course_content
