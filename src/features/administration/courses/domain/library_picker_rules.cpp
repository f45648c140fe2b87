/*
 * Builds the second line a library picker shows under a section or a lesson, both resting on
 * usageLabel, and keeps the ids picked so far behind the add button's label.
 */
#include "features/administration/courses/domain/library_picker_rules.h"

namespace vardek::admin_courses {

QString usageLabel(qint64 count, const QString &singular, const QString &plural)
{
    if (count == 1) {
        return QStringLiteral("Used in 1 ") + singular;
    }
    return QStringLiteral("Used in ") + QString::number(count) + QLatin1Char(' ') + plural;
}

QString librarySectionSubtitle(const AdminSection &section)
{
    const QString description = section.description.value_or(QString()).trimmed();
    return description.isEmpty() ? usageLabel(section.usageCount, QStringLiteral("course"), QStringLiteral("courses"))
                                 : description;
}

QString libraryLessonSubtitle(const AdminLesson &lesson)
{
    return lesson.type.label() + QStringLiteral(" · ")
           + usageLabel(lesson.usageCount, QStringLiteral("section"), QStringLiteral("sections"));
}

void PickerSelection::toggle(const QString &id)
{
    // removeOne tells whether it found the id, so one search both tests and removes; append runs
    // only on a miss, which keeps every id in the list unique.
    if (!ids_.removeOne(id)) {
        ids_.append(id);
    }
}

QString PickerSelection::addLabel() const
{
    return ids_.size() >= 2 ? QStringLiteral("Add ") + QString::number(ids_.size()) : QStringLiteral("Add");
}

} // namespace vardek::admin_courses
