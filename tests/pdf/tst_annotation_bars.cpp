// The annotated viewer's bars and pages sidebar as widgets: the toolbar's arrangements by width,
// the optional share menu and curriculum toggle, swatches and the clear-tool button by tool, the
// compact tools menu, the floating bar's opacity on a manual clock, and the sidebar's heading,
// thumbnail boxes and render size.

#include "core/widgets/base/motion.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/menus/menu_popup.h"
#include "pdf/annotation_toolbar.h"
#include "pdf/document_pages_sidebar.h"
#include "support/manual_clock.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QtTest>

using namespace std::chrono_literals;
using namespace vardek;
using namespace vardek::pdf;
using namespace vardek::pdf_annotations;

namespace {

// Records what a bar reports through its callbacks. The lambdas made by actionsFor hold a
// reference to it, so each test declares its Calls before the bar, or before the window that owns
// the bar, and it is destroyed after them.
struct Calls {
    QList<AnnotationTool> tools;
    QList<QColor> drawColors;
    QList<QColor> highlightColors;
    int pages = 0;
};

// Builds the callbacks for a bar. With share or curriculum false, the matching callbacks stay
// unset, which is how a test asks for a bar without that control; onShare and onSaveCopy are set
// or left out as a pair.
AnnotationBarActions actionsFor(Calls &calls, bool share, bool curriculum)
{
    AnnotationBarActions actions;
    actions.onToolSelected = [&calls](AnnotationTool tool) { calls.tools.append(tool); };
    actions.onDrawColorSelected = [&calls](QColor c) { calls.drawColors.append(c); };
    actions.onHighlightColorSelected = [&calls](QColor c) { calls.highlightColors.append(c); };
    actions.onTogglePages = [&calls] { ++calls.pages; };
    if (share) {
        // Empty bodies are enough: the tests look at whether the control appears, not at what it
        // calls.
        actions.onShare = [](QRect) {};
        actions.onSaveCopy = [] {};
    }
    if (curriculum) {
        actions.onToggleCurriculum = [] {};
    }
    return actions;
}

// Collects the swatches in child order, which is why the tests can refer to them by position.
// isVisibleTo leaves out the ones hidden inside root, and it also works when root itself isn't on
// screen.
QList<ViewerColorSwatch *> swatches(QWidget *root)
{
    QList<ViewerColorSwatch *> out;
    for (auto *swatch : root->findChildren<ViewerColorSwatch *>()) {
        if (swatch->isVisibleTo(root)) {
            out.append(swatch);
        }
    }
    return out;
}

// False both when no child has this name and when the child exists but is hidden, so the tests
// needn't care which way a control is left out.
bool hasVisible(QWidget *root, const QString &name)
{
    auto *w = root->findChild<QWidget *>(name);
    return w && w->isVisibleTo(root);
}

} // namespace

