// The layer of a page's stored marks: what it puts on a page equals the direct painting (within
// rounding) over any page, at any offset, zoom, rotation and pixel ratio; changes of the marks are
// painted into it in place, with the pixels of a new layer; a new layer is made when the zoom,
// the pixel ratio or the page's position in a pixel change or the view nears its edge, off the
// paint path while the earlier one stands in, and at once on another rotation.

#include "features/pdf_annotations/presentation/painting/annotation_layer_cache.h"
#include "features/pdf_annotations/presentation/painting/annotation_painter.h"
#include "support/image_difference.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cstdlib>

using namespace vardek;
using vardek::test::largestChannelDifference;
using namespace vardek::pdf_annotations;

namespace {

constexpr double kW = 200;
constexpr double kH = 260;

PdfAnnotationRecord record(PdfAnnotationType type, const QJsonObject &data, int page = 1)
{
    PdfAnnotationRecord r;
    r.id = QStringLiteral("r");
    r.type = type;
    r.pageNumber = page;
    r.setData(data);
    return r;
}

QJsonObject strokeData(QList<QPointF> points, quint32 argb, double width, double opacity)
{
    PdfStrokePayload stroke;
    stroke.argb = argb;
    stroke.width = width;
    stroke.opacity = opacity;
    stroke.points = std::move(points);
    stroke.pageWidth = kW;
    stroke.pageHeight = kH;
    return stroke.toJson();
}

// Ink over a marker, a marker over ink, a half-transparent stroke, a text highlight and a note,
// all crossing one another, so that the order of multiplied and laid-over paint matters.
QList<PdfAnnotationRecord> marks()
{
    PdfTextHighlightPayload highlight;
    highlight.argb = 0xFF4FC3F7;
    highlight.opacity = 0.5;
    highlight.rects = {PdfHighlightRect{20, 200, 180, 185}, PdfHighlightRect{20, 180, 120, 165}};
    PdfNotePayload note;
    note.text = QStringLiteral("n");
    note.anchor = QPointF(150, 60);
    return {
        record(PdfAnnotationType::highlight, strokeData({{10, 30}, {190, 230}}, 0xFFFFEB3B, 18, 0.45)),
        record(PdfAnnotationType::drawing, strokeData({{10, 230}, {100, 120}, {190, 30}}, 0xFFE53935, 4, 1)),
        record(PdfAnnotationType::drawing, strokeData({{30, 100}, {170, 110}}, 0xFF1E88E5, 12, 0.5)),
        record(PdfAnnotationType::highlight, strokeData({{40, 60}, {160, 180}}, 0xFF66BB6A, 14, 0.6)),
        record(PdfAnnotationType::highlight, highlight.toJson()),
        record(PdfAnnotationType::note, note.toJson()),
        record(PdfAnnotationType::drawing, strokeData({{0, 0}, {kW, kH}}, 0xFF000000, 3, 1), /*page=*/2),
    };
}

// `count` strokes of `points` points each, across the page, none made yet.
QList<PdfAnnotationRecord> strokes(int count, int points, quint32 argb = 0xFF1E88E5)
{
    QList<PdfAnnotationRecord> records;
    for (int i = 0; i < count; ++i) {
        QList<QPointF> line;
        for (int p = 0; p < points; ++p) {
            line.append(QPointF(10 + (i * 37 + p * 5) % 180, 20 + (i * 23 + p * 3) % 220));
        }
        records.append(record(PdfAnnotationType::drawing, strokeData(line, argb, 3, 1)));
    }
    return records;
}

// A frame of a page view: a coloured page with dark lines of "text", then the marks.
struct Frame {
    QSize viewport{320, 300};
    double dpr = 1;
    QRectF pageRect{10, 12, kW, kH};
    PdfPageInfo page{1, kW, kH, 0};
    QPointF scroll; // the painter's translation
};

QImage background(const Frame &frame)
{
    QImage image(frame.viewport * frame.dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(frame.dpr);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, frame.viewport.width(), frame.viewport.height());
    gradient.setColorAt(0, QColor(250, 240, 220));
    gradient.setColorAt(1, QColor(120, 180, 230));
    painter.fillRect(QRect(QPoint(0, 0), frame.viewport), gradient);
    for (int y = 20; y < frame.viewport.height(); y += 14) {
        painter.fillRect(QRectF(15, y, frame.viewport.width() - 30, 5), QColor(20, 20, 30));
    }
    return image;
}

QImage paintDirectly(const Frame &frame, const QList<PdfAnnotationRecord> &records)
{
    QImage image = background(frame);
    QPainter painter(&image);
    painter.translate(frame.scroll);
    paintPageAnnotations(painter, frame.pageRect, frame.page, records);
    return image;
}

QImage paintThrough(AnnotationLayerCache &cache, const Frame &frame, const QList<PdfAnnotationRecord> &records)
{
    QImage image = background(frame);
    QPainter painter(&image);
    painter.translate(frame.scroll);
    cache.paint(painter, frame.pageRect, frame.page, records);
    return image;
}

enum class Change {
    none,
    copiedList,
    otherPagesRecordAdded,
    recordAdded,
    samePayloadAgain,
    payloadChanged,
    recordRemoved,
    recordsReordered,
    zoom,
    rotation,
    pixelRatio,
    subpixelOffset,
    scrollWithinMargin,
    scrollNearTheEdge,
    scrollPastMargin,
};

// How the layer took a change.
enum class Taken {
    asItWas,     // nothing painted
    inPlace,     // the change painted into the layer
    madeNow,     // a new layer on the paint path
    madeLater,   // a new layer off the paint path, the earlier one shown meanwhile
};

// Paints frames until no layer is being made.
QImage settled(AnnotationLayerCache &cache, const Frame &frame, const QList<PdfAnnotationRecord> &records)
{
    QImage image = paintThrough(cache, frame, records);
    while (cache.layerPending()) {
        cache.waitForLayer();
        image = paintThrough(cache, frame, records);
    }
    return image;
}

// A record of the fixture with another payload object holding the same data.
PdfAnnotationRecord withSamePayloadAgain(PdfAnnotationRecord r)
{
    QJsonObject data = r.data();
    r.setData(QJsonObject(data));
    return r;
}

} // namespace

