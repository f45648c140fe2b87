/*
 * Shows one course's outline page and keeps it in step with the state providers. The screen stores
 * what the outline, course, administrator and enrolment bindings report, and refreshFrame()
 * derives the title, lock, chat placement and refresh indicator from those fields. An outline
 * travels through the async view into OutlineBody, whose refresh() hands it to the title header,
 * the module list and an open assessments pane. Errors and locks set a shared flag, so that the
 * next outline resets the search and the tab. The scroll offset lives in a per-course session
 * outside the widgets and is put back once, after the first outline.
 */
#include "features/course_content/presentation/screens/course_outline_screen.h"

#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/state/bind.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/feedback/state_views_skeletons.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/navigation/app_tabs.h"
#include "core/widgets/navigation/side_rail_window_width.h"
#include "core/widgets/pages/page_app_bar.h"
#include "core/widgets/pages/page_padding.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/administration/courses/presentation/course_authoring_dialogs.h"
#include "features/administration/enrollments/presentation/course_enrollments_screen.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/course_content/application/course_content_providers.h"
#include "features/course_content/domain/course_card_rules.h"
#include "features/course_content/domain/outline_page_rules.h"
#include "features/course_content/presentation/widgets/admin_outline_edit_chrome.h"
#include "features/course_content/presentation/widgets/course_assessments_pane.h"
#include "features/course_content/presentation/widgets/course_cards_style.h"
#include "features/course_content/presentation/widgets/course_module_list.h"
#include "features/course_content/presentation/widgets/course_swipe.h"
#include "features/enrollments/application/course_enrollment_lookup.h"
#include "features/enrollments/presentation/enrollment_lock_view.h"
#include "features/murvex/domain/murvex_message.h"
#include "features/murvex/presentation/chat/course_chat_action.h"
#include "features/shell/application/all_courses_navigation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace vardek::course_content {

namespace {

// Bottom padding the list gains while the floating chat button shows, so the last rows can be
// scrolled clear of it. The button sits 16 px above the edge, which leaves 64 px for its height
// and a gap.
constexpr int chatFabInset = 80;

// Installs the new layout on the owner at once, so the owner must not have a layout yet; Qt
// refuses a second one.
QVBoxLayout *column(QWidget *owner, int spacing = 0)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The pull-to-refresh indicator: an arc turning with a 2.5 px stroke.
class RefreshSpinner : public QWidget {
public:
    explicit RefreshSpinner(QWidget *parent = nullptr) : QWidget(parent), timer_(new QTimer(this))
    {
        setFixedHeight(40);
        timer_->setInterval(16);
        connect(timer_, &QTimer::timeout, this, [this] { update(); });
        clock_.start();
    }

protected:
    // The timer runs only while the widget is shown, so a hidden indicator causes no repaints.
    // With reduced motion it never starts and the arc stands still between ordinary repaints.
    void showEvent(QShowEvent *) override
    {
        if (!shouldReduceMotion()) {
            timer_->start();
        }
    }
    void hideEvent(QHideEvent *) override { timer_->stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(CourseCardsStyle::brand(this), 2.5, Qt::SolidLine, Qt::RoundCap));
        const QRectF arc(width() / 2.0 - 10, 10, 20, 20);
        // Qt measures arcs in sixteenths of a degree, and one turn takes 1000 ms: at 250 ms this
        // gives 250 * 360 * 16 / 1000 = 1440, which is 90 degrees.
        const int start = int(clock_.elapsed() % 1000) * 360 * 16 / 1000;
        // Positive angles run anticlockwise in Qt, so the negated start turns the three-quarter
        // arc clockwise.
        painter.drawArc(arc, -start, 270 * 16);
    }

private:
    QTimer *timer_;
    QElapsedTimer clock_;
};

