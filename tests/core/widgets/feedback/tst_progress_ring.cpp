// The kit's progress ring: its sizes, its colours (the accent over a surface-soft track), turning
// only while shown and standing still under reduced motion, and the loading indicator that centres
// it.

#include "core/theme/app_colors.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/feedback/progress_ring.h"

#include <QTest>
#include <QVBoxLayout>
#include <QtMath>

using namespace vardek;

Q_DECLARE_METATYPE(AppProgressRing::Size)

namespace {

// The colour on the ring's circle at `degrees` (0 at the right, counter-clockwise).
QColor onTheCircle(const QImage &picture, const AppProgressRing &ring, qreal degrees)
{
    const qreal radius = (ring.diameter() - ring.stroke()) / 2.0;
    const QPointF centre(ring.width() / 2.0, ring.height() / 2.0);
    const qreal angle = qDegreesToRadians(degrees);
    const QPoint point = (centre + QPointF(radius * qCos(angle), -radius * qSin(angle))).toPoint();
    return picture.pixelColor(point);
}

bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class ProgressRingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { setShouldReduceMotion(std::nullopt); }

    void theSizes_data()
    {
        QTest::addColumn<AppProgressRing::Size>("size");
        QTest::addColumn<int>("diameter");
        QTest::addColumn<qreal>("stroke");
        QTest::newRow("tiny") << AppProgressRing::Size::tiny << 12 << 1.6;
        QTest::newRow("in a button") << AppProgressRing::Size::button << 16 << 2.0;
        QTest::newRow("small") << AppProgressRing::Size::small << 20 << 2.0;
        QTest::newRow("centred") << AppProgressRing::Size::centred << 36 << 4.0;
    }

    void theSizes()
    {
        QFETCH(AppProgressRing::Size, size);
        QFETCH(int, diameter);
        QFETCH(qreal, stroke);
        AppProgressRing ring(size);
        QCOMPARE(ring.diameter(), diameter);
        QCOMPARE(ring.stroke(), stroke);
        QCOMPARE(ring.sizeHint(), QSize(diameter, diameter));
        AppProgressRing custom(28, 2.5);
        QCOMPARE(custom.sizeHint(), QSize(28, 28));
    }

    // Turning while shown (and only then); standing still under reduced motion, as a 270° arc from
    // the top round to the left, the rest of the circle in the track's colour.
    void turnsOnlyWhileShownAndMotionIsOn()
    {
        QWidget window;
        auto *ring = new AppProgressRing(AppProgressRing::Size::centred, &window);
        window.resize(100, 100);
        QVERIFY(!ring->isTurning());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(ring->isTurning());
        QTRY_VERIFY(ring->phase() > 0);
        ring->hide();
        QVERIFY(!ring->isTurning());

        setShouldReduceMotion(true);
        ring->show();
        QVERIFY(!ring->isTurning());
        const QImage still = ring->grab().toImage();
        const QColor accent = AppColors::accent;
        for (const qreal degrees : {0.0, 90.0, 180.0, 270.0, 315.0}) {
            QVERIFY2(near(onTheCircle(still, *ring, degrees), accent), qPrintable(QString::number(degrees)));
        }
        QVERIFY(near(onTheCircle(still, *ring, 135.0), AppColors::surfaceSoft, 12));
    }

    void colours()
    {
        setShouldReduceMotion(true);
        AppProgressRing ring(AppProgressRing::Size::centred);
        ring.resize(ring.sizeHint());
        QCOMPARE(ring.color(), QColor(AppColors::accent));
        QCOMPARE(ring.trackColor(), std::optional<QColor>(AppColors::surfaceSoft));
        ring.setColor(QColor(Qt::white));
        ring.setTrackColor(std::nullopt);
        const QImage picture = ring.grab().toImage();
        QVERIFY(near(onTheCircle(picture, ring, 0), Qt::white, 10));
        // Without a track the rest of the circle is the background, as the centre is.
        QCOMPARE(onTheCircle(picture, ring, 135.0), picture.pixelColor(ring.rect().center()));
    }

    void theLoadingIndicatorCentresItsRing()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *indicator = new AppLoadingIndicator(AppProgressRing::Size::centred, 24);
        layout->addWidget(indicator);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(indicator->sizeHint(), QSize(36 + 48, 36 + 48));
        QTRY_COMPARE(indicator->ring()->geometry().center(), indicator->rect().center());
    }
};

QTEST_MAIN(ProgressRingTest)
#include "tst_progress_ring.moc"
