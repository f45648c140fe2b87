// The navigation icons: poses along a run, painted shapes per progress, the two styles, and the
// widget's repaint rule.

#include "core/theme/app_colors.h"
#include "core/widgets/navigation/nav_icon.h"
#include "core/widgets/navigation/nav_icon_geometry.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <numbers>

using namespace vardek;

// Registers the enum as a metatype for the data columns and QFETCH. The macro has to stand at
// global scope, hence the qualified name.
Q_DECLARE_METATYPE(vardek::RailIconKind)

namespace {

constexpr double pi = std::numbers::pi;

// Paints one icon off screen, without a widget, so that tests can compare whole pictures or probe
// single pixels. The default of 48 px is twice the 24-unit grid, and alphaAt() counts on that
// factor, so do not pass it an image of another size.
QImage render(RailIconKind kind, double progress, bool selected, const QColor &color = AppColors::accent,
              double size = 48)
{
    QImage image(static_cast<int>(size), static_cast<int>(size), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, while the alpha checks and picture comparisons need
    // a known transparent ground.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintRailPieceIcon(painter, QPointF(0, 0), size, kind, progress, color, selected);
    painter.end();
    return image;
}

// The alpha of the pixel under a point of the 24 × 24 grid, rendered at 48 px.
int alphaAt(const QImage &image, QPointF grid)
{
    // Doubling and cutting off the fraction finds the pixel: grid point (11.4, 7.9) reads pixel
    // (22, 15).
    return qAlpha(image.pixel(static_cast<int>(grid.x() * 2), static_cast<int>(grid.y() * 2)));
}

// The tolerance is absolute because QCOMPARE on doubles is relative and gives no slack around an
// expected 0, which turn and lift often have. A failure returns from this helper alone, so call it
// as the last step of a test; the same goes for fuzzyRect().
void fuzzyPose(const RailGlyphPose &actual, const RailGlyphPose &expected)
{
    QVERIFY2(qAbs(actual.scale - expected.scale) < 1e-9,
             qPrintable(QStringLiteral("scale %1, expected %2").arg(actual.scale).arg(expected.scale)));
    QVERIFY2(qAbs(actual.turn - expected.turn) < 1e-9,
             qPrintable(QStringLiteral("turn %1, expected %2").arg(actual.turn).arg(expected.turn)));
    QVERIFY2(qAbs(actual.lift - expected.lift) < 1e-9,
             qPrintable(QStringLiteral("lift %1, expected %2").arg(actual.lift).arg(expected.lift)));
}

void fuzzyRect(const QRectF &actual, const QRectF &expected)
{
    // Not a real rectangle but a holder for four differences, in x, y, width and height, which may
    // be negative.
    const QRectF difference(actual.topLeft() - expected.topLeft(), actual.size() - expected.size());
    QVERIFY2(qAbs(difference.x()) < 1e-9 && qAbs(difference.y()) < 1e-9 && qAbs(difference.width()) < 1e-9 &&
                 qAbs(difference.height()) < 1e-9,
             qPrintable(QStringLiteral("(%1, %2, %3 × %4), expected (%5, %6, %7 × %8)")
                            .arg(actual.x()).arg(actual.y()).arg(actual.width()).arg(actual.height())
                            .arg(expected.x()).arg(expected.y()).arg(expected.width()).arg(expected.height())));
}

// Adds a row for each kind in allRailIconKinds that is not in except, so a kind added to that list
// joins these tests without further edits.
void addKinds(std::initializer_list<RailIconKind> except = {})
{
    QTest::addColumn<RailIconKind>("kind");
    for (RailIconKind kind : allRailIconKinds) {
        if (std::find(except.begin(), except.end(), kind) == except.end()) {
            QTest::newRow(qPrintable(railIconKindName(kind))) << kind;
        }
    }
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        // False lets the event go on to the widget; true would stop the very painting that is
        // being counted.
        return false;
    }
};

} // namespace

