// The navigation chrome: the side rail (expanded and collapsed, with groups, badges and the
// identity footer), the bottom bar, the page app bar with breadcrumbs in wide and narrow windows,
// the page header with its action beside or under the texts, and the tab strip.

#include "gallery_page.h"

#include "core/widgets/buttons/app_button.h"
#include "core/widgets/navigation/app_tabs.h"
#include "core/widgets/navigation/bottom_nav.h"
#include "core/widgets/pages/page_app_bar.h"
#include "core/widgets/pages/page_header.h"
#include "core/widgets/navigation/side_rail.h"
#include "core/widgets/navigation/side_rail_window_width.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

using namespace vardek;

// Wraps the text, since the captions are whole sentences; without wrapping, a label would demand
// the width of its full text and push the samples apart.
QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

QWidget *pagePlaceholder(const QString &text)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// `unread` goes into the third field of the "Alerts" entry, the count shown on its badge. The
// other entries leave that field at its default.
QList<AppSideRailDestination> studentRail(int unread)
{
    return {{RailIconKind::home, QStringLiteral("Home")},
            {RailIconKind::explore, QStringLiteral("Explore")},
            {RailIconKind::play, QStringLiteral("My learning")},
            {RailIconKind::bell, QStringLiteral("Alerts"), unread},
            {RailIconKind::person, QStringLiteral("Account")}};
}

// createRailPage() refers to these entries by index: 4 is "Devices", where the second group
// starts, and 8 is "Settings". Inserting or moving an entry means adjusting those numbers.
QList<AppSideRailDestination> administratorRail()
{
    return {{RailIconKind::dashboard, QStringLiteral("Overview")},
            {RailIconKind::book, QStringLiteral("Courses")},
            {RailIconKind::quiz, QStringLiteral("Question library")},
            {RailIconKind::people, QStringLiteral("Users")},
            {RailIconKind::devices, QStringLiteral("Devices")},
            {RailIconKind::shapes, QStringLiteral("Categories")},
            {RailIconKind::chart, QStringLiteral("Reports")},
            {RailIconKind::audit, QStringLiteral("Audit log")},
            {RailIconKind::settings, QStringLiteral("Settings")}};
}

// A rail that toggles itself when its collapse tab is tapped, as a shell would.
AppSideRail *rail(const QList<AppSideRailDestination> &destinations, int selected, bool expanded,
                  const QString &page)
{
    auto *rail = new AppSideRail;
    // The destinations go in before the selected index, because the index refers to a place in
    // this list.
    rail->setDestinations(destinations);
    rail->setSelectedIndex(selected);
    rail->setExpanded(expanded);
    // The body is one fixed label. Selecting another destination moves the highlight but does not
    // change this text.
    rail->setBody(pagePlaceholder(page));
    // The selection makes a round trip: the rail reports the tapped index and its own setter
    // applies it. The toggle below works the same way, with the handler reading the current state
    // and setting the opposite.
    QObject::connect(rail, &AppSideRail::destinationSelected, rail, &AppSideRail::setSelectedIndex);
    QObject::connect(rail, &AppSideRail::toggleExpandedRequested, rail,
                     [rail] { rail->setExpanded(!rail->isExpanded()); });
    return rail;
}

// Places a caption over a sample in a box of fixed width. The stretch factor gives the sample the
// height that the caption leaves, which lets the rails run down the full page.
QWidget *column(const QString &text, QWidget *content, int width)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption(text));
    layout->addWidget(content, 1);
    box->setFixedWidth(width);
    return box;
}

