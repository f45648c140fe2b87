#pragma once

// The application's date picker: a dialog around a calendar whose days before `firstDate` and
// after `lastDate` cannot be chosen, with the help text as its title. Completes with the chosen
// day, or nullopt when it was cancelled or dismissed.
//
//   const std::optional<QDate> day = co_await showAppDatePicker(this, {.initialDate = today,
//       .firstDate = today, .lastDate = QDate(today.year() + 10, 1, 1),
//       .helpText = tr("Access expiry date")});
//   if (!guard) co_return;

#include <QDate>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class QCalendarWidget;
class QWidget;

namespace vardek {

struct AppDatePickerOptions {
    QDate initialDate{};
    QDate firstDate{};
    QDate lastDate{};
    QString helpText = QStringLiteral("Select date");
    QString confirmLabel = QStringLiteral("OK");
    QString cancelLabel = QStringLiteral("Cancel");
};

// The initial date kept inside [firstDate, lastDate] (either bound may be invalid: open).
QDate clampedPickerDate(const AppDatePickerOptions &options);

// The picker's calendar in the app's looks: whole day cells and month rows, the kit's colours and
// chevrons.
void styleDatePickerCalendar(QCalendarWidget *calendar);

QCoro::Task<std::optional<QDate>> showAppDatePicker(QWidget *context, AppDatePickerOptions options);

} // namespace vardek
