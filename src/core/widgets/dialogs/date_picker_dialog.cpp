#include "core/widgets/dialogs/date_picker_dialog.h"

#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"

#include <QCalendarWidget>

namespace vardek {

QDate clampedPickerDate(const AppDatePickerOptions &options)
{
    QDate date = options.initialDate.isValid() ? options.initialDate : QDate::currentDate();
    if (options.firstDate.isValid() && date < options.firstDate) {
        date = options.firstDate;
    }
    if (options.lastDate.isValid() && date > options.lastDate) {
        date = options.lastDate;
    }
    return date;
}

QCoro::Task<std::optional<QDate>> showAppDatePicker(QWidget *context, AppDatePickerOptions options)
{
    const AppModalBuilder builder = [options](AppModalRoute &route) -> QWidget * {
        auto *calendar = new QCalendarWidget;
        calendar->setObjectName(QStringLiteral("date-picker-calendar"));
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar->setGridVisible(false);
        if (options.firstDate.isValid()) {
            calendar->setMinimumDate(options.firstDate);
        }
        if (options.lastDate.isValid()) {
            calendar->setMaximumDate(options.lastDate);
        }
        calendar->setSelectedDate(clampedPickerDate(options));
        auto *cancel = new AppButton(options.cancelLabel, AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        auto *confirm = new AppButton(options.confirmLabel, AppButtonVariant::primary,
                                      [&route, calendar] { route.closeWith(calendar->selectedDate()); });
        confirm->setObjectName(QStringLiteral("date-picker-confirm"));
        QObject::connect(calendar, &QCalendarWidget::activated, calendar,
                         [&route](QDate date) { route.closeWith(date); });
        auto *frame = new AppDialogFrame(options.helpText, calendar, {cancel, confirm});
        frame->setScrollable(false);
        frame->setMaxWidth(360);
        return frame;
    };
    co_return co_await showAppDialog<QDate>(context, builder);
}

} // namespace vardek
