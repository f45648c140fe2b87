/*
 * Connects the shared enrolment list to a list of cards and turns card clicks into navigation, a
 * chat or the lock dialog. States flow one way: the provider feeds body_, whose callback writes
 * each state into the model and the list. Requests flow back through controller(), which loads
 * more, retries or refreshes. The delegate reports only a row number, and the handlers look the
 * enrolment up in the model. An event filter on the list keeps its padding in step with the width.
 */
#include "features/enrollments/presentation/my_courses_screen.h"

#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/pages/page_header.h"
#include "core/widgets/pages/page_padding.h"
#include "core/widgets/lists/paginated_list_view.h"
#include "core/widgets/navigation/side_rail_dimens.h"
#include "features/enrollments/application/enrollment_providers.h"
#include "features/enrollments/presentation/enrollment_card_delegate.h"
#include "features/enrollments/presentation/enrollment_lock_view.h"
#include "features/shell/presentation/student_page_app_bar.h"
#include "features/shell/application/shell_tab_providers.h"

#include <QEvent>
#include <QListView>
#include <QShortcut>
#include <QVBoxLayout>

namespace vardek::enrollments {

namespace {

QWidget *pageHeader()
{
    auto *header = new AppPageHeader(QStringLiteral("My learning"));
    header->setSubtitle(QStringLiteral("Your courses and current progress"));
    header->setInsets(QMargins(0, 8, 0, 24));
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    // The 16 px gap sits in the holder together with the header, so both are inside the
    // FadeSlideIn and move as one.
    layout->setContentsMargins(0, 0, 0, 16);
    layout->addWidget(header);
    return new FadeSlideIn(holder);
}

} // namespace

MyCoursesScreen::MyCoursesScreen(state::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    model_ = new PagedItemsModel<Enrollment>(
        [](const Enrollment &e, int role) -> QVariant {
            return role == Qt::DisplayRole ? QVariant(e.course.title) : QVariant();
        },
        this);
    list_ = new PaginatedListView;
    list_->setModel(model_);
    // The delegate receives the typed model because it needs whole enrolments, while the role
    // function above supplies nothing but the title. Its parent is the list, so it is deleted
    // along with it.
    delegate_ = new EnrollmentCardDelegate(model_, list_);
    connect(delegate_, &EnrollmentCardDelegate::openRequested, this, [this](int row) { openCourse(row); });
    connect(delegate_, &EnrollmentCardDelegate::chatRequested, this, [this](int row) { openChat(row); });
    connect(delegate_, &EnrollmentCardDelegate::lockExplanationRequested, this, [this](int row) { explainLock(row); });
    list_->setItemDelegate(delegate_);
    // Each card carries its own 10 px below.
    list_->setSeparatorBuilder([](int) { return ListSeparator{.height = 0}; });
    list_->setHeader(pageHeader());
    explore_ = new AppButton(QStringLiteral("Explore courses"), AppButtonVariant::primary,
                             [this] { state::setState(container_, shell::studentShellTabProvider, shell::StudentTab::explore); });
    explore_->setMinHeight(44);
    explore_->setBorderRadius(10);
    list_->setEmptyState(QStringLiteral("Your learning starts here"),
                         QStringLiteral("You don't have any courses yet. An administrator will enroll you in courses."),
                         {}, explore_);
    connect(list_, &PaginatedListView::loadMoreRequested, this, [this] { (void)controller().loadMore(); });
    // This retry comes from the list and goes to the controller's retry. The retry of body_,
    // connected further down, starts a full refresh instead.
    connect(list_, &PaginatedListView::retryRequested, this, [this] { (void)controller().retry(); });
    // The padding depends on the list's own width, so the list is watched and not the screen
    // around it.
    list_->installEventFilter(this);

    // The callback builds no widget: it updates the one list and model made above, so they stay
    // the same objects from state to state.
    body_ = new AsyncValueView<EnrollmentListState>(list_, [this](const EnrollmentListState &state) {
        showPagedState(*list_, *model_, state);
    });
    body_->setRetryEnabled(true);
    connect(body_, &AsyncValueViewBase::retryRequested, this, [this] { refresh(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new shell::StudentPageAppBar(container_));
    layout->addWidget(body_, 1);

    auto *reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, this, [this] { refresh(); });

    // Bound last, so that the model, the list and the callback are complete before a state can
    // reach them.
    body_->bindTo(container_, enrollmentListControllerProvider);
}

EnrollmentListController &MyCoursesScreen::controller()
{
    return state::notifierOf(container_, enrollmentListControllerProvider);
}

void MyCoursesScreen::refresh()
{
    (void)controller().refresh();
}

// The row is resolved at the moment of the call, so callers must pass a row the model holds then,
// not one remembered from before a refresh. The chat and lock actions follow the same rule.
void MyCoursesScreen::openCourse(int row)
{
    container_.read(routerProvider)->push(AppRoutes::courseOutlinePath(model_->item(row).courseId));
}

void MyCoursesScreen::openChat(int row)
{
    container_.read(routerProvider)->push(AppRoutes::courseChatPath(model_->item(row).courseId));
}

void MyCoursesScreen::explainLock(int row)
{
    showLockedExplanation(this, model_->item(row).status);
}

bool MyCoursesScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Show is handled besides Resize because the screen may be placed in another window, whose
    // width also counts, without the list changing size. The event is passed on below, so the list
    // still handles it itself.
    if (watched == list_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        updatePadding();
    }
    return QWidget::eventFilter(watched, event);
}

void MyCoursesScreen::updatePadding()
{
    const QWidget *window = list_->window();
    const QMarginsF padding =
        pageScrollPadding(list_->width(), window ? window->width() : list_->width(), AppSideRailDimens::defaultContentMaxWidth);
    const QMargins rounded = padding.toMargins();
    // Margins are compared after rounding: 23.6 and 24.2 both give 24, so a small change of width
    // does not set the same padding again.
    if (rounded != list_->padding()) {
        list_->setPadding(rounded);
    }
}

} // namespace vardek::enrollments