// The space after the app bar's chat action: a plain 16 px gap, or a vertical divider 16 px wide
// with 14 px insets above and below.
class ChatActionSpacer : public QWidget {
public:
    explicit ChatActionSpacer(bool divider, QWidget *parent = nullptr) : QWidget(parent), divider_(divider)
    {
        setObjectName(divider ? QStringLiteral("course-chat-admin-divider") : QStringLiteral("course-chat-gap"));
        setFixedSize(16, AppPageAppBarMetrics::toolbarHeight);
        // Clicks on the spacer fall through to whatever lies beneath it instead of being taken
        // here.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!divider_) {
            return;
        }
        QPainter painter(this);
        painter.fillRect(QRect(width() / 2, 14, 1, height() - 28), AppTheme::colorScheme().outlineVariant);
    }

private:
    bool divider_;
};

} // namespace

// The floating button and the app bar's spacers both ask this one test, so they cannot disagree
// about whether a course has a chat.
bool courseOffersChat(const catalog::Course &course)
{
    return murvex::hasCourseChat(course);
}

// ---------------------------------------------------------------------------------------------
// ClampedText

ClampedText::ClampedText(const QString &text, int maxLines, QWidget *parent)
    : QWidget(parent), text_(text), maxLines_(maxLines), font_(font()), color_(palette().color(QPalette::WindowText))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// A new text can break into a different number of lines, so the layout is told to ask for the size
// again, besides the repaint.
void ClampedText::setText(const QString &text)
{
    text_ = text;
    updateGeometry();
    update();
}

void ClampedText::setStyle(const QFont &font, const QColor &color, std::optional<double> lineHeight)
{
    font_ = font;
    color_ = color;
    lineHeight_ = lineHeight;
    updateGeometry();
    update();
}

// The style's line height is a factor of the font's pixel size: 1.25 at 20 px gives 25 px. It
// needs a font sized in pixels, because pixelSize() is -1 for one sized in points. Without a
// factor the font's own height counts.
double ClampedText::lineHeightPx() const
{
    const QFontMetricsF metrics(font_);
    return lineHeight_ ? *lineHeight_ * font_.pixelSize() : metrics.height();
}

