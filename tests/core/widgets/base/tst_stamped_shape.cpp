// A stamped shape looks like the shape painted directly: bubbles with shadows, pens and tails,
// circles and chips, at whole and fractional positions, at 1, 1.5 and 2 device pixels per point,
// small enough to be painted whole or large enough to be stretched; and painters a picture cannot
// follow (a rotation, partial opacity) get the shape painted directly.

#include "core/widgets/base/stamped_shape.h"
#include "support/image_difference.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <cmath>

using namespace vardek;
using vardek::test::largestChannelDifference;

namespace {

const QColor kBackground(0xEF, 0xEA, 0xE2);

StampedShape roundedWithShadow()
{
    StampedShape shape;
    shape.key = QStringLiteral("rounded-shadow-pen");
    shape.outside = QMarginsF(1, 1, 1, 2);
    // The radius, and the pen's inset, which moves the corners in.
    shape.corners = QMarginsF(13, 13, 13, 13);
    shape.paint = [](QPainter &p, QSizeF size) {
        const QRectF box(QPointF(0, 0), size);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawRoundedRect(box.translated(0, 1), 12, 12);
        p.setPen(QPen(QColor(0x1f, 0x6f, 0xeb), 1.5));
        p.setBrush(Qt::white);
        p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    };
    return shape;
}

// A box with a tail out of its bottom right corner whose shape changes below 40 x 30.
StampedShape tailed()
{
    StampedShape shape;
    shape.key = QStringLiteral("tailed");
    shape.outside = QMarginsF(0, 0, 7, 1);
    shape.corners = QMarginsF(12, 12, 12, 12);
    shape.minimum = QSizeF(40, 30);
    shape.paint = [](QPainter &p, QSizeF size) {
        const double w = size.width();
        const double h = size.height();
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, w, h), 12, 12);
        if (w >= 40 && h >= 30) {
            QPainterPath tail;
            tail.moveTo(w - 12, h);
            tail.cubicTo(w, h, w + 2, h - 4, w, h - 9);
            tail.lineTo(w + 6, h);
            tail.closeSubpath();
            path = path.united(tail);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xd9, 0xfd, 0xd3));
        p.drawPath(path);
    };
    return shape;
}

// A circle, or a stadium when wider than high.
StampedShape circle()
{
    StampedShape shape;
    shape.key = QStringLiteral("circle");
    shape.corners = QMarginsF(14, 14, 14, 14);
    shape.paint = [](QPainter &p, QSizeF size) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x6f, 0xeb, 36));
        p.drawRoundedRect(QRectF(QPointF(0, 0), size), size.height() / 2, size.height() / 2);
    };
    return shape;
}

QImage canvas(QSize size, double ratio)
{
    QImage image(size * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(kBackground);
    return image;
}


} // namespace

class TestStampedShape : public QObject {
    Q_OBJECT

private slots:
    void looksLikeTheShapePaintedDirectly_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("tolerance");
        // Edges on whole sixteenths of a device pixel match but for rounding; others move by at
        // most a thirty-second of a pixel.
        QTest::newRow("rounded, whole pixels, stretched") << 0 << QRectF(10, 8, 220, 96) << 1.0 << 1;
        QTest::newRow("rounded, quarters") << 0 << QRectF(10.25, 8.5, 131.75, 61.25) << 1.0 << 1;
        QTest::newRow("rounded, any fraction") << 0 << QRectF(10.3, 8.71, 131.13, 61.07) << 1.0 << 9;
        QTest::newRow("rounded, two per point") << 0 << QRectF(10.5, 8, 120, 60.5) << 2.0 << 1;
        QTest::newRow("rounded, one and a half per point") << 0 << QRectF(10, 8, 120, 60) << 1.5 << 2;
        QTest::newRow("rounded, too small to stretch") << 0 << QRectF(10, 8, 20, 18) << 1.0 << 1;
        QTest::newRow("tailed, tall") << 1 << QRectF(10, 8, 260, 140) << 1.0 << 1;
        QTest::newRow("tailed, at its minimum") << 1 << QRectF(10, 8, 40, 30) << 1.0 << 1;
        QTest::newRow("tailed, below its minimum") << 1 << QRectF(10, 8, 36, 26) << 1.0 << 1;
        QTest::newRow("tailed, two per point") << 1 << QRectF(10.5, 8.5, 90, 48) << 2.0 << 1;
        QTest::newRow("circle") << 2 << QRectF(6, 6, 28, 28) << 1.0 << 1;
        QTest::newRow("stadium") << 2 << QRectF(6.5, 6, 90, 28) << 1.0 << 1;
    }

    void looksLikeTheShapePaintedDirectly()
    {
        QFETCH(int, kind);
        QFETCH(QRectF, box);
        QFETCH(double, ratio);
        QFETCH(int, tolerance);
        const StampedShape shape = kind == 0 ? roundedWithShadow() : kind == 1 ? tailed() : circle();
        const QSize size(int(box.right()) + 20, int(box.bottom()) + 20);
        QImage direct = canvas(size, ratio);
        QImage stamped = canvas(size, ratio);
        {
            QPainter p(&direct);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(box.topLeft());
            shape.paint(p, box.size());
        }
        {
            QPainter p(&stamped);
            p.setRenderHint(QPainter::Antialiasing);
            paintStamped(p, box, shape, kBackground);
        }
        QVERIFY2(largestChannelDifference(direct, stamped) <= tolerance,
                 qPrintable(QStringLiteral("largest difference %1").arg(largestChannelDifference(direct, stamped))));
        // The second shape of the look comes from the kept picture, the same again.
        QImage again = canvas(size, ratio);
        {
            QPainter p(&again);
            p.setRenderHint(QPainter::Antialiasing);
            paintStamped(p, box, shape, kBackground);
        }
        QCOMPARE(again, stamped);
    }

    void paintersAPictureCannotFollowGetTheShapeDirectly_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("rotated") << 0;
        QTest::newRow("half opaque") << 1;
    }

    void paintersAPictureCannotFollowGetTheShapeDirectly()
    {
        QFETCH(int, how);
        const StampedShape shape = roundedWithShadow();
        const QRectF box(20, 20, 120, 60);
        const auto prepare = [how](QPainter &p) {
            p.setRenderHint(QPainter::Antialiasing);
            if (how == 0) {
                p.translate(80, 50);
                p.rotate(20);
                p.translate(-80, -50);
            } else {
                p.setOpacity(0.5);
            }
        };
        QImage direct = canvas(QSize(180, 120), 1);
        QImage stamped = canvas(QSize(180, 120), 1);
        {
            QPainter p(&direct);
            prepare(p);
            p.translate(box.topLeft());
            shape.paint(p, box.size());
        }
        {
            QPainter p(&stamped);
            prepare(p);
            paintStamped(p, box, shape, kBackground);
        }
        QCOMPARE(stamped, direct);
    }
};

QTEST_MAIN(TestStampedShape)
#include "tst_stamped_shape.moc"
