#pragma once

// The application's time picker: a small dialog around a time field (hours and minutes).
// Completes with the chosen time, or nullopt when it was cancelled or dismissed, so that the
// caller can tell a dismissal from a choice.
//
//   const std::optional<QTime> time = co_await showAppTimePicker(this, {.initialTime = QTime(9, 0)});
//   if (!guard) co_return;

#include <QString>
#include <QTime>

#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace vardek {

struct AppTimePickerOptions {
    QTime initialTime{};
    QString helpText = QStringLiteral("Select time");
    QString confirmLabel = QStringLiteral("OK");
    QString cancelLabel = QStringLiteral("Cancel");
};

QCoro::Task<std::optional<QTime>> showAppTimePicker(QWidget *context, AppTimePickerOptions options);

} // namespace vardek