// Breaks the text into the lines to be drawn, at most maxLines_ of them. Measuring and painting
// both go through here, so the reserved height matches the drawn lines at the same width. An empty
// text or a width of zero or less gives no lines.
QStringList ClampedText::linesFor(int width) const
{
    QStringList lines;
    if (width <= 0 || text_.isEmpty()) {
        return lines;
    }
    QTextLayout layout(text_, font_);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        // On the last allowed line with text still left over, everything from this line's start is
        // cut to one elided line. With two lines allowed, this is tested when one line is already
        // stored; a second line that reaches the end of the text is kept whole.
        if (lines.size() == maxLines_ - 1 && line.textStart() + line.textLength() < text_.size()) {
            lines.append(QFontMetricsF(font_).elidedText(text_.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        // Drops the space at which the line was broken.
        lines.append(text_.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

// An empty text still takes the height of one line, so the header does not jump when the title
// arrives. Fractions round up: two lines of 25.2 px give 50.4, hence 51.
int ClampedText::heightForWidth(int width) const
{
    return int(std::ceil(lineHeightPx() * std::max<qsizetype>(1, linesFor(width).size())));
}

// Before the widget has a width, the height is reckoned for the whole text on one line; afterwards
// for the current width. The extra pixel keeps rounding from forcing a wrap.
QSize ClampedText::sizeHint() const
{
    const int w = int(std::ceil(QFontMetricsF(font_).horizontalAdvance(text_))) + 1;
    return {w, heightForWidth(width() > 0 ? width() : w)};
}

QSize ClampedText::minimumSizeHint() const
{
    return {40, int(std::ceil(lineHeightPx()))};
}

void ClampedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font_);
    painter.setPen(color_);
    const double lineH = lineHeightPx();
    const QStringList lines = linesFor(width());
    for (int i = 0; i < lines.size(); ++i) {
        // Each line is centred in its own band, so extra line height is shared above and below the
        // glyphs.
        painter.drawText(QRectF(0, i * lineH, width(), lineH), Qt::AlignLeft | Qt::AlignVCenter, lines.at(i));
    }
}

// ---------------------------------------------------------------------------------------------
// CourseTitleHeader

CourseTitleHeader::CourseTitleHeader(state::Container &container, QString courseId, QWidget *parent) : QWidget(parent)
{
    // The parts are made once, here, and get their places from arrange() at the end of the
    // constructor, which can run again without making them anew.
    title_ = new ClampedText(QString(), 2);
    meta_ = styledLabel(QString(), CourseCardsStyle::meta(this));
    meta_->setWordWrap(true);
    textBlock_ = new QWidget;
    auto *texts = column(textBlock_);
    texts->addWidget(title_);
    texts->addSpacing(8);
    texts->addWidget(meta_);

    continue_ = new AppButton(QStringLiteral("Continue"), AppButtonVariant::primary, [this] { Q_EMIT continueClicked(); });
    continue_->setIcon(QIcon(QStringLiteral(":/course_content/play.svg")));
    continue_->setMinHeight(36);
    continue_->setBorderRadius(8);
    continue_->setObjectName(QStringLiteral("outline-continue"));

    search_ = new AppSearchField(QStringLiteral("Search lessons"), true);
    search_->setObjectName(QStringLiteral("outline-search"));
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) { Q_EMIT searchChanged(text); });

    addSection_ = new AdminAddSectionButton(container, std::move(courseId), false);
    addSection_->setVisible(false);
    arrange();
}

// Without a continue title the button is hidden; with one, the title becomes its tooltip.
void CourseTitleHeader::setContent(const QString &title, const QString &meta, const std::optional<QString> &continueTitle)
{
    title_->setText(title);
    meta_->setText(meta);
    continue_->setVisible(continueTitle.has_value());
    continue_->setToolTip(continueTitle.value_or(QString()));
}

// Gives null while the button is hidden. It asks about visibility relative to the header, so the
// answer also holds before the page itself is on screen.
AppButton *CourseTitleHeader::continueButton() const
{
    return continue_->isVisibleTo(const_cast<CourseTitleHeader *>(this)) ? continue_ : nullptr;
}

void CourseTitleHeader::setCompact(bool compact)
{
    // Called on each padding update, and so on each resize; the layout is rebuilt only when the
    // arrangement really changes.
    if (compact != compact_) {
        compact_ = compact;
        arrange();
    }
}

void CourseTitleHeader::setEditMode(bool editMode)
{
    if (editMode != editMode_) {
        editMode_ = editMode;
        addSection_->setVisible(editMode_);
    }
}

// Rebuilds the header's layout for the current width class: a single row when wide, or the title
// and button above a search field of full width when compact.
void CourseTitleHeader::arrange()
{
    const AppTextStyle titleStyle = CourseCardsStyle::title(this, compact_);
    title_->setStyle(titleStyle.font, titleStyle.color, titleStyle.lineHeight);
    // Deleting the layout leaves the widgets alive as children of the header, ready to be added
    // again. It must go first, because a widget accepts a new layout only when it has none.
    delete layout();
    if (!compact_) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(textBlock_, 1);
        row->addSpacing(16);
        search_->setFixedWidth(240);
        search_->setMinimumWidth(240);
        row->addWidget(search_, 0, Qt::AlignVCenter);
        row->addWidget(addSection_, 0, Qt::AlignVCenter);
        row->addSpacing(10);
        row->addWidget(continue_, 0, Qt::AlignVCenter);
    } else {
        auto *stack = column(this);
        auto *top = new QHBoxLayout;
        top->setSpacing(0);
        top->addWidget(textBlock_, 1);
        top->addSpacing(10);
        top->addWidget(continue_, 0, Qt::AlignTop);
        stack->addLayout(top);
        stack->addSpacing(12);
        // Both limits set by the fixed 240 px of the wide row have to be lifted, or the field
        // would not stretch after a switch to compact.
        search_->setMinimumWidth(0);
        search_->setMaximumWidth(QWIDGETSIZE_MAX);
        stack->addWidget(search_);
        stack->addWidget(addSection_, 0, Qt::AlignLeft);
    }
    addSection_->setVisible(editMode_);
}

// ---------------------------------------------------------------------------------------------
// OutlineBody

