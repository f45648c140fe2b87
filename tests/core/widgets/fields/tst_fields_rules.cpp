// The rules behind the select field and the filter bar, without widgets.

#include "core/widgets/fields/filter_bar_layout.h"
#include "core/widgets/fields/select_field_model.h"

#include <QtTest>

using namespace vardek;

namespace {

// The tests feed small option lists, flags and widths to plain functions and compare the values
// that come back. A list from here goes through presentAppSelect, which turns options, a current
// value and an optional none label into rows, and appSelectValueForRow then maps a row index back
// to a value. The border and filter bar tests call their own functions and touch no options. Each
// slot ending in _data builds the table for the slot of the same name, which Qt Test runs once per
// table row. No slot keeps state for another, so they can run in any order.
QList<AppSelectOption> lessonTypes()
{
    // Positions matter here: the tests expect "video" at 0, "pdf" at 1 and "quiz" at 2. Only the
    // second option has a subtitle and only the third has a depth, so row height and depth can
    // each be traced to one option.
    return {
        {QStringLiteral("video"), QStringLiteral("Video"), {}, {}, 0},
        {QStringLiteral("pdf"), QStringLiteral("PDF document"), QStringLiteral("Read in the viewer"), {}, 0},
        {QStringLiteral("quiz"), QStringLiteral("Quiz"), {}, {}, 2},
    };
}

} // namespace

class TestFieldsRules : public QObject {
    Q_OBJECT

private slots:
    // Two index spaces are compared: selectedOption counts options, initialValue counts menu rows.
    // A none row takes row 0 and pushes the options down by one, so "pdf" is option 1 in both of
    // the first cases but sits at row 1 without a none row and at row 2 with one.
    void selectIndexMapping_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("withNone");
        QTest::addColumn<int>("selectedOption"); // -1: none
        QTest::addColumn<int>("initialValue");   // -1: none
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("textIsSelection");

