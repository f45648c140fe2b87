#pragma once

// The course status an enrolment's course summary carries: "DRAFT", "PUBLISHED", "ARCHIVED";
// any other text (lower case included) reads as draft.
// Kept here until the catalog's own CourseStatus is available to this feature.

#include <QString>

namespace vardek::enrollments {

enum class CourseSummaryStatus { draft, published, archived };

CourseSummaryStatus courseSummaryStatusFromWireValue(const QString &text);
QString wireValue(CourseSummaryStatus status);

} // namespace vardek::enrollments
