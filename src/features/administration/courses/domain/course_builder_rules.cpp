/*
 * Derives what the course builder displays from plain values: menu entries, labels, sublines and
 * messages. The functions keep no state, so the same input gives the same texts and order. Course
 * menus depend on the status alone; row menus depend on the row's width, its place in the list
 * and, for lessons, the type.
 */
#include "features/administration/courses/domain/course_builder_rules.h"

namespace vardek::admin_courses {

QList<CourseAction> courseMenuActions(CourseStatus status)
{
    // A draft gets all four actions; a published course loses publish, and an archived one loses
    // archive but can be published again.
    QList<CourseAction> actions{CourseAction::edit};
    if (status != CourseStatus::published) {
        actions.append(CourseAction::publish);
    }
    if (status != CourseStatus::archived) {
        actions.append(CourseAction::archive);
    }
    actions.append(CourseAction::remove);
    return actions;
}

QString courseActionLabel(CourseAction action)
{
    // Without a default label the compiler can warn when a new CourseAction has no text; the empty
    // return below serves values outside the enumerators.
    switch (action) {
    case CourseAction::edit:
        return QStringLiteral("Edit details");
    case CourseAction::publish:
        return QStringLiteral("Publish");
    case CourseAction::archive:
        return QStringLiteral("Archive");
    case CourseAction::remove:
        return QStringLiteral("Delete course");
    }
    return {};
}

QString courseMetaLine(std::optional<qsizetype> sectionCount, const AdminCourse &course)
{
    QStringList parts;
    // No count is distinct from zero: zero takes the plural branch and reads "0 sections".
    if (!sectionCount) {
        parts.append(QStringLiteral("… sections"));
    } else if (*sectionCount == 1) {
        parts.append(QStringLiteral("1 section"));
    } else {
        parts.append(QStringLiteral("%1 sections").arg(*sectionCount));
    }
    // Absent or empty parts are skipped, so no stray separator appears: 3 sections, level
    // "Beginner" and no language give "3 sections · Beginner".
    for (const std::optional<QString> &part : {course.level, course.language}) {
        if (part && !part->isEmpty()) {
            parts.append(*part);
        }
    }
    return parts.join(QStringLiteral(" · "));
}

bool courseHasCover(const AdminCourse &course)
{
    return course.coverImageUrl && !course.coverImageUrl->isEmpty();
}

QString coverCaption(bool hasCover)
{
    return QStringLiteral("3:2 cover · tap to ") + (hasCover ? QStringLiteral("replace") : QStringLiteral("upload"));
}

QString sectionNumberLabel(int index)
{
    // Adds one to the index, then pads to at least two decimal digits with zeros: 0 gives "01", 9
    // gives "10", and 99 gives "100" uncut.
    return QStringLiteral("SECTION ") + QStringLiteral("%1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

QString sectionSubline(const AdminSection &section)
{
    QStringList parts;
    if (section.isShared()) {
        parts.append(QStringLiteral("Shared across %1 courses").arg(section.usageCount));
    }
    // Trimming serves only the blank test; the appended text keeps its own spacing.
    if (section.description && !section.description->trimmed().isEmpty()) {
        parts.append(*section.description);
    }
    return parts.join(QStringLiteral(" · "));
}

QString lessonSubline(const AdminLesson &lesson)
{
    QString line = lesson.type.label();
    if (lesson.isShared()) {
        line += QStringLiteral(" · Shared");
    }
    return line;
}

// A single title is named and the plural word ignored; any other count, zero included, uses the
// number with the plural.
QString attachedMessage(const QStringList &titles, const QString &plural)
{
    if (titles.size() == 1) {
        return QStringLiteral("Attached “%1”.").arg(titles.first());
    }
    // The number fills %1 first, then the plural fills the remaining %2; digits bring in no new
    // place marker.
    return QStringLiteral("Attached %1 %2.").arg(titles.size()).arg(plural);
}

} // namespace vardek::admin_courses

namespace vardek::admin_courses {

namespace {

// Wide rows get no move entries. In narrow ones both entries are present even at the ends, only
// disabled, so the menu keeps its shape; a lone row is first and last, and has both disabled.
void addMoves(QList<RowMenuEntry> &entries, bool wide, bool isFirst, bool isLast)
{
    if (!wide) {
        entries.append({RowAction::moveUp, QStringLiteral("Move up"), !isFirst});
        entries.append({RowAction::moveDown, QStringLiteral("Move down"), !isLast});
    }
}

} // namespace

QList<RowMenuEntry> sectionMenuEntries(bool wide, bool isFirst, bool isLast)
{
    QList<RowMenuEntry> entries{{RowAction::edit, QStringLiteral("Edit section")}};
    addMoves(entries, wide, isFirst, isLast);
    entries.append({RowAction::detach, QStringLiteral("Remove section")});
    return entries;
}

QList<RowMenuEntry> lessonMenuEntries(LessonType type, bool wide, bool isFirst, bool isLast)
{
    QList<RowMenuEntry> entries{{RowAction::edit, QStringLiteral("Edit")}};
    addMoves(entries, wide, isFirst, isLast);
    // A quiz passes this test and the next, so it gets "Questions" and then "Grading"; an
    // assignment gets only "Grading".
    if (type == LessonType::quiz) {
        entries.append({RowAction::questions, QStringLiteral("Questions")});
    }
    if (type == LessonType::quiz || type == LessonType::assignment) {
        entries.append({RowAction::grade, QStringLiteral("Grading")});
    }
    entries.append({RowAction::detach, QStringLiteral("Remove")});
    return entries;
}

} // namespace vardek::admin_courses
