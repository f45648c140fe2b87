/*
 * Builds the administrator's overview page once, in the constructor, and then refills it from two
 * independent providers. The dashboard summary arrives in showSummary(), which rebuilds the metric
 * cells and activity rows and updates the duty counts in place; the course list arrives in
 * showCourses(), which rebuilds the course rows. Both write into widgets and layouts made earlier
 * in the constructor, so the providers are bound after those exist. Presses leave through
 * goToTab(), openAuditLog() or the router. layoutBoard() and layoutStudio() fit the page to the
 * content width and remember their last result, so cells and panels move only when a breakpoint is
 * crossed.
 */
#include "features/administration/dashboard/presentation/administrator_dashboard_screen.h"

#include "core/async/clock.h"
#include "core/async/clock_provider.h"
#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/state/bind.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_tones.h"
#include "core/widgets/base/motion.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/base/keyboard_access.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/buttons/app_quiet_link.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/feedback/state_views_skeletons.h"
#include "core/widgets/navigation/side_rail_dimens.h"
#include "core/widgets/pages/page_app_bar.h"
#include "core/widgets/pages/page_padding_scroll_area.h"
#include "features/administration/courses/application/admin_courses_providers.h"
#include "features/administration/courses/presentation/admin_course_form.h"
#include "features/administration/shared/presentation/admin_app_bar_actions.h"
#include "features/administration/shared/presentation/audit_presentation.h"
#include "features/administration/users/presentation/admin_user_form.h"
#include "features/auth/application/auth_controller.h"
#include "features/catalog/presentation/course_thumbnail.h"
#include "features/dashboard/application/dashboard_providers.h"
#include "features/shell/application/shell_tab_providers.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShortcut>

namespace vardek::admin_dashboard {

namespace {

// Content widths from which the layout opens up. At 800, for example, the board has four columns
// and the two upper panels stand side by side, but the header is still stacked under the smaller
// title.
constexpr int wideHeader = 900;
constexpr int wideBoard = 720;
// Upper limits for the rows built; what lies beyond them is left out. The limit on activity counts
// runs, not single events.
constexpr int shownClusters = 5;
constexpr int shownCourses = 4;

// A row or cell that runs its action when clicked, or from the keyboard (Tab, then Space or
// Enter); without an action it does not react and stays out of the Tab chain.
class PressableBox : public QWidget {
public:
    explicit PressableBox(std::function<void()> onPress, QWidget *parent = nullptr)
        : QWidget(parent), onPress_(std::move(onPress))
    {
        setAttribute(Qt::WA_StyledBackground);
        if (onPress_) {
            setCursor(Qt::PointingHandCursor);
            auto *access = KeyboardAccess::install(this, {.ringRadius = 6});
            connect(access, &KeyboardAccess::activated, this, [this] { press(); });
        }
    }

    bool reacts() const { return static_cast<bool>(onPress_); }
    void press()
    {
        if (onPress_) {
            onPress_();
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press counts only if the left button is released inside the box, so dragging off the
        // row before letting go cancels it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            press();
        }
        QWidget::mouseReleaseEvent(event);
    }

private:
    std::function<void()> onPress_;
};

// The metric board: the surface with a 1 px border and corners of 12 px, and 1 px lines between
// the cells of its grid (the grid keeps 1 px around and between its cells for them).
class MetricBoard : public QWidget {
public:
    explicit MetricBoard(QWidget *parent = nullptr) : QWidget(parent) {}

