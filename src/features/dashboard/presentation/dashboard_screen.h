#pragma once

// DashboardScreen: the student's Home tab. Greets the student with the number of courses in
// progress, shows the first six enrolments as cover cards and the first five upcoming
// assignments, and leads on to the search page, the course outlines, the lesson player and the
// Explore and My learning tabs. The student shell builds it once and keeps it.

#include "core/state/container.h"
#include "core/widgets/feedback/state_views_async.h"
#include "features/dashboard/domain/dashboard_summary.h"
#include "features/enrollments/application/enrollment_list_controller.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace vardek {
class AppPageHeader;
class AppQuietLink;
class ContentScrollArea;
} // namespace vardek

namespace vardek::dashboard {

class LearningCollection;

class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(state::Container &container, QWidget *parent = nullptr);

    AsyncValueView<DashboardSummary> *body() const { return body_; }
    AppPageHeader *welcome() const { return welcome_; }
    // The learning block's current view (placeholders, error, empty state or the section).
    QWidget *learningBlock() const { return learningBlock_; }
    LearningCollection *learningCollection() const { return collection_; }
    AppQuietLink *viewAllLink() const { return viewAll_; }
    // The Upcoming block, or null when there is none.
    QWidget *upcomingBlock() const { return upcomingBlock_; }
    QList<QWidget *> upcomingTiles() const { return upcomingTiles_; }
    // The notice shown for a summary that is not a student's, or null.
    QLabel *otherRoleNotice() const { return otherRoleNotice_; }
    QWidget *searchAction() const { return search_; }

    // The pull-to-refresh: reads the summary and the enrolments again.
    void refresh();

private:
    void showSummary(const DashboardSummary &summary);
    void showLearning(const state::AsyncValue<enrollments::EnrollmentListState> &list);
    void showUpcoming(const StudentDashboard &student);
    void replaceLearningBlock(QWidget *block);
    void openEnrollment(const enrollments::Enrollment &enrollment);

    state::Container &container_;
    QWidget *search_;
    AsyncValueView<DashboardSummary> *body_;
    QWidget *page_;
    QVBoxLayout *column_;
    ContentScrollArea *scroll_;
    AppPageHeader *welcome_;
    QWidget *learningSlot_;
    QWidget *learningBlock_ = nullptr;
    LearningCollection *collection_ = nullptr;
    AppQuietLink *viewAll_ = nullptr;
    QWidget *upcomingSlot_;
    QWidget *upcomingBlock_ = nullptr;
    QList<QWidget *> upcomingTiles_;
    QLabel *otherRoleNotice_ = nullptr;
    bool learningBound_ = false;
};

} // namespace vardek::dashboard
