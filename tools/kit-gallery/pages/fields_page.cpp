// Select fields in each state, the search fields, filter bars on both sides of the 600 px
// breakpoint, choice chips and filter selects; pick lists (multiple and single choice, leading
// views, long titles) and report tables (static, with a selected row, narrower than their
// minimum width).

#include "gallery_page.h"

#include "core/theme/app_theme.h"
#include "core/widgets/brand/app_user_avatar.h"
#include "core/widgets/lists/data_table.h"
#include "core/widgets/fields/filter_bar.h"
#include "core/widgets/fields/filter_chip.h"
#include "core/widgets/fields/filter_select.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/lists/pick_list.h"
#include "core/widgets/lists/pick_list_view.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/fields/select_field.h"

#include <QGridLayout>
#include <QStandardItemModel>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using namespace vardek;

// Builds the heading over a group of samples. The label has no parent yet; adding it to a page
// layout gives it one.
QLabel *sectionTitle(const QString &text)
{
    return styledLabel(text, AppTheme::textStyle(AppTextRole::titleLarge));
}

QLabel *caption(const QString &text)
{
    return styledLabel(text, AppTheme::textStyle(AppTextRole::labelMedium));
}

// Puts a caption over one sample and returns both as a single cell. The box becomes the parent of
// `widget` through its layout, while the box itself stays without a parent until the caller adds
// it to a layout, so a result that is not added would leak.
QWidget *captioned(const QString &text, QWidget *widget)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(caption(text));
    layout->addWidget(widget);
    // Takes the spare height when a neighbour in the same row is taller, so the caption stays
    // directly above its widget and neither is stretched.
    layout->addStretch();
    return box;
}

// Options shared by the selects on this page, built anew on every call. The first string is the
// value that setValue() refers to, the second is the text for the user. The fields are positional:
// "timed" passes `{}` for the third and fourth only to reach the fifth.
QList<AppSelectOption> lessonTypes()
{
    return {
        {QStringLiteral("video"), QStringLiteral("Video")},
        {QStringLiteral("pdf"), QStringLiteral("PDF document"), QStringLiteral("Read in the secure viewer")},
        {QStringLiteral("quiz"), QStringLiteral("Quiz")},
        {QStringLiteral("timed"), QStringLiteral("Timed quiz"), {}, {}, 2},
    };
}

// Lays out six selects in two rows of three. They have the same options and label, so whatever
// differs between two cells comes from the setters called on them. No signal is connected: the
// page shows the states but does not react to a choice.
QWidget *selects()
{
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(20);
    layout->setVerticalSpacing(14);

    auto *chosen = new AppSelect(lessonTypes());
    chosen->setLabel(QStringLiteral("Lesson type"));
    chosen->setValue(QStringLiteral("pdf"));

    // setValue() is left out on purpose of the state: the none label is the one thing that sets
    // this select apart from `empty` below.
    auto *none = new AppSelect(lessonTypes());
    none->setLabel(QStringLiteral("Lesson type"));
    none->setNoneLabel(QStringLiteral("No type"));

    auto *hinted = new AppSelect(lessonTypes());
    hinted->setLabel(QStringLiteral("Lesson type"));
    hinted->setHint(QStringLiteral("Pick a type"));
    hinted->setHelperText(QStringLiteral("Decides the player the lesson opens in."));

    // Has neither value, hint nor none label. Adding one of them would turn this cell into a
    // different state from the one its caption names.
    auto *empty = new AppSelect(lessonTypes());
    empty->setLabel(QStringLiteral("Lesson type"));

    auto *error = new AppSelect(lessonTypes());
    error->setLabel(QStringLiteral("Lesson type"));
    error->setHint(QStringLiteral("Pick a type"));
    error->setErrorText(QStringLiteral("Choose a lesson type."));

    // Gets a value before it is disabled, so the cell shows how chosen text looks in a disabled
    // field and not just an empty one.
    auto *disabled = new AppSelect(lessonTypes());
    disabled->setLabel(QStringLiteral("Lesson type"));
    disabled->setValue(QStringLiteral("video"));
    disabled->setEnabled(false);

    layout->addWidget(captioned(QStringLiteral("A value"), chosen), 0, 0);
    layout->addWidget(captioned(QStringLiteral("None row, no value"), none), 0, 1);
    layout->addWidget(captioned(QStringLiteral("Hint and helper text"), hinted), 0, 2);
    layout->addWidget(captioned(QStringLiteral("Empty: the label inside"), empty), 1, 0);
    layout->addWidget(captioned(QStringLiteral("Error"), error), 1, 1);
    layout->addWidget(captioned(QStringLiteral("Disabled"), disabled), 1, 2);
    return grid;
}

