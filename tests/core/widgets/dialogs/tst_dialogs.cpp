// Dialogs: the width and height rules, the frame's layout, the modal route (barrier, Escape,
// closing, entrance) and the confirmation's result for every way it can end.

#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/dialogs/dialog_fit_scroll_area.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/dialogs/dialog_rules.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/base/motion.h"
#include "support/await.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace vardek;

namespace {

// A top-level window of the given size, shown.
std::unique_ptr<QWidget> openWindow(QSize size)
{
    auto window = std::make_unique<QWidget>();
    window->resize(size);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        qFatal("window not exposed");
    }
    return window;
}

// Returns the first route among the window's children, or null. A test that opens a second dialog
// in the same window must first wait for the old route to go, or it may get that one back.
AppModalRoute *openRoute(QWidget *window)
{
    // The route opens synchronously with the call that shows it.
    return window->findChild<AppModalRoute *>();
}

// Looks through all descendants of root and returns the first exact label match, or null when
// there is none.
AppButton *buttonLabelled(QWidget *root, const QString &label)
{
    for (AppButton *button : root->findChildren<AppButton *>()) {
        if (button->label() == label) {
            return button;
        }
    }
    return nullptr;
}

// A widget that wants a fixed height at any width.
QWidget *block(int height)
{
    // Created without a parent: the frame or route that receives it as content takes it into its
    // own widget tree.
    auto *widget = new QWidget;
    widget->setFixedHeight(height);
    return widget;
}

} // namespace