class TestAnnotationBars : public QObject {
    Q_OBJECT

private slots:
    // The rows sit on both sides of the two limits: the compact form ends between 719 and 720, and
    // the trailing part splits off between 899 and 900.
    void theToolbarArrangesItselfByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("split");
        QTest::newRow("719") << 719 << true << false;
        QTest::newRow("720") << 720 << false << false;
        QTest::newRow("899") << 899 << false << false;
        QTest::newRow("900") << 900 << false << true;
    }

    void theToolbarArrangesItselfByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);
        QFETCH(bool, split);
        Calls calls;
        AnnotationToolbar bar(actionsFor(calls, true, true));
        AnnotationBarState state;
        // Giving the optional a value, even false, counts as having a curriculum state; false only
        // means the toggle starts inactive.
        state.curriculumOpen = false;
        bar.setState(state);
        bar.resize(width, 52);
        bar.show();
        QCOMPARE(bar.isCompact(), compact);
        QCOMPARE(bar.splitsTrailing(), split);
        // The tools menu and the separate tool buttons exclude each other: compact has the menu
        // and no ViewerToolButton at all, the wider bar has the buttons and a null menu.
        QCOMPARE(bar.toolsMenu() != nullptr, compact);
        QCOMPARE(bar.findChildren<ViewerToolButton *>().isEmpty(), compact);
        if (compact) {
            QCOMPARE(bar.toolsMenu()->toolTip(), QStringLiteral("Annotation tools"));
        }
        // The navigation cluster survives every change of arrangement.
        bar.resize(width < 720 ? 1000 : 700, 52);
        bar.resize(width, 52);
        // Carries out pending deleteLater calls now, as no event loop has run here. Otherwise a
        // cluster already queued for deletion would still look alive to the next two checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(bar.navCluster()->isVisibleTo(&bar));
        QVERIFY(bar.navCluster()->pageController());
    }

    // The share menu depends on its callbacks alone. The curriculum toggle needs both its callback
    // and a state, so "share only" has a state without a callback and "curriculum without state"
    // has the reverse; neither may show the toggle.
    void theShareMenuAndCurriculumToggleNeedBothInputs_data()
    {
        QTest::addColumn<bool>("share");
        QTest::addColumn<bool>("curriculumCallback");
        QTest::addColumn<bool>("curriculumState");
        QTest::newRow("neither") << false << false << false;
        QTest::newRow("share only") << true << false << true;
        QTest::newRow("curriculum only") << false << true << true;
        QTest::newRow("curriculum without state") << false << true << false;
    }

    void theShareMenuAndCurriculumToggleNeedBothInputs()
    {
        QFETCH(bool, share);
        QFETCH(bool, curriculumCallback);
        QFETCH(bool, curriculumState);
        Calls calls;
        AnnotationToolbar bar(actionsFor(calls, share, curriculumCallback));
        AnnotationBarState state;
        if (curriculumState) {
            state.curriculumOpen = false;
        }
        bar.setState(state);
        bar.resize(1000, 52);
        bar.show();
        QCOMPARE(hasVisible(&bar, QStringLiteral("viewer-share-menu")), share);
        const bool toggle = curriculumCallback && curriculumState;
        QCOMPARE(hasVisible(&bar, QStringLiteral("viewer-curriculum-toggle")), toggle);
        if (toggle) {
            auto *button = bar.findChild<ViewerIconButton *>(QStringLiteral("viewer-curriculum-toggle"));
            QVERIFY(!button->isActive());
        }
        // The floating bar follows the same rule for the share menu.
        Clock &clock = Clock::system();
        FloatingAnnotationBar floating(actionsFor(calls, share, curriculumCallback), clock);
        // Tests for existence rather than visibility, as this bar is never shown. The exit button
        // below must be there in every row, whatever callbacks were given.
        QCOMPARE(floating.findChild<QWidget *>(QStringLiteral("viewer-share-menu")) != nullptr, share);
        QVERIFY(floating.findChild<QWidget *>(QStringLiteral("viewer-exit-fullscreen")));
    }

    // Takes one bar through none, draw, highlight and note, so each step must also remove what the
    // previous tool showed. Draw and Highlight have a palette, Note has none but still offers the
    // clear button.
    void swatchesAndTheClearButtonFollowTheTool()
    {
        Calls calls;
        AnnotationToolbar bar(actionsFor(calls, false, false));
        bar.resize(1200, 52);
        bar.show();
        AnnotationBarState state;
        bar.setState(state);
        QVERIFY(swatches(&bar).isEmpty());
        QVERIFY(!hasVisible(&bar, QStringLiteral("viewer-clear-tool")));

        state.tool = AnnotationTool::draw;
        bar.setState(state);
        // Fetched again after each setState rather than kept, because a change of tool brings a
        // different palette.
        QList<ViewerColorSwatch *> shown = swatches(&bar);
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown.first()->color().rgba(), 0xFFE53935u);
        // The state's default draw colour is the first of the palette, so that swatch starts
        // selected without the test setting a colour.
        QVERIFY(shown.first()->isSelected());
        QVERIFY(!shown.at(1)->isSelected());
        shown.at(1)->click();
        QCOMPARE(calls.drawColors, (QList<QColor>{QColor::fromRgba(0xFF1E88E5)}));
        QVERIFY(hasVisible(&bar, QStringLiteral("viewer-clear-tool")));
        bar.findChild<ViewerIconButton *>(QStringLiteral("viewer-clear-tool"))->click();
        // Clearing has no callback of its own: it arrives through onToolSelected as the tool none.
        QCOMPARE(calls.tools, (QList<AnnotationTool>{AnnotationTool::none}));

        state.tool = AnnotationTool::highlight;
        bar.setState(state);
        shown = swatches(&bar);
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown.first()->color().rgba(), 0xFFFFEB3Bu);

        state.tool = AnnotationTool::note;
        bar.setState(state);
        QVERIFY(swatches(&bar).isEmpty());
        QVERIFY(hasVisible(&bar, QStringLiteral("viewer-clear-tool")));
        // The tool buttons, in order, the current one active.
        QStringList labels;
        // No visibility filter here, so a button left behind by an earlier setState would lengthen
        // the list and fail the comparison of labels.
        for (auto *button : bar.findChildren<ViewerToolButton *>()) {
            labels.append(button->label());
            QCOMPARE(button->isActive(), button->label() == QLatin1String("Note"));
        }
        QCOMPARE(labels, (QStringList{"Draw", "Highlight", "Note", "Eraser"}));
    }

    // With Draw or Highlight open, the tools and every colour are in view, none of them under the
    // page and zoom cluster, at the widths of the full bar.
    void theOpenToolsColoursAreNotCutOffByTheCluster_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("tool");
        // 900 is the narrowest width with the trailing part split off; 760 is a full bar below
        // that limit, with less room for the tools.
        QTest::newRow("900 draw") << 900 << int(AnnotationTool::draw);
        QTest::newRow("1000 highlight") << 1000 << int(AnnotationTool::highlight);
        QTest::newRow("760 draw") << 760 << int(AnnotationTool::draw);
    }

    void theOpenToolsColoursAreNotCutOffByTheCluster()
    {
        QFETCH(int, width);
        QFETCH(int, tool);
        Calls calls;
        AnnotationToolbar bar(actionsFor(calls, true, true));
        AnnotationBarState state;
        state.curriculumOpen = false;
        state.tool = static_cast<AnnotationTool>(tool);
        bar.setState(state);
        bar.resize(width, 52);
        bar.show();
        // The checks below compare real positions, so the window must be on screen and laid out
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<ViewerColorSwatch *> shown = swatches(&bar);
        QCOMPARE(shown.size(), 4);
        // Positions are mapped into the bar's coordinates, since the cluster, the viewport and the
        // swatches have different parents and their own geometries can't be compared directly.
        const QRect cluster(bar.navCluster()->mapTo(&bar, QPoint(0, 0)), bar.navCluster()->size());
        auto *clear = bar.findChild<QWidget *>(QStringLiteral("viewer-clear-tool"));
        QVERIFY(clear);
        // In view: inside the visible part of the scrolling tools, which ends before the cluster.
        QScrollArea *area = nullptr;
        QWidget *viewport = nullptr;
        // Climbs from a swatch to the nearest scroll area around it. If there is none, the loop
        // ends with area still null and the check after it fails before viewport is used.
        for (QWidget *w = shown.first(); w; w = w->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
                area = scroll;
                viewport = scroll->viewport();
                break;
            }
        }
        QVERIFY(area);
        const QRect visible(viewport->mapTo(&bar, QPoint(0, 0)), viewport->size());
        // QRect::right() is the last column inside the rectangle, so a viewport at 100 with width
        // 200 ends at 299 and may touch a cluster starting at 300, but not overlap it.
        QVERIFY(visible.right() < cluster.left());
        // Polled, as the positions may still be settling after the window is exposed. contains()
        // asks for the whole swatch, so one that is cut at the edge fails.
        QTRY_VERIFY2(std::all_of(shown.cbegin(), shown.cend(),
                                 [&](QWidget *item) {
                                     return visible.contains(QRect(item->mapTo(&bar, QPoint(0, 0)), item->size()));
                                 }),
                     "a colour is outside the visible tools");
        QTRY_VERIFY(visible.contains(QRect(clear->mapTo(&bar, QPoint(0, 0)), clear->size())));
        // The bar keeps its width: nothing asks for more room than it has.
        QCOMPARE(bar.width(), width);
    }

    void aChangedSwatchGrowsOrShrinksIntoItsLook_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("animated") << false;
        QTest::newRow("reduced motion") << true;
    }

    void aChangedSwatchGrowsOrShrinksIntoItsLook()
    {
        QFETCH(bool, reduceMotion);
        setShouldReduceMotion(reduceMotion);
        // A failed QCOMPARE or QVERIFY returns from the function at once, so the override is
        // cleared by a scope guard; otherwise it would carry over into later tests.
        const auto restore = qScopeGuard([] { setShouldReduceMotion(std::nullopt); });
        Calls calls;
        AnnotationToolbar bar(actionsFor(calls, false, false));
        bar.resize(1200, 52);
        bar.show();
        AnnotationBarState state;
        state.tool = AnnotationTool::draw;
        bar.setState(state);
        // The first build shows the selection as it is.
        QCOMPARE(swatches(&bar).first()->selection(), 1.0);
        QCOMPARE(swatches(&bar).at(1)->selection(), 0.0);

        // Only the colour changes while the tool stays the same; this is the case that animates.
        state.drawColor = QColor::fromRgba(0xFF1E88E5);
        bar.setState(state);
        const QList<ViewerColorSwatch *> shown = swatches(&bar);
        ViewerColorSwatch *was = shown.first();
        ViewerColorSwatch *now = shown.at(1);
        // isSelected() switches at once, while selection() and diameter() follow the animation
        // from one look to the other.
        QVERIFY(now->isSelected() && !was->isSelected());
        if (reduceMotion) {
            // Read with no event loop in between: with reduced motion the final sizes, 26 selected
            // and 22 not, must be in place when setState returns.
            QCOMPARE(now->diameter(), 26.0);
            QCOMPARE(was->diameter(), 22.0);
        } else {
            // Read straight after setState, before the animation can finish, so a swatch that
            // jumped to its final look would fail here.
            QVERIFY(now->selection() < 1.0);
            QVERIFY(was->selection() > 0.0);
            QTRY_COMPARE(now->diameter(), 26.0);
            QTRY_COMPARE(was->diameter(), 22.0);
        }
        // Another tool's palette is shown without animating.
        state.tool = AnnotationTool::highlight;
        bar.setState(state);
        QCOMPARE(swatches(&bar).first()->selection(), 1.0);
    }

    void theFocusBorderOfAFieldFadesInAndOut()
    {
        Calls calls;
        QWidget window;
        auto *bar = new AnnotationToolbar(actionsFor(calls, false, false), &window);
        bar->setGeometry(0, 0, 1000, 52);
        window.resize(1000, 100);
        window.show();
        bar->setState(AnnotationBarState{});
        auto *field = qobject_cast<ViewerWellField *>(bar->navCluster()->zoomController());
        QVERIFY(field);
        QCOMPARE(field->focusBorder(), 0.0);
        // A widget has keyboard focus only in the active window, and activation may arrive later,
        // hence the polling for hasFocus.
        window.activateWindow();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(field->focusBorder() < 1.0);
        QTRY_COMPARE(field->focusBorder(), 1.0);
        // Focus is moved to the page field, which takes it from the zoom field and starts the fade
        // back to 0.
        bar->navCluster()->pageController()->setFocus();
        QTRY_COMPARE(field->focusBorder(), 0.0);
    }

    void aSwatchInTheCompactMenuChangesTheColourAndClosesTheMenu()
    {
        Calls calls;
        QWidget window;
        window.resize(700, 400);
        auto *bar = new AnnotationToolbar(actionsFor(calls, false, false), &window);
        AnnotationBarState state;
        state.tool = AnnotationTool::highlight;
        bar->setState(state);
        // The state was set before this width, so the compact menu must pick up the highlight tool
        // given earlier.
        bar->setGeometry(0, 0, 700, 52);
        window.show();
        QVERIFY(bar->isCompact());
        AppPopupMenuButton *menu = bar->toolsMenu();
        menu->openMenu();
        // Waits for the popup object as well as the open state, because menu() is dereferenced
        // next.
        QTRY_VERIFY(menu->isMenuOpen() && menu->menu());
        QList<ViewerColorSwatch *> inMenu = menu->menu()->findChildren<ViewerColorSwatch *>();
        QCOMPARE(inMenu.size(), 4);
        inMenu.at(2)->click();
        QCOMPARE(calls.highlightColors, (QList<QColor>{QColor::fromRgba(0xFF80CBC4)}));
        // Picking a colour must not also be reported as choosing a tool.
        QVERIFY(calls.tools.isEmpty());
        QTRY_VERIFY(!menu->isMenuOpen());
    }

    void theFieldsShowTheViewersValuesExceptWhileTyping()
    {
        Calls calls;
        QWidget window;
        auto *bar = new AnnotationToolbar(actionsFor(calls, false, false), &window);
        bar->setGeometry(0, 0, 1000, 52);
        window.resize(1000, 100);
        window.show();
        AnnotationBarState state;
        bar->setState(state);
        // With no page total in the state, the label is the bare slash; with 24 it becomes "/ 24".
        QCOMPARE(bar->navCluster()->pageCountLabel()->text(), QStringLiteral("/"));
        state.totalPages = 24;
        state.currentPage = 3;
        state.zoomPercent = 125;
        bar->setState(state);
        QCOMPARE(bar->navCluster()->pageController()->text(), QStringLiteral("3"));
        QCOMPARE(bar->navCluster()->zoomController()->text(), QStringLiteral("125%"));
        QCOMPARE(bar->navCluster()->pageCountLabel()->text(), QStringLiteral("/ 24"));
        window.activateWindow();
        bar->navCluster()->pageController()->setFocus();
        QTRY_VERIFY(bar->navCluster()->pageController()->hasFocus());
        // Stands in for typing. While the field has focus, the viewer's move to page 4 must not
        // replace the "1" in it.
        bar->navCluster()->pageController()->setText(QStringLiteral("1"));
        state.currentPage = 4;
        bar->setState(state);
        QCOMPARE(bar->navCluster()->pageController()->text(), QStringLiteral("1"));
    }

    void theFloatingBarRestsAtALowOpacity()
    {
        // Time moves only through advance(), so the 3 s limit is tested to the millisecond without
        // waiting.
        test::ManualClock clock;
        Calls calls;
        FloatingAnnotationBar bar(actionsFor(calls, false, false), clock);
        QCOMPARE(bar.targetOpacity(), 0.35);
        // Enter and leave are sent straight to the bar, so the test needs neither a real pointer
        // nor a shown window.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&bar, &enter);
        QCOMPARE(bar.targetOpacity(), 1.0);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&bar, &leave);
        QCOMPARE(bar.targetOpacity(), 0.35);
        // A finger raises it for 3 s; a second press within restarts the 3 s.
        bar.onPointerDown();
        QCOMPARE(bar.targetOpacity(), 1.0);
        clock.advance(2000ms);
        bar.onPointerDown();
        // The presses are at 0 and 2000 ms, so the bar stays raised until 5000. At 4999 it is
        // still active and one more millisecond ends it; had the second press not restarted the
        // time, it would have dropped at 3000.
        clock.advance(2999ms);
        QVERIFY(bar.isTouchActive());
        clock.advance(1ms);
        QVERIFY(!bar.isTouchActive());
        QCOMPARE(bar.targetOpacity(), 0.35);
    }

    // The aspect is width over height, kept between 0.45 and 1.6: 900 by 300 gives 3 and is cut to
    // 1.6, 100 by 500 gives 0.2 and is raised to 0.45. A page without a width falls back to 0.72.
    void thumbnailBoxesKeepTheirAspectWithinLimits_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<double>("aspect");
        QTest::newRow("no size") << QSizeF(0, 792) << 0.72;
        QTest::newRow("letter") << QSizeF(612, 792) << 612.0 / 792.0;
        QTest::newRow("very wide") << QSizeF(900, 300) << 1.6;
        QTest::newRow("very tall") << QSizeF(100, 500) << 0.45;
    }

    void thumbnailBoxesKeepTheirAspectWithinLimits()
    {
        QFETCH(QSizeF, page);
        QFETCH(double, aspect);
        QCOMPARE(thumbnailAspectRatio(page), aspect);
    }

    void thumbnailsRenderAtMost160DotsPerInch()
    {
        // A small box: the page fitted into it.
        QCOMPARE(thumbnailRenderSize(QSizeF(612, 792), QSizeF(166, 215), 1.0), QSize(166, 215));
        // A large box at a high pixel ratio: capped at 160 / 72 of the page's size.
        QCOMPARE(thumbnailRenderSize(QSizeF(100, 100), QSizeF(400, 400), 2.0), QSize(222, 222));
    }

    void theSidebarWithoutADocumentShowsTheSpinner()
    {
        QList<int> chosen;
        DocumentPagesSidebar sidebar([&chosen](int page) { chosen.append(page); });
        QCOMPARE(sidebar.headingText(), QStringLiteral("Pages"));
        QVERIFY(sidebar.showsSpinner());
        QCOMPARE(sidebar.width(), 200);
        // Choosing a page reports it to the callback even with no document set.
        sidebar.choosePage(2);
        QCOMPARE(chosen, QList<int>{2});
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its generated .moc must be included here,
// after the class.
QTEST_MAIN(TestAnnotationBars)
#include "tst_annotation_bars.moc"