// Lines up four search inputs in one grid row. The second constructor argument separates the
// compact form from the regular one; the line search is a class of its own.
QWidget *searchFields()
{
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(20);
    auto *regular = new AppSearchField(QStringLiteral("Search courses and lessons"));
    auto *compact = new AppSearchField(QStringLiteral("Search users"), true);
    // Same placeholder and form as `compact`, so the text set on the next line is the only
    // difference between the two neighbours.
    auto *typed = new AppSearchField(QStringLiteral("Search users"), true);
    typed->setText(QStringLiteral("laine"));
    auto *line = new AppLineSearch(QStringLiteral("Search courses…"));
    layout->addWidget(captioned(QStringLiteral("Regular"), regular), 0, 0);
    layout->addWidget(captioned(QStringLiteral("Compact"), compact), 0, 1);
    layout->addWidget(captioned(QStringLiteral("Compact, with text"), typed), 0, 2);
    layout->addWidget(captioned(QStringLiteral("Line search"), line), 0, 3);
    return grid;
}

// Builds one complete filter bar: search placeholder, five chips, a sort select and a summary. The
// compact form is not derived from `width` here, so the caller has to pass a pair that agrees with
// the 600 px breakpoint: 640 with false, 560 with true.
AppFilterBar *filterBar(int width, bool compact)
{
    auto *bar = new AppFilterBar(QStringLiteral("Search users"));
    bar->setCompact(compact);
    QList<QWidget *> chips;
    const char *names[] = {"All", "Students", "Administrators", "Disabled", "Never signed in"};
    // The bound has to match the length of `names`. Only index 1, "Students", starts selected, and
    // the empty callbacks mean that a click runs no filtering code.
    for (int i = 0; i < 5; ++i) {
        chips.append(new AppChoiceChip(QString::fromUtf8(names[i]), i == 1, [] {}));
    }
    bar->setFilters(chips);
    auto *sort = new AppFilterSelect(QStringLiteral("Sort"),
                                     {{QStringLiteral("new"), QStringLiteral("Newest first")},
                                      {QStringLiteral("name"), QStringLiteral("By name")}},
                                     QStringLiteral("Default order"));
    // Refers to the option by its value, not its text: "name" picks "By name". Without this call
    // the select would have no value and only its default text to fall back on.
    sort->setValue(QStringLiteral("name"));
    bar->setSortMenu(sort);
    bar->setSummary(QStringLiteral("128 users"));
    // Pins the bar to its side of the breakpoint; otherwise the row layout could stretch or
    // squeeze it to a width that contradicts its caption.
    bar->setFixedWidth(width);
    return bar;
}

// Sets the wide and the compact bar side by side. Their widths are fixed, so the row needs at
// least 640 + 32 + 560 = 1232 px, and the stretch at the end takes what is left beyond that.
QWidget *filterBars()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(32);
    layout->addWidget(captioned(QStringLiteral("640 wide: one row under the search"), filterBar(640, false)), 0,
                      Qt::AlignTop);
    layout->addWidget(captioned(QStringLiteral("560 wide, compact: sort and summary on their own row"),
                                filterBar(560, true)),
                      0, Qt::AlignTop);
    layout->addStretch();
    return row;
}

QWidget *filterSelects()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // The values are integers here and strings in the sort select of filterBar(); an option
    // accepts either. setValue() must be given the same kind, so 2 selects "Design".
    const QList<AppFilterOption> categories{{1, QStringLiteral("Business")}, {2, QStringLiteral("Design")}};
    auto *unset = new AppFilterSelect(QStringLiteral("Category"), categories, QStringLiteral("All categories"));
    auto *set = new AppFilterSelect(QStringLiteral("Category"), categories, QStringLiteral("All categories"));
    set->setValue(2);
    // The list holds the values 1 and 2, so 9 finds no option. This covers a filter whose value
    // has no text to show, which is a different case from `unset`, where no value was given.
    auto *unmatched = new AppFilterSelect(QStringLiteral("Category"), categories, QStringLiteral("All categories"));
    unmatched->setValue(9);
    layout->addWidget(captioned(QStringLiteral("No value"), unset));
    layout->addWidget(captioned(QStringLiteral("A value"), set));
    layout->addWidget(captioned(QStringLiteral("Value matching no option"), unmatched));
    // The lambda is called at once and returns the three chips in one container, because
    // captioned() takes a single widget.
    layout->addWidget(captioned(QStringLiteral("Choice chips"), [] {
        auto *chips = new QWidget;
        auto *chipLayout = new QHBoxLayout(chips);
        chipLayout->setContentsMargins(0, 0, 0, 0);
        // With zero spacing, any gap seen between the chips comes from the chips themselves.
        chipLayout->setSpacing(0);
        chipLayout->addWidget(new AppChoiceChip(QStringLiteral("Published"), true, [] {}));
        chipLayout->addWidget(new AppChoiceChip(QStringLiteral("Drafts"), false, [] {}));
        chipLayout->addWidget(new AppChoiceChip(QStringLiteral("Archived"), false, [] {}));
        return chips;
    }()));
    layout->addStretch();
    return row;
}

