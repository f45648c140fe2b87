#pragma once

// The rules of the section form and the edit-strategy picker: validation, the dirty rule, the
// result, and the picker's texts by scope.

#include "features/administration/courses/domain/course_structure.h"

#include <QString>

#include <optional>

namespace vardek::admin_courses {

inline constexpr int sectionTitleLimit = 200;
inline constexpr int sectionDescriptionLimit = 2000;
// Below this width the strategy picker offers chips; from it on, two segments.
inline constexpr int strategySegmentsMinWidth = 400;

struct SectionFormValues {
    QString title{};
    QString description{};
    std::optional<QString> backgroundColorKey{};
    std::optional<QString> badgeColorKey{};

    friend bool operator==(const SectionFormValues &, const SectionFormValues &) = default;
};

SectionFormValues sectionFormStart(const std::optional<CourseSection> &existing);
std::optional<QString> sectionTitleError(const QString &title);
std::optional<QString> sectionDescriptionError(const QString &description);
// Trimmed texts, the keys, the strategy. A new section's empty description is none (nothing to
// send); an existing section's is the empty text, so that the update clears what was stored.
SectionFormResult sectionFormResult(const SectionFormValues &values, ContentEditStrategy strategy, bool editing);
// The picker is offered only for an existing section that other courses use too.
bool offersStrategy(const std::optional<CourseSection> &existing);

enum class StrategyPickerScope { section, lesson };
// "Used in multiple courses" / "Used in multiple sections".
QString strategyHeading(StrategyPickerScope scope);
QString strategyExplanation(StrategyPickerScope scope, ContentEditStrategy strategy);

} // namespace vardek::admin_courses
