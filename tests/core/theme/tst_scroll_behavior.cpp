// Where scrollbars appear: not in narrow windows (below 600 px), never inside popups, dialogs
// or sheets, and again or not as a window is resized across 600 px.

#include "core/theme/app_scroll_behavior.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace vardek;

namespace {

// A window with one scroll area filled with tall content.
struct ScrollWindow {
    QWidget window;
    QScrollArea *area = new QScrollArea;

    // With a top widget given, the area goes into that one and the member window stays empty and
    // unshown.
    explicit ScrollWindow(QWidget *top = nullptr)
    {
        QWidget *host = top ? top : &window;
        auto *layout = new QVBoxLayout(host);
        auto *content = new QWidget;
        // Larger than the largest window used here (1280 x 800), so a bar that is shown only when
        // needed does have to appear.
        content->setMinimumSize(2000, 2000);
        area->setWidget(content);
        // The area was created without a parent; the layout hands it to the host, which deletes
        // it.
        layout->addWidget(area);
    }
};

// Both directions have to agree. An area with mixed policies, or with bars always on, satisfies
// neither this function nor hidesBars, so one is not the negation of the other.
bool showsBars(const QAbstractScrollArea *area)
{
    return area->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
           area->horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
}

bool hidesBars(const QAbstractScrollArea *area)
{
    return area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
           area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
}

} // namespace

class ScrollBehaviorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decision_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("insidePopup");
        QTest::addColumn<bool>("shows");
        // The limit itself belongs to the wide side: 599 hides the bars, 600 shows them. Inside a
        // popup the width no longer matters.
        QTest::newRow("599 px") << 599 << false << false;
        QTest::newRow("600 px") << 600 << false << true;
        QTest::newRow("wide") << 1400 << false << true;
        QTest::newRow("600 px inside a popup") << 600 << true << false;
        QTest::newRow("wide inside a popup") << 1400 << true << false;
        QTest::newRow("narrow inside a popup") << 320 << true << false;
    }

    void decision()
    {
        QFETCH(int, width);
        QFETCH(bool, insidePopup);
        QFETCH(bool, shows);
        QCOMPARE(AppScrollBehavior::hideScrollbar(width, insidePopup), !shows);
    }

    void popupsDialogsAndSheetsCountAsPopups()
    {
        QWidget window;
        auto *plain = new QWidget(&window);
        QCOMPARE(AppScrollBehavior::isInsidePopup(plain), false);

        // The dialog has an ordinary window as parent and must still count: the search upwards may
        // not run past it to the main window.
        QDialog dialog(&window);
        auto *inDialog = new QWidget(&dialog);
        QVERIFY(AppScrollBehavior::isInsidePopup(inDialog));

        QMenu menu;
        auto *inMenu = new QWidget(&menu);
        QVERIFY(AppScrollBehavior::isInsidePopup(inMenu));

        // A sheet is a plain child widget that nothing but the mark sets apart. It is marked after
        // its child exists, so the answer has to come from the present state of the parents, not
        // from the time of creation.
        auto *sheet = new QWidget(&window);
        auto *inSheet = new QWidget(sheet);
        AppScrollBehavior::markAsPopup(sheet);
        QVERIFY(AppScrollBehavior::isInsidePopup(inSheet));
        // The mark works downwards only: a sibling of the sheet in the same window is unaffected.
        QVERIFY(!AppScrollBehavior::isInsidePopup(plain));
    }

    void resizingAcrossSixHundredPixelsShowsOrHidesTheBars()
    {
        ScrollWindow stage;
        // Applied before the window has its size, so the policies must follow the later resize.
        AppScrollBehavior::apply(stage.area);
        stage.window.resize(599, 400);
        stage.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QVERIFY(hidesBars(stage.area));
        QVERIFY(!stage.area->verticalScrollBar()->isVisible());

        stage.window.resize(600, 400);
        // Polled because a resize may reach the area only after some turns of the event loop.
        QTRY_VERIFY(showsBars(stage.area));
        QTRY_VERIFY(stage.area->verticalScrollBar()->isVisible());

        stage.window.resize(599, 400);
        QTRY_VERIFY(hidesBars(stage.area));
    }

    void aDialogHasNoBarsHoweverWide()
    {
        QWidget parent;
        QDialog dialog(&parent);
        // Wider than 600 px on purpose further down, so only the dialog can be what hides the
        // bars.
        ScrollWindow stage(&dialog);
        AppScrollBehavior::apply(stage.area);
        dialog.resize(1200, 800);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(hidesBars(stage.area));
    }

    void aMarkedSheetHasNoBars()
    {
        ScrollWindow stage;
        AppScrollBehavior::apply(stage.area);
        stage.window.resize(1000, 600);
        stage.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QVERIFY(showsBars(stage.area));
        // The area's parent is the stage's window, which the layout made it. The mark must act at
        // once on an area already shown with bars, as the next line checks without waiting.
        AppScrollBehavior::markAsPopup(stage.area->parentWidget());
        QVERIFY(hidesBars(stage.area));
    }

    void installedBehaviourManagesEveryNewScrollArea()
    {
        // Nothing here takes this back, so the tests after this one run with the behaviour
        // installed too.
        AppScrollBehavior::install(*qApp);
        AppScrollBehavior::install(*qApp); // a second install changes nothing
        // No apply() this time: the area has to be picked up without being named.
        ScrollWindow stage;
        stage.window.resize(500, 400);
        stage.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QVERIFY(hidesBars(stage.area));
        stage.window.resize(800, 400);
        QTRY_VERIFY(showsBars(stage.area));
    }

    // A page built on its own (its own small window for a while) and then placed in a wide
    // window follows the wide window.
    void anAreaMovedIntoAnotherWindowWithItsParentFollowsIt()
    {
        auto *page = new QWidget;
        auto *pageLayout = new QVBoxLayout(page);
        auto *area = new QScrollArea;
        auto *content = new QWidget;
        content->setMinimumSize(2000, 2000);
        area->setWidget(content);
        pageLayout->addWidget(area);
        page->resize(300, 300);
        AppScrollBehavior::apply(area);
        // Without a parent the page is a window itself, so its 300 px decide even before it is
        // shown.
        QVERIFY(hidesBars(area));

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // Only the page gets a new parent; the area's own parent stays the page. Watching the area
        // alone would miss the move, so the change of window has to be noticed further up.
        layout->addWidget(page);
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(showsBars(area));
    }

    void anUnmanagedAreaKeepsItsOwnersPolicies()
    {
        ScrollWindow stage;
        AppScrollBehavior::setManaged(stage.area, false);
        // Always on is a policy that neither a narrow nor a wide window leads to, so any
        // interference shows.
        stage.area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Must do nothing to an area released from management before.
        AppScrollBehavior::apply(stage.area);
        stage.window.resize(400, 400);
        stage.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QCOMPARE(stage.area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        stage.window.resize(900, 400);
        QTRY_COMPARE(stage.window.width(), 900);
        // Once the width has arrived, whatever the resize still has queued is delivered, so a late
        // change of policy would be caught by the last check.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(stage.area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
};

QTEST_MAIN(ScrollBehaviorTest)
#include "tst_scroll_behavior.moc"
