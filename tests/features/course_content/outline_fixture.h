#pragma once

// Small outlines for the rule tests: lessons by status, sections of lessons, modules of sections.

#include "features/course_content/domain/course_outline.h"

#include <QStringList>

namespace vardek::course_content::fixture {

// A lesson whose status is given by one letter: "d" done, "p" in progress, "n" not started (with
// a progress record), "-" no progress at all.
inline OutlineLesson lesson(const QString &id, QChar status = QLatin1Char('-'), LessonType type = LessonType::text,
                            const QString &title = {})
{
    OutlineLesson l{.id = id, .title = title.isEmpty() ? QStringLiteral("Lesson ") + id : title, .type = type};
    if (status == QLatin1Char('d')) {
        l.progress = OutlineLessonProgress{LessonProgressStatus::completed, 100};
    } else if (status == QLatin1Char('p')) {
        l.progress = OutlineLessonProgress{LessonProgressStatus::inProgress, 40};
    } else if (status == QLatin1Char('n')) {
        l.progress = OutlineLessonProgress{LessonProgressStatus::notStarted, 0};
    }
    return l;
}

// A section whose lessons are "<id>-1", "<id>-2", … with the statuses of `statuses`.
inline OutlineSection section(const QString &id, const QString &statuses, const QString &title = {},
                              std::optional<QString> badge = std::nullopt)
{
    OutlineSection s{.id = id, .title = title.isEmpty() ? QStringLiteral("Section ") + id : title, .badgeColorKey = badge};
    for (int i = 0; i < statuses.size(); ++i) {
        s.lessons.append(lesson(QStringLiteral("%1-%2").arg(id).arg(i + 1), statuses.at(i)));
    }
    return s;
}

inline OutlineSection emptyGeneral(const QString &id)
{
    return OutlineSection{.id = id, .title = QStringLiteral("General")};
}

inline OutlineModule module(const QString &id, QList<OutlineSection> sections, const QString &title = {})
{
    return OutlineModule{.id = id, .title = title.isEmpty() ? QStringLiteral("Module ") + id : title, .sections = sections};
}

inline QStringList ids(const QList<OutlineLesson> &lessons)
{
    QStringList out;
    for (const auto &l : lessons) {
        out << l.id;
    }
    return out;
}

inline QStringList ids(const QList<OutlineModule> &modules)
{
    QStringList out;
    for (const auto &m : modules) {
        out << m.id;
    }
    return out;
}

inline QStringList ids(const QList<OutlineSection> &sections)
{
    QStringList out;
    for (const auto &s : sections) {
        out << s.id;
    }
    return out;
}

} // namespace vardek::course_content::fixture