    // Must be given the same number of columns as the grid uses, because paintEvent() works out
    // from it which cells end a row and get no line on their right.
    void setColumns(int columns)
    {
        columns_ = columns;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColorScheme scheme = appColorScheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outline;
        // A 1 px pen straddles its path, so the inset of half a pixel puts the border exactly on
        // the outermost pixels instead of half outside the widget.
        outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(outline, scheme.surface);
        painter.save();
        // The clip keeps the separators from running past the rounded corners, and without
        // antialiasing they stay sharp. restore() ends both before the border is drawn, which
        // needs smooth curves again.
        painter.setClipPath(outline);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // Without a grid layout the loop does not run and just the surface and its border are
        // painted.
        const auto *grid = qobject_cast<const QGridLayout *>(layout());
        for (int i = 0; grid && i < grid->count(); ++i) {
            const QRect cell = grid->itemAt(i)->geometry();
            int row = 0;
            int column = 0;
            int rowSpan = 0;
            int columnSpan = 0;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            // With four columns, columns 0 to 2 get a line on their right; column 3 already ends
            // at the border.
            if (column + 1 < columns_) {
                // QRect::right() is the last pixel inside the cell, so right() + 1 is the gap that
                // the grid leaves between neighbours.
                painter.fillRect(QRect(cell.right() + 1, cell.top(), 1, cell.height()), scheme.outlineVariant);
            }
            // The line above a row spans the whole board, so it also crosses the gaps between
            // columns. Cells of one row paint it over each other; row 0 has the border instead.
            if (row > 0) {
                painter.fillRect(QRect(0, cell.top() - 1, width(), 1), scheme.outlineVariant);
            }
        }
        painter.restore();
        painter.setPen(QPen(scheme.outlineVariant, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }

private:
    int columns_ = 4;
};

// Makes a label with a fixed font and colour. The colour is written into the style sheet as
// #rrggbb, without alpha, and does not change until someone sets a new style sheet, as
// showSummary() does for the duty counts.
QLabel *text(const QString &content, int pixelSize, int weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(content, parent);
    // Some texts are data, such as course titles. Plain text shows markup in them as typed, where
    // QLabel's default would detect and render it.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return label;
}

// In place of the activity feed when there is no recent activity.
class EmptyActivityPlaceholder : public QLabel {
public:
    explicit EmptyActivityPlaceholder(QWidget *parent) : QLabel(QStringLiteral("No recent activity."), parent)
    {
        setObjectName(QStringLiteral("overview-no-activity"));
        QFont face = font();
        face.setPixelSize(14);
        face.setWeight(QFont::Normal);
        setFont(face);
        setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(appColorScheme().onSurfaceVariant.name()));
    }
};

// Builds a titled frame and hands back, through body, the empty column into which the caller puts
// its rows. link may be null, as for "Needs attention"; otherwise it sits at the right end of the
// heading.
QWidget *panel(const QString &heading, QWidget *link, QVBoxLayout **body, QWidget *parent)
{
    const AppColorScheme scheme = appColorScheme();
    auto *frame = new QWidget(parent);
    frame->setObjectName(QStringLiteral("overview-panel"));
    frame->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits border and background to the frame. Style sheets reach child widgets
    // too, so a rule without it would also draw a box around the labels inside.
    frame->setStyleSheet(QStringLiteral("#overview-panel { background: %1; border: 1px solid %2; border-radius: 12px; }")
                             .arg(scheme.surface.name(), scheme.outlineVariant.name()));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(text(heading, 16, 600, scheme.onSurface, frame), 1);
    if (link) {
        // The links are created without a parent; from here on the frame owns them.
        link->setParent(frame);
        head->addWidget(link);
    }
    column->addLayout(head);
    *body = new QVBoxLayout;
    (*body)->setSpacing(0);
    column->addLayout(*body);
    // Beside a taller panel, the content stays at the top.
    column->addStretch(1);
    return frame;
}

QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(appColorScheme().outlineVariant.name()));
    return line;
}

} // namespace

