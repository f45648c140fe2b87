/*
 * Checks what stands at the top of a page: the app bar with its leading slot, title, breadcrumb
 * and actions, the page header, and the row of tabs. The rules for leading widget, breadcrumb and
 * header placement are first checked as plain functions, then at the same limits on shown widgets:
 * 900 px of window for the leading slot, 600 px for the breadcrumb and for the header's action.
 * Back navigation is tested with stacked widgets, which count as page navigators only after
 * markAsPageNavigator. Breadcrumb items and tabs hand their clicks to the owner through callbacks
 * and signals.
 */
#include "core/theme/app_theme.h"
#include "core/widgets/navigation/app_tabs.h"
#include "core/widgets/navigation/app_tabs_style.h"
#include "core/widgets/navigation/breadcrumb.h"
#include "core/widgets/navigation/breadcrumb_style.h"
#include "core/widgets/pages/page_app_bar.h"
#include "core/widgets/pages/page_header.h"
#include "core/widgets/pages/page_header_style.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vardek;

namespace {

// A fixed-size stand-in for an action or a button.
QWidget *box(QSize size)
{
    // Created without a parent: the tests pass it straight to a bar or header that places it.
    auto *widget = new QWidget;
    widget->setFixedSize(size);
    return widget;
}

// A navigator whose pop() the app bar calls instead of removing the page itself.
class CountingNavigator : public QStackedWidget {
    Q_OBJECT
public:
    int pops = 0;
    // Q_INVOKABLE makes pop() callable by name through the meta-object, without knowledge of this
    // class. It only counts and leaves the page in the stack, so a test can tell whether something
    // else removed it.
    Q_INVOKABLE void pop() { ++pops; }
};

// A shown window of a given width with one page holding a bar.
struct BarStage {
    // The bar fills the width of the window without margins, so positions inside the bar can be
    // compared with window widths directly. The stretch takes the remaining height and leaves the
    // bar its own.
    explicit BarStage(int width)
    {
        window.resize(width, 300);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        bar = new AppPageAppBar;
        layout->addWidget(bar);
        layout->addStretch();
    }

    // Separate from the constructor, so that a test can set up the bar before it is first shown.
    void show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Owns the bar through its layout, so the bar goes when the stage does.
    QWidget window;
    AppPageAppBar *bar = nullptr;
};

// Each callback keeps the pointer, so it has to lead to at least three counters that live as long
// as the breadcrumb. The last item has a callback too, to show that it is not used.
QList<AppBreadcrumbItem> threeItems(int *taps)
{
    return {{QStringLiteral("Courses"), [taps] { ++taps[0]; }},
            {QStringLiteral("Statistics"), [taps] { ++taps[1]; }},
            {QStringLiteral("Lesson 4"), [taps] { ++taps[2]; }}};
}

// Lists the crumbs as they stand now: one when the breadcrumb is reduced, one for each item when
// it shows the trail.
QStringList labelsOf(const AppBreadcrumb &breadcrumb)
{
    QStringList labels;
    for (const BreadcrumbCrumb *crumb : breadcrumb.crumbs()) {
        labels << crumb->label();
    }
    return labels;
}

} // namespace

class PageChromeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- page app bar ----

    void leadingRule_data()
    {
        QTest::addColumn<bool>("hasLeading");
        QTest::addColumn<bool>("imply");
        QTest::addColumn<double>("window");
        QTest::addColumn<bool>("canPop");
        QTest::addColumn<AppBarLeading>("expected");
        // The order of the rule: a page's own leading widget wins at any width. Otherwise a page
        // that implies its leading gets a back button if it can pop, and a page that does not gets
        // the brand mark below 900 px.
        QTest::newRow("shell page, 899") << false << false << 899.0 << false << AppBarLeading::brandMark;
        QTest::newRow("shell page, 900") << false << false << 900.0 << false << AppBarLeading::none;
        // Being able to pop does not matter when the page does not imply its leading.
        QTest::newRow("shell page that could pop, 900") << false << false << 900.0 << true << AppBarLeading::none;
        QTest::newRow("pushed page") << false << true << 1200.0 << true << AppBarLeading::backButton;
        QTest::newRow("pushed page, narrow") << false << true << 500.0 << true << AppBarLeading::backButton;
        QTest::newRow("first page of the navigator") << false << true << 1200.0 << false << AppBarLeading::none;
        QTest::newRow("own leading on a pushed page") << true << true << 1200.0 << true << AppBarLeading::custom;
        QTest::newRow("own leading on a shell page") << true << false << 500.0 << false << AppBarLeading::custom;
    }

    void leadingRule()
    {
        QFETCH(bool, hasLeading);
        QFETCH(bool, imply);
        QFETCH(double, window);
        QFETCH(bool, canPop);
        QFETCH(AppBarLeading, expected);
        QCOMPARE(appBarLeading(hasLeading, imply, window, canPop), expected);
    }

    void brandMarkOnShellPagesBelow900_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("mark");
        QTest::newRow("899") << 899 << true;
        QTest::newRow("900") << 900 << false;
    }

    void brandMarkOnShellPagesBelow900()
    {
        QFETCH(int, window);
        QFETCH(bool, mark);
        BarStage stage(window);
        stage.bar->setAutomaticallyImplyLeading(false);
        stage.bar->setTitleText(QStringLiteral("My learning"));
        stage.show();
        QCOMPARE(stage.bar->leadingKind(), mark ? AppBarLeading::brandMark : AppBarLeading::none);
        // Neither case may show a back button. The search looks through all the bar's tool
        // buttons, because a hidden one may exist.
        const QList<QToolButton *> buttons = stage.bar->findChildren<QToolButton *>();
        for (QToolButton *button : buttons) {
            QVERIFY(!button->isVisible());
        }
        if (mark) {
            // The mark is 28 px in a bar 52 px high, so (52 − 28) / 2 = 12 px remain above it. The
            // leading slot takes 56 px, and the title follows after its 24 px of spacing, at x =
            // 80.
            QCOMPARE(stage.bar->leadingWidget()->geometry(), QRect(12, 12, 28, 28));
            QVERIFY(stage.bar->leadingWidget()->isVisible());
            QCOMPARE(stage.bar->title()->x(), 56 + 24);
        } else {
            // Without a leading widget its 56 px slot is gone too, and the title moves to the
            // plain 24 px.
            QCOMPARE(stage.bar->leadingWidget(), nullptr);
            QCOMPARE(stage.bar->title()->x(), 24);
        }
    }

    void leadingFollowsTheWindowAcross900()
    {
        BarStage stage(1000);
        stage.bar->setAutomaticallyImplyLeading(false);
        stage.show();
        QCOMPARE(stage.bar->leadingKind(), AppBarLeading::none);
        // The bar is not told about the new width. It has to notice the window's resize itself and
        // swap the leading widget in both directions.
        stage.window.resize(899, 300);
        QCOMPARE(stage.bar->leadingKind(), AppBarLeading::brandMark);
        stage.window.resize(900, 300);
        QCOMPARE(stage.bar->leadingKind(), AppBarLeading::none);
    }

    void backButtonOnlyOnPushedPages()
    {
        QWidget window;
        window.resize(1000, 400);
        auto *layout = new QVBoxLayout(&window);
        auto *navigator = new QStackedWidget;
        // Without the mark the stack would count as a plain one and no back button would appear,
        // as unmarkedStacksDoNotPop shows.
        markAsPageNavigator(navigator);
        layout->addWidget(navigator);

        auto *first = new AppPageAppBar;
        first->setTitleText(QStringLiteral("Courses"));
        // The first page has nothing below it, so it gets no back button although it implies one
        // by default.
        navigator->addWidget(first);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(first->leadingKind(), AppBarLeading::none);

        auto *page = new QWidget;
        auto *pageLayout = new QVBoxLayout(page);
        auto *pushed = new AppPageAppBar;
        pushed->setTitleText(QStringLiteral("Lesson"));
        // This bar is not itself a page of the stack but sits inside one, so the search for the
        // navigator has to climb through its parents.
        pageLayout->addWidget(pushed);
        navigator->addWidget(page);
        navigator->setCurrentWidget(page);
        QCOMPARE(pushed->leadingKind(), AppBarLeading::backButton);
        auto *back = qobject_cast<QToolButton *>(pushed->leadingWidget());
        QVERIFY(back && back->isVisible());
        QCOMPARE(back->toolTip(), QStringLiteral("Back"));
        QCOMPARE(pushed->title()->x(), 56 + 24);

        // A QPointer turns null when its object is deleted. The page has to leave the stack during
        // the click, while its deletion may follow later from the event loop, so only that is
        // polled for.
        QPointer<QWidget> watched(page);
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(navigator->currentWidget(), first);
        QCOMPARE(navigator->count(), 1);
        QTRY_VERIFY(watched.isNull());
    }

    void ownLeadingReplacesTheBackButton()
    {
        QStackedWidget navigator;
        markAsPageNavigator(&navigator);
        // An empty page at the bottom, so that the bar above it could be popped and would
        // otherwise show a back button.
        navigator.addWidget(new QWidget);
        auto *bar = new AppPageAppBar;
        navigator.addWidget(bar);
        navigator.setCurrentWidget(bar);
        auto *leading = box(QSize(40, 40));
        bar->setLeading(leading);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        QCOMPARE(bar->leadingKind(), AppBarLeading::custom);
        QCOMPARE(bar->leadingWidget(), leading);
        QVERIFY(leading->isVisible());
        // The 40 px widget is centred in the 56 × 52 px slot: (56 − 40) / 2 = 8 and (52 − 40) / 2
        // = 6.
        QCOMPARE(leading->geometry(), QRect(8, 6, 40, 40));

        // Clearing the widget brings the implied back button back. The old pointer is not used
        // from here on.
        bar->setLeading(nullptr);
        QCOMPARE(bar->leadingKind(), AppBarLeading::backButton);
    }

    void unmarkedStacksDoNotPop()
    {
        // A shell keeps its tabs in a plain stack: a tab page there has nothing to pop.
        QStackedWidget tabs;
        tabs.addWidget(new QWidget);
        auto *bar = new AppPageAppBar;
        tabs.addWidget(bar);
        // The bar is second in the stack, so the mark alone decides here. popPage also has to
        // report false and leave both pages in place.
        QVERIFY(!canPopPage(bar));
        QVERIFY(!popPage(bar));
        QCOMPARE(tabs.count(), 2);
    }

    void navigatorWithItsOwnPop()
    {
        CountingNavigator navigator;
        markAsPageNavigator(&navigator);
        navigator.addWidget(new QWidget);
        auto *bar = new AppPageAppBar;
        navigator.addWidget(bar);
        // popPage reports success once it has called the navigator's own pop(). The count stays at
        // 2, because removing the page is then the navigator's business.
        QVERIFY(popPage(bar));
        QCOMPARE(navigator.pops, 1);
        QCOMPARE(navigator.count(), 2);
    }

    void heightAndDivider()
    {
        BarStage stage(800);
        stage.bar->setTitleText(QStringLiteral("Title"));
        stage.show();
        QCOMPARE(stage.bar->height(), 52);
        QCOMPARE(stage.bar->sizeHint().height(), 52);

        stage.bar->setShowBottomDivider(true);
        // Lets the layout give the bar its new height before it is measured and painted.
        QCoreApplication::processEvents();
        QCOMPARE(stage.bar->height(), 53);
        const QImage image = stage.bar->grab().toImage();
        // The divider is an extra row below the 52 px of the bar: rows 0 to 51 stay as they were
        // and row 52 is the line, starting at the very left edge.
        QCOMPARE(image.pixelColor(400, 52), AppTheme::colorScheme().outlineVariant);
        QCOMPARE(image.pixelColor(0, 52), AppTheme::colorScheme().outlineVariant);
        QCOMPARE(image.pixelColor(400, 51), AppTheme::colorScheme().surface);
    }

    void titleSpacingAndActions()
    {
        BarStage stage(800);
        stage.bar->setAutomaticallyImplyLeading(false);
        // The expected positions below are based on this width, not on the 800 px the stage was
        // built with.
        stage.window.resize(1000, 300);
        auto *first = box(QSize(40, 36));
        auto *second = box(QSize(60, 44));
        stage.bar->setActions({first, second});
        stage.bar->setTitleText(QStringLiteral("A title"));
        stage.show();
        // Actions at the end, in order, without extra inset, vertically centred.
        QCOMPARE(second->geometry(), QRect(1000 - 60, 4, 60, 44));
        // The actions are packed from the right: the second ends at 1000, and the first starts at
        // 1000 − 60 − 40 = 900. Each is centred in 52 px, so the 36 px one has its top at 8 and
        // the 44 px one at 4.
        QCOMPARE(first->geometry(), QRect(1000 - 100, 8, 40, 36));
        QCOMPARE(stage.bar->title()->x(), 24);
        // The title gets what the actions leave, less the spacing on both of its sides: 1000 − 100
        // − 48 = 852 px.
        QCOMPARE(stage.bar->title()->width(), 1000 - 100 - 2 * 24);

        stage.bar->setTitleSpacing(0);
        QCOMPARE(stage.bar->title()->x(), 0);
        QCOMPARE(stage.bar->title()->width(), 1000 - 100);
    }

    void emptyBreadcrumbsShowTheTitle()
    {
        BarStage stage(800);
        auto *title = new QLabel(QStringLiteral("Title"));
        stage.bar->setTitle(title);
        // An empty list means no breadcrumb at all, not an empty one that would hide the title.
        stage.bar->setBreadcrumbs({});
        stage.show();
        QCOMPARE(stage.bar->breadcrumb(), nullptr);
        QCOMPARE(stage.bar->shownTitle(), title);
        QVERIFY(title->isVisible());

        // The breadcrumb takes the title's place but the label is only hidden. It has to stay
        // alive, since clearing the list below shows the same label again.
        stage.bar->setBreadcrumbs({{QStringLiteral("Courses")}, {QStringLiteral("Lesson")}});
        QVERIFY(stage.bar->breadcrumb());
        QCOMPARE(stage.bar->shownTitle(), stage.bar->breadcrumb());
        QVERIFY(!title->isVisible());
        QVERIFY(stage.bar->breadcrumb()->isVisible());

        stage.bar->setBreadcrumbs({});
        QVERIFY(title->isVisible());
    }

    // ---- breadcrumb ----

    void breadcrumbRule_data()
    {
        QTest::addColumn<double>("window");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("trail");
        // A trail needs both at least 600 px of window and at least two items. One item is no
        // trail at any width.
        QTest::newRow("599, three") << 599.0 << 3 << false;
        QTest::newRow("600, three") << 600.0 << 3 << true;
        QTest::newRow("600, two") << 600.0 << 2 << true;
        QTest::newRow("1200, one") << 1200.0 << 1 << false;
        QTest::newRow("599, one") << 599.0 << 1 << false;
    }

    void breadcrumbRule()
    {
        QFETCH(double, window);
        QFETCH(int, items);
        QFETCH(bool, trail);
        QCOMPARE(breadcrumbShowsTrail(window, items), trail);
    }

    void breadcrumbReducesToItsLastItemBelow600()
    {
        // Declared before the stage, so the counters outlive the callbacks that point to them.
        int taps[3] = {0, 0, 0};
        BarStage stage(599);
        stage.bar->setBreadcrumbs(threeItems(taps));
        stage.show();
        AppBreadcrumb *breadcrumb = stage.bar->breadcrumb();
        QVERIFY(!breadcrumb->showsTrail());
        QCOMPARE(labelsOf(*breadcrumb), QStringList{QStringLiteral("Lesson 4")});
        QVERIFY(breadcrumb->chevronBoxes().isEmpty());
        const BreadcrumbCrumb *only = breadcrumb->crumbs().first();
        QVERIFY(!only->isLink());
        // The reduced breadcrumb looks like an ordinary title, so a narrow bar does not differ
        // from one without a breadcrumb.
        QCOMPARE(only->textStyle().font, appBarTitleStyle().font);

        // Crossing 600 px replaces one crumb by three, so the list is read again below and the
        // earlier crumb pointer is not used any more.
        stage.window.resize(600, 300);
        QVERIFY(breadcrumb->showsTrail());
        QCOMPARE(labelsOf(*breadcrumb), (QStringList{"Courses", "Statistics", "Lesson 4"}));
        QCOMPARE(breadcrumb->chevronBoxes().size(), 2);
        const QList<BreadcrumbCrumb *> crumbs = breadcrumb->crumbs();
        QVERIFY(crumbs[0]->isLink());
        QVERIFY(crumbs[1]->isLink());
        // The last item is never a link, even with an action.
        QVERIFY(!crumbs[2]->isLink());

        // Each chevron: 18 px with 4 px on each side, between its two items.
        for (int i = 0; i < 2; ++i) {
            // QRect::right() is the last pixel inside, so 1 is added to get the edge, while
            // QRectF::right() already is the edge. The distance between two crumbs comes to 4 + 18
            // + 4 = 26 px.
            const QRectF chevron = breadcrumb->chevronBoxes()[i];
            QCOMPARE(chevron.size(), QSizeF(18, 18));
            QCOMPARE(chevron.left(), crumbs[i]->geometry().right() + 1 + 4.0);
            QCOMPARE(crumbs[i + 1]->x(), int(chevron.right() + 4));
        }

        // A click runs the callback of the clicked link and of no other. The last crumb has a
        // callback as well, but clicking it has no effect.
        QTest::mouseClick(crumbs[1], Qt::LeftButton, {}, crumbs[1]->rect().center());
        QCOMPARE(taps[1], 1);
        QTest::mouseClick(crumbs[2], Qt::LeftButton, {}, crumbs[2]->rect().center());
        QCOMPARE(taps[2], 0);
        QCOMPARE(taps[0], 0);
    }

    void breadcrumbStyles()
    {
        BarStage stage(1000);
        // The three items cover the three looks: a link, an item without a callback in the middle,
        // and the last item.
        stage.bar->setBreadcrumbs({{QStringLiteral("Courses"), [] {}}, {QStringLiteral("People")},
                                   {QStringLiteral("Lesson")}});
        stage.show();
        const QList<BreadcrumbCrumb *> crumbs = stage.bar->breadcrumb()->crumbs();
        QCOMPARE(crumbs[0]->textStyle().color, QColor(0xFF6B6B6B));
        QCOMPARE(crumbs[0]->textStyle().weight(), 500);
        QCOMPARE(crumbs[0]->textStyle().pixelSize(), AppTheme::textStyle(AppTextRole::titleSmall).pixelSize());
        // A link is its text with 4 px each side; an item without an action is plain text.
        QCOMPARE(crumbs[0]->width(), crumbs[0]->sizeHint().width());
        // The text width is rounded up before the 2 × 4 px are added, so the label is not cut by a
        // fraction of a pixel.
        QCOMPARE(crumbs[0]->sizeHint().width(),
                 int(std::ceil(QFontMetricsF(crumbs[0]->textStyle().font).horizontalAdvance("Courses"))) + 8);
        QCOMPARE(crumbs[0]->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!crumbs[1]->isLink());
        // The middle item shares the link's colour. It differs in not being a link.
        QCOMPARE(crumbs[1]->textStyle().color, QColor(0xFF6B6B6B));
        QCOMPARE(crumbs[2]->textStyle().font, appBarTitleStyle().font);
        QCOMPARE(crumbs[2]->textStyle().color, appBarTitleStyle().color);
        QCOMPARE(breadcrumbChevronColor(), QColor(0xFF8A8A8A));
    }

    void singleItemIsPlainAtAnyWidth_data()
    {
        QTest::addColumn<int>("window");
        QTest::newRow("narrow") << 400;
        QTest::newRow("wide") << 1400;
    }

    void singleItemIsPlainAtAnyWidth()
    {
        QFETCH(int, window);
        BarStage stage(window);
        // The item has a callback, yet it must not become a link: as the only item it is also the
        // last one.
        stage.bar->setBreadcrumbs({{QStringLiteral("Courses"), [] {}}});
        stage.show();
        AppBreadcrumb *breadcrumb = stage.bar->breadcrumb();
        QVERIFY(!breadcrumb->showsTrail());
        QCOMPARE(labelsOf(*breadcrumb), QStringList{QStringLiteral("Courses")});
        QVERIFY(!breadcrumb->crumbs().first()->isLink());
    }

    void itemWidths_data()
    {
        QTest::addColumn<QList<double>>("natural");
        QTest::addColumn<double>("available");
        QTest::addColumn<QList<double>>("expected");
        QTest::newRow("room for all") << QList<double>{50, 80, 60} << 600.0 << QList<double>{50, 80, 60};
        // Each item gets the smaller of its natural width and an equal share, here 300 / 3 = 100.
        // The 50 px that the first item does not use are not passed on to the others.
        QTest::newRow("long ones shrink to their share") << QList<double>{50, 400, 300} << 300.0
                                                         << QList<double>{50, 100, 100};
        // A negative width counts as zero, so no item gets a negative width. The row below shows
        // that an empty list gives an empty result, although there is no item count to divide by.
        QTest::newRow("no room") << QList<double>{50, 80} << -10.0 << QList<double>{0, 0};
        QTest::newRow("none") << QList<double>{} << 100.0 << QList<double>{};
    }

    void itemWidths()
    {
        QFETCH(QList<double>, natural);
        QFETCH(double, available);
        QFETCH(QList<double>, expected);
        QCOMPARE(breadcrumbItemWidths(natural, available), expected);
    }

    void longTrailShrinksWithEllipses()
    {
        QWidget window;
        window.resize(800, 100);
        const QString longLabel = QStringLiteral("A very long course title that does not fit at all in the bar");
        auto *breadcrumb = new AppBreadcrumb({{longLabel, [] {}}, {longLabel}}, &window);
        // The breadcrumb is far narrower than its 800 px window. It still shows both crumbs, and
        // they have to share the 300 px it really has.
        breadcrumb->setGeometry(0, 0, 300, breadcrumb->sizeHint().height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<BreadcrumbCrumb *> crumbs = breadcrumb->crumbs();
        QVERIFY(crumbs[1]->geometry().right() < 300);
        for (const BreadcrumbCrumb *crumb : crumbs) {
            // U+2026 is the ellipsis character. Both crumbs must be shortened: the last one gets
            // no preference over the link.
            QVERIFY2(crumb->shownText().endsWith(QChar(0x2026)), qPrintable(crumb->shownText()));
        }
    }

    // ---- page header ----

    void headerPlacementRule()
    {
        // The action moves below the texts under 600 px, and only if there is one, hence false for
        // 300 px without it.
        QVERIFY(pageHeaderTrailingBelow(599, true));
        QVERIFY(!pageHeaderTrailingBelow(600, true));
        QVERIFY(!pageHeaderTrailingBelow(300, false));
    }

    void headerActionUnderTheTextsBelow600_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("below");
        QTest::newRow("599") << 599 << true;
        QTest::newRow("600") << 600 << false;
    }

    void headerActionUnderTheTextsBelow600()
    {
        QFETCH(int, width);
        QFETCH(bool, below);
        QWidget window;
        // The window is 100 px wider than the header, so both rows have a window beyond 600 px
        // (699 and 700). Only the header's own width can make the difference.
        window.resize(width + 100, 400);
        auto *header = new AppPageHeader(QStringLiteral("Courses"), &window);
        header->setSubtitle(QStringLiteral("Everything you teach."));
        auto *action = box(QSize(120, 44));
        header->setTrailing(action);
        header->setGeometry(0, 0, width, header->heightForWidth(width));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(header->trailingBelow(), below);

        // The header's direct children are the texts and the action. Uniting the visible ones
        // except the action gives the rectangle of the text column.
        const QList<QWidget *> texts = header->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        QRect column;
        for (QWidget *child : texts) {
            if (child != action && child->isVisible()) {
                column = column.united(child->geometry());
            }
        }
        if (below) {
            // bottom() is the last row inside the column, so + 1 gives the row below it, and 12 px
            // of space follow. The header ends where the action ends.
            QCOMPARE(action->pos(), QPoint(0, column.bottom() + 1 + 12));
            QCOMPARE(header->height(), action->geometry().bottom() + 1);
        } else {
            // Beside the texts the action is aligned to the right and to the top, at x = 480 for a
            // 600 px header, and the texts have to end before it.
            QCOMPARE(action->pos(), QPoint(width - 120, 0));
            QCOMPARE(column.top(), 0);
            QVERIFY(column.right() < action->x());
        }
    }

    void headerInsetsCountAgainstTheWidth()
    {
        QWidget window;
        auto *header = new AppPageHeader(QStringLiteral("Courses"), &window);
        header->setTrailing(box(QSize(100, 44)));
        // The left and right insets take 40 px off the width that is compared with 600, so the
        // limit for the whole header moves to 640.
        header->setInsets(QMargins(20, 8, 20, 24));
        window.show();
        header->setGeometry(0, 0, 630, header->heightForWidth(630));
        // 630 − 40 = 590 available: under the texts.
        QVERIFY(header->trailingBelow());
        QCOMPARE(header->trailing()->x(), 20);
        // The height ends 24 px, the bottom inset, below the action. The top inset is already part
        // of the action's position.
        QCOMPARE(header->heightForWidth(630), header->trailing()->geometry().bottom() + 1 + 24);
        header->setGeometry(0, 0, 640, header->heightForWidth(640));
        QVERIFY(!header->trailingBelow());
        // 640 − 40 = 600 is just enough to stand beside the texts. The action then ends at the
        // right inset, 640 − 20 − 100 = 520, and starts at the top inset of 8.
        QCOMPARE(header->trailing()->geometry(), QRect(640 - 20 - 100, 8, 100, 44));
    }

    void headerStyles()
    {
        const AppTextStyle title = pageHeaderTitleStyle(false);
        QCOMPARE(title.pixelSize(), 40);
        QCOMPARE(title.weight(), 700);
        // The line height is optional. value_or(0) turns an unset one into 0, which fails the
        // comparison.
        QCOMPARE(title.lineHeight.value_or(0), 1.05);
        QVERIFY(qAbs(title.letterSpacing() + 1.2) <= 1.0 / 64); // QFont keeps 1/64 px
        QCOMPARE(title.color, AppTheme::colorScheme().onSurface);
        QCOMPARE(pageHeaderTitleStyle(true).pixelSize(), 30);
        const AppTextStyle subtitle = pageHeaderSubtitleStyle();
        QCOMPARE(subtitle.color, AppTheme::colorScheme().onSurfaceVariant);
        QCOMPARE(subtitle.lineHeight.value_or(0), 1.45);
        QCOMPARE(subtitle.pixelSize(), AppTheme::textStyle(AppTextRole::bodyMedium).pixelSize());
    }

    void headerTitleWrapsAndGrows()
    {
        AppPageHeader header(QStringLiteral("Introduction to statistics for the social sciences"));
        header.setSubtitle(QStringLiteral("A subtitle"));
        // The header is not shown here, so the heights come from heightForWidth alone. At 300 px
        // the long title needs more lines than at 1400.
        const int wide = header.heightForWidth(1400);
        const int narrow = header.heightForWidth(300);
        QVERIFY(narrow > wide);
        // One title line of 40 × 1.05, 8 px, one subtitle line.
        QCOMPARE(wide, qCeil(40 * 1.05) + 8 + qCeil(pageHeaderSubtitleStyle().lineHeightPx()));
        // The compact title is 30 px instead of 40, so the same single line takes less height.
        header.setCompact(true);
        QVERIFY(header.heightForWidth(1400) < wide);
    }

    // ---- tabs ----

    void tabsSelectionAndUnderline()
    {
        QWidget window;
        window.resize(600, 100);
        auto *tabs = new AppTabs(&window);
        tabs->setTabs({{QStringLiteral("Visual")}, {QStringLiteral("HTML")}});
        tabs->setSelectedIndex(1);
        // The row already knows its height before it is shown, so it can be placed by hand.
        tabs->setGeometry(0, 0, 600, tabs->height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(tabs->height(), 40);

        const QList<AppTabButton *> buttons = tabs->buttons();
        QVERIFY(!buttons[0]->isSelected());
        QVERIFY(buttons[1]->isSelected());
        QCOMPARE(appTabLabelStyle(true).weight(), 600);
        QCOMPARE(appTabLabelStyle(true).color, AppTheme::colorScheme().onSurface);
        QCOMPARE(appTabLabelStyle(false).weight(), 500);
        QCOMPARE(appTabLabelStyle(false).color, AppTheme::colorScheme().onSurfaceVariant);

        // The underline is exactly as wide as the label, inset 12 px, under the 38 px box.
        AppTabButton *html = buttons[1];
        // Measured in the style of the selected tab: weight 600 gives another text width than the
        // 500 of the others.
        const double labelWidth = QFontMetricsF(appTabLabelStyle(true).font).horizontalAdvance("HTML");
        // The 2 px line below the 38 px box makes up the 40 px height of the row. The button is
        // the label plus 12 px on each side, hence the 24 in its width.
        QCOMPARE(html->underlineRect(), QRectF(12, 38, labelWidth, 2));
        QCOMPARE(html->width(), qCeil(labelWidth + 24));
        const QImage image = html->grab().toImage();
        const QColor primary = AppTheme::colorScheme().primary;
        // Probes the first and last pixel of the line, then one just past its end and one in the
        // left inset, so a line as wide as the whole button would fail. The tab that is not
        // selected has no line.
        QCOMPARE(image.pixelColor(12, 39), primary);
        QCOMPARE(image.pixelColor(int(12 + labelWidth) - 1, 39), primary);
        QVERIFY(image.pixelColor(int(std::ceil(12 + labelWidth)) + 1, 39) != primary);
        QVERIFY(image.pixelColor(6, 39) != primary);
        QVERIFY(buttons[0]->grab().toImage().pixelColor(20, 39) != primary);

        QSignalSpy selected(tabs, &AppTabs::tabSelected);
        QTest::mouseClick(buttons[0], Qt::LeftButton, {}, buttons[0]->rect().center());
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected[0][0].toInt(), 0);
        // A click only reports the index. The row keeps its selection until the owner passes the
        // new one in.
        QVERIFY(!buttons[0]->isSelected());
        tabs->setSelectedIndex(0);
        QVERIFY(buttons[0]->isSelected());
        QVERIFY(!buttons[1]->isSelected());
    }

    void tabsScrollSidewaysWhenTheyDoNotFit()
    {
        QWidget window;
        window.resize(300, 100);
        auto *tabs = new AppTabs(&window);
        QList<AppTab> many;
        for (const char *label : {"Overview", "Lessons", "Quizzes", "Assignments", "Participants", "Grades"}) {
            many << AppTab{QString::fromLatin1(label)};
        }
        tabs->setTabs(many);
        // The top inset adds to the height, 4 + 40 = 44, and the left one moves the first button
        // to x = 8.
        tabs->setInsets(QMargins(8, 4, 8, 0));
        tabs->setGeometry(0, 0, 300, tabs->height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(tabs->height(), 4 + 40);

        QScrollBar *bar = tabs->scrollArea()->horizontalScrollBar();
        // Without overflow there would be nothing to scroll, and the wheel check below would say
        // nothing.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        // One notch of an ordinary vertical wheel, 120 units towards the user. The row has to turn
        // it into sideways movement, as it has no vertical overflow of its own to show.
        QWheelEvent wheel(QPointF(50, 20), tabs->scrollArea()->viewport()->mapToGlobal(QPointF(50, 20)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(tabs->scrollArea()->viewport(), &wheel);
        QVERIFY(bar->value() > 0);
        // The button's position counts within the scrolled content, so it is still 8 after
        // scrolling. Scrolling moves the content, not the buttons in it.
        QCOMPARE(tabs->buttons().first()->x(), 8);
    }
};

// The moc file included below also covers CountingNavigator, whose pop() could not be called by
// name without it.
QTEST_MAIN(PageChromeTest)
#include "tst_page_chrome.moc"
