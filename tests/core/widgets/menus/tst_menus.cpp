// Popup menus, the account menu and the sheet menu: placement and size rules, choosing by mouse
// and keyboard, what is reported and when nothing is, and the rows of the sheet.

#include "core/theme/app_theme.h"
#include "core/widgets/brand/app_user_avatar.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/shell/presentation/menu_account.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/menus/menu_popup.h"
#include "core/widgets/menus/menu_rules.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/menus/sheet_menu.h"
#include "core/widgets/pages/workspace_views.h"
#include "support/await.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace vardek;

namespace {

// Exercises menu code on two levels: plain functions that compute rectangles, limits and colours
// are checked from data tables, while real widgets are shown, clicked and typed at. The popup
// tests share a path: menuFixture() shows a window with a button, opening the menu runs the
// builder, and entryOf() picks an entry by index for the simulated input. The callbacks write into
// the fixture's log; since a report arrives through the event loop, tests wait for it or let
// events run before asserting that none came. The window is the button's parent and owns it, so
// the fixture keeps only a plain pointer.
struct Fixture {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    AppPopupMenuButton *button = nullptr;
    QStringList log;
    int builds = 0;
};

// A window with a menu button at (100, 60) whose menu has: "a", a disabled "b", "c"; taps and
// reports are logged in order.
std::unique_ptr<Fixture> menuFixture()
{
    auto f = std::make_unique<Fixture>();
    // The lambdas outlive this function, so they capture the heap object's address. That address
    // stays the same when the unique_ptr is handed to the caller.
    Fixture *raw = f.get();
    f->button = new AppPopupMenuButton(
        [raw] {
            // Counts builder runs, which lets a test tell "built and discarded" from "never
            // built".
            ++raw->builds;
            auto *a = new AppPopupMenuItem(QStringLiteral("a"), QStringLiteral("Alpha"));
            // Only "a" logs its tap, so choosing "c" leaves a single "selected c" in the log. The
            // item is also the context object, so the connection ends with it.
            QObject::connect(a, &AppPopupMenuItem::tapped, a, [raw] { raw->log << QStringLiteral("tap a"); });
            auto *b = new AppPopupMenuItem(QStringLiteral("b"), QStringLiteral("Beta"));
            // The disabled entry sits between two enabled ones, so that moving the focus from 0
            // has to jump over index 1 to reach 2.
            b->setEnabled(false);
            auto *c = new AppPopupMenuItem(QStringLiteral("c"), QStringLiteral("Gamma"));
            return QList<AppMenuEntry *>{a, b, c};
        },
        [raw](const QVariant &value) { raw->log << QStringLiteral("selected ") + value.toString(); }, f->window.get());
    f->button->move(100, 60);
    f->window->resize(800, 600);
    f->window->show();
    // Global positions, focus and clicks are only meaningful once the window is on screen. QVERIFY
    // cannot be used here because it expands to a plain return, and this function returns a value;
    // hence qFatal, which aborts the whole run.
    if (!QTest::qWaitForWindowExposed(f->window.get())) {
        qFatal("window not exposed");
    }
    return f;
}

template <typename T>
T *entryOf(AppPopupMenu *menu, int index)
{
    // value() gives null for an index out of range and qobject_cast gives null for another type,
    // so a wrong index or T yields null. Most callers use the result unchecked; keep the indexes
    // in step with the builder's list.
    return qobject_cast<T *>(menu->entries().value(index));
}

// Passed as the builder of the account button, so it has to return newly made entries on each
// call. Tests address them by position: 0 header, 1 and 4 dividers, 2 account, 3 password, 5
// logout. Inserting an entry shifts those indexes.
QList<AppMenuEntry *> accountEntries()
{
    QIcon icon(QStringLiteral(":/vardek/widgets/check.svg"));
    return {new AppAccountMenuHeader(QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.org"), QStringLiteral("Ada")),
            new AppAccountMenuDivider,
            new AppAccountMenuAction(QStringLiteral("account"), icon, QStringLiteral("Account")),
            new AppAccountMenuAction(QStringLiteral("password"), icon, QStringLiteral("Change password")),
            new AppAccountMenuDivider,
            new AppAccountMenuAction(QStringLiteral("logout"), icon, QStringLiteral("Log out"), true)};
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data is not a test itself: it fills
// the table for the slot of the same name, which then runs once per row, with init() and cleanup()
// around each run.
class TestMenus : public QObject {
    Q_OBJECT

private slots:
    // Reduced motion is forced for each run, so the tests do not depend on the setting of the
    // machine. cleanup() takes the forced value away again, also after a failed check.
    void init() { setShouldReduceMotion(true); }
    void cleanup() { setShouldReduceMotion(std::nullopt); }

    // ---- rules ----------------------------------------------------------------------------

    void anchorRect_data()
    {
        // The position travels as an int and is cast back in the test, so the enum needs no
        // metatype registration for QFETCH.
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("iconForm");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QRect>("expected");
        const QRect anchor(100, 50, 40, 40);
        // The result is the anchor moved, with its size unchanged. The bottom edge is at 50 + 40 =
        // 90; the 8 px of bottom padding are taken off, giving a top of 82, a shift of 32.
        QTest::newRow("under an icon button: 8 px above its bottom")
            << int(AppMenuPosition::under) << true << QPoint() << anchor.translated(0, 32);
        QTest::newRow("under a widget anchor: at its bottom") << int(AppMenuPosition::under) << false << QPoint()
                                                              << anchor.translated(0, 40);
        QTest::newRow("under, with an offset") << int(AppMenuPosition::under) << false << QPoint(0, 8)
                                               << anchor.translated(0, 48);
        // The icon form is set here too, yet the shift is just the offset (3, 4): the padding
        // counts only for the position under the anchor.
        QTest::newRow("over the anchor") << int(AppMenuPosition::over) << true << QPoint(3, 4) << anchor.translated(3, 4);
    }

    void anchorRect()
    {
        QFETCH(int, position);
        QFETCH(bool, iconForm);
        QFETCH(QPoint, offset);
        QFETCH(QRect, expected);
        // The rectangle repeats the one in the data function, where the expected values are
        // derived from it; change both together.
        QCOMPARE(appMenuAnchorRect(QRect(100, 50, 40, 40), offset, AppMenuPosition(position), iconForm,
                                   QMargins(8, 8, 8, 8)),
                 expected);
    }

    void constraints_data()
    {
        QTest::addColumn<bool>("given");
        QTest::addColumn<bool>("match");
        QTest::addColumn<int>("anchorWidth");
        QTest::addColumn<int>("minWidth");
        QTest::addColumn<int>("maxWidth");
        QTest::newRow("none: the default width limits") << false << false << 40 << 112 << 280;
        QTest::newRow("given: as given") << true << false << 40 << 240 << 280;
        // The given range is 240 to 280. Matching raises the minimum to 400, and the maximum has
        // to rise with it, or the minimum would exceed the maximum.
        QTest::newRow("matched, wide anchor beyond the maximum") << true << true << 400 << 400 << 400;
        // Matching may also lower the minimum: 240 becomes 200, while the maximum of 280 still
        // leaves room for wider content.
        QTest::newRow("matched, narrow anchor keeps the maximum") << true << true << 200 << 200 << 280;
        // Without given limits the defaults of 112 and 280 play no part in matching: both ends
        // become 150.
        QTest::newRow("matched without limits: exactly the anchor") << false << true << 150 << 150 << 150;
    }

    void constraints()
    {
        QFETCH(bool, given);
        QFETCH(bool, match);
        QFETCH(int, anchorWidth);
        QFETCH(int, minWidth);
        QFETCH(int, maxWidth);
        // The heights 10 and 500 differ from the defaults, so the checks below show that they are
        // passed through. Matching concerns the width alone and leaves them as they are.
        const std::optional<AppMenuConstraints> limits =
            given ? std::optional(AppMenuConstraints{240, 280, 10, 500}) : std::nullopt;
        const AppMenuConstraints result = appMenuConstraints(limits, match, anchorWidth);
        QCOMPARE(result.minWidth, minWidth);
        QCOMPARE(result.maxWidth, maxWidth);
        QCOMPARE(result.minHeight, given ? 10 : 0);
        QCOMPARE(result.maxHeight, given ? 500 : QWIDGETSIZE_MAX);
    }

    void topLeft_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("menu");
        QTest::addColumn<QPoint>("expected");
        // In each row the menu's top starts from the top of the anchor rectangle, not its bottom.
        // The shift for a menu under its anchor has to be in the rectangle already, as
        // appMenuAnchorRect() puts it there.
        const QSize menu(200, 100);
        QTest::newRow("more room right: left edges meet") << QRect(100, 50, 40, 40) << menu << QPoint(100, 50);
        // The anchor spans x 700 to 740 in a window 800 wide: 700 px are free on its left and 60
        // on its right. The menu therefore ends at 740 and starts at 740 - 200 = 540.
        QTest::newRow("more room left: right edges meet") << QRect(700, 50, 40, 40) << menu << QPoint(540, 50);
        // Starting at 560 the menu would end at 660. The lowest allowed bottom is 600 - 8 = 592,
        // so the top moves up to 592 - 100 = 492.
        QTest::newRow("kept 8 px inside the bottom") << QRect(100, 560, 40, 40) << menu << QPoint(100, 492);
        QTest::newRow("kept 8 px inside the left") << QRect(2, 50, 10, 10) << QSize(200, 100) << QPoint(8, 50);
        // Both limits cannot hold here: keeping the right edge inside would need x = 800 - 8 - 900
        // = -108. The left and top limits win, so the menu overflows to the right and the bottom.
        QTest::newRow("larger than the window keeps its corner in view")
            << QRect(100, 50, 40, 40) << QSize(900, 700) << QPoint(8, 8);
    }

    void topLeft()
    {
        QFETCH(QRect, anchor);
        QFETCH(QSize, menu);
        QFETCH(QPoint, expected);
        QCOMPARE(appMenuTopLeft(anchor, menu, QRect(0, 0, 800, 600)), expected);
    }

    void overlays_data()
    {
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<double>("itemAlpha");
        QTest::addColumn<double>("actionAlpha");
        QTest::newRow("rest") << false << false << 0.0 << 0.0;
        QTest::newRow("hovered or focused") << false << true << 0.35 << 0.4;
        // Pressed goes with hovered here, and the pressed strength wins for an item. An account
        // action has no pressed state, so it stays at its hover strength of 0.4.
        QTest::newRow("pressed") << true << true << 0.55 << 0.4;
    }

    void overlays()
    {
        QFETCH(bool, pressed);
        QFETCH(bool, hovered);
        QFETCH(double, itemAlpha);
        QFETCH(double, actionAlpha);
        const QColor item = itemOverlay(pressed, hovered);
        // QColor::rgb() leaves the alpha out, so colour and strength are checked separately. The
        // base colour is expected even at rest, where the alpha is 0.
        QCOMPARE(item.rgb(), AppColors::accentSoft.rgb());
        // Alpha is compared as a rounded byte: 0.35 * 255 = 89.25 gives 89, and 0.55 * 255 =
        // 140.25 gives 140.
        QCOMPARE(item.alpha(), qRound(itemAlpha * 255));
        // The destructive flag changes the colour but not the strength.
        for (bool destructive : {false, true}) {
            const QColor action = appAccountActionBackground(destructive, hovered);
            QCOMPARE(action.rgb(), (destructive ? AppColors::dangerSoft : AppColors::accentSoft).rgb());
            QCOMPARE(action.alpha(), qRound(actionAlpha * 255));
        }
    }

    // ---- the popup menu button -------------------------------------------------------------

    void clickOpensUnderTheIconAndAnItemIsChosenByMouse()
    {
        auto f = menuFixture();
        QCOMPARE(f->button->size(), QSize(40, 40));
        QCOMPARE(f->button->toolTip(), QStringLiteral("Show menu"));
        QTest::mouseClick(f->button, Qt::LeftButton);
        AppPopupMenu *menu = f->button->menu();
        QVERIFY(menu && menu->isVisible());
        QVERIFY(f->button->isMenuOpen());
        // Its top touches the icon: 8 px (half the padding) above the button's bottom edge.
        const QRect anchor(f->button->mapToGlobal(QPoint(0, 0)), f->button->size());
        // QRect::bottom() is the last row inside the rectangle, one less than the edge, hence the
        // + 1. In window coordinates the button ends at 60 + 40 = 100, so the surface starts at
        // 92.
        QCOMPARE(menu->surfaceGeometry().top(), anchor.bottom() + 1 - 8);
        QCOMPARE(menu->surfaceGeometry().left(), anchor.left());
        QVERIFY(menu->surfaceGeometry().width() >= 112);

        QTest::mouseClick(entryOf<AppPopupMenuItem>(menu, 2), Qt::LeftButton);
        // The button counts as closed as soon as the item is clicked, while the report and the
        // hiding of the popup may come later. That is why this check is immediate and the next two
        // wait.
        QVERIFY(!f->button->isMenuOpen());
        QTRY_COMPARE(f->log, QStringList{QStringLiteral("selected c")});
        QTRY_VERIFY(!menu->isVisible());
    }

    void itemTapRunsBeforeTheReport()
    {
        auto f = menuFixture();
        // The choice is delivered twice, to the callback given to the constructor and as this
        // signal. The spy makes sure that one click emits it once.
        QSignalSpy selected(f->button, &AppPopupMenuButton::selected);
        f->button->openMenu();
        QTest::mouseClick(entryOf<AppPopupMenuItem>(f->button->menu(), 0), Qt::LeftButton);
        // The report comes from the event loop, after the item's own action.
        QCOMPARE(f->log, QStringList{QStringLiteral("tap a")});
        QTRY_COMPARE(f->log, (QStringList{QStringLiteral("tap a"), QStringLiteral("selected a")}));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected[0][0].toString(), QStringLiteral("a"));
    }

    void keyboardOpensMovesAndChooses()
    {
        auto f = menuFixture();
        f->button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f->button, Qt::Key_Return);
        AppPopupMenu *menu = f->button->menu();
        QVERIFY(menu);
        // Opened by keyboard: the first item has the focus; Down skips the disabled one.
        QTRY_VERIFY(entryOf<QWidget>(menu, 0)->hasFocus());
        // Keys go to whatever widget has the focus, so each step starts from where the previous
        // one really ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(entryOf<QWidget>(menu, 2)->hasFocus());
        // …and wraps around.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(entryOf<QWidget>(menu, 0)->hasFocus());
        // Wrapping works backwards as well: Up on the first entry leads to the last.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QVERIFY(entryOf<QWidget>(menu, 2)->hasFocus());
        // The focused item is tinted like a hovered one, so a keyboard user can see where they
        // are.
        QVERIFY(entryOf<AppPopupMenuItem>(menu, 2)->overlay().alpha() > 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(f->log, QStringList{QStringLiteral("selected c")});
    }

    void spaceOnAnItemChooses()
    {
        auto f = menuFixture();
        f->button->openMenu(true);
        // The key is sent to the entry itself, so this test does not depend on the focus having
        // arrived.
        QTest::keyClick(entryOf<QWidget>(f->button->menu(), 0), Qt::Key_Space);
        QTRY_COMPARE(f->log, (QStringList{QStringLiteral("tap a"), QStringLiteral("selected a")}));
    }

    void dismissingReportsNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("click outside") << QStringLiteral("outside");
        QTest::newRow("the anchor's page is hidden") << QStringLiteral("hide");
        QTest::newRow("the button is destroyed") << QStringLiteral("destroy");
    }

