#pragma once

// Who may delete chat messages for everyone, and the delete dialog's answer.

#include "features/murvex/domain/murvex_message.h"

#include <QDateTime>

#include <optional>

namespace vardek::murvex {

// The answer of the delete dialog: hide for the viewer only, or delete on the service for all.
enum class ChatDeleteScope { me, everyone };

inline constexpr qint64 kDeleteForEveryoneWindowMs = 12LL * 3600 * 1000;

// Staff may delete any deletable message for everyone; anyone else only their own messages at
// most 12 hours old (server time). Without the message: no.
bool chatDeleteForEveryoneAllowed(bool viewerIsStaff, const MurvexMessage *message, const std::optional<QString> &viewerId,
                                  const QDateTime &serverNow);

} // namespace vardek::murvex
