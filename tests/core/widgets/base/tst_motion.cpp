// FadeSlideIn and reduced motion: the child fades and slides in once, or shows at once; either
// way onComplete runs exactly once, after the first frame. The size box that moves from one
// child's size to the next's, and the value that moves between off and on.

#include "core/widgets/base/motion.h"

#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace vardek;

namespace {

struct FadeStage {
    QWidget window;
    QLabel *child = new QLabel(QStringLiteral("Welcome back"));
    FadeSlideIn *fade = new FadeSlideIn(child);
    int completions = 0;

    FadeStage()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(fade);
        window.setGeometry(100, 100, 300, 120);
        QObject::connect(fade, &FadeSlideIn::completed, &window, [this] { ++completions; });
    }

    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

} // namespace

class MotionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { setShouldReduceMotion(false); }
    void cleanupTestCase() { setShouldReduceMotion(std::nullopt); }

    void theSettingCanBeOverridden()
    {
        setShouldReduceMotion(true);
        QVERIFY(shouldReduceMotion());
        setShouldReduceMotion(false);
        QVERIFY(!shouldReduceMotion());
    }

    void skipped_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("animate");
        QTest::newRow("reduced motion") << true << true;
        QTest::newRow("animate off") << false << false;
    }

    void skipped()
    {
        QFETCH(bool, reduceMotion);
        QFETCH(bool, animate);
        setShouldReduceMotion(reduceMotion);
        FadeStage stage;
        stage.fade->setAnimate(animate);
        QSignalSpy completed(stage.fade, &FadeSlideIn::completed);
        stage.window.show();
        // Shown at once, in place, fully opaque; notified only after the frame.
        QVERIFY(stage.fade->isFinished());
        QCOMPARE(stage.fade->currentOpacity(), 1.0);
        QCOMPARE(stage.child->y(), 0);
        QVERIFY(!stage.child->graphicsEffect());
        QCOMPARE(stage.completions, 0);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_COMPARE(stage.completions, 1);
        QCOMPARE(completed.count(), 1);

        // Never again: not later, not when shown again.
        stage.window.hide();
        stage.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(stage.fade->isFinished());
        QVERIFY(stage.fade->isNotified());
        QCOMPARE(stage.completions, 1);
    }

    void animated()
    {
        FadeStage stage;
        stage.fade->setDuration(80);
        stage.fade->setDelay(60);
        QVERIFY(stage.show());
        // Before the delay is over: transparent and 8 px below its place.
        QVERIFY(!stage.fade->isFinished());
        QCOMPARE(stage.fade->currentOpacity(), 0.0);
        QCOMPARE(stage.fade->currentOffset(), 8.0);
        QCOMPARE(stage.child->y(), 8);
        QCOMPARE(stage.completions, 0);

        QTRY_VERIFY_WITH_TIMEOUT(stage.fade->isFinished(), 2000);
        QCOMPARE(stage.fade->currentOpacity(), 1.0);
        QCOMPARE(stage.fade->currentOffset(), 0.0);
        QCOMPARE(stage.child->y(), 0);
        QVERIFY(!stage.child->graphicsEffect());
        QTRY_COMPARE(stage.completions, 1);

        // Played once: showing it again changes nothing.
        stage.window.hide();
        stage.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(stage.fade->isFinished());
        QVERIFY(stage.fade->isNotified());
        QCOMPARE(stage.completions, 1);
    }

    void theChildKeepsItsPlaceInLayouts()
    {
        FadeStage stage;
        stage.fade->setDuration(60);
        QVERIFY(stage.show());
        QCOMPARE(stage.fade->sizeHint(), stage.child->sizeHint());
        stage.window.resize(400, 200);
        QTRY_VERIFY_WITH_TIMEOUT(stage.fade->isFinished(), 2000);
        QCOMPARE(stage.child->geometry(), stage.fade->rect());
    }

    void aFadeCoverCoversTheParentAndFadesOut()
    {
        QWidget parent;
        parent.resize(300, 200);
        auto *cover = new FadeCover(Qt::white, &parent);
        auto *later = new QLabel(QStringLiteral("pane"), &parent);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QVERIFY(!cover->isVisible());

        cover->play(120);
        QVERIFY(cover->isVisible() && cover->isPlaying());
        QCOMPARE(cover->geometry(), parent.rect());
        QCOMPARE(parent.childAt(10, 10), later); // no input: the pane under it is what takes it
        QCOMPARE(parent.children().last(), cover); // on top of what was there
        parent.resize(400, 260);
        QCOMPARE(cover->geometry(), parent.rect());
        QTRY_VERIFY_WITH_TIMEOUT(!cover->isVisible(), 2000);
        QCOMPARE(cover->coverOpacity(), 0.0);

        setShouldReduceMotion(true);
        cover->play(120);
        QVERIFY(!cover->isVisible());
    }

    // A panel of 284 px collapsing into a rail of 72 px: the box moves between the two sizes over
    // its duration, the new child anchored top right and clipped meanwhile; at once under reduced
    // motion, and at once for the first child.
    void aSizeBoxMovesBetweenItsChildren_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion") << false;
        QTest::newRow("reduced motion") << true;
    }

    void aSizeBoxMovesBetweenItsChildren()
    {
        QFETCH(bool, reduced);
        setShouldReduceMotion(reduced);
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        auto *box = new AnimatedSizeBox(220, Qt::AlignTop | Qt::AlignRight);
        row->addWidget(box);
        window.setGeometry(100, 100, 800, 400);
        const auto fixedWidth = [](int width) {
            auto *child = new QWidget;
            child->setFixedWidth(width);
            return child;
        };
        box->setChild(fixedWidth(284));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(box->isAnimating(), false);
        QTRY_COMPARE(box->width(), 284);

        QWidget *rail = fixedWidth(72);
        box->setChild(rail);
        QCOMPARE(box->isAnimating(), !reduced);
        if (!reduced) {
            QCOMPARE(box->sizeHint().width(), 284);
            QTRY_VERIFY(box->width() < 284 && box->width() > 72);
            // The rail keeps to the right edge while the box narrows.
            QCOMPARE(rail->geometry().right(), box->width() - 1);
        }
        QTRY_COMPARE(box->width(), 72);
        QTRY_VERIFY(!box->isAnimating());
        QCOMPARE(rail->geometry(), QRect(0, 0, 72, box->height()));
        setShouldReduceMotion(std::nullopt);
    }

    void aValueTransitionMovesOrJumps_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("moves");
        QTest::newRow("shown") << false << true << true;
        QTest::newRow("reduced motion") << true << true << false;
        QTest::newRow("not shown") << false << false << false;
    }

    void aValueTransitionMovesOrJumps()
    {
        QFETCH(bool, reduced);
        QFETCH(bool, shown);
        QFETCH(bool, moves);
        setShouldReduceMotion(reduced);
        QWidget owner;
        owner.resize(100, 100);
        if (shown) {
            owner.show();
            QVERIFY(QTest::qWaitForWindowExposed(&owner));
        }
        ValueTransition look(180, &owner);
        QCOMPARE(look.duration(), 180);
        QSignalSpy changes(&look, &ValueTransition::changed);
        look.setOn(true);
        QCOMPARE(look.isRunning(), moves);
        if (moves) {
            QVERIFY(look.value() < 1.0);
        } else {
            QCOMPARE(look.value(), 1.0);
            QCOMPARE(changes.size(), 1);
        }
        QTRY_COMPARE(look.value(), 1.0);
        look.setOn(false);
        QTRY_COMPARE(look.value(), 0.0);
        setShouldReduceMotion(std::nullopt);
    }
};

QTEST_MAIN(MotionTest)
#include "tst_motion.moc"
