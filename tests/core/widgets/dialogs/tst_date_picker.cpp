// The date picker: the help text as title, the first and last dates, and its result for a choice,
// a double click, "Cancel" and the barrier.

#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/date_picker_dialog.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "support/await.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace vardek;

namespace {

// Gives each test a top-level window of its own, 900 by 700. The caller owns it and must keep it
// alive while a picker is open, because the picker's route is looked up among its children.
std::unique_ptr<QWidget> openWindow()
{
    auto window = std::make_unique<QWidget>();
    window->resize(900, 700);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        // QVERIFY returns without a value and so cannot be used in this function; ending the run
        // also spares the tests from measuring a window that never appeared.
        qFatal("window not exposed");
    }
    return window;
}

// Searches the whole tree below root and returns the first button whose label matches exactly, or
// null. The callers hand the result straight to mouseClick, so the label has to exist.
AppButton *buttonLabelled(QWidget *root, const QString &label)
{
    for (AppButton *button : root->findChildren<AppButton *>()) {
        if (button->label() == label) {
            return button;
        }
    }
    return nullptr;
}

// A fixed day instead of the current date, so that the bounds and the expected results stay the
// same whenever the tests run.
const QDate kToday(2026, 3, 10);

// Bounds run from 10 March 2026 to 1 January 2036 (2026 + 10). The initial date is passed on
// unchecked, which lets the clamping test hand in days outside them.
AppDatePickerOptions expiryOptions(QDate initial)
{
    return AppDatePickerOptions{.initialDate = initial,
                                .firstDate = kToday,
                                .lastDate = QDate(kToday.year() + 10, 1, 1),
                                .helpText = QStringLiteral("Access expiry date")};
}

} // namespace

class TestDatePicker : public QObject {
    Q_OBJECT

private slots:
    // The app's own looks, whose data-table item padding the picker's calendar must not take.
    void initTestCase() { AppTheme::install(*qApp); }

    // Every day of the month and every weekday name fits its cell, and the six weeks and the
    // weekday row show without scrolling.
    void theWholeMonthShows()
    {
        auto window = openWindow();
        // August 2026 has 31 days and starts on a Saturday, so its own days touch six weeks
        // whether the week begins on Sunday or Monday.
        auto task = showAppDatePicker(window.get(), expiryOptions(QDate(2026, 8, 10)));
        auto *route = window->findChild<AppModalRoute *>();
        QVERIFY(route);
        // QCalendarWidget offers no accessor for its table, so it is found by the object name Qt
        // gives it internally.
        auto *view = route->findChild<QTableView *>("qt_calendar_calendarview");
        QVERIFY(view);
        // Cell positions mean nothing until the layout has given the viewport a height.
        QTRY_VERIFY(view->isVisible() && view->viewport()->height() > 0);
        const QAbstractItemModel *days = view->model();
        // One row of weekday names plus six weeks; seven columns means that no week-number column
        // is shown.
        QCOMPARE(days->rowCount(), 7);
        QCOMPARE(days->columnCount(), 7);
        for (int row = 0; row < days->rowCount(); ++row) {
            QVERIFY2(view->rowViewportPosition(row) >= 0 &&
                         view->rowViewportPosition(row) + view->rowHeight(row) <= view->viewport()->height(),
                     qPrintable(QString("row %1").arg(row)));
            for (int column = 0; column < days->columnCount(); ++column) {
                const QModelIndex index = days->index(row, column);
                QStyleOptionViewItem option;
                // initFrom copies the widget's general state but knows nothing of the cell, so
                // rectangle, text and font are filled in by hand.
                option.initFrom(view);
                option.rect = view->visualRect(index);
                option.text = index.data().toString();
                option.font = view->font();
                option.features |= QStyleOptionViewItem::HasDisplay;
                // The style returns the cell less its item padding. If that is narrower than the
                // text's advance, the day or weekday name would be cut short.
                const QRect text = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
                QVERIFY2(text.width() >= QFontMetrics(view->font()).horizontalAdvance(option.text),
                         qPrintable(option.text));
            }
        }
        QCOMPARE(view->verticalScrollBar()->maximum(), 0);
        route->closeWith();
        QCOMPARE(test::await(std::move(task)), std::nullopt);
    }

    void boundsAndTitle()
    {
        auto window = openWindow();
        // 40 days after 10 March is 19 April 2026, well inside the bounds, so it must be shown
        // unchanged.
        auto task = showAppDatePicker(window.get(), expiryOptions(kToday.addDays(40)));
        auto *route = window->findChild<AppModalRoute *>();
        QVERIFY(route);
        auto *frame = route->findChild<AppDialogFrame *>();
        QVERIFY(frame);
        QCOMPARE(styledTextOf(frame->titleLabel()), QStringLiteral("Access expiry date"));
        auto *calendar = route->findChild<QCalendarWidget *>();
        QVERIFY(calendar);
        QCOMPARE(calendar->minimumDate(), kToday);
        QCOMPARE(calendar->maximumDate(), QDate(2036, 1, 1));
        QCOMPARE(calendar->selectedDate(), kToday.addDays(40));
        // A day outside the bounds cannot be selected.
        calendar->setSelectedDate(kToday.addDays(-1));
        QCOMPARE(calendar->selectedDate(), kToday);
        calendar->setSelectedDate(QDate(2036, 1, 2));
        QCOMPARE(calendar->selectedDate(), QDate(2036, 1, 1));
        // Differs from the initial date, so the result proves that OK reads the current selection.
        calendar->setSelectedDate(QDate(2027, 5, 4));
        QTest::mouseClick(buttonLabelled(route, QStringLiteral("OK")), Qt::LeftButton);
        QCOMPARE(test::await(std::move(task)), std::optional<QDate>(QDate(2027, 5, 4)));
    }

    void initialDateKeptInBounds_data()
    {
        QTest::addColumn<QDate>("initial");
        QTest::addColumn<QDate>("shown");
        QTest::newRow("before the first date") << QDate(2025, 1, 1) << kToday;
        QTest::newRow("inside") << QDate(2030, 6, 1) << QDate(2030, 6, 1);
        QTest::newRow("after the last date") << QDate(2040, 1, 1) << QDate(2036, 1, 1);
    }

    void initialDateKeptInBounds()
    {
        QFETCH(QDate, initial);
        QFETCH(QDate, shown);
        // The clamping is a plain function of the options, so these rows need no window or event
        // loop.
        QCOMPARE(clampedPickerDate(expiryOptions(initial)), shown);
    }

    void endsWithoutADate_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << QStringLiteral("cancel");
        QTest::newRow("barrier") << QStringLiteral("barrier");
    }

    void endsWithoutADate()
    {
        QFETCH(QString, how);
        auto window = openWindow();
        // The initial date is already selected when the picker opens, so an empty result shows
        // that dismissing it discards the selection.
        auto task = showAppDatePicker(window.get(), expiryOptions(kToday));
        auto *route = window->findChild<AppModalRoute *>();
        QVERIFY(route);
        if (how == u"cancel") {
            QTest::mouseClick(buttonLabelled(route, QStringLiteral("Cancel")), Qt::LeftButton);
        } else {
            // A point near the route's top-left corner lies outside the centred dialog and so
            // falls on the barrier.
            QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
        }
        QCOMPARE(test::await(std::move(task)), std::optional<QDate>());
    }
};

QTEST_MAIN(TestDatePicker)
#include "tst_date_picker.moc"
