// The access expiry dialog: months from today with the stepper's bounds and presets, a current
// expiry opening in calendar mode (today when it has passed), the picker's bounds, and the value
// for "Save", "Cancel" and the barrier.

#include "core/theme/app_theme.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/fields/filter_chip.h"
#include "features/administration/enrollments/domain/admin_enrollment.h"
#include "features/administration/enrollments/presentation/access_duration_dialog.h"
#include "support/await.h"
#include "support/manual_clock.h"
#include "support/open_dialogs.h"

#include <QLabel>
#include <QTest>

#include <ctime>

using namespace vardek;
using namespace vardek::admin_enrollments;

namespace {

// Drives AccessExpiryDialog with a clock that stands still and a picker that records its arguments
// and hands back a prepared answer, so no real calendar opens. The first four tests build the
// dialog directly and read its state. The last two go through showAccessDurationDialog and its
// modal route, where the result arrives through a coroutine. The picker and the tests share
// picked_ and answer_, which are cleared before each test. Expected days are local ones, so the
// time zone is set once before anything runs.
struct PickerCall {
    QDate initial, first, last;
};

} // namespace

// One object serves all tests, so a member keeps its value from one test to the next unless init()
// clears it. Nothing here advances clock_, so today stays 31 January, a day that many months lack.
class AccessDurationDialogTest : public QObject {
    Q_OBJECT

    // 31 January, 10:00 in Berlin.
    test::ManualClock clock_{QDateTime(QDate(2026, 1, 31), QTime(9, 0), Qt::UTC)};
    // Empty until the dialog has asked for a date, which is how a test sees that the picker was
    // called.
    std::optional<PickerCall> picked_;
    // What the next pick returns; no value stands for a picker that was dismissed.
    std::optional<QDate> answer_;

    // The returned function captures this and reads answer_ only when it is called, so a test can
    // change the answer after the dialog has been built.
    AccessExpiryDialog::PickDate picker()
    {
        return [this](QDate initial, QDate first, QDate last) -> QCoro::Task<std::optional<QDate>> {
            // Recorded before the answer is given, so the bounds can be checked even for a
            // dismissed picker.
            picked_ = PickerCall{initial, first, last};
            co_return answer_;
        };
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The end of a day is local time, so the expected UTC texts hold only in this zone.
        // tzset() makes the C library read the changed variable; both must come before the first
        // conversion.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    // Qt Test calls this before each test function and again before each data row.
    void init()
    {
        picked_.reset();
        answer_.reset();
    }

    void opensInMonthsWithSix()
    {
        AccessExpiryDialog dialog(std::nullopt, {}, clock_, picker());
        QCOMPARE(dialog.mode(), AccessExpiryDialog::Mode::months);
        QVERIFY(dialog.findChild<AppChoiceChip *>("duration-preset-6")->isSelected());
        // The six months are counted from the local date: 31 January gives 31 July, which exists,
        // so no days spill over.
        QCOMPARE(dialog.resolvedExpiry(), endOfDay(QDate(2026, 7, 31)));
        QLabel *until = dialog.findChild<QLabel *>("access-until");
        QCOMPARE(until->text(), QString("Access until 31 Jul 2026"));
        // In bold dark accent.
        QCOMPARE(until->font().weight(), QFont::Bold);
        QCOMPARE(until->palette().color(QPalette::WindowText), AppTheme::colorScheme().onPrimaryContainer);
        // With no current expiry, the calendar shows six months ahead whatever count was chosen.
        dialog.setMonths(2);
        // Two months would be 31 March. The calendar still shows 31 July, so its date does not
        // follow the stepper.
        dialog.setMode(AccessExpiryDialog::Mode::calendar);
        QCOMPARE(dialog.calendarDate(), QDate(2026, 7, 31));
    }

    void stepperBoundsAndPresets()
    {
        AccessExpiryDialog dialog(std::nullopt, {}, clock_, picker());
        auto *minus = dialog.findChild<AppButton *>("duration-minus");
        auto *plus = dialog.findChild<AppButton *>("duration-plus");
        // The lowest count: only the minus button goes off, while plus must still lead back up.
        dialog.setMonths(1);
        QVERIFY(!minus->isEnabled());
        QVERIFY(plus->isEnabled());
        // 31 January + 1 month: 3 March.
        QCOMPARE(dialog.resolvedExpiry(), endOfDay(QDate(2026, 3, 3)));
        QCOMPARE(dialog.findChild<QLabel *>("duration-label")->text(), QString("1 month"));
        // A real click covers the chip's connection to the count, which setMonths() would bypass.
        QTest::mouseClick(dialog.findChild<AppChoiceChip *>("duration-preset-24"), Qt::LeftButton);
        QCOMPARE(dialog.months(), 24);
        QVERIFY(!plus->isEnabled());
        // One step down from the upper bound gives 23, which matches no preset, so the chip for 24
        // must lose its mark.
        QTest::mouseClick(minus, Qt::LeftButton);
        QCOMPARE(dialog.months(), 23);
        QVERIFY(!dialog.findChild<AppChoiceChip *>("duration-preset-24")->isSelected());
    }

    void aCurrentExpiryOpensTheCalendar_data()
    {
        QTest::addColumn<QDateTime>("current");
        QTest::addColumn<QDate>("shown");
        QTest::newRow("future, 14:00 UTC") << QDateTime(QDate(2026, 5, 4), QTime(14, 0), Qt::UTC) << QDate(2026, 5, 4);
        // 23:30 UTC on 4 May is 01:30 on 5 May in Berlin with its summer offset of two hours.
        // Taking the UTC date would show one day too early.
        QTest::newRow("late UTC is the next local day") << QDateTime(QDate(2026, 5, 4), QTime(23, 30), Qt::UTC)
                                                        << QDate(2026, 5, 5);
        // An expiry in 2025 lies before the picker's first day, so the dialog falls back to today,
        // 31 January 2026.
        QTest::newRow("passed") << QDateTime(QDate(2025, 5, 4), QTime(14, 0), Qt::UTC) << QDate(2026, 1, 31);
    }

    void aCurrentExpiryOpensTheCalendar()
    {
        QFETCH(QDateTime, current);
        QFETCH(QDate, shown);
        AccessExpiryDialog dialog(current, "Anatomy", clock_, picker());
        QCOMPARE(dialog.mode(), AccessExpiryDialog::Mode::calendar);
        QCOMPARE(dialog.calendarDate(), shown);
        // The time of day of the current expiry is not kept: 14:00 UTC on 4 May resolves to the
        // end of 4 May.
        QCOMPARE(dialog.resolvedExpiry(), endOfDay(shown));
    }

    void pickerBoundsAndDismissal()
    {
        AccessExpiryDialog dialog(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC), {}, clock_, picker());
        dialog.pickCalendarDate();
        // pickCalendarDate() is not awaited, so the test polls until the picker has been called.
        QTRY_VERIFY(picked_);
        QCOMPARE(picked_->first, QDate(2026, 1, 31));
        // The last day is a fixed 1 January ten calendar years on, not today plus ten years.
        QCOMPARE(picked_->last, QDate(2036, 1, 1));
        QCOMPARE(picked_->initial, QDate(2026, 3, 1));
        QCOMPARE(dialog.calendarDate(), QDate(2026, 3, 1)); // dismissed: unchanged
        answer_ = QDate(2027, 2, 2);
        dialog.pickCalendarDate();
        // The picked day reaches the dialog only after the picker's task has finished, hence the
        // polling.
        QTRY_COMPARE(dialog.calendarDate(), QDate(2027, 2, 2));
    }