OutlineBody::OutlineBody(state::Container &container, QString courseId, QWidget *parent)
    : QWidget(parent), container_(container), courseId_(std::move(courseId))
{
    auto *layout = column(this);
    tabs_ = new AppTabs;
    // The order fixes the numbers selectTab() works with: 0 is the content, 1 the students, 2 the
    // assessments.
    tabs_->setTabs({{QStringLiteral("Content")}, {QStringLiteral("Students")}, {QStringLiteral("Assessments")}});
    // The strip stays hidden until setAdministrator(true).
    tabs_->setVisible(false);
    connect(tabs_, &AppTabs::tabSelected, this, [this](int tab) { selectTab(tab); });
    layout->addWidget(tabs_);

    tabPages_ = new QStackedWidget;
    layout->addWidget(tabPages_, 1);

    // Content: the empty state or the scrolling list.
    auto *content = new QWidget;
    contentPages_ = new QStackedLayout(content);
    emptyPage_ = new QWidget;
    auto *emptyColumn = column(emptyPage_);
    empty_ = new EmptyStateView(QStringLiteral("No content yet"), QStringLiteral("This course has no sections or lessons yet."));
    emptyColumn->addWidget(empty_, 1);
    emptyAddSection_ = new AdminAddSectionButton(container_, courseId_, true);
    emptyAddSection_->setVisible(false);
    emptyColumn->addWidget(emptyAddSection_);
    contentPages_->addWidget(emptyPage_);

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    // The column follows the viewport's width, so its own margins can centre the list, as
    // updatePadding() does.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column_ = new QWidget;
    auto *items = column(column_);
    refreshIndicator_ = new RefreshSpinner;
    refreshIndicator_->setVisible(false);
    items->addWidget(refreshIndicator_);
    header_ = new CourseTitleHeader(container_, courseId_);
    auto *entrance = new FadeSlideIn(header_);
    entrance->setDuration(220);
    entrance->setOffset(8);
    items->addWidget(entrance);
    // A widget rather than layout spacing, so that its height can change with the search.
    gap_ = new QWidget;
    gap_->setFixedHeight(28);
    items->addWidget(gap_);
    list_ = new CourseModuleList;
    list_->setOpenEnabled(true);
    connect(list_, &CourseModuleList::openModuleRequested, this,
            [this](const OutlineModule &module, const std::optional<QString> &sectionId) { openModule(module, sectionId); });
    connect(list_, &CourseModuleList::editCardRequested, this, [this](const OutlineModule &module, int index) {
        auto dialogs = container_.read(admin_courses::courseAuthoringDialogsProvider);
        dialogs->showEditModuleCardDialog(this, admin_courses::ModuleCardEdit{.backgroundColorKey = module.backgroundColorKey,
                                                                              .courseId = courseId_,
                                                                              .index = index,
                                                                              .moduleId = module.id,
                                                                              .title = module.title});
    });
    items->addWidget(list_);
    // Takes up the spare height, so a short list stays at the top.
    items->addStretch(1);
    scroll_->setWidget(column_);
    contentPages_->addWidget(scroll_);
    tabPages_->addWidget(content);

    // The roster is made when the tab is first shown, so the outline alone reads no enrolments.
    students_ = new QWidget;
    column(students_);
    tabPages_->addWidget(students_);

    connect(header_, &CourseTitleHeader::continueClicked, this, [this] {
        // The target is worked out at the click from the stored outline, so it reflects the latest
        // reload. Nothing happens when there is none.
        if (const auto target = continueTarget(outline_)) {
            openModule(target->module, target->section ? std::optional<QString>(target->section->id) : std::nullopt);
        }
    });
    connect(header_, &CourseTitleHeader::searchChanged, this, [this](const QString &text) {
        // Trimmed here and in listGap(), so a search of nothing but spaces counts as no search in
        // both places.
        list_->setSearchText(text.trimmed());
        gap_->setFixedHeight(listGap());
    });

    // The scroll position, kept for the run in the course's view memory.
    const std::shared_ptr<OutlineViewSession> session = container_.read(outlineViewSessionProvider(courseId_));
    // The lambda shares ownership of the session, so writing the offset needs nothing from this
    // widget. The connection is kept because the destructor has to cut it.
    scrollMemory_ = connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
                            [session](int value) { session->outlineScrollOffset = value; });

    state::bind(this, container_, admin_courses::adminEditModeShownProvider, [this](bool editMode) {
        editMode_ = editMode;
        list_->setEditMode(editMode);
        header_->setEditMode(editMode);
        emptyAddSection_->setVisible(editMode);
    });
    // The tab insets depend on the window's width, which can change without this widget being
    // resized.
    new WindowWidthWatcher(this, [this](double) { updatePadding(); });
}

