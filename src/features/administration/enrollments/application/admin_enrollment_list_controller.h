#pragma once

// The two paged enrolment lists of the administrators: the roster of one course (with a status
// filter and a search) and the enrolments of one user. Paging follows state::PagedListNotifier:
// a new filter starts a generation and only its first page lands, the held list staying on screen
// until then; a next page lands only while no newer first page was asked for.

#include "core/state/paged_list_notifier.h"
#include "core/state/paginated_list_controller.h"
#include "features/administration/enrollments/domain/admin_enrollment.h"

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::admin_enrollments {

class AdminEnrollmentsRepository;

using AdminEnrollmentListState = PagedListState<AdminEnrollment>;
using UserEnrollmentListState = PagedListState<AdminEnrollment>;

class AdminEnrollmentListController final
    : public state::PagedListNotifier<AdminEnrollmentListState, AdminEnrollment> {
public:
    explicit AdminEnrollmentListController(QString courseId);

    QCoro::Task<AdminEnrollmentListState> build() override;

    // Store the filter (none clears it) and read page 1 again; the caller trims the search text
    // and passes none for an empty one.
    QCoro::Task<> setStatus(std::optional<EnrollmentStatus> status);
    QCoro::Task<> setSearch(std::optional<QString> search);
    // Page 1 again with the stored filters (the retry of the error view, and after a change).
    QCoro::Task<> reload();
    QCoro::Task<> loadMore();
    QCoro::Task<> retry() { return loadMore(); }

    const QString &courseId() const { return courseId_; }
    std::optional<EnrollmentStatus> status() const { return status_; }
    std::optional<QString> search() const { return search_; }

private:
    QString courseId_;
    std::optional<EnrollmentStatus> status_;
    std::optional<QString> search_;
    std::shared_ptr<AdminEnrollmentsRepository> repository_;
};

class AdminUserEnrollmentListController final
    : public state::PagedListNotifier<UserEnrollmentListState, AdminEnrollment> {
public:
    explicit AdminUserEnrollmentListController(QString userId);

    QCoro::Task<UserEnrollmentListState> build() override;
    QCoro::Task<> loadMore();
    QCoro::Task<> retry() { return loadMore(); }

    const QString &userId() const { return userId_; }

private:
    QString userId_;
    std::shared_ptr<AdminEnrollmentsRepository> repository_;
};

} // namespace vardek::admin_enrollments
