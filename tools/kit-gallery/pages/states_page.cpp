// Loading, error and empty states: AsyncValueView in each state, the error and empty views, the
// progress rings (every size, on a filled surface, standing still under reduced motion) and the
// loading indicator, the skeletons, and paged lists of fake courses with each footer (more to come, failed, complete),
// an empty one and a live one whose fake controller answers after a pause and fails every third
// page.

#include "gallery_page.h"

#include "core/theme/app_theme.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/base/kit_label.h"
#include "core/state/paginated_list_controller.h"
#include "core/widgets/lists/paginated_list_view.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/feedback/state_views_skeletons.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

using namespace vardek;

QLabel *sectionTitle(const QString &text)
{
    return styledLabel(text, AppTheme::textStyle(AppTextRole::titleLarge));
}

QLabel *caption(const QString &text)
{
    return styledLabel(text, AppTheme::textStyle(AppTextRole::bodySmall));
}

// A framed box of a fixed size, standing in for a screen's content area.
QWidget *framed(QWidget *content, QSize size, const QString &text)
{
    // The box comes back without a parent, so the caller has to add it to a layout. The layouts
    // made here take over the frame, the content and the caption, and deleting the page then
    // deletes them too.
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::Box);
    // The fixed size applies to the frame alone. The caption sits below it and adds its own
    // height, so a cell is taller than the size passed in.
    frame->setFixedSize(size);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(1, 1, 1, 1);
    inner->addWidget(content);
    layout->addWidget(frame);
    layout->addWidget(caption(text));
    return box;
}

// ---- loading, error and empty ---------------------------------------------------------------

struct Course {
    QString title;
    QString teacher;
    int lessons = 0;

    // Compares title, teacher and lessons member by member, so a field added to the struct joins
    // the comparison automatically.
    friend bool operator==(const Course &, const Course &) = default;
};

// Builds courses purely from their index, so the same range gives the same rows on each call and a
// later page can carry on where the last one stopped. The start must not be negative, because it
// is used as a list index; a count of zero gives an empty list.
QList<Course> fakeCourses(int from, int count)
{
    static const QStringList subjects = {QStringLiteral("Design basics"), QStringLiteral("Typography"),
                                         QStringLiteral("Colour theory"), QStringLiteral("Project management"),
                                         QStringLiteral("Data literacy"), QStringLiteral("Public speaking")};
    static const QStringList teachers = {QStringLiteral("Maren Solberg"), QStringLiteral("Idris Okafor"),
                                         QStringLiteral("Lucía Ferrer")};
    QList<Course> courses;
    for (int i = from; i < from + count; ++i) {
        // Index 7 gives subject 7 % 6 = 1 and number 7 / 6 + 1 = 2, hence "Typography 2", with
        // teacher 7 % 3 = 1 and 6 + 49 % 20 = 15 lessons. The number grows after each run of six
        // subjects, which keeps the titles distinct. Lesson counts stay between 6 and 25.
        courses.append(Course{QStringLiteral("%1 %2").arg(subjects[i % subjects.size()]).arg(i / subjects.size() + 1),
                              teachers[i % teachers.size()], 6 + (i * 7) % 20});
    }
    return courses;
}

QWidget *asyncViewIn(const state::AsyncValue<int> &value, bool withRetry)
{
    auto *label = styledLabel(QString(), AppTheme::textStyle(AppTextRole::headlineSmall));
    label->setAlignment(Qt::AlignCenter);
    // The callback keeps a plain pointer to the label and writes the course count into it, so the
    // label must live for as long as the view may call back. The label starts out empty and gets
    // its text only from here.
    auto *view = new AsyncValueView<int>(label, [label](const int &n) { label->setText(QStringLiteral("%1 courses").arg(n)); });
    if (withRetry) {
        view->setRetryEnabled(true);
    }
    view->setValue(value);
    return view;
}

