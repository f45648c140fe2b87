/*
 * Reads the service's outline into value records and answers the questions screens ask about it.
 * fromJson descends from course to module, section and lesson, and an error at any depth ends the
 * whole read. Two views are derived from the records: orderedSections, which feeds counts,
 * neighbours and the lesson to continue, and displayModules, which feeds the module look-ups. Both
 * are rebuilt on each call and hand out copies, so the outline itself is never changed by a query.
 */
#include "features/course_content/domain/course_outline.h"

#include "core/network/json_read.h"
#include "core/network/json_strict.h"

#include <algorithm>

namespace vardek::course_content {

namespace strict = json::strict;

OutlineLessonProgress OutlineLessonProgress::fromJson(const QJsonObject &json)
{
    return OutlineLessonProgress{
        .status = LessonProgressStatus::fromWireValue(json::requireString(json, u"status")),
        .progressPercent = json::requireInt64(json, u"progressPercent"),
    };
}

OutlineLesson OutlineLesson::fromJson(const QJsonObject &json)
{
    OutlineLesson lesson{
        .id = json::requireString(json, u"id"),
        .title = json::requireString(json, u"title"),
        .type = LessonType::fromWireValue(json::requireString(json, u"type")),
        .progress = strict::optionalRecord(json, u"progress", &OutlineLessonProgress::fromJson),
    };
    (void)json::requireInt64(json, u"position");
    // The position is read just to check it. Lessons keep the order of the received list; nothing
    // here sorts them.
    return lesson;
}

OutlineSection OutlineSection::fromJson(const QJsonObject &json)
{
    OutlineSection section{
        .id = json::requireString(json, u"id"),
        .title = json::requireString(json, u"title"),
        .backgroundColorKey = strict::optionalString(json, u"backgroundColorKey"),
        .badgeColorKey = strict::optionalString(json, u"badgeColorKey"),
        .lessons = json::readList(json, u"lessons", &OutlineLesson::fromJson),
    };
    (void)strict::optionalString(json, u"description");
    (void)json::requireInt64(json, u"position");
    return section;
}

int OutlineSection::completedLessonCount() const
{
    return int(std::count_if(lessons.cbegin(), lessons.cend(), [](const OutlineLesson &l) { return l.isCompleted(); }));
}

OutlineModule OutlineModule::fromJson(const QJsonObject &json)
{
    // Unlike a section's "lessons", a module's "sections" may be absent, so a module without
    // content still reads.
    return OutlineModule{
        .id = json::requireString(json, u"id"),
        .title = json::requireString(json, u"title"),
        .backgroundColorKey = strict::optionalString(json, u"backgroundColorKey"),
        .position = strict::optionalInt64(json, u"position").value_or(0),
        .sections = strict::optionalList(json, u"sections", &OutlineSection::fromJson),
    };
}

int OutlineModule::lessonCount() const
{
    int count = 0;
    for (const OutlineSection &section : sections) {
        count += int(section.lessons.size());
    }
    return count;
}

int OutlineModule::completedCount() const
{
    int count = 0;
    for (const OutlineSection &section : sections) {
        count += section.completedLessonCount();
    }
    return count;
}

int OutlineModule::progressPercent() const
{
    // The percentage is taken over all lessons together, not averaged over sections: 1 of 1 in one
    // section and 0 of 3 in another give 25, not 50.
    return roundedPercent(completedCount(), lessonCount());
}

CourseOutline CourseOutline::fromJson(const QJsonObject &json)
{
    // contains() is also true for a key whose value is null, so {"sections": null} passes as an
    // empty outline while {} throws.
    if (!json.contains(u"sections") && !json.contains(u"modules") && !json.contains(u"looseSections")) {
        throw JsonReadError(QString(), QStringLiteral("not an outline: none of \"sections\", \"modules\", \"looseSections\""));
    }
    return CourseOutline{
        .sections = strict::optionalList(json, u"sections", &OutlineSection::fromJson),
        .modules = strict::optionalList(json, u"modules", &OutlineModule::fromJson),
        .looseSections = strict::optionalList(json, u"looseSections", &OutlineSection::fromJson),
    };
}

QList<OutlineSection> CourseOutline::orderedSections() const
{
    // Once there is a module or a loose section, the "sections" list is left out of the reading
    // order, even if it is filled.
    if (isFlat()) {
        return sections;
    }
    QList<OutlineSection> ordered;
    for (const OutlineModule &module : modules) {
        ordered.append(module.sections);
    }
    ordered.append(looseSections);
    return ordered;
}

QList<OutlineLesson> CourseOutline::allLessons() const
{
    QList<OutlineLesson> lessons;
    for (const OutlineSection &section : orderedSections()) {
        lessons.append(section.lessons);
    }
    return lessons;
}

int CourseOutline::totalLessonCount() const
{
    return int(allLessons().size());
}

int CourseOutline::completedLessonCount() const
{
    int count = 0;
    for (const OutlineSection &section : orderedSections()) {
        count += section.completedLessonCount();
    }
    return count;
}

int CourseOutline::overallProgressPercent() const
{
    // Hidden empty sections are walked too, but they hold no lessons and so cannot shift the
    // percentage.
    return roundedPercent(completedLessonCount(), totalLessonCount());
}

namespace {

// Gives the first match, or -1 when the id is not in the list.
qsizetype indexOfLesson(const QList<OutlineLesson> &lessons, const QString &lessonId)
{
    const auto it =
        std::find_if(lessons.cbegin(), lessons.cend(), [&](const OutlineLesson &l) { return l.id == lessonId; });
    return it == lessons.cend() ? -1 : it - lessons.cbegin();
}

bool holdsLesson(const OutlineSection &section, const QString &lessonId)
{
    return indexOfLesson(section.lessons, lessonId) >= 0;
}

} // namespace

// Works on the flattened list, so the lesson after a section's last one is the first lesson of the
// next section that has any, across module borders too.
std::optional<OutlineLesson> CourseOutline::nextLesson(const QString &lessonId) const
{
    const QList<OutlineLesson> lessons = allLessons();
    const qsizetype index = indexOfLesson(lessons, lessonId);
    // An unknown id and the last lesson both give none.
    if (index < 0 || index + 1 >= lessons.size()) {
        return std::nullopt;
    }
    return lessons.at(index + 1);
}

std::optional<OutlineLesson> CourseOutline::previousLesson(const QString &lessonId) const
{
    const QList<OutlineLesson> lessons = allLessons();
    const qsizetype index = indexOfLesson(lessons, lessonId);
    // Covers -1 for an unknown id as well as 0 for the first lesson, which has nothing before it.
    if (index <= 0) {
        return std::nullopt;
    }
    return lessons.at(index - 1);
}

std::optional<OutlineSection> CourseOutline::sectionForLesson(const QString &lessonId) const
{
    for (const OutlineSection &section : orderedSections()) {
        if (holdsLesson(section, lessonId)) {
            return section;
        }
    }
    return std::nullopt;
}

QList<OutlineModule> CourseOutline::displayModules() const
{
    QList<OutlineModule> shown;
    if (isFlat()) {
        // Hidden sections are removed before numbering: an empty "General", then "Basics" and
        // "Advanced", give two modules at positions 0 and 1.
        const QList<OutlineSection> visible = visibleOutlineSections(sections);
        for (qsizetype i = 0; i < visible.size(); ++i) {
            const OutlineSection &section = visible.at(i);
            shown.append(OutlineModule{
                .id = section.id,
                .title = section.title,
                .backgroundColorKey = section.backgroundColorKey,
                .position = i,
                .sections = {section},
            });
        }
        return shown;
    }
    for (const OutlineModule &module : modules) {
        // Works on a copy so that the stored module keeps its hidden sections.
        OutlineModule copy = module;
        // The sections dropped here have no lessons, so lesson counts and percentage stay the
        // same; only the number of sections can shrink.
        copy.sections = visibleOutlineSections(module.sections);
        shown.append(std::move(copy));
    }
    const QList<OutlineSection> loose = visibleOutlineSections(looseSections);
    if (!loose.isEmpty()) {
        // Its position is the number of modules already shown: after three modules it gets 3.
        shown.append(OutlineModule{
            .id = otherContentModuleId,
            .title = otherContentModuleTitle,
            .backgroundColorKey = std::nullopt,
            .position = shown.size(),
            .sections = loose,
        });
    }
    return shown;
}

// Searches the modules as shown, so a flat course answers with the card made from the lesson's
// section, and a loose lesson with the "other" module.
std::optional<OutlineModule> CourseOutline::moduleForLesson(const QString &lessonId) const
{
    for (const OutlineModule &module : displayModules()) {
        for (const OutlineSection &section : module.sections) {
            if (holdsLesson(section, lessonId)) {
                return module;
            }
        }
    }
    return std::nullopt;
}

// Takes the ids that displayModules gives: in a flat course these are section ids, and "other" is
// found only while a loose section is visible.
std::optional<OutlineModule> CourseOutline::moduleById(const QString &moduleId) const
{
    for (const OutlineModule &module : displayModules()) {
        if (module.id == moduleId) {
            return module;
        }
    }
    return std::nullopt;
}

std::optional<OutlineLesson> CourseOutline::continueLesson() const
{
    std::optional<OutlineLesson> firstNotStarted;
    for (const OutlineLesson &lesson : allLessons()) {
        const LessonProgressStatus status = lesson.status();
        // Returning at once lets a lesson in progress win over an earlier one that was not
        // started: completed, not started, in progress gives the third.
        if (status == LessonProgressStatus::inProgress) {
            return lesson;
        }
        if (status == LessonProgressStatus::notStarted && !firstNotStarted) {
            firstNotStarted = lesson;
        }
    }
    return firstNotStarted;
}

CourseOutline CourseOutline::scopedToModule(const QString &lessonId) const
{
    const std::optional<OutlineModule> module = moduleForLesson(lessonId);
    if (!module) {
        return *this;
    }
    // The module's sections are stored twice. Since "modules" is filled, the outline is not flat
    // and orderedSections counts them once, while code that reads "sections" directly, as
    // assessmentItems does, still finds them.
    return CourseOutline{.sections = module->sections, .modules = {*module}, .looseSections = {}};
}

bool isHiddenEmptyGeneral(const OutlineSection &section)
{
    return section.title == QLatin1String("General") && section.lessons.isEmpty();
}

QList<OutlineSection> visibleOutlineSections(const QList<OutlineSection> &sections)
{
    QList<OutlineSection> visible;
    for (const OutlineSection &section : sections) {
        if (!isHiddenEmptyGeneral(section)) {
            visible.append(section);
        }
    }
    return visible;
}

// 1 of 3 gives (200 + 3) / 6 = 33, 2 of 3 gives (400 + 3) / 6 = 67, and 1 of 8 gives (200 + 8) /
// 16 = 13, as 12.5 rounds up. The division rounds down only for counts that are not negative, and
// a completed count above the total gives more than 100.
int roundedPercent(qint64 completed, qint64 total)
{
    if (total <= 0) {
        return 0;
    }
    // floor(completed × 100 / total + 1/2) in whole numbers.
    return int((completed * 200 + total) / (2 * total));
}

} // namespace vardek::course_content
