// Tight highlight rectangles and column clipping on a fixture page: two columns of 10-point text,
// a drop cap, a superscript, a short page.

#include "features/pdf_annotations/domain/tight_highlight_rects.h"

#include <QTest>

using namespace vardek::pdf_annotations;

namespace {

// Coordinates are in points with y growing upwards, so the top of a box is the larger number and
// its bottom the smaller.
constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;

// `count` characters 6 points wide, 10 high, from x on the line whose top is `top`.
QList<PdfHighlightRect> line(double x, double top, int count, double charWidth = 6, double height = 10)
{
    QList<PdfHighlightRect> boxes;
    for (int i = 0; i < count; ++i) {
        // Each box starts where the one before ends: from x 72, three characters cover 72…78,
        // 78…84 and 84…90.
        boxes.append({x + i * charWidth, top, x + (i + 1) * charWidth, top - height});
    }
    return boxes;
}

// Two columns, two lines each, in reading order: left column (x 72…132) then right column
// (x 320…380).
QList<PdfHighlightRect> twoColumnPage()
{
    // Positions follow this order: 0…19 are the left column and 20…39 the right one, ten to a
    // line. The clipping tests depend on these numbers.
    return line(72, 700, 10) + line(72, 686, 10) + line(320, 700, 10) + line(320, 686, 10);
}

} // namespace

// Two steps are checked, alone and then together. Column clipping picks the positions of the
// characters that belong to the selected columns, and the tight rectangles merge the boxes of
// those characters into one rectangle per line and column. Both work on plain coordinates, so no
// document is opened.
class TightHighlightRectsTest : public QObject {
    Q_OBJECT

private slots:
    void pageWithoutSizeGivesNothing()
    {
        QVERIFY(tightHighlightRects(line(72, 700, 3), 0, kPageWidth).isEmpty());
        // The page height comes before the width in this call; swapping them still compiles, as
        // both are doubles.
        QVERIFY(tightHighlightRects(line(72, 700, 3), kPageHeight, 0).isEmpty());
    }

    void boxesOutsideThePageGiveNothing()
    {
        QVERIFY(tightHighlightRects(line(700, 700, 3), kPageHeight, kPageWidth).isEmpty());
        // This box is inside the page's width but lies wholly above its top edge at 792.
        QVERIFY(tightHighlightRects({PdfHighlightRect{10, 900, 20, 800}}, kPageHeight, kPageWidth).isEmpty());
        QVERIFY(tightHighlightRects({}, kPageHeight, kPageWidth).isEmpty());
    }

    void oneBoxIsItsClippedSelf()
    {
        // Just the left edge moves, from -5 to 0.
        QCOMPARE(tightHighlightRects({PdfHighlightRect{-5, 20, 4, 10}}, kPageHeight, kPageWidth),
                 (QList<PdfHighlightRect>{{0, 20, 4, 10}}));
    }

    void wordsOnALineMergeUpToTheGapLimit_data()
    {
        QTest::addColumn<double>("gap");
        QTest::addColumn<int>("rects");
        // The characters are 10 points high, so the limit is 15, and a gap of exactly 15 still
        // merges.
        QTest::newRow("1.5 × median") << 15.0 << 1;
        QTest::newRow("wider: a gutter") << 15.01 << 2;
    }

    void wordsOnALineMergeUpToTheGapLimit()
    {
        QFETCH(double, gap);
        QFETCH(int, rects);
        // The first word is 4 × 6 = 24 points wide and ends at x 96; with a gap of 15 the second
        // starts at 111.
        const QList<PdfHighlightRect> words = line(72, 700, 4) + line(72 + 24 + gap, 700, 4);
        const auto merged = tightHighlightRects(words, kPageHeight, kPageWidth);
        QCOMPARE(merged.size(), rects);
        QCOMPARE(merged.first().left, 72.0);
        QCOMPARE(merged.first().top, 700.0);
        QCOMPARE(merged.first().bottom, 690.0);
    }

