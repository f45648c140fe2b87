/*
 * Builds the Home tab once and then refills it as data arrives. The dashboard provider drives the
 * body: each summary goes to showSummary, which sets the greeting, rebuilds the Upcoming block
 * and, at the first student summary, binds the enrolment list. From then on that list reaches
 * showLearning on its own path, so the learning block can load, fail and retry separately from the
 * summary. Both blocks live in fixed slot widgets whose content is swapped, which keeps the page's
 * order and entrance animations in place.
 */
#include "features/dashboard/presentation/dashboard_screen.h"

#include "core/async/clock_provider.h"
#include "core/errors/error_presenter.h"
#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/theme/app_theme.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/buttons/app_quiet_link.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/pages/page_header.h"
#include "core/widgets/pages/page_padding_scroll_area.h"
#include "core/widgets/panels/panel_surface.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_skeletons.h"
#include "core/widgets/pages/workspace_views.h"
#include "features/auth/application/auth_controller.h"
#include "features/dashboard/application/dashboard_providers.h"
#include "features/dashboard/domain/dashboard_rules.h"
#include "features/dashboard/presentation/dashboard_parts.h"
#include "features/enrollments/application/enrollment_providers.h"
#include "features/shell/presentation/student_page_app_bar.h"
#include "features/shell/application/shell_tab_providers.h"

#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace vardek::dashboard {

namespace {

// A caption row above its content, both as wide as the page.
QWidget *section(const QString &title, QWidget *trailing, QWidget *content)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppSectionLabel(title, trailing));
    layout->addWidget(content);
    return box;
}

// The delay is in milliseconds. The page passes 0, 50 and 100, so its three parts come in one
// after the other.
QWidget *entering(QWidget *child, int delayMs)
{
    auto *entrance = new FadeSlideIn(child);
    entrance->setDelay(delayMs);
    return entrance;
}

// A magnifier in the muted on-surface colour.
QIcon searchIcon()
{
    // 40 device pixels at a ratio of 2 make a 20 by 20 drawing area, the icon size set on the
    // button, and the coordinates below are in those units. The circle has its centre at 8.5 and a
    // radius of 5, so its rim crosses the diagonal at about 12, where the handle starts.
    QPixmap pixmap(40, 40);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::colorScheme().onSurfaceVariant, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(QRectF(3.5, 3.5, 10, 10));
    p.drawLine(QPointF(12, 12), QPointF(16.5, 16.5));
    return QIcon(pixmap);
}

QWidget *searchButton(std::function<void()> onSearch)
{
    auto *button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(searchIcon());
    button->setIconSize(QSize(20, 20));
    button->setText(QStringLiteral("Search"));
    button->setToolTip(QStringLiteral("Search"));
    button->setCursor(Qt::PointingHandCursor);
    // With the button as context object, the connection ends when the button is destroyed.
    QObject::connect(button, &QToolButton::clicked, button, std::move(onSearch));
    return button;
}

} // namespace

