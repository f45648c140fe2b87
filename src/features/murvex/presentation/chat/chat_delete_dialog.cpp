/*
 * Asks for whom something is deleted and turns the clicked button into a scope: a delete button
 * closes the modal route with its scope as an int, Cancel closes it with nothing, and the waiting
 * coroutine casts the int back.
 */
#include "features/murvex/presentation/chat/chat_delete_dialog.h"

#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/murvex/presentation/chat/chat_typing_focus.h"

#include <QLabel>
#include <QPointer>

namespace vardek::murvex {

QCoro::Task<std::optional<ChatDeleteScope>> showChatDeleteDialog(QWidget *parent, bool allowEveryone, QString title)
{
    releaseChatTypingFocus();
    // The parent can be destroyed while the dialog is open; this pointer then turns null and the
    // second focus release is skipped.
    QPointer<QWidget> page(parent);
    const AppModalBuilder builder = [allowEveryone, title](AppModalRoute &route) -> QWidget * {
        auto *text = new QLabel(QStringLiteral("Choose who no longer sees this."));
        text->setWordWrap(true);
        QList<QWidget *> buttons;
        buttons << new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        buttons << new AppButton(QStringLiteral("Delete for me"), AppButtonVariant::secondary,
                                 [&route] { route.closeWith(int(ChatDeleteScope::me)); });
        if (allowEveryone) {
            buttons << new AppButton(QStringLiteral("Delete for everyone"), AppButtonVariant::danger,
                                     [&route] { route.closeWith(int(ChatDeleteScope::everyone)); });
        }
        auto *frame = new AppDialogFrame(title, text, buttons);
        frame->setScrollable(false);
        return frame;
    };
    const std::optional<int> chosen = co_await showAppDialog<int>(parent, builder);
    if (page && page->isVisible()) {
        releaseChatTypingFocus(true);
    }
    // Cancel closes the route without a scope, so the optional has to be tested before it is read.
    if (!chosen) {
        co_return std::nullopt;
    }
    co_return ChatDeleteScope(*chosen);
}

} // namespace vardek::murvex
