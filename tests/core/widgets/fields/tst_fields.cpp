// The select field, search fields, filter bar, choice chips, filter select and pick list as real
// widgets on the offscreen platform: menus opened and chosen from, dismissed, texts typed,
// layouts at their breakpoints, animations over their duration.

#include "core/theme/app_theme.h"
#include "core/widgets/fields/filter_bar.h"
#include "core/widgets/fields/filter_chip.h"
#include "core/widgets/fields/filter_select.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/menus/menu_popup.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/panels/panel_surface.h"
#include "core/widgets/lists/pick_list.h"
#include "core/widgets/lists/pick_list_style.h"
#include "core/widgets/lists/pick_list_view.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/fields/select_field.h"

#include <QLabel>
#include <QListView>
#include <QStandardItemModel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <optional>

using namespace vardek;

namespace {

// Drives the field, menu and list widgets with mouse and key events and checks what they report,
// how they measure and what they paint, the last by sampling pixels of grabbed images. A Host
// gives a widget a real window and an exact width, and checkRows reads the rows of an open menu
// back for comparison with the options from lessonTypes, whose third entry has depth 2. The theme
// is installed once before the first case because expected colours are taken from it. Motion is
// forced on before each case so that the timed fills take their time, and released afterwards.
QList<AppSelectOption> lessonTypes()
{
    return {
        {QStringLiteral("video"), QStringLiteral("Video")},
        {QStringLiteral("pdf"), QStringLiteral("PDF document"), QStringLiteral("Read in the viewer")},
        {QStringLiteral("quiz"), QStringLiteral("Quiz"), {}, {}, 2},
    };
}

// A window holding one widget at a width, shown.
struct Host {
    // The layout makes the content a child of the window, so it is deleted with the Host and must
    // be created with new.
    explicit Host(QWidget *content, int width = 400)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(20, 20, 20, 20);
        layout->addWidget(content);
        // Takes the height left over, so the content keeps its own height, which several cases
        // measure.
        layout->addStretch();
        // The side margins of 20 px are added back: a window of 440 leaves the content exactly
        // 400.
        window.resize(width + 40, 600);
        window.show();
        // A QVERIFY here would leave only the constructor and not the test, so the result is
        // stored and each case checks ok itself.
        ok = QTest::qWaitForWindowExposed(&window);
    }
    QWidget window;
    bool ok = false;
};

// Gives one element per entry, null where the child is not a check row, so positions match those
// in entries(). The static_cast requires a menu made up of AppPopupMenuItem entries.
QList<AppPopupMenuCheckRow *> checkRows(AppPopupMenu *menu)
{
    QList<AppPopupMenuCheckRow *> rows;
    for (AppMenuEntry *entry : menu->entries()) {
        rows.append(qobject_cast<AppPopupMenuCheckRow *>(static_cast<AppPopupMenuItem *>(entry)->child()));
    }
    return rows;
}

} // namespace

// Widgets placed in a Host are made with new, while those made on the stack stay out of it: the
// window would delete them and they would then be destroyed a second time.
class TestFields : public QObject {
    Q_OBJECT

private slots:
    // The widgets run under the installed theme, as in the application.
    void initTestCase() { AppTheme::install(*qApp); }

    // Forces motion on whatever the machine prefers, since some cases measure the duration of a
    // fill. The reduced motion case overrides it.
    void init() { setShouldReduceMotion(false); }
    void cleanup() { setShouldReduceMotion(std::nullopt); }

    // --- AppSelect -----------------------------------------------------------------------------

    void selectMenuMarksTheCurrentRow_data()
    {
        // An invalid QVariant stands for no value in this table.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("withNone");
        QTest::addColumn<int>("markedRow"); // -1: none marked
        // "pdf" is option 1 of the list, and the none row in front moves it to row 2.
        QTest::newRow("value with a none row") << QVariant(QStringLiteral("pdf")) << true << 2;
        QTest::newRow("value without a none row") << QVariant(QStringLiteral("pdf")) << false << 1;
        QTest::newRow("no value: the none row") << QVariant() << true << 0;
        // A value that no option has leaves every row unmarked; the menu does not fall back to the
        // first one.
        QTest::newRow("unknown value, no none row: nothing") << QVariant(QStringLiteral("x")) << false << -1;
    }