// Compares three rails side by side. They are independent of one another, so collapsing one leaves
// the other two as they are.
QWidget *createRailPage()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    layout->setSpacing(24);

    layout->addWidget(column(QStringLiteral("Student rail, expanded; \"Alerts\" carries 3 unread. The tab on the edge "
                                            "collapses it."),
                             rail(studentRail(3), 0, true, QStringLiteral("Home")), 380));

    auto *collapsed = rail(administratorRail(), 4, false, QStringLiteral("Devices"));
    // Starts the second group at index 4, so entries 0 to 3 form the first. The same index is
    // selected here, which puts the highlight on the first icon of the new group.
    collapsed->setGroupStarts({4});
    collapsed->setFooter(new AppRailIdentityFooter(QStringLiteral("Ada Brennan"), QStringLiteral("ada@example.org"),
                                                   QStringLiteral("A")));
    layout->addWidget(column(QStringLiteral("Administrator rail, collapsed: icons with tooltips, the second group "
                                            "from \"Devices\", the identity footer as an avatar."),
                             collapsed, 300));

    // Index 8 is the last of the nine administrator entries, "Settings".
    auto *expanded = rail(administratorRail(), 8, true, QStringLiteral("Settings"));
    expanded->setGroupStarts({4});
    expanded->setFooter(new AppRailIdentityFooter(QStringLiteral("Ada Brennan"),
                                                  QStringLiteral("ada.brennan@academy.example.org"),
                                                  QStringLiteral("A")));
    layout->addWidget(column(QStringLiteral("Administrator rail, expanded, with the pinned \"Settings\" selected and "
                                            "the identity footer."),
                             expanded, 420));
    layout->addStretch();
    return page;
}

// Creates a bar that follows its own taps, much like rail() does, except that it also updates the
// list of destinations on each tap.
AppBottomNav *bottomNav(const QList<AppBottomNavDestination> &destinations, int selected)
{
    auto *nav = new AppBottomNav;
    nav->setDestinations(destinations);
    nav->setSelectedIndex(selected);
    QObject::connect(nav, &AppBottomNav::destinationSelected, nav, [nav](int index) {
        // Works on a copy, so the raised count has no effect until setDestinations() hands the
        // list back. The count grows on every tap, which makes the list differ even when the
        // current item is tapped again and the index stays the same. `index` is used unchecked and
        // must lie within the list.
        auto destinations = nav->destinations();
        ++destinations[index].playCount;
        nav->setDestinations(destinations);
        nav->setSelectedIndex(index);
    });
    return nav;
}

// Builds a strip that selects the tapped tab itself. The tabs are set before the index that points
// into them; without an `insets` argument the margins are zero.
AppTabs *tabs(const QStringList &labels, int selected, QMargins insets = {})
{
    auto *strip = new AppTabs;
    QList<AppTab> all;
    for (const QString &label : labels) {
        all << AppTab{label};
    }
    strip->setTabs(all);
    strip->setSelectedIndex(selected);
    strip->setInsets(insets);
    QObject::connect(strip, &AppTabs::tabSelected, strip, &AppTabs::setSelectedIndex);
    return strip;
}

