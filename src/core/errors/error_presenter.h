#pragma once

// The one place where failures become words. messageFor turns any error that reaches a screen
// into one English sentence; showSnackBar shows it in the error snack bar of the widget's window.
// Only ApiException is read (its code, message and details); every other error reads as the
// generic sentence. Stateless.

#include "core/network/api_exception.h"

#include <QString>

#include <exception>

class QWidget;

namespace vardek {

class ErrorPresenter {
public:
    ErrorPresenter() = delete;

    // "Something went wrong. Please try again." for anything but an ApiException (a null pointer
    // included). Never throws.
    static QString messageFor(const std::exception_ptr &error);
    static QString messageFor(const std::exception &error);

    // The sentences built from the failure's details; each falls back to the exception's message
    // when its detail is missing or of the wrong kind.
    // "maxDevices" (an integer JSON number): "You've reached the N-device limit …".
    static QString deviceLimitMessage(const ApiException &exception);
    // "maxAttempts" (an integer JSON number): "You've used all N attempt(s) for this quiz.".
    static QString quizAttemptLimitMessage(const ApiException &exception);
    // "dueAt" (ISO-8601 text), written in local time: "The due date for this assignment (…) has
    // passed …".
    static QString assignmentPastDueMessage(const ApiException &exception);

    // Whether showSnackBar stays silent for the error: DEVICE_LIMIT_EXCEEDED, which the sign-in
    // screen shows in its own dialog.
    static bool isSilent(const std::exception_ptr &error);

    // Replaces the snack bar of the context's window by an error bar with messageFor's text,
    // unless the error is silent.
    static void showSnackBar(QWidget *context, const std::exception_ptr &error);
    static void showSnackBar(QWidget *context, const std::exception &error);
};

} // namespace vardek
