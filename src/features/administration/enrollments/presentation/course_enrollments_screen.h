#pragma once

// The roster of one course: who is enrolled, with status, progress and access expiry; filter by
// status, search (400 ms after the last keystroke), enrol a student, extend access, cancel an
// active enrolment. Embedded in the course outline's administrator tab, or a page of its own
// from the course builder. Rows are painted (avatar, name, e-mail, status pill, footer and the
// actions' "more" mark); the next page comes when the list is scrolled near its end.

#include "core/state/shared_list.h"
#include "features/administration/enrollments/domain/admin_enrollment.h"

#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QStackedWidget;

namespace vardek {
class AppButton;
class AppChoiceChip;
class AppSearchField;
class ErrorView;
class PaginatedListView;
template <typename T>
class PagedItemsModel;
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
    // The row's menu ("Student actions"): "Extend" always, "Cancel enrollment" for an active row.
    void openRowMenu(int row);
    PaginatedListView *list() const { return list_; }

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
    QStackedWidget *content_ = nullptr;
    QWidget *loading_ = nullptr;
    ErrorView *error_ = nullptr;
    PaginatedListView *list_ = nullptr;
    PagedItemsModel<AdminEnrollment> *model_ = nullptr;
};

} // namespace vardek::admin_enrollments
