#pragma once

// The published courses to tick, shared by the enrol-course dialog and the user form's course
// picker: a search over the titles that filters at once (no request), the first 100 published
// courses as a pick list with check marks, a hint when there is no published course or none
// matches, the kit's error view with "Retry" when they cannot be read. The selection keeps the
// order of ticking; a course the search hides stays ticked.

#include "features/administration/courses/domain/admin_course.h"
#include "features/administration/enrollments/domain/enroll_choices.h"

#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;

namespace vardek {
class AppPickList;
class AppSearchField;
namespace state {
class Container;
}
} // namespace vardek

namespace vardek::admin_enrollments {

class PublishedCoursePicker : public QWidget {
    Q_OBJECT
public:
    explicit PublishedCoursePicker(state::Container &container, CourseSelection selection = {},
                                   QWidget *parent = nullptr);

    // The published courses once they have loaded.
    const std::optional<QList<admin_courses::AdminCourse>> &courses() const { return courses_; }
    // The titles offered for the current search, in the service's order.
    QStringList shownTitles() const;
    const CourseSelection &selection() const { return selection_; }
    QString query() const { return query_; }
    void toggle(const admin_courses::AdminCourse &course);
    AppSearchField *searchField() const { return search_; }

signals:
    void selectionChanged();

private:
    void showCourses();

    state::Container &container_;
    std::optional<QList<admin_courses::AdminCourse>> courses_;
    CourseSelection selection_;
    QString query_;
    AppSearchField *search_ = nullptr;
    QStackedWidget *courseArea_ = nullptr;
    QLabel *hint_ = nullptr;
    AppPickList *list_ = nullptr;
};

} // namespace vardek::admin_enrollments
