/*
 * Lets an administrator choose when access ends, either as a number of months from today or as a
 * calendar date. The dialog's state is mode_, months_ and calendarDate_; each control changes one
 * of them and then calls refresh(), which brings the widgets into line with all three.
 * resolvedExpiry() turns the state into the end of a local day, both for the "Access until" line
 * and for Save. showAccessDurationDialog() wraps the content in a modal route, supplies the date
 * picker and returns the chosen expiry.
 */
#include "features/administration/enrollments/presentation/access_duration_dialog.h"

#include "core/async/clock.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/base/flow_layout.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/date_picker_dialog.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/fields/filter_chip.h"
#include "features/administration/enrollments/domain/admin_enrollment.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace vardek::admin_enrollments {

namespace {

// Months, each within the 1 to 24 that setMonths() allows. A preset of 36 would be clamped to 24,
// and its chip would never show as selected.
constexpr int kPresets[] = {3, 6, 12, 24};

// A field's outline: a rounded box in the outline colour.
class OutlinedBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppTheme::colorScheme().outline, 1));
        painter.setBrush(Qt::NoBrush);
        // A 1 px pen is centred on its path, so the half-pixel inset puts the line on whole pixels
        // and keeps it inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

} // namespace

AccessExpiryDialog::AccessExpiryDialog(std::optional<QDateTime> current, const QString &subtitle, const Clock &clock,
                                       PickDate pickDate, QWidget *parent)
    : QWidget(parent), clock_(clock), pickDate_(std::move(pickDate))
{
    // An existing expiry opens on the calendar. One that has passed moves up to today: with an
    // expiry of 1 March and today 10 March, the dialog starts at 10 March.
    if (current) {
        mode_ = Mode::calendar;
        calendarDate_ = std::max(current->toLocalTime().date(), today());
    } else {
        // Gives the calendar a date to start from if the user switches to it: on 15 January it is
        // 15 July.
        calendarDate_ = enrollmentExpiryFromMonths(6, clock_.nowUtc()).date();
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (!subtitle.isEmpty()) {
        auto *sub = styledLabel(subtitle, AppTheme::textStyle(AppTextRole::bodyMedium), this);
        sub->setObjectName(QStringLiteral("expiry-subtitle"));
        sub->setWordWrap(true);
        column->addWidget(sub);
    }
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    // The selected flags of the two segments are provisional; refresh() at the end of the
    // constructor sets them from mode_.
    monthsSegment_ = new AppChoiceChip(QStringLiteral("Months"), true, [this] { setMode(Mode::months); }, this);
    monthsSegment_->setObjectName(QStringLiteral("expiry-mode-months"));
    calendarSegment_ = new AppChoiceChip(QStringLiteral("Calendar"), false, [this] { setMode(Mode::calendar); }, this);
    calendarSegment_->setObjectName(QStringLiteral("expiry-mode-calendar"));
    segments->addWidget(monthsSegment_);
    segments->addWidget(calendarSegment_);
    segments->addStretch();
    column->addLayout(segments);

    monthField_ = new QWidget(this);
    auto *monthColumn = new QVBoxLayout(monthField_);
    monthColumn->setContentsMargins(0, 0, 0, 0);
    monthColumn->addWidget(styledLabel(QStringLiteral("Duration"), AppTheme::textStyle(AppTextRole::labelLarge), monthField_));
    // A 44 px box: the minus button, the count, the plus button (icon buttons that dim while
    // they cannot step further).
    auto *box = new OutlinedBox(monthField_);
    box->setObjectName(QStringLiteral("duration-box"));
    box->setFixedHeight(44);
    auto *stepper = new QHBoxLayout(box);
    stepper->setContentsMargins(2, 2, 2, 2);
    stepper->setSpacing(0);
    // Captures the delta but reads months_ at the click, so each press steps from the count then
    // shown.
    const auto stepButton = [this, box](KitGlyph glyph, const QString &name, const QString &tooltip, int delta) {
        auto *button = new AppButton(QString(), AppButtonVariant::tertiary, [this, delta] { setMonths(months_ + delta); }, box);
        button->setObjectName(name);
        button->setIcon(kitGlyph(glyph));
        button->setToolTip(tooltip);
        button->setAccessibleName(tooltip);
        button->setMinHeight(40);
        return button;
    };
    minus_ = stepButton(KitGlyph::remove, QStringLiteral("duration-minus"), QStringLiteral("One month less"), -1);
    plus_ = stepButton(KitGlyph::add, QStringLiteral("duration-plus"), QStringLiteral("One month more"), 1);
    monthsLabel_ = new QLabel(box);
    monthsLabel_->setObjectName(QStringLiteral("duration-label"));
    monthsLabel_->setAlignment(Qt::AlignCenter);
    stepper->addWidget(minus_);
    stepper->addWidget(monthsLabel_, 1);
    stepper->addWidget(plus_);
    monthColumn->addWidget(box);
    // The presets wrap onto a second row rather than run out of the dialog.
    auto *presets = new QWidget(monthField_);
    presets->setObjectName(QStringLiteral("duration-presets"));
    auto *presetRow = new FlowLayout(presets, 0, 4);
    // Chips are appended in the order of kPresets, because refresh() pairs the two lists by index.
    for (int preset : kPresets) {
        auto *chip = new AppChoiceChip(monthsLabel(preset), false, [this, preset] { setMonths(preset); }, presets);
        chip->setObjectName(QStringLiteral("duration-preset-%1").arg(preset));
        presets_.append(chip);
        presetRow->addWidget(chip);
    }
    monthColumn->addWidget(presets);
    column->addWidget(monthField_);

    calendarField_ = new QWidget(this);
    auto *calendarColumn = new QVBoxLayout(calendarField_);
    calendarColumn->setContentsMargins(0, 0, 0, 0);
    calendarColumn->addWidget(
        styledLabel(QStringLiteral("Expiry date"), AppTheme::textStyle(AppTextRole::labelLarge), calendarField_));
    dateButton_ = new AppButton(QString(), AppButtonVariant::secondary, [this] { pickCalendarDate(); }, calendarField_);
    dateButton_->setObjectName(QStringLiteral("expiry-date"));
    dateButton_->setIcon(kitGlyph(KitGlyph::calendar));
    dateButton_->setMinHeight(44);
    calendarColumn->addWidget(dateButton_);
    column->addWidget(calendarField_);

    until_ = new QLabel(this);
    until_->setObjectName(QStringLiteral("access-until"));
    // In bold dark accent.
    QFont untilFont = AppTheme::textStyle(AppTextRole::bodyMedium).font;
    untilFont.setWeight(QFont::Bold);
    until_->setFont(untilFont);
    QPalette untilColour = until_->palette();
    untilColour.setColor(QPalette::WindowText, AppTheme::colorScheme().onPrimaryContainer);
    until_->setPalette(untilColour);
    column->addWidget(until_);
    // Has to come last: it touches every control built above, fills the labels still empty and
    // hides the field of the other mode.
    refresh();
}

// The clock gives UTC, so the conversion comes before the date is taken; near midnight the two
// days can differ.
QDate AccessExpiryDialog::today() const
{
    return clock_.nowUtc().toLocalTime().date();
}

// Months are counted from the clock at the moment of the call, so Save computes the expiry afresh
// instead of reading the label. With 6 months on 15 January it is 15 July at 23:59:59 local time.
QDateTime AccessExpiryDialog::resolvedExpiry() const
{
    return mode_ == Mode::months ? enrollmentExpiryFromMonths(months_, clock_.nowUtc()) : endOfDay(calendarDate_);
}

// Leaves months_ and calendarDate_ alone, so switching back finds the earlier choice.
void AccessExpiryDialog::setMode(Mode mode)
{
    mode_ = mode;
    refresh();
}

void AccessExpiryDialog::setMonths(int months)
{
    // Holds the range for the step buttons and presets alike: one less than 1 stays 1, one more
    // than 24 stays 24.
    months_ = std::clamp(months, 1, 24);
    refresh();
}

// A plain function for the button's callback. The task is not awaited; a QCoro task starts at once
// and runs on after its handle is dropped.
void AccessExpiryDialog::pickCalendarDate()
{
    runPicker();
}

QCoro::Task<> AccessExpiryDialog::runPicker()
{
    // The dialog can be destroyed while the picker is open; this pointer then becomes null.
    QPointer<AccessExpiryDialog> self(this);
    const QDate first = today();
    // Today may have moved on since calendarDate_ was set, so the initial date is raised to the
    // first selectable day if needed.
    const QDate initial = std::max(calendarDate_, first);
    // On 10 June 2025 the last selectable day is 1 January 2035.
    const QDate last(first.year() + 10, 1, 1);
    const std::optional<QDate> picked = co_await pickDate_(initial, first, last);
    // Tested before any member is touched after the wait. A picker closed without a date leaves
    // calendarDate_ as it was.
    if (!self || !picked) {
        co_return;
    }
    calendarDate_ = *picked;
    refresh();
}

void AccessExpiryDialog::refresh()
{
    monthsSegment_->setSelected(mode_ == Mode::months);
    calendarSegment_->setSelected(mode_ == Mode::calendar);
    monthField_->setVisible(mode_ == Mode::months);
    calendarField_->setVisible(mode_ == Mode::calendar);
    // The limits match the clamp in setMonths(): minus works from 2 and plus up to 23, so an
    // enabled button always changes the count.
    minus_->setActionEnabled(months_ >= 2);
    plus_->setActionEnabled(months_ <= 23);
    monthsLabel_->setText(monthsLabel(months_));
    for (qsizetype i = 0; i < presets_.size(); ++i) {
        // A count that is no preset, such as 7, leaves all chips unselected.
        presets_.at(i)->setSelected(kPresets[i] == months_);
    }
    // The formatter is given a date-time, so the day is passed as its end; the button follows
    // calendarDate_ even while months mode hides it.
    dateButton_->setLabel(AppDateFormat::date(endOfDay(calendarDate_)));
    until_->setText(QStringLiteral("Access until ") + AppDateFormat::date(resolvedExpiry()));
}

// Save closes the route with the resolved expiry, Cancel closes it without a value.
QCoro::Task<std::optional<QDateTime>> showAccessDurationDialog(QWidget *context, std::optional<QDateTime> current,
                                                               QString title, const Clock *clock)
{
    // Falls back to the system clock. The builder captures the clock by reference, so one passed
    // in must live until the dialog has closed.
    const Clock &time = clock ? *clock : Clock::system();
    const AppModalBuilder builder = [current, title, &time](AppModalRoute &route) -> QWidget * {
        // The picker opens with this route as its context; the guarded pointer is null if the
        // route is gone by then.
        QPointer<AppModalRoute> owner(&route);
        AccessExpiryDialog::PickDate pick = [owner](QDate initial, QDate first, QDate last) {
            return showAppDatePicker(owner, AppDatePickerOptions{.initialDate = initial,
                                                                 .firstDate = first,
                                                                 .lastDate = last,
                                                                 .helpText = QStringLiteral("Access expiry date")});
        };
        // The title argument becomes the subtitle inside the content, left out when empty; the
        // frame's own heading is fixed.
        auto *content = new AccessExpiryDialog(current, title, time, std::move(pick));
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        // Reads the content when pressed, so the result reflects the mode and values chosen last.
        auto *save = new AppButton(QStringLiteral("Save"), AppButtonVariant::primary,
                                   [&route, content] { route.closeWith(content->resolvedExpiry()); });
        auto *frame = new AppDialogFrame(QStringLiteral("Access expiry"), content, {cancel, save});
        frame->setMaxWidth(380);
        return frame;
    };
    co_return co_await showAppDialog<QDateTime>(context, builder);
}

} // namespace vardek::admin_enrollments