OutlineBody::~OutlineBody()
{
    // The scroll area's teardown must not overwrite the remembered offset.
    disconnect(scrollMemory_);
}

void OutlineBody::setOutline(const CourseOutline &outline)
{
    outline_ = outline;
    // Noted before the flag is set, and the flag is set before refresh(), which does nothing while
    // it is false.
    const bool first = !hasOutline_;
    hasOutline_ = true;
    refresh();
    if (first) {
        // Waits for the next turn of the event loop, when the new rows are in place. With this
        // widget as context the call is dropped if the body is destroyed first.
        QTimer::singleShot(0, this, [this] { restoreScroll(); });
    }
}

void OutlineBody::setCourseTitle(const QString &title)
{
    if (title != courseTitle_) {
        courseTitle_ = title;
        refresh();
    }
}

void OutlineBody::setAdministrator(bool administrator)
{
    if (administrator == administrator_) {
        return;
    }
    administrator_ = administrator;
    tabs_->setVisible(administrator_);
    // Losing the role returns to the content tab before the roster is deleted, so the page being
    // emptied is not the one on show. A later return of the role makes a new roster on demand.
    if (!administrator_) {
        selectTab(0);
        delete roster_;
        roster_ = nullptr;
    }
    updatePadding();
}

void OutlineBody::setBottomInset(int inset)
{
    if (inset != bottomInset_) {
        bottomInset_ = inset;
        updatePadding();
    }
}

void OutlineBody::setRefreshing(bool refreshing)
{
    refreshIndicator_->setVisible(refreshing);
}

// Clearing the field emits searchChanged, which in turn clears the list's filter and restores the
// gap, so neither is reset here. The screen calls this for the first outline after an error or a
// lock took the body's place.
void OutlineBody::resetState()
{
    header_->searchField()->clear();
    selectTab(0);
}

// Switches the page and manages the lifetimes of the two costly ones. The content and students
// pages stay in the stack at indices 0 and 1; the assessments pane exists only while its tab is
// selected.
void OutlineBody::selectTab(int tab)
{
    tab_ = tab;
    tabs_->setSelectedIndex(tab);
    if (tab == 2) {
        // Made afresh each time the tab is shown, so its filter starts at "All".
        delete assessments_;
        assessments_ = new CourseAssessmentsPane(container_, outline_);
        tabPages_->addWidget(assessments_);
        tabPages_->setCurrentWidget(assessments_);
    } else {
        // The roster needs the administrator flag as well as the tab, and is reused on later
        // visits.
        if (tab == 1 && administrator_ && !roster_) {
            roster_ = new admin_enrollments::CourseEnrollmentsScreen(container_, courseId_, courseTitle_, true);
            students_->layout()->addWidget(roster_);
        }
        // The other page becomes current before the pane is deleted, so the stack does not have to
        // pick a replacement itself. Deleting null is harmless when no pane was open.
        tabPages_->setCurrentIndex(tab);
        delete assessments_;
        assessments_ = nullptr;
    }
}

QString OutlineBody::searchText() const
{
    return header_->searchField()->text();
}

bool OutlineBody::isCompact() const
{
    return header_->isCompact();
}

// The list moves 6 px closer to the header while a search is active.
int OutlineBody::listGap() const
{
    return header_->searchField()->text().trimmed().isEmpty() ? 28 : 22;
}

QMargins OutlineBody::listPadding() const
{
    return column_->contentsMargins();
}

void OutlineBody::openModule(const OutlineModule &module, const std::optional<QString> &sectionId)
{
    container_.read(routerProvider)->push(AppRoutes::courseModulePath(courseId_, module.id, sectionId));
}

