// The viewer's pure rules: margins, layout, zoom limits, the scroll range, the edge scrollbar, the
// pan tracker and the coast, the edge test, the click chain, page-space conversions and the word
// and line picking on page text.

#include "pdf/pdf_page_space.h"
#include "pdf/pdf_text_rules.h"
#include "pdf/pdf_view_rules.h"

#include <QtTest>

using namespace vardek::pdf;

namespace {

// A page text from lines of (text, y of the baseline box bottom); characters 6 units wide,
// 10 high, one "\n" (degenerate box) between lines.
PdfStructuredText textOf(const QList<std::pair<QString, double>> &lines)
{
    PdfStructuredText text;
    for (int l = 0; l < lines.size(); ++l) {
        if (l > 0) {
            text.fullText += QLatin1Char('\n');
            text.charRects.append(PdfRect{0, lines[l].second, 0, lines[l].second});
        }
        double x = 50;
        for (const QChar c : lines[l].first) {
            text.fullText += c;
            if (c.isSpace()) {
                text.charRects.append(PdfRect{x, lines[l].second, x, lines[l].second});
            } else {
                text.charRects.append(PdfRect{x, lines[l].second + 10, x + 6, lines[l].second});
            }
            x += 6;
        }
    }
    text.fragments = fragmentsFromCharacters(text.fullText, text.charRects);
    return text;
}

} // namespace