// Uses a three-column grid: captions in column 0, samples in column 1, and an empty column 2 that
// takes the spare width so the samples stay next to their captions.
QWidget *createBarsPage()
{
    auto *page = new QWidget;
    auto *layout = new QGridLayout(page);
    layout->setHorizontalSpacing(32);
    layout->setVerticalSpacing(10);
    int row = 0;

    // Adds the caption and the widget to the same row and moves on only afterwards, through
    // `row++` in the last call. It captures `row` and `layout` by reference, so it may only be
    // used while this function runs.
    auto addRow = [&](const QString &text, QWidget *widget, int width) {
        layout->addWidget(caption(text), row, 0);
        widget->setFixedWidth(width);
        layout->addWidget(widget, row++, 1, Qt::AlignLeft);
    };

    addRow(QStringLiteral("Student bottom bar, \"Home\" selected, 3 unread alerts."),
           bottomNav({{RailIconKind::home, QStringLiteral("Home")},
                      {RailIconKind::explore, QStringLiteral("Explore")},
                      {RailIconKind::play, QStringLiteral("Learning")},
                      {RailIconKind::bell, QStringLiteral("Alerts"), 3},
                      {RailIconKind::person, QStringLiteral("Account")}},
                     0),
           420);
    addRow(QStringLiteral("Administrator bottom bar while a tab of the \"More\" sheet is current."),
           bottomNav({{RailIconKind::dashboard, QStringLiteral("Overview")},
                      {RailIconKind::book, QStringLiteral("Courses")},
                      {RailIconKind::people, QStringLiteral("Users")},
                      {RailIconKind::settings, QStringLiteral("Settings")},
                      {RailIconKind::more, QStringLiteral("More"), 0, 1}},
                     4),
           420);
    // The count of 1200 lies above 999 and so triggers the shortened badge, while the 260 px width
    // leaves too little room for the middle label.
    addRow(QStringLiteral("A narrow bar: a long label ends in an ellipsis; a large count shows \"999+\"."),
           bottomNav({{RailIconKind::home, QStringLiteral("Home")},
                      {RailIconKind::chart, QStringLiteral("Reports and statistics")},
                      {RailIconKind::bell, QStringLiteral("Alerts"), 1200}},
                     1),
           260);

    addRow(QStringLiteral("Tabs: the selected label is stronger and underlined exactly as wide as itself."),
           tabs({QStringLiteral("Visual"), QStringLiteral("HTML")}, 0), 420);
    // The insets take 16 of the 420 px. For the strip to fit, seven labels would have to share the
    // remaining 404 px, less than 58 px each on average, so it has to scroll. Index 2 selects
    // "Quizzes".
    addRow(QStringLiteral("More tabs than fit: the strip scrolls sideways (wheel or trackpad)."),
           tabs({QStringLiteral("Overview"), QStringLiteral("Lessons"), QStringLiteral("Quizzes"),
                 QStringLiteral("Assignments"), QStringLiteral("Participants"), QStringLiteral("Grades"),
                 QStringLiteral("Settings")},
                2, QMargins(8, 0, 8, 0)),
           420);
    // After five calls `row` is 5, the first unused row. Giving it the stretch keeps the samples
    // together at the top.
    layout->setRowStretch(row, 1);
    layout->setColumnStretch(2, 1);
    return page;
}

// The first two items carry a callback, though an empty one, and are therefore links. The last has
// none because it names the current page.
QList<AppBreadcrumbItem> lessonTrail()
{
    return {{QStringLiteral("Courses"), [] {}},
            {QStringLiteral("Introduction to statistics"), [] {}},
            {QStringLiteral("Lesson 4: Sampling and bias")}};
}

// A bar in a box that stands for a window of `windowWidth`.
QWidget *barInWindow(AppPageAppBar *bar, double windowWidth)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    // Sets the width that the bar takes for its window's, not the size of the box, which still
    // comes from the layout around it. This lets a 1200 px case be shown whatever the size of the
    // real window.
    setWindowWidthOverride(box, windowWidth);
    return box;
}

AppButton *button(const QString &label, AppButtonVariant variant)
{
    return new AppButton(label, variant, [] {});
}

