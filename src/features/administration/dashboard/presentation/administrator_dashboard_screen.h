#pragma once

// The administrator's overview (the shell's "Overview" tab): the dashboard summary as a board of
// eight figures that open their tabs, a "Needs attention" board, the recent activity in runs, the
// latest courses, and two quick actions (a new user, a new course).

#include "features/administration/dashboard/domain/overview_rules.h"

#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace vardek {
class AppPressable;
class AsyncValueViewBase;
class ContentScrollArea;
namespace state {
class Container;
}
} // namespace vardek

namespace vardek::admin_dashboard {

class AdministratorDashboardScreen final : public QWidget {
    Q_OBJECT
public:
    explicit AdministratorDashboardScreen(state::Container &container, QWidget *parent = nullptr);
    ~AdministratorDashboardScreen() override;

    AsyncValueViewBase *body() const { return body_; }
    // The board's cells in order (a cell without a tab is no pressable).
    QList<QWidget *> metricCells() const { return cells_; }
    QList<QWidget *> dutyRows() const { return duties_; }
    QList<QWidget *> activityRows() const { return activityRows_; }
    QList<QWidget *> courseRows() const { return courseRows_; }
    QLabel *summaryLine() const { return summary_; }
    QLabel *unavailableLabel() const { return unavailable_; }
    int boardColumns() const { return boardColumns_; }

    // Reads the summary and the latest courses again (F5).
    void refresh();
    // Sets the administrator shell's selected tab.
    void goToTab(OverviewTab tab);
    // Pushes the audit log page for a user with "audit.read"; nothing for others.
    void openAuditLog();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showSummary(const dashboard::DashboardSummary &summary);
    void showCourses();
    void layoutBoard();
    void layoutStudio();

    state::Container &container_;
    AsyncValueViewBase *body_;
    ContentScrollArea *scroll_;
    QWidget *page_;
    QLabel *unavailable_;
    QWidget *overview_;
    QLabel *title_;
    QLabel *summary_;
    QWidget *headerRow_;
    QWidget *actions_;
    QWidget *board_;
    QGridLayout *boardGrid_;
    QList<QWidget *> cells_;
    QWidget *studio_;
    QWidget *dutyPanel_;
    QWidget *activityPanel_;
    QVBoxLayout *activityRowsLayout_;
    QList<QWidget *> duties_;
    QList<QWidget *> activityRows_;
    QWidget *coursesPanel_;
    QLabel *statusLine_;
    QVBoxLayout *courseRowsLayout_;
    QList<QWidget *> courseRows_;
    int boardColumns_ = 0;
    std::optional<bool> studioSideBySide_;
};

} // namespace vardek::admin_dashboard
