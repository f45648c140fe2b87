#pragma once

// A course's outline as the service sends it (modules, sections and lessons, each lesson with the
// student's progress) and the rules that every course screen walks it by: the reading order, the
// modules as shown (flat courses show each visible section as a card of its own; loose sections
// gather under "Other content"; an empty section titled "General" is hidden), the lesson to
// continue, neighbours, counts and percentages.
//
// Records are read strictly: a missing required key, or any value of another type (an optional
// key included), fails the whole outline with JsonReadError.

#include "features/course_content/domain/lesson_type.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vardek::course_content {

struct OutlineLessonProgress {
    LessonProgressStatus status{};
    qint64 progressPercent = 0;

    // "status" (text, read by fromWireValue) and "progressPercent" (integer), both required.
    static OutlineLessonProgress fromJson(const QJsonObject &json);

    friend bool operator==(const OutlineLessonProgress &, const OutlineLessonProgress &) = default;
};

struct OutlineLesson {
    QString id{};
    QString title{};
    LessonType type{};
    // None: not started.
    std::optional<OutlineLessonProgress> progress{};

    // "id", "title", "type" and "position" (integer, checked, not kept) are required; "progress"
    // is an optional object.
    static OutlineLesson fromJson(const QJsonObject &json);

    // The progress status; notStarted without progress.
    LessonProgressStatus status() const { return progress ? progress->status : LessonProgressStatus(LessonProgressStatus::notStarted); }
    bool isCompleted() const { return status() == LessonProgressStatus::completed; }

    friend bool operator==(const OutlineLesson &, const OutlineLesson &) = default;
};

struct OutlineSection {
    QString id{};
    QString title{};
    std::optional<QString> backgroundColorKey{};
    std::optional<QString> badgeColorKey{};
    QList<OutlineLesson> lessons{};

    // "id", "title", "position" (integer, not kept) and "lessons" (may be empty) are required;
    // "description", "backgroundColorKey" and "badgeColorKey" are optional texts.
    static OutlineSection fromJson(const QJsonObject &json);

    int completedLessonCount() const;

    friend bool operator==(const OutlineSection &, const OutlineSection &) = default;
};

struct OutlineModule {
    QString id{};
    QString title{};
    std::optional<QString> backgroundColorKey{};
    qint64 position = 0;
    QList<OutlineSection> sections{};

    // "id" and "title" are required; "backgroundColorKey", "position" (0 when absent) and
    // "sections" (none when absent) are optional.
    static OutlineModule fromJson(const QJsonObject &json);

    int lessonCount() const;
    int completedCount() const;
    // Whole percent of completed lessons, halves up; 0 without lessons.
    int progressPercent() const;

    friend bool operator==(const OutlineModule &, const OutlineModule &) = default;
};

// The id and title of the module that gathers the sections that belong to no module.
inline const QString otherContentModuleId = QStringLiteral("other");
inline const QString otherContentModuleTitle = QStringLiteral("Other content");

struct CourseOutline {
    // A course without modules carries its sections here.
    QList<OutlineSection> sections{};
    QList<OutlineModule> modules{};
    // Sections of a modular course that belong to no module.
    QList<OutlineSection> looseSections{};

    // Each of the three lists is optional (absent or null: empty), but an answer must name at
    // least one of them: an object with none of the three keys is not an outline (a read error,
    // shown with Retry, never an empty course).
    static CourseOutline fromJson(const QJsonObject &json);

    // Flat: no modules and no loose sections (the "sections" list is then the course).
    bool isFlat() const { return modules.isEmpty() && looseSections.isEmpty(); }

    // Sections in reading order: a flat course's sections; otherwise each module's sections in
    // module order, then the loose sections. Hidden empty "General" sections stay in.
    QList<OutlineSection> orderedSections() const;
    QList<OutlineLesson> allLessons() const;
    int totalLessonCount() const;
    int completedLessonCount() const;
    int overallProgressPercent() const;
    std::optional<OutlineLesson> nextLesson(const QString &lessonId) const;
    std::optional<OutlineLesson> previousLesson(const QString &lessonId) const;
    std::optional<OutlineSection> sectionForLesson(const QString &lessonId) const;

    // The modules as the screens show them, built afresh on each call: a flat course's visible
    // sections each as a module of its own (the section's id, title and colour; position = index
    // among the visible sections); otherwise each module with its visible sections (a module
    // left empty stays), then, when a loose section is visible, the module "other" / "Other
    // content" holding the visible loose sections.
    QList<OutlineModule> displayModules() const;
    std::optional<OutlineModule> moduleForLesson(const QString &lessonId) const;
    std::optional<OutlineModule> moduleById(const QString &moduleId) const;
    // The first lesson in progress; else the first not started; none when all are completed.
    std::optional<OutlineLesson> continueLesson() const;
    // An outline limited to the lesson's display module; the outline itself when the lesson is in
    // no visible section.
    CourseOutline scopedToModule(const QString &lessonId) const;

    friend bool operator==(const CourseOutline &, const CourseOutline &) = default;
};

// Titled exactly "General" (case and spacing matter) and without lessons.
bool isHiddenEmptyGeneral(const OutlineSection &section);
// The sections that are not hidden empty "General" sections, in their order.
QList<OutlineSection> visibleOutlineSections(const QList<OutlineSection> &sections);

// completed × 100 / total rounded to the nearest whole number, halves up; 0 when total is 0.
int roundedPercent(qint64 completed, qint64 total);

} // namespace vardek::course_content
