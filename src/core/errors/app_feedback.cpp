/*
 * Shows confirmation and file-error bars through one helper, which finds the snack bar host from
 * the caller's widget.
 */
#include "core/errors/app_feedback.h"

#include "core/errors/snack_bar.h"

namespace vardek {

namespace {

void showBar(QWidget *context, const QString &message, FeedbackTone tone)
{
    // Without a widget there is neither a host nor tones to look up, so the message is dropped
    // silently.
    if (context) {
        SnackBarHost::of(*context).show(SnackBarContent{.message = message, .tone = tone},
                                        AppTonesContext::tones(context));
    }
}

} // namespace

void AppFeedback::showSuccess(QWidget *context, const QString &message)
{
    showBar(context, message, FeedbackTone::success);
}

void AppFeedback::showInfo(QWidget *context, const QString &message)
{
    showBar(context, message, FeedbackTone::info);
}

void AppFeedback::showError(QWidget *context)
{
    showBar(context, QStringLiteral("Could not open this file."), FeedbackTone::error);
}

} // namespace vardek