DashboardScreen::DashboardScreen(state::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    search_ = searchButton([this] { container_.read(routerProvider)->push(routes::search); });

    page_ = new QWidget;
    column_ = new QVBoxLayout(page_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    welcome_ = new AppPageHeader;
    welcome_->setInsets(QMargins(0, 8, 0, 24));
    learningSlot_ = new QWidget;
    // The layout installs itself on the slot; later code reaches it through layout() to swap the
    // content.
    new QVBoxLayout(learningSlot_);
    learningSlot_->layout()->setContentsMargins(0, 0, 0, 0);
    upcomingSlot_ = new QWidget;
    new QVBoxLayout(upcomingSlot_);
    // The distance above the Upcoming block belongs to its slot, so it disappears with the slot
    // when there are no assignments.
    upcomingSlot_->layout()->setContentsMargins(0, 32, 0, 0);
    column_->addWidget(entering(welcome_, 0));
    column_->addSpacing(32);
    column_->addWidget(entering(learningSlot_, 50));
    column_->addWidget(entering(upcomingSlot_, 100));
    column_->addSpacing(32);
    column_->addStretch(1);
    scroll_ = new ContentScrollArea(page_);
    scroll_->setBottom(0);

    // Shown instead of the student body for a summary of another account type.
    AppTextStyle noticeStyle = AppTheme::textStyle(AppTextRole::bodyMedium);
    noticeStyle.color = AppTheme::colorScheme().onSurfaceVariant;
    otherRoleNotice_ = styledLabel(
        QStringLiteral("A summary dashboard for this account type isn't available on mobile yet."), noticeStyle);
    otherRoleNotice_->setAlignment(Qt::AlignCenter);
    otherRoleNotice_->setWordWrap(true);
    otherRoleNotice_->setContentsMargins(16, 16, 16, 16);
    otherRoleNotice_->hide();
    // The notice shares the column with the student parts, and showSummary makes either the notice
    // or those parts visible.
    column_->insertWidget(0, otherRoleNotice_);

    auto *dataView = new QWidget;
    auto *dataLayout = new QVBoxLayout(dataView);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    dataLayout->addWidget(scroll_);

    body_ = new AsyncValueView<DashboardSummary>(dataView, [this](const DashboardSummary &s) { showSummary(s); });
    body_->setLoadingView(new SkeletonHome);
    body_->setRetryEnabled(true);
    // Retry restarts only the summary, since this view stands for that read alone; the learning
    // block has a retry of its own.
    connect(body_, &AsyncValueViewBase::retryRequested, this, [this] { container_.invalidate(dashboardProvider); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new shell::StudentPageAppBar(container_, {search_}));
    layout->addWidget(body_, 1);

    auto *reload = new QShortcut(QKeySequence::Refresh, this);
    // The platform's refresh key does the same as the pull-to-refresh.
    connect(reload, &QShortcut::activated, this, [this] { refresh(); });

    // Bound last, when all the widgets that showSummary fills have been created.
    body_->bindTo(container_, dashboardProvider);
}

void DashboardScreen::refresh()
{
    // Both reads start again; their failures show in the views.
    container_.invalidate(dashboardProvider);
    container_.invalidate(enrollments::enrollmentListControllerProvider);
}

void DashboardScreen::showSummary(const DashboardSummary &summary)
{
    // The test is on the student part and not on the role, because the code below reads from that
    // part.
    if (!summary.student) {
        // Another account type: one centred sentence instead of the student body.
        for (int i = 0; i < column_->count(); ++i) {
            // Spacings and the stretch are column items without a widget, so widget() is null for
            // them.
            if (QWidget *w = column_->itemAt(i)->widget()) {
                w->setVisible(w == otherRoleNotice_);
            }
        }
        // Leaving here also skips the binding below: a summary without a student part doesn't
        // start the enrolment list.
        return;
    }
    otherRoleNotice_->hide();
    // Undoes the hiding done for another account type. The column holds the animation wrappers and
    // not the slots themselves, so an upcoming slot hidden for lack of assignments stays hidden
    // until showUpcoming decides again.
    for (int i = 0; i < column_->count(); ++i) {
        if (QWidget *w = column_->itemAt(i)->widget(); w && w != otherRoleNotice_) {
            w->show();
        }
    }
    const auto session = container_.read(auth::authControllerProvider);
    const auth::AuthState *auth = session.valueOrNull();
    const std::optional<auth::AuthenticatedUser> user = auth ? auth->user : std::nullopt;
    const QDateTime now = container_.read(clockProvider)->nowUtc();
    // The clock gives UTC, while the greeting is worked out from the user's local time.
    welcome_->setTitle(welcomeTitle(now.toLocalTime(), user));
    welcome_->setSubtitle(welcomeSubtitle(summary.student->coursesInProgress));
    showUpcoming(*summary.student);
    // showSummary runs again after each refresh. Without the flag every run would add another
    // binding, and showLearning would be called several times for one change.
    if (!learningBound_) {
        learningBound_ = true;
        state::bind(this, container_, enrollments::enrollmentListControllerProvider,
                    [this](const state::AsyncValue<enrollments::EnrollmentListState> &list) { showLearning(list); });
    }
}

// The only place that changes the learning block. It forgets the collection and the link because
// both live inside the old block; a caller that shows a new collection must set them after this
// call.
void DashboardScreen::replaceLearningBlock(QWidget *block)
{
    if (learningBlock_) {
        // Deletion waits for the event loop, so if a button inside the old block led here, its
        // handler can still finish.
        learningBlock_->deleteLater();
    }
    collection_ = nullptr;
    viewAll_ = nullptr;
    learningBlock_ = block;
    learningSlot_->layout()->addWidget(block);
}

void DashboardScreen::showLearning(const state::AsyncValue<enrollments::EnrollmentListState> &list)
{
    const enrollments::EnrollmentListState *state = list.valueOrNull();
    // With no state the list counts as empty, and the branches below tell loading, failure and a
    // truly empty list apart.
    const SharedList<enrollments::Enrollment> items = state ? state->items : SharedList<enrollments::Enrollment>{};
    // Enrolments that are at hand are shown even while the list reloads or after a reload has
    // failed; only an empty list gets one of the three substitutes. Loading without an error shows
    // placeholders, and an error with no value shows the message with a retry. Everything else,
    // including an error after a successful empty read, shows the empty state.
    if (items.isEmpty()) {
        if (list.isLoading() && !list.hasError()) {
            replaceLearningBlock(new SkeletonList(2, 160));
        } else if (list.hasError() && !list.hasValue()) {
            auto *error = new ErrorView(ErrorPresenter::messageFor(list.error()), [this] {
                container_.invalidate(enrollments::enrollmentListControllerProvider);
            });
            replaceLearningBlock(error);
        } else {
            auto *explore = new AppButton(QStringLiteral("Explore courses"), AppButtonVariant::primary,
                                          [this] { state::setState(container_, shell::studentShellTabProvider, shell::StudentTab::explore); });
            explore->setMinHeight(44);
            explore->setBorderRadius(10);
            auto *empty = new EmptyStateView(
                QStringLiteral("Your learning starts here"),
                QStringLiteral("You don't have any courses yet. An administrator will enroll you in courses."));
            empty->setAction(explore);
            replaceLearningBlock(empty);
        }
        return;
    }
    // The same covers as shown: nothing to rebuild (a refresh that brought the same list).
    QList<QWidget *> cards;
    for (int i = 0; i < std::min<int>(items.size(), kMaxLearningCovers); ++i) {
        const enrollments::Enrollment enrollment = items.at(i);
        // The enrolment is captured by value because the tap comes long after this list has gone.
        // The cards have no parent yet, so this function owns them until setCards takes them over.
        cards << new LearningCoverCard(enrollment, [this, enrollment] { openEnrollment(enrollment); });
    }
    // Equal sizes are checked first so that the loop stays in range in both lists. Only the covers
    // count: when the list grows beyond the maximum and the first ones are equal, the block stays
    // as it is.
    if (collection_ && collection_->cards().size() == cards.size()) {
        bool same = true;
        for (int i = 0; i < cards.size() && same; ++i) {
            // The cast holds because this function is the one that fills collection_, and it puts
            // in nothing but LearningCoverCard objects.
            same = static_cast<LearningCoverCard *>(collection_->cards().at(i))->enrollment() ==
                   static_cast<LearningCoverCard *>(cards.at(i))->enrollment();
        }
        if (same) {
            // The new cards were made only for the comparison and still have no parent, so they
            // have to be deleted by hand.
            qDeleteAll(cards);
            return;
        }
    }
    auto *collection = new LearningCollection;
    collection->setCards(cards);
    auto *viewAll = new AppQuietLink(QStringLiteral("View all"),
                                     [this] { state::setState(container_, shell::studentShellTabProvider, shell::StudentTab::learning); });
    replaceLearningBlock(section(QStringLiteral("My learning"), viewAll, collection));
    // Set after the replacement, which has just reset both pointers to null.
    collection_ = collection;
    viewAll_ = viewAll;
}

void DashboardScreen::showUpcoming(const StudentDashboard &student)
{
    if (upcomingBlock_) {
        upcomingBlock_->deleteLater();
        upcomingBlock_ = nullptr;
    }
    // Cleared together with the block, since the tiles are its children and go when it is deleted.
    upcomingTiles_.clear();
    const int count = std::min<int>(student.upcomingAssignments.size(), kMaxUpcomingAssignments);
    upcomingSlot_->setVisible(count > 0);
    if (count == 0) {
        return;
    }
    const AppColorScheme scheme = AppTheme::colorScheme();
    auto *panel = new PanelSurface(12, scheme.surface, scheme.outlineVariant);
    auto *rows = new QVBoxLayout(panel->contentArea());
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Read once for the whole list, so two tiles with the same due time can't differ in being
    // overdue.
    const QDateTime now = container_.read(clockProvider)->nowUtc();
    for (int i = 0; i < count; ++i) {
        // A copy, which the tap action keeps, so the tile still opens the right lesson after the
        // summary is gone.
        const UpcomingAssignment assignment = student.upcomingAssignments.at(i);
        auto *tile = new UpcomingAssignmentTile(
            assignment, now,
            [this, assignment] {
                container_.read(routerProvider)->push(AppRoutes::lessonViewerPath(assignment.courseId, assignment.lessonId));
            },
            i < count - 1);
        rows->addWidget(tile);
        upcomingTiles_ << tile;
    }
    upcomingBlock_ = section(QStringLiteral("Upcoming"), nullptr, panel);
    upcomingSlot_->layout()->addWidget(upcomingBlock_);
}

void DashboardScreen::openEnrollment(const enrollments::Enrollment &enrollment)
{
    // The same test as LearningCoverCard::isLocked, so exactly the dimmed cards lead to the dialog
    // and the others open the course outline.
    if (!enrollment.grantsAccess()) {
        showCourseUnavailable(this, enrollment.status);
        return;
    }
    container_.read(routerProvider)->push(AppRoutes::courseOutlinePath(enrollment.courseId));
}

} // namespace vardek::dashboard
