/*
 * Shows one administrator report under a header of kind chips and a toolbar of filters. What the
 * user picks goes to the controller; its changed signal leads to showState, which first updates
 * the toolbar from the controller and then puts a skeleton, an error panel or the report into the
 * body. rebuildBody keeps the composed report, grows it or replaces it, judging by the report
 * version and the table or card layout it was built for. Resizes of the toolbar and the page frame
 * enter through eventFilter, which can switch either layout. The toolbar and body widgets must
 * exist before the first showState, which ends the constructor together with the first load.
 */
#include "features/administration/reports/presentation/administrator_reports_screen.h"

#include "core/async/clock.h"
#include "core/async/clock_provider.h"
#include "core/errors/error_presenter.h"
#include "core/state/bind.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/date_picker_dialog.h"
#include "core/widgets/feedback/state_views_skeletons.h"
#include "core/widgets/fields/filter_chip.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/menus/menu_popup.h"
#include "core/widgets/menus/menu_rules.h"
#include "core/widgets/pages/page_app_bar.h"
#include "core/widgets/pages/page_header.h"
#include "core/widgets/pages/page_padding_scroll_area.h"
#include "core/widgets/panels/panel.h"
#include "core/theme/app_theme.h"
#include "features/administration/enrollments/application/published_courses_provider.h"
#include "features/administration/reports/application/reports_page_controller.h"
#include "features/administration/reports/domain/report_format.h"
#include "features/administration/reports/presentation/report_composition.h"
#include "features/administration/reports/presentation/report_export_dialog.h"
#include "features/administration/reports/presentation/report_filter_chip.h"
#include "features/administration/reports/presentation/report_views.h"
#include "core/widgets/base/flow_layout.h"
#include "features/administration/shared/presentation/admin_app_bar_actions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vardek::admin_reports {

namespace {

QString subtitleOf(ReportType kind)
{
    // Without a default label a compiler can warn about a kind that has no case. Enrollment leaves
    // the switch and shares the final return, so each path returns a text.
    switch (kind) {
    case ReportType::courseProgress:
        return QStringLiteral("Average completion and enrollment by course.");
    case ReportType::grades:
        return QStringLiteral("Quiz and assignment performance across courses.");
    case ReportType::enrollment:
        break;
    }
    return QStringLiteral("Enrollment status totals and monthly trend.");
}

QString dateText(const QDate &date)
{
    // Noon is used because a change to daylight saving time can skip midnight in some zones, and
    // the formatter needs a time that exists on that day.
    return AppDateFormat::date(QDateTime(date, QTime(12, 0)));
}

// The 2 px line under the toolbar: an indeterminate sweep while a reload runs over a report shown.
class ProgressLine : public QWidget {
public:
    explicit ProgressLine(QWidget *parent = nullptr) : QWidget(parent), timer_(new QTimer(this))
    {
        setFixedHeight(2);
        timer_->setInterval(30);
        connect(timer_, &QTimer::timeout, this, [this] {
            // Steps of 2 out of 100 every 30 ms make 50 ticks, so one sweep takes about 1.5
            // seconds before it starts over.
            phase_ = (phase_ + 2) % 100;
            update();
        });
    }
    // Runs on each toolbar update, so it must bear being called again with the same value. The
    // phase is kept when the line stops, and the next sweep goes on from there. The object name
    // tells the two states apart from outside.
    void setRunning(bool running)
    {
        running_ = running;
        setObjectName(running ? QStringLiteral("report-progress-running") : QStringLiteral("report-progress-idle"));
        running ? timer_->start() : timer_->stop();
        update();
    }
    bool isRunning() const { return running_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!running_) {
            return;
        }
        QPainter painter(this);
        const AppColorScheme scheme = AppTheme::colorScheme();
        painter.fillRect(rect(), scheme.surfaceContainerHighest);
        const double w = width() * 0.3;
        // The phase places the middle of the segment, not its left edge. At a width of 1000 the
        // segment is 300 wide: phase 0 paints from -150 to 150 and phase 98 from 830 to 1130, with
        // the widget clipping what lies outside.
        painter.fillRect(QRectF(width() * phase_ / 100.0 - w * 0.5, 0, w, 2), scheme.primary);
    }

private:
    QTimer *timer_;
    bool running_ = false;
    int phase_ = 0;
};

} // namespace

