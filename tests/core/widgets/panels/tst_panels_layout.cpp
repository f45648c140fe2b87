// Page padding and the generated course cover: the pure rules behind the panels and thumbnails.

#include "features/catalog/presentation/course_thumbnail_cover.h"
#include "core/widgets/pages/page_padding.h"

#include <QtTest>

using namespace vardek;

// Checks layout and cover arithmetic against fixed numbers, without creating a widget. The
// table-driven tests come in pairs: a slot ending in _data fills the rows, and Qt Test runs the
// slot of the same name once per row, so a new case is normally one more row. The functions under
// test take plain widths, sizes and seed strings and return margins, hashes, tones or a line. The
// tests share no state, so their order does not matter.
class TestPanelsLayout : public QObject {
    Q_OBJECT

private slots:
    void contentScrollPaddingRule_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("maxWidth");
        QTest::addColumn<double>("minSide"); // negative: not given
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");

        // The left side is the larger of the centring space and a stepped margin; here (2000 -
        // 1440) / 2 = 280 wins. The rows put the steps at 16 below 600, 24 from 600, 32 from 900
        // and 40 from 1920. The right side is 12 more than the left throughout.
        QTest::newRow("wide window centres the column") << 2000.0 << 1440.0 << -1.0 << 280.0 << 292.0;
        QTest::newRow("800 keeps the 600 margin") << 800.0 << 1440.0 << -1.0 << 24.0 << 36.0;
        QTest::newRow("600 is the first medium width") << 600.0 << 1440.0 << -1.0 << 24.0 << 36.0;
        QTest::newRow("599 is narrow") << 599.0 << 1440.0 << -1.0 << 16.0 << 28.0;
        QTest::newRow("900 margin") << 900.0 << 1440.0 << -1.0 << 32.0 << 44.0;
        QTest::newRow("899 margin") << 899.0 << 1440.0 << -1.0 << 24.0 << 36.0;
        // A maximum of 1900 leaves only (1920 - 1900) / 2 = 10 for centring, so the step shows.
        // With 1440 centring would give 240 and hide it.
        QTest::newRow("1920 margin wins over centring") << 1920.0 << 1900.0 << -1.0 << 40.0 << 52.0;
        QTest::newRow("1919 margin") << 1919.0 << 1900.0 << -1.0 << 32.0 << 44.0;
        QTest::newRow("narrow maximum centres") << 1000.0 << 720.0 << -1.0 << 140.0 << 152.0;
        // Zero counts as a given value: the step of 24 no longer applies and there is nothing to
        // centre at 800, so the left side is 0.
        QTest::newRow("minSide replaces the steps") << 800.0 << 1440.0 << 0.0 << 0.0 << 12.0;
        QTest::newRow("minSide below centring") << 2000.0 << 1440.0 << 100.0 << 280.0 << 292.0;
        QTest::newRow("minSide above centring") << 2000.0 << 1440.0 << 300.0 << 300.0 << 312.0;
    }

    void contentScrollPaddingRule()
    {
        QFETCH(double, width);
        QFETCH(double, maxWidth);
        QFETCH(double, minSide);
        QFETCH(double, left);
        QFETCH(double, right);

        auto options = ContentScrollPaddingOptions().withMaxWidth(maxWidth);
        // Must stay >= and not >, because a minSide of 0 has to reach the options while -1 leaves
        // it unset.
        if (minSide >= 0) {
            options = options.withMinSide(minSide);
        }
        const QMarginsF insets = contentScrollPadding(width, options);
        QCOMPARE(insets.left(), left);
        QCOMPARE(insets.right(), right);
        QCOMPARE(insets.top(), 12.0);
        QCOMPARE(insets.bottom(), 32.0);
    }

    void contentScrollPaddingTakesTopAndBottom()
    {
        const QMarginsF insets = contentScrollPadding(800, ContentScrollPaddingOptions().withBottom(96).withTop(0));
        // QMarginsF takes left, top, right, bottom: the sides keep the stepped 24 and 36, while 0
        // and 96 replace the default 12 and 32.
        QCOMPARE(insets, QMarginsF(24, 0, 36, 96));
    }

    // The maximum alone does not decide the margin. In the narrow page row (1000 - 840) / 2 would
    // give 80; the expected 100 needs the 800 column that follows from the window's width.
    void pagePaddingFollowsTheStableContentWidth_data()
    {
        QTest::addColumn<double>("available");
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("maxWidth");
        QTest::addColumn<double>("left");

        // Beside the rail (window 1200, list 1000 wide): the column is at most 1000 wide, so the
        // stepped 32 margin applies.
        QTest::newRow("beside the rail") << 1000.0 << 1200.0 << 1440.0 << 32.0;
        // A narrow page in a 1000 window: column 800, list 1000 → (1000 − 800) / 2.
        QTest::newRow("narrow page") << 1000.0 << 1000.0 << 840.0 << 100.0;
        // A very wide window: the column stops at 1440.
        QTest::newRow("very wide window") << 2360.0 << 2560.0 << 1440.0 << 460.0;
        // Below 900 the whole window is the column.
        QTest::newRow("no rail") << 899.0 << 899.0 << 1440.0 << 24.0;
    }

    void pagePaddingFollowsTheStableContentWidth()
    {
        QFETCH(double, available);
        QFETCH(double, window);
        QFETCH(double, maxWidth);
        QFETCH(double, left);
        const QMarginsF insets = pageScrollPadding(available, window, maxWidth);
        QCOMPARE(insets.left(), left);
        QCOMPARE(insets.right(), left + 12);
    }

    void coverToneFromTheSeedHash_data()
    {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<uint>("hash");
        QTest::addColumn<int>("tone");

        // The expected tones equal the hash modulo 6, for example 756227931 % 6 = 3 and 571914280
        // % 6 = 4.
        QTest::newRow("abc") << QStringLiteral("abc") << 756227931u << 3;
        QTest::newRow("empty seed is never 0") << QString() << 1u << 1;
        QTest::newRow("single letter") << QStringLiteral("a") << 170824770u << 0;
        QTest::newRow("course id") << QStringLiteral("c_1f9e") << 571914280u << 4;
        // Hashed by UTF-16 code units: the emoji counts as two.
        QTest::newRow("non-ASCII and surrogates") << QStringLiteral("é漢😀") << 390654277u << 1;
    }

    void coverToneFromTheSeedHash()
    {
        QFETCH(QString, seed);
        QFETCH(uint, hash);
        QFETCH(int, tone);
        // The hash is compared as well as the tone because different hashes can share a tone: two
        // of the rows end at 1.
        QCOMPARE(coverSeedHash(seed), hash);
        QCOMPARE(coverToneIndex(seed), tone);
        QCOMPARE(CoverTone::fromSeed(seed), coverTones()[tone]);
    }

    void coverToneTable()
    {
        // rgba() includes the alpha, so a changed transparency of the mark fails too: 0x30 is 48
        // of 255.
        QCOMPARE(coverTones()[3].start.rgba(), 0xFF3D4A40u);
        QCOMPARE(coverTones()[3].end.rgba(), 0xFF1C241Eu);
        QCOMPARE(coverTones()[3].mark.rgba(), 0x30E8F0EAu);
        QCOMPARE(coverTones()[1].mark.rgba(), 0x33FFFFFFu);
    }

    void coverMarkGeometry_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("margin");
        // The margin is 8 % of the shorter side, at most 18: 60 * 0.08 = 4.8, while 300 * 0.08 =
        // 24 is cut to 18.
        QTest::newRow("small cover") << QSizeF(100, 60) << 4.8;
        QTest::newRow("large cover stops at 18") << QSizeF(400, 300) << 18.0;
        QTest::newRow("tall cover uses the shorter side") << QSizeF(50, 400) << 4.0;
    }

    void coverMarkGeometry()
    {
        QFETCH(QSizeF, size);
        QFETCH(double, margin);
        QVERIFY(qFuzzyCompare(coverMarkMargin(size), margin));
        // The line rises from bottom left to top right; for 100 x 60 it runs from (4.8, 55.2) to
        // (95.2, 4.8).
        const QLineF line = coverMarkLine(size);
        QVERIFY(qFuzzyCompare(line.p1().x(), margin));
        QVERIFY(qFuzzyCompare(line.p1().y(), size.height() - margin));
        QVERIFY(qFuzzyCompare(line.p2().x(), size.width() - margin));
        QVERIFY(qFuzzyCompare(line.p2().y(), margin));
    }
};

// Runs with a QCoreApplication only, so a test that needs a widget or a pixmap cannot be added
// here.
QTEST_GUILESS_MAIN(TestPanelsLayout)
#include "tst_panels_layout.moc"
