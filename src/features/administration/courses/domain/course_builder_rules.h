#pragma once

// What the course builder shows: its menu per course status, the header's facts, the section
// card's label and sublines, the cover caption and the texts of a library attach.

#include "features/administration/courses/domain/admin_course.h"
#include "features/administration/courses/domain/course_structure.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vardek::admin_courses {

// From this body width the builder stands in two columns.
inline constexpr int builderTwoColumnWidth = 840;
// From this width a section header and a lesson row show their move buttons.
inline constexpr int rowMoveButtonsWidth = 400;
// Under this width the header's facts stand below the cover.
inline constexpr int builderFactsSideBySideWidth = 600;

// The "More actions" menu of the builder, in this order.
enum class CourseAction { edit, publish, archive, remove };

// "Edit details"; "Publish" unless published; "Archive" unless archived; "Delete course".
QList<CourseAction> courseMenuActions(CourseStatus status);
QString courseActionLabel(CourseAction action);
// The header's "Publish" button stands for every course not yet published.
inline bool showsPublishButton(CourseStatus status) { return status != CourseStatus::published; }

// "1 section", "N sections", "… sections" without a count; then the level and the language when
// present, joined with " · ".
QString courseMetaLine(std::optional<qsizetype> sectionCount, const AdminCourse &course);
// A cover address that is present and not empty.
bool courseHasCover(const AdminCourse &course);
// "3:2 cover · tap to replace" or "… upload".
QString coverCaption(bool hasCover);

// "SECTION 01", "SECTION 12", "SECTION 100" for the 0-based index.
QString sectionNumberLabel(int index);
// "Shared across N courses" when shared, then the description when its trimmed text is not
// empty (as stored), joined with " · "; empty when neither.
QString sectionSubline(const AdminSection &section);
// The lesson kind's label, then " · Shared" when the lesson is shared.
QString lessonSubline(const AdminLesson &lesson);

// "Attached “Title”." for one record, "Attached N <plural>." for several.
QString attachedMessage(const QStringList &titles, const QString &plural);

} // namespace vardek::admin_courses

namespace vardek::admin_courses {

// The choices of a section's and a lesson's menu, in this order.
enum class RowAction { edit, moveUp, moveDown, detach, questions, grade };
struct RowMenuEntry {
    RowAction action{};
    QString label{};
    bool enabled = true;

    friend bool operator==(const RowMenuEntry &, const RowMenuEntry &) = default;
};

// "Edit section"; "Move up" and "Move down" only when narrow (disabled at the ends); "Remove
// section".
QList<RowMenuEntry> sectionMenuEntries(bool wide, bool isFirst, bool isLast);
// "Edit"; "Move up" and "Move down" only when narrow; "Questions" for quizzes; "Grading" for
// quizzes and assignments; "Remove".
QList<RowMenuEntry> lessonMenuEntries(LessonType type, bool wide, bool isFirst, bool isLast);

} // namespace vardek::admin_courses
