// The keyboard's return to the HTML editor's web view: which view a left press remembers, and
// what "reclaim" focuses. Web views are recognised by class name; here a small widget class
// stands in for the web engine's view.

#include "core/system/method_channel.h"
#include "platform/visual_editor_keyboard.h"
#include "support/await.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace vardek;

// The page inside a web view. A press on it gives it no focus by itself; it can hand the focus
// elsewhere while it handles the press, as a toolkit does that keeps the keyboard for itself.
class FakePage : public QWidget {
public:
    using QWidget::QWidget;

    QPointer<QWidget> takeFocusOnPress;

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        if (takeFocusOnPress) {
            takeFocusOnPress->setFocus();
        }
    }
};

// Like the web engine's view: the widget that takes the keyboard is a child and the focus proxy.
class FakeWebView : public QWidget {
    Q_OBJECT
public:
    explicit FakeWebView(QWidget *parent = nullptr) : QWidget(parent), page(new FakePage(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(page);
        page->setMinimumSize(100, 60);
        page->setFocusPolicy(Qt::NoFocus);
        setFocusProxy(page);
    }

    FakePage *page;
};

namespace {

struct Fixture {
    MethodChannelRegistry channels;
    VisualEditorKeyboard keyboard{QByteArrayLiteral("FakeWebView")};
    QWidget window;
    FakeWebView *first = new FakeWebView(&window);
    FakeWebView *second = new FakeWebView(&window);
    QPushButton *elsewhere = new QPushButton(QStringLiteral("Elsewhere"), &window);

    Fixture()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(elsewhere);
        keyboard.install(channels);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
    }

    bool ready() { return QTest::qWaitForWindowActive(&window); }

    MethodResult call(const QString &method)
    {
        return vardek::test::await(
            channels.invokeMethod(QString::fromLatin1(kVisualEditorKeyboardChannel), method));
    }

    // A press and release, then the turn of the event loop after it.
    static void click(QWidget *widget, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(widget, button, {}, widget->rect().center());
        QCoreApplication::processEvents();
    }
};

} // namespace

class VisualEditorKeyboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reclaimBeforeAnyPressFocusesNothing()
    {
        Fixture fixture;
        QVERIFY(fixture.ready());
        fixture.elsewhere->setFocus();

        QCOMPARE(fixture.call(QStringLiteral("reclaim")), MethodResult::success());

        QCOMPARE(fixture.keyboard.lastWebView(), nullptr);
        QVERIFY(fixture.elsewhere->hasFocus());
    }

    void aPressInsideAWebViewRemembersAndFocusesIt()
    {
        Fixture fixture;
        QVERIFY(fixture.ready());
        fixture.elsewhere->setFocus();

        // The press lands on the page inside the view; the view is what is remembered. The focus
        // comes after the press has been handled, so the press's own focus change does not stay.
        fixture.second->page->takeFocusOnPress = fixture.elsewhere;
        Fixture::click(fixture.second->page);

        QCOMPARE(fixture.keyboard.lastWebView(), fixture.second);
        QVERIFY(fixture.second->hasFocus());
    }

    void pressesElsewhereKeepTheRememberedView_data()
    {
        QTest::addColumn<bool>("rightButton");
        QTest::newRow("left press outside any web view") << false;
        QTest::newRow("right press inside another web view") << true;
    }

    void pressesElsewhereKeepTheRememberedView()
    {
        QFETCH(bool, rightButton);
        Fixture fixture;
        QVERIFY(fixture.ready());
        Fixture::click(fixture.first->page);

        if (rightButton) {
            Fixture::click(fixture.second->page, Qt::RightButton);
        } else {
            Fixture::click(fixture.elsewhere);
        }
        fixture.elsewhere->setFocus();

        QCOMPARE(fixture.keyboard.lastWebView(), fixture.first);
        QCOMPARE(fixture.call(QStringLiteral("reclaim")), MethodResult::success());
        QVERIFY(fixture.first->hasFocus());
    }

    void aLaterPressInAnotherWebViewReplacesTheRememberedOne()
    {
        Fixture fixture;
        QVERIFY(fixture.ready());
        Fixture::click(fixture.first->page);
        Fixture::click(fixture.second->page);
        fixture.elsewhere->setFocus();

        QCOMPARE(fixture.call(QStringLiteral("reclaim")), MethodResult::success());

        QVERIFY(fixture.second->hasFocus());
    }

    void reclaimDoesNothingForAViewThatLeftItsWindow()
    {
        Fixture fixture;
        QVERIFY(fixture.ready());
        Fixture::click(fixture.first->page);
        fixture.elsewhere->setFocus();
        std::unique_ptr<FakeWebView> detached(fixture.first);
        detached->setParent(nullptr);

        QCOMPARE(fixture.call(QStringLiteral("reclaim")), MethodResult::success());
        QVERIFY(fixture.elsewhere->hasFocus());

        // Gone altogether: forgotten, and still nothing to do.
        detached.reset();
        QCOMPARE(fixture.keyboard.lastWebView(), nullptr);
        QCOMPARE(fixture.call(QStringLiteral("reclaim")), MethodResult::success());
        QVERIFY(fixture.elsewhere->hasFocus());
    }

    void otherMethodsAreNotImplemented_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("other letter case") << "Reclaim";
        QTest::newRow("another method") << "focus";
        QTest::newRow("empty") << "";
    }

    void otherMethodsAreNotImplemented()
    {
        QFETCH(QString, method);
        Fixture fixture;
        QVERIFY(fixture.ready());
        Fixture::click(fixture.first->page);
        fixture.elsewhere->setFocus();

        QCOMPARE(fixture.call(method), MethodResult::notImplemented());
        QVERIFY(fixture.elsewhere->hasFocus());
    }

    void installingAgainSetsUpTheChannelAgain()
    {
        Fixture fixture;
        QVERIFY(fixture.ready());
        Fixture::click(fixture.first->page);
        fixture.channels.channel(QString::fromLatin1(kVisualEditorKeyboardChannel)).setHandler({});
        QCOMPARE(fixture.call(QStringLiteral("reclaim")).kind(), MethodResult::Kind::error);

        fixture.keyboard.install(fixture.channels);
        fixture.elsewhere->setFocus();

        // The remembered view survived, and presses are still watched.
        QCOMPARE(fixture.call(QStringLiteral("reclaim")), MethodResult::success());
        QVERIFY(fixture.first->hasFocus());
        Fixture::click(fixture.second->page);
        QCOMPARE(fixture.keyboard.lastWebView(), fixture.second);
    }
};

QTEST_MAIN(VisualEditorKeyboardTest)
#include "tst_visual_editor_keyboard.moc"