class TestPdfViewRules : public QObject {
    Q_OBJECT

private slots:
    void margins_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("margin");
        QTest::newRow("599") << 599.0 << 16.0;
        QTest::newRow("600") << 600.0 << 48.0;
        QTest::newRow("839") << 839.0 << 48.0;
        QTest::newRow("840") << 840.0 << 180.0;
    }

    void margins()
    {
        QFETCH(double, width);
        QFETCH(double, margin);
        QCOMPARE(documentMargin(width), margin);
    }

    void layoutCentresPagesInOneColumn()
    {
        const PdfDocumentLayout layout = documentPageLayout({QSizeF(612, 792), QSizeF(842, 595)}, 48);
        QCOMPARE(layout.documentSize.width(), 938.0);
        QCOMPARE(layout.pageRects.at(0), QRectF(163, 12, 612, 792));
        QCOMPARE(layout.pageRects.at(1), QRectF(48, 12 + 792 + 12, 842, 595));
        QCOMPARE(layout.documentSize.height(), 12 + 792 + 12 + 595 + 12.0);
    }

    void zoomLimits_data()
    {
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<double>("min");
        // One page of 612 × 792 with margin 48: document 708 × 816.
        QTest::newRow("page fits whole") << QSizeF(800, 600) << QSizeF(612, 792) << 600.0 / 888.0;
        QTest::newRow("floor 0.1") << QSizeF(40, 40) << QSizeF(612, 792) << 0.1;
        // A tiny page in a big view would ask for more than 5: the limits do not invert.
        QTest::newRow("tiny page") << QSizeF(3000, 3000) << QSizeF(4, 4) << 5.0;
    }

    void zoomLimits()
    {
        QFETCH(QSizeF, view);
        QFETCH(QSizeF, page);
        QFETCH(double, min);
        const PdfDocumentLayout layout = documentPageLayout({page}, 48);
        const ZoomLimits limits = vardek::pdf::zoomLimits(view, layout.documentSize, page, 48);
        QVERIFY(qFuzzyCompare(limits.min, min));
        QCOMPARE(limits.max, 5.0);
        QVERIFY(limits.min <= limits.max);
        QCOMPARE(limits.clamp(100), 5.0);
        QCOMPARE(limits.clamp(0.01), limits.min);
    }

    // The first page's image size at the open: the page fitted to the view's width within the
    // zoom limits, in whole device pixels rounded up.
    void openingImagePixels_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<double>("windowWidth");
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<double>("dpr");
        QTest::addColumn<QSize>("pixels");
        const QSizeF letter(612, 792);
        // 540 / 612 × 792 = 698.8
        QTest::newRow("letter, wide window") << 100 << letter << 900.0 << QSizeF(900, 800) << 1.0 << QSize(540, 699);
        QTest::newRow("twice the pixels") << 100 << letter << 900.0 << QSizeF(900, 800) << 2.0 << QSize(1080, 1398);
        // Margin 16: the fit (468 / 612) is below the smallest zoom, at which the page with its
        // margins fits whole (500 / 644): 475.2 × 614.9.
        QTest::newRow("narrow window") << 3 << letter << 500.0 << QSizeF(500, 700) << 1.0 << QSize(476, 615);
        // The fit (540 / 50) is above the largest zoom, 5.
        QTest::newRow("tiny page") << 1 << QSizeF(50, 40) << 900.0 << QSizeF(900, 800) << 1.0 << QSize(250, 200);
        // The fit (540 / 7200) is below the smallest zoom, 800 / 7560: 761.9.
        QTest::newRow("huge page") << 2 << QSizeF(7200, 7200) << 900.0 << QSizeF(900, 800) << 1.0 << QSize(762, 762);
        QTest::newRow("no view") << 3 << letter << 900.0 << QSizeF() << 1.0 << QSize();
        QTest::newRow("no pages") << 0 << letter << 900.0 << QSizeF(900, 800) << 1.0 << QSize();
    }

    void openingImagePixels()
    {
        QFETCH(int, pages);
        QFETCH(QSizeF, page);
        QFETCH(double, windowWidth);
        QFETCH(QSizeF, view);
        QFETCH(double, dpr);
        QFETCH(QSize, pixels);
        QCOMPARE(vardek::pdf::openingImagePixels(pages, page, documentMargin(windowWidth), view, dpr), pixels);
    }

    void pageImagesStayWithinTheLargestImage()
    {
        QCOMPARE(pageImagePixels(QSizeF(100.2, 50), 1.5), QSize(151, 75));
        // 10,000 × 10,000 device pixels shrink by √0.4 to 40 million at most.
        const QSize shrunk = pageImagePixels(QSizeF(5000, 5000), 2);
        QCOMPARE(shrunk, QSize(6324, 6324));
        QVERIFY(static_cast<qint64>(shrunk.width()) * shrunk.height() <= kMaxImagePixels);
    }

    void fitWidth()
    {
        QCOMPARE(fitWidthZoom(1000, 180, 640).value(), 1.0);
        QVERIFY(!fitWidthZoom(300, 180, 640));
        QVERIFY(!fitWidthZoom(1000, 180, 0));
    }

    void offsetsStayInRangeAndNeverInvert_data()
    {
        QTest::addColumn<QPointF>("wanted");
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<QPointF>("result");
        const QSizeF document(1000, 5000);
        Q_UNUSED(document);
        QTest::newRow("inside") << QPointF(100, 200) << QSizeF(500, 500) << QPointF(100, 200);
        QTest::newRow("before the start") << QPointF(-50, -80) << QSizeF(500, 500) << QPointF(0, 0);
        QTest::newRow("past the end") << QPointF(900, 4900) << QSizeF(500, 500) << QPointF(500, 4500);
        QTest::newRow("narrow document is centred") << QPointF(30, 10) << QSizeF(1400, 500) << QPointF(-200, 10);
        QTest::newRow("short document stays at the top") << QPointF(0, 300) << QSizeF(500, 6000) << QPointF(0, 0);
    }

    void offsetsStayInRangeAndNeverInvert()
    {
        QFETCH(QPointF, wanted);
        QFETCH(QSizeF, view);
        QFETCH(QPointF, result);
        QCOMPARE(clampOffset(wanted, view, QSizeF(1000, 5000), 1.0), result);
    }

    void edgeScrollbar_data()
    {
        QTest::addColumn<double>("view");
        QTest::addColumn<double>("visible");
        QTest::addColumn<double>("document");
        QTest::addColumn<double>("offset");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<double>("thumb");
        QTest::addColumn<double>("track");
        QTest::addColumn<double>("top");
        QTest::newRow("four times the view") << 600.0 << 600.0 << 2400.0 << 0.0 << true << 150.0 << 450.0 << 0.0;
        QTest::newRow("at the bottom") << 600.0 << 600.0 << 2400.0 << 1800.0 << true << 150.0 << 450.0 << 450.0;
        QTest::newRow("shorter than the view") << 600.0 << 600.0 << 500.0 << 0.0 << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("within half a unit") << 600.0 << 600.0 << 600.4 << 0.0 << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("long document, minimum thumb") << 600.0 << 600.0 << 600000.0 << 0.0 << true << 32.0 << 568.0
                                                       << 0.0;
        // A view shorter than the minimum thumb: the thumb is the view's height, the track 1.
        QTest::newRow("view of 20 px") << 20.0 << 20.0 << 4000.0 << 0.0 << true << 20.0 << 1.0 << 0.0;
        QTest::newRow("no view") << 0.0 << 0.0 << 4000.0 << 0.0 << false << 0.0 << 0.0 << 0.0;
    }

    void edgeScrollbar()
    {
        QFETCH(double, view);
        QFETCH(double, visible);
        QFETCH(double, document);
        QFETCH(double, offset);
        QFETCH(bool, shown);
        QFETCH(double, thumb);
        QFETCH(double, track);
        QFETCH(double, top);
        const auto geometry = vardek::pdf::edgeScrollbar(view, visible, document, offset);
        QCOMPARE(geometry.has_value(), shown);
        if (shown) {
            QCOMPARE(geometry->thumbHeight, thumb);
            QCOMPARE(geometry->track, track);
            QCOMPARE(geometry->thumbTop, top);
        }
    }

    void scrollbarJumps()
    {
        const auto geometry = vardek::pdf::edgeScrollbar(600, 600, 2400, 0).value();
        // Dragging the thumb to the track's end scrolls to the bottom.
        QCOMPARE(edgeScrollbarJump(geometry, 600, 75), 1800.0);
        QCOMPARE(edgeScrollbarJump(geometry, 10, 75), 0.0);
        QCOMPARE(edgeScrollbarJump(geometry, 75 + 225, 75), 900.0);
    }

    void trackerAndCoast()
    {
        // Two trackpad signals 10 ms apart, each scrolling (0, 30): the offsets are (0, −30).
        DesktopPanTracker tracker;
        tracker.start(1'000'000);
        tracker.record(QPointF(0, -30), 1'000'000);
        tracker.start(1'010'000);
        tracker.record(QPointF(0, -30), 1'010'000);
        QCOMPARE(tracker.count(), 2);
        QCOMPARE(tracker.velocity(), QPointF(0, -6000));
        QCOMPARE(coastVelocity(tracker.velocity()).value(), QPointF(0, -4000));
        QCOMPARE(coastVelocity(QPointF(0, -1000)).value(), QPointF(0, -780));
    }

    void singleNotchesDoNotCoast()
    {
        DesktopPanTracker tracker;
        tracker.start(0);
        tracker.record(QPointF(0, -55), 0);
        QCOMPARE(tracker.count(), 1);
        // A second notch more than 80 ms later starts a new count.
        tracker.start(90'000);
        tracker.record(QPointF(0, -55), 90'000);
        QCOMPARE(tracker.count(), 1);
        QCOMPARE(tracker.velocity(), QPointF());
    }

    void samplesTooCloseGiveNoVelocity()
    {
        DesktopPanTracker tracker;
        tracker.start(0);
        tracker.record(QPointF(0, -30), 0);
        tracker.record(QPointF(0, -30), 5000);
        QCOMPARE(tracker.velocity(), QPointF());
        QVERIFY(!coastVelocity(tracker.velocity()));
    }

    void oldSamplesArePruned()
    {
        DesktopPanTracker tracker;
        tracker.start(0);
        tracker.record(QPointF(0, -1000), 0);
        tracker.record(QPointF(0, -10), 150'000);
        tracker.record(QPointF(0, -10), 160'000);
        // The first sample is older than 100 ms: 20 px over 10 ms.
        QCOMPARE(tracker.velocity(), QPointF(0, -2000));
        QCOMPARE(tracker.count(), 3);
    }

    void coastKeepsTheDominantAxis_data()
    {
        QTest::addColumn<QPointF>("velocity");
        QTest::addColumn<QPointF>("coast");
        QTest::newRow("diagonal tie goes vertical") << QPointF(1000, 1000) << QPointF(0, 780);
        QTest::newRow("horizontal") << QPointF(-1000, 200) << QPointF(-780, 0);
        QTest::newRow("slow") << QPointF(30, 30) << QPointF(qQNaN(), qQNaN());
    }

    void coastKeepsTheDominantAxis()
    {
        QFETCH(QPointF, velocity);
        QFETCH(QPointF, coast);
        const auto result = coastVelocity(velocity);
        if (qIsNaN(coast.x())) {
            QVERIFY(!result);
        } else {
            QCOMPARE(result.value(), coast);
        }
    }

    void flingSlowsDownAndEnds()
    {
        const FlingSimulation fling(-4000);
        QVERIFY(fling.duration() > 0);
        QVERIFY(fling.duration() < 5);
        QCOMPARE(fling.position(0), 0.0);
        QVERIFY(fling.position(0.1) < 0);
        QVERIFY(fling.position(0.2) < fling.position(0.1));
        QCOMPARE(fling.position(fling.duration() + 10), fling.position(fling.duration()));
        QCOMPARE(FlingSimulation(0).duration(), 0.0);
    }

    void documentEdges_data()
    {
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QRectF>("visible");
        QTest::addColumn<bool>("hit");
        const QRectF top(0, 5, 500, 500);
        const QRectF middle(0, 1000, 500, 500);
        const QRectF bottom(0, 4495, 500, 500);
        QTest::newRow("down at the top") << QPointF(0, 5) << top << true;
        QTest::newRow("up at the top") << QPointF(0, -5) << top << false;
        QTest::newRow("middle") << QPointF(0, 5) << middle << false;
        QTest::newRow("up at the bottom") << QPointF(0, -5) << bottom << true;
        QTest::newRow("small moves") << QPointF(0, 1) << top << false;
        QTest::newRow("right at the left edge") << QPointF(5, 0) << QRectF(0, 1000, 500, 500) << true;
        QTest::newRow("left at the right edge") << QPointF(-5, 0) << QRectF(500, 1000, 500, 500) << true;
    }

    void documentEdges()
    {
        QFETCH(QPointF, delta);
        QFETCH(QRectF, visible);
        QFETCH(bool, hit);
        QCOMPARE(hitDocumentEdge(delta, visible, QSizeF(1000, 5000)), hit);
    }

    void clickChain_data()
    {
        QTest::addColumn<QList<QPointF>>("positions");
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("double then triple then more") << QList<QPointF>{{100, 100}, {105, 100}, {103, 102}, {104, 101}}
                                                      << QList<int>{0, 300, 600, 900} << QList<int>{1, 2, 3, 4};
        QTest::newRow("too slow") << QList<QPointF>{{100, 100}, {100, 100}} << QList<int>{0, 600} << QList<int>{1, 1};
        QTest::newRow("too far") << QList<QPointF>{{100, 100}, {130, 100}} << QList<int>{0, 100} << QList<int>{1, 1};
        QTest::newRow("at the limits") << QList<QPointF>{{100, 100}, {122, 100}} << QList<int>{0, 500}
                                       << QList<int>{1, 2};
    }

    void clickChain()
    {
        QFETCH(QList<QPointF>, positions);
        QFETCH(QList<int>, times);
        QFETCH(QList<int>, counts);
        ClickChain chain;
        for (int i = 0; i < positions.size(); ++i) {
            QCOMPARE(chain.click(positions[i], times[i]), counts[i]);
        }
        chain.reset();
        QCOMPARE(chain.click(positions.last(), times.last() + 1), 1);
    }

    void pageMapping_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QPointF>("screen");
        // Page 200 × 100 as displayed, drawn at (10, 20) twice its size: k = 2.
        // The page-space point (30, 40) turned by r, then y measured from the top.
        QTest::newRow("0") << 0 << QPointF(10 + 30 * 2, 20 + (100 - 40) * 2);
        QTest::newRow("1") << 1 << QPointF(10 + 40 * 2, 20 + (100 - (100 - 30)) * 2);
        QTest::newRow("2") << 2 << QPointF(10 + (200 - 30) * 2, 20 + (100 - (100 - 40)) * 2);
        QTest::newRow("3") << 3 << QPointF(10 + (200 - 40) * 2, 20 + (100 - 30) * 2);
    }

    void pageMapping()
    {
        QFETCH(int, rotation);
        QFETCH(QPointF, screen);
        const PdfPageFrame page{QSizeF(200, 100), rotation};
        const QRectF pageRect(10, 20, 400, 200);
        QCOMPARE(toScreen(QPointF(30, 40), page, pageRect), screen);
        const QPointF back = fromScreen(screen, page, pageRect);
        QVERIFY(qFuzzyCompare(back.x(), 30.0) && qFuzzyCompare(back.y(), 40.0));
    }

    void engineRectsBecomePageSpace()
    {
        // y-down (50, 51.88) 4.54 × 7.4 on a 792-high page.
        const PdfRect rect = fromEngineRect(QRectF(50, 52, 4, 8), PdfPageFrame{QSizeF(612, 792), 0});
        QCOMPARE(rect, (PdfRect{50, 740, 54, 732}));
        QVERIFY(!rect.isDegenerate());
        QCOMPARE(toScreen(rect, PdfPageFrame{QSizeF(612, 792), 0}, QRectF(0, 0, 612, 792)), QRectF(50, 52, 4, 8));
    }

    void fragmentsAreRunsOfNonSpace()
    {
        const PdfStructuredText text = textOf({{QStringLiteral("Offer and acceptance"), 700}});
        QCOMPARE(text.fragments.size(), 3);
        QCOMPARE(text.fragments.at(1).index, 6);
        QCOMPARE(text.fragments.at(1).length, 3);
        QCOMPARE(text.fragments.at(1).bounds, (PdfRect{86, 710, 104, 700}));
    }

    void words_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("first"); // -1: nothing
        QTest::addColumn<int>("last");
        // "Offer and acceptance": "and" spans x 86 .. 104, y 700 .. 710.
        QTest::newRow("inside") << QPointF(95, 705) << 6 << 8;
        QTest::newRow("within the widened box") << QPointF(106.5, 712.5) << 6 << 8;
        QTest::newRow("far from every word") << QPointF(95, 720) << -1 << -1;
        // "z" has no box of its own (a point at (300, 650)): only the nearest-centre rule finds it.
        QTest::newRow("nearest centre under 6") << QPointF(304, 650) << 34 << 34;
        QTest::newRow("nearest centre 6 or more") << QPointF(306.5, 650) << -1 << -1;
        QTest::newRow("second line") << QPointF(60, 685) << 21 << 24;
    }

    void words()
    {
        QFETCH(QPointF, point);
        QFETCH(int, first);
        QFETCH(int, last);
        PdfStructuredText text =
            textOf({{QStringLiteral("Offer and acceptance"), 700}, {QStringLiteral("Duty of care"), 680}});
        text.fullText += QStringLiteral(" z");
        text.charRects.append(PdfRect{280, 650, 280, 650});
        text.charRects.append(PdfRect{300, 650, 300, 650});
        text.fragments = fragmentsFromCharacters(text.fullText, text.charRects);
        const auto range = wordRangeAt(text, point);
        if (first < 0) {
            QVERIFY(!range);
        } else {
            QCOMPARE(range.value(), std::make_pair(first, last));
        }
    }

    void lines()
    {
        const PdfStructuredText text =
            textOf({{QStringLiteral("Offer and acceptance"), 700}, {QStringLiteral("Duty of care"), 680}});
        // The first line: characters 0 .. 19; the line feed (20) ends it.
        QCOMPARE(lineRangeAt(text, QPointF(95, 705)).value(), std::make_pair(0, 19));
        QCOMPARE(lineRangeAt(text, QPointF(55, 684)).value(), std::make_pair(21, 32));
        QCOMPARE(pdfVisualLineRange(7, text.charRects, text.fullText), std::make_pair(0, 20));
        QCOMPARE(pdfVisualLineRange(-1, text.charRects, text.fullText), std::make_pair(0, 0));
        QCOMPARE(pdfVisualLineRange(99, text.charRects, text.fullText), std::make_pair(0, 0));
    }

    void lineStopsAtAVerticalJump()
    {
        // Same text line in the file, but the second half sits 30 units lower (another column).
        PdfStructuredText text = textOf({{QStringLiteral("abc"), 700}});
        for (int i = 0; i < 3; ++i) {
            text.fullText += QLatin1Char('x');
            text.charRects.append(PdfRect{200.0 + i * 6, 680, 206.0 + i * 6, 670});
        }
        QCOMPARE(pdfVisualLineRange(1, text.charRects, text.fullText), std::make_pair(0, 3));
        QCOMPARE(pdfVisualLineRange(4, text.charRects, text.fullText), std::make_pair(3, 6));
    }
};

QTEST_GUILESS_MAIN(TestPdfViewRules)
#include "tst_pdf_view_rules.moc"
