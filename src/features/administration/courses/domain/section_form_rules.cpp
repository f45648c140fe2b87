/*
 * Seeds, checks and packs the values of the section form and words the edit-strategy choice.
 * sectionFormStart fills the form, the two error functions measure the trimmed text, and
 * sectionFormResult trims again, so the text that was measured is the text in the result. The
 * result is built without validating it, so the error functions have to be asked first.
 */
#include "features/administration/courses/domain/section_form_rules.h"

namespace vardek::admin_courses {

namespace {

QString tooLong(int limit)
{
    return QStringLiteral("Must be at most ") + QString::number(limit) + QStringLiteral(" characters");
}

} // namespace

SectionFormValues sectionFormStart(const std::optional<CourseSection> &existing)
{
    if (!existing) {
        return {};
    }
    const AdminSection &section = existing->section;
    return {section.title, section.description.value_or(QString()), section.backgroundColorKey, section.badgeColorKey};
}

std::optional<QString> sectionTitleError(const QString &title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty()) {
        return QStringLiteral("Title is required");
    }
    // A title of exactly 200 characters passes and one of 201 fails. size() counts UTF-16 units,
    // so an emoji outside the basic plane counts as two.
    if (trimmed.size() > sectionTitleLimit) {
        return tooLong(sectionTitleLimit);
    }
    return std::nullopt;
}

std::optional<QString> sectionDescriptionError(const QString &description)
{
    // A blank description is no error, unlike a blank title; only the upper limit is checked,
    // after trimming.
    return description.trimmed().size() > sectionDescriptionLimit ? std::optional<QString>(tooLong(sectionDescriptionLimit))
                                                                  : std::nullopt;
}

SectionFormResult sectionFormResult(const SectionFormValues &values, ContentEditStrategy strategy, bool editing)
{
    const QString description = values.description.trimmed();
    return SectionFormResult{
        .title = values.title.trimmed(),
        .description = description.isEmpty() && !editing ? std::nullopt : std::optional<QString>(description),
        .backgroundColorKey = values.backgroundColorKey,
        .badgeColorKey = values.badgeColorKey,
        .strategy = strategy,
    };
}

bool offersStrategy(const std::optional<CourseSection> &existing)
{
    return existing && existing->section.isShared();
}

QString strategyHeading(StrategyPickerScope scope)
{
    return scope == StrategyPickerScope::section ? QStringLiteral("Used in multiple courses")
                                                 : QStringLiteral("Used in multiple sections");
}

QString strategyExplanation(StrategyPickerScope scope, ContentEditStrategy strategy)
{
    if (scope == StrategyPickerScope::section) {
        return strategy == ContentEditStrategy::copy
                   ? QStringLiteral("Forks this section for this course only. Lessons inside stay shared unless you "
                                    "copy them separately.")
                   : QStringLiteral("Applies the change to every course using this section.");
    }
    return strategy == ContentEditStrategy::copy
               ? QStringLiteral("Forks an independent copy; other sections keep the original.")
               : QStringLiteral("Applies the change to every section using this lesson.");
}

} // namespace vardek::admin_courses