    void saveAndCancel_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("hasValue");
        QTest::newRow("save") << "save" << true;
        QTest::newRow("cancel") << "cancel" << false;
        QTest::newRow("barrier") << "barrier" << false;
    }

    void saveAndCancel()
    {
        QFETCH(QString, how);
        QFETCH(bool, hasValue);
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The task is kept and not awaited here: it ends only when the dialog closes, so the
        // clicks below must come first.
        auto task = showAccessDurationDialog(&window, std::nullopt, "Anatomy", &clock_);
        auto *route = window.findChild<AppModalRoute *>();
        QVERIFY(route);
        if (how == u"barrier") {
            // A point near the corner of the route lies outside the 380 px dialog, so the click
            // lands on the barrier.
            QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            // The route also holds the two stepper buttons, so the button is chosen by its label.
            for (AppButton *button : route->findChildren<AppButton *>()) {
                if (button->label() == (how == u"save" ? "Save" : "Cancel")) {
                    QTest::mouseClick(button, Qt::LeftButton);
                }
            }
        }
        const std::optional<QDateTime> value = test::await(std::move(task));
        QCOMPARE(value.has_value(), hasValue);
        if (value) {
            QCOMPARE(*value, endOfDay(QDate(2026, 7, 31)));
            // 23:59:59 on 31 July in Berlin is two hours ahead of UTC, which gives 21:59:59.
            QCOMPARE(expiryWireText(*value), QString("2026-07-31T21:59:59.000Z"));
        }
    }

    // In its 380 px dialog every control shows whole: the two step buttons and all four presets
    // (the presets wrap when they do not fit one row), in both modes.
    void everyControlShowsWhole()
    {
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto task = showAccessDurationDialog(&window, std::nullopt, "Anatomy and physiology for new starters", &clock_);
        auto *route = window.findChild<AppModalRoute *>();
        QVERIFY(route);
        auto *dialog = route->findChild<AccessExpiryDialog *>();
        QVERIFY(dialog);
        QStringList names{"duration-minus", "duration-plus", "duration-label"};
        for (int preset : {3, 6, 12, 24}) {
            names.append(QString("duration-preset-%1").arg(preset));
        }
        for (const QString &name : names) {
            // Polled because sizes are final only after the layout has run. The name is passed on
            // so that a failure tells which control is cut off.
            QTRY_VERIFY2(test::isShownWhole(route->findChild<QWidget *>(name)), qPrintable(name));
        }
        dialog->setMode(AccessExpiryDialog::Mode::calendar);
        QTRY_VERIFY(test::isShownWhole(route->findChild<QWidget *>("expiry-date")));
        QTRY_VERIFY(test::isShownWhole(route->findChild<QWidget *>("access-until")));
        // Closing without a value ends the task with no result. Awaiting it next lets the
        // coroutine finish while the window still exists.
        route->closeWith();
        QVERIFY(!test::await(std::move(task)));
    }
};

// The test class is defined in this source file, so the .moc file included below must supply its
// meta-object code; without it the program does not link.
QTEST_MAIN(AccessDurationDialogTest)
#include "tst_access_duration_dialog.moc"
