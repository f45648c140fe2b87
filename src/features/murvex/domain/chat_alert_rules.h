/*
 * Declares the two decisions about a message, whether to show it and whether it breaks a mute, and
 * the functions that word the result.
 */
#pragma once

// Whether and how a live chat message becomes a desktop notification.

#include "features/murvex/domain/murvex_message.h"

#include <QString>

#include <optional>

namespace vardek::murvex {

// Listed in the order in which courseChatMuteBreak tests them.
enum class ChatMuteBreak { mention, reply, everyone };

bool shouldShowCourseChatAlert(const QString &conversationId, const QString &eventType, const MurvexMessage &message,
                               const std::optional<QString> &openConversationId,
                               const std::optional<QString> &viewerId, bool viewerIsStaff);
std::optional<ChatMuteBreak> courseChatMuteBreak(const MurvexMessage &message, const std::optional<QString> &viewerId,
                                                 bool senderIsStaff);
QString courseChatAlertSender(const MurvexMessage &message);
// Empty when the message has neither preview text nor attachments.
QString courseChatAlertPreview(const MurvexMessage &message);
QString courseChatAlertBody(const MurvexMessage &message);
QString muteBreakWords(ChatMuteBreak reason);
QString courseChatMuteBreakBody(const QString &sender, ChatMuteBreak reason);

} // namespace vardek::murvex