QWidget *createStatesPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(sectionTitle(QStringLiteral("Loading, error and empty")));

    const QSize box(290, 230);
    auto *async = new QHBoxLayout;
    async->setSpacing(16);
    // The error is wrapped in an exception pointer without being thrown, which puts the view in
    // its error state with no failing request behind it.
    const auto offline = std::make_exception_ptr(std::runtime_error("offline"));
    async->addWidget(framed(asyncViewIn(state::AsyncValue<int>::loading(), true), box,
                            QStringLiteral("First load: 6 placeholder rows")));
    // Reloading is derived from a value that already holds 12, so this cell has both data and a
    // running refresh, unlike the first one, which has no data at all.
    async->addWidget(framed(asyncViewIn(state::AsyncValue<int>::data(12).asReloading(), true), box,
                            QStringLiteral("Refreshing keeps the data")));
    async->addWidget(framed(asyncViewIn(state::AsyncValue<int>::error(offline), true), box,
                            QStringLiteral("Error with “Retry”")));
    async->addWidget(framed(new ErrorView(QStringLiteral("This page could not be loaded.")), box,
                            QStringLiteral("Error without a retry action")));
    async->addStretch(1);
    layout->addLayout(async);

    auto *empties = new QHBoxLayout;
    empties->setSpacing(16);
    auto *withAction = new EmptyStateView(QStringLiteral("No courses yet"),
                                          QStringLiteral("Courses you enrol in appear here. Browse the catalog to find one."));
    // The action does nothing when clicked; the button is there for its look and its place in the
    // view.
    withAction->setAction(new AppButton(QStringLiteral("Browse the catalog"), AppButtonVariant::primary, [] {}));
    empties->addWidget(framed(withAction, QSize(440, 230), QStringLiteral("Empty state with an action")));
    empties->addWidget(framed(new EmptyStateView(QStringLiteral("You're all caught up"),
                                                 QStringLiteral("New notifications will show up here.")),
                              QSize(440, 230), QStringLiteral("Empty state")));
    empties->addStretch(1);
    layout->addLayout(empties);

    layout->addWidget(sectionTitle(QStringLiteral("Progress rings")));
    auto *rings = new QHBoxLayout;
    rings->setSpacing(24);
    const std::pair<AppProgressRing::Size, const char *> sizes[] = {
        {AppProgressRing::Size::tiny, "tiny: 12 px, stroke 1.6"},
        {AppProgressRing::Size::button, "button: 16 px, stroke 2"},
        {AppProgressRing::Size::small, "small: 20 px, stroke 2"},
        {AppProgressRing::Size::centred, "centred: 36 px, stroke 4"},
    };
    // The ring and its caption are centred separately in the cell, because the captions are much
    // wider than the rings.
    for (const auto &[size, text] : sizes) {
        auto *cell = new QVBoxLayout;
        cell->addWidget(new AppProgressRing(size), 0, Qt::AlignHCenter);
        cell->addWidget(caption(QString::fromUtf8(text)), 0, Qt::AlignHCenter);
        rings->addLayout(cell);
    }
    // White on the accent, without a track: a filled button's or a dark panel's ring.
    auto *filled = new QWidget;
    filled->setFixedSize(56, 40);
    // A plain child widget does not paint its own background by default. Without this the accent
    // set in the palette below would not show, and the white ring would have nothing to stand out
    // against.
    filled->setAutoFillBackground(true);
    QPalette accent = filled->palette();
    accent.setColor(QPalette::Window, AppTheme::colorScheme().primary);
    filled->setPalette(accent);
    // The ring is a direct child of the filled widget and no layout manages it, so its position
    // has to be set by hand.
    auto *onAccent = new AppProgressRing(AppProgressRing::Size::small, filled);
    onAccent->setColor(QColor(Qt::white));
    onAccent->setTrackColor(std::nullopt);
    // Centres the 20 px ring in the 56 by 40 box: (56 - 20) / 2 = 18 across and (40 - 20) / 2 = 10
    // down. A change to the box or the ring size needs new numbers here.
    onAccent->move(18, 10);
    auto *filledCell = new QVBoxLayout;
    filledCell->addWidget(filled, 0, Qt::AlignHCenter);
    filledCell->addWidget(caption(QStringLiteral("white, no track")), 0, Qt::AlignHCenter);
    rings->addLayout(filledCell);
    rings->addWidget(framed(new AppLoadingIndicator, QSize(220, 120), QStringLiteral("AppLoadingIndicator")));
    rings->addStretch(1);
    layout->addLayout(rings);

    auto *skeletons = new QHBoxLayout;
    skeletons->setSpacing(16);
    const QSize small(290, 260);
    skeletons->addWidget(framed(new SkeletonList(3, 76), small, QStringLiteral("SkeletonList(3, 76)")));
    skeletons->addWidget(framed(new SkeletonCatalog, small, QStringLiteral("SkeletonCatalog")));
    skeletons->addWidget(framed(new SkeletonHome, small, QStringLiteral("SkeletonHome")));
    skeletons->addWidget(framed(new SkeletonPage, small, QStringLiteral("SkeletonPage")));
    // The stretch takes up the spare width, so the fixed-size boxes stay together on the left
    // instead of drifting apart.
    skeletons->addStretch(1);
    layout->addLayout(skeletons);
    layout->addStretch(1);
    return page;
}