// Builds the page from top to bottom, then connects the controller and the course list. The
// controller has this screen as its parent. The signal handlers read members assigned along the
// way, so new widgets that updateToolbar or showState touch belong above those connections.
AdministratorReportsScreen::AdministratorReportsScreen(state::Container &container, QWidget *parent)
    : QWidget(parent), container_(container), controller_(new ReportsPageController(container, this))
{
    setObjectName(QStringLiteral("administrator-reports"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *appBar = new AppPageAppBar(this);
    appBar->setAutomaticallyImplyLeading(false);
    appBar->setActions({new admin_shared::LogoutAction(container, appBar)});
    page->addWidget(appBar);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setSpacing(0);

    // Header: title, subtitle of the kind, the kind chips.
    auto *headerBlock = new QWidget;
    auto *headerColumn = new QVBoxLayout(headerBlock);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(16);
    header_ = new AppPageHeader(QStringLiteral("Reports"));
    header_->setInsets(QMargins());
    headerColumn->addWidget(header_);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    // The chips are appended in the order of allReportTypes, and updateToolbar pairs chip and kind
    // by index, so both loops must follow the same array.
    for (const ReportType kind : allReportTypes) {
        auto *chip = new AppChoiceChip(label(kind), kind == ReportType::courseProgress,
                                       [this, kind] { controller_->selectKind(kind); }, headerBlock);
        chip->setObjectName(QStringLiteral("report-kind-") + wireValue(kind));
        kindChips_.append(chip);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    headerColumn->addLayout(chips);
    auto *headerIn = new FadeSlideIn(headerBlock);
    column->addWidget(headerIn);
    column->addSpacing(12);

    // Toolbar: the filters, the export button and the progress line.
    toolbar_ = new QWidget;
    toolbar_->installEventFilter(this);
    auto *toolbarColumn = new QVBoxLayout(toolbar_);
    toolbarColumn->setContentsMargins(14, 12, 14, 0);
    toolbarColumn->setSpacing(0);
    // A plain QBoxLayout rather than a QHBoxLayout, because eventFilter turns its direction when
    // the toolbar gets narrow.
    toolbarRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
    auto *toolbarRow = toolbarRow_;
    toolbarRow->setSpacing(12);
    // The filter controls wrap onto more rows in a narrow toolbar.
    filterGroup_ = new QWidget;
    filterGroup_->setObjectName(QStringLiteral("report-filters"));
    filterGroup_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *filters = new FlowLayout(filterGroup_, 8, 8);
    filters->setRowsCentred(true);
    filters->setOneRowSizeHint(true);
    startChip_ = new FilterChipButton(ReportGlyph::calendar, false);
    startChip_->setObjectName(QStringLiteral("report-filter-start"));
    connect(startChip_, &QAbstractButton::clicked, this, [this] { pickDate(true); });
    endChip_ = new FilterChipButton(ReportGlyph::event, false);
    endChip_->setObjectName(QStringLiteral("report-filter-end"));
    connect(endChip_, &QAbstractButton::clicked, this, [this] { pickDate(false); });
    courseChip_ = new FilterChipButton(ReportGlyph::course, true);
    courseChip_->setObjectName(QStringLiteral("report-filter-course"));
    // The chip is just the face of the menu button around it: mouse events pass through it, so a
    // click reaches the button and opens the menu.
    courseChip_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The entries are made by a callback, so they follow the course list and the filter as they
    // stand when it is called, and need no update when either changes.
    courseMenu_ = new AppPopupMenuButton([this] {
        QList<AppMenuEntry *> entries;
        // An empty id stands for "All courses" in this menu: no course filter reads as the empty
        // string here and marks the first row.
        const QString current = controller_->filters().courseId.value_or(QString());
        auto *all = new AppPopupMenuCheckRow(QStringLiteral("All courses"));
        all->setSelected(current.isEmpty());
        all->setShowDivider(!courses_.isEmpty());
        entries.append(AppPopupMenuCheckRow::item(QString(), all));
        for (const auto &[id, title] : courses_) {
            auto *row = new AppPopupMenuCheckRow(title);
            row->setSelected(id == current);
            entries.append(AppPopupMenuCheckRow::item(id, row));
        }
        return entries;
    });
    courseMenu_->setObjectName(QStringLiteral("report-course-menu"));
    courseMenu_->setChild(courseChip_);
    courseMenu_->setTooltip(QStringLiteral("Course"));
    courseMenu_->setPadding(QMargins());
    courseMenu_->setOffset(QPoint(0, 4));
    courseMenu_->setConstraints(AppMenuConstraints{.minWidth = 240, .maxWidth = 320, .maxHeight = 360});
    connect(courseMenu_, &AppPopupMenuButton::selected, this, [this](const QVariant &value) {
        const QString id = value.toString();
        // The empty id of "All courses" is turned into no value. Passed on as an empty string it
        // would count as a set filter, and the filters would no longer be empty.
        controller_->setCourse(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    });
    clear_ = new AppButton(QStringLiteral("Clear"), AppButtonVariant::tertiary);
    clear_->setObjectName(QStringLiteral("report-filter-clear"));
    clear_->setActionEnabled(true);
    connect(clear_, &AppButton::clicked, this, [this] { controller_->clearFilters(); });
    filters->addWidget(startChip_);
    filters->addWidget(endChip_);
    filters->addWidget(courseMenu_);
    filters->addWidget(clear_);
    toolbarRow->addWidget(filterGroup_, 1);
    export_ = new AppButton(QStringLiteral("Export .xlsx"), AppButtonVariant::secondary);
    export_->setObjectName(QStringLiteral("report-export-button"));
    export_->setIcon(reportGlyph(ReportGlyph::upload));
    export_->setActionEnabled(true);
    connect(export_, &AppButton::clicked, this, [this] { openExport(); });
    toolbarRow->addWidget(export_, 0, Qt::AlignVCenter);
    toolbarColumn->addLayout(toolbarRow);
    toolbarColumn->addSpacing(12);
    progressLine_ = new ProgressLine;
    toolbarColumn->addWidget(progressLine_);
    auto *toolbarPanel = new AppPanel(toolbar_);
    toolbarPanel->setPadding(QMargins());
    // As tall as its content at its width (the filters may wrap), not held to its one-row hint.
    toolbarPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *toolbarIn = new FadeSlideIn(toolbarPanel);
    toolbarIn->setDelay(40);
    column->addWidget(toolbarIn);
    column->addSpacing(16);

    // Body: skeleton, error panel, or the report and "Load more".
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("report-body"));
    bodyColumn_ = new QVBoxLayout(body_);
    bodyColumn_->setContentsMargins(0, 0, 0, 0);
    bodyColumn_->setSpacing(16);
    loadMore_ = new admin_shared::LoadMoreButton([this] { controller_->loadMore(); }, false, body_);
    loadMore_->setObjectName(QStringLiteral("report-load-more"));
    loadMore_->setVisible(false);
    // "Load more" is the one lasting widget of this column. Skeleton, error panel and report are
    // inserted at index 0, which keeps them above it.
    bodyColumn_->addWidget(loadMore_);
    auto *bodyIn = new FadeSlideIn(body_);
    bodyIn->setDelay(80);
    column->addWidget(bodyIn);
    column->addStretch(1);

    // The page body holds the scroll area without a layout: a new width first decides between
    // tables and cards, and only then reaches the report, so a table never lays out its rows
    // for a width at which it is about to go.
    frame_ = new QWidget(this);
    // The filter resizes scroll_, which is assigned on the next line, so nothing may resize the
    // frame between the two.
    frame_->installEventFilter(this);
    scroll_ = new ContentScrollArea(content, frame_);
    scroll_->setObjectName(QStringLiteral("report-scroll"));
    page->addWidget(frame_, 1);

    auto *refreshKey = new QShortcut(QKeySequence::Refresh, this);
    connect(refreshKey, &QShortcut::activated, this, [this] { refresh(); });

    connect(controller_, &ReportsPageController::changed, this, [this] { showState(); });

    state::bind(this, container_, admin_enrollments::publishedCoursesForEnrollmentProvider,
                [this](const state::AsyncValue<QList<admin_courses::AdminCourse>> &value) {
                    QList<std::pair<QString, QString>> courses;
                    // A list that is loading or failed counts as no list, even if it still carries
                    // an earlier value. The empty list then hides the course menu.
                    if (const auto *loaded = value.valueOrNull(); loaded && !value.isError() && !value.isLoading()) {
                        for (const admin_courses::AdminCourse &course : *loaded) {
                            courses.append({course.id, course.title});
                        }
                    }
                    setCourses(std::move(courses));
                });

    // The first call brings the widgets in line with the controller before any change is
    // signalled. A QCoro task starts at once and goes on when its handle is dropped, so the load
    // needs no await here.
    showState();
    controller_->reload();
}

AdministratorReportsScreen::~AdministratorReportsScreen() = default;

// Read from the layout itself, so it tells how the row stands now. Before the first resize of the
// toolbar that is left to right.
bool AdministratorReportsScreen::exportBesideFilters() const
{
    return toolbarRow_->direction() == QBoxLayout::LeftToRight;
}

QCoro::Task<> AdministratorReportsScreen::refresh()
{
    return controller_->reload();
}

// Sorts without regard to case; the stable sort keeps courses with equal titles in the order they
// came. The toolbar is updated because the label of a chosen course may have been waiting for its
// title.
void AdministratorReportsScreen::setCourses(QList<std::pair<QString, QString>> courses)
{
    std::stable_sort(courses.begin(), courses.end(),
                     [](const auto &a, const auto &b) { return a.second.toLower() < b.second.toLower(); });
    courses_ = std::move(courses);
    updateToolbar();
}

// Copies the controller's state into the header and toolbar and changes nothing in the controller,
// so it can run after any change, including a new course list that leaves the report alone.
void AdministratorReportsScreen::updateToolbar()
{
    const ReportFilters &filters = controller_->filters();
    header_->setSubtitle(subtitleOf(controller_->kind()));
    for (qsizetype i = 0; i < kindChips_.size(); ++i) {
        kindChips_.at(i)->setSelected(allReportTypes[i] == controller_->kind());
    }
    startChip_->setLabel(filters.startDate ? QStringLiteral("From ") + dateText(*filters.startDate) : QStringLiteral("From"));
    startChip_->setMarked(filters.startDate.has_value());
    endChip_->setLabel(filters.endDate ? QStringLiteral("To ") + dateText(*filters.endDate) : QStringLiteral("To"));
    endChip_->setMarked(filters.endDate.has_value());
    QString courseLabel = QStringLiteral("All courses");
    if (filters.courseId) {
        // The filter holds just the id, so the title on the chip has to be looked up in the listed
        // courses.
        for (const auto &[id, title] : courses_) {
            if (id == *filters.courseId) {
                courseLabel = title;
                break;
            }
        }
    }
    courseChip_->setLabel(courseLabel);
    courseChip_->setMarked(filters.courseId.has_value());
    courseMenu_->setVisible(!courses_.isEmpty());
    // The chip inside may have a label of another width now, so the layout is told to ask for the
    // size again.
    courseMenu_->updateGeometry();
    clear_->setVisible(!filters.isEmpty());
    // The line is for a reload over a report already shown; a first load has the skeleton instead.
    // The member is declared as a QWidget because ProgressLine is local to this source, and the
    // constructor puts nothing else there, which the cast relies on.
    static_cast<ProgressLine *>(progressLine_)->setRunning(controller_->isLoading() && controller_->report().has_value());
}

// Brings the whole screen in line with the controller. A held report wins over loading and error,
// so a reload or its failure leaves the rows in place; without a report, loading wins over an
// error.
void AdministratorReportsScreen::showState()
{
    updateToolbar();
    const auto &report = controller_->report();
    const bool skeleton = controller_->isLoading() && !report;
    const bool error = !skeleton && controller_->error() && !report;
    // Entered when the skeleton or error comes or goes, and on each change while there is no
    // report, so that a second error replaces the text of the first. With a report and both flags
    // unchanged, the body is left to rebuildBody.
    if (skeleton != showingSkeleton_ || error != showingError_ || !report) {
        showingSkeleton_ = skeleton;
        showingError_ = error;
        if (bodyContent_) {
            delete bodyContent_;
        }
        // composition_ is a plain pointer to the widget just deleted, unlike bodyContent_, which
        // turns null by itself. shown_ is cleared too, or rebuildBody could take a later report
        // for one already on screen.
        composition_ = nullptr;
        shown_.reset();
        if (skeleton) {
            bodyContent_ = new SkeletonPage;
        } else if (error) {
            auto *panel = new ReportErrorPanel(ErrorPresenter::messageFor(controller_->error()));
            connect(panel, &ReportErrorPanel::retryRequested, this, [this] { controller_->reload(); });
            bodyContent_ = panel;
        }
        if (bodyContent_) {
            bodyColumn_->insertWidget(0, bodyContent_);
        }
    }
    if (report) {
        rebuildBody();
    }
    loadMore_->setVisible(report && controller_->hasMore());
    loadMore_->setLoading(controller_->isLoadingMore());
}

// Needs a report in the controller; both callers check for it. Tries the cheapest way first: leave
// the body, grow it, compose it anew.
void AdministratorReportsScreen::rebuildBody()
{
    const AnyReport &report = *controller_->report();
    const int version = controller_->reportVersion();
    // Changes that leave the report as it is, such as the busy state of "Load more", end here.
    if (shown_ && shown_->first == version && shown_->second == int(wide_)) {
        return;
    }
    // Growing is tried when the last change appended a page and the layout is still the same. The
    // call to grow comes last because it alters the widgets; if it refuses, they are untouched and
    // the report is composed anew below.
    if (composition_ && shown_ && shown_->second == int(wide_) && controller_->lastChangeAppended()
        && !isEmptyReport(report) && composition_->grow(report)) {
        shown_ = {version, int(wide_)};
        return;
    }
    if (bodyContent_) {
        delete bodyContent_;
    }
    composition_ = nullptr;
    if (isEmptyReport(report)) {
        bodyContent_ = createEmptyReportView();
    } else {
        composition_ = new ReportComposition(report, wide_);
        bodyContent_ = composition_;
    }
    bodyColumn_->insertWidget(0, bodyContent_);
    // The pair is the key of what is on screen. With {4, 1} shown, narrowing the page from 950 to
    // 880 px asks for {4, 0}, so version 4 is composed again as cards.
    shown_ = {version, int(wide_)};
}

// Watches the two widgets whose widths decide the layouts. The events are passed on, not consumed,
// so the widgets still handle their own resize.
bool AdministratorReportsScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == toolbar_ && event->type() == QEvent::Resize) {
        // From 640 px the export button stands at the row's right end; below, it follows the
        // filters 8 px lower, at the left.
        const bool row = toolbar_->width() >= toolbarBreakpoint;
        // Acts just when the width crosses the breakpoint, for example from 640 to 639; setting
        // the direction on every resize would invalidate the layout each time.
        if (row != (toolbarRow_->direction() == QBoxLayout::LeftToRight)) {
            toolbarRow_->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
            toolbarRow_->setSpacing(row ? 12 : 8);
            toolbarRow_->setAlignment(export_, row ? Qt::AlignVCenter : Qt::AlignLeft);
        }
    }
    if (watched == frame_ && event->type() == QEvent::Resize) {
        const bool wide = frame_->width() >= tableBreakpoint;
        if (wide != wide_) {
            wide_ = wide;
            // Without a report the new flag is enough: the next report is composed for it.
            if (controller_->report()) {
                rebuildBody();
            }
        }
        scroll_->setGeometry(frame_->rect());
    }
    return QWidget::eventFilter(watched, event);
}

// The coroutine is suspended while the dialog is open, and the screen may be destroyed meanwhile.
// The guarded pointer must be checked before any member is used after the await.
QCoro::Task<> AdministratorReportsScreen::pickDate(bool start)
{
    QPointer<AdministratorReportsScreen> self(this);
    // The day is taken in local time: at 23:30 UTC, two hours east, the user's today is already
    // the next day.
    const QDate today = container_.read(clockProvider)->nowUtc().toLocalTime().date();
    const std::optional<QDate> current = start ? controller_->filters().startDate : controller_->filters().endDate;
    // The range runs over whole years: a today in 2030 allows 1 January 2025 to 1 January 2031.
    const AppDatePickerOptions options{.initialDate = current.value_or(today),
                                       .firstDate = QDate(today.year() - 5, 1, 1),
                                       .lastDate = QDate(today.year() + 1, 1, 1),
                                       .helpText = start ? QStringLiteral("Start date") : QStringLiteral("End date")};
    const std::optional<QDate> picked = co_await showAppDatePicker(this, options);
    if (!self || !picked) {
        co_return;
    }
    if (start) {
        controller_->setStartDate(*picked);
    } else {
        controller_->setEndDate(*picked);
    }
}

void AdministratorReportsScreen::openExport()
{
    // The dialog gets the filters and the kind rather than the report held here, which may contain
    // just the first pages.
    showReportExportDialog(this, container_, controller_->filters(), controller_->kind());
}

} // namespace vardek::admin_reports