// Stacks the four groups under their headings and returns the page without a parent, so the caller
// takes it over. The final stretch keeps the groups at the top when the window is taller than they
// are.
QWidget *createFieldsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    layout->addWidget(sectionTitle(QStringLiteral("AppSelect")));
    layout->addWidget(selects());
    layout->addWidget(sectionTitle(QStringLiteral("Search fields")));
    layout->addWidget(searchFields());
    layout->addWidget(sectionTitle(QStringLiteral("AppFilterBar")));
    layout->addWidget(filterBars());
    layout->addWidget(sectionTitle(QStringLiteral("AppFilterSelect and AppChoiceChip")));
    layout->addWidget(filterSelects());
    layout->addStretch();
    return page;
}

// Fills a multiple-choice list with five tiles, two of them checked at the start (indexes 1 and
// 3). The empty callbacks leave the page without any reaction of its own to a tap. The length of
// `names`, the loop bound 5 and the divider test `i < 4` depend on each other and have to change
// together.
AppPickList *memberPickList()
{
    auto *list = new AppPickList(nullptr, 300);
    const char *names[] = {"Ada Lindqvist", "Kim Laine", "Noor Haddad", "Tomás Ruiz", "Wen Zhao"};
    for (int i = 0; i < 5; ++i) {
        const QString name = QString::fromUtf8(names[i]);
        auto *tile = new AppPickListTile(name, i == 1 || i == 3, true, [] {});
        // The part before the @ is the first word of the name in lower case; an accented letter
        // stays accented, as only the case changes.
        tile->setSubtitle(QStringLiteral("%1@example.org").arg(name.section(QLatin1Char(' '), 0, 0).toLower()));
        tile->setLeading(new AppUserAvatar(name, 28));
        // Draws a divider after tiles 0 to 3; the last tile has nothing below it to be divided
        // from.
        tile->setShowDivider(i < 4);
        list->addTile(tile);
    }
    list->setFixedWidth(300);
    return list;
}

