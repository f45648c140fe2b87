// The installed theme on Qt's standard widgets, checked on real widgets drawn offscreen: hover
// changes no colour, pressing and keyboard focus do, disabled buttons are ink at 12 %, and the
// pointer chrome gives enabled buttons the click cursor, kept while held.

#include "core/theme/app_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vardek;

namespace {

// One value per widget in the test tables; create() turns it into the real widget.
enum class Kind { filledButton, outlinedButton, textButton, toolButton, checkBox, radioButton, lineEdit, comboBox,
                  spinBox, tabBar, slider };

// The widget has no parent yet; the layout of the Stage it is passed to takes it over and deletes
// it with the window.
QWidget *create(Kind kind)
{
    const auto button = [](ThemedButtonLook look) {
        auto *result = new QPushButton(QStringLiteral("Save"));
        AppTheme::setButtonLook(result, look);
        return result;
    };
    // There is no default case, so a compiler can warn when a new kind lacks its widget. The null
    // after the switch is only reached by a value outside the enum.
    switch (kind) {
    case Kind::filledButton:
        return button(ThemedButtonLook::filled);
    case Kind::outlinedButton:
        return button(ThemedButtonLook::outlined);
    case Kind::textButton:
        return button(ThemedButtonLook::text);
    case Kind::toolButton: {
        auto *tool = new QToolButton;
        tool->setText(QStringLiteral("T"));
        return tool;
    }
    case Kind::checkBox:
        return new QCheckBox(QStringLiteral("Remember me"));
    case Kind::radioButton:
        return new QRadioButton(QStringLiteral("Option"));
    case Kind::lineEdit:
        return new QLineEdit(QStringLiteral("text"));
    case Kind::comboBox: {
        auto *combo = new QComboBox;
        combo->addItem(QStringLiteral("First"));
        return combo;
    }
    case Kind::spinBox:
        return new QSpinBox;
    case Kind::tabBar: {
        auto *tabs = new QTabBar;
        tabs->addTab(QStringLiteral("One"));
        tabs->addTab(QStringLiteral("Two"));
        return tabs;
    }
    case Kind::slider:
        return new QSlider(Qt::Horizontal);
    }
    return nullptr;
}

// A white window at a known place holding one widget with room around it.
struct Stage {
    QWidget window;
    QWidget *widget = nullptr;

    explicit Stage(QWidget *content)
    {
        auto *layout = new QVBoxLayout(&window);
        // The margins leave a strip of bare window around the widget, which pointerAway() needs:
        // its point (5, 5) lies outside the content.
        layout->setContentsMargins(40, 40, 40, 40);
        layout->addWidget(content);
        widget = content;
        window.setGeometry(100, 100, 400, 200);
        window.show();
        window.activateWindow();
    }

    // Has to succeed before pictures are taken or focus is set: a widget has the focus only while
    // its window is active.
    bool ready() { return QTest::qWaitForWindowExposed(&window) && QTest::qWaitForWindowActive(&window); }

    QImage picture()
    {
        // The pointer's and the state's changes are delivered before the picture is taken.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // Grabs from the window, not from the widget, so a translucent background arrives already
        // blended with the white behind it. The widget is a direct child, so its geometry is in
        // the window's coordinates.
        return window.grab(widget->geometry()).toImage();
    }

    // The picture starts at the widget's corner, so widget coordinates serve as picture
    // coordinates.
    QColor centrePixel() { return picture().pixelColor(widget->width() / 2, widget->height() / 2); }

    // The move is sent to the window in its own coordinates, so the widget is entered and left as
    // with a real pointer.
    void pointerAt(QPoint inWidget) { QTest::mouseMove(&window, widget->mapTo(&window, inWidget)); }
    void pointerAway() { QTest::mouseMove(&window, QPoint(5, 5)); }
};

// Compares channel by channel and ignores alpha. With the default tolerance a red of 100 matches
// 102 but not 103, which leaves room for rounding in the blending.
bool near(const QColor &a, const QColor &b, int tolerance = 2)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// Gives a text such as "#ffffff instead of #000000" for a failed check, which otherwise would not
// print the two colours.
QByteArray describe(const QColor &actual, const QColor &expected)
{
    return (actual.name() + QStringLiteral(" instead of ") + expected.name()).toUtf8();
}

} // namespace

// The test tables carry Kind inside a QVariant, which needs it declared as a metatype. The macro
// must stand at global scope, hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Kind)

class ThemeInstallTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the other tests and changes the whole application, so each of them meets
    // the installed theme.
    void initTestCase() { AppTheme::install(*qApp); }

    void installsPaletteFontAndDelays()
    {
        QCOMPARE(QApplication::palette().color(QPalette::Window), AppColors::white);
        QCOMPARE(QApplication::palette().color(QPalette::WindowText), AppColors::ink);
        QCOMPARE(QApplication::palette().color(QPalette::PlaceholderText), AppColors::textFaint);
        QCOMPARE(QApplication::font().family(), QStringLiteral("Inter"));
        // A pixel size is checked because a font set in points would report -1 here.
        QCOMPARE(QApplication::font().pixelSize(), 15);
        QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 400);
        QVERIFY(!QApplication::style()->styleHint(QStyle::SH_ScrollBar_Transient));
    }

    void hoverChangesNoColour_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("filled button") << Kind::filledButton;
        QTest::newRow("outlined button") << Kind::outlinedButton;
        QTest::newRow("text button") << Kind::textButton;
        QTest::newRow("tool button") << Kind::toolButton;
        QTest::newRow("checkbox") << Kind::checkBox;
        QTest::newRow("radio button") << Kind::radioButton;
        QTest::newRow("line edit") << Kind::lineEdit;
        QTest::newRow("combo box") << Kind::comboBox;
        QTest::newRow("spin box") << Kind::spinBox;
        QTest::newRow("tab bar") << Kind::tabBar;
        QTest::newRow("slider") << Kind::slider;
    }

    void hoverChangesNoColour()
    {
        QFETCH(Kind, kind);
        Stage stage(create(kind));
        QVERIFY(stage.ready());
        // The pointer keeps its place between rows, so it may still be over the centre from the
        // row before; the picture at rest needs it elsewhere.
        stage.pointerAway();
        const QImage rest = stage.picture();
        stage.pointerAt(QPoint(stage.widget->width() / 2, stage.widget->height() / 2));
        // Proves that the hover arrived. Without it, two equal pictures could just mean that the
        // pointer never reached the widget.
        QVERIFY(stage.widget->underMouse());
        // Compares whole pictures exactly, without the tolerance of near().
        QCOMPARE(stage.picture(), rest);
    }

    void pressingAThemedButtonShows_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<ThemedButtonLook>("look");
        // The look is given beside the kind because the expected colour is asked from the theme by
        // look, while the widget is made by kind.
        QTest::newRow("filled") << Kind::filledButton << ThemedButtonLook::filled;
        QTest::newRow("outlined") << Kind::outlinedButton << ThemedButtonLook::outlined;
        QTest::newRow("text") << Kind::textButton << ThemedButtonLook::text;
    }

    void pressingAThemedButtonShows()
    {
        QFETCH(Kind, kind);
        QFETCH(ThemedButtonLook, look);
        Stage stage(create(kind));
        QVERIFY(stage.ready());
        auto *button = static_cast<QPushButton *>(stage.widget);
        const QColor rest = stage.centrePixel();
        // Sets the pressed state directly, without a mouse, so neither hover nor the held cursor
        // plays a part.
        button->setDown(true);
        const QColor pressed = stage.centrePixel();
        // Comes first because the comparison below would also pass if the theme gave both states
        // the same colour.
        QVERIFY(pressed != rest);
        // A look may have a translucent background, so the expected colour is blended over the
        // white window as the picture shows it.
        const QColor expected =
            AppColorMath::alphaBlend(themedButtonColors(look, WidgetState::pressed).background, AppColors::white);
        QVERIFY2(near(pressed, expected), describe(pressed, expected));
    }

    void disabledFilledButtonIsInkAtTwelvePercent()
    {
        Stage stage(create(Kind::filledButton));
        QVERIFY(stage.ready());
        // Disabled only once shown, so the button has to repaint for the change.
        stage.widget->setEnabled(false);
        // At 12 % a channel of 0 over white comes out near 224 (0.88 x 255); darker ink channels
        // stay close to that.
        const QColor expected = AppColorMath::alphaBlend(AppColorMath::withOpacity(AppColors::ink, 0.12), AppColors::white);
        const QColor centre = stage.centrePixel();
        QVERIFY2(near(centre, expected), describe(centre, expected));
        // The text colour is read from the palette, as the pixels of smoothed letters are
        // mixtures.
        QCOMPARE(stage.widget->palette().color(QPalette::Disabled, QPalette::ButtonText), disabledInk());
    }

    void keyboardFocusDrawsTheAccentRing_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("filled") << Kind::filledButton;
        QTest::newRow("outlined") << Kind::outlinedButton;
        QTest::newRow("icon") << Kind::toolButton;
    }

    void keyboardFocusDrawsTheAccentRing()
    {
        QFETCH(Kind, kind);
        Stage stage(create(kind));
        QVERIFY(stage.ready());
        // Clicking does not take the focus; Tab does.
        QCOMPARE(stage.widget->focusPolicy(), Qt::TabFocus);
        // The window gives its first focusable widget the focus when it is activated.
        stage.widget->clearFocus();
        // The middle of the topmost pixel row: the ring has to be drawn inside the widget's own
        // bounds and reach its edge.
        const QPoint edge(stage.widget->width() / 2, 0);
        const QColor restEdge = stage.picture().pixelColor(edge);
        stage.widget->setFocus(Qt::TabFocusReason);
        QVERIFY(stage.widget->hasFocus());
        const QColor focusedEdge = stage.picture().pixelColor(edge);
        // Allows 8 per channel where near() defaults to 2, since a smoothed thin line can be
        // slightly mixed with what lies behind it.
        QVERIFY2(near(focusedEdge, AppColors::accent, 8), describe(focusedEdge, AppColors::accent));
        // Shows that the accent came with the focus. The filled button is exempt, so its row
        // proves the colour under focus but not a change.
        if (kind != Kind::filledButton) {
            QVERIFY(!near(restEdge, AppColors::accent, 8));
        }
    }

    void fieldsShowFocusAndErrorBorders()
    {
        Stage stage(create(Kind::lineEdit));
        QVERIFY(stage.ready());
        stage.widget->clearFocus();
        const QPoint edge(stage.widget->width() / 2, 0);
        QVERIFY(near(stage.picture().pixelColor(edge), AppColors::border));
        // A field shows its focus after a click as well, so the mouse is given as the reason here.
        stage.widget->setFocus(Qt::MouseFocusReason);
        QVERIFY(near(stage.picture().pixelColor(edge), AppColors::accent, 8));
        // The error is set while the field has the focus and must win over the accent border; it
        // also has to outlast the loss of focus below.
        AppTheme::setFieldError(stage.widget, true);
        QVERIFY(near(stage.picture().pixelColor(edge), AppColors::danger, 8));
        stage.widget->clearFocus();
        QVERIFY(near(stage.picture().pixelColor(edge), AppColors::danger, 8));
    }

    void enabledButtonsShowTheClickCursorKeptWhileHeld()
    {
        Stage stage(create(Kind::outlinedButton));
        QVERIFY(stage.ready());
        QCOMPARE(stage.widget->cursor().shape(), Qt::PointingHandCursor);

        const QPoint centre(stage.widget->width() / 2, stage.widget->height() / 2);
        QTest::mousePress(stage.widget, Qt::LeftButton, {}, centre);
        // The cursor while held is an override for the whole application, which is what keeps it
        // once the pointer leaves the button.
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        // Outside the button but within the 40 px margin, so still in the window.
        QTest::mouseMove(stage.widget, QPoint(-30, -30));
        QVERIFY(QGuiApplication::overrideCursor());
        // The release must take the override away even outside the button; left behind, it would
        // cover the cursor of every widget in the program.
        QTest::mouseRelease(stage.widget, Qt::LeftButton, {}, QPoint(-30, -30));
        QVERIFY(!QGuiApplication::overrideCursor());

        stage.widget->setEnabled(false);
        QCOMPARE(stage.widget->cursor().shape(), Qt::ArrowCursor);
        // A press on a disabled button may set no override, as there would be no click to show.
        QTest::mousePress(stage.widget, Qt::LeftButton, {}, centre);
        QVERIFY(!QGuiApplication::overrideCursor());
        QTest::mouseRelease(stage.widget, Qt::LeftButton, {}, centre);
    }

    void selectableLabelsKeepTheCursorBelow()
    {
        auto *label = new QLabel(QStringLiteral("Selectable text"));
        Stage stage(label);
        QVERIFY(stage.ready());
        // Set after the label is shown, so the theme has to cope with a later change of the flags,
        // not just with the label's first state.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The attribute marks a widget with a cursor of its own; as long as it is unset, the label
        // takes the cursor of its parent.
        QVERIFY(!label->testAttribute(Qt::WA_SetCursor));
        // Given to the window last, so the label must follow its parent's cursor as it is now.
        stage.window.setCursor(Qt::PointingHandCursor);
        QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
    }
};

QTEST_MAIN(ThemeInstallTest)
#include "tst_theme_install.moc"