    void superscriptJoinsItsLineAndTheNextLineDoesNot()
    {
        // A 5-point superscript at the line's top: centres 2.5 apart, within 0.55 × 10.
        const QList<PdfHighlightRect> boxes = line(72, 700, 5) + QList<PdfHighlightRect>{{102, 700, 106, 695}}
                                              + line(72, 686, 5);
        const auto lines = tightHighlightRects(boxes, kPageHeight, kPageWidth);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), (PdfHighlightRect{72, 700, 106, 690}));
        // The next line's centre is at 681, 14 points below the first line's 695 and well past the
        // 5.5 allowed, so it stays apart.
        QCOMPARE(lines.at(1), (PdfHighlightRect{72, 686, 102, 676}));
    }

    void dropCapAndHugeBoxesAreDropped()
    {
        // Median 10: the tallest box kept is 45 points high.
        const PdfHighlightRect dropCap{40, 700, 70, 650};
        const PdfHighlightRect huge{0, 792, 612, 500};
        // The two outliers are 50 and 292 points high, but the 16 ordinary characters hold the
        // median at 10, so both exceed the limit of 45.
        const auto lines = tightHighlightRects(QList<PdfHighlightRect>{dropCap, huge} + line(72, 700, 8) + line(72, 686, 8),
                                               kPageHeight, kPageWidth);
        QCOMPARE(lines, (QList<PdfHighlightRect>{{72, 700, 120, 690}, {72, 686, 120, 676}}));
    }

    void boxOverTwelvePercentOfThePageIsDropped()
    {
        // Median 40: boxes up to 142.56 points high are kept, but 600 × 100 is over 12 % of the page.
        const QList<PdfHighlightRect> boxes{{10, 700, 20, 660}, {30, 700, 40, 660}, {50, 700, 60, 660}, {6, 400, 606, 300}};
        // The last box covers 60000 square points and the limit is 0.12 × 612 × 792, about 58164.
        // The other three are 10 points apart, under 1.5 × 40, and merge into one.
        QCOMPARE(tightHighlightRects(boxes, kPageHeight, kPageWidth), (QList<PdfHighlightRect>{{10, 700, 60, 660}}));
    }

    void lineHeightLimit_data()
    {
        QTest::addColumn<double>("median");
        QTest::addColumn<double>("pageHeight");
        QTest::addColumn<double>("limit");
        QTest::newRow("median 10") << 10.0 << 792.0 << 45.0;
        // Scaling such a small median would give a limit too low to be useful, so 28 applies
        // instead.
        QTest::newRow("median 2: the floor") << 2.0 << 792.0 << 28.0;
        QTest::newRow("median 40: the ceiling") << 40.0 << 792.0 << 0.18 * 792.0;
        // 18 % of 100 is 18, which is below the floor of 28 and still wins.
        QTest::newRow("short page: the ceiling wins over the floor") << 2.0 << 100.0 << 18.0;
    }

    void lineHeightLimit()
    {
        QFETCH(double, median);
        QFETCH(double, pageHeight);
        QFETCH(double, limit);
        QCOMPARE(maxLineHeight(median, pageHeight), limit);
    }

    void shortPageKeepsLinesUnderItsCeiling()
    {
        // 100 points high: boxes up to 18 points are kept, a 20-point one is not.
        const auto lines = tightHighlightRects(line(10, 90, 3) + line(40, 90, 1, 6, 20), 100, 200);
        QCOMPARE(lines, (QList<PdfHighlightRect>{{10, 90, 28, 80}}));
    }

    void medianTakesTheUpperMiddle()
    {
        // The sorted heights are 2, 4, 6 and 8: the result is the upper of the two middle ones, 6,
        // and not their average, 5.
        QCOMPARE(medianBoxHeight({{0, 2, 1, 0}, {0, 8, 1, 0}, {0, 4, 1, 0}, {0, 6, 1, 0}}), 6.0);
        QCOMPARE(medianBoxHeight({}), 0.0);
        QCOMPARE(medianBoxHeight({{0, 0, 1, 0}}), 0.0);
    }

    void columnClipping_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        // Clipping keeps whole columns: a range of 2…15 gives all 20 characters of the left
        // column, including those before 2 and after 15.
        QTest::newRow("within the left column") << 2 << 15 << 20 << 0 << 19;
        QTest::newRow("left to right column") << 2 << 35 << 40 << 0 << 39;
        QTest::newRow("within the right column") << 22 << 33 << 20 << 20 << 39;
        // The last position is 39, so an end of 40 is out of range; clipping is then given up and
        // everything is kept, as for a negative start.
        QTest::newRow("end out of range") << 2 << 40 << 40 << 0 << 39;
        QTest::newRow("start negative") << -1 << 15 << 40 << 0 << 39;
    }

    void columnClipping()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, kept);
        QFETCH(int, first);
        QFETCH(int, last);
        const QList<int> positions = columnClippedCharIndices(twoColumnPage(), start, end);
        QCOMPARE(positions.size(), kept);
        QCOMPARE(positions.first(), first);
        QCOMPARE(positions.last(), last);
        QVERIFY(std::is_sorted(positions.begin(), positions.end()));
    }

    void absentEndKeepsEverything()
    {
        QCOMPARE(columnClippedCharIndices(twoColumnPage(), 2, std::nullopt).size(), 40);
        QVERIFY(columnClippedCharIndices({}, 0, 0).isEmpty());
    }

    void aStepBackClosesARun()
    {
        // The second line starts 1 point left of the previous character on the same band (a
        // broken line): it is another run, which does not overlap the first run's extent.
        const QList<PdfHighlightRect> boxes = line(200, 700, 3) + line(150, 700, 3);
        // The second run covers x 150…168 and the first 200…218, so a range inside the first
        // leaves positions 3…5 out.
        QCOMPARE(columnClippedCharIndices(boxes, 0, 1), (QList<int>{0, 1, 2}));
        // 0.5 points back still joins.
        const QList<PdfHighlightRect> overlap = line(200, 700, 2) + QList<PdfHighlightRect>{{205.5, 700, 211.5, 690}};
        QCOMPARE(columnClippedCharIndices(overlap + line(400, 500, 2), 0, 1), (QList<int>{0, 1, 2}));
    }

    void twoColumnPageGivesOneRectPerColumnLine()
    {
        const QList<PdfHighlightRect> page = twoColumnPage();
        QList<PdfHighlightRect> left;
        // Clipping returns positions and not boxes, so each one is looked up in the same list that
        // was clipped.
        for (const int position : columnClippedCharIndices(page, 0, 19)) {
            left.append(page.at(position));
        }
        QCOMPARE(tightHighlightRects(left, kPageHeight, kPageWidth),
                 (QList<PdfHighlightRect>{{72, 700, 132, 690}, {72, 686, 132, 676}}));
        // Even without clipping the columns stay apart, because the gutter from 132 to 320 is far
        // wider than 15. The rectangles come line by line from the top, and from left to right
        // within a line.
        QCOMPARE(tightHighlightRects(page, kPageHeight, kPageWidth),
                 (QList<PdfHighlightRect>{{72, 700, 132, 690}, {320, 700, 380, 690}, {72, 686, 132, 676},
                                          {320, 686, 380, 676}}));
    }
};

QTEST_GUILESS_MAIN(TightHighlightRectsTest)
#include "tst_tight_highlight_rects.moc"
