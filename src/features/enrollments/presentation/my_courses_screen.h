#pragma once

// MyCoursesScreen: the My learning tab of the student shell. The student's enrolments from the
// shared enrolment list, as cards in a paged list under the page header "My learning"; the
// list's empty state leads to the Explore tab. The student shell builds it once and keeps it.

#include "core/state/container.h"
#include "core/state/paginated_list_controller.h"
#include "core/widgets/feedback/state_views_async.h"
#include "features/enrollments/application/enrollment_list_controller.h"
#include "features/enrollments/domain/enrollment.h"

#include <QWidget>

namespace vardek {
class PaginatedListView;
class AppButton;
} // namespace vardek

namespace vardek::enrollments {

class EnrollmentCardDelegate;

class MyCoursesScreen : public QWidget {
    Q_OBJECT
public:
    explicit MyCoursesScreen(state::Container &container, QWidget *parent = nullptr);

    AsyncValueView<EnrollmentListState> *body() const { return body_; }
    PaginatedListView *list() const { return list_; }
    const PagedItemsModel<Enrollment> &model() const { return *model_; }
    EnrollmentCardDelegate *cardDelegate() const { return delegate_; }
    AppButton *exploreButton() const { return explore_; }

    // The card actions, by row of the list.
    void openCourse(int row);
    void openChat(int row);
    void explainLock(int row);
    // Reads the list again (the pull-to-refresh of the list).
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    EnrollmentListController &controller();
    void updatePadding();

    state::Container &container_;
    PagedItemsModel<Enrollment> *model_;
    EnrollmentCardDelegate *delegate_;
    PaginatedListView *list_;
    AsyncValueView<EnrollmentListState> *body_;
    AppButton *explore_;
};

} // namespace vardek::enrollments
