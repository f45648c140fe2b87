// FadeSlideIn and reduced motion: the child fades and slides in once, or shows at once; either
// way onComplete runs exactly once, after the first frame.

#include "core/widgets/base/motion.h"

#include <QGraphicsEffect>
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
};

QTEST_MAIN(MotionTest)
#include "tst_motion.moc"
