#pragma once

// The enrol-course dialog of the user workspace: tick one or more of the published courses (a
// search over their titles filters the list at once, without asking the service; a course the
// search hides stays ticked), optionally choose one access expiry for all of them. It sends no
// enrolment itself; the caller enrols the user in each chosen course in the order ticked.

#include "features/administration/courses/domain/admin_course.h"
#include "features/administration/enrollments/domain/enroll_choices.h"

#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>


namespace vardek {
class AppButton;
namespace state {
class Container;
}
} // namespace vardek

namespace vardek::admin_enrollments {

class PublishedCoursePicker;

class EnrollCourseDialog : public QWidget {
    Q_OBJECT
public:
    explicit EnrollCourseDialog(state::Container &container, QWidget *parent = nullptr);

    // The courses offered for the current search, in the service's order.
    QStringList shownTitles() const;
    // The published courses once they have loaded.
    const std::optional<QList<admin_courses::AdminCourse>> &courses() const;
    const CourseSelection &selection() const;
    const std::optional<QDateTime> &expiry() const { return expiry_; }
    PublishedCoursePicker *picker() const { return picker_; }

    void toggle(const admin_courses::AdminCourse &course);
    void setExpiry(std::optional<QDateTime> expiry);
    QCoro::Task<> pickExpiry();
    // Set once something is chosen.
    std::optional<EnrollCourseResult> result() const;

    AppButton *enrollButton() const { return enroll_; }
    void setEnrollButton(AppButton *button);

private:
    void render();

    state::Container &container_;
    std::optional<QDateTime> expiry_;
    PublishedCoursePicker *picker_ = nullptr;
    AppButton *expiryButton_ = nullptr;
    AppButton *clearExpiry_ = nullptr;
    AppButton *enroll_ = nullptr;
};

// Opens the dialog titled "Enroll " + the user's display name; none when it is closed without
// choosing.
QCoro::Task<std::optional<EnrollCourseResult>> showEnrollCourseDialog(QWidget *context, state::Container &container,
                                                                     QString userDisplayName);

} // namespace vardek::admin_enrollments
