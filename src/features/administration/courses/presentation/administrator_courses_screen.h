#pragma once

// The administrators' Courses tab: search (400 ms after the last key), status segments ("Live",
// "Draft", "Archived"; a second tap clears), a client-side sort, a category menu, "Clear", a new
// course button, the list of courses (drawn rows; 240 px from the end loads the next page) and a
// selection mode with bulk "Publish" and "Archive". A row opens the course's outline.

#include "features/administration/courses/application/admin_courses_providers.h"
#include "features/administration/courses/domain/courses_tab_rules.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace vardek {
class AppButton;
class AppPageAppBar;
class AppPopupMenuButton;
class AppSearchField;
class EmptyStateView;
class ErrorView;
class KeyboardListView;
class TimerHandle;
} // namespace vardek

namespace vardek::state {
class Container;
}

namespace vardek::admin_courses {

class AdminCourseListModel;

class AdministratorCoursesScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdministratorCoursesScreen(state::Container &container, QWidget *parent = nullptr);
    ~AdministratorCoursesScreen() override;

    // What tests and pictures drive.
    AppSearchField *searchField() const { return search_; }
    AppButton *statusSegment(CourseStatus status) const { return segments_.at(int(status)); }
    AppButton *clearButton() const { return clear_; }
    AppButton *newCourseButton() const { return newCourse_; }
    QToolButton *selectionToggle() const { return selectToggle_; }
    AppButton *publishButton() const { return publish_; }
    AppButton *archiveButton() const { return archive_; }
    KeyboardListView *list() const { return list_; }
    AdminCourseListModel *model() const { return model_; }
    EmptyStateView *emptyView() const { return empty_; }
    AppPageAppBar *appBar() const { return appBar_; }
    bool isSelecting() const { return selecting_; }
    const QStringList &selectedIds() const { return selected_; }
    CourseSort sort() const { return sort_; }
    void setSort(CourseSort sort);
    // Reads the first page again with the filters in force (F5).
    void refresh();
    void toggleSelecting();
    void toggleSelected(const QString &courseId, bool selected);
    QCoro::Task<> bulkPublish() { return bulk(true); }
    QCoro::Task<> bulkArchive() { return bulk(false); }
    QCoro::Task<> clearFilters();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onSearchChanged(const QString &text);
    void setStatus(CourseStatus status);
    void showList(const AdminCourseListState *list);
    void refreshState();
    void refreshChrome();
    void layoutHeader();
    void onScroll();
    void openCourse(const QString &courseId);
    QCoro::Task<> bulk(bool publish);
    QCoro::Task<> createCourse();
    bool hasActiveFilters() const;

    state::Container &container_;
    QString query_;
    std::unique_ptr<TimerHandle> searchTimer_;
    bool selecting_ = false;
    QStringList selected_;
    bool busy_ = false;
    CourseSort sort_ = CourseSort::newest;
    QList<CourseCategoryOption> options_;
    std::optional<CourseStatus> statusFilter_;
    std::optional<QString> categoryFilter_;
    bool hasData_ = false;

    AppPageAppBar *appBar_;
    QToolButton *libraryButton_;
    QToolButton *selectToggle_;
    QWidget *logout_;
    QLabel *title_;
    QWidget *filters_;
    QList<AppButton *> segments_;
    AppPopupMenuButton *sortMenu_;
    QLabel *sortLabel_;
    AppPopupMenuButton *categoryMenu_;
    QLabel *categoryLabel_;
    AppButton *clear_;
    AppSearchField *search_;
    AppButton *newCourse_;
    QWidget *header_;
    QStackedWidget *stack_;
    QWidget *loading_;
    ErrorView *error_;
    EmptyStateView *empty_;
    KeyboardListView *list_;
    AdminCourseListModel *model_;
    QWidget *bottomBar_;
    AppButton *publish_;
    AppButton *archive_;
    bool compact_ = false;
};

} // namespace vardek::admin_courses