enum class FirstFrame {
    marks,   // painted directly
    nothing, // the page alone until the layer comes
};

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(FirstFrame)
Q_DECLARE_METATYPE(Taken)

class AnnotationLayerCacheTest : public QObject {
    Q_OBJECT

private slots:
    void layerLooksLikeDirectPainting_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<double>("dpr");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QPointF>("scroll");
        QTest::newRow("100 %") << 1.0 << 0 << 1.0 << QPointF(10, 12) << QPointF();
        QTest::newRow("between pixels") << 1.0 << 0 << 1.0 << QPointF(10.5, 12.25) << QPointF();
        QTest::newRow("250 %, turned") << 2.5 << 1 << 1.0 << QPointF(-100, -80) << QPointF();
        QTest::newRow("pixel ratio 2") << 1.0 << 2 << 2.0 << QPointF(10, 12) << QPointF();
        QTest::newRow("pixel ratio 1.5, scrolled") << 1.3 << 3 << 1.5 << QPointF(10, 300) << QPointF(3, -250);
        QTest::newRow("partly out of view") << 1.0 << 0 << 1.0 << QPointF(200, -100) << QPointF();
    }

    void layerLooksLikeDirectPainting()
    {
        QFETCH(double, zoom);
        QFETCH(int, rotation);
        QFETCH(double, dpr);
        QFETCH(QPointF, offset);
        QFETCH(QPointF, scroll);
        Frame frame;
        frame.dpr = dpr;
        frame.scroll = scroll;
        const bool turned = rotation % 2 == 1;
        frame.page = PdfPageInfo{1, turned ? kH : kW, turned ? kW : kH, rotation};
        frame.pageRect = QRectF(offset, QSizeF(frame.page.width, frame.page.height) * zoom);
        const QList<PdfAnnotationRecord> records = marks();

        AnnotationLayerCache cache;
        const QImage direct = paintDirectly(frame, records);
        const QImage layered = settled(cache, frame, records);
        QVERIFY(direct != background(frame)); // the marks are in view
        QVERIFY2(largestChannelDifference(direct, layered) <= 3,
                 qPrintable(QString::number(largestChannelDifference(direct, layered))));
        // From the layer as painted before.
        const int layers = cache.layerPaints();
        QVERIFY2(largestChannelDifference(direct, paintThrough(cache, frame, records)) <= 3, "second frame");
        QCOMPARE(cache.layerPaints(), layers);
        QVERIFY(!cache.layerPending());
    }

    // A page's first layer is made on the worker. Its first frames show the marks painted directly
    // when they are few, made and small, and the page alone otherwise, never a part of them; once
    // the layer is put on, the frame is the direct painting's.
    void aPagesFirstLayerIsMadeOffThePaintPath_data()
    {
        QTest::addColumn<int>("fixtureMarks"); // the fixture's marks of page 1, made before
        QTest::addColumn<int>("strokeCount");  // more strokes, never made
        QTest::addColumn<int>("strokePoints");
        QTest::addColumn<FirstFrame>("first");
        QTest::newRow("a few marks") << 6 << 0 << 0 << FirstFrame::marks;
        QTest::newRow("a few short strokes to outline") << 6 << 4 << 8 << FirstFrame::marks;
        QTest::newRow("long strokes to outline") << 6 << 3 << 40 << FirstFrame::nothing;
        QTest::newRow("many marks") << 6 << 60 << 2 << FirstFrame::nothing;
        QTest::newRow("many long strokes") << 0 << 120 << 40 << FirstFrame::nothing;
    }

    void aPagesFirstLayerIsMadeOffThePaintPath()
    {
        QFETCH(int, fixtureMarks);
        QFETCH(int, strokeCount);
        QFETCH(int, strokePoints);
        QFETCH(FirstFrame, first);
        QList<PdfAnnotationRecord> records = marks().mid(0, fixtureMarks);
        for (const PdfAnnotationRecord &r : records) {
            annotationMarkOf(r);
        }
        const QList<PdfAnnotationRecord> more = strokes(strokeCount, strokePoints);
        records.append(more);
        Frame frame;
        const QImage direct = paintDirectly(frame, records);
        for (const PdfAnnotationRecord &r : more) {
            r.paintCache().reset(); // as loaded: the direct painting above made them
        }
        AnnotationLayerCache cache;
        int readyCalls = 0;
        cache.setLayerReadyCallback([&readyCalls] { ++readyCalls; });
        const QImage shown = paintThrough(cache, frame, records);
        QVERIFY(cache.layerPending());
        QCOMPARE(cache.layerPaints(), 0);
        if (first == FirstFrame::marks) {
            QVERIFY(largestChannelDifference(direct, shown) <= 3);
        } else {
            QCOMPARE(shown, background(frame));
        }
        cache.waitForLayer();
        QTRY_COMPARE(readyCalls, 1);
        QVERIFY(largestChannelDifference(direct, paintThrough(cache, frame, records)) <= 3);
        QCOMPARE(cache.layerPaints(), 1);
        // The marks the worker made are the records' own from then on.
        for (const PdfAnnotationRecord &r : records) {
            QVERIFY(madeAnnotationMark(r));
        }
    }

    // Marks once painted directly stay until the layer is put on, even when so many are added
    // before it comes that they would not have been painted directly at first.
    void marksShownDirectlyStayUntilTheLayerComes()
    {
        // Something long on the worker's queue first, so that the page's layer is still being made.
        AnnotationLayerCache busy;
        Frame wide;
        wide.pageRect = QRectF(0, 0, kW * 4, kH * 4);
        paintThrough(busy, wide, strokes(400, 40));
        QVERIFY(busy.layerPending());

        Frame frame;
        QList<PdfAnnotationRecord> records = marks();
        AnnotationLayerCache cache;
        QVERIFY(largestChannelDifference(paintDirectly(frame, records), paintThrough(cache, frame, records)) <= 3);
        records.append(strokes(60, 2, 0xFF43A047));
        const QImage direct = paintDirectly(frame, records);
        const QImage meanwhile = paintThrough(cache, frame, records);
        QVERIFY(cache.layerPending());
        QVERIFY(largestChannelDifference(direct, meanwhile) <= 3);
        QVERIFY(largestChannelDifference(direct, settled(cache, frame, records)) <= 3);
        busy.waitForLayer();
    }

    void aPageWithoutMarksIsLeftAlone()
    {
        Frame frame;
        AnnotationLayerCache cache;
        QList<PdfAnnotationRecord> records = marks();
        for (PdfAnnotationRecord &r : records) {
            r.pageNumber = 3;
        }
        QCOMPARE(paintThrough(cache, frame, records), background(frame));
    }

    void eachChangeIsTakenTheCheapestWay_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<Taken>("taken");
        QTest::newRow("nothing") << Change::none << Taken::asItWas;
        QTest::newRow("the same records in another list") << Change::copiedList << Taken::asItWas;
        QTest::newRow("a record on another page") << Change::otherPagesRecordAdded << Taken::asItWas;
        QTest::newRow("the service's copy of a record") << Change::samePayloadAgain << Taken::asItWas;
        QTest::newRow("a record added") << Change::recordAdded << Taken::inPlace;
        QTest::newRow("a record's payload changed") << Change::payloadChanged << Taken::inPlace;
        QTest::newRow("a record removed") << Change::recordRemoved << Taken::inPlace;
        QTest::newRow("records reordered") << Change::recordsReordered << Taken::inPlace;
        QTest::newRow("zoom") << Change::zoom << Taken::madeLater;
        QTest::newRow("rotation") << Change::rotation << Taken::madeNow;
        QTest::newRow("pixel ratio") << Change::pixelRatio << Taken::madeLater;
        QTest::newRow("a part of a pixel") << Change::subpixelOffset << Taken::madeLater;
        QTest::newRow("scrolled within the margin") << Change::scrollWithinMargin << Taken::asItWas;
        QTest::newRow("scrolled near the margin's edge") << Change::scrollNearTheEdge << Taken::madeLater;
        QTest::newRow("scrolled past the margin") << Change::scrollPastMargin << Taken::madeLater;
    }

    void eachChangeIsTakenTheCheapestWay()
    {
        QFETCH(Change, change);
        QFETCH(Taken, taken);
        // At 400 % the page is far larger than the view, so the layer covers only a part of it.
        Frame frame;
        frame.pageRect = QRectF(0, 0, kW * 4, kH * 4);
        QList<PdfAnnotationRecord> records = marks();
        AnnotationLayerCache cache;
        int readyCalls = 0;
        settled(cache, frame, records);
        const int layers = cache.layerPaints(); // the view's, then the margin's
        QVERIFY(!cache.layerPending());
        QCoreApplication::processEvents(); // the first layers' calls
        cache.setLayerReadyCallback([&readyCalls] { ++readyCalls; });

        QList<PdfAnnotationRecord> next = records;
        switch (change) {
        case Change::none: next = records; break;
        case Change::copiedList: next = QList<PdfAnnotationRecord>(records.cbegin(), records.cend()); break;
        case Change::otherPagesRecordAdded:
            next.append(record(PdfAnnotationType::drawing, strokeData({{1, 1}, {5, 5}}, 0xFF000000, 1, 1), 4));
            break;
        case Change::recordAdded:
            next.append(record(PdfAnnotationType::drawing, strokeData({{1, 1}, {5, 5}}, 0xFF000000, 1, 1)));
            break;
        case Change::samePayloadAgain: next[1] = withSamePayloadAgain(next.at(1)); break;
        case Change::payloadChanged:
            next[1].setData(strokeData({{10, 230}, {60, 200}}, 0xFF43A047, 6, 1));
            break;
        case Change::recordRemoved: next.removeAt(2); break;
        case Change::recordsReordered: next.swapItemsAt(0, 1); break;
        case Change::zoom: frame.pageRect.setSize(frame.pageRect.size() * 1.1); break;
        case Change::rotation: frame.page.rotation = 2; break;
        case Change::pixelRatio: frame.dpr = 2; break;
        case Change::subpixelOffset: frame.pageRect.translate(0.5, 0); break;
        case Change::scrollWithinMargin: frame.scroll = QPointF(-50, -60); break;
        case Change::scrollNearTheEdge: frame.scroll = QPointF(-100, -200); break;
        case Change::scrollPastMargin: frame.scroll = QPointF(0, -600); break;
        }
        const QImage direct = paintDirectly(frame, next);
        const QImage meanwhile = paintThrough(cache, frame, next);
        QCOMPARE(cache.layerPaints(), layers + (taken == Taken::madeNow ? 1 : 0));
        QCOMPARE(cache.partialPaints(), taken == Taken::inPlace ? 1 : 0);
        QCOMPARE(cache.layerPending(), taken == Taken::madeLater);
        if (taken != Taken::madeLater || change == Change::scrollNearTheEdge) {
            // The layer shown still covers the view: the frame is right at once.
            QVERIFY(largestChannelDifference(direct, meanwhile) <= 3);
        } else if (change != Change::scrollPastMargin) {
            // The earlier layer stands in, scaled or moved.
            QVERIFY(meanwhile != background(frame));
        }
        if (taken == Taken::madeLater) {
            cache.waitForLayer();
            QTRY_COMPARE(readyCalls, 1);
        }
        const QImage after = settled(cache, frame, next);
        QCOMPARE(cache.layerPaints(), layers + (taken == Taken::madeNow || taken == Taken::madeLater ? 1 : 0));
        QVERIFY(largestChannelDifference(direct, after) <= 3);
    }

    // Changes painted into the layer give the pixels of a layer painted anew, exactly.
    void changesInPlaceLookLikeANewLayer_data()
    {
        QTest::addColumn<QList<int>>("before"); // indices into the fixture's marks, in list order
        QTest::addColumn<QList<int>>("after");
        QTest::addColumn<bool>("turned");
        QTest::newRow("marks added at the end") << QList<int>{0, 1} << QList<int>{0, 1, 2, 3, 4, 5} << false;
        QTest::newRow("marks added, page turned, pixel ratio 1.5")
            << QList<int>{0, 1} << QList<int>{0, 1, 2, 3, 4, 5} << true;
        QTest::newRow("a marker under ink erased") << QList<int>{0, 1, 2, 3, 4, 5} << QList<int>{1, 2, 3, 4, 5} << false;
        QTest::newRow("a mark between others erased")
            << QList<int>{0, 1, 2, 3, 4, 5} << QList<int>{0, 1, 3, 4, 5} << false;
        QTest::newRow("erased on a turned page") << QList<int>{0, 1, 2, 3, 4, 5} << QList<int>{0, 2, 4, 5} << true;
        QTest::newRow("two marks swapped") << QList<int>{0, 1, 2, 3, 4, 5} << QList<int>{0, 1, 3, 2, 4, 5} << false;
        QTest::newRow("erased and added at once") << QList<int>{0, 1, 2, 3} << QList<int>{0, 2, 3, 4, 6} << false;
        QTest::newRow("a note moved") << QList<int>{0, 1, 2, 5} << QList<int>{0, 1, 2, 7} << false;
        QTest::newRow("all but one erased") << QList<int>{0, 1, 2, 3, 4, 5} << QList<int>{3} << false;
    }

    void changesInPlaceLookLikeANewLayer()
    {
        QFETCH(QList<int>, before);
        QFETCH(QList<int>, after);
        QFETCH(bool, turned);
        QList<PdfAnnotationRecord> fixture = marks();
        fixture.removeLast(); // the other page's
        PdfNotePayload moved;
        moved.text = QStringLiteral("n");
        moved.anchor = QPointF(60, 150);
        fixture.append(record(PdfAnnotationType::drawing, strokeData({{150, 20}, {120, 250}}, 0xFF8E24AA, 5, 0.7)));
        fixture.append(record(PdfAnnotationType::note, moved.toJson()));
        const auto pick = [&fixture](const QList<int> &indices) {
            QList<PdfAnnotationRecord> picked;
            for (const int i : indices) {
                picked.append(fixture.at(i));
            }
            return picked;
        };
        Frame frame;
        if (turned) {
            frame.dpr = 1.5;
            frame.page = PdfPageInfo{1, kH, kW, 1};
            frame.pageRect = QRectF(10.4, 12.7, kH * 1.2, kW * 1.2);
        } else {
            frame.pageRect = QRectF(10.5, 12.25, kW * 1.3, kH * 1.3);
        }
        AnnotationLayerCache cache;
        settled(cache, frame, pick(before));
        const int layers = cache.layerPaints();
        const QImage changed = paintThrough(cache, frame, pick(after));
        QCOMPARE(cache.layerPaints(), layers);
        QCOMPARE(cache.partialPaints(), 1);
        AnnotationLayerCache fresh;
        const QImage anew = settled(fresh, frame, pick(after));
        QCOMPARE(changed, anew);
    }

    void aZoomInStepsSettlesOnTheLastStep()
    {
        Frame frame;
        const QList<PdfAnnotationRecord> records = marks();
        AnnotationLayerCache cache;
        settled(cache, frame, records);
        for (const double zoom : {1.1, 1.2, 1.3, 1.4}) {
            frame.pageRect.setSize(QSizeF(kW, kH) * zoom);
            QVERIFY(paintThrough(cache, frame, records) != background(frame));
        }
        const QImage last = settled(cache, frame, records);
        QVERIFY(largestChannelDifference(paintDirectly(frame, records), last) <= 3);
        const int made = cache.layerPaints();
        paintThrough(cache, frame, records);
        QCOMPARE(cache.layerPaints(), made);
        QVERIFY(!cache.layerPending());
    }

    void aLayerForAZoomTheViewHasLeftIsNotPutOn()
    {
        Frame frame;
        const QList<PdfAnnotationRecord> records = marks();
        AnnotationLayerCache cache;
        const QImage first = settled(cache, frame, records);
        const int layers = cache.layerPaints();
        Frame zoomed = frame;
        zoomed.pageRect.setSize(frame.pageRect.size() * 1.5);
        paintThrough(cache, zoomed, records);
        cache.waitForLayer();
        // Back at the first zoom before the layer for the other was put on.
        QCOMPARE(paintThrough(cache, frame, records), first);
        QCOMPARE(cache.layerPaints(), layers);
        QVERIFY(!cache.layerPending());
    }

    void aLayerMadeAfterItsCacheIsGoneTellsNobody()
    {
        Frame frame;
        const QList<PdfAnnotationRecord> records = marks();
        int readyCalls = 0;
        {
            AnnotationLayerCache cache;
            settled(cache, frame, records);
            QCoreApplication::processEvents(); // the first layer's call, to nobody
            cache.setLayerReadyCallback([&readyCalls] { ++readyCalls; });
            frame.pageRect.setSize(frame.pageRect.size() * 2);
            paintThrough(cache, frame, records);
            QVERIFY(cache.layerPending());
            cache.waitForLayer();
        }
        AnnotationLayerCache other;
        settled(other, frame, records);
        QCoreApplication::processEvents();
        other.setLayerReadyCallback([&readyCalls] { ++readyCalls; });
        frame.pageRect.setSize(frame.pageRect.size() / 2);
        paintThrough(other, frame, records);
        QTRY_COMPARE(readyCalls, 1); // the second cache's only
        QCoreApplication::processEvents();
        QCOMPARE(readyCalls, 1);
    }

    void aScaledPainterIsPaintedDirectly()
    {
        Frame frame;
        const QList<PdfAnnotationRecord> records = marks();
        QImage direct = background(frame);
        QImage layered = direct;
        {
            QPainter painter(&direct);
            painter.scale(0.5, 0.5);
            paintPageAnnotations(painter, frame.pageRect, frame.page, records);
        }
        AnnotationLayerCache cache;
        {
            QPainter painter(&layered);
            painter.scale(0.5, 0.5);
            cache.paint(painter, frame.pageRect, frame.page, records);
        }
        QCOMPARE(layered, direct);
        QCOMPARE(cache.layerPaints(), 0);
    }

    void clearDropsTheLayer()
    {
        Frame frame;
        const QList<PdfAnnotationRecord> records = marks();
        AnnotationLayerCache cache;
        settled(cache, frame, records);
        const int layers = cache.layerPaints();
        cache.clear();
        QVERIFY(paintThrough(cache, frame, records) != background(frame)); // few marks: painted directly
        QVERIFY(cache.layerPending());
        settled(cache, frame, records);
        QCOMPARE(cache.layerPaints(), 2 * layers);
    }
};

QTEST_MAIN(AnnotationLayerCacheTest)
#include "tst_annotation_layer_cache.moc"