    void dismissingReportsNothing()
    {
        // The row's string selects the branch below. A new row needs its own branch; without one
        // nothing would close the menu and the wait further down would time out.
        QFETCH(QString, how);
        auto f = menuFixture();
        f->button->openMenu(true);
        // The menu may be destroyed on the way, for instance with its button. QPointer then turns
        // null instead of dangling, and the wait below accepts a destroyed menu as well as a
        // hidden one.
        QPointer<AppPopupMenu> menu = f->button->menu();
        QVERIFY(menu);
        if (how == u"escape") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else if (how == u"outside") {
            // Through the window system, as a real click arrives.
            QTest::mouseClick(f->window->windowHandle(), Qt::LeftButton, {}, QPoint(700, 500));
        } else if (how == u"hide") {
            f->button->hide();
        } else if (how == u"destroy") {
            // Deleting the button also removes it from the window's children, so the window will
            // not delete it again. The pointer is cleared because the check after the wait looks
            // at it.
            delete f->button;
            f->button = nullptr;
        }
        QTRY_VERIFY(!menu || !menu->isVisible());
        if (f->button) {
            QVERIFY(!f->button->isMenuOpen());
        }
        // Reports arrive through the event loop, so an empty log right after the dismissal would
        // prove nothing. Events run for 30 ms to give a wrong report the chance to show up.
        test::processEventsFor(std::chrono::milliseconds(30));
        QCOMPARE(f->log, QStringList());
    }

