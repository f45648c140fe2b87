/*
 * Shows a time field with two buttons in a modal dialog and hands the outcome back through a
 * coroutine. The builder fills the route; the buttons then close it with the field's time or with
 * no value, and the awaiting coroutine resumes with that result.
 */
#include "core/widgets/dialogs/time_picker_dialog.h"

#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"

#include <QTimeEdit>

namespace vardek {

QCoro::Task<std::optional<QTime>> showAppTimePicker(QWidget *context, AppTimePickerOptions options)
{
    const AppModalBuilder builder = [options](AppModalRoute &route) -> QWidget * {
        auto *field = new QTimeEdit;
        field->setObjectName(QStringLiteral("time-picker-field"));
        field->setDisplayFormat(QStringLiteral("HH:mm"));
        const QTime initial = options.initialTime.isValid() ? options.initialTime : QTime(0, 0);
        // Seconds are dropped to match the field: 09:30:45 starts as 09:30:00, which is also what
        // an unchanged confirm returns.
        field->setTime(QTime(initial.hour(), initial.minute()));
        auto *cancel = new AppButton(options.cancelLabel, AppButtonVariant::tertiary);
        cancel->setActionEnabled(true);
        QObject::connect(cancel, &AppButton::clicked, cancel, [&route] { route.closeWith(); });
        auto *confirm = new AppButton(options.confirmLabel, AppButtonVariant::primary);
        confirm->setObjectName(QStringLiteral("time-picker-confirm"));
        confirm->setActionEnabled(true);
        // The value must be a QTime: modalValueAs() turns any other type into nullopt, which the
        // caller would take for a cancellation.
        QObject::connect(confirm, &AppButton::clicked, confirm, [&route, field] { route.closeWith(field->time()); });
        auto *frame = new AppDialogFrame(options.helpText, field, {cancel, confirm});
        frame->setScrollable(false);
        frame->setMaxWidth(320);
        return frame;
    };
    co_return co_await showAppDialog<QTime>(context, builder);
}

} // namespace vardek