// Pushes the stored outline and title into the widgets. It can be called at any time and does
// nothing until an outline has arrived, so a title that comes first simply waits in courseTitle_.
void OutlineBody::refresh()
{
    if (!hasOutline_) {
        return;
    }
    // Done before the check for an empty course, so an open pane gets the new outline even when
    // there are no modules to display.
    if (assessments_) {
        assessments_->setOutline(outline_);
    }
    const QList<OutlineModule> modules = outline_.displayModules();
    if (modules.isEmpty()) {
        contentPages_->setCurrentWidget(emptyPage_);
        return;
    }
    contentPages_->setCurrentWidget(scroll_);
    const OutlineTotals totals = outlineTotals(outline_);
    const std::optional<ContinueTarget> target = continueTarget(outline_);
    header_->setContent(courseTitle_, courseHeaderMeta(totals.modules, totals.sections, totals.lessons, totals.percent),
                        target ? std::optional<QString>(target->lesson.title) : std::nullopt);
    list_->setOutline(courseId_, outline_);
    updatePadding();
}

void OutlineBody::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updatePadding();
}

// Works out the column's margins, the header's arrangement and the tab insets together, since they
// all follow from the width. A width of 1400 gives 1240 available and 80 of centring on each side;
// a width of 1000 is used whole with no centring. The bottom inset is added on top of the page
// padding.
void OutlineBody::updatePadding()
{
    // The list's width decides its arrangement: the viewport's width within the 1240 column,
    // which is centred.
    const int viewport = width();
    const int available = std::min(viewport, courseContentMaxWidth);
    const int centring = std::max(0, (viewport - courseContentMaxWidth) / 2);
    QMargins padding = CourseCardsStyle::pagePadding(available);
    padding += QMargins(centring, 0, centring, bottomInset_);
    column_->setContentsMargins(padding);
    header_->setCompact(available < outlineCompactWidth);
    gap_->setFixedHeight(listGap());
    // Only administrators see the tabs, so only they need the insets; setAdministrator() stores
    // the flag before it calls this.
    if (administrator_) {
        const QMarginsF side = contentScrollPadding(windowWidthOf(this),
                                                    ContentScrollPaddingOptions().withMaxWidth(courseContentMaxWidth));
        tabs_->setInsets(QMargins(int(side.left()), 0, int(side.right() - 12), 0));
    }
}

void OutlineBody::restoreScroll()
{
    if (restored_ || !isVisible()) {
        return;
    }
    // Set even when no offset is stored, so a later call cannot move a page the reader has already
    // scrolled.
    restored_ = true;
    const double stored = container_.read(outlineViewSessionProvider(courseId_))->outlineScrollOffset;
    if (stored <= 0) {
        return;
    }
    // Applies the pending layout now. The scroll bar's maximum could otherwise still belong to the
    // unfilled column, and the clamp below would cut the offset down to it.
    if (QLayout *layout = scroll_->widget()->layout()) {
        layout->activate();
    }
    QScrollBar *bar = scroll_->verticalScrollBar();
    // The list may have become shorter: an offset of 900 with a maximum of 640 lands on 640, and
    // the resulting valueChanged stores that in the session.
    bar->setValue(std::clamp(int(std::lround(stored)), 0, bar->maximum()));
}

// ---------------------------------------------------------------------------------------------
// CourseOutlineScreen