// The tests go from the inside out: the size and button-run rules as plain functions, then a frame
// on its own, then whole dialogs in a real window. A dialog test opens a window, fetches the
// route, ends it in some way and awaits the task for the result.
class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row. With motion reduced, routes appear and vanish
    // without a transition, so geometry can be checked right after opening. cleanup() drops the
    // override even when a test has failed.
    void init() { setShouldReduceMotion(true); }
    void cleanup() { setShouldReduceMotion(std::nullopt); }

    // The limit is the smaller of the window width less 48 and a base width, never below 0. The
    // base is 520 under 840 and 720 from there on, and a caller's maxWidth takes its place.
    void widthLimit_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("maxWidth");  // 0: none
        QTest::addColumn<int>("expected");
        QTest::newRow("839 wide is narrow") << 839 << 0 << 520;
        QTest::newRow("840 wide is wide") << 840 << 0 << 720;
        QTest::newRow("a large window keeps the base") << 1600 << 0 << 720;
        // 560 - 48 = 512, which is less than the base of 520.
        QTest::newRow("narrow window below the base") << 560 << 0 << 512;
        QTest::newRow("500 wide gives 452 whatever the base") << 500 << 0 << 452;
        QTest::newRow("500 wide with a caller's limit") << 500 << 720 << 452;
        QTest::newRow("maxWidth 720 in a window 600 wide") << 600 << 720 << 552;
        QTest::newRow("a caller's limit below the base") << 1200 << 380 << 380;
        // The caller's limit replaces the base instead of only narrowing it: 1200 - 48 = 1152
        // leaves room for 900, although the base would be 720.
        QTest::newRow("a caller's limit above the base") << 1200 << 900 << 900;
        QTest::newRow("exactly 48 wide") << 48 << 0 << 0;
        // 30 - 48 would be -18, and the result is held at 0.
        QTest::newRow("narrower than 48") << 30 << 0 << 0;
        QTest::newRow("no window at all") << 0 << 420 << 0;
    }

    void widthLimit()
    {
        QFETCH(int, window);
        QFETCH(int, maxWidth);
        QFETCH(int, expected);
        // The table holds plain ints, so 0 stands for an absent limit and is turned into nullopt
        // here.
        QCOMPARE(appDialogWidthLimit(window, maxWidth ? std::optional<int>(maxWidth) : std::nullopt), expected);
    }

    // The limit is the window height times the factor, for example 800 * 0.85 = 680.
    void heightLimit_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("expected");
        QTest::newRow("default share") << 800 << 0.85 << 680;
        QTest::newRow("0.7") << 1000 << 0.7 << 700;
        QTest::newRow("0.92") << 500 << 0.92 << 460;
        QTest::newRow("no height") << 0 << 0.85 << 0;
    }

    void heightLimit()
    {
        QFETCH(int, window);
        QFETCH(double, factor);
        QFETCH(int, expected);
        QCOMPARE(appDialogHeightLimit(window, factor), expected);
    }

    // The run layout works on sizes alone: it returns one rectangle for each size, in the same
    // order, and writes the total height through the pointer.
    void actionsWrapIntoRightAlignedRuns()
    {
        int height = 0;
        // Two buttons fit in 300: one run, its last button on the right edge, 8 px apart.
        QList<QRect> rects = appDialogActionRuns({QSize(100, 44), QSize(120, 44)}, 300, &height);
        // Placed from the right: the last button starts at 300 - 120 = 180, the one before it at
        // 180 - 8 - 100 = 72.
        QCOMPARE(rects, (QList<QRect>{QRect(72, 0, 100, 44), QRect(180, 0, 120, 44)}));
        QCOMPARE(height, 44);

        // A third does not: it starts a second run 8 px below, again on the right edge.
        rects = appDialogActionRuns({QSize(100, 44), QSize(120, 44), QSize(150, 36)}, 300, &height);
        // All three would need 100 + 8 + 120 + 8 + 150 = 386. The third therefore starts at y = 44
        // + 8 = 52 and x = 300 - 150 = 150.
        QCOMPARE(rects[2], QRect(150, 52, 150, 36));
        QCOMPARE(height, 44 + 8 + 36);

        // A button wider than the row still gets a run of its own.
        rects = appDialogActionRuns({QSize(400, 44)}, 300, &height);
        // The right edge still holds, so the excess runs out on the left: 300 - 400 = -100.
        QCOMPARE(rects, (QList<QRect>{QRect(-100, 0, 400, 44)}));
    }

    // Each sum is written in order from top to bottom. For a plain frame that is 24 padding, 16
    // under the title, 8 above the content inside its scroll area, the 100 px block and 16 below.
    // Dense uses 16 and 12 and has no inner 8. A button row adds 44 + 16.
    void frameLayout_data()
    {
        QTest::addColumn<bool>("dense");
        QTest::addColumn<bool>("withActions");
        QTest::addColumn<int>("contentTop");
        QTest::addColumn<int>("height");
        // The title label's own height is measured in the test and added to these.
        QTest::newRow("plain, no actions") << false << false << 24 + 16 << 24 + 16 + 8 + 100 + 16;
        QTest::newRow("plain, with actions") << false << true << 24 + 16 << 24 + 16 + 8 + 100 + 16 + 44 + 16;
        QTest::newRow("dense, no actions") << true << false << 16 + 12 << 16 + 12 + 100 + 16;
        QTest::newRow("dense, with actions") << true << true << 16 + 12 << 16 + 12 + 100 + 16 + 44 + 16;
    }

    void frameLayout()
    {
        QFETCH(bool, dense);
        QFETCH(bool, withActions);
        QFETCH(int, contentTop);
        QFETCH(int, height);
        QList<QWidget *> actions;
        if (withActions) {
            actions.append(new AppButton(QStringLiteral("OK"), AppButtonVariant::primary, [] {}));
        }
        AppDialogFrame frame(QStringLiteral("Title"), block(100), actions);
        frame.setDense(dense);
        // The title's height depends on its width, so it is measured at the width inside the
        // padding: 552 for a plain frame, 568 for a dense one. setDense has to come first for the
        // frame to be in its final state.
        const int title = frame.titleLabel()->heightForWidth(600 - 2 * (dense ? 16 : 24));
        // No route sizes the frame here, so the test gives it the height it asks for at this
        // width.
        frame.resize(600, frame.heightForWidth(600));
        frame.show();
        QCOMPARE(frame.height(), height + title);
        QCOMPARE(frame.contentRect().top(), contentTop + title);
        QCOMPARE(frame.contentRect().left(), dense ? 16 : 24);
        QCOMPARE(frame.contentRect().width(), 600 - 2 * (dense ? 16 : 24));
        if (withActions) {
            // 16 px under the content, at the bottom right inside the padding.
            QCOMPARE(frame.actionsRect().top(), frame.contentRect().bottom() + 1 + 16);
            // The - 1 has the same cause: right() names the last column inside the button, 575 for
            // a plain frame.
            QCOMPARE(actions[0]->geometry().right(), 600 - (dense ? 16 : 24) - 1);
            QCOMPARE(actions[0]->geometry().bottom(), frame.height() - 16 - 1);
        } else {
            QVERIFY(frame.actionsRect().isNull());
        }
    }

    void iconBadgeSitsLeftOfTheTitle()
    {
        AppDialogFrame frame(QStringLiteral("Title"), block(20));
        frame.setIcon(QIcon(QStringLiteral(":/vardek/widgets/check.svg")));
        frame.resize(520, frame.heightForWidth(520));
        // 24 padding, the 40 px badge and a 12 px gap put the title at x = 76.
        QCOMPARE(frame.titleLabel()->x(), 24 + 40 + 12);
        // The header is at least as tall as the 40 px badge.
        QVERIFY(frame.contentRect().top() >= 24 + 40 + 16);
    }

    void tallContentScrollsInsideTheHeightLimit()
    {
        AppDialogFrame frame(QStringLiteral("Title"), block(2000), {new AppButton(QStringLiteral("OK"), AppButtonVariant::primary, [] {})});
        // A window 1000 wide gives the 720 base, and 2000 px of content runs into the height limit
        // of 800 * 0.85 = 680.
        const QSize size = frame.sizeIn(QSize(1000, 800));
        QCOMPARE(size, QSize(720, 680));
        frame.resize(size);
        frame.show();
        QVERIFY(frame.scrollArea());
        // The content gets what is left and scrolls; the buttons stay at the bottom.
        QVERIFY(frame.contentRect().height() < 2000);
        QCOMPARE(frame.actionsRect().bottom(), 680 - 16 - 1);
        // The bar itself is hidden, but its range must still exist, as that is what makes the
        // content scrollable.
        QVERIFY(frame.scrollArea()->verticalScrollBar()->maximum() > 0);
        QCOMPARE(frame.scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(frame.scrollArea()->topPadding(), 8);

        frame.setDense(true);
        QCOMPARE(frame.scrollArea()->topPadding(), 0);
        frame.setScrollable(false);
        QVERIFY(!frame.scrollArea());
        // Turning scrolling off removes the scroll area, so the content has to be moved back to
        // the frame; left inside, it would be lost with its old parent.
        QCOMPARE(frame.content()->parentWidget(), &frame);
    }

    void shortContentShrinksTheFrame()
    {
        AppDialogFrame frame(QStringLiteral("Title"), block(40));
        const QSize size = frame.sizeIn(QSize(1000, 800));
        QCOMPARE(size.width(), 720);
        QCOMPARE(size.height(), frame.heightForWidth(720));
        // Padding, gaps and the 40 px block take 24 + 16 + 8 + 40 + 16 = 104, so the title has
        // just under 96 px left before this fails.
        QVERIFY(size.height() < 200);
        // The caller's limit and the height factor.
        frame.setMaxWidth(380);
        QCOMPARE(frame.sizeIn(QSize(1000, 800)).width(), 380);
        AppDialogFrame tall(QStringLiteral("Title"), block(2000));
        tall.setHeightFactor(0.5);
        // 800 * 0.5 = 400; the content is far taller, so the factor alone decides the height.
        QCOMPARE(tall.sizeIn(QSize(1000, 800)).height(), 400);
    }

    void routeCoversTheWindowAndCentresTheFrame()
    {
        auto window = openWindow(QSize(1000, 700));
        // Filled in by the builder, which runs inside showAppDialog, so the pointer is set by the
        // time that call returns.
        AppDialogFrame *frame = nullptr;
        const AppModalBuilder builder = [&](AppModalRoute &) {
            frame = new AppDialogFrame(QStringLiteral("Hello"), block(60));
            return frame;
        };
        auto task = showAppDialog(window.get(), builder);
        AppModalRoute *route = openRoute(window.get());
        QVERIFY(route);
        QVERIFY(route->isVisible());
        QCOMPARE(route->windowModality(), Qt::WindowModal);
        // The route is a window of its own, so both geometries are in screen coordinates and can
        // be compared directly.
        QCOMPARE(route->geometry(), window->geometry());
        QCOMPARE(frame->width(), 720);
        QCOMPARE(frame->geometry().center().x(), route->rect().center().x());
        QCOMPARE(frame->geometry().center().y(), route->rect().center().y());
        QCOMPARE(AppModalRoute::of(frame), route);

        // The window shrinks below 840: the rule gives 520.
        window->resize(800, 700);
        // The route follows the window's resize through events. Once its size matches, the frame
        // must already have its new width, which is why the next check does not wait.
        QTRY_COMPARE(route->size(), QSize(800, 700));
        QCOMPARE(frame->width(), 520);

        route->closeWith();
        QCOMPARE(test::await(std::move(task)), std::nullopt);
    }

    void dialogResultIsTheClosingValueOfTheAskedType()
    {
        auto window = openWindow(QSize(900, 600));
        const AppModalBuilder builder = [](AppModalRoute &) { return block(10); };

        auto number = showAppDialog<int>(window.get(), builder);
        openRoute(window.get())->closeWith(42);
        QCOMPARE(test::await(std::move(number)), std::optional<int>(42));
        // The closed route goes away from the event loop. Without this wait, openRoute below could
        // return it instead of the second dialog's route.
        QTRY_VERIFY(!window->findChild<AppModalRoute *>());

        // A value of another type reads as no value.
        auto text = showAppDialog<QString>(window.get(), builder);
        // QVariant could convert 42 to the text "42"; the result must stay empty instead, because
        // the stored type is not the one asked for.
        openRoute(window.get())->closeWith(42);
        QCOMPARE(test::await(std::move(text)), std::nullopt);
    }

    void resultArrivesFromTheEventLoop()
    {
        auto window = openWindow(QSize(900, 600));
        const AppModalBuilder builder = [](AppModalRoute &) { return block(10); };
        // Built by hand, without showAppDialog, to reach the route's own result. The page has to
        // be set before present().
        auto *route = new AppModalRoute(window.get(), {});
        route->setPage(builder(*route));
        route->present();
        // The future is held separately because the route may already be gone when the result is
        // read.
        const SharedFuture<std::optional<QVariant>> result = route->result();
        route->closeWith(true);
        // Not inside the call that closed it…
        QVERIFY(!result.isReady());
        // …and the first close wins.
        route->closeWith(false);
        QTRY_VERIFY(result.isReady());
        QCOMPARE(result.value(), std::optional<QVariant>(QVariant(true)));
    }

    void confirmResult_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("expected");
        QTest::newRow("confirm button") << QStringLiteral("confirm") << true;
        QTest::newRow("confirm by keyboard") << QStringLiteral("confirm-key") << true;
        QTest::newRow("cancel button") << QStringLiteral("cancel") << false;
        QTest::newRow("Escape") << QStringLiteral("escape") << false;
        QTest::newRow("click on the barrier") << QStringLiteral("barrier") << false;
        QTest::newRow("closing the dialog window") << QStringLiteral("close") << false;
        QTest::newRow("closing the window under it") << QStringLiteral("close-window") << false;
        QTest::newRow("the window is destroyed") << QStringLiteral("destroy-window") << false;
    }

    // The confirmation answers with a plain bool, so each way of ending it other than the confirm
    // button must come out as false, and the task must finish even when the window disappears.
    void confirmResult()
    {
        QFETCH(QString, how);
        QFETCH(bool, expected);
        auto window = openWindow(QSize(1000, 700));
        auto task = showAppConfirmDialog(window.get(), QStringLiteral("Log out?"),
                                         QStringLiteral("You can sign back in at any time."), QStringLiteral("Log out"),
                                         QStringLiteral("Cancel"), true);
        AppModalRoute *route = openRoute(window.get());
        QVERIFY(route);
        AppButton *confirm = buttonLabelled(route, QStringLiteral("Log out"));
        AppButton *cancel = buttonLabelled(route, QStringLiteral("Cancel"));
        QVERIFY(confirm && cancel);

        if (how == u"confirm") {
            QTest::mouseClick(confirm, Qt::LeftButton);
        } else if (how == u"confirm-key") {
            confirm->setFocus(Qt::TabFocusReason);
            QTest::keyClick(confirm, Qt::Key_Return);
        } else if (how == u"cancel") {
            QTest::mouseClick(cancel, Qt::LeftButton);
        } else if (how == u"escape") {
            // Key events go to the focused widget in real use, so Escape is sent there and has to
            // find its way to the route; the route itself serves when nothing has focus.
            QTest::keyClick(route->focusWidget() ? route->focusWidget() : route, Qt::Key_Escape);
        } else if (how == u"barrier") {
            QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
        } else if (how == u"close") {
            route->close();
        } else if (how == u"close-window") {
            window->close();
        } else if (how == u"destroy-window") {
            // Deletes the route and its buttons along with the window. From here on route, confirm
            // and cancel dangle, and the task must still finish.
            window.reset();
        }
        QCOMPARE(test::await(std::move(task)), expected);
        // The window pointer is null after the destroy-window row, where there is nothing left to
        // search.
        if (window) {
            QTRY_VERIFY(!window->findChild<AppModalRoute *>());
        }
    }

    void confirmButtons_data()
    {
        QTest::addColumn<bool>("destructive");
        QTest::addColumn<int>("confirmVariant");
        QTest::newRow("destructive uses the danger button") << true << int(AppButtonVariant::danger);
        QTest::newRow("otherwise the primary button") << false << int(AppButtonVariant::primary);
    }

    void confirmButtons()
    {
        QFETCH(bool, destructive);
        QFETCH(int, confirmVariant);
        auto window = openWindow(QSize(1000, 700));
        auto task = showAppConfirmDialog(window.get(), QStringLiteral("Cancel enrollment?"), QStringLiteral("Sure?"),
                                         QStringLiteral("Cancel enrollment"), QStringLiteral("Keep"), destructive);
        AppModalRoute *route = openRoute(window.get());
        // The page is what the route shows; the cast gives null if the confirmation is built from
        // something other than a dialog frame.
        auto *frame = qobject_cast<AppDialogFrame *>(route->page());
        QVERIFY(frame);
        QCOMPARE(styledTextOf(frame->titleLabel()), QStringLiteral("Cancel enrollment?"));
        QVERIFY(!frame->isScrollable());
        QVERIFY(!frame->hasIcon());
        QCOMPARE(frame->width(), 720);
        // Cancel first (tertiary), then the confirm button, on one run at the right.
        const QList<QWidget *> actions = frame->actions();
        QCOMPARE(actions.size(), 2);
        auto *keep = qobject_cast<AppButton *>(actions[0]);
        auto *confirm = qobject_cast<AppButton *>(actions[1]);
        QCOMPARE(keep->label(), QStringLiteral("Keep"));
        QCOMPARE(keep->variant(), AppButtonVariant::tertiary);
        QCOMPARE(confirm->label(), QStringLiteral("Cancel enrollment"));
        QCOMPARE(int(confirm->variant()), confirmVariant);
        QVERIFY(keep->geometry().right() < confirm->geometry().left());
        QCOMPARE(keep->geometry().top(), confirm->geometry().top());

        QTest::mouseClick(keep, Qt::LeftButton);
        QCOMPARE(test::await(std::move(task)), false);
    }

    void confirmDefaultsToCancel()
    {
        auto window = openWindow(QSize(700, 500));
        // Leaves out the cancel label and the destructive flag, so the checks below pin their
        // defaults: "Cancel" and the primary button.
        auto task = showAppConfirmDialog(window.get(), QStringLiteral("Publish course?"),
                                         QStringLiteral("“Intro” will be available for enrollment."),
                                         QStringLiteral("Publish"));
        AppModalRoute *route = openRoute(window.get());
        QVERIFY(buttonLabelled(route, QStringLiteral("Cancel")));
        QCOMPARE(buttonLabelled(route, QStringLiteral("Publish"))->variant(), AppButtonVariant::primary);
        // The window is 700 wide, below 840, so the base is 520.
        QCOMPARE(route->page()->width(), 520);
        QTest::mouseClick(buttonLabelled(route, QStringLiteral("Publish")), Qt::LeftButton);
        QCOMPARE(test::await(std::move(task)), true);
    }

    void nonDismissibleDialogClosesOnlyThroughItsActions()
    {
        auto window = openWindow(QSize(900, 600));
        // The builder receives the route so that its button can close it. Capturing it by
        // reference holds because the button sits in that route's page.
        const AppModalBuilder builder = [](AppModalRoute &route) {
            return new AppDialogFrame(QStringLiteral("Working"), block(20),
                                      {new AppButton(QStringLiteral("Done"), AppButtonVariant::primary,
                                                     [&route] { route.closeWith(QStringLiteral("done")); })});
        };
        // The last argument turns off dismissal, which covers the barrier, Escape and close()
        // alike.
        auto task = showAppDialog<QString>(window.get(), builder, false);
        AppModalRoute *route = openRoute(window.get());
        QVERIFY(!route->isBarrierDismissible());
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(route, Qt::Key_Escape);
        route->close();
        // A close might take effect from the event loop, so events run for a while before the test
        // concludes that nothing happened.
        test::processEventsFor(std::chrono::milliseconds(50));
        QVERIFY(route->isVisible());
        QVERIFY(!route->isClosing());

        QTest::mouseClick(buttonLabelled(route, QStringLiteral("Done")), Qt::LeftButton);
        QCOMPARE(test::await(std::move(task)), std::optional<QString>(QStringLiteral("done")));
    }

    void clickInsideTheDialogDoesNotDismiss()
    {
        auto window = openWindow(QSize(900, 600));
        const AppModalBuilder builder = [](AppModalRoute &) { return new AppDialogFrame(QStringLiteral("Hi"), block(80)); };
        auto task = showAppDialog(window.get(), builder);
        AppModalRoute *route = openRoute(window.get());
        // Four pixels in from the page's corner is inside the frame's padding. The click is sent
        // to the route itself, which must tell from the position that it is not on the barrier.
        const QPoint inside = route->page()->geometry().topLeft() + QPoint(4, 4);
        QTest::mouseClick(route, Qt::LeftButton, {}, inside);
        test::processEventsFor(std::chrono::milliseconds(30));
        QVERIFY(!route->isClosing());
        route->closeWith();
        QCOMPARE(test::await(std::move(task)), std::nullopt);
    }

    void entranceFadesAndScalesUnlessMotionIsReduced()
    {
        // Undoes what init() set, since this test needs the real transition.
        setShouldReduceMotion(false);
        auto window = openWindow(QSize(900, 600));
        const AppModalBuilder builder = [](AppModalRoute &) { return new AppDialogFrame(QStringLiteral("Hi"), block(80)); };
        auto task = showAppDialog(window.get(), builder);
        AppModalRoute *route = openRoute(window.get());
        // Starts hidden, drawn through the transition, and ends fully shown without it.
        QVERIFY(route->transitionProgress() < 0.5);
        // The effect on the page draws the transition. It must be gone at the end, as asserted
        // below, so that a settled dialog is painted directly.
        QVERIFY(route->page()->graphicsEffect());
        QTRY_COMPARE_WITH_TIMEOUT(route->transitionProgress(), 1.0, 2000);
        QVERIFY(!route->page()->graphicsEffect());
        // Closing runs it back before the window goes.
        route->closeWith();
        // closeWith() starts the way out and returns at once, so the route is still on screen
        // here. The result and the removal are awaited separately.
        QVERIFY(route->isVisible());
        QCOMPARE(test::await(std::move(task)), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!window->findChild<AppModalRoute *>(), 2000);
    }

    void reducedMotionShowsAndRemovesAtOnce()
    {
        auto window = openWindow(QSize(900, 600));
        const AppModalBuilder builder = [](AppModalRoute &) { return new AppDialogFrame(QStringLiteral("Hi"), block(80)); };
        auto task = showAppDialog(window.get(), builder);
        AppModalRoute *route = openRoute(window.get());
        QCOMPARE(route->transitionProgress(), 1.0);
        QVERIFY(!route->page()->graphicsEffect());
        route->closeWith();
        // No waiting in between: with motion reduced, the route is hidden before closeWith()
        // returns.
        QVERIFY(!route->isVisible());
        QCOMPARE(test::await(std::move(task)), std::nullopt);
    }

    void barrierIsBlackAt54Percent()
    {
        auto window = openWindow(QSize(900, 600));
        const AppModalBuilder builder = [](AppModalRoute &) { return new AppDialogFrame(QStringLiteral("Hi"), block(80)); };
        auto task = showAppDialog(window.get(), builder);
        AppModalRoute *route = openRoute(window.get());
        QImage image(route->size(), QImage::Format_ARGB32_Premultiplied);
        // A transparent start means the corner pixel holds the barrier's own colour and alpha,
        // with nothing of the window behind mixed in.
        image.fill(Qt::transparent);
        route->render(&image);
        const QColor corner = image.pixelColor(2, 2);
        // 0x8A is 138, and 138 / 255 is about 0.54.
        QCOMPARE(corner.alpha(), 0x8A);
        QCOMPARE(corner.red(), 0);
        // The surface is white.
        QCOMPARE(image.pixelColor(route->page()->geometry().center()), QColor(Qt::white));
        route->closeWith();
        test::await(std::move(task));
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