        QTest::newRow("value, no none row") << QVariant(QStringLiteral("pdf")) << false << 1 << 1
                                            << QStringLiteral("PDF document") << true;
        QTest::newRow("value, none row shifts by one") << QVariant(QStringLiteral("pdf")) << true << 1 << 2
                                                       << QStringLiteral("PDF document") << true;
        QTest::newRow("no value, none row is current") << QVariant() << true << -1 << 0 << QStringLiteral("No type")
                                                       << false;
        QTest::newRow("no value, no none row: hint, nothing current") << QVariant() << false << -1 << -1
                                                                      << QStringLiteral("Pick a type") << false;
        // A value that matches no option behaves like no value at all: the hint is shown without a
        // none row, and the none row becomes current when there is one.
        QTest::newRow("unknown value, no none row: hint") << QVariant(QStringLiteral("slides")) << false << -1 << -1
                                                          << QStringLiteral("Pick a type") << false;
        QTest::newRow("unknown value, none row") << QVariant(QStringLiteral("slides")) << true << -1 << 0
                                                 << QStringLiteral("No type") << false;
        QTest::newRow("first option") << QVariant(QStringLiteral("video")) << true << 0 << 1 << QStringLiteral("Video")
                                      << true;
    }

    void selectIndexMapping()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, withNone);
        QFETCH(int, selectedOption);
        QFETCH(int, initialValue);
        QFETCH(QString, text);
        QFETCH(bool, textIsSelection);

        const auto options = lessonTypes();
        // The none row depends on whether the optional holds a label, so std::nullopt means that
        // no such row is built.
        const std::optional<QString> none = withNone ? std::optional(QStringLiteral("No type")) : std::nullopt;
        const AppSelectPresentation p = presentAppSelect(options, value, none, QStringLiteral("Pick a type"));

        // An empty optional is folded to -1 so that it can be compared with the int columns of the
        // table.
        QCOMPARE(p.selectedOption.value_or(-1), selectedOption);
        QCOMPARE(p.initialValue.value_or(-1), initialValue);
        QCOMPARE(p.text, text);
        QCOMPARE(p.textIsSelection, textIsSelection);
        QVERIFY(!p.isEmpty);

        // Every row reports its own index, and exactly the selected row (or the none row when
        // nothing is selected) is marked.
        QCOMPARE(p.rows.size(), options.size() + (withNone ? 1 : 0));
        for (int i = 0; i < p.rows.size(); ++i) {
            QCOMPARE(p.rows[i].value, i);
            // The none row is the one without an option. With neither a selection nor a none row,
            // every row has an option and none equals -1, so no row may be marked.
            const bool expectSelected = (p.rows[i].option && *p.rows[i].option == selectedOption)
                                        || (!p.rows[i].option && selectedOption < 0);
            QCOMPARE(p.rows[i].selected, expectSelected);
        }
        // The row the menu opens on is the marked one.
        if (p.initialValue) {
            // initialValue indexes the rows directly; using selectedOption here would hit the row
            // above whenever a none row is present.
            QVERIFY(p.rows[*p.initialValue].selected);
        }
    }

    // With the none row at index 0, option i is found at row i + 1, so rows 1 to 3 are "video",
    // "pdf" and "quiz".
    void selectRowsCarryTheOptions()
    {
        const auto options = lessonTypes();
        const auto p = presentAppSelect(options, QVariant(QStringLiteral("quiz")), QStringLiteral("None"), {});

        const AppSelectRow &none = p.rows[0];
        QVERIFY(none.muted);
        QVERIFY(!none.option);
        QVERIFY(none.showDivider);
        QCOMPARE(none.itemHeight, 41);
        QCOMPARE(none.depth, 0);

        QCOMPARE(p.rows[1].itemHeight, 41);
        QCOMPARE(p.rows[2].itemHeight, 58); // with a subtitle
        QCOMPARE(p.rows[2].subtitle, QStringLiteral("Read in the viewer"));
        QCOMPARE(p.rows[3].depth, 2);
        QVERIFY(!p.rows[1].muted);
        // A divider separates a row from the next one, so it depends on the position in the
        // finished list and not on the option.
        QVERIFY(p.rows[1].showDivider);
        QVERIFY(p.rows[2].showDivider);
        QVERIFY(!p.rows[3].showDivider); // the last row
    }

    // With an empty option list the none row is both first and last, so the last-row rule removes
    // the divider it has elsewhere.
    void noneRowAloneHasNoDivider()
    {
        const auto p = presentAppSelect({}, QVariant(), QStringLiteral("None"), {});
        QCOMPARE(p.rows.size(), 1);
        QVERIFY(!p.rows[0].showDivider);
        QVERIFY(p.rows[0].selected);
    }

    // The result has two levels: the outer optional tells whether the row exists, and the QVariant
    // inside is the chosen value. Choosing the none row therefore gives a filled optional holding
    // an invalid QVariant, which differs from std::nullopt.
    void selectChoosingARow()
    {
        const auto options = lessonTypes();
        const auto withNone = presentAppSelect(options, QVariant(), QStringLiteral("None"), {});
        QCOMPARE(appSelectValueForRow(options, withNone, 0), std::optional(QVariant()));
        QCOMPARE(appSelectValueForRow(options, withNone, 2), std::optional(QVariant(QStringLiteral("pdf"))));
        // Three options and the none row fill rows 0 to 3, so 4 is the first index past the end.
        QCOMPARE(appSelectValueForRow(options, withNone, 4), std::nullopt);

        // Without a none row, row and option indexes coincide, so row 0 now yields "video" instead
        // of the invalid value.
        const auto flat = presentAppSelect(options, QVariant(), std::nullopt, {});
        QCOMPARE(appSelectValueForRow(options, flat, 0), std::optional(QVariant(QStringLiteral("video"))));
        QCOMPARE(appSelectValueForRow(options, flat, 2), std::optional(QVariant(QStringLiteral("quiz"))));
    }

    // A presentation is empty only when selection, none row and hint are all absent; the last
    // three cases each supply one of them.
    void selectEmptiness_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("withNone");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("empty");
        QTest::newRow("nothing at all") << QVariant() << false << QString() << true;
        // 7 equals neither option value (1 and 2), so it counts as no selection.
        QTest::newRow("unknown value and no hint") << QVariant(7) << false << QString() << true;
        QTest::newRow("a hint") << QVariant() << false << QStringLiteral("Pick") << false;
        QTest::newRow("a none row") << QVariant() << true << QString() << false;
        QTest::newRow("a selection") << QVariant(2) << false << QString() << false;
    }

    void selectEmptiness()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, withNone);
        QFETCH(QString, hint);
        QFETCH(bool, empty);
        const QList<AppSelectOption> options{{1, QStringLiteral("One")}, {2, QStringLiteral("Two")}};
        const std::optional<QString> none = withNone ? std::optional(QStringLiteral("Any")) : std::nullopt;
        const auto p = presentAppSelect(options, value, none, hint);
        QCOMPARE(p.isEmpty, empty);
        if (empty) {
            QVERIFY(p.text.isEmpty());
        }
    }

    // Values need not be unique: both options hold 1, and the lower index decides the selection,
    // the text and the opening row.
    void selectTakesTheFirstEqualOption()
    {
        const QList<AppSelectOption> options{{1, QStringLiteral("First")}, {1, QStringLiteral("Second")}};
        const auto p = presentAppSelect(options, 1, std::nullopt, {});
        QCOMPARE(p.selectedOption, std::optional(0));
        QCOMPARE(p.text, QStringLiteral("First"));
        QCOMPARE(p.initialValue, std::optional(0));
    }

    // Error picks the colour and focus picks the width, so both together give a danger border 2.0
    // wide. Disabled overrides both and falls back to the resting border.
    void selectFieldBorder_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<qreal>("width");
        QTest::newRow("rest") << false << false << true << AppColors::border << 1.0;
        QTest::newRow("focused") << false << true << true << AppColors::accent << 2.0;
        QTest::newRow("error") << true << false << true << AppColors::danger << 1.0;
        QTest::newRow("focused error") << true << true << true << AppColors::danger << 2.0;
        QTest::newRow("disabled") << false << false << false << AppColors::border << 1.0;
        QTest::newRow("disabled with error and focus") << true << true << false << AppColors::border << 1.0;
    }

    void selectFieldBorder()
    {
        QFETCH(bool, error);
        QFETCH(bool, focused);
        QFETCH(bool, enabled);
        const AppBorder border = appSelectFieldBorder(error, focused, enabled);
        // QTEST compares with the named column of the current table row, so the expected values
        // need no QFETCH.
        QTEST(border.color, "color");
        QTEST(border.width, "width");
    }

    // 600 is the first width that shares one row. Below it, filters go to the filter row and the
    // summary to the controls row; from it on, the filter row holds whatever is present and the
    // controls row stays off.
    void filterBarLayoutByWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("filters");
        QTest::addColumn<bool>("sort");
        QTest::addColumn<bool>("summary");
        QTest::addColumn<bool>("below");
        QTest::addColumn<bool>("singleRow");
        QTest::addColumn<bool>("filterRow");
        QTest::addColumn<bool>("controlsRow");

        // The widths are written as 600.0 because Qt Test requires the streamed type to match the
        // column's type, and an int would not match double.
        QTest::newRow("600 shares one row") << 600.0 << true << true << true << true << true << true << false;
        QTest::newRow("599 splits the rows") << 599.0 << true << true << true << true << false << true << true;
        // With nothing to show besides the search, even a wide bar reports no single row.
        QTest::newRow("search only") << 1000.0 << false << false << false << false << false << false << false;
        QTest::newRow("narrow, only a summary") << 400.0 << false << false << true << true << false << false << true;
        QTest::newRow("narrow, only filters") << 400.0 << true << false << false << true << false << true << false;
        QTest::newRow("wide, only a sort menu") << 800.0 << false << true << false << true << true << true << false;
    }

    void filterBarLayoutByWidth()
    {
        QFETCH(double, width);
        QFETCH(bool, filters);
        QFETCH(bool, sort);
        QFETCH(bool, summary);
        const FilterBarLayout layout = filterBarLayout(width, filters, sort, summary);
        QTEST(layout.controlsBelowSearch, "below");
        QTEST(layout.singleRow, "singleRow");
        QTEST(layout.filterRow, "filterRow");
        QTEST(layout.controlsRow, "controlsRow");
    }

    // With false as the second argument the width is capped at 520, so 900 becomes 520 while 400
    // is under the cap and stays. With true the full width comes back.
    void filterBarSearchWidthLimit()
    {
        QCOMPARE(vardek::filterBarSearchWidth(900, false), 520.0);
        QCOMPARE(vardek::filterBarSearchWidth(400, false), 400.0);
        QCOMPARE(vardek::filterBarSearchWidth(900, true), 900.0);
    }
};

// This main creates a QCoreApplication, so the code under test must not create widgets or windows.
QTEST_GUILESS_MAIN(TestFieldsRules)
#include "tst_fields_rules.moc"