CourseOutlineScreen::CourseOutlineScreen(state::Container &container, QString courseId, QWidget *parent)
    : QWidget(parent), container_(container), courseId_(std::move(courseId))
{
    auto *layout = column(this);
    appBar_ = new AppPageAppBar;
    appBar_->setShowBottomDivider(true);
    appBar_->setTitleText(QStringLiteral("Content"));
    allCourses_ = new AppButton(QStringLiteral("All courses"), AppButtonVariant::tertiary,
                                [this] { shell::returnToAllCourses(container_); });
    allCourses_->setObjectName(QStringLiteral("all-courses"));
    adminActions_ = new AdminOutlineAppBarActions(container_, courseId_);
    chat_ = new murvex::CourseChatAction(container_, courseId_, true);
    chatGap_ = new ChatActionSpacer(false);
    chatDivider_ = new ChatActionSpacer(true);
    // Both spacers sit in the bar for good; refreshFrame() shows at most one of them.
    appBar_->setActions({allCourses_, chat_, chatGap_, chatDivider_, adminActions_});
    chatGap_->hide();
    chatDivider_->hide();
    layout->addWidget(appBar_);

    auto *frameHolder = new QWidget;
    frame_ = new QStackedLayout(frameHolder);
    body_ = new OutlineBody(container_, courseId_);
    auto *view = new AsyncValueView<CourseOutline>(body_, [this](const CourseOutline &outline) {
        // Consumed here and not when the error or lock appears, so the reset happens once, just
        // before the fresh outline is shown.
        if (bodyReplaced_) {
            bodyReplaced_ = false;
            body_->resetState();
        }
        body_->setOutline(outline);
    });
    view->setLoadingView(new SkeletonPage);
    view->setRetryEnabled(true);
    connect(view, &AsyncValueViewBase::retryRequested, this, [this] { container_.invalidate(courseOutlineProvider(courseId_)); });
    async_ = view;
    frame_->addWidget(view);
    edge_ = new CourseEdgeBack(frameHolder, [this] { shell::backToAllCourses(container_); });
    layout->addWidget(edge_, 1);
    chatFab_ = new murvex::CourseChatFab(container_, courseId_, this);
    // Starts out of view; refreshFrame() brings the button in once the course is known to offer a
    // chat.
    chatFab_->setReplaced(true);

    auto *reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, this, [this] { refresh(); });

    view->bindTo(container_, courseOutlineProvider(courseId_));
    state::bind(this, container_, courseOutlineProvider(courseId_), [this](const state::AsyncValue<CourseOutline> &value) {
        // Kept even when an older value is still there, because the lock in refreshFrame() is
        // derived from this error.
        outlineError_ = value.hasError() ? std::optional<std::exception_ptr>(value.error()) : std::nullopt;
        // An error that still carries a value does not count as replacing the body, so the search
        // and tab survive a failed reload.
        if (value.hasError() && !value.hasValue()) {
            bodyReplaced_ = true;
        }
        // Loading reports during a reload leave the indicator on; the first settled result, data
        // or error, turns it off.
        if (refreshing_ && !value.isLoading()) {
            refreshing_ = false;
        }
        refreshFrame();
    });
    state::bind(this, container_, catalog::courseDetailProvider(courseId_),
                [this](const state::AsyncValue<catalog::Course> &value) {
                    // Anything but data clears the record, and courseTitle() then falls back to
                    // its other sources.
                    course_ = value.isData() && value.valueOrNull() ? std::optional<catalog::Course>(*value.valueOrNull())
                                                                    : std::nullopt;
                    refreshFrame();
                });
    state::bind(this, container_, admin_courses::isAdminViewerProvider, [this](bool administrator) {
        administrator_ = administrator;
        body_->setAdministrator(administrator);
        refreshFrame();
    });
    // The reported lookup is ignored, as refreshFrame() reads it again under the same key; the
    // binding is there to trigger that pass.
    state::bind(this, container_,
                enrollments::courseEnrollmentLookupProvider(enrollments::EnrollmentLookupKey{courseId_, false}),
                [this](const enrollments::CourseEnrollmentLookup &) { refreshFrame(); });
    new WindowWidthWatcher(this, [this](double width) {
        appBar_->setTitleSpacing(width < 600 ? std::optional<double>(0) : std::nullopt);
        refreshFrame();
    });
}

// The course record comes first, then the administrators' record for as long as the viewer is an
// administrator, then a fixed phrase, so the title is never missing.
QString CourseOutlineScreen::courseTitle() const
{
    if (course_) {
        return course_->title;
    }
    if (administrator_ && adminTitle_) {
        return *adminTitle_;
    }
    return QStringLiteral("Your course");
}

// The window's shorter side decides, so turning a device does not change the answer: 390 x 844 and
// 844 x 390 both qualify, 1280 x 720 does not. It reads shownLock_, which must be up to date
// before the call.
bool CourseOutlineScreen::showsChatFab() const
{
    const QWidget *window = this->window();
    const int shorter = window ? std::min(window->width(), window->height()) : 0;
    return course_ && courseOffersChat(*course_) && shorter < 600 && !shownLock_;
}

