/*
 * Shows a calendar in an application dialog and hands the chosen day to the awaiting coroutine.
 * showAppDatePicker passes a builder to showAppDialog; the builder makes and styles the calendar,
 * sets its limits and start day, and frames it with a cancel and a confirm button. Choosing ends
 * in the route's closeWith with a date; cancelling calls it without a value, which the caller
 * receives as nullopt.
 */
#include "core/widgets/dialogs/date_picker_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"

#include <QCalendarWidget>
#include <QTextCharFormat>
#include <QToolButton>

namespace vardek {

QDate clampedPickerDate(const AppDatePickerOptions &options)
{
    // An invalid initial date falls back to today before the limits apply. With limits 10 May and
    // 20 May, 3 May becomes 10 May and 25 May becomes 20 May.
    QDate date = options.initialDate.isValid() ? options.initialDate : QDate::currentDate();
    if (options.firstDate.isValid() && date < options.firstDate) {
        date = options.firstDate;
    }
    // Checked last, so lastDate wins when the limits are the wrong way round.
    if (options.lastDate.isValid() && date > options.lastDate) {
        date = options.lastDate;
    }
    return date;
}

void styleDatePickerCalendar(QCalendarWidget *calendar)
{
    const AppColorScheme scheme = AppTheme::colorScheme();
    // Its own sheet wins over the application's, whose item padding (made for data tables) would
    // leave a day's cell too narrow for "10" or "Mon" and its rows too low for a whole month.
    calendar->setStyleSheet(
        QStringLiteral("QCalendarWidget QTableView { font-size: 14px; background-color: %1; color: %2; "
                       "selection-background-color: %3; selection-color: %4; outline: 0; }\n"
                       "QCalendarWidget QTableView:disabled { color: %5; }\n"
                       "QCalendarWidget QTableView::item { padding: 0px; border: none; }\n"
                       "QCalendarWidget QTableView::item:selected { background-color: %3; color: %4; border-radius: 4px; }\n"
                       "QCalendarWidget QWidget#qt_calendar_navigationbar { background-color: %1; }\n"
                       "QCalendarWidget QToolButton { color: %2; background: transparent; border: none; "
                       "font-size: 15px; font-weight: 600; padding: 4px 8px; }\n"
                       "QCalendarWidget QToolButton::menu-indicator { image: none; width: 0px; }\n"
                       "QCalendarWidget QSpinBox { font-size: 15px; font-weight: 600; }\n")
            .arg(scheme.surface.name(), scheme.onSurface.name(), scheme.primary.name(), scheme.onPrimary.name(),
                 scheme.onSurfaceVariant.name()));
    // Weekends look like the other days; the month steps are the kit's chevrons.
    QTextCharFormat weekday = calendar->weekdayTextFormat(Qt::Monday);
    // Starts from Monday's format and replaces the red that QCalendarWidget gives weekends by
    // default.
    weekday.setForeground(scheme.onSurface);
    calendar->setWeekdayTextFormat(Qt::Saturday, weekday);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekday);
    // The buttons are found by the object names QCalendarWidget gives them internally; a name that
    // is not found is skipped.
    const auto step = [calendar, &scheme](const char *name, KitGlyph glyph, const QString &tooltip) {
        if (auto *button = calendar->findChild<QToolButton *>(QString::fromLatin1(name))) {
            // Rendered for the colour and pixel ratio of this moment; a later change of either
            // does not redo the icon.
            button->setIcon(QIcon(tintedPixmap(kitGlyph(glyph), 20, scheme.onSurfaceVariant, calendar->devicePixelRatioF())));
            button->setIconSize(QSize(20, 20));
            button->setToolTip(tooltip);
            button->setAccessibleName(tooltip);
        }
    };
    step("qt_calendar_prevmonth", KitGlyph::chevronLeft, QStringLiteral("Previous month"));
    step("qt_calendar_nextmonth", KitGlyph::chevronRight, QStringLiteral("Next month"));
}

QCoro::Task<std::optional<QDate>> showAppDatePicker(QWidget *context, AppDatePickerOptions options)
{
    const AppModalBuilder builder = [options](AppModalRoute &route) -> QWidget * {
        auto *calendar = new QCalendarWidget;
        calendar->setObjectName(QStringLiteral("date-picker-calendar"));
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar->setGridVisible(false);
        styleDatePickerCalendar(calendar);
        // An invalid limit leaves QCalendarWidget's own range in place.
        if (options.firstDate.isValid()) {
            calendar->setMinimumDate(options.firstDate);
        }
        if (options.lastDate.isValid()) {
            calendar->setMaximumDate(options.lastDate);
        }
        // Set after the limits, because the calendar holds its selection inside the range it has
        // at that moment.
        calendar->setSelectedDate(clampedPickerDate(options));
        auto *cancel = new AppButton(options.cancelLabel, AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        auto *confirm = new AppButton(options.confirmLabel, AppButtonVariant::primary,
                                      [&route, calendar] { route.closeWith(calendar->selectedDate()); });
        confirm->setObjectName(QStringLiteral("date-picker-confirm"));
        // QCalendarWidget emits activated on a double click or Enter, so a single click only
        // selects and leaves the choice to the confirm button.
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