// Works from the inside out: first the functions for bumps, poses and rectangles, then rendered
// pictures, and last the live widget. Some kinds move as a whole through railGlyphPose(), while
// dashboard, chart and book have functions of their own for their parts, so motion is checked for
// both.
class TestNavIcons : public QObject {
    Q_OBJECT

private slots:
    void bump_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<double>("expected");
        QTest::newRow("before the window") << 0.05 << 0.1 << 0.6 << 0.0;
        QTest::newRow("at its start") << 0.1 << 0.1 << 0.6 << 0.0;
        // The window from 0.1 to 0.6 is 0.5 long, so 0.225 lies 0.125 / 0.5 = 0.25 into it, where
        // half a sine wave stands at sin(pi / 4).
        QTest::newRow("a quarter in") << 0.225 << 0.1 << 0.6 << std::sin(pi / 4);
        QTest::newRow("halfway") << 0.35 << 0.1 << 0.6 << 1.0;
        QTest::newRow("at its end") << 0.6 << 0.1 << 0.6 << 0.0;
        QTest::newRow("after it") << 0.9 << 0.1 << 0.6 << 0.0;
    }

    void bump()
    {
        QFETCH(double, progress);
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(double, expected);
        // Adding 1 on both sides moves the comparison away from 0, where QCOMPARE's relative
        // tolerance would reject a leftover such as 1e-16.
        QCOMPARE(railIconBump(progress, start, end) + 1.0, expected + 1.0);
    }

    void everyKindRestsAtZeroAndOutOfRangeProgressIsClamped_data() { addKinds(); }

    void everyKindRestsAtZeroAndOutOfRangeProgressIsClamped()
    {
        QFETCH(RailIconKind, kind);
        QCOMPARE(railGlyphPose(kind, 0.0, 20), RailGlyphPose{});
        QCOMPARE(railGlyphPose(kind, -0.4, 20), RailGlyphPose{});
        // The end of a run is not the same as rest: settings, for one, stays a quarter turn away,
        // so 1.7 must clamp to 1 and not wrap round.
        QCOMPARE(railGlyphPose(kind, 1.7, 20), railGlyphPose(kind, 1.0, 20));
        QVERIFY(railGlyphTransform(railGlyphPose(kind, 0.0, 20), 20).isIdentity());
        for (bool selected : {false, true}) {
            QCOMPARE(render(kind, -0.4, selected), render(kind, 0.0, selected));
            QCOMPARE(render(kind, 1.7, selected), render(kind, 1.0, selected));
        }
    }

    void poseAtTheEndOfARun_data()
    {
        QTest::addColumn<RailIconKind>("kind");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("turn");
        // These kinds come back to the rest pose; the three rows after the loop keep a changed one
        // at progress 1.
        for (RailIconKind kind : {RailIconKind::home, RailIconKind::person, RailIconKind::bell, RailIconKind::play,
                                  RailIconKind::devices, RailIconKind::shapes, RailIconKind::audit,
                                  RailIconKind::more, RailIconKind::quiz}) {
            QTest::newRow(qPrintable(railIconKindName(kind))) << kind << 1.0 << 0.0;
        }
        QTest::newRow("settings turned a quarter") << RailIconKind::settings << 1.0 << pi / 2;
        QTest::newRow("explore past a full turn") << RailIconKind::explore << 1.0 << 2 * pi + 0.18;
        QTest::newRow("people grown") << RailIconKind::people << 1.105 << 0.0;
    }

    void poseAtTheEndOfARun()
    {
        QFETCH(RailIconKind, kind);
        QFETCH(double, scale);
        QFETCH(double, turn);
        fuzzyPose(railGlyphPose(kind, 1.0, 22), RailGlyphPose{scale, turn, 0.0});
    }

    void poseDuringARun_data()
    {
        QTest::addColumn<RailIconKind>("kind");
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("turn");
        QTest::addColumn<double>("lift");
        // size 20 throughout
        QTest::newRow("home lifts at half") << RailIconKind::home << 0.5 << 1.08 << 0.0 << 1.2;
        QTest::newRow("person lifts at half") << RailIconKind::person << 0.5 << 1.08 << 0.0 << 1.2;
        QTest::newRow("play pulses at half") << RailIconKind::play << 0.5 << 1.1 << 0.0 << 0.0;
        QTest::newRow("quiz pulses at half") << RailIconKind::quiz << 0.5 << 1.1 << 0.0 << 0.0;
        // Both bell rows sit on swings to the same side. The 0.22 rad swing fades with 1 -
        // progress, which leaves a factor of 0.875 at 0.125 and of 0.375 at 0.625.
        QTest::newRow("bell's first swing") << RailIconKind::bell << 0.125 << 1.0 << 0.22 * 0.875 << 0.0;
        QTest::newRow("bell's second swing, smaller")
            << RailIconKind::bell << 0.625 << 1.0 << 0.22 * 0.375 << 0.0;
        // 0.875 is 1 - 0.5³, the value of a cubic ease-out at half, so most of the quarter turn is
        // already done.
        QTest::newRow("settings at half") << RailIconKind::settings << 0.5 << 1.08 << pi / 2 * 0.875 << 0.0;
        // The full turn is complete at 0.78, so 0.39 is halfway and gives pi. The scale follows a
        // sine over the whole run instead.
        QTest::newRow("explore halfway round") << RailIconKind::explore << 0.39 << 1.0 + 0.1 * std::sin(0.39 * pi)
                                                << pi << 0.0;
        QTest::newRow("explore done turning, not yet overshooting")
            << RailIconKind::explore << 0.78 << 1.0 + 0.1 * std::sin(0.78 * pi) << 2 * pi << 0.0;
        // The lift is under way from the start while the scale waits, so at 0.05 people has risen
        // a little but not grown.
        QTest::newRow("people before growing") << RailIconKind::people << 0.05 << 1.0 << 0.0
                                                << 1.2 * std::sin(0.05 * pi);
    }

    void poseDuringARun()
    {
        QFETCH(RailIconKind, kind);
        QFETCH(double, progress);
        QFETCH(double, scale);
        QFETCH(double, turn);
        QFETCH(double, lift);
        fuzzyPose(railGlyphPose(kind, progress, 20), RailGlyphPose{scale, turn, lift});
    }

    void glyphTransformScalesAndTurnsAboutTheCentreThenLifts()
    {
        const QTransform lifted = railGlyphTransform(RailGlyphPose{1.1, 0.0, 2.0}, 20);
        QCOMPARE(lifted.map(QPointF(10, 10)), QPointF(10, 8));
        // The corner reveals the order: scaling by 1.1 about (10, 10) takes it to (-1, -1), then
        // the lift of 2 to (-1, -3). Lifting first would scale the lift too and end at y = -3.2.
        QCOMPARE(lifted.map(QPointF(0, 0)), QPointF(-1, -3));

        const QTransform turned = railGlyphTransform(RailGlyphPose{1.0, pi / 2, 0.0}, 20);
        const QPointF top = turned.map(QPointF(10, 0));
        QVERIFY(qAbs(top.x() - 20) < 1e-9 && qAbs(top.y() - 10) < 1e-9); // clockwise: top goes right
    }

    void dashboardTiles_data()
    {
        QTest::addColumn<int>("tile");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QRectF>("expected");
        const QRectF first(QPointF(3, 3), QPointF(11, 13));
        const QRectF last(QPointF(13, 11), QPointF(21, 21));
        // The 8 × 10 tile grows by 14 % about its centre (7, 8) while that centre rises by 1.1,
        // which gives 9.12 × 11.4 at (2.44, 1.2).
        QRectF grown(0, 0, 8 * 1.14, 10 * 1.14);
        grown.moveCenter(QPointF(7, 8 - 1.1));
        QTest::newRow("first at rest") << 0 << 0.0 << first;
        QTest::newRow("first at the top of its bump") << 0 << 0.25 << grown;
        QTest::newRow("last still waiting") << 3 << 0.25 << last;
        QTest::newRow("first back after its window") << 0 << 0.6 << first;
        QTest::newRow("last at the end") << 3 << 1.0 << last;
        QTest::newRow("second tile at rest")
            << 1 << 0.0 << QRectF(QPointF(13, 3), QPointF(21, 9));
    }

    void dashboardTiles()
    {
        QFETCH(int, tile);
        QFETCH(double, progress);
        QFETCH(QRectF, expected);
        fuzzyRect(dashboardTileRect(tile, progress), expected);
    }

    void chartBars_data()
    {
        QTest::addColumn<int>("bar");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QRectF>("expected");
        // The bars share the baseline y = 20 (10 + 10, 4 + 16, 13 + 7) and grow upwards, so top
        // and height have to change together.
        QTest::newRow("left at rest") << 0 << 0.0 << QRectF(2.8, 10, 4.4, 10);
        QTest::newRow("middle at rest") << 1 << 0.0 << QRectF(8.8, 4, 4.4, 16);
        QTest::newRow("right at rest") << 2 << 0.0 << QRectF(14.8, 13, 4.4, 7);
        // The middle bar starts at 0.12 and peaks 0.275 later. It gains 4.5, so its top goes from
        // 4 to -0.5, past the upper edge of the grid, while its foot stays at 20.
        QTest::newRow("middle at its tallest") << 1 << 0.12 + 0.275 << QRectF(8.8, -0.5, 4.4, 20.5);
        QTest::newRow("right not yet started") << 2 << 0.2 << QRectF(14.8, 13, 4.4, 7);
        QTest::newRow("left at the end") << 0 << 1.0 << QRectF(2.8, 10, 4.4, 10);
    }

    void chartBars()
    {
        QFETCH(int, bar);
        QFETCH(double, progress);
        QFETCH(QRectF, expected);
        fuzzyRect(chartBarRect(bar, progress), expected);
    }

    void bookMovesAndItsLinesShrinkOneAfterAnother()
    {
        QVERIFY(bookTransform(0.0).isIdentity());
        QVERIFY(bookTransform(1.0).isIdentity());
        const QPointF centre = bookTransform(0.375).map(QPointF(12, 12));
        QVERIFY(qAbs(centre.y() - (12 - 1.4)) < 1e-9); // top of the lift

        for (int line = 0; line < 4; ++line) {
            const double y = 7.8 + 2.7 * line;
            QCOMPARE(bookTextLine(line, 0.0), QLineF(14, y, 19, y));
            QCOMPARE(bookTextLine(line, 1.0), QLineF(14, y, 19, y));
        }
        // Line 0 is shortest halfway through its window (0.08 to 0.58), line 3 has not started yet.
        const QLineF shortest = bookTextLine(0, 0.33);
        // The start has moved 1.2 to the right, and 1.25 of the 5 units of length, a quarter, is
        // left.
        QVERIFY(qAbs(shortest.x1() - 15.2) < 1e-9);
        QVERIFY(qAbs(shortest.length() - 1.25) < 1e-9);
        QCOMPARE(bookTextLine(3, 0.33), QLineF(14, 15.9, 19, 15.9));
    }

    // The fill has to cover these points and the outline has to miss them, so check them again
    // when a shape changes. Book and more are absent because a selected book is merely tinted and
    // more looks alike in both styles; they have tests of their own.
    void selectedIsFilledAndOutlinedIsHollow_data()
    {
        QTest::addColumn<RailIconKind>("kind");
        QTest::addColumn<QPointF>("inside"); // a grid point well inside the icon's body
        QTest::newRow("home") << RailIconKind::home << QPointF(7, 13);
        QTest::newRow("explore") << RailIconKind::explore << QPointF(6, 12);
        QTest::newRow("dashboard") << RailIconKind::dashboard << QPointF(7, 8);
        QTest::newRow("chart") << RailIconKind::chart << QPointF(11, 12);
        QTest::newRow("play") << RailIconKind::play << QPointF(7, 12);
        QTest::newRow("bell") << RailIconKind::bell << QPointF(12, 12);
        QTest::newRow("person") << RailIconKind::person << QPointF(12, 8);
        QTest::newRow("people") << RailIconKind::people << QPointF(9, 8.3);
        QTest::newRow("quiz") << RailIconKind::quiz << QPointF(18.5, 13);
        QTest::newRow("settings") << RailIconKind::settings << QPointF(12, 7.5);
        QTest::newRow("devices") << RailIconKind::devices << QPointF(9, 9.7);
        QTest::newRow("shapes") << RailIconKind::shapes << QPointF(7, 17.2);
        QTest::newRow("audit") << RailIconKind::audit << QPointF(8, 15);
    }

    void selectedIsFilledAndOutlinedIsHollow()
    {
        QFETCH(RailIconKind, kind);
        QFETCH(QPointF, inside);
        QCOMPARE(alphaAt(render(kind, 0.0, true), inside), 255);
        QCOMPARE(alphaAt(render(kind, 0.0, false), inside), 0);
    }

    void glyphCutOutsStayOpenWhenSelected_data()
    {
        QTest::addColumn<RailIconKind>("kind");
        QTest::addColumn<QPointF>("hole");
        QTest::newRow("play's triangle") << RailIconKind::play << QPointF(12, 12);
        QTest::newRow("settings' hub") << RailIconKind::settings << QPointF(12, 12);
        QTest::newRow("quiz's question mark") << RailIconKind::quiz << QPointF(14, 10.2);
        QTest::newRow("audit's lens") << RailIconKind::audit << QPointF(11.4, 10.8 - 2.9);
    }

    void glyphCutOutsStayOpenWhenSelected()
    {
        QFETCH(RailIconKind, kind);
        QFETCH(QPointF, hole);
        // Alpha 0 demands a real hole that lets the background through, not a shape painted over
        // the fill in another colour.
        QCOMPARE(alphaAt(render(kind, 0.0, true), hole), 0);
    }

    void bookPagesAreTintedWhenSelected()
    {
        const QPointF leftPage(7.35, 12);
        const int tint = alphaAt(render(RailIconKind::book, 0.0, true), leftPage);
        QVERIFY2(tint > 25 && tint < 45, qPrintable(QString::number(tint))); // 14 % of 255 is about 36
        QCOMPARE(alphaAt(render(RailIconKind::book, 0.0, false), leftPage), 0);
    }

    void moreDiffersOnlyInColour()
    {
        const QColor muted = AppColors::textMuted;
        // Both calls pass the same colour, so equal pictures mean that the selected flag changes
        // nothing here and the caller has to show the selection through the colour.
        QCOMPARE(render(RailIconKind::more, 0.0, true, muted), render(RailIconKind::more, 0.0, false, muted));
        QCOMPARE(alphaAt(render(RailIconKind::more, 0.0, false), QPointF(12, 12)), 255);
    }

    void everyOtherKindChangesWhenSelected_data() { addKinds({RailIconKind::more}); }

    void everyOtherKindChangesWhenSelected()
    {
        QFETCH(RailIconKind, kind);
        QVERIFY(render(kind, 0.0, true) != render(kind, 0.0, false));
    }

    // Settings, explore and people end turned or grown (see poseAtTheEndOfARun).
    void aFinishedRunDrawsTheRestPicture_data()
    {
        addKinds({RailIconKind::settings, RailIconKind::explore, RailIconKind::people});
    }

    void aFinishedRunDrawsTheRestPicture()
    {
        QFETCH(RailIconKind, kind);
        for (bool selected : {false, true}) {
            // Whole pictures are compared, so parts that move outside the glyph pose, such as
            // tiles, bars and book lines, have to return as well. Rounding left over from the
            // curves must be too small to change a pixel.
            QCOMPARE(render(kind, 1.0, selected), render(kind, 0.0, selected));
        }
    }

    void widgetClampsProgressAndRepaintsOnlyOnChange()
    {
        AnimatedRailPieceIcon icon(RailIconKind::dashboard, 22);
        QCOMPARE(icon.sizeHint(), QSize(22, 22));
        icon.setColor(AppColors::accent);
        icon.show();
        QVERIFY(QTest::qWaitForWindowExposed(&icon));

        PaintCounter counter;
        // The filter goes in after the window is exposed, so that the first paint is not counted.
        icon.installEventFilter(&counter);
        // These four calls repeat the widget's current values and must not schedule a repaint.
        icon.setProgress(0.0);
        icon.setSelected(false);
        icon.setColor(AppColors::accent);
        icon.setKind(RailIconKind::dashboard);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);

        icon.setProgress(3.0);
        QCOMPARE(icon.progress(), 1.0);
        // A repaint comes later from the event loop, so the count is awaited and not read at once.
        QTRY_COMPARE(counter.paints, 1);
        icon.setProgress(1.5); // still 1 once clamped
        icon.setSelected(true);
        QTRY_COMPARE(counter.paints, 2);
        icon.setProgress(-2.0);
        QCOMPARE(icon.progress(), 0.0);
    }
};

// Provides main() with a QApplication, which the widget test needs. The .moc include after it is
// required because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestNavIcons)
#include "tst_nav_icons_rules.moc"