void CourseOutlineScreen::refresh()
{
    // Set before the invalidations, so a result reported while they run can already clear it.
    refreshing_ = true;
    container_.invalidate(courseOutlineProvider(courseId_));
    container_.invalidate(courseProgressProvider(courseId_));
    refreshFrame();
}

void CourseOutlineScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The floating button is in no layout and has to be placed again at each new size.
    refreshFrame();
}

// Brings everything around the body in line with the stored fields. It runs after each provider
// report and resize, so it must stay cheap and repeatable: apart from the one-time binding, it
// replaces things only when they differ.
void CourseOutlineScreen::refreshFrame()
{
    // The administrators' record is read only while the course record gives no title.
    if (administrator_ && !course_ && !adminTitleBound_) {
        // Set before binding, because the callback re-enters this method and must not bind a
        // second time. The rest of the pass is left to that callback.
        adminTitleBound_ = true;
        state::bind(this, container_, admin_courses::adminCourseByIdProvider(courseId_),
                    [this](const state::AsyncValue<admin_courses::AdminCourse> &value) {
                        adminTitle_ = value.valueOrNull() ? std::optional<QString>(value.valueOrNull()->title)
                                                          : std::nullopt;
                        refreshFrame();
                    });
        return;
    }
    const QString title = courseTitle();
    body_->setCourseTitle(title);
    if (administrator_) {
        // The app bar holds this action, so it goes through a guarded pointer that turns null with
        // the screen instead of a bare this.
        QPointer<CourseOutlineScreen> self(this);
        appBar_->setBreadcrumbs({AppBreadcrumbItem{QStringLiteral("Courses"),
                                                   [self] {
                                                       if (self) {
                                                           shell::backToAllCourses(self->container_);
                                                       }
                                                   }},
                                 AppBreadcrumbItem{title, {}}});
    } else {
        appBar_->setBreadcrumbs({});
    }

    const enrollments::CourseEnrollmentLookup lookup = container_.read(
        enrollments::courseEnrollmentLookupProvider(enrollments::EnrollmentLookupKey{courseId_, false}));
    const std::optional<enrollments::EnrollmentLockExplanation> lock =
        enrollments::courseAccessLock(outlineError_.value_or(nullptr), administrator_, lookup);
    // The lock view is rebuilt only when the explanation changes; otherwise each resize would make
    // a new one.
    if (lock != shownLock_) {
        shownLock_ = lock;
        if (lock_) {
            frame_->removeWidget(lock_);
            // Deletion waits for the event loop, so any code of the old view still running can
            // finish.
            lock_->deleteLater();
            lock_ = nullptr;
        }
        if (lock) {
            lock_ = new enrollments::EnrollmentLockView(*lock);
            frame_->addWidget(lock_);
            frame_->setCurrentWidget(lock_);
            bodyReplaced_ = true;
        } else {
            frame_->setCurrentWidget(async_);
        }
    }
    // Asked after shownLock_ has been updated, since a lock rules the button out.
    const bool fab = showsChatFab();
    body_->setBottomInset(fab ? chatFabInset : 0);
    // The bar's action gives way to the floating button or to a lock, so the chat is not offered
    // twice.
    chat_->setReplaced(fab || shownLock_.has_value());
    const bool chatInBar = course_ && courseOffersChat(*course_) && !fab && !shownLock_;
    // With the chat in the bar, administrators get the divider before their own actions and others
    // the plain gap; without it, neither shows.
    chatGap_->setVisible(chatInBar && !administrator_);
    chatDivider_->setVisible(chatInBar && administrator_);
    body_->setRefreshing(refreshing_);
    chatFab_->setReplaced(!fab);
    chatFab_->resize(chatFab_->sizeHint());
    // Keeps 16 px to the right and bottom edges, so the size must be set first: a button 56 px
    // wide on a 400 px screen starts at x = 328.
    chatFab_->move(width() - 16 - chatFab_->width(), height() - 16 - chatFab_->height());
    chatFab_->raise();
}

} // namespace vardek::course_content