    void selectMenuMarksTheCurrentRow()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, withNone);
        QFETCH(int, markedRow);

        auto *select = new AppSelect(lessonTypes());
        select->setValue(value);
        if (withNone) {
            select->setNoneLabel(QStringLiteral("No type"));
        }
        Host host(select);
        QVERIFY(host.ok);
        select->open();
        AppPopupMenu *menu = select->menuButton()->menu();
        QVERIFY(menu);

        const auto rows = checkRows(menu);
        QCOMPARE(rows.size(), 3 + (withNone ? 1 : 0));
        for (int i = 0; i < rows.size(); ++i) {
            // Checked before use, because checkRows returns null for an entry without a check row.
            QVERIFY(rows[i]);
            QCOMPARE(rows[i]->isSelected(), i == markedRow);
        }
        // The menu opens on the marked row.
        QCOMPARE(select->presentation().initialValue.value_or(-1), markedRow);
        if (withNone) {
            QCOMPARE(rows[0]->label(), QStringLiteral("No type"));
        }
        // Closed here so that no popup is still open when the next case starts.
        select->menuButton()->closeMenu();
    }

    void selectChoosingRows_data()
    {
        // Counted with the none row in front: 0 is "No type", 1 video, 2 PDF and 3 quiz.
        QTest::addColumn<int>("row");
        QTest::addColumn<QVariant>("reported");
        QTest::newRow("the none row reports no value") << 0 << QVariant();
        QTest::newRow("an option reports its value") << 3 << QVariant(QStringLiteral("quiz"));
    }

    void selectChoosingRows()
    {
        QFETCH(int, row);
        QFETCH(QVariant, reported);

        auto *select = new AppSelect(lessonTypes());
        select->setNoneLabel(QStringLiteral("No type"));
        // Starts on a value that neither row of the table picks, so both choices are real changes.
        select->setValue(QStringLiteral("video"));
        QList<QVariant> calls;
        QObject::connect(select, &AppSelect::changed, select, [&](const QVariant &value) { calls.append(value); });
        QSignalSpy changed(select, &AppSelect::changed);
        Host host(select);
        QVERIFY(host.ok);

        // A real click inside the field, so the way from the mouse to the menu is covered as well,
        // which open() would skip.
        QTest::mouseClick(select->menuButton(), Qt::LeftButton, {}, QPoint(20, 20));
        AppPopupMenu *menu = select->menuButton()->menu();
        QVERIFY(menu);
        QTest::mouseClick(menu->entries()[row], Qt::LeftButton);
        // The report may come after the click has returned, so it is waited for.
        QTRY_COMPARE(calls.size(), 1);
        QCOMPARE(calls[0], reported);
        QCOMPARE(changed.size(), 1);
        // The select takes over the chosen value by itself; the listener above only records it.
        QCOMPARE(select->value(), reported);
        QCOMPARE(select->presentation().text, row == 0 ? QStringLiteral("No type") : QStringLiteral("Quiz"));
    }

    void selectDismissReportsNothing()
    {
        auto *select = new AppSelect(lessonTypes());
        select->setValue(QStringLiteral("pdf"));
        int calls = 0;
        QObject::connect(select, &AppSelect::changed, select, [&](const QVariant &) { ++calls; });
        Host host(select);
        QVERIFY(host.ok);

        select->open();
        // A QPointer becomes null if the menu is deleted on closing, where a plain pointer would
        // dangle.
        QPointer<AppPopupMenu> menu = select->menuButton()->menu();
        QVERIFY(menu);
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!select->menuButton()->isMenuOpen());
        // A late report could still be waiting as a posted event, so the queue is emptied before
        // counting zero calls.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);
        QCOMPARE(select->value(), QVariant(QStringLiteral("pdf")));
    }

    void selectMenuIsAtLeastAsWideAsTheField()
    {
        // One-letter labels need far less than 400 px, so a menu that wide must have taken its
        // width from the field.
        auto *select = new AppSelect({{1, QStringLiteral("A")}, {2, QStringLiteral("B")}});
        Host host(select, 400);
        QVERIFY(host.ok);
        QCOMPARE(select->fieldRect().width(), 400);
        select->open();
        QVERIFY(select->menuButton()->menu());
        QVERIFY(select->menuButton()->menu()->surfaceGeometry().width() >= 400);
        select->menuButton()->closeMenu();
    }

    void selectRowsIndentByDepth()
    {
        auto *select = new AppSelect(lessonTypes());
        Host host(select);
        QVERIFY(host.ok);
        select->open();
        const auto rows = checkRows(select->menuButton()->menu());
        QCOMPARE(rows[2]->depth(), 2);
        // The quiz row has depth 2 and the video row is given none; the two levels move the label
        // 24 px to the right.
        QCOMPARE(rows[2]->labelLeft() - rows[0]->labelLeft(), 24);
        // Entry 1 is the PDF option, the one with a second line of text, and its row is 58 px
        // high.
        QCOMPARE(static_cast<AppPopupMenuItem *>(select->menuButton()->menu()->entries()[1])->itemHeight(), 58);
        select->menuButton()->closeMenu();
    }

    void selectMenuHeightLimit()
    {
        QList<AppSelectOption> many;
        // Thirty rows in 200 px would leave less than 7 px each, so the limit must take effect.
        for (int i = 0; i < 30; ++i) {
            many.append({i, QStringLiteral("Option %1").arg(i)});
        }
        auto *select = new AppSelect(many);
        select->setMenuMaxHeight(200);
        Host host(select);
        QVERIFY(host.ok);
        select->open();
        QVERIFY(select->menuButton()->menu()->surfaceGeometry().height() <= 200);
        select->menuButton()->closeMenu();
    }

    void selectFieldHasNoTooltipAndShowsErrors()
    {
        auto *select = new AppSelect(lessonTypes());
        select->setLabel(QStringLiteral("Lesson type"));
        select->setHelperText(QStringLiteral("Pick one"));
        Host host(select);
        QVERIFY(host.ok);
        QVERIFY(select->menuButton()->toolTip().isEmpty());

        // findChild returns the first QLabel it meets, so this relies on the supporting text being
        // that label.
        auto *supporting = select->findChild<QLabel *>();
        QVERIFY(supporting && supporting->isVisible());
        QVERIFY(supporting->text().contains(QStringLiteral("Pick one")));
        select->setErrorText(QStringLiteral("Choose a lesson type"));
        QVERIFY(supporting->text().contains(QStringLiteral("Choose a lesson type")));
        // The error takes the place of the helper text and is not added to it.
        QVERIFY(!supporting->text().contains(QStringLiteral("Pick one")));
        QCOMPARE(supporting->palette().color(QPalette::WindowText), AppColors::danger);
    }

    void selectShowsTheTextInItsColour()
    {
        auto *select = new AppSelect(lessonTypes());
        select->setHint(QStringLiteral("Pick a type"));
        Host host(select);
        QVERIFY(host.ok);
        // The hint in the secondary colour: no pixel of the field is ink.
        const auto hasColor = [&](const QColor &color) {
            const QImage image = select->grab(select->fieldRect()).toImage();
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width() - 60; ++x) { // the arrow excluded
                    if (image.pixelColor(x, y) == color) {
                        return true;
                    }
                }
            }
            return false;
        };
        QVERIFY(hasColor(AppColors::textMuted));
        QVERIFY(!hasColor(AppColors::ink));
        select->setValue(QStringLiteral("video"));
        // The same search now succeeds, which also shows that the earlier miss was due to the
        // hint's colour and not to the search itself.
        QVERIFY(hasColor(AppColors::ink));
    }

    void selectShowsKeyboardFocusAndItsFloatingLabel()
    {
        // Comes first in the tab order and holds the focus at the start, so that one Tab leads to
        // the select.
        auto *before = new QLineEdit;
        auto *select = new AppSelect(lessonTypes());
        select->setLabel(QStringLiteral("Lesson type"));
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(select);
        window.resize(420, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A widget gets keyboard focus only in the active window, so the window is activated
        // before setFocus.
        window.activateWindow();
        before->setFocus();
        QTRY_VERIFY(before->hasFocus());

        // Empty: the label sits inside, nothing floats.
        QVERIFY(!select->showsFloatingLabel());
        select->setValue(QStringLiteral("video"));
        QVERIFY(select->showsFloatingLabel());
        QVERIFY(select->fieldRect().top() > 0); // room above the border for the label

        // Reads the border's top edge in the select's own coordinates. The row is
        // fieldRect().top() and not 0, because room for the floating label lies above it.
        const auto borderColorAt = [&](int x) {
            return select->grab().toImage().pixelColor(x, select->fieldRect().top());
        };
        // Near the right end, clear of the label text that sits at the start of the border.
        const int pastLabel = select->fieldRect().right() - 30;
        QCOMPARE(borderColorAt(pastLabel), AppColors::border);
        // Focus arrives by the Tab key here, since it is the keyboard focus look that is checked.
        QTest::keyClick(before, Qt::Key_Tab);
        // The focus lands on the inner menu button and not on the select itself.
        QTRY_VERIFY(select->menuButton()->hasFocus());
        QVERIFY(select->showsKeyboardFocus());
        QCOMPARE(borderColorAt(pastLabel), AppColors::accent);
        // Return opens the menu from the keyboard.
        QTest::keyClick(select->menuButton(), Qt::Key_Return);
        QVERIFY(select->menuButton()->isMenuOpen());
        select->menuButton()->closeMenu();
    }

    // --- Search fields -------------------------------------------------------------------------

    void searchFieldLooks_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QColor>("border");
        // The column is qreal, so the widths are written as 1.0 and 2.0; a plain 1 would be an int
        // and not match the column's type.
        QTest::addColumn<qreal>("borderWidth");
        QTest::addColumn<QColor>("icon");
        // The _data slots run after initTestCase, so the scheme read here is that of the installed
        // theme.
        const AppColorScheme scheme = AppTheme::colorScheme();
        QTest::newRow("regular") << false << false << AppColors::border << 1.0 << AppColors::textMuted;
        QTest::newRow("regular focused") << false << true << AppColors::accent << 2.0 << AppColors::accent;
        QTest::newRow("compact") << true << false << scheme.outlineVariant << 1.0 << AppColors::textMuted;
        QTest::newRow("compact focused") << true << true << scheme.primary << 1.5 << AppColors::accent;
    }

    void searchFieldLooks()
    {
        QFETCH(bool, compact);
        QFETCH(bool, focused);
        const SearchFieldLook look = searchFieldLook(compact, focused, true);
        // QTEST compares with the named column of the current row directly, without a QFETCH.
        QTEST(look.border.color, "border");
        QTEST(look.border.width, "borderWidth");
        QTEST(look.iconColor, "icon");
        QCOMPARE(look.iconSize, compact ? 18 : 20);
        QCOMPARE(look.radius, compact ? 6.0 : 8.0);
        QCOMPARE(look.padding, compact ? QMargins(12, 8, 12, 8) : QMargins(16, 16, 16, 16));
    }

    void searchFieldReportsEveryChange()
    {
        auto *field = new AppSearchField(QStringLiteral("Search users"), true);
        QStringList seen;
        QObject::connect(field, &QLineEdit::textChanged, field, [&](const QString &text) { seen.append(text); });
        Host host(field);
        QVERIFY(host.ok);
        QCOMPARE(field->height(), 36);
        QCOMPARE(field->placeholderText(), QStringLiteral("Search users"));
        // The left text margin equals the width of the icon box, so typed text begins to the right
        // of the icon.
        QCOMPARE(field->textMargins().left(), field->look().iconBoxWidth);

        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("ada"));
        // One report for each key, with the whole text so far; taking the focus reported nothing.
        QCOMPARE(seen, QStringList({QStringLiteral("a"), QStringLiteral("ad"), QStringLiteral("ada")}));
        QSignalSpy submitted(field, &QLineEdit::returnPressed);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(submitted.size(), 1);
    }

    void searchFieldBorderFollowsFocus()
    {
        auto *field = new AppSearchField(QStringLiteral("Search"), true);
        auto *other = new QLineEdit;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        window.resize(300, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();

        // The window may give its first field the focus when it opens, so the focus is moved away
        // before the resting border is sampled.
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        // The top pixel row at half the width lies on the border and away from the rounded
        // corners.
        QCOMPARE(field->grab().toImage().pixelColor(field->width() / 2, 0), AppTheme::colorScheme().outlineVariant);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->grab().toImage().pixelColor(field->width() / 2, 0), AppTheme::colorScheme().primary);
    }

    void decorationOnAPlainField()
    {
        QLineEdit field;
        // Works on an ordinary QLineEdit as well: the function sets placeholder and margins and
        // makes the field paint the search look.
        searchFieldDecoration(&field, QStringLiteral("Search courses and lessons"));
        QCOMPARE(field.placeholderText(), QStringLiteral("Search courses and lessons"));
        // The three 16s are the regular padding that searchFieldLook gives; the wider 40 on the
        // left leaves room for the icon.
        QCOMPARE(field.textMargins(), QMargins(40, 16, 16, 16));
        field.resize(300, field.height());
        const QImage image = field.grab().toImage();
        QCOMPARE(image.pixelColor(150, 0), AppColors::border);
        // Ten pixels from the right edge, past the end of the placeholder, so the bare background
        // is sampled.
        QCOMPARE(image.pixelColor(290, field.height() / 2), AppColors::white);
    }

    void lineSearchUnderline()
    {
        auto *field = new AppLineSearch(QStringLiteral("Search courses…"));
        auto *other = new QLineEdit;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        window.resize(300, 160);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        // The underline is on the last pixel row, height() - 1.
        QCOMPARE(field->grab().toImage().pixelColor(field->width() / 2, field->height() - 1),
                 AppTheme::colorScheme().outlineVariant);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->grab().toImage().pixelColor(field->width() / 2, field->height() - 1),
                 AppTheme::colorScheme().onSurface);
        QCOMPARE(field->textMargins(), QMargins(36, 14, 0, 12));
        // The cursor width is asked from the field's style, which is where a QLineEdit takes it
        // from.
        QCOMPARE(field->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, field), 2);
        // The widths are checked on the look itself, because one sampled pixel cannot tell 1.0
        // from 1.4.
        QCOMPARE(lineSearchLook(false).underlineWidth, 1.0);
        QCOMPARE(lineSearchLook(true).underlineWidth, 1.4);
        QVERIFY(field->height() >= 40);
    }

    // --- AppFilterBar and AppChoiceChip --------------------------------------------------------

    void filterBarArrangesByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("singleRow");
        // The two rows sit on either side of the breakpoint, and 600 itself still belongs to the
        // single row.
        QTest::newRow("600 shares one row") << 600 << true;
        QTest::newRow("599 splits the rows") << 599 << false;
    }

    void filterBarArrangesByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, singleRow);

        auto *bar = new AppFilterBar(QStringLiteral("Search users"));
        auto *all = new AppChoiceChip(QStringLiteral("All"), true, [] {});
        auto *admins = new AppChoiceChip(QStringLiteral("Administrators"), false, [] {});
        bar->setFilters({all, admins});
        auto *sort = new AppFilterSelect(QStringLiteral("Sort"), {{1, QStringLiteral("Newest")}},
                                         QStringLiteral("Default order"));
        bar->setSortMenu(sort);
        bar->setSummary(QStringLiteral("128 users"));
        Host host(bar, width);
        QVERIFY(host.ok);
        // Confirms that the bar really has the width under test; one pixel off would check the
        // other arrangement.
        QCOMPARE(bar->width(), width);

        QCOMPARE(bar->currentLayout().singleRow, singleRow);
        const QRect chips = bar->filterRow()->geometry();
        const QRect sortRect = sort->geometry();
        const QRect summary = bar->summaryLabel()->geometry();
        // The first row under the search starts 8 px below it.
        QCOMPARE(std::min({chips.top(), sortRect.top(), summary.top()}), 44 + 8);
        if (singleRow) {
            QCOMPARE(sortRect.center().y(), chips.center().y());
            // QRect::right() is the last pixel inside the rectangle. The edge of a 600 px bar is
            // therefore 599, and a gap is the next left minus (right + 1).
            QCOMPARE(summary.right(), width - 1);
            QCOMPARE(summary.left() - (sortRect.right() + 1), 12);
            QCOMPARE(sortRect.left() - (chips.right() + 1), 12);
        } else {
            // Only a lower bound: the sort menu starts at least 8 px below the chips, and its
            // exact top depends on the heights in its own row.
            QVERIFY(sortRect.top() >= chips.bottom() + 1 + 8);
            QCOMPARE(sortRect.left(), 0);
            QCOMPARE(summary.left() - (sortRect.right() + 1), 12);
        }
        // The height the bar has taken must agree with the one it reports to layouts for this
        // width.
        QCOMPARE(bar->height(), bar->heightForWidth(width));
    }

    void filterBarSearchOnlyAndWidthLimit()
    {
        auto *bar = new AppFilterBar(QStringLiteral("Search"));
        Host host(bar, 900);
        QVERIFY(host.ok);
        QCOMPARE(bar->height(), 44);
        // The bar is 900 px wide, but the search field stops at 520.
        QCOMPARE(bar->searchField()->geometry(), QRect(0, 0, 520, 44));
        bar->setCompact(true);
        // Compact lifts the limit. The geometry is compared without waiting, so setCompact must
        // have laid out the bar anew before it returns.
        QCOMPARE(bar->searchField()->geometry(), QRect(0, 0, 900, 44));
        // No filters were set, so the row for them stays hidden and adds no height.
        QVERIFY(!bar->filterRow()->isVisible());
    }

    void filterBarForwardsTheSearchText()
    {
        auto *bar = new AppFilterBar(QStringLiteral("Search"));
        QString last;
        // Keeps only the latest text, so the check after three keys covers the final state and not
        // each step.
        QObject::connect(bar, &AppFilterBar::searchChanged, bar, [&](const QString &text) { last = text; });
        Host host(bar);
        QVERIFY(host.ok);
        bar->searchField()->setFocus();
        QTest::keyClicks(bar->searchField(), QStringLiteral("kim"));
        QCOMPARE(last, QStringLiteral("kim"));
    }

    void choiceChipLooks()
    {
        int taps = 0;
        auto *chip = new AppChoiceChip(QStringLiteral("Drafts"), false, [&] { ++taps; });
        Host host(chip);
        QVERIFY(host.ok);
        QCOMPARE(chip->labelColor(), AppTheme::colorScheme().onSurfaceVariant);
        QCOMPARE(chip->lineColor(), AppColors::transparent);
        QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(taps, 1);
        QCOMPARE(chip->cursor().shape(), Qt::PointingHandCursor);

        chip->setSelected(true);
        QCOMPARE(chip->labelColor(), AppTheme::colorScheme().onSurface);
        // The 1.5 px line at the bottom of the chip, which ends 22 px before its right edge.
        const QImage image = chip->grab().toImage();
        QCOMPARE(image.pixelColor(2, chip->height() - 2), AppTheme::colorScheme().onSurface);
        // Five pixels from the right edge lies within the 22 px where the line no longer runs.
        QVERIFY(image.pixelColor(chip->width() - 5, chip->height() - 2) != AppTheme::colorScheme().onSurface);
    }

    // --- AppFilterSelect -----------------------------------------------------------------------

    void filterSelectText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("matching value") << QVariant(2) << QStringLiteral("Design");
        QTest::newRow("no value") << QVariant() << QStringLiteral("Category");
        // A value that matches no option is treated like none: the label is shown, not the value
        // and not an empty text.
        QTest::newRow("value matching no option") << QVariant(9) << QStringLiteral("Category");
    }

    void filterSelectText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        const QList<AppFilterOption> options{{1, QStringLiteral("Business")}, {2, QStringLiteral("Design")}};
        // The free function and the widget are both checked against the same text, so they cannot
        // drift apart.
        QCOMPARE(appFilterSelectText(QStringLiteral("Category"), value, options), text);
        AppFilterSelect select(QStringLiteral("Category"), options, QStringLiteral("All categories"));
        select.setValue(value);
        QCOMPARE(select.shownText(), text);
    }

    void filterSelectReportsTheAllRowButNotADismissal()
    {
        auto *select = new AppFilterSelect(QStringLiteral("Category"),
                                           {{1, QStringLiteral("Business")}, {2, QStringLiteral("Design")}},
                                           QStringLiteral("All categories"));
        // Starts on an option, so that picking the first row later is a real change.
        select->setValue(2);
        QList<QVariant> reported;
        QObject::connect(select, &AppFilterSelect::selected, select, [&](const QVariant &value) { reported.append(value); });
        Host host(select);
        QVERIFY(host.ok);
        QCOMPARE(select->menuButton()->toolTip(), QStringLiteral("Category"));

        // Dismissing reports nothing.
        select->open();
        QVERIFY(select->menuButton()->menu());
        QTest::keyClick(select->menuButton()->menu(), Qt::Key_Escape);
        QTRY_VERIFY(!select->menuButton()->isMenuOpen());
        // Lets any report still queued arrive, so the empty list really means that nothing was
        // sent.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(reported.isEmpty());

        // The first row reports the empty value; its entries are 40 high, the menu 8 px below.
        select->open();
        AppPopupMenu *menu = select->menuButton()->menu();
        // Two options and the row for all categories in front of them.
        QCOMPARE(menu->entries().size(), 3);
        QCOMPARE(static_cast<AppPopupMenuItem *>(menu->entries()[0])->itemHeight(), 40);
        // The menu is placed in global coordinates, so the field's lower edge is mapped to the
        // screen before adding the gap.
        QCOMPARE(menu->surfaceGeometry().top(), select->mapToGlobal(QPoint(0, select->height())).y() + 8);
        QTest::mouseClick(menu->entries()[0], Qt::LeftButton);
        QTRY_COMPARE(reported.size(), 1);
        // No filter is reported as an invalid QVariant, which a listener must tell apart from a
        // real value such as 0.
        QVERIFY(!reported[0].isValid());
        // With no value the field shows its label again and not the text of the row that was
        // picked.
        QCOMPARE(select->shownText(), QStringLiteral("Category"));

        select->open();
        // The menu is fetched again because the earlier pointer belongs to the menu that was
        // closed. Entry 1 is "Business", since entry 0 is the row for all.
        QTest::mouseClick(select->menuButton()->menu()->entries()[1], Qt::LeftButton);
        QTRY_COMPARE(reported.size(), 2);
        QCOMPARE(reported[1], QVariant(1));
        QCOMPARE(select->shownText(), QStringLiteral("Business"));
    }

    // --- AppPickList and AppPickListTile -------------------------------------------------------

    void pickMarkLookOverProgress()
    {
        const AppColorScheme scheme = AppTheme::colorScheme();
        // At the start only the alpha of fill and check is compared: at zero they are invisible,
        // whatever their other channels hold.
        QCOMPARE(pickMarkLook(0).fill.alpha(), 0);
        QCOMPARE(pickMarkLook(0).border, scheme.outline);
        QCOMPARE(pickMarkLook(0).check.alpha(), 0);
        QCOMPARE(pickMarkLook(1).fill, scheme.primary);
        QCOMPARE(pickMarkLook(1).border, scheme.primary);
        QCOMPARE(pickMarkLook(1).check, scheme.onPrimary);
    }

    void multipleTileFillsOver140ms()
    {
        auto *tile = new AppPickListTile(QStringLiteral("Design basics"), false, true, [] {});
        Host host(tile);
        QVERIFY(host.ok);
        QCOMPARE(tile->markProgress(), 0.0);

        QElapsedTimer clock;
        // Started before the change, so the measured time includes the whole run and cannot come
        // out shorter than the fill.
        clock.start();
        tile->setSelected(true);
        // The mark moves on over time: seen between its two ends while the run lasts.
        QTRY_VERIFY(tile->markProgress() > 0);
        const qreal during = tile->markProgress();
        // On a slow machine the fill may be over before this line is reached, so the value in
        // between is checked only within the first 120 ms.
        if (clock.elapsed() < 120) {
            QVERIFY2(during > 0 && during < 1, qPrintable(QString::number(during)));
        }
        QTRY_COMPARE_WITH_TIMEOUT(tile->markProgress(), 1.0, 1000);
        QVERIFY(clock.elapsed() >= 140);

        // The way back to empty is awaited too, with the same limit of one second.
        tile->setSelected(false);
        QTRY_COMPARE_WITH_TIMEOUT(tile->markProgress(), 0.0, 1000);
    }

    void reducedMotionFillsAtOnce()
    {
        setShouldReduceMotion(true);
        AppPickListTile tile(QStringLiteral("Design basics"), false, true, [] {});
        tile.setSelected(true);
        // Read directly after setSelected, with no event loop in between and the tile never shown,
        // so the end value must be set at once.
        QCOMPARE(tile.markProgress(), 1.0);
    }

    void tileTitleLineLimits_data()
    {
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<int>("lines");
        QTest::newRow("four lines without a subtitle") << QString() << 4;
        QTest::newRow("two lines with a subtitle") << QStringLiteral("12 lessons") << 2;
    }

    void tileTitleLineLimits()
    {
        QFETCH(QString, subtitle);
        QFETCH(int, lines);
        auto *tile = new AppPickListTile(QStringLiteral("x"), false, false, [] {});
        tile->setTitle(QStringLiteral("Introduction to managing teams across several offices in different "
                                      "countries, with examples from five real companies and their leaders"));
        tile->setSubtitle(subtitle);
        // At 200 px the long title needs more lines than either row of the table allows, so both
        // limits take effect.
        Host host(tile, 200);
        QVERIFY(host.ok);
        const QStringList shown = tile->titleLines();
        QCOMPARE(shown.size(), lines);
        // The ellipsis on the last line shown tells the reader that text was cut.
        QVERIFY(shown.last().endsWith(QStringLiteral("…")));
    }

    void fiveLineTitleIsCutAfterTheFourth()
    {
        // Breaks in the text count as lines. At 400 px each word fits on its own line, so only the
        // limit of four decides: "Epsilon" is dropped and "Delta" gets the ellipsis.
        const QFont font = AppTheme::textStyle(AppTextRole::titleSmall).font;
        const QStringList lines =
            pickListTitleLines(QStringLiteral("Alpha\nBeta\nGamma\nDelta\nEpsilon"), font, 400, 4);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("Alpha"));
        QCOMPARE(lines[3], QStringLiteral("Delta…"));
        // Four lines are shown whole.
        QCOMPARE(pickListTitleLines(QStringLiteral("A\nB\nC\nD"), font, 400, 4).last(), QStringLiteral("D"));

        // A title that fits is shown whole.
        QCOMPARE(pickListTitleLines(QStringLiteral("Short"), font, 400, 4), QStringList{QStringLiteral("Short")});
    }

    void tileLooksAndTaps()
    {
        int taps = 0;
        auto *tile = new AppPickListTile(QStringLiteral("Kim Laine"), true, false, [&] { ++taps; });
        tile->setShowDivider(true);
        Host host(tile, 300);
        QVERIFY(host.ok);
        // The click goes to the inner pressable part, which takes the taps, and not to the tile
        // around it.
        QTest::mouseClick(tile->pressable(), Qt::LeftButton, {}, QPoint(30, 10));
        QCOMPARE(taps, 1);

        const QImage image = tile->grab().toImage();
        // Selected: primary container behind the row, 6 px in and 2 px down.
        QCOMPARE(image.pixelColor(tile->width() - 10, 6), AppTheme::colorScheme().primaryContainer);
        // x = 2 lies within the 6 px left free at the side, so the background must differ there.
        QVERIFY(image.pixelColor(2, 6) != AppTheme::colorScheme().primaryContainer);
        // The divider under it, 16 px in from either side.
        const QColor divider = image.pixelColor(tile->width() / 2, tile->height() - 1);
        // x = 8 is in the 16 px that the divider leaves out, on the same pixel row.
        QVERIFY(divider != image.pixelColor(8, tile->height() - 1));

        // The divider adds exactly one pixel to the height, and switching it off takes that pixel
        // away again.
        const int withDivider = tile->heightForWidth(300);
        tile->setShowDivider(false);
        QCOMPARE(tile->heightForWidth(300), withDivider - 1);
    }

    void tileLeadingSitsBetweenMarkAndTitle()
    {
        auto *tile = new AppPickListTile(QStringLiteral("Kim Laine"), false, true, [] {});
        auto *avatar = new QWidget;
        avatar->setFixedSize(28, 28); // a fixed size and no size hint, as avatars have
        tile->setLeading(avatar);
        Host host(tile, 300);
        QVERIFY(host.ok);
        // Padding 10, the 20 px mark, 12 px, then the leading view, vertically centred.
        QCOMPARE(avatar->geometry().left(), 10 + 20 + 12);
        // y() is relative to the parent, so centring is checked against the parent's height and
        // not the tile's.
        QCOMPARE(avatar->y(), (avatar->parentWidget()->height() - 28) / 2);
        // The row must grow with the leading view: 28 px plus 10 above and below make at least 48.
        QVERIFY(avatar->parentWidget()->height() >= 10 + 28 + 10);
        tile->setLeading(nullptr);
        QVERIFY(!tile->leading());
    }

    void pickListScrollsPastItsMaxHeight()
    {
        auto *list = new AppPickList(nullptr, 150);
        for (int i = 0; i < 12; ++i) {
            auto *tile = new AppPickListTile(QStringLiteral("Member %1").arg(i), i == 3, true, [] {});
            // Every tile but the last gets a divider; the last one, i = 11, has no tile below it.
            tile->setShowDivider(i < 11);
            list->addTile(tile);
        }
        Host host(list, 300);
        QVERIFY(host.ok);
        QCOMPARE(list->height(), 150);
        // A maximum above 0 means that the content is taller than the 150 px shown and can be
        // scrolled.
        QVERIFY(list->scrollArea()->verticalScrollBar()->maximum() > 0);
        QCOMPARE(list->surface()->radius(), 10.0);

        auto *few = new AppPickList(nullptr, 400);
        few->addTile(new AppPickListTile(QStringLiteral("Only one"), false, false, [] {}));
        Host second(few, 300);
        QVERIFY(second.ok);
        // The maximum is only a limit: a single short row leaves the list as low as its content.
        QVERIFY(few->height() < 400);
    }

    // --- AppPickListView -----------------------------------------------------------------------

    void pickListViewDrawsLongListsWithoutAWidgetPerRow()
    {
        // Declared before the Host and so destroyed after the view that reads from it.
        QStandardItemModel model;
        for (int i = 0; i < 500; ++i) {
            auto *item = new QStandardItem(QStringLiteral("Learner %1").arg(i));
            item->setData(QStringLiteral("learner%1@example.org").arg(i), AppPickListView::SubtitleRole);
            // Checks rows 0, 7, 14 and so on. Row 0 is therefore checked and row 1 is not, which
            // the mark checks at the end rely on.
            item->setData(i % 7 == 0 ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
            model.appendRow(item);
        }
        auto *view = new AppPickListView(&model, true, 320);
        Host host(view, 320);
        QVERIFY(host.ok);
        QCOMPARE(view->height(), 320);
        // With a widget for each row there would be at least 500; fewer than 40 shows that the
        // rows are painted.
        QVERIFY(view->findChildren<QWidget *>().size() < 40);
        QVERIFY(view->listView()->verticalScrollBar()->maximum() > 0);

        // Row 0 is checked: the row shows the primary container colour inside its margins.
        const QRect row0 = view->listView()->visualRect(model.index(0, 0));
        // visualRect is given in viewport coordinates, so the viewport is grabbed and not the
        // whole view.
        const QImage image = view->listView()->viewport()->grab().toImage();
        QCOMPARE(image.pixelColor(row0.right() - 10, row0.top() + 6), AppTheme::colorScheme().primaryContainer);
        QVERIFY(image.pixelColor(row0.right() - 2, row0.top() + 6) != AppTheme::colorScheme().primaryContainer);
        // A row checked from the start is full at once, without playing the fill.
        QCOMPARE(view->markProgress(0), 1.0);
        QCOMPARE(view->markProgress(1), 0.0);
    }

    void pickListViewTapAndCheckBoxFill()
    {
        QStandardItemModel model;
        for (int i = 0; i < 5; ++i) {
            auto *item = new QStandardItem(QStringLiteral("Course %1").arg(i));
            item->setData(Qt::Unchecked, Qt::CheckStateRole);
            model.appendRow(item);
        }
        auto *view = new AppPickListView(&model, true, 400);
        QList<int> taps;
        view->setTapEnabled(true);
        // The view only reports the tap. The listener changes the check state in the model, and
        // the mark then follows the model, so without this handler a tap would leave the row
        // unchecked.
        QObject::connect(view, &AppPickListView::tapped, view, [&](const QModelIndex &index) {
            taps.append(index.row());
            const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            model.setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        });
        Host host(view, 320);
        QVERIFY(host.ok);
        QWidget *viewport = view->listView()->viewport();
        const QPoint row2 = view->listView()->visualRect(model.index(2, 0)).center();
        QCOMPARE(viewport->cursor().shape(), Qt::PointingHandCursor);

        // Press and release are sent separately so that the pressed row can be read in between.
        QTest::mousePress(viewport, Qt::LeftButton, {}, row2);
        QCOMPARE(view->pressedRow(), 2);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, row2);
        // The tap is reported during the release, before mouseRelease returns, and a press alone
        // reports nothing.
        QCOMPARE(taps, QList<int>{2});
        QCOMPARE(view->pressedRow(), -1);
        // The mark fills over 140 ms: under way first, full at the end.
        QTRY_VERIFY(view->markProgress(2) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(view->markProgress(2), 1.0, 1000);
        QVERIFY(clock.elapsed() >= 140);

        // Single choice marks switch at once.
        view->setMultiple(false);
        // The change comes straight from the model, without a tap, and the mark must follow it all
        // the same.
        model.setData(model.index(3, 0), Qt::Checked, Qt::CheckStateRole);
        QCOMPARE(view->markProgress(3), 1.0);
    }

    void pickListViewRowHeightsMatchTheTiles()
    {
        QStandardItemModel model;
        // Two rows are enough: the first has a divider below it and the second, being the last,
        // has none.
        model.appendRow(new QStandardItem(QStringLiteral("Kim Laine")));
        model.appendRow(new QStandardItem(QStringLiteral("Noor Haddad")));
        auto *view = new AppPickListView(&model, false, 400);
        Host host(view, 300);
        QVERIFY(host.ok);

        // Never shown; it serves only to measure what a tile with the same title would need.
        AppPickListTile tile(QStringLiteral("Kim Laine"), false, false, [] {});
        tile.setShowDivider(true);
        // The viewport's width is used and not the Host's 300, since that is the width the rows
        // really get.
        const int width = view->listView()->viewport()->width();
        QCOMPARE(view->listView()->sizeHintForRow(0), tile.heightForWidth(width));
        tile.setShowDivider(false);
        QCOMPARE(view->listView()->sizeHintForRow(1), tile.heightForWidth(width)); // the last row: no divider
    }

    void pickListViewWithoutTapIsInactive()
    {
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("Kim Laine")));
        // setTapEnabled is not called, so this is the default state: the rows react to neither
        // hover nor press.
        auto *view = new AppPickListView(&model, true, 400);
        Host host(view, 300);
        QVERIFY(host.ok);
        QWidget *viewport = view->listView()->viewport();
        const QPoint row0 = view->listView()->visualRect(model.index(0, 0)).center();
        QTest::mouseMove(viewport, row0);
        QCOMPARE(view->hoveredRow(), -1);
        QTest::mousePress(viewport, Qt::LeftButton, {}, row0);
        QCOMPARE(view->pressedRow(), -1);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, row0);
        QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
    }
};

// The application object is created before any slot runs, which is why initTestCase can already
// use qApp.
QTEST_MAIN(TestFields)
#include "tst_fields.moc"
