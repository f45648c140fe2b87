/*
 * Builds a dialog from a wrapped message and two buttons that close the route with false or true,
 * and turns the awaited optional into a plain bool.
 */
#include "core/widgets/dialogs/dialog_confirm.h"

#include "core/theme/app_theme.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/base/kit_label.h"

#include <QLabel>

namespace vardek {

QCoro::Task<bool> showAppConfirmDialog(QWidget *context, QString title, QString message, QString confirmLabel,
                                       QString cancelLabel, bool destructive)
{
    const AppModalBuilder builder = [=](AppModalRoute &route) -> QWidget * {
        auto *text = new QLabel;
        // Wrapping makes the label's height depend on its width, which the frame asks for when it
        // sizes itself.
        text->setWordWrap(true);
        setStyledText(text, message, AppTheme::textStyle(AppTextRole::bodyMedium));
        auto *cancel = new AppButton(cancelLabel, AppButtonVariant::tertiary, [&route] { route.closeWith(false); });
        auto *confirm = new AppButton(confirmLabel, destructive ? AppButtonVariant::danger : AppButtonVariant::primary,
                                      [&route] { route.closeWith(true); });
        auto *frame = new AppDialogFrame(title, text, {cancel, confirm});
        frame->setScrollable(false);
        return frame;
    };
    const std::optional<bool> chosen = co_await showAppDialog<bool>(context, builder);
    // A route that was dismissed or destroyed delivers no value; that counts as a no.
    co_return chosen.value_or(false);
}

} // namespace vardek
