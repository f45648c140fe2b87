#pragma once

// The application's yes/no question: a dialog with the title, the message and two buttons,
// "Cancel" (tertiary) and the confirm button (primary, or danger when destructive).
//
//   if (!co_await showAppConfirmDialog(this, tr("Log out?"), tr("You can sign back in at any time."),
//                                      tr("Log out"), tr("Cancel"), true)) co_return;

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace vardek {

// Completes with true only when the user chose the confirm button; false on cancel, a click on
// the barrier, Escape, or any other way the dialog ends.
QCoro::Task<bool> showAppConfirmDialog(QWidget *context, QString title, QString message, QString confirmLabel,
                                       QString cancelLabel = QStringLiteral("Cancel"), bool destructive = false);

} // namespace vardek
