#pragma once

// The words and marks of the course cards: which colour key a module card uses, how counts are
// written, and the completion mark of a section or lesson. The colours themselves are the
// presentation's (CourseCardsStyle).

#include "features/course_content/domain/course_outline.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vardek::course_content {

// The eleven known colour keys, in table order (each has a module and a section wash).
const QStringList &courseColorKeys();
// The ten keys with a badge colour (all but "beige").
const QStringList &badgeColorKeys();
// The colours given, in order, to modules without a known key.
const QStringList &moduleColorCycle();

// The key itself when it is a known wash key (exact match); otherwise the cycle's entry at
// index modulo 8, a negative index counting as 0.
QString moduleColorKey(const std::optional<QString> &key, int index);

// "1 lesson", "0 lessons", "2 lessons".
QString courseCardsPlural(qint64 count, const QString &word);
// "4 modules · 9 sections · 31 lessons · 26% complete".
QString courseHeaderMeta(int modules, int sections, int lessons, int percent);
// "2 sections · 5 lessons", followed by " · 40%" when the module's progress is above 0.
QString moduleCardSubline(const OutlineModule &module);
// "2 sections · 5 lessons", followed by " · 0% complete" when the module has a lesson.
QString modulePageMeta(const OutlineModule &module);
// "+ 3 more sections", "+ 1 more section".
QString moreSectionsLabel(int hidden);

enum class CourseMarkState { done, partial, none };

// none without lessons; done when all are completed; none when nothing is completed or in
// progress; partial otherwise.
CourseMarkState markForSection(const OutlineSection &section);
// COMPLETED: done; IN_PROGRESS: partial; otherwise none.
CourseMarkState markForLesson(const OutlineLesson &lesson);

} // namespace vardek::course_content