// Goes from a pushed page to a shell's own pages and then to page headers. The bars depend on a
// window width given through barInWindow(), whereas the headers below get a real width.
QWidget *createAppBarsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(8);

    layout->addWidget(caption(QStringLiteral("A pushed page in a 1200 px window: back button, the whole trail with the "
                                             "first two items as links, an action, the line under the bar.")));
    // The bar needs something to go back to before it offers a back button, so it sits as the
    // second page of a stack marked as a page navigator, above a "Course" page.
    auto *navigator = new QStackedWidget;
    markAsPageNavigator(navigator);
    navigator->addWidget(pagePlaceholder(QStringLiteral("Course")));
    auto *pushed = new AppPageAppBar;
    pushed->setBreadcrumbs(lessonTrail());
    pushed->setActions({button(QStringLiteral("Share"), AppButtonVariant::tertiary)});
    pushed->setShowBottomDivider(true);
    navigator->addWidget(barInWindow(pushed, 1200));
    // A stacked widget shows the first page added to it, so the pushed one has to be made current.
    // The call must follow both addWidget() calls, as an index that does not exist yet is ignored.
    navigator->setCurrentIndex(1);
    // Keeps the stack from claiming spare height on the page. The height is read before any layout
    // has run, so this relies on the bar having set its own by then, with the divider already
    // turned on.
    navigator->setFixedHeight(pushed->height());
    layout->addWidget(navigator);

    layout->addWidget(caption(QStringLiteral("The same trail in a 599 px window: only the last item. A shell's own page "
                                             "(no implied leading) shows the brand mark below 900 px.")));
    auto *narrow = new AppPageAppBar;
    narrow->setAutomaticallyImplyLeading(false);
    narrow->setBreadcrumbs(lessonTrail());
    narrow->setShowBottomDivider(true);
    auto *narrowBox = barInWindow(narrow, 599);
    // Matches the real width to the claimed 599 px, one below the 600 px breakpoint, so the bar is
    // drawn at the size it reacts to.
    narrowBox->setFixedWidth(599);
    layout->addWidget(narrowBox);

    layout->addWidget(caption(QStringLiteral("A shell's own page in a 900 px window: nothing before the title.")));
    auto *shellPage = new AppPageAppBar;
    shellPage->setAutomaticallyImplyLeading(false);
    shellPage->setTitleText(QStringLiteral("My learning"));
    // 900 is the edge case: the brand mark belongs to widths below it, so a window of exactly 900
    // px shows none.
    layout->addWidget(barInWindow(shellPage, 900));

    layout->addWidget(caption(QStringLiteral("Page header at 900 px: title, subtitle, the action at the row's end.")));
    auto *wide = new AppPageHeader(QStringLiteral("Courses"));
    wide->setSubtitle(QStringLiteral("Create courses, arrange their lessons and publish them to students."));
    wide->setTrailing(button(QStringLiteral("New course"), AppButtonVariant::primary));
    wide->setInsets(QMargins(0, 8, 0, 24));
    wide->setFixedWidth(900);
    layout->addWidget(wide);

    // Has no parent at first; addLayout() below attaches it to the page, which then becomes the
    // parent of the columns in it.
    auto *headers = new QHBoxLayout;
    headers->setSpacing(40);
    auto *narrowHeader = new AppPageHeader(QStringLiteral("Question library"));
    narrowHeader->setSubtitle(QStringLiteral("Questions shared by every quiz."));
    narrowHeader->setTrailing(button(QStringLiteral("New question"), AppButtonVariant::primary));
    // The same class as `wide`, now 420 px wide instead of 900, which puts it under the 600 px
    // limit and moves the action below the texts.
    narrowHeader->setFixedWidth(420);
    headers->addWidget(column(QStringLiteral("Under 600 px the action goes under the texts."), narrowHeader, 420),
                       0, Qt::AlignTop);
    // Needs no width of its own, because the column around it is fixed at 420 px. With no trailing
    // widget set, only the title and subtitle are compared with the header beside it.
    auto *compact = new AppPageHeader(QStringLiteral("Account"));
    compact->setCompact(true);
    compact->setSubtitle(QStringLiteral("Compact title, no action."));
    headers->addWidget(column(QStringLiteral("Compact."), compact, 420), 0, Qt::AlignTop);
    headers->addStretch();
    layout->addLayout(headers);
    layout->addStretch();
    return page;
}

// Three pages come from this one file, and they share the number 80. As the builders are passed
// uncalled, the rails and bars are created only when a page is asked for.
const vardek::gallery::Registration railPage{"Navigation: side rail", 80, createRailPage};
const vardek::gallery::Registration barsPage{"Navigation: bottom bar and tabs", 80, createBarsPage};
const vardek::gallery::Registration appBarsPage{"Navigation: app bars and page headers", 80, createAppBarsPage};

} // namespace
