#pragma once

// The roster of one course: who is enrolled, with status, progress and access expiry; filter by
// status, search (400 ms after the last keystroke), enrol a student, extend access, cancel an
// active enrolment. Embedded in the course outline's administrator tab, or a page of its own
// from the course builder.

#include "core/state/shared_list.h"
#include "features/administration/enrollments/domain/admin_enrollment.h"

#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QListWidget;

namespace vardek {
class AppButton;
class AppChoiceChip;
class AppSearchField;
class TimerHandle;
namespace state {
class Container;
}
} // namespace vardek

namespace vardek::admin_enrollments {

// The row's footer: "No expiry" or "Expires …", then " · " and the progress label when there is one.
QString rosterFooter(const AdminEnrollment &enrollment);

class CourseEnrollmentsScreen : public QWidget {
    Q_OBJECT
public:
    CourseEnrollmentsScreen(state::Container &container, QString courseId, QString courseTitle, bool embedded,
                            QWidget *parent = nullptr);
    ~CourseEnrollmentsScreen() override;

    QCoro::Task<> enroll();
    QCoro::Task<> renew(AdminEnrollment enrollment);
    QCoro::Task<> cancel(AdminEnrollment enrollment);
    void setStatus(std::optional<EnrollmentStatus> status);
    const SharedList<AdminEnrollment> &rows() const { return rows_; }

private:
    void onSearchChanged(const QString &text);
    void showRoster();
    QCoro::Task<> reload();

    state::Container &container_;
    QString courseId_;
    QString courseTitle_;
    QString typed_;
    bool busy_ = false;
    std::unique_ptr<TimerHandle> debounce_;
    SharedList<AdminEnrollment> rows_;
    std::optional<EnrollmentStatus> status_;
    QList<std::pair<AppChoiceChip *, std::optional<EnrollmentStatus>>> segments_;
    AppSearchField *search_ = nullptr;
    QListWidget *list_ = nullptr;
    QLabel *state_ = nullptr;
    QWidget *loadMore_ = nullptr;
};

} // namespace vardek::admin_enrollments
