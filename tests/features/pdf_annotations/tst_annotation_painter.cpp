// The annotation painter: the page mapping with rotation, the marker paint, note markers, strokes
// and highlights painted on an image, and the live selection's rectangles.

#include "features/pdf_annotations/presentation/painting/annotation_painter.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace vardek;
using namespace vardek::pdf_annotations;

// Tests run records through the painter into small in-memory images and compare pixels, or the
// computed geometry, with values worked out by hand. The helpers build payloads, turn them into
// JSON and hand the records to the painter, so parsing is tested along with the drawing. On the
// 100-point page at scale 1, a PDF point (x, y), counted from the bottom left, lands at screen (x,
// 100 − y). Qt Test runs each function ending in _data first to fill the rows for the test of the
// same name, and this declaration lets a column hold the annotation type.
Q_DECLARE_METATYPE(vardek::pdf_annotations::PdfAnnotationType)

namespace {

// Page 1 is the page painted() shows; another number gives a record that the painter has to skip.
// All records share one id, so a test cannot tell them apart by it.
PdfAnnotationRecord record(PdfAnnotationType type, const QJsonObject &data, int page = 1)
{
    PdfAnnotationRecord r;
    r.id = QStringLiteral("r");
    r.type = type;
    r.pageNumber = page;
    r.setData(data);
    return r;
}

// Points and width are in PDF units with y upwards. The page size written here has to agree with
// kSquarePage, or the points would no longer match the pixels the tests read.
QJsonObject strokeData(QList<QPointF> points, quint32 argb, double width, double opacity)
{
    PdfStrokePayload stroke;
    stroke.argb = argb;
    stroke.width = width;
    stroke.opacity = opacity;
    stroke.points = std::move(points);
    stroke.pageWidth = 100;
    stroke.pageHeight = 100;
    return stroke.toJson();
}

// A white 100 × 100 page at k = 1 with a black square (text) at 40…60.
QImage page()
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Covers pixels 40 to 59 both ways. Being centred, it takes up the same place whether y is
    // counted from the top or the bottom.
    painter.fillRect(QRect(40, 40, 20, 20), Qt::black);
    return image;
}

const PdfPageInfo kSquarePage{1, 100, 100, 0};

// The page rectangle is as large as the page, so one PDF unit is one pixel. The records go through
// the list painting, which also decides what is skipped.
QImage painted(const QList<PdfAnnotationRecord> &records)
{
    QImage image = page();
    QPainter painter(&image);
    paintPageAnnotations(painter, QRectF(0, 0, 100, 100), kSquarePage, records);
    return image;
}

} // namespace