// A long single-choice list from a model; the page owns the model.
AppPickListView *modelPickList(QObject *owner)
{
    auto *model = new QStandardItemModel(owner);
    const char *first[] = {"Ada", "Kim", "Noor", "Tomás", "Wen", "Lea", "Omar", "Sanna"};
    const char *last[] = {"Lindqvist", "Laine", "Haddad", "Ruiz", "Zhao"};
    for (int i = 0; i < 40; ++i) {
        // Because 8 and 5 share no factor, pairing `i % 8` with `i % 5` repeats only after 40
        // steps, so the 40 rows get 40 different names. Row 8, for example, combines first[0] with
        // last[3]. A longer loop would start to repeat names.
        const QString name = QStringLiteral("%1 %2").arg(QString::fromUtf8(first[i % 8]), QString::fromUtf8(last[i % 5]));
        auto *item = new QStandardItem(name);
        // Integer division gives groups of eight: rows 0 to 7 are "Group 1", rows 32 to 39 "Group
        // 5".
        item->setData(QStringLiteral("Group %1").arg(i / 8 + 1), AppPickListView::SubtitleRole);
        // The choice lives in the model as a check state, with row 1 chosen at first. The tap
        // handler below changes this same role.
        item->setData(i == 1 ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        model->appendRow(item);
    }
    auto *view = new AppPickListView(model, false, 300);
    view->setTapEnabled(true);
    // Keeps the choice single by rewriting the check state of the whole model: after a tap on row
    // 5, row 5 is checked and row 1 is cleared. Tapping the checked row leaves it checked, so the
    // list cannot become empty of a choice this way. The model is also the context object, so the
    // connection ends with it and the captured pointer is not used afterwards.
    QObject::connect(view, &AppPickListView::tapped, model, [model](const QModelIndex &chosen) {
        for (int row = 0; row < model->rowCount(); ++row) {
            model->setData(model->index(row, 0), row == chosen.row() ? Qt::Checked : Qt::Unchecked,
                           Qt::CheckStateRole);
        }
    });
    view->setFixedWidth(300);
    return view;
}

// Shows how long titles are cut: the first tile has no subtitle and may use four lines, the second
// has one and is held to two. The effect depends on the texts being too long for a 300 px list, so
// shorter titles or a wider list would no longer show the cut.
AppPickList *coursePickList()
{
    auto *list = new AppPickList(nullptr, 300);
    auto *long4 = new AppPickListTile(
        QStringLiteral("Managing distributed teams across offices in several countries: communication, planning, "
                       "trust and the tools that hold them together, with cases from five companies"),
        false, true, [] {});
    long4->setShowDivider(true);
    list->addTile(long4);
    auto *long2 = new AppPickListTile(
        QStringLiteral("Accessibility for course authors: captions, transcripts, colour contrast and readable "
                       "documents for every learner"),
        true, true, [] {});
    long2->setSubtitle(QStringLiteral("12 lessons · 3 h 20 min"));
    list->addTile(long2);
    list->setFixedWidth(300);
    return list;
}

// Rows for both report tables. The four cells follow the order of `reportColumns`, so a column
// added or moved there needs the same change in these three rows. Percentages and dates are
// ready-made display text.
QList<QStringList> reportRows()
{
    return {
        {QStringLiteral("Ada Lindqvist"), QStringLiteral("Design basics"), QStringLiteral("100 %"),
         QStringLiteral("12 Mar 2026")},
        {QStringLiteral("Kim Laine"), QStringLiteral("Design basics"), QStringLiteral("64 %"),
         QStringLiteral("9 Mar 2026")},
        {QStringLiteral("Noor Haddad"), QStringLiteral("Accessibility for authors"), QStringLiteral("18 %"),
         QStringLiteral("2 Mar 2026")},
    };
}

// Defined above the registrations because globals in one source file are initialized from top to
// bottom; the headings therefore exist before a builder that reads them is handed over.
const QStringList reportColumns = {QStringLiteral("Learner"), QStringLiteral("Course"), QStringLiteral("Progress"),
                                   QStringLiteral("Last activity")};

// Builds a row of three pick lists and, below it, a row of two tables. The page is created first
// because modelPickList() needs it as the owner of its model.
QWidget *createPickListsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    layout->addWidget(sectionTitle(QStringLiteral("AppPickList and AppPickListTile")));
    auto *lists = new QWidget;
    auto *listsLayout = new QHBoxLayout(lists);
    listsLayout->setContentsMargins(0, 0, 0, 0);
    listsLayout->setSpacing(24);
    listsLayout->addWidget(captioned(QStringLiteral("Multiple, leading avatars"), memberPickList()), 0, Qt::AlignTop);
    listsLayout->addWidget(captioned(QStringLiteral("Single choice, 40 rows from a model"), modelPickList(page)), 0,
                           Qt::AlignTop);
    listsLayout->addWidget(captioned(QStringLiteral("Titles cut at 4 lines (2 with a subtitle)"), coursePickList()), 0,
                           Qt::AlignTop);
    listsLayout->addStretch();
    layout->addWidget(lists);

    layout->addWidget(sectionTitle(QStringLiteral("AppDataTable")));
    auto *tables = new QWidget;
    auto *tablesLayout = new QHBoxLayout(tables);
    tablesLayout->setContentsMargins(0, 0, 0, 0);
    tablesLayout->setSpacing(32);
    auto *selected = new AppDataTable(reportColumns, reportRows());
    // Comes before selectRow(), since a Qt view selects according to its current mode and would
    // ignore the call under NoSelection. Row indexes start at 0, so 1 is the "row 2" of the
    // caption.
    selected->setSelectionMode(QAbstractItemView::SingleSelection);
    selected->selectRow(1);
    selected->setFixedWidth(620);
    auto *narrow = new AppDataTable(reportColumns, reportRows());
    // The content may not shrink below 680 px while the widget is held at 480, so about 200 px lie
    // outside and have to be scrolled to. A fixed width of 680 or more would hide this case.
    narrow->setMinWidth(680);
    narrow->setFixedWidth(480);
    tablesLayout->addWidget(captioned(QStringLiteral("Selectable rows, row 2 selected"), selected), 0, Qt::AlignTop);
    tablesLayout->addWidget(captioned(QStringLiteral("480 wide, minimum 680: scrolls sideways"), narrow), 0,
                            Qt::AlignTop);
    tablesLayout->addStretch();
    layout->addWidget(tables);
    layout->addStretch();
    return page;
}

// Globals that hand over a title, a number and a builder during static initialization. They pass
// functions and not finished pages, because a QWidget cannot be created before the QApplication
// exists.
const vardek::gallery::Registration fieldsPage{"Fields and filters", 100, createFieldsPage};
const vardek::gallery::Registration pickListsPage{"Pick lists and data table", 100, createPickListsPage};

} // namespace
