#pragma once

// The one paged list of the signed-in student's enrolments. My learning and the dashboard show
// it; the enrolment look-up reads it, so refreshing it also updates the course locks.
//
// Paging follows state::PagedListNotifier: refresh starts a new generation and only the newest
// generation's answer lands, while the held list stays on screen; loadMore asks for page
// currentPage + 1 only while a list is held, it has a next page, no next page is loading and no
// refresh is under way, and lands only if no refresh started meanwhile, so a list never mixes
// pages of two reads.

#include "core/state/paged_list_notifier.h"
#include "core/state/paginated_list_controller.h"
#include "features/enrollments/domain/enrollment.h"

#include <memory>

#include <qcoro/qcorotask.h>

namespace vardek::enrollments {

class EnrollmentsRepository;

using EnrollmentListState = PagedListState<Enrollment>;

class EnrollmentListController final : public state::PagedListNotifier<EnrollmentListState, Enrollment> {
public:
    // Page 1.
    QCoro::Task<EnrollmentListState> build() override;

    // Reads page 1 again; a failure becomes the error state (the held list is kept beside it).
    QCoro::Task<> refresh();
    // Appends the next page; a failure keeps the items and sets loadMoreFailed.
    QCoro::Task<> loadMore();
    // Clears a load-more failure and asks for the next page again.
    QCoro::Task<> retry();

    static constexpr int pageSize = 20;

private:
    std::shared_ptr<EnrollmentsRepository> repository_;
};

} // namespace vardek::enrollments
