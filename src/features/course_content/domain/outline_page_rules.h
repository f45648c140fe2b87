#pragma once

// What the course outline page and its module list work out from an outline: the totals of the
// title header, the lesson to continue with its module and section, and the lesson search.

#include "features/course_content/domain/course_outline.h"

#include <QList>
#include <QString>

#include <optional>

namespace vardek::course_content {

// Counted over the display modules, so "Other content" and sections shown as cards count too.
struct OutlineTotals {
    int modules = 0;
    int sections = 0;
    int lessons = 0;
    int completed = 0;
    int percent = 0;

    friend bool operator==(const OutlineTotals &, const OutlineTotals &) = default;
};

OutlineTotals outlineTotals(const CourseOutline &outline);

// The lesson to continue, its display module and its section; none when there is no lesson to
// continue or its module is not shown.
struct ContinueTarget {
    OutlineLesson lesson{};
    OutlineModule module{};
    std::optional<OutlineSection> section{};
};
std::optional<ContinueTarget> continueTarget(const CourseOutline &outline);

// The id of the display module that holds the lesson to continue, or none.
std::optional<QString> continueModuleId(const CourseOutline &outline);

// One lesson found by the search, with where it was found.
struct OutlineSearchHit {
    OutlineModule module{};
    OutlineSection section{};
    OutlineLesson lesson{};
};

// The lessons of the display modules that match the text (trimmed, compared lower-cased): a
// module whose title contains it brings in all of its lessons, a section likewise, and a lesson
// whose own title contains it. In outline order, without limit. Empty for an empty text.
QList<OutlineSearchHit> outlineSearchHits(const CourseOutline &outline, const QString &text);

// "No lessons match “anat”." (typographic quotation marks).
QString noLessonMatchText(const QString &text);

// The number of section rows a module card shows, and how many it hides.
inline constexpr int moduleCardSectionLimit = 6;

// Whether a module card offers its menu in edit mode: not the "Other content" card, and not a
// card that is a single section of a flat course (one section whose id is the card's id).
bool moduleCardAllowsMenu(const OutlineModule &module);

} // namespace vardek::course_content
