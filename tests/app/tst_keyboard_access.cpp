// Keyboard access: every clickable kit widget is reached with Tab, shows its ring only for the
// keyboard, is used with Space and Enter and is a named button or page tab for assistive
// technology; and real screens are walked with Tab and driven with Enter, offscreen (the sign-in
// form, the side rail).

#include "core/widgets/base/keyboard_access.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/buttons/app_pressable.h"
#include "core/widgets/navigation/app_tabs.h"
#include "core/widgets/navigation/bottom_nav.h"
#include "core/widgets/navigation/side_rail.h"
#include "core/widgets/navigation/side_rail_item.h"
#include "features/auth/domain/auth_state.h"
#include "features/auth/presentation/auth_form_views.h"
#include "features/auth/presentation/login_screen.h"
#include "features/shell/application/shell_tab_providers.h"
#include "features/shell/presentation/app_shell.h"
#include "support/test_app.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace vardek;
using namespace vardek::test;

// Sends real key and mouse events to the clickable widgets and to two whole screens, then checks
// where the focus lands, whether the ring shows and how often the tap signals fire. The widget
// tests put their subjects into a Stage, a window that begins with a line edit, and Tab on from
// there. The screen tests build a TestApp and move with Tab from whatever holds the focus. A
// window has to be active before the focus is asserted, so a test waits for that first. The
// metatype declared here lets a Qt::Key travel through a test data column.
Q_DECLARE_METATYPE(Qt::Key)

namespace {

// A window with a field first, so that Tab has somewhere to come from.
struct Stage {
    Stage()
    {
        // The field enters the layout first and whatever add() brings comes after it, so the order
        // of the add() calls is also the Tab order of the window.
        auto *layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        layout->addWidget(field);
    }
    template <typename W>
    W *add(W *widget)
    {
        // The layout makes the window the widget's parent, so the stage deletes it and the
        // caller's pointer is only borrowed.
        window.layout()->addWidget(widget);
        return widget;
    }
    bool show()
    {
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        // The reason is not a keyboard one, so this step cannot be what makes a ring show. The
        // wait that follows returns false if the window does not become active in time.
        field->setFocus(Qt::OtherFocusReason);
        return QTest::qWaitForWindowActive(&window);
    }
    // Tab from the field to the next widget in the chain.
    void tabFromField()
    {
        // The focus is put back on each call, so the single Tab starts at the field whatever had
        // the focus before. It skips widgets that do not accept Tab.
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(field, Qt::Key_Tab);
    }

    QWidget window;
    QLineEdit *field;
};

// Presses Tab until `reached` holds, at most `limit` times.
bool tabUntil(QWidget *window, const std::function<bool()> &reached, int limit = 40)
{
    // The condition is read before each key, so a goal already met sends no Tab. With a limit of 2
    // and a goal two stops away, the loop reads false, sends Tab, reads false, sends Tab and ends;
    // the check at the return then finds it true. The limit matters because the focus chain is a
    // ring and a goal outside it would never be met.
    for (int i = 0; i < limit && !reached(); ++i) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window, Qt::Key_Tab);
    }
    return reached();
}

} // namespace

class KeyboardAccessTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Reduced motion is switched on once, before the first widget of the class is built.
    void initTestCase() { setShouldReduceMotion(true); }

    void pressableIsReachedAndUsedFromTheKeyboard_data()
    {
        QTest::addColumn<Qt::Key>("key");
        // Return is the main key and Enter the one on the keypad. Qt gives them different codes,
        // so a widget that handles one may still ignore the other.
        QTest::newRow("Space") << Qt::Key_Space;
        QTest::newRow("Return") << Qt::Key_Return;
        QTest::newRow("Enter") << Qt::Key_Enter;
    }
    void pressableIsReachedAndUsedFromTheKeyboard()
    {
        QFETCH(Qt::Key, key);
        Stage stage;
        int taps = 0;
        // A tap is counted both through the callback and through the signal. Each must stand at
        // exactly 1 after one key click, which would fail if the press and the release of the key
        // both counted.
        auto *card = stage.add(new AppPressable(new QLabel(QStringLiteral("Design basics")), [&taps] { ++taps; }));
        QSignalSpy tapped(card, &AppPressable::tapped);
        QVERIFY(stage.show());
        KeyboardAccess *access = KeyboardAccess::of(card);
        QVERIFY(access);
        QVERIFY(!access->showsFocusRing());

        stage.tabFromField();
        QCOMPARE(QApplication::focusWidget(), card);
        QVERIFY(access->showsFocusRing());
        QTest::keyClick(card, key);
        QCOMPARE(taps, 1);
        QCOMPARE(tapped.size(), 1);
    }

    void aClickOrTheWindowNeverShowsTheRingNorTakesTheFocusFromAField()
    {
        Stage stage;
        auto *card = stage.add(new AppPressable(new QLabel(QStringLiteral("Card")), [] {}));
        QVERIFY(stage.show());
        // The click must leave the focus in the field. The card is then given the focus with the
        // reason Qt uses when a window is activated, which must not bring up the ring either.
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), stage.field);
        card->setFocus(Qt::ActiveWindowFocusReason);
        QVERIFY(!KeyboardAccess::of(card)->showsFocusRing());
    }

    void aPressableWithoutActionLeavesTheChain()
    {
        Stage stage;
        auto *plain = stage.add(new AppPressable(new QLabel(QStringLiteral("Text"))));
        auto *button = stage.add(new AppButton(QStringLiteral("Next"), AppButtonVariant::primary, [] {}));
        QVERIFY(stage.show());
        // The pressable has no callback, so Tab passes over it to the button although it stands
        // directly after the field.
        QCOMPARE(plain->focusPolicy(), Qt::NoFocus);
        stage.tabFromField();
        QCOMPARE(QApplication::focusWidget(), button);

        // The focus policy follows the tap state in both directions at run time. TabFocus lets Tab
        // reach the widget while a click does not move the focus to it.
        plain->setTapEnabled(true);
        QCOMPARE(plain->focusPolicy(), Qt::TabFocus);
        plain->setTapEnabled(false);
        QCOMPARE(plain->focusPolicy(), Qt::NoFocus);
    }

    void assistiveTechnologySeesANamedButtonItCanPress()
    {
        Stage stage;
        auto *card = stage.add(new AppPressable(new QLabel(QStringLiteral("Design basics"))));
        QSignalSpy tapped(card, &AppPressable::tapped);
        // No callback was given to the constructor, so tapping is enabled by hand and the signal
        // is the only trace of a press.
        card->setTapEnabled(true);
        QVERIFY(stage.show());
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(card);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Button);
        // No accessible name is set yet, so the name has to come from the label inside. A name set
        // explicitly later takes its place, read through the same interface.
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Design basics"));
        QAccessibleActionInterface *actions = accessible->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(tapped.size(), 1);

        card->setAccessibleName(QStringLiteral("Open Design basics"));
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Open Design basics"));
    }

    void tabsAndNavigationItemsArePageTabs()
    {
        Stage stage;
        // The three widgets get the numbers 2, 1 and 3. As they differ, the argument of each
        // signal shows that the widget reported its own number.
        auto *tab = stage.add(new AppTabButton(2, QStringLiteral("Lessons")));
        auto *item = stage.add(new BottomNavItem(
            1, AppBottomNavDestination{RailIconKind::explore, QStringLiteral("Explore"), 0, 0}, false));
        auto *railItem = stage.add(new RailItem(3, AppSideRailDestination{RailIconKind::bell, QStringLiteral("Alerts"), 0}));
        QSignalSpy tabTapped(tab, &AppTabButton::tapped);
        QSignalSpy itemTapped(item, &BottomNavItem::tapped);
        QSignalSpy railTapped(railItem, &RailItem::tapped);
        QVERIFY(stage.show());

        const QList<std::pair<QWidget *, QString>> expected{{tab, QStringLiteral("Lessons")},
                                                             {item, QStringLiteral("Explore")},
                                                             {railItem, QStringLiteral("Alerts")}};
        for (const auto &[widget, name] : expected) {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(accessible);
            QCOMPARE(accessible->role(), QAccessible::PageTab);
            QCOMPARE(accessible->text(QAccessible::Name), name);
        }

        stage.tabFromField();
        QCOMPARE(QApplication::focusWidget(), tab);
        QTest::keyClick(tab, Qt::Key_Return);
        // The Tab goes to whatever has the focus after the previous key, so the walk also shows
        // that using a widget leaves the focus on it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), item);
        QTest::keyClick(item, Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), railItem);
        QVERIFY(KeyboardAccess::of(railItem)->showsFocusRing());
        QTest::keyClick(railItem, Qt::Key_Enter);

        QCOMPARE(tabTapped.size(), 1);
        QCOMPARE(tabTapped[0][0].toInt(), 2);
        QCOMPARE(itemTapped.size(), 1);
        QCOMPARE(itemTapped[0][0].toInt(), 1);
        QCOMPARE(railTapped.size(), 1);
        QCOMPARE(railTapped[0][0].toInt(), 3);
    }

    // A window's first focus stays with a field: the widgets that Tab reaches do not take it.
    void theSignInScreenStartsInTheEmailField()
    {
        TestApp app;
        auth::LoginScreen screen(*app.container, true);
        app.authState();
        screen.resize(1280, 800);
        screen.show();
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        // The test sets no focus itself. It polls, because the screen may place the focus only
        // once the event loop has run.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen.emailField()->edit()));
    }

    // The sign-in form: typed into, walked with Tab to its button, sent with Enter.
    void signInFormIsWalkedWithTabAndSentWithEnter()
    {
        TestApp app;
        auth::LoginScreen screen(*app.container, true);
        app.authState();
        screen.resize(1280, 800);
        screen.show();
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));

        QLineEdit *email = screen.emailField()->edit();
        email->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(email, app.student().email);
        // Other stops may lie between the two fields, so the walk goes on until the password field
        // has the focus instead of counting Tabs.
        QVERIFY(tabUntil(&screen, [&] { return QApplication::focusWidget() == screen.passwordField()->edit(); }));
        QTest::keyClicks(screen.passwordField()->edit(), app.student().password);
        QVERIFY(tabUntil(&screen, [&] { return QApplication::focusWidget() == screen.signInButton(); }));
        // The key goes to the button itself, not to a field of the form. The sign-in needs an
        // answer from the service, so its result is polled.
        QTest::keyClick(screen.signInButton(), Qt::Key_Return);
        QTRY_COMPARE(app.authState().status, auth::AuthStatus::authenticated);
    }

    // The side rail: its destinations in Tab order, the chosen one opened with Enter.
    void railIsWalkedWithTabAndDrivenWithEnter()
    {
        TestApp app;
        // The session is stored before the authentication state is first read, so the shell is
        // built for a signed-in student.
        app.storeSession(app.student());
        app.authState();
        shell::StudentShell shell(*app.container);
        shell.resize(1000, 700);
        shell.show();
        shell.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&shell));
        QVERIFY(shell.rail());
        const QList<RailItem *> items = shell.rail()->items();
        QCOMPARE(items.size(), shell::studentTabCount);

        // Focus given with the Tab reason counts as arrival by keyboard, so the first item shows
        // its ring without a key being sent.
        items.first()->setFocus(Qt::TabFocusReason);
        QVERIFY(KeyboardAccess::of(items.first())->showsFocusRing());
        QTest::keyClick(items.first(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), items.at(1));
        QTest::keyClick(items.at(1), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), items.at(2));
        QTest::keyClick(items.at(2), Qt::Key_Return);
        // The items count from 0, so two Tabs lead from 0 over 1 to 2. Both the shared tab state
        // and the rail's own selection have to follow.
        QCOMPARE(app.container->read(shell::studentShellTabProvider), shell::StudentTab::learning);
        QCOMPARE(shell.rail()->selectedIndex(), 2);
    }
};

QTEST_MAIN(KeyboardAccessTest)
#include "tst_keyboard_access.moc"
