#pragma once

// The search page ("/search"), shared by students and administrators: one query field whose text,
// 400 ms after the last change, is searched for courses and for lessons side by side; a two-part
// control chooses which list is shown (choosing sends nothing). While the field is blank the page
// shows its empty view. A list shows its hits as a dense grid on a wide page (900 px or more) and
// as a paged list otherwise; it never shows a loading state after its first build. A course hit
// opens the catalog course page (the administrators' course page for an administrator); a lesson
// hit with a course opens the lesson player.

#include "core/state/container.h"
#include "features/search/domain/search_result.h"

#include <QWidget>

#include <memory>

class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace vardek {
class AppPageAppBar;
class AsyncValueViewBase;
class EmptyStateView;
class PaginatedListView;
class TimerHandle;
template <typename T>
class PagedItemsModel;
} // namespace vardek

namespace vardek::search {

class SearchResultListController;

// The hits of one type: the paged list, or the dense grid with its load-more cell.
class SearchResultsView : public QWidget {
    Q_OBJECT
public:
    SearchResultsView(state::Container &container, SearchResultType type, QWidget *parent = nullptr);

    void setWide(bool wide);
    bool isWide() const { return wide_; }
    // Whether the grid (not the list) is shown.
    bool showsGrid() const;
    void setInsets(const QMargins &insets);

    AsyncValueViewBase *body() const { return body_; }
    PaginatedListView *list() const { return list_; }
    QListView *grid() const { return grid_; }
    QPushButton *gridRetry() const { return gridRetry_; }
    PagedItemsModel<SearchResultItem> *model() const { return model_; }
    // Opens the hit of a row, as a tap does.
    void openRow(int row);
    bool isTappable(const SearchResultItem &item) const;
    QString statusOf(const SearchResultItem &item) const;

private:
    void show(const SearchResultListState &state);
    void followEnrollmentLookups();
    void updateForm();
    void layoutGrid();
    SearchResultListController &controller();

    state::Container &container_;
    SearchResultType type_;
    bool wide_ = false;
    std::optional<SearchResultListState> shown_;
    PagedItemsModel<SearchResultItem> *model_;
    AsyncValueViewBase *body_;
    QStackedWidget *forms_;
    PaginatedListView *list_;
    QWidget *gridPage_;
    QListView *grid_;
    QWidget *gridFooter_;
    QPushButton *gridRetry_;
    QWidget *gridSpinner_;
    // Owns the subscriptions to the shown course hits' enrolment look-ups.
    QObject *lookups_ = nullptr;
    QStringList followedCourses_;
};

class SearchScreen : public QWidget {
    Q_OBJECT
public:
    explicit SearchScreen(state::Container &container, QWidget *parent = nullptr);
    ~SearchScreen() override;

    QLineEdit *queryField() const { return field_; }
    QToolButton *coursesSegment() const { return courses_; }
    QToolButton *lessonsSegment() const { return lessons_; }
    SearchResultType selectedType() const { return selected_; }
    // The view shown below the control: the empty view, or one type's hits.
    QWidget *shownContent() const;
    EmptyStateView *emptyView() const { return empty_; }
    SearchResultsView *courseResults() const { return courseResults_; }
    SearchResultsView *lessonResults() const { return lessonResults_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onSearchChanged(const QString &text);
    void select(SearchResultType type);
    void updateContent();
    void updateWidth();
    void updateSegments();

    state::Container &container_;
    SearchResultType selected_ = SearchResultType::course;
    bool iconsOnly_ = false;
    bool focusedOnce_ = false;
    std::unique_ptr<TimerHandle> debounce_;

    AppPageAppBar *appBar_;
    QWidget *top_;
    QLineEdit *field_;
    QToolButton *courses_;
    QToolButton *lessons_;
    QStackedWidget *content_;
    EmptyStateView *empty_;
    SearchResultsView *courseResults_;
    SearchResultsView *lessonResults_;
};

} // namespace vardek::search