// ---- paged lists ----------------------------------------------------------------------------

// A course row: title and teacher on the left, the lesson count on the right, on a card.
class CourseRowDelegate : public QStyledItemDelegate {
public:
    // The delegate borrows the model and reads typed courses from it, not item data roles. It must
    // be installed on a view that shows this same model, and the model must outlive the painting;
    // in pagedList both are children of the view.
    CourseRowDelegate(const PagedItemsModel<Course> *model, QObject *parent) : QStyledItemDelegate(parent), model_(model) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Rows have a fixed height of 64 px whatever the text, and paint relies on that to fit two
        // lines of text.
        return QSize(option.rect.width(), 64);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const Course &course = model_->item(index.row());
        const AppColorScheme scheme = AppTheme::colorScheme();
        // The view uses one painter for many rows, so the pen, brush, font and render hint changed
        // here are put back at the end and do not leak into the next row.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool hovered = option.state & QStyle::State_MouseOver;
        painter->setPen(QPen(scheme.outlineVariant, 1));
        painter->setBrush(hovered ? scheme.surfaceContainer : scheme.surface);
        // A 1 px pen is centred on the path. Moving the rectangle in by half a pixel keeps the
        // outline inside the row and on whole pixels, so the straight edges stay sharp.
        painter->drawRoundedRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        // Title, teacher and lesson count are drawn in this one rectangle and kept apart by
        // alignment alone. In a 64 px row it is 64 - 20 = 44 px high, with the title at the top,
        // the teacher at the bottom and the count centred on the right.
        const QRect text = option.rect.adjusted(16, 10, -16, -10);
        const AppTextStyle title = AppTheme::textStyle(AppTextRole::titleSmall);
        const AppTextStyle small = AppTheme::textStyle(AppTextRole::bodySmall);
        painter->setFont(title.font);
        painter->setPen(title.color);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop, course.title);
        painter->setFont(small.font);
        painter->setPen(small.color);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom, course.teacher);
        painter->drawText(text, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1 lessons").arg(course.lessons));
        painter->restore();
    }

private:
    const PagedItemsModel<Course> *model_;
};

// A fake paged controller: pages of 8 courses, answered 600 ms after the request; every third
// request fails once.
class FakeCourseController : public QObject, public PagedListController<Course> {
public:
    FakeCourseController(int totalPages, QObject *parent) : QObject(parent)
    {
        // The controller starts with page one already loaded, so the first request fetches page
        // two. Six pages give a total of 6 * 8 = 48 courses. The metadata is set here once and
        // loadMore relies on it being present.
        state_.meta = PaginationMeta{totalPages * 8, 8, 1, totalPages};
        state_.items = fakeCourses(0, 8);
    }

    const PagedListState<Course> &pagedState() const override { return state_; }
    // Called after the state has changed, once when a request starts and once when it ends. It
    // must be set before loadMore runs, since calling an empty std::function throws; pagedList
    // sets it before connecting any signal.
    std::function<void()> changed;

    void loadMore() override
    {
        // The view may ask again while a page is on its way, and the loading flag stops a second
        // request from adding the same page twice. After a failure further requests are ignored
        // until retry clears the flag.
        if (!state_.hasMore() || state_.loadingMore || state_.loadMoreFailed) {
            return;
        }
        state_.loadingMore = true;
        changed();
        const int request = ++requests_;
        // The controller is the timer's context object, so an answer still pending when the
        // controller is destroyed is dropped and never touches freed state. The request number is
        // captured by value and stays the one this request was given.
        QTimer::singleShot(600, this, [this, request] {
            state_.loadingMore = false;
            // Retries count as requests too. Requests 1 and 2 bring pages 2 and 3, request 3
            // fails, and its retry is request 4, which brings page 4. A retry therefore never
            // fails straight after a failure.
            if (request % 3 == 0) {
                state_.loadMoreFailed = true;
            } else {
                // The next page starts at the current item count, so with 8 items loaded it covers
                // indexes 8 to 15 and the course numbering runs on without gaps. A failed request
                // changes neither the items nor the page number.
                state_.items += fakeCourses(int(state_.items.size()), 8);
                state_.meta->currentPage += 1;
            }
            changed();
        });
    }

