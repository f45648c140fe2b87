#pragma once

// The administrators' assessments list of a course: the quiz and assignment lessons of the
// outline's top-level "sections" list (not those reached through modules or loose sections),
// grouped under their section titles, with the filter and the summary line.

#include "features/course_content/domain/course_outline.h"

#include <QList>
#include <QString>

namespace vardek::course_content {

struct AssessmentItem {
    OutlineLesson lesson{};
    QString sectionTitle{};

    bool isQuiz() const { return lesson.type == LessonType::quiz; }
};

enum class AssessmentFilter { all, quizzes, assignments };

// Every QUIZ and ASSIGNMENT lesson of outline.sections, in order.
QList<AssessmentItem> assessmentItems(const CourseOutline &outline);
// The items the filter keeps: all; the quizzes; the others.
QList<AssessmentItem> visibleAssessments(const QList<AssessmentItem> &items, AssessmentFilter filter);
// "1 quiz · 0 assignments", "3 quizzes · 1 assignment".
QString assessmentSummary(const QList<AssessmentItem> &items);
// Whether the entry at `index` starts a group heading: the first entry, or a section title
// different from the previous entry's.
bool startsAssessmentGroup(const QList<AssessmentItem> &items, int index);

} // namespace vardek::course_content