// Keeps a reference to container, which therefore has to outlive the screen. Only the fixed parts
// are made here; figures and rows stay empty or at "0" until the providers deliver.
AdministratorDashboardScreen::AdministratorDashboardScreen(state::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    const AppColorScheme scheme = appColorScheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *appBar = new AppPageAppBar(this);
    appBar->setAutomaticallyImplyLeading(false);
    appBar->setActions({new admin_shared::LogoutAction(container, appBar)});
    outer->addWidget(appBar);

    // Has no parent yet; it is handed to the ContentScrollArea further down, once its content is
    // complete.
    page_ = new QWidget;
    auto *pageColumn = new QVBoxLayout(page_);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    // Shares the page with overview_; showSummary() makes exactly one of the two visible.
    unavailable_ = new QLabel(QStringLiteral("A summary for this account type isn't available yet."), page_);
    unavailable_->setAlignment(Qt::AlignCenter);
    unavailable_->setObjectName(QStringLiteral("overview-unavailable"));
    pageColumn->addWidget(unavailable_, 1);
    overview_ = new QWidget(page_);
    pageColumn->addWidget(overview_);
    pageColumn->addStretch(1);
    auto *column = new QVBoxLayout(overview_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: title and summary line, with the quick actions beside or under them.
    headerRow_ = new QWidget(overview_);
    // A QBoxLayout rather than a QHBoxLayout, because layoutBoard() turns its direction when the
    // header has to stack.
    auto *headerLayout = new QBoxLayout(QBoxLayout::LeftToRight, headerRow_);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(18);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    title_ = text(QStringLiteral("Overview"), 40, 700, scheme.onSurface, headerRow_);
    summary_ = text({}, 15, 400, scheme.onSurfaceVariant, headerRow_);
    summary_->setObjectName(QStringLiteral("overview-summary"));
    titles->addWidget(title_);
    titles->addWidget(summary_);
    headerLayout->addLayout(titles, 1);
    actions_ = new QWidget(headerRow_);
    auto *actionRow = new QHBoxLayout(actions_);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(10);
    auto *newUser = new AppButton(QStringLiteral("New user"), AppButtonVariant::secondary, {}, actions_);
    newUser->setActionEnabled(true);
    newUser->setIcon(kitGlyph(KitGlyph::personAdd));
    newUser->setMinimumHeight(44);
    // The return value is dropped on purpose: nothing in this handler depends on how the dialog
    // ends.
    connect(newUser, &AppButton::clicked, this, [this] { (void)admin_users::showAdminUserFormDialog(this, container_); });
    auto *newCourse = new AppButton(QStringLiteral("New Course"), AppButtonVariant::primary, {}, actions_);
    newCourse->setActionEnabled(true);
    newCourse->setIcon(kitGlyph(KitGlyph::add));
    newCourse->setMinimumHeight(44);
    connect(newCourse, &AppButton::clicked, this, [this] { (void)admin_courses::showAdminCourseFormDialog(this, container_); });
    actionRow->addWidget(newUser);
    actionRow->addWidget(newCourse);
    // When the header is stacked, this row gets the full width, and the stretch keeps the buttons
    // at the left.
    actionRow->addStretch(1);
    headerLayout->addWidget(actions_, 0, Qt::AlignBottom);
    auto *headerIn = new FadeSlideIn(headerRow_);
    column->addWidget(headerIn);
    column->addSpacing(32);

    // The metric board: 1 px lines between cells are the board's own colour showing through.
    board_ = new MetricBoard(overview_);
    board_->setObjectName(QStringLiteral("overview-board"));
    boardGrid_ = new QGridLayout(board_);
    // Margin and spacing have to stay at 1, since MetricBoard::paintEvent() draws its lines
    // exactly one pixel to the right of and above the cells.
    boardGrid_->setContentsMargins(1, 1, 1, 1);
    boardGrid_->setSpacing(1);
    column->addWidget(new FadeSlideIn(board_));
    column->addSpacing(16);

    // The studio: duties and activity, then the courses.
    studio_ = new QWidget(overview_);
    auto *studioColumn = new QVBoxLayout(studio_);
    studioColumn->setContentsMargins(0, 0, 0, 0);
    studioColumn->setSpacing(16);
    // Has to remain the first item of studioColumn: layoutStudio() fetches it as item 0 and casts
    // it to QBoxLayout without a check.
    auto *pair = new QBoxLayout(QBoxLayout::LeftToRight);
    pair->setSpacing(16);
    QVBoxLayout *dutyBody = nullptr;
    dutyPanel_ = panel(QStringLiteral("Needs attention"), nullptr, &dutyBody, studio_);
    // The links are built with their actions, which switches their taps on.
    auto *viewAll = new AppQuietLink(QStringLiteral("View all"), [this] { openAuditLog(); });
    viewAll->setObjectName(QStringLiteral("overview-view-all"));
    activityPanel_ = panel(QStringLiteral("Recent activity"), viewAll, &activityRowsLayout_, studio_);
    // The stretch factors share the width 5 to 7: of 1200 px, the duties get about 500 and the
    // activity about 700, as far as their minimum sizes allow.
    pair->addWidget(dutyPanel_, 5);
    pair->addWidget(activityPanel_, 7);
    studioColumn->addLayout(pair);
    auto *viewCourses = new AppQuietLink(QStringLiteral("View courses"), [this] { goToTab(OverviewTab::courses); });
    viewCourses->setObjectName(QStringLiteral("overview-view-courses"));
    QVBoxLayout *coursesBody = nullptr;
    coursesPanel_ = panel(QStringLiteral("Courses"), viewCourses, &coursesBody, studio_);
    statusLine_ = text({}, 13, 400, scheme.onSurfaceVariant, coursesPanel_);
    statusLine_->setObjectName(QStringLiteral("overview-status-line"));
    coursesBody->addWidget(statusLine_);
    // The course rows have a layout of their own, so that showCourses() can empty it completely
    // without removing the status line above.
    courseRowsLayout_ = new QVBoxLayout;
    courseRowsLayout_->setSpacing(0);
    coursesBody->addLayout(courseRowsLayout_);
    studioColumn->addWidget(coursesPanel_);
    auto *studioIn = new FadeSlideIn(studio_);
    studioIn->setDelay(50);
    column->addWidget(studioIn);

    // The two duties.
    const struct {
        const char *title;
        const char *description;
        OverviewTab tab;
    } duties[] = {{"Expired enrollments", "Learners have lost access to content.", OverviewTab::courses},
                  {"Pending grading", "Assessments ready for review.", OverviewTab::reports}};
    // The order of the rows matters: showSummary() matches them with its counts by index, expired
    // enrollments at 0 and pending grading at 1.
    for (const auto &duty : duties) {
        // duties_ is still empty for the first row, so a divider appears only between rows.
        if (!duties_.isEmpty()) {
            dutyBody->addWidget(divider(dutyPanel_));
        }
        // Copied for the lambda, because duty refers into an array that is gone when the
        // constructor returns, while the row can be pressed long after.
        const OverviewTab tab = duty.tab;
        auto *row = new PressableBox([this, tab] { goToTab(tab); }, dutyPanel_);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 10, 0, 10);
        line->setSpacing(12);
        auto *count = text(QStringLiteral("0"), 22, 600, scheme.onSurface, row);
        // showSummary() finds the label by this name within its row, so the two strings must stay
        // the same.
        count->setObjectName(QStringLiteral("duty-count"));
        // The fixed width lines up the titles of both rows, however many digits the counts have.
        count->setFixedWidth(48);
        line->addWidget(count);
        auto *words = new QVBoxLayout;
        words->setSpacing(2);
        words->addWidget(text(QString::fromLatin1(duty.title), 14, 600, scheme.onSurface, row));
        auto *description = text(QString::fromLatin1(duty.description), 13, 400, scheme.onSurfaceVariant, row);
        description->setWordWrap(true);
        words->addWidget(description);
        line->addLayout(words, 1);
        auto *chevron = new QLabel(row);
        chevron->setPixmap(tintedPixmap(kitGlyph(KitGlyph::chevronRight), 20, scheme.onSurfaceVariant, devicePixelRatioF()));
        line->addWidget(chevron);
        dutyBody->addWidget(row);
        duties_.append(row);
    }

    scroll_ = new ContentScrollArea(page_);
    scroll_->setTop(12);
    scroll_->setBottom(96);
    // The view calls showSummary() with the loaded summary.
    auto *body = new AsyncValueView<dashboard::DashboardSummary>(
        scroll_, [this](const dashboard::DashboardSummary &summary) { showSummary(summary); });
    body->setLoadingView(new SkeletonPage);
    body->setRetryEnabled(true);
    // Retry reads just the summary again, whereas refresh() also reloads the courses.
    connect(body, &AsyncValueViewBase::retryRequested, this, [this] { container_.invalidate(dashboard::dashboardProvider); });
    body_ = body;
    outer->addWidget(body_, 1);

    // Uses QShortcut's default context, so the key works wherever the focus is in the active
    // window.
    auto *reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, this, &AdministratorDashboardScreen::refresh);
    body->bindTo(container, dashboard::dashboardProvider);
    // The delivered value is ignored, as showCourses() reads the provider itself.
    state::bind(this, container, admin_courses::overviewCoursesProvider,
                [this](const state::AsyncValue<QList<admin_courses::AdminCourse>> &) { showCourses(); });
    // Both remembered layout states are still unset or 0 unless a summary has already arrived, so
    // these calls give the page its first arrangement before any resize event.
    layoutBoard();
    layoutStudio();
}