    void retry() override
    {
        // The flag must be cleared first, because loadMore returns at once while it is set.
        state_.loadMoreFailed = false;
        loadMore();
    }

private:
    PagedListState<Course> state_;
    int requests_ = 0;
};

// A paged list showing `state`, or driven by `controller` when one is given.
QWidget *pagedList(const PagedListState<Course> &state, FakeCourseController *controller = nullptr)
{
    // The model, the delegate and the controller, if there is one, become children of this view,
    // so deleting the view cleans up the whole group.
    auto *view = new PaginatedListView;
    auto *model = new PagedItemsModel<Course>({}, view);
    view->setModel(model);
    view->setItemDelegate(new CourseRowDelegate(model, view));
    view->setHeader(styledLabel(QStringLiteral("My learning"), AppTheme::textStyle(AppTextRole::titleMedium)));
    view->setEmptyState(QStringLiteral("No courses yet"), QStringLiteral("Courses you enrol in appear here."));
    if (controller) {
        // Ownership passes to the view here, which is why the caller may create the controller
        // without a parent.
        controller->setParent(view);
        // Each change pushes the controller's whole state into the view and model again, so the
        // controller needs to know nothing about either of them.
        controller->changed = [view, model, controller] { showPagedState(*view, *model, controller->pagedState()); };
        QObject::connect(view, &PaginatedListView::loadMoreRequested, controller, [controller] { controller->loadMore(); });
        QObject::connect(view, &PaginatedListView::retryRequested, controller, [controller] { controller->retry(); });
        // The constructor announces nothing, so this first call is what puts page one on screen.
        controller->changed();
    } else {
        // A fixed state is read only during this call, so a temporary may be passed. No signals
        // are connected in this branch, so the list stays in the state it was given.
        showPagedState(*view, *model, state);
    }
    return view;
}

// The item count is independent of the page numbers, so a list can hold 6 items and still claim to
// be on page 1 of 3, with a total of 3 * 8 = 24.
PagedListState<Course> stateOf(int items, int page, int pages, bool failed = false)
{
    PagedListState<Course> state;
    state.items = fakeCourses(0, items);
    state.meta = PaginationMeta{pages * 8, 8, page, pages};
    state.loadMoreFailed = failed;
    return state;
}

// Scrolls a list to its end once it is laid out, so the footer is in view.
QWidget *scrolledToEnd(QWidget *list)
{
    // A zero timeout runs once control is back in the event loop, after the caller has placed the
    // list in its frame. The list is the context, so nothing runs if it is deleted first. The cast
    // is unchecked: only a widget made by pagedList may be passed in.
    QTimer::singleShot(0, list, [list] { static_cast<PaginatedListView *>(list)->listView()->scrollToBottom(); });
    return list;
}

QWidget *createPagedListPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(sectionTitle(QStringLiteral("Paged list")));

    const QSize box(290, 320);
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(framed(scrolledToEnd(pagedList(stateOf(6, 1, 3))), box, QStringLiteral("More pages: placeholder bar")));
    row->addWidget(framed(scrolledToEnd(pagedList(stateOf(6, 1, 3, true))), box,
                          QStringLiteral("Next page failed: retry footer")));
    row->addWidget(framed(scrolledToEnd(pagedList(stateOf(6, 1, 1))), box, QStringLiteral("Complete: no footer")));
    // Zero items on page 1 of 3 shows the empty state even though the metadata promises more
    // pages. There is no footer to bring into view, so the list is not scrolled.
    row->addWidget(framed(pagedList(stateOf(0, 1, 3)), box, QStringLiteral("No items (more pages or not)")));
    row->addStretch(1);
    layout->addLayout(row);

    // The empty state passed here is ignored, because a controller is given and supplies its own.
    layout->addWidget(framed(pagedList({}, new FakeCourseController(6, nullptr)), QSize(600, 300),
                             QStringLiteral("Live: scroll down; pages arrive after 600 ms and every third request "
                                            "fails until retried")));
    layout->addStretch(1);
    return page;
}

// The page function is handed over, not called. This object is built during static initialisation,
// before a QApplication exists, and widgets cannot be created that early.
const vardek::gallery::Registration states{"Loading, error and empty", 70, createStatesPage};
const vardek::gallery::Registration pagedLists{"Paged list", 71, createPagedListPage};

} // namespace