// The object holds no state: each test builds its own images and records, so a test can be run
// alone or moved.
class AnnotationPainterTest : public QObject {
    Q_OBJECT

private slots:
    void pointsTurnWithThePage_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QPointF>("screen");
        // A page displayed 612 × 792 at k = 2, its rectangle at (10, 20); the point (100, 50).
        QTest::newRow("r = 0") << 0 << QPointF(10 + 100 * 2, 20 + (792 - 50) * 2);
        // A quarter turn takes (x, y) to (y, H − x) on the displayed page: (100, 50) becomes (50,
        // 692), which is screen (110, 220).
        QTest::newRow("r = 1") << 1 << QPointF(10 + 50 * 2, 20 + (792 - 692) * 2);
        // A half turn gives (W − x, H − y) = (512, 742), screen (1034, 120).
        QTest::newRow("r = 2") << 2 << QPointF(10 + 512 * 2, 20 + (792 - 742) * 2);
        // Three quarter turns give (W − y, x) = (562, 100), screen (1134, 1404).
        QTest::newRow("r = 3") << 3 << QPointF(10 + 562 * 2, 20 + (792 - 100) * 2);
    }

    void pointsTurnWithThePage()
    {
        QFETCH(int, rotation);
        QFETCH(QPointF, screen);
        // 612 × 792 is the size as displayed, already turned, so it stays the same for every
        // rotation and the scale is 2 in each row.
        const PageMapping mapping(QRectF(10, 20, 612 * 2, 792 * 2), PdfPageInfo{1, 612, 792, rotation});
        QCOMPARE(mapping.scale(), 2.0);
        QCOMPARE(mapping.toScreen(QPointF(100, 50)), screen);
        QCOMPARE(mapping.toPdf(screen), QPointF(100, 50));
        // The transform has to agree with toScreen, or shapes drawn through it would drift from
        // points mapped one by one.
        QCOMPARE(mapping.transform().map(QPointF(100, 50)), screen);
    }

    void rectanglesTurnWithThePage_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QRectF>("screen");
        // (left 100, top 60, right 200, bottom 50) on a page displayed 612 × 792 at k = 1.
        QTest::newRow("r = 0") << 0 << QRectF(QPointF(100, 732), QPointF(200, 742));
        // With the numbers: (50, 692, 60, 592) on the displayed page, so screen y runs from 792 −
        // 692 = 100 to 792 − 592 = 200.
        QTest::newRow("r = 1: (bottom, H - left, top, H - right)") << 1 << QRectF(QPointF(50, 100), QPointF(60, 200));
        // Both axes flip, so left and right change places, as do top and bottom; the expected
        // rectangle still begins at its smaller corner, x = 612 − 200 = 412 and y = 50.
        QTest::newRow("r = 2") << 2 << QRectF(QPointF(412, 50), QPointF(512, 60));
        QTest::newRow("r = 3: (W - top, right, W - bottom, left)") << 3 << QRectF(QPointF(552, 592), QPointF(562, 692));
    }

    void rectanglesTurnWithThePage()
    {
        QFETCH(int, rotation);
        QFETCH(QRectF, screen);
        const PageMapping mapping(QRectF(0, 0, 612, 792), PdfPageInfo{1, 612, 792, rotation});
        QCOMPARE(mapping.toScreen(PdfHighlightRect{100, 60, 200, 50}), screen);
    }

    void markerPaintIsAPaleOpaqueMultiply()
    {
        // The colour's own alpha of 0x80 plays no part in the result: the opacity mixes the colour
        // towards white, and the paint stays opaque.
        const MarkerPaint paint = markerPaint(QColor::fromRgba(0x80FFEB3B), 0.45);
        QCOMPARE(paint.mode, QPainter::CompositionMode_Multiply);
        QCOMPARE(paint.color.alpha(), 255);
        QCOMPARE(paint.color.red(), 255);
        QCOMPARE(paint.color.green(), 246); // 255 + (235 − 255) × 0.45
        QCOMPARE(paint.color.blue(), qRound(255 + (59 - 255) * 0.45)); // 167
        // White leaves everything as it is under multiply, so opacity 0 paints nothing visible.
        QCOMPARE(markerPaint(Qt::red, 0).color, QColor(Qt::white));
        // An opacity above 1 counts as 1, giving the full colour.
        QCOMPARE(markerPaint(Qt::red, 3).color, QColor(Qt::red));
    }

    void highlighterTintsPaperAndLeavesTextDark()
    {
        // The line at y = 50 is 30 wide and covers screen rows 35 to 65, more than the black
        // square's height, so paper and text are both under it.
        const QImage image = painted({record(PdfAnnotationType::highlight,
                                             strokeData({QPointF(10, 50), QPointF(90, 50)}, 0xFFFFEB3B, 30, 0.45))});
        const QColor paper = image.pixelColor(20, 50);
        QCOMPARE(paper.red(), 255);
        QCOMPARE(paper.green(), 246);
        QCOMPARE(paper.blue(), 167);
        // Multiplying by black gives black whatever the marker's colour; laying the colour over it
        // would have greyed the text.
        QCOMPARE(image.pixelColor(50, 50), QColor(Qt::black));
        QCOMPARE(image.pixelColor(20, 10), QColor(Qt::white));
    }

    void inkIsDrawnAtItsOpacity()
    {
        const QImage image = painted({record(PdfAnnotationType::drawing,
                                             strokeData({QPointF(10, 80), QPointF(90, 80)}, 0xFF0000FF, 6, 0.5))});
        const QColor ink = image.pixelColor(20, 20);
        // Half of 255 is 127.5, so either rounding is accepted. Blue stays at 255 in both paper
        // and ink.
        QVERIFY(qAbs(ink.red() - 127) <= 1);
        QVERIFY(qAbs(ink.green() - 127) <= 1);
        QCOMPARE(ink.blue(), 255);
        // Width in PDF units: 6 at k = 1 reaches 3 pixels from the line.
        QCOMPARE(image.pixelColor(20, 26), QColor(Qt::white));
    }

    void textHighlightFillsItsRects()
    {
        PdfTextHighlightPayload highlight;
        highlight.argb = 0xFF00FF00;
        highlight.opacity = 1;
        // The first rectangle covers screen x 10 to 30 and y 70 to 80. The second has equal left
        // and right edges and must leave no hairline at x = 70.
        highlight.rects = {PdfHighlightRect{10, 30, 30, 20}, PdfHighlightRect{70, 30, 70, 20}};
        const QImage image = painted({record(PdfAnnotationType::highlight, highlight.toJson())});
        QCOMPARE(image.pixelColor(20, 75), QColor(Qt::green));
        QCOMPARE(image.pixelColor(70, 75), QColor(Qt::white));
    }

    void whatCannotBeDrawnLeavesThePageAlone()
    {
        const QImage blank = page();
        // One readable point; a type this client does not draw; a payload that does not read;
        // a record of another page; a highlight whose only rect has no width on screen.
        PdfTextHighlightPayload flat;
        flat.rects = {PdfHighlightRect{20, 30, 20, 20}};
        // The whole image is compared. The underline and the page 2 record carry a black line
        // across the page that would show at once if painted; in the first record only [1, 2]
        // reads as a point, too little for a line.
        QCOMPARE(painted({record(PdfAnnotationType::drawing,
                                 QJsonObject{{"points", QJsonArray{QJsonArray{1, 2}, QJsonArray{3}}}}),
                          record(PdfAnnotationType::underline, strokeData({QPointF(0, 50), QPointF(100, 50)}, 0xFF000000, 5, 1)),
                          record(PdfAnnotationType::note, QJsonObject{{"text", 5}}),
                          record(PdfAnnotationType::drawing, strokeData({QPointF(0, 50), QPointF(100, 50)}, 0xFF000000, 5, 1), 2),
                          record(PdfAnnotationType::highlight, flat.toJson())}),
                 blank);
    }

    void legacyBoundsHighlightIsAMarkerLine()
    {
        // The bounds start at y = 10 and are 10 high, so the line runs through their middle, 10 +
        // 10 / 2 = 15.
        const QImage image = painted({record(PdfAnnotationType::highlight,
                                             QJsonObject{{"bounds", QJsonArray{10, 10, 80, 10}}})});
        // A line through y = 15 (screen 85), marker yellow over white paper.
        QCOMPARE(image.pixelColor(20, 85).blue() < 255, true);
        QCOMPARE(image.pixelColor(20, 85).red(), 255);
        QCOMPARE(image.pixelColor(20, 60), QColor(Qt::white));
    }

    void noteMarkerSizes_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<double>("border");
        QTest::addColumn<double>("lines");
        // The marker's side is 16 × k. Border and lines are 0.06 and 0.07 of it, but at least 1
        // and 0.8 pixels: here 0.288 and 0.336 are raised to those minimums.
        QTest::newRow("k = 0.3: 4.8 px") << 0.3 << true << 1.0 << 0.8;
        // At 3.2 pixels the marker is left out, so the zeros in this row are never compared.
        QTest::newRow("k = 0.2: 3.2 px") << 0.2 << false << 0.0 << 0.0;
        QTest::newRow("k = 1") << 1.0 << true << 1.0 << 1.12;
        QTest::newRow("k = 10") << 10.0 << true << 9.6 << 11.2;
    }

    void noteMarkerSizes()
    {
        QFETCH(double, scale);
        QFETCH(bool, drawn);
        QFETCH(double, border);
        QFETCH(double, lines);
        const auto geometry = noteMarkerGeometry(QPointF(100, 100), scale);
        QCOMPARE(geometry.has_value(), drawn);
        if (drawn) {
            QCOMPARE(geometry->square.width(), 16 * scale);
            QCOMPARE(geometry->square.center(), QPointF(100, 100));
            QVERIFY(qFuzzyCompare(geometry->borderWidth, border));
            QVERIFY(qFuzzyCompare(geometry->lineWidth, lines));
            QCOMPARE(geometry->lines.size(), 3);
            const double s = 16 * scale;
            const double d = 0.24 * s;
            QVERIFY(qFuzzyCompare(geometry->lines.at(1).y1(), geometry->square.top() + s / 2));
            // The last line is shorter, ending two insets before the right edge: at k = 1 that is
            // 2 × 3.84 = 7.68 pixels.
            QVERIFY(qFuzzyCompare(geometry->lines.at(2).x2(), geometry->square.right() - 2 * d));
        }
    }

    void noteWithoutAnchorSitsInTheTopLeftCorner()
    {
        // On a page 100 high the default anchor is (16, 84): screen (16, 16) at k = 1.
        const QImage image = painted({record(PdfAnnotationType::note, QJsonObject{{"text", "t"}})});
        // The 16-pixel square spans 8 to 24, so this pixel lies in the fill, inside the border; x
        // = 40 below is well clear of it.
        QCOMPARE(image.pixelColor(10, 13), QColor::fromRgba(0xFFFFC93C));
        QCOMPARE(image.pixelColor(40, 16), QColor(Qt::white));
    }

    void selectionRangesAcrossPages()
    {
        PageTextGeometry three{QStringLiteral("abc"), {{0, 10, 5, 0}, {5, 10, 10, 0}, {10, 10, 15, 0}}};
        PageTextGeometry four{QStringLiteral("de"), {{0, 10, 5, 0}, {5, 10, 10, 0}}};
        PageTextGeometry five{QStringLiteral("fgh"), {{0, 10, 5, 0}, {5, 10, 10, 0}, {10, 10, 15, 0}}};
        QHash<int, PageTextGeometry> cache{{3, three}, {5, five}};
        // From character 1 of page 3 to character 1 of page 5, both included. Ranges have an
        // exclusive end, so page 3 gives 1 to 3 and page 5 gives 0 to 2.
        const TextSelectionEnds selection{{3, 1}, {5, 1}};

        const auto onThree = selectionRangeForPage(3, cache, selection);
        QVERIFY(onThree);
        QCOMPARE(onThree->start, 1);
        QCOMPARE(onThree->end, 3);
        // Page 4 lies inside the selection, but its text is not in the cache yet, so there is no
        // range for it until the insert below.
        QVERIFY(!selectionRangeForPage(4, cache, selection));
        const auto onFive = selectionRangeForPage(5, cache, selection);
        QCOMPARE(onFive->start, 0);
        QCOMPARE(onFive->end, 2);
        QVERIFY(!selectionRangeForPage(6, cache, selection));

        cache.insert(4, four);
        const auto onFour = selectionRangeForPage(4, cache, selection);
        QVERIFY(onFour);
        // A page between the two ends is selected whole, up to its text length.
        QCOMPARE(onFour->end, 2);

        // One page, the ends in either order: both characters included.
        const auto same = selectionRangeForPage(3, cache, TextSelectionEnds{{3, 2}, {3, 0}});
        QCOMPARE(same->start, 0);
        QCOMPARE(same->end, 3);
    }

    void selectionRectsSkipEmptyBoxesAndStopAtTheText()
    {
        PageTextGeometry text{QStringLiteral("ab c"),
                              {{10, 700, 16, 690}, {16, 700, 22, 690}, {22, 700, 22, 690}, {28, 700, 34, 690}}};
        // The end of 99 is cut to the four characters. The empty box of the space adds neither
        // rectangle nor text, and the boxes of a line join into one from 10 to 34, across the gap
        // between 22 and 28.
        const auto [rects, selected] =
            selectionHighlightRects(0, 99, PageTextRange{&text, 0, 99}, 792, 612);
        QCOMPARE(selected, QStringLiteral("abc"));
        QCOMPARE(rects, (QList<PdfHighlightRect>{{10, 700, 34, 690}}));
    }

    void liveSelectionIsPaintedAsAMarker()
    {
        // Lines on this 100-point page may be at most 18 points high.
        PageTextGeometry text{QStringLiteral("ab"), {{10, 90, 30, 80}, {30, 90, 50, 80}}};
        QImage image = page();
        QPainter painter(&image);
        // The colour's alpha serves as the marker's opacity: half red over white leaves green at
        // about 127 and red at 255. The boxes at 80 to 90 land on screen rows 10 to 20.
        paintLiveTextSelection(painter, QRectF(0, 0, 100, 100), kSquarePage, TextSelectionEnds{{1, 0}, {1, 1}},
                               QColor::fromRgbF(1, 0, 0, 0.5f), {{1, text}});
        painter.end();
        const QColor tinted = image.pixelColor(20, 15);
        QCOMPARE(tinted.red(), 255);
        QVERIFY(qAbs(tinted.green() - 127) <= 1);
        QCOMPARE(image.pixelColor(20, 50), QColor(Qt::white));
        // No selection: nothing.
        QImage untouched = page();
        QPainter other(&untouched);
        // Text and an opaque colour are given here too, so only the missing selection can keep the
        // page unchanged.
        paintLiveTextSelection(other, QRectF(0, 0, 100, 100), kSquarePage, std::nullopt, Qt::red, {{1, text}});
        other.end();
        QCOMPARE(untouched, page());
    }

    // A layer paints again only inside the bounds of the marks that changed, so the bounds must
    // hold every pixel a mark touches, edges and note shadows included.
    void markBoundsHoldEveryPixelTheMarkTouches_data()
    {
        QTest::addColumn<PdfAnnotationType>("type");
        QTest::addColumn<QJsonObject>("data");
        PdfTextHighlightPayload text;
        // Fractional edges fall between pixels, so their smoothed border pixels are tested as
        // well.
        text.rects = {PdfHighlightRect{10.3, 80.6, 60.2, 70.1}, PdfHighlightRect{12, 66, 12, 60}};
        PdfNotePayload note;
        note.text = QStringLiteral("n");
        // A 16-point marker centred here would reach x = 105 on a 100-point page, so marks that
        // hang over the page's edge are covered.
        note.anchor = QPointF(97, 3);
        QTest::newRow("ink") << PdfAnnotationType::drawing
                             << strokeData({{5.3, 5.7}, {50, 90.2}, {95.5, 8}}, 0xFF1E88E5, 4.5, 0.8);
        QTest::newRow("marker") << PdfAnnotationType::highlight
                                << strokeData({{20, 20}, {80, 20.4}}, 0xFFFFEB3B, 14, 0.45);
        QTest::newRow("width 0") << PdfAnnotationType::drawing << strokeData({{3, 97}, {97, 3.5}}, 0xFF000000, 0, 1);
        QTest::newRow("text highlight") << PdfAnnotationType::highlight << text.toJson();
        QTest::newRow("note near a corner") << PdfAnnotationType::note << note.toJson();
    }

    void markBoundsHoldEveryPixelTheMarkTouches()
    {
        QFETCH(PdfAnnotationType, type);
        QFETCH(QJsonObject, data);
        const PdfAnnotationRecord r = record(type, data);
        // The mark is held by reference, so the record has to outlive the loops.
        const AnnotationMark &mark = annotationMarkOf(r);
        for (int rotation = 0; rotation < 4; ++rotation) {
            for (const double zoom : {0.7, 1.0, 3.3}) {
                // The fractional offset keeps the page off the pixel grid. At the largest zoom it
                // ends at 7.25 + 330 = 337.25, still inside the 350-pixel image.
                const QRectF pageRect(7.25, 3.5, 100 * zoom, 100 * zoom);
                const PageMapping mapping(pageRect, PdfPageInfo{1, 100, 100, rotation});
                // Paint on grey, so that a multiply shows too.
                QImage image(QSize(350, 350), QImage::Format_ARGB32_Premultiplied);
                image.fill(QColor(128, 128, 128));
                // The copy shares its pixels only until painting starts; the painter then detaches
                // the image and this one stays plain grey.
                const QImage grey = image;
                QPainter painter(&image);
                paintAnnotationMark(painter, mapping, mark, 100, QRectF(0, 0, 350, 350));
                painter.end();
                // Without this, a mark that painted nothing would pass the pixel loop unnoticed.
                // It also means a stroke of width 0 must still show.
                QVERIFY(image != grey);
                const QRectF bounds = annotationMarkBounds(mapping, mark, 100);
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        if (image.pixel(x, y) != grey.pixel(x, y)) {
                            // Each changed pixel is taken as a unit square that has to overlap the
                            // bounds; sharing only an edge does not count. Bounds that are too
                            // large pass, since they would only cost extra painting.
                            QVERIFY2(bounds.intersects(QRectF(x, y, 1, 1)),
                                     qPrintable(QStringLiteral("(%1, %2) at r = %3, zoom %4").arg(x).arg(y).arg(rotation).arg(zoom)));
                        }
                    }
                }
            }
        }
    }
};

QTEST_MAIN(AnnotationPainterTest)
#include "tst_annotation_painter.moc"
