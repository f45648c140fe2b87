/*
 * Derives the outline page's totals, continue target and search hits from a loaded outline. Totals
 * and search both walk the display modules, so they cover the same lessons. The results hold their
 * own modules, sections and lessons rather than pointers into the outline.
 */
#include "features/course_content/domain/outline_page_rules.h"

namespace vardek::course_content {

OutlineTotals outlineTotals(const CourseOutline &outline)
{
    OutlineTotals totals;
    for (const OutlineModule &module : outline.displayModules()) {
        ++totals.modules;
        totals.sections += int(module.sections.size());
        totals.lessons += module.lessonCount();
        totals.completed += module.completedCount();
    }
    // The percentage comes from the summed counts, not from the modules' percentages: 1 of 2 and 0
    // of 8 lessons count as 1 of 10.
    totals.percent = roundedPercent(totals.completed, totals.lessons);
    return totals;
}

std::optional<ContinueTarget> continueTarget(const CourseOutline &outline)
{
    const std::optional<OutlineLesson> lesson = outline.continueLesson();
    if (!lesson) {
        return std::nullopt;
    }
    std::optional<OutlineModule> module = outline.moduleForLesson(lesson->id);
    if (!module) {
        return std::nullopt;
    }
    return ContinueTarget{*lesson, std::move(*module), outline.sectionForLesson(lesson->id)};
}

std::optional<QString> continueModuleId(const CourseOutline &outline)
{
    const std::optional<OutlineLesson> lesson = outline.continueLesson();
    if (!lesson) {
        return std::nullopt;
    }
    const std::optional<OutlineModule> module = outline.moduleForLesson(lesson->id);
    return module ? std::optional<QString>(module->id) : std::nullopt;
}

QList<OutlineSearchHit> outlineSearchHits(const CourseOutline &outline, const QString &text)
{
    const QString needle = text.trimmed().toLower();
    QList<OutlineSearchHit> hits;
    if (needle.isEmpty()) {
        return hits;
    }
    for (const OutlineModule &module : outline.displayModules()) {
        const bool moduleMatches = module.title.toLower().contains(needle);
        for (const OutlineSection &section : module.sections) {
            const bool sectionMatches = moduleMatches || section.title.toLower().contains(needle);
            for (const OutlineLesson &lesson : section.lessons) {
                // The single test per visited lesson adds one hit even when the module's, the
                // section's and the lesson's titles all match.
                if (sectionMatches || lesson.title.toLower().contains(needle)) {
                    hits.append(OutlineSearchHit{module, section, lesson});
                }
            }
        }
    }
    return hits;
}

QString noLessonMatchText(const QString &text)
{
    return QStringLiteral("No lessons match \u201C") + text + QStringLiteral("\u201D.");
}

bool moduleCardAllowsMenu(const OutlineModule &module)
{
    if (module.id == otherContentModuleId) {
        return false;
    }
    // The size test comes first because first() needs a non-empty list. A module without sections
    // therefore keeps its menu.
    return !(module.sections.size() == 1 && module.sections.first().id == module.id);
}

} // namespace vardek::course_content