    void disabledItemCannotBeChosenOrFocused()
    {
        auto f = menuFixture();
        f->button->openMenu();
        AppPopupMenu *menu = f->button->menu();
        auto *disabled = entryOf<AppPopupMenuItem>(menu, 1);
        QVERIFY(!disabled->isChoosable());
        QCOMPARE(disabled->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(entryOf<AppPopupMenuItem>(menu, 0)->cursor().shape(), Qt::PointingHandCursor);
        // The faded text is set in the palette's Disabled group: 0.38 * 255 = 96.9, rounded to 97.
        QCOMPARE(disabled->palette().color(QPalette::Disabled, QPalette::WindowText).alpha(), qRound(0.38 * 255));
        QTest::mouseClick(disabled, Qt::LeftButton);
        test::processEventsFor(std::chrono::milliseconds(30));
        // A click on a disabled entry counts neither as a choice nor as a click outside, so the
        // menu stays open.
        QVERIFY(menu->isVisible());
        QCOMPARE(f->log, QStringList());
        // Qt does not give the focus to a disabled widget, even when asked directly.
        disabled->setFocus();
        QVERIFY(!disabled->hasFocus());
    }

    void emptyBuilderOpensNothing()
    {
        auto f = menuFixture();
        f->button->setItemBuilder([] { return QList<AppMenuEntry *>(); });
        QTest::mouseClick(f->button, Qt::LeftButton);
        // An empty list leaves menu() null; no empty popup is created.
        QVERIFY(!f->button->menu());
        QVERIFY(!f->button->isMenuOpen());
    }

    void disabledAnchorOpensNothing()
    {
        auto f = menuFixture();
        f->button->setMenuEnabled(false);
        QTest::mouseClick(f->button, Qt::LeftButton);
        QTest::keyClick(f->button, Qt::Key_Return);
        QVERIFY(!f->button->menu());
        // The builder must not run at all for a disabled button, by mouse or by keyboard; a menu
        // built and then dropped would make this 1.
        QCOMPARE(f->builds, 0);
    }

    void everyOpeningBuildsTheEntriesAfresh()
    {
        auto f = menuFixture();
        f->button->openMenu();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The first menu has to be closed before the button is opened again, so that the count of
        // 2 stands for two separate openings.
        QTRY_VERIFY(!f->button->isMenuOpen());
        f->button->openMenu();
        QCOMPARE(f->builds, 2);
    }

    void emptyValueOfAnItemIsReported()
    {
        auto f = menuFixture();
        // Keeps the QVariant itself. The fixture's log stores toString(), in which an invalid
        // value looks just like an empty string.
        QList<QVariant> reported;
        f->button->setItemBuilder([] {
            return QList<AppMenuEntry *>{new AppPopupMenuItem(QVariant(), QStringLiteral("All categories")),
                                         new AppPopupMenuItem(QStringLiteral("design"), QStringLiteral("Design"))};
        });
        QObject::connect(f->button, &AppPopupMenuButton::selected, f->button,
                         [&reported](const QVariant &value) { reported.append(value); });
        f->button->openMenu();
        QTest::mouseClick(entryOf<QWidget>(f->button->menu(), 0), Qt::LeftButton);
        QTRY_COMPARE(reported.size(), 1);
        // An invalid value is a real choice, here "All categories". Code that treats "no valid
        // value" as "dismissed" would lose it.
        QVERIFY(!reported[0].isValid());
        // Dismissing the same menu reports nothing.
        f->button->openMenu();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        test::processEventsFor(std::chrono::milliseconds(30));
        QCOMPARE(reported.size(), 1);
    }

    void initialValueTakesTheFocus()
    {
        auto f = menuFixture();
        // The value is matched against the entries' values when the menu opens, so it has to be
        // set first. It moves the focus to index 2 even though the menu was not opened by
        // keyboard.
        f->button->setInitialValue(QStringLiteral("c"));
        f->button->openMenu();
        QTRY_VERIFY(entryOf<QWidget>(f->button->menu(), 2)->hasFocus());
    }

    void matchAnchorWidthMakesTheMenuAsWideAsTheAnchor()
    {
        auto f = menuFixture();
        auto *label = new QLabel(QStringLiteral("Sort"));
        label->setFixedSize(400, 36);
        f->button->setChild(label);
        f->button->resize(400, 36);
        f->button->setMatchAnchorWidth(true);
        // The maximum of 280 is smaller than the anchor on purpose: matching has to lift it to
        // 400, as in the constraints table.
        f->button->setConstraints(AppMenuConstraints{0, 280, 0, QWIDGETSIZE_MAX});
        f->button->openMenu();
        QCOMPARE(f->button->menu()->surfaceGeometry().width(), 400);
        // A widget anchor: the menu starts at the anchor's bottom.
        const QRect anchor(f->button->mapToGlobal(QPoint(0, 0)), f->button->size());
        QCOMPARE(f->button->menu()->surfaceGeometry().top(), anchor.bottom() + 1);
    }

    // ---- check rows ----------------------------------------------------------------------

    void checkRowLayout_data()
    {
        // The label starts after a 14 px inset, 12 px for each level of depth and, with an icon,
        // 18 px for the icon plus a 10 px gap. One level with an icon gives 14 + 12 + 18 + 10 =
        // 54.
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("icon");
        QTest::addColumn<int>("labelLeft");
        QTest::newRow("flat") << 0 << false << 14;
        QTest::newRow("indented twice") << 2 << false << 14 + 24;
        QTest::newRow("with an icon") << 0 << true << 14 + 18 + 10;
        QTest::newRow("indented with an icon") << 1 << true << 14 + 12 + 18 + 10;
    }

    void checkRowLayout()
    {
        QFETCH(int, depth);
        QFETCH(bool, icon);
        QFETCH(int, labelLeft);
        AppPopupMenuCheckRow row(QStringLiteral("Design"));
        row.setDepth(depth);
        if (icon) {
            row.setIcon(QIcon(QStringLiteral(":/vardek/widgets/check.svg")));
        }
        QCOMPARE(row.labelLeft(), labelLeft);
    }

    void checkRowHeightsAndSelection()
    {
        auto *plain = new AppPopupMenuCheckRow(QStringLiteral("Design"));
        std::unique_ptr<AppPopupMenuItem> item(AppPopupMenuCheckRow::item(QStringLiteral("d"), plain));
        QCOMPARE(plain->sizeHint().height(), 40);
        // The item is one pixel taller than a plain row, 41 against 40, but exactly as tall as a
        // row with a subtitle, 58. Its height is therefore not simply the row's plus one.
        QCOMPARE(item->itemHeight(), 41);
        // The item adds no padding of its own, so the row's background can reach its edges.
        QCOMPARE(item->padding(), QMargins());

        auto *withSubtitle = new AppPopupMenuCheckRow(QStringLiteral("Design"));
        withSubtitle->setSubtitle(QStringLiteral("12 courses"));
        std::unique_ptr<AppPopupMenuItem> tall(AppPopupMenuCheckRow::item(QStringLiteral("d"), withSubtitle));
        QCOMPARE(withSubtitle->sizeHint().height(), 58);
        QCOMPARE(tall->itemHeight(), 58);

        // Selected: the accent-soft background.
        plain->setSelected(true);
        // No menu lays the item out in this test, so it gets its size by hand before the row is
        // rendered.
        item->resize(240, 41);
        item->show();
        const QImage image = plain->grab().toImage();
        // The pixel lies near the corner, left of the label's start at 14, so it shows background
        // and not text.
        QCOMPARE(image.pixelColor(2, 2).rgb(), AppColors::accentSoft.rgb());
    }

    // ---- account menu ----------------------------------------------------------------------

    void accountMenuHasTheEntriesOfTheShells()
    {
        auto window = std::make_unique<QWidget>();
        window->resize(900, 600);
        QVariant reported;
        auto *account = new AppAccountMenuButton(QStringLiteral("Account"), QStringLiteral("Ada"), accountEntries,
                                                 [&reported](const QVariant &value) { reported = value; }, window.get());
        // Near the right edge of the 900 px window, where the menu has more room on its left and
        // is expected to line up by its right edge.
        account->move(800, 10);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(account->toolTip(), QStringLiteral("Account"));
        QCOMPARE(account->avatar()->avatarSize(), 38.0);
        QCOMPARE(account->avatar()->letter(), QStringLiteral("A"));
        QVERIFY(!account->isIconButtonForm());

        QTest::mouseClick(account, Qt::LeftButton);
        AppPopupMenu *menu = account->menu();
        QVERIFY(menu);
        // 8 px under the avatar, 240 to 280 wide, right edges together near the window's right.
        const QRect anchor(account->mapToGlobal(QPoint(0, 0)), account->size());
        const QRect surface = menu->surfaceGeometry();
        // The button is not in the icon form, so no padding is taken off: the menu starts 8 px
        // below the bottom edge, where the plain icon button's menu starts 8 px above it.
        QCOMPARE(surface.top(), anchor.bottom() + 1 + 8);
        QVERIFY(surface.width() >= 240 && surface.width() <= 280);

        // Header, divider, actions, divider, the destructive "Log out".
        const QList<AppMenuEntry *> entries = menu->entries();
        QCOMPARE(entries.size(), 6);
        auto *header = qobject_cast<AppAccountMenuHeader *>(entries[0]);
        QVERIFY(header);
        QCOMPARE(header->fullName(), QStringLiteral("Ada Lovelace"));
        QCOMPARE(header->secondary(), QStringLiteral("ada@example.org"));
        QCOMPARE(header->avatar()->avatarSize(), 40.0);
        QVERIFY(qobject_cast<AppAccountMenuDivider *>(entries[1]));
        QVERIFY(qobject_cast<AppAccountMenuDivider *>(entries[4]));
        QCOMPARE(entries[1]->height(), 1);
        auto *logout = qobject_cast<AppAccountMenuAction *>(entries[5]);
        QVERIFY(logout && logout->isDestructive());
        QCOMPARE(logout->foreground(), AppTheme::colorScheme().error);
        QCOMPARE(qobject_cast<AppAccountMenuAction *>(entries[2])->foreground(), AppColors::ink);
        QCOMPARE(entries[2]->height(), 44);
        // The header and the dividers are entries like the others, but they can neither be chosen
        // nor take the focus.
        for (int i : {0, 1, 4}) {
            QVERIFY(!entries[i]->isChoosable());
            QCOMPARE(entries[i]->focusPolicy(), Qt::NoFocus);
        }

        // A click on the header chooses nothing.
        QTest::mouseClick(header, Qt::LeftButton);
        test::processEventsFor(std::chrono::milliseconds(30));
        QVERIFY(menu->isVisible());

        // The keyboard walks the actions only.
        menu->moveFocus(1);
        QVERIFY(entries[2]->hasFocus());
        QVERIFY(qobject_cast<AppAccountMenuAction *>(entries[2])->background().alpha() > 0);
        QTest::keyClick(entries[2], Qt::Key_Down);
        QVERIFY(entries[3]->hasFocus());
        QTest::keyClick(entries[3], Qt::Key_Down);
        QVERIFY(entries[5]->hasFocus());
        QTest::keyClick(entries[5], Qt::Key_Return);
        QTRY_COMPARE(reported, QVariant(QStringLiteral("logout")));
    }

    void accountActionChosenByMouseReportsItsValue()
    {
        auto window = std::make_unique<QWidget>();
        window->resize(900, 600);
        QVariant reported;
        auto *account = new AppAccountMenuButton(QStringLiteral("Account"), QStringLiteral("Ada"), accountEntries,
                                                 [&reported](const QVariant &value) { reported = value; }, window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        account->openMenu();
        auto *password = qobject_cast<AppAccountMenuAction *>(account->menu()->entries()[3]);
        // With neither the pointer nor the focus on it, the action's background is fully
        // transparent.
        QCOMPARE(password->background().alpha(), 0);
        QTest::mouseClick(password, Qt::LeftButton);
        QTRY_COMPARE(reported, QVariant(QStringLiteral("password")));
    }

    // ---- sheet menu --------------------------------------------------------------------------

    void sheetRowsAndDividers_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("dividers");
        QTest::newRow("one row, no divider") << 1 << 0;
        QTest::newRow("three rows, two dividers") << 3 << 2;
    }

    void sheetRowsAndDividers()
    {
        QFETCH(int, rows);
        QFETCH(int, dividers);
        QList<AppSheetMenuItem> items;
        for (int i = 0; i < rows; ++i) {
            items.append(AppSheetMenuItem{QStringLiteral("Row %1").arg(i), {}, {}, {}});
        }
        AppSheetMenu menu(QStringLiteral("Add"), items);
        QCOMPARE(menu.rows().size(), rows);
        // Dividers stand between rows only, so their number is one less than the rows and a single
        // row has none.
        QCOMPARE(menu.findChildren<AppRowDivider *>().size(), dividers);
    }

    void sheetReturnsTheValueItsRowCloses()
    {
        auto window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Filled in by the builder, which runs while the sheet is being opened. The checks below
        // use it without waiting.
        AppSheetMenu *sheet = nullptr;
        const AppModalBuilder builder = [&sheet](AppModalRoute &route) {
            sheet = new AppSheetMenu(
                QStringLiteral("Add section"),
                {AppSheetMenuItem{QStringLiteral("Create new"), {}, {}, [&route] { route.closeWith(QStringLiteral("create")); }},
                 AppSheetMenuItem{QStringLiteral("From library"), QStringLiteral("Reuse a section"), {},
                                  [&route] { route.closeWith(QStringLiteral("library")); }}});
            return sheet;
        };
        // The call returns while the sheet is still open; the task stands for its later result. It
        // has to be kept, since the test awaits it after choosing a row.
        auto task = showAppSheet<QString>(window.get(), builder);
        auto *route = window->findChild<AppModalRoute *>();
        QVERIFY(route);
        QCOMPARE(route->presentation(), AppModalRoute::Presentation::sheet);
        // Along the bottom edge, at most 640 wide, centred, the drag handle band above the menu.
        const QRect surface = route->surface()->geometry();
        QCOMPARE(surface.bottom(), route->height() - 1);
        // The window is 1000 wide, so the limit of 640 applies and leaves 180 px on each side.
        QCOMPARE(surface.width(), 640);
        QCOMPARE(surface.center().x(), route->rect().center().x());
        QCOMPARE(sheet->mapTo(route->surface(), QPoint(0, 0)).y(), 48);

        // Keyboard: Tab to the first row, Down to the second, Return runs it.
        sheet->rows()[0]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(sheet->rows()[0], Qt::Key_Down);
        // Asks the route for its focus widget instead of calling hasFocus(), which would also
        // require the window to be active.
        QCOMPARE(route->focusWidget(), sheet->rows()[1]);
        QTest::keyClick(sheet->rows()[1], Qt::Key_Return);
        // A value passed to closeWith() comes back wrapped in an optional, which leaves the empty
        // optional free to mean a dismissal.
        QCOMPARE(test::await(std::move(task)), std::optional<QString>(QStringLiteral("library")));
    }

    void sheetRowClickAndDismissal()
    {
        auto window = std::make_unique<QWidget>();
        // Narrower than the limit of 640, so the sheet takes the full width of 500.
        window->resize(500, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const AppModalBuilder builder = [](AppModalRoute &route) {
            return new AppSheetMenu(QStringLiteral("More"),
                                    {AppSheetMenuItem{QStringLiteral("Reports"), {}, {}, [&route] { route.closeWith(4); }}});
        };
        auto clicked = showAppSheet<int>(window.get(), builder);
        auto *route = window->findChild<AppModalRoute *>();
        QCOMPARE(route->surface()->width(), 500);
        QTest::mouseClick(route->findChild<AppSheetMenuRow *>(), Qt::LeftButton);
        QCOMPARE(test::await(std::move(clicked)), std::optional<int>(4));
        // The first route has to be gone before the second sheet opens, or findChild() could
        // return the old one.
        QTRY_VERIFY(!window->findChild<AppModalRoute *>());

        auto dismissed = showAppSheet<int>(window.get(), builder);
        route = window->findChild<AppModalRoute *>();
        QTest::keyClick(route, Qt::Key_Escape);
        // Escape gives an empty optional, which no int value can be confused with.
        QCOMPARE(test::await(std::move(dismissed)), std::nullopt);
    }

    // ---- workspace views ---------------------------------------------------------------------

    void indexHasAtLeastTwoDigits_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << QStringLiteral("01");
        QTest::newRow("7") << 7 << QStringLiteral("07");
        QTest::newRow("10") << 10 << QStringLiteral("10");
        // Two digits are a minimum, not a fixed width: 7 is padded to "07", while 123 is kept
        // whole.
        QTest::newRow("123") << 123 << QStringLiteral("123");
    }

    void indexHasAtLeastTwoDigits()
    {
        QFETCH(int, position);
        QFETCH(QString, text);
        QCOMPARE(appIndexText(position), text);
        // The widget's width does not follow the text: it is 28 for "01" and for "123" alike, so a
        // column of numbers stays aligned.
        QCOMPARE(AppIndex(position).width(), 28);
    }
};

// Creates the application object and runs the tests. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
