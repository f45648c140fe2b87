#pragma once

// The access expiry dialog: months counted from today (1 to 24, presets 3, 6, 12 and 24) or a
// calendar day; either way the access ends at 23:59:59 local time on the resulting day. Completes
// with that local date-time, or nullopt for "Cancel" and the barrier.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;

namespace vardek {
class AppButton;
class AppChoiceChip;
class Clock;
} // namespace vardek

namespace vardek::admin_enrollments {

class AccessExpiryDialog : public QWidget {
    Q_OBJECT
public:
    enum class Mode { months, calendar };

    // `pickDate` opens the date picker with the given initial, first and last dates.
    using PickDate = std::function<QCoro::Task<std::optional<QDate>>(QDate initial, QDate first, QDate last)>;

    AccessExpiryDialog(std::optional<QDateTime> current, const QString &subtitle, const Clock &clock,
                       PickDate pickDate, QWidget *parent = nullptr);

    Mode mode() const { return mode_; }
    int months() const { return months_; }
    QDate calendarDate() const { return calendarDate_; }
    // What "Save" returns now.
    QDateTime resolvedExpiry() const;

    void setMode(Mode mode);
    void setMonths(int months);
    // Opens the date picker (today .. 1 January ten years on).
    void pickCalendarDate();

private:
    QCoro::Task<> runPicker();
    QDate today() const;
    void refresh();

    const Clock &clock_;
    PickDate pickDate_;
    Mode mode_ = Mode::months;
    int months_ = 6;
    QDate calendarDate_;
    AppChoiceChip *monthsSegment_ = nullptr;
    AppChoiceChip *calendarSegment_ = nullptr;
    QWidget *monthField_ = nullptr;
    QWidget *calendarField_ = nullptr;
    AppButton *minus_ = nullptr;
    AppButton *plus_ = nullptr;
    QLabel *monthsLabel_ = nullptr;
    QList<AppChoiceChip *> presets_;
    AppButton *dateButton_ = nullptr;
    QLabel *until_ = nullptr;
};

// clock: the app's clock (Clock::system() when null).
QCoro::Task<std::optional<QDateTime>> showAccessDurationDialog(QWidget *context, std::optional<QDateTime> current,
                                                               QString title = {}, const Clock *clock = nullptr);

} // namespace vardek::admin_enrollments
