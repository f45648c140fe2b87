// The toolbar's page and zoom field commits, page count, palettes and width thresholds.

#include "features/pdf_annotations/presentation/widgets/annotation_toolbar_rules.h"

#include <QTest>

using namespace vardek::pdf_annotations;
using namespace vardek::pdf_annotations::toolbar;


// Each commit rule takes the typed text and the values now in force, and returns the text the
// field must show plus an optional value to report. Qt Test fills a table from the slot ending in
// _data and then runs the slot of the same name once per row, so the two names must stay paired
// and the column names must match the QFETCH calls.
class AnnotationToolbarRulesTest : public QObject {
    Q_OBJECT

private slots:
    void pageField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("reported"); // 0: nothing
        // The typed page is clamped to 1…total: 9999 of 12 becomes 12, and it is reported because
        // page 3 was showing.
        QTest::newRow("beyond the end") << "9999" << 3 << 12 << "12" << 12;
        QTest::newRow("the last page already shown") << "9999" << 12 << 12 << "12" << 0;
        QTest::newRow("the page shown") << "4" << 4 << 12 << "4" << 0;
        QTest::newRow("zero") << "0" << 4 << 12 << "1" << 1;
        QTest::newRow("blanks around") << " 7 " << 4 << 12 << "7" << 7;
        QTest::newRow("emptied") << "" << 4 << 12 << "4" << 0;
        // A total of 0 sets no upper bound, so just the floor of 1 applies; here the result equals
        // the current page and nothing is reported.
        QTest::newRow("not loaded: zero becomes 1") << "0" << 1 << 0 << "1" << 0;
        QTest::newRow("not loaded: only raised") << "40" << 1 << 0 << "40" << 40;
    }

    void pageField()
    {
        QFETCH(QString, typed);
        QFETCH(int, current);
        QFETCH(int, total);
        QFETCH(QString, shown);
        QFETCH(int, reported);
        const FieldCommit commit = commitPageField(typed, current, total);
        QCOMPARE(commit.text, shown);
        // The table writes "no report" as 0, which cannot clash with a real page because commits
        // are raised to at least 1.
        QCOMPARE(commit.report, reported ? std::optional<int>(reported) : std::nullopt);
    }

    void zoomField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("reported");
        QTest::newRow("below the floor") << "5" << "10" << 10;
        QTest::newRow("above the ceiling") << "999" << "500" << 500;
        QTest::newRow("with percent signs") << " 150% " << "150" << 150;
        QTest::newRow("unchanged") << "100" << "100" << 0;
        QTest::newRow("emptied") << "" << "100" << 0;
        QTest::newRow("not a number") << "abc" << "100" << 0;
    }

    void zoomField()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, reported);
        // The current zoom is fixed at 100, which is why emptied or unreadable text falls back to
        // "100" with no report.
        const FieldCommit commit = commitZoomField(typed, 100);
        QCOMPARE(commit.text, shown);
        QCOMPARE(commit.report, reported ? std::optional<int>(reported) : std::nullopt);
    }

    void pageCount()
    {
        QCOMPARE(pageCountText(0), QStringLiteral("/"));
        QCOMPARE(pageCountText(24), QStringLiteral("/ 24"));
    }

    void palettesAndThresholds()
    {
        QCOMPARE(paletteFor(AnnotationTool::draw).first(), kDefaultDrawColor);
        QCOMPARE(paletteFor(AnnotationTool::highlight).first(), kDefaultHighlightColor);
        QVERIFY(paletteFor(AnnotationTool::note).isEmpty());
        QVERIFY(isSwatchSelected(0xFFE53935, QColor::fromRgba(kDefaultDrawColor)));
        QVERIFY(!isSwatchSelected(0xFF1E88E5, QColor::fromRgba(kDefaultDrawColor)));
        QVERIFY(isCompact(719));
        // Both limits belong to the wider layout: 719 is compact and 720 is not, 899 keeps the
        // trailing items together and 900 splits them.
        QVERIFY(!isCompact(720));
        QVERIFY(!splitsTrailingItems(899));
        QVERIFY(splitsTrailingItems(900));
        QCOMPARE(QString::fromLatin1(toolTable().at(2).label), QStringLiteral("Note"));
    }
};

QTEST_GUILESS_MAIN(AnnotationToolbarRulesTest)
#include "tst_annotation_toolbar_rules.moc"
