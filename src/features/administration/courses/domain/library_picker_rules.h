#pragma once

// What the library pickers show of a record, and the order of their selection.

#include "features/administration/courses/domain/course_structure.h"

#include <QList>
#include <QString>

namespace vardek::admin_courses {

// "Used in 1 course", "Used in 0 courses", "Used in 3 sections".
QString usageLabel(qint64 count, const QString &singular, const QString &plural);
// The trimmed description, or the usage label in courses.
QString librarySectionSubtitle(const AdminSection &section);
// "Quiz · Used in 3 sections".
QString libraryLessonSubtitle(const AdminLesson &lesson);

// Chosen ids in the order chosen; choosing a chosen id removes it, choosing it again puts it last.
class PickerSelection {
public:
    void toggle(const QString &id);
    bool contains(const QString &id) const { return ids_.contains(id); }
    const QStringList &ids() const { return ids_; }
    qsizetype size() const { return ids_.size(); }
    bool isEmpty() const { return ids_.isEmpty(); }
    // "Add" for none or one, "Add <n>" from two on.
    QString addLabel() const;

private:
    QStringList ids_;
};

} // namespace vardek::admin_courses
