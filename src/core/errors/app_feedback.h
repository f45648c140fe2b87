#pragma once

// The short snack bars that confirm what the user just did: success, information, and the one
// error bar for a file that cannot be opened. Each replaces the bar the window shows, if any, and
// goes away after four seconds. Stateless.

#include <QString>

class QWidget;

namespace vardek {

class AppFeedback {
public:
    AppFeedback() = delete;

    // Success tone: a check mark in a circle and the caller's text.
    static void showSuccess(QWidget *context, const QString &message);
    // Information tone: an "i" in a circle and the caller's text.
    static void showInfo(QWidget *context, const QString &message);
    // Error tone with the fixed text "Could not open this file.", whatever went wrong; for an
    // attachment or download that cannot be opened.
    static void showError(QWidget *context);
};

} // namespace vardek
