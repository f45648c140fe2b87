#pragma once

// The chat's delete dialog: a title and the buttons "Cancel", "Delete for me" and, when everyone
// is allowed, "Delete for everyone" in the error colour. The answer is the chosen scope, or none
// when the dialog was cancelled or dismissed. Typing focus is released before it opens and again,
// also after the next frame, once it has closed while `parent` is still shown.

#include "features/murvex/domain/chat_message_actions.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace vardek::murvex {

QCoro::Task<std::optional<ChatDeleteScope>> showChatDeleteDialog(QWidget *parent, bool allowEveryone, QString title);

} // namespace vardek::murvex
