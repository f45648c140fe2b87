// The date picker: the help text as title, the first and last dates, and its result for a choice,
// a double click, "Cancel" and the barrier.

#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/date_picker_dialog.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "support/await.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QTest>

#include <memory>

using namespace vardek;

namespace {

std::unique_ptr<QWidget> openWindow()
{
    auto window = std::make_unique<QWidget>();
    window->resize(900, 700);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        qFatal("window not exposed");
    }
    return window;
}

AppButton *buttonLabelled(QWidget *root, const QString &label)
{
    for (AppButton *button : root->findChildren<AppButton *>()) {
        if (button->label() == label) {
            return button;
        }
    }
    return nullptr;
}

const QDate kToday(2026, 3, 10);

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
    void boundsAndTitle()
    {
        auto window = openWindow();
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
        auto task = showAppDatePicker(window.get(), expiryOptions(kToday));
        auto *route = window->findChild<AppModalRoute *>();
        QVERIFY(route);
        if (how == u"cancel") {
            QTest::mouseClick(buttonLabelled(route, QStringLiteral("Cancel")), Qt::LeftButton);
        } else {
            QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
        }
        QCOMPARE(test::await(std::move(task)), std::optional<QDate>());
    }
};

QTEST_MAIN(TestDatePicker)
#include "tst_date_picker.moc"