AdministratorDashboardScreen::~AdministratorDashboardScreen() = default;

// Only marks the two providers as stale; the new values reach the screen through the bindings made
// in the constructor.
void AdministratorDashboardScreen::refresh()
{
    container_.invalidate(dashboard::dashboardProvider);
    container_.invalidate(admin_courses::overviewCoursesProvider);
}

void AdministratorDashboardScreen::goToTab(OverviewTab tab)
{
    // The tab is converted by number, so the values of OverviewTab must match those of
    // shell::AdminTab. Reordering one enum alone would open the wrong tab.
    state::setState(container_, shell::adminShellTabProvider, shell::AdminTab(int(tab)));
}

void AdministratorDashboardScreen::openAuditLog()
{
    // valueOrNull() gives out a pointer, so the session is held in a local while that pointer is
    // in use. The check sits here because the "View all" link and the activity rows all go through
    // this method.
    const auto session = container_.read(auth::authControllerProvider);
    const auth::AuthState *state = session.valueOrNull();
    if (!state || !state->user || !state->user->canReadAudit()) {
        return;
    }
    container_.read(routerProvider)->push(routes::adminAudit);
}

// Runs for each summary delivered. Cells and activity rows are deleted and built again, while the
// two duty rows persist and only change their number and colour.
void AdministratorDashboardScreen::showSummary(const dashboard::DashboardSummary &summary)
{
    // Role and figures are both required, since the figures are dereferenced below. An
    // administrator summary without them shows the unavailable text.
    const bool administrator = summary.role == dashboard::DashboardRole::administrator && summary.administrator;
    unavailable_->setVisible(!administrator);
    overview_->setVisible(administrator);
    // The old cells and rows stay as they are, hidden together with overview_, until an
    // administrator summary replaces them.
    if (!administrator) {
        return;
    }
    const AppColorScheme scheme = appColorScheme();
    const QColor danger = AppTonesContext::tones(this).danger;
    const dashboard::AdministratorDashboard &d = *summary.administrator;
    summary_->setText(formatCount(d.totalStudents) + QStringLiteral(" students · ")
                      + formatCount(statusCount(d.coursesByStatus, QStringLiteral("PUBLISHED")))
                      + QStringLiteral(" published courses"));
    statusLine_->setText(statusLine(d.coursesByStatus));

    // The board's cells, built afresh.
    qDeleteAll(cells_);
    // Deleting a widget also takes it out of its layout, so only the list with the now dangling
    // pointers is left to empty.
    cells_.clear();
    for (const MetricItem &item : metricItems(d)) {
        std::function<void()> onPress;
        // An item without a tab leaves onPress empty, and PressableBox then shows no hand cursor
        // and takes no focus.
        if (item.opens) {
            const OverviewTab tab = *item.opens;
            onPress = [this, tab] { goToTab(tab); };
        }
        auto *cell = new PressableBox(onPress, board_);
        cell->setObjectName(QStringLiteral("overview-metric"));
        // The cell paints no background of its own; the surface behind it comes from
        // MetricBoard::paintEvent().
        cell->setAttribute(Qt::WA_StyledBackground, false);
        cell->setAccessibleName(item.label);
        auto *cellColumn = new QVBoxLayout(cell);
        cellColumn->setContentsMargins(16, 14, 16, 14);
        cellColumn->setSpacing(4);
        auto *value = text(item.value, 26, 600, item.highlighted ? danger : scheme.onSurface, cell);
        value->setObjectName(QStringLiteral("metric-value"));
        auto *label = text(item.label, 13, 500, scheme.onSurfaceVariant, cell);
        label->setWordWrap(true);
        // Limits the label to two lines: with a line spacing of 16 px it can be at most 34 px
        // high.
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
        cellColumn->addWidget(value);
        cellColumn->addWidget(label);
        cells_.append(cell);
    }
    // Forces layoutBoard() to place the new cells. If the width has not changed, it would
    // otherwise see the same column count and leave them outside the grid.
    boardColumns_ = 0;
    layoutBoard();

    // The duty counts.
    const int counts[] = {d.expiredEnrollmentCount, pendingGrading(d)};
    // counts must have an entry for each duty row the constructor adds, in the same order.
    for (int i = 0; i < duties_.size(); ++i) {
        auto *count = duties_.at(i)->findChild<QLabel *>(QStringLiteral("duty-count"));
        count->setText(formatCount(counts[i]));
        // Replaces the whole style sheet set by text(), so the transparent background is repeated.
        // A count of 0 keeps the normal colour; from 1 on it turns to the danger colour.
        count->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                 .arg((counts[i] >= 1 ? danger : scheme.onSurface).name()));
    }

    // The activity, in runs.
    qDeleteAll(activityRows_);
    // The list holds only the pressable rows, which have left the layout by being deleted. The
    // loop below clears the rest, dividers or the placeholder; it deletes widget and item
    // separately because a layout item does not own its widget.
    activityRows_.clear();
    while (QLayoutItem *item = activityRowsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<ActivityCluster> clusters = clusterActivity(d.recentActivity);
    if (clusters.isEmpty()) {
        activityRowsLayout_->addWidget(new EmptyActivityPlaceholder(activityPanel_));
    }
    const Clock &clock = *container_.read(clockProvider);
    // The limit applies after clustering, so runs of 4, 1 and 3 events take three of the five
    // rows.
    for (int i = 0; i < clusters.size() && i < shownClusters; ++i) {
        const ActivityCluster &cluster = clusters.at(i);
        if (i > 0) {
            activityRowsLayout_->addWidget(divider(activityPanel_));
        }
        const admin_shared::AuditVisual visual = admin_shared::auditVisualFor(cluster.action, cluster.entityType);
        // The row opens the audit log as a whole, not the entry it shows.
        auto *row = new PressableBox([this] { openAuditLog(); }, activityPanel_);
        row->setObjectName(QStringLiteral("overview-activity-row"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        line->setSpacing(10);
        auto *tile = new QLabel(row);
        tile->setFixedSize(28, 28);
        tile->setAlignment(Qt::AlignCenter);
        tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(visual.background.name()));
        tile->setPixmap(tintedPixmap(kitGlyph(visual.icon), 16, visual.foreground, devicePixelRatioF()));
        line->addWidget(tile);
        auto *label = text(visual.label, 14, 500, scheme.onSurface, row);
        label->setObjectName(QStringLiteral("activity-label"));
        label->setMinimumWidth(20);
        // With its size hint ignored, a long label is cut off at the space available instead of
        // widening the panel; the minimum keeps a little of it visible.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(label, 1);
        // A single event gets no counter; a run of three shows "×3".
        if (cluster.count > 1) {
            auto *times = text(QStringLiteral("×%1").arg(cluster.count), 13, 600, scheme.onSurfaceVariant, row);
            times->setObjectName(QStringLiteral("activity-count"));
            line->addWidget(times);
        }
        // The relative time is worked out once, when the row is built, and stays until the next
        // summary arrives.
        line->addWidget(text(admin_shared::relativeTimeOf(cluster.createdAt, clock), 12, 600, scheme.outline, row));
        activityRowsLayout_->addWidget(row);
        activityRows_.append(row);
    }
}

// Runs independently of showSummary(), so the course rows can change while the figures stay, and
// the other way round.
void AdministratorDashboardScreen::showCourses()
{
    const auto value = container_.read(admin_courses::overviewCoursesProvider);
    // While loading or after a failure the list counts as empty.
    const QList<admin_courses::AdminCourse> courses =
        value.isData() && value.valueOrNull() ? *value.valueOrNull() : QList<admin_courses::AdminCourse>{};
    const AppColorScheme scheme = appColorScheme();
    // Unlike in showSummary(), the rows are not deleted through the list: they all sit in
    // courseRowsLayout_, and the loop below deletes them with the dividers or the "No courses
    // yet." label.
    courseRows_.clear();
    while (QLayoutItem *item = courseRowsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (courses.isEmpty()) {
        auto *none = text(QStringLiteral("No courses yet."), 14, 400, scheme.onSurfaceVariant, coursesPanel_);
        none->setObjectName(QStringLiteral("overview-no-courses"));
        courseRowsLayout_->addWidget(none);
        return;
    }
    // Takes the first four courses in the order the provider gives them; nothing is sorted here.
    for (int i = 0; i < courses.size() && i < shownCourses; ++i) {
        const admin_courses::AdminCourse &course = courses.at(i);
        if (i > 0) {
            courseRowsLayout_->addWidget(divider(coursesPanel_));
        }
        // The lambda needs its own copy, since course refers into a list that ends with this call.
        const QString courseId = course.id;
        auto *row = new PressableBox(
            [this, courseId] {
                // Without a router the press does nothing.
                if (const auto router = container_.read(routerProvider)) {
                    router->push(AppRoutes::courseOutlinePath(courseId));
                }
            },
            coursesPanel_);
        row->setObjectName(QStringLiteral("overview-course-row"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        line->setSpacing(12);
        auto *thumbnail = new CourseThumbnail(course.id, course.coverImageUrl.value_or(QString()), row);
        thumbnail->setThumbnailSize(88, 50);
        thumbnail->setBorderRadius(8);
        line->addWidget(thumbnail);
        auto *words = new QVBoxLayout;
        words->setSpacing(2);
        auto *title = text(course.title, 14, 600, scheme.onSurface, row);
        // Lets a long course title be cut off rather than push the status label out of the row.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        words->addWidget(title);
        words->addWidget(text(QStringLiteral("Updated ") + AppDateFormat::date(course.updatedAt), 12, 400,
                              scheme.onSurfaceVariant, row));
        line->addLayout(words, 1);
        line->addWidget(text(course.status.label(), 12, 600, scheme.onSurfaceVariant, row));
        courseRowsLayout_->addWidget(row);
        courseRows_.append(row);
    }
}

void AdministratorDashboardScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutBoard();
    layoutStudio();
}

// Sets the board's columns and the header's arrangement from the content width. showSummary() also
// calls it to place freshly built cells.
void AdministratorDashboardScreen::layoutBoard()
{
    const double content = AppSideRailDimens::stableContentWidth(this);
    const int columns = content >= wideBoard ? 4 : 2;
    if (columns != boardColumns_) {
        boardColumns_ = columns;
        // The cast holds because the constructor makes board_ a MetricBoard. Painter and grid have
        // to change together, or the vertical lines would no longer fit the cells.
        static_cast<MetricBoard *>(board_)->setColumns(columns);
        for (int i = 0; i < cells_.size(); ++i) {
            // Takes the cell from its old position before it gets the new one; a freshly built
            // cell has none, and the call then changes nothing.
            boardGrid_->removeWidget(cells_.at(i));
            // Fills the grid row by row: cell 5 goes to row 1, column 1 with four columns, and to
            // row 2, column 1 with two.
            boardGrid_->addWidget(cells_.at(i), i / columns, i % columns);
        }
    }
    const bool wide = content >= wideHeader;
    QFont font = title_->font();
    font.setPixelSize(wide ? 40 : 30);
    title_->setFont(font);
    static_cast<QBoxLayout *>(headerRow_->layout())->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void AdministratorDashboardScreen::layoutStudio()
{
    // Uses the board's breakpoint, so the panels pair up at the same width at which the board gets
    // four columns.
    const bool sideBySide = AppSideRailDimens::stableContentWidth(this) >= wideBoard;
    // An optional without a value equals neither true nor false, so the first call always sets the
    // direction.
    if (studioSideBySide_ == sideBySide) {
        return;
    }
    studioSideBySide_ = sideBySide;
    auto *pair = static_cast<QBoxLayout *>(studio_->layout()->itemAt(0)->layout());
    pair->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

} // namespace vardek::admin_dashboard
